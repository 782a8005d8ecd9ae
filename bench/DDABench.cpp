// Double Dummy All Boards over the oracle's 100 deals against the solver's
// own CalcAllTables (40 deals a call) and per-board CalcDDtable, in the same
// process with the same thread count; best of three. Then the latency of a
// cancel: from the button to the command's return.
//
// dda_bench runs itself twice, with 1 thread and with all cores (libdds sets
// its threads once per process); dda_bench N measures with N threads
// (0: all cores).

#include "BenchGenerator.h"

#include "document/QuorvelDoc.h"
#include "engines/DDABatches.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/DdsBackend.h"
#include "engines/EngineHost.h"
#include "engines/Engines.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An All Boards window that presses Cancel a while after the run started.
class CCancellingHost : public CEngineHost
{
public:
    // Takes the run's own status texts as its trigger. The delay counts from the first text that
    // begins with "Board ", so loading the document and any earlier messages do not eat into it.
    class CWindow : public CAllBoardsWindow
    {
    public:
        CWindow(CCancellingHost& host, CAllBoardsDialog& dialog) : m_host(host), m_dialog(dialog) {}
        void SetStatusText(const QString& text) override
        {
            // A negative delay leaves the run alone, as the speed rounds need. Once armed, later
            // status texts set no second timer, so one window presses Cancel at most once.
            if (m_host.cancelAfterMs < 0 || m_armed || !text.startsWith(QStringLiteral("Board ")))
                return;
            m_armed = true;
            QTimer::singleShot(m_host.cancelAfterMs, [this] {
                // The clock starts before OnCancel, so the time the handler itself takes is part
                // of the latency.
                m_host.cancelled.start();
                m_dialog.OnCancel();
            });
        }

    private:
        CCancellingHost& m_host;
        CAllBoardsDialog& m_dialog;
        bool m_armed = false;
    };
    std::unique_ptr<CAllBoardsWindow> CreateAllBoardsWindow(CAllBoardsDialog& dialog) override
    {
        return std::make_unique<CWindow>(*this, dialog);
    }
    bool IsWithoutUserInterface() override { return true; }

    int cancelAfterMs = -1;
    // Valid only once Cancel was pressed. Measure invalidates it after each reading, or a run that
    // ended before its press would show the previous run's time.
    QElapsedTimer cancelled;
};

// Loading the text happens before the clock starts, so only the command is timed. Measure reads a
// result of 1 as a completed run and 0 as a cancelled one.
double AllBoardsSeconds(const std::vector<CBenchDeal>& deals, int* result = nullptr)
{
    CQuorvelDoc doc;
    doc.LoadDecodedText(DealsDocumentText(deals), QStringLiteral("list100.pbn"));
    QElapsedTimer timer;
    timer.start();
    const int r = doc.DoubleDummyAllBoards(false);
    if (result)
        *result = r;
    return timer.nsecsElapsed() / 1e9;
}

double BareAllTablesSeconds(const std::vector<CBenchDeal>& deals)
{
    auto input = std::make_unique<ddTableDeals>();
    auto output = std::make_unique<ddTablesRes>();
    auto par = std::make_unique<allParResults>();
    // Zeros keep all five strains in the calculation, the same work as a full table.
    int filter[DDS_STRAINS] = {0, 0, 0, 0, 0};
    QElapsedTimer timer;
    timer.start();
    // Forty deals in five strains make 200 boards, the most libdds takes in one call. With 100
    // deals, first is 0, 40 and 80, and the last call gets 20.
    for (std::size_t first = 0; first < deals.size(); first += 40) {
        const std::size_t end = std::min(deals.size(), first + 40);
        input->noOfTables = static_cast<int>(end - first);
        for (std::size_t i = first; i < end; ++i) {
            unsigned masks[4][4];
            ConvertDeal(deals[i].deal, masks);
            std::memcpy(input->deals[i - first].cards, masks, sizeof masks);
        }
        if (::CalcAllTables(input.get(), -1, filter, output.get(), par.get()) != 1)
            std::fputs("CalcAllTables failed\n", stderr);
    }
    return timer.nsecsElapsed() / 1e9;
}

double PerBoardSeconds(const std::vector<CBenchDeal>& deals)
{
    QElapsedTimer timer;
    timer.start();
    // Deals are converted inside the clock, as in BareAllTablesSeconds, so the two times compare
    // like with like. The tables themselves are dropped.
    for (const CBenchDeal& d : deals) {
        ddTableDeal deal;
        unsigned masks[4][4];
        ConvertDeal(d.deal, masks);
        std::memcpy(deal.cards, masks, sizeof masks);
        ddTableResults result;
        ::CalcDDtable(deal, &result);
    }
    return timer.nsecsElapsed() / 1e9;
}

int Measure(int threads)
{
    const std::vector<CBenchDeal> deals = ReadList100Deals();
    LibDdsBackend& solver = LibDdsBackend::Instance(threads);
    const ScopedDdsBackend solverScope(&solver);
    CCancellingHost host;
    const ScopedEngineHost hostScope(host);
    CEngines engines;
    const ScopedEngineServices enginesScope(engines);
    // The count the solver reports, since threads may be 0 and the printed lines should show the
    // real number.
    const int count = solver.GetThreadCount();

    double allBoards = 1e9;
    double bare = 1e9;
    // The two measurements alternate, so a slow spell of the machine is less likely to fall on one
    // alone. At 1.05 s against 1.00 s the printed ratio is 1.050.
    for (int round = 0; round < 3; ++round) {
        int result = 0;
        allBoards = std::min(allBoards, AllBoardsSeconds(deals, &result));
        if (result != 1)
            std::fputs("All Boards failed\n", stderr);
        bare = std::min(bare, BareAllTablesSeconds(deals));
    }
    const double perBoard = PerBoardSeconds(deals);
    std::printf("threads %d: All Boards %.3f s, bare CalcAllTables %.3f s, ratio %.3f; per-board CalcDDtable %.3f s "
                "(%.2fx bare)\n",
                count, allBoards, bare, allBoards / bare, perBoard, perBoard / bare);

    // Cancel latency: the button pressed at several points of the run.
    double worst = 0;
    double sum = 0;
    int n = 0;
    for (const int after : {150, 400, 900, 1700}) {
        host.cancelAfterMs = after;
        int result = -1;
        AllBoardsSeconds(deals, &result);
        // Read right after the run returns, so it spans from the press to that return; -1 stands
        // for no press.
        const double latency = host.cancelled.isValid() ? host.cancelled.nsecsElapsed() / 1e6 : -1;
        host.cancelled.invalidate();
        // A run that finished before the cancel took effect has no latency to count, so n can end
        // below the number of delays tried.
        if (result != 0 || latency < 0)
            continue;
        worst = std::max(worst, latency);
        sum += latency;
        ++n;
    }
    host.cancelAfterMs = -1;
    CDDATableBatches::JoinAbandoned();
    if (n > 0)
        std::printf("threads %d: cancel latency mean %.1f ms, worst %.1f ms (%d cancels)\n", count, sum / n, worst, n);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        return Measure(std::atoi(argv[1]));
    int rc = 0;
    // The argument sends each child straight to Measure, so it starts no children of its own. They
    // run one after the other, since two at once would compete for the cores.
    for (const char* threads : {"1", "0"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(threads)});
        child.waitForFinished(-1);
        // A nonzero exit code from either child makes this one nonzero too.
        rc |= child.exitCode();
    }
    return rc;
}
