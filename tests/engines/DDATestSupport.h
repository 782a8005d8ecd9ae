#pragma once
// Shared pieces of the double-dummy tests: a scripted solver, a recording
// engine host with fake dialog windows, documents of oracle deals, and the
// real solver set up once per test program.

#include "DdOracle.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/DdsBackend.h"
#include "engines/EngineHost.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/Deal.h"
#include "platform/Profile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A gate a solver call can be held at until the test opens it.
class CLatch
{
public:
    void Close()
    {
        const std::lock_guard lock(m_mutex);
        m_bOpen = false;
    }
    void Open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bOpen = true;
        }
        m_cv.notify_all();
    }
    // Waits at the gate; counts the callers that arrived.
    void Pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_nArrived;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_bOpen; });
    }
    // Waits until n callers have arrived.
    bool WaitArrived(int n, int timeoutMs = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_nArrived >= n; });
    }
    int Arrived()
    {
        const std::lock_guard lock(m_mutex);
        return m_nArrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = true;
    int m_nArrived = 0;
};

// A solver that answers from a script: tables by deal (the oracle's, else
// every entry 7), codes forced per call, gates, and a record of what ran at
// once.
class CFakeDdsBackend : public DdsBackend
{
public:
    explicit CFakeDdsBackend(int threads = 2) : DdsBackend(threads) {}

    QString GetName() const override { return QStringLiteral("Fake"); }
    QString GetVersionText() const override { return QStringLiteral("1.0"); }

    // The table of a deal; tables of deals not given are 7 everywhere.
    void AddTable(const QString& deal, const int (&tricks)[4][5])
    {
        unsigned masks[4][4];
        ASSERT_TRUE(ConvertDeal(deal, masks)) << deal.toStdString();
        std::array<int, 20> table{};
        for (int seat = 0; seat < 4; ++seat)
            for (int strain = 0; strain < 5; ++strain)
                table[static_cast<std::size_t>(strain * 4 + seat)] = tricks[seat][strain];
        m_tables[Key(masks)] = table;
    }
    // A deal whose table calls (and strain solves) fail with code.
    void FailDeal(const QString& deal, int code)
    {
        unsigned masks[4][4];
        ASSERT_TRUE(ConvertDeal(deal, masks));
        m_failing[Key(masks)] = code;
    }

    CLatch tableGate;
    CLatch solveGate;
    std::atomic<int> tableCalls{0};
    std::atomic<int> allTablesCalls{0};
    std::atomic<int> solveCalls{0};
    std::atomic<bool> overlap{false};
    std::vector<int> allTablesSizes;
    // SolveBoard's answer; null: code 1, one card.
    std::function<int(const deal&, int solutions, futureTricks*)> solve;

protected:
    int DoSolveBoard(const deal& dl, int /*target*/, int solutions, int /*mode*/, futureTricks* result,
                     int threadIndex) override
    {
        Enter(false, threadIndex);
        solveGate.Pass();
        ++solveCalls;
        int code = 1;
        std::memset(result, 0, sizeof *result);
        if (solve) {
            code = solve(dl, solutions, result);
        } else {
            unsigned masks[4][4];
            std::memcpy(masks, dl.remainCards, sizeof masks);
            const auto failing = m_failing.find(Key(masks));
            if (failing != m_failing.end()) {
                code = failing->second;
            } else {
                // One strain's answer for the declarer before the leader.
                const int declarer = (dl.first + 3) % 4;
                result->cards = 1;
                result->score[0] = 13 - Lookup(masks)[static_cast<std::size_t>(dl.trump * 4 + declarer)];
            }
        }
        Leave(false);
        return code;
    }
    int DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result) override
    {
        Enter(true, -1);
        tableGate.Pass();
        ++tableCalls;
        const int code = Table(tableDeal, *result);
        Leave(true);
        return code;
    }
    int DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result) override
    {
        Enter(true, -1);
        tableGate.Pass();
        ++allTablesCalls;
        {
            const std::lock_guard lock(m_mutex);
            allTablesSizes.push_back(deals.noOfTables);
        }
        int code = 1;
        for (int i = 0; i < deals.noOfTables; ++i) {
            const int one = Table(deals.deals[i], result->results[i]);
            if (one != 1)
                code = one;
        }
        Leave(true);
        return code;
    }

private:
    using CKey = std::array<unsigned, 16>;
    static CKey Key(const unsigned (&masks)[4][4])
    {
        CKey key;
        std::memcpy(key.data(), masks, sizeof masks);
        return key;
    }
    std::array<int, 20> Lookup(const unsigned (&masks)[4][4])
    {
        const auto it = m_tables.find(Key(masks));
        if (it != m_tables.end())
            return it->second;
        std::array<int, 20> sevens;
        sevens.fill(7);
        return sevens;
    }
    int Table(const ddTableDeal& tableDeal, ddTableResults& result)
    {
        unsigned masks[4][4];
        std::memcpy(masks, tableDeal.cards, sizeof masks);
        const auto failing = m_failing.find(Key(masks));
        if (failing != m_failing.end())
            return failing->second;
        const std::array<int, 20> table = Lookup(masks);
        for (int strain = 0; strain < 5; ++strain)
            for (int seat = 0; seat < 4; ++seat)
                result.resTable[strain][seat] = table[static_cast<std::size_t>(strain * 4 + seat)];
        return 1;
    }
    void Enter(bool table, int index)
    {
        const std::lock_guard lock(m_mutex);
        if (table ? (m_nSolves > 0 || m_nTables > 0) : m_nTables > 0)
            overlap = true;
        if (!table && (index < 0 || index >= GetThreadCountUnlocked() || m_indexes[static_cast<std::size_t>(index)]))
            overlap = true;
        if (table) {
            ++m_nTables;
        } else {
            ++m_nSolves;
            if (index >= 0 && index < 16)
                m_indexes[static_cast<std::size_t>(index)] = true;
            m_lastIndex = index;
        }
        m_indexOfThread[std::this_thread::get_id()] = index;
    }
    void Leave(bool table)
    {
        const std::lock_guard lock(m_mutex);
        if (table) {
            --m_nTables;
        } else {
            --m_nSolves;
            const int index = m_indexOfThread[std::this_thread::get_id()];
            if (index >= 0 && index < 16)
                m_indexes[static_cast<std::size_t>(index)] = false;
        }
    }
    int GetThreadCountUnlocked() { return 16; }

    std::mutex m_mutex;
    int m_nTables = 0;
    int m_nSolves = 0;
    int m_lastIndex = -1;
    std::array<bool, 16> m_indexes{};
    std::map<std::thread::id, int> m_indexOfThread;
    std::map<CKey, std::array<int, 20>> m_tables;
    std::map<CKey, int> m_failing;
};

class CFakeEngineHost;

// The Double Dummy Analysis window: records what it shows; a script runs
// when it is shown and after each calculation.
class CFakeDDAWindow : public CDDADialogWindow
{
public:
    explicit CFakeDDAWindow(CFakeEngineHost& host, CDDADialog& dialog) : m_host(host), m_dialog(dialog) {}
    ~CFakeDDAWindow() override;
    void SetGridText(const QString& text) override { grids.append(text); }
    void SetParText(const QString& text) override { par = text; }
    void SetStatusLine(const QString& text) override { status = text; }
    void EnableButton(int id, bool enabled) override { this->enabled[id] = enabled; }
    void Show() override;

    QStringList grids;
    QString par;
    QString status;
    std::map<int, bool> enabled;

private:
    CFakeEngineHost& m_host;
    CDDADialog& m_dialog;
};

// The All Boards window: records its lines; a script sees each board line.
class CFakeAllBoardsWindow : public CAllBoardsWindow
{
public:
    explicit CFakeAllBoardsWindow(CFakeEngineHost& host, CAllBoardsDialog& dialog) : m_host(host), m_dialog(dialog) {}
    ~CFakeAllBoardsWindow() override;
    void Show() override { ++shows; }
    void SetPos(int position) override { positions.push_back(position); }
    void SetStatusText(const QString& text) override;
    void SetDetailText(const QString& text) override { details.append(text); }
    void EnableCancel(bool enabled) override { cancelEnabled = enabled; }

    int shows = 0;
    std::vector<int> positions;
    QStringList lines;
    QStringList details;
    bool cancelEnabled = true;

private:
    CFakeEngineHost& m_host;
    CAllBoardsDialog& m_dialog;
};

class CFakeEngineHost : public CEngineHost
{
public:
    std::unique_ptr<CDDADialogWindow> CreateDDADialogWindow(CDDADialog& dialog) override
    {
        if (!withUI)
            return nullptr;
        auto window = std::make_unique<CFakeDDAWindow>(*this, dialog);
        ddaWindow = window.get();
        return window;
    }
    std::unique_ptr<CAllBoardsWindow> CreateAllBoardsWindow(CAllBoardsDialog& dialog) override
    {
        if (!withUI)
            return nullptr;
        auto window = std::make_unique<CFakeAllBoardsWindow>(*this, dialog);
        allBoardsWindow = window.get();
        return window;
    }
    bool IsHidden() override { return hidden; }
    bool IsWithoutUserInterface() override { return !withUI; }
    void NoticeBeep() override { ++beeps; }
    void InvalidateDiagramCard(int card) override { invalidated.push_back(card); }

    bool withUI = false;
    bool hidden = false;
    int beeps = 0;
    std::vector<int> invalidated;
    CFakeDDAWindow* ddaWindow = nullptr;       // while the dialog is open
    QString lastStatus;                         // what the last dialog showed when it closed
    QString lastGrid;
    QString lastPar;
    CFakeAllBoardsWindow* allBoardsWindow = nullptr;   // while the run goes on
    std::vector<int> lastPositions;             // what the last run's window showed
    QStringList lastDetails;
    std::function<void(CDDADialog&, CFakeDDAWindow&)> onDDAShown;
    std::function<void(CAllBoardsDialog&, const QString&)> onBoardLine;
};

inline CFakeDDAWindow::~CFakeDDAWindow()
{
    m_host.lastStatus = status;
    m_host.lastGrid = grids.isEmpty() ? QString() : grids.last();
    m_host.lastPar = par;
    m_host.ddaWindow = nullptr;
}

inline void CFakeDDAWindow::Show()
{
    if (m_host.onDDAShown)
        m_host.onDDAShown(m_dialog, *this);
}

inline CFakeAllBoardsWindow::~CFakeAllBoardsWindow()
{
    m_host.lastPositions = positions;
    m_host.lastDetails = details;
    m_host.allBoardsWindow = nullptr;
}

inline void CFakeAllBoardsWindow::SetStatusText(const QString& text)
{
    lines.append(text);
    if (m_host.onBoardLine)
        m_host.onBoardLine(m_dialog, text);
}

// Runs a step later, from the event loop (a button the user presses while
// a dialog waits).
inline void Later(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// The solver version for the lifetime of the object.
class CScopedSolverVersion
{
public:
    explicit CScopedSolverVersion(int version)
    {
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("DDSDLLVersion"), version);
    }
    ~CScopedSolverVersion() { CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("DDSDLLVersion")); }
};

// A PBN document of oracle deals, one board each, numbered from 1.
inline QString OracleDocumentText(const std::vector<CDdOracleDeal>& deals)
{
    QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
    int number = 1;
    for (const CDdOracleDeal& deal : deals) {
        text += QStringLiteral("[Board \"%1\"]\r\n[Dealer \"%2\"]\r\n[Vulnerable \"%3\"]\r\n[Deal \"%4\"]\r\n\r\n")
                    .arg(number++)
                    .arg(QLatin1Char(kSeatLetters[deal.dealer]))
                    .arg(deal.VulnerableText(), deal.deal);
    }
    return text;
}

// The first n oracle deals.
inline std::vector<CDdOracleDeal> OracleDeals(std::size_t n)
{
    const std::vector<CDdOracleDeal>& all = DdOracleDeals();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// The oracle table as the program holds it.
inline CDDA OracleTable(const CDdOracleDeal& deal)
{
    CDDA table;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            table.SetTricks(seat, strain, deal.tricks[seat][strain]);
    return table;
}

// The real solver, set up once for the test program with a thread count
// that suits a shared machine.
inline DdsBackend& RealSolver()
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return LibDdsBackend::Instance(std::min(cores, 4));
}

// Dispatches events until the condition holds (false after the timeout).
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
