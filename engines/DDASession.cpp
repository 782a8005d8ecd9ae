/*
 * Computes the double-dummy table of a document's current board on worker threads and brings the
 * results back to the thread that waits. Start makes one job for the whole table or one per
 * strain, and StartThread counts each job and gives it a thread. The worker runs the job and posts
 * it to the host, whose delivery copies the tricks into the session and its dialog. Destroying a
 * job lowers the count, delivered or not, and WaitThreads returns when the count is zero. Jobs
 * point back to their session, so it must outlive them.
 */
#include "engines/DDASession.h"

#include "document/FrameHost.h"
#include "document/QuorvelDoc.h"
#include "engines/DDADialog.h"
#include "engines/EngineHost.h"
#include "model/Deal.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <chrono>
#include <cstring>

namespace {

// The name a missing solver is reported under.
const QString kSolverLibrary = QStringLiteral("libdds");

// Wakes the user-interface thread's event loop, so that a wait there sees a
// job that went without an event.
void WakeUserInterfaceThread()
{
    // Without an application object or a dispatcher there is no loop to wake, and the call does
    // nothing.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
    }
}

// Jobs freed with no event loop to wait on are waited for here.
std::mutex g_jobMutex;
std::condition_variable g_jobDone;

} // namespace

int GetSolverVersion()
{
    // Only a stored 1 selects the solver by strain; a missing setting reads as 0 and gives 2, the
    // whole table in one job.
    const int value = CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("DDSDLLVersion"), 0);
    return value == 1 ? 1 : 2;
}

std::int64_t SteadyMilliseconds()
{
    // The steady clock is not moved by changes of the system time. Its values mean something only
    // as differences.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString FormatElapsedTime(const QString& label, std::int64_t startMs, std::int64_t endMs)
{
    // A negative span counts as zero. 3725000 ms give h = 1, s = 3725 - 3600 = 125, then m = 2 and
    // s = 5, shown as 1:02:05. From ten seconds on the form is 0:10; below that it has
    // milliseconds, 9500 ms being 9.500.
    const std::int64_t e = std::max<std::int64_t>(0, endMs - startMs);
    const long long h = e / 3600000;
    long long s = e / 1000 - h * 3600;
    const long long m = s / 60;
    s %= 60;
    QString text;
    if (h > 0)
        text = FormatString("%s %d:%02d:%02d", label, h, m, s);
    else if (m > 0 || s > 9)
        text = FormatString("%s %d:%02d", label, m, s);
    else
        text = FormatString("%s %d.%03d", label, static_cast<long long>(e / 1000), static_cast<long long>(e % 1000));
    // Besides returning the text, the call shows it in the main frame.
    CFrameHost::Current().ShowFrameMessage(text, 1);
    return text;
}

// On false the masks may be partly filled and must not be used.
bool ConvertDeal(const QString& dealText, unsigned (&masks)[4][4])
{
    CDeal deal;
    if (!deal.Parse(dealText))
        return false;
    // Every hand must be as long as the first one: 13, 13, 12 and 13 cards are refused.
    const int count = deal.m_hands[0].m_nCards;
    for (int seat = 0; seat < 4; ++seat) {
        const CCards& hand = deal.m_hands[seat];
        if (hand.m_nCards != count)
            return false;
        for (int suit = 0; suit < 4; ++suit) {
            if (hand.m_nUnknown[suit] != 0)
                return false;
            // The solver keeps the deuce in bit 2 and the ace in bit 14, so a holding that starts
            // at bit 0 moves up by two: bit 12 becomes bit 14.
            masks[seat][suit] = static_cast<unsigned>(hand.m_suits[suit]) << 2;
        }
    }
    return true;
}

CStatusLine::~CStatusLine() = default;

// ---- Jobs -------------------------------------------------------------------

CDDAJob::CDDAJob(CDDASession& session, const QString& dealText, int strain)
    : m_pSession(&session), m_strDeal(dealText), m_nStrain(strain)
{
    // Entries the solver never fills are then delivered as unknown, not as zero tricks.
    std::memset(m_table, CDDA::UNKNOWN, sizeof m_table);
}

CDDAJob::~CDDAJob()
{
    // Only StartThread sets the counter; a job built and delivered directly, as for a batch table,
    // has none to lower.
    if (m_pOutstanding) {
        {
            const std::lock_guard lock(g_jobMutex);
            // Lowered under the mutex, so a waiter that has just tested the count cannot go to
            // sleep after the notify below and miss it.
            m_pOutstanding->fetch_sub(1, std::memory_order_acq_rel);
        }
        // From here on only globals are touched: once the count is zero, the waiter may destroy
        // the object that holds it.
        g_jobDone.notify_all();
        WakeUserInterfaceThread();
    }
}

void CDDAJob::Run()
{
    if (!m_pBackend)
        return;
    unsigned masks[4][4];
    const bool converted = ConvertDeal(m_strDeal, masks);
    // A negative strain asks for the whole table, with a single code in m_nReturn[0]; otherwise
    // there is one code per declarer.
    if (m_nStrain < 0) {
        if (!converted) {
            m_nReturn[0] = -1;
            return;
        }
        ddTableDeal tableDeal;
        std::memcpy(tableDeal.cards, masks, sizeof masks);
        ddTableResults results{};
        m_nReturn[0] = m_pBackend->CalcDDtable(tableDeal, &results);
        if (m_nReturn[0] == 1) {
            for (int strain = 0; strain < 5; ++strain)
                for (int seat = 0; seat < 4; ++seat)
                    m_table[strain][seat] = static_cast<std::uint8_t>(results.resTable[strain][seat]);
        }
        return;
    }
    if (!converted) {
        for (int& code : m_nReturn)
            code = -1;
        return;
    }
    // One strain: each declarer in turn on one thread index, so that the
    // later declarers reuse the first one's search memory.
    deal dl{};
    dl.trump = m_nStrain;
    for (int i = 0; i < 3; ++i) {
        dl.currentTrickSuit[i] = 0;
        dl.currentTrickRank[i] = 0;
    }
    std::memcpy(dl.remainCards, masks, sizeof masks);
    DdsBackend::CThreadLease lease(*m_pBackend);
    for (int declarer = 0; declarer < 4; ++declarer) {
        // The hand to the declarer's left leads: declarer 2 gives 3, and declarer 3 wraps round to
        // 0.
        dl.first = (declarer + 1) % 4;
        futureTricks result{};
        // Target -1 with one solution asks for the most tricks the leading side can take. Mode 2
        // reuses the search memory of the call before, which holds because trump and cards are the
        // same for all four declarers.
        m_nReturn[declarer] = lease.SolveBoard(dl, -1, 1, declarer == 0 ? 1 : 2, &result);
        // The score counts the leader's side, so in a full deal a score of 4 leaves the declarer
        // 9.
        if (m_nReturn[declarer] == 1)
            m_tricks[declarer] = static_cast<std::uint8_t>(13 - result.score[0]);
        // A cancelled run stops between two declarers; a search already begun is finished first.
        if (!m_pSession->IsRunning())
            break;
    }
}

void CDDAJob::Deliver()
{
    CDDASession& session = *m_pSession;
    // Results that arrive after a cancel are dropped, and both tables stay as they are.
    if (!session.IsRunning())
        return;
    CDDADialog* dialog = session.m_pDialog;
    // Writes the tables directly instead of through the session's SetTricks, which would redraw
    // the grid for each of up to 20 entries; OnJobDelivered redraws once at the end.
    auto store = [&](int seat, int strain, int tricks) {
        session.m_dda.SetTricks(seat, strain, tricks);
        if (dialog)
            dialog->m_dda.SetTricks(seat, strain, tricks);
    };
    if (m_nStrain < 0) {
        for (int strain = 0; strain < 5; ++strain)
            for (int seat = 0; seat < 4; ++seat)
                store(seat, strain, m_table[strain][seat]);
    } else {
        for (int declarer = 0; declarer < 4; ++declarer)
            store(declarer, m_nStrain, m_tricks[declarer]);
    }
    if (dialog)
        dialog->OnJobDelivered();
}

// ---- Threads ----------------------------------------------------------------

CDDAThreads::~CDDAThreads()
{
    // Outstanding jobs hold a pointer to this object's count, so it may not go before they are
    // freed.
    if (!m_threads.empty() || m_nOutstanding.load() > 0)
        WaitThreads();
    JoinFinished();
}

bool CDDAThreads::LoadSolver(DdsBackend*& backend, bool* reported)
{
    QString error;
    backend = DdsBackend::Ready(&error);
    if (backend)
        return true;
    // The caller's flag keeps the message to one for all sessions that share it. With a null
    // pointer each failure is reported.
    if (!reported || !*reported) {
        if (reported)
            *reported = true;
        if (error.isEmpty())
            error = CFileException(CFileException::fileNotFound, 0, kSolverLibrary).GetErrorMessage();
        CReporter::Current().MessageBox(error, MB_ICONERROR);
    }
    return false;
}

void CDDAThreads::StartThread(std::unique_ptr<CDDAJob> job)
{
    // A job without a solver is freed here uncounted. Start relies on this when loading failed:
    // the wait then finds nothing outstanding and the table stays cleared.
    if (!job || !job->m_pBackend)
        return;
    job->m_pOutstanding = &m_nOutstanding;
    // Counted before the thread exists, because a quick job could otherwise be freed and lower the
    // count before it was raised.
    m_nOutstanding.fetch_add(1, std::memory_order_acq_rel);
    CDDAJob* raw = job.release();
    try {
        m_threads.emplace_back(&CDDAThreads::ThreadProc, raw);
    } catch (...) {
        // The thread did not start, so the job is still owned here; deleting it also takes back
        // the count.
        delete raw;
        throw;
    }
}

void CDDAThreads::ThreadProc(CDDAJob* job)
{
    std::unique_ptr<CDDAJob> owned(job);
    try {
        owned->Run();
    } catch (...) {
        // A solve that throws leaves its entries unknown.
    }
    // Handed over without waiting: the user-interface thread may itself be
    // waiting for this thread to end.
    CEngineHost::Current().PostJob(CEngineJob::KIND_DOUBLE_DUMMY, [&] {
        // Adapter that carries the job through the host's queue. When the host destroys it, with
        // or without delivering, the CDDAJob goes too and its destructor lowers the count.
        class CJob : public CEngineJob
        {
        public:
            explicit CJob(std::unique_ptr<CDDAJob> job) : m_job(std::move(job)) {}
            void Deliver() override { m_job->Deliver(); }

        private:
            std::unique_ptr<CDDAJob> m_job;
        };
        return std::make_unique<CJob>(std::move(owned));
    }());
}

void CDDAThreads::JoinFinished()
{
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}

bool CDDAThreads::PollThreads()
{
    // Acquire pairs with the decrement in the job's destructor, so at zero everything the jobs
    // wrote is visible.
    if (m_nOutstanding.load(std::memory_order_acquire) > 0)
        return true;
    // Every job has been delivered or freed: its thread has nothing left to
    // do but end.
    JoinFinished();
    return false;
}

void CDDAThreads::WaitThreads()
{
    // Only the application's own thread may pump events. Any other caller sleeps on the condition
    // variable until the last job is freed.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // No event loop to deliver through: jobs are freed where they end.
        std::unique_lock lock(g_jobMutex);
        g_jobDone.wait(lock, [&] { return m_nOutstanding.load() <= 0; });
        lock.unlock();
        JoinFinished();
        return;
    }
    // Each freed job wakes the event loop, so the count is read again even if no further event
    // comes.
    while (PollThreads())
        CEngineHost::Current().PumpEvents(true);
}

// ---- The run record -----------------------------------------------------------

CDDASession::CDDASession(CQuorvelDoc* doc) : m_pDoc(doc), m_nSolverVersion(GetSolverVersion())
{
    // By default each session reports a missing solver for itself; the all-boards run points this
    // at one flag for all its boards.
    m_pbSolverReported = &m_bSolverReported;
}

CDDASession::~CDDASession() = default;

void CDDASession::SetTricks(int seat, int strain, int tricks)
{
    m_dda.SetTricks(seat, strain, tricks);
    // The dialog keeps its own copy of the table, which has to follow each change; the par text is
    // not redrawn here.
    if (m_pDialog) {
        m_pDialog->m_dda.SetTricks(seat, strain, tricks);
        m_pDialog->ShowResults(false);
    }
}

void CDDASession::ShowStatus()
{
    const QString text = FormatString("%s %s", m_strEngineName, m_strEngineVersion).trimmed();
    // The dialog goes first; the status window is used only when there is no dialog.
    if (m_pDialog)
        m_pDialog->SetStatusText(text);
    else if (m_pStatusWindow)
        m_pStatusWindow->SetText(text);
}

// The return value is 0 on every path, so success shows only in m_dda, which is cleared first and
// filled by the deliveries.
int CDDASession::Start(CDDASession* session)
{
    CDDASession& run = *session;
    run.m_dda.Clear();
    CPBNGame* game = run.m_pDoc ? run.m_pDoc->m_pCurGame : nullptr;
    if (!game || !game->IsDealValid())
        return 0;
    const QString dealText = game->GetTagValue(TAG_DEAL);

    DdsBackend* backend = nullptr;
    const bool loaded = CDDAThreads::LoadSolver(backend, run.m_pbSolverReported);
    // Without a solver the status line still carries a name, with no version after it.
    run.m_strEngineName = loaded ? backend->GetName() : QStringLiteral("DDS");
    run.m_strEngineVersion = loaded ? backend->GetVersionText() : QString();
    if (run.m_nSolverVersion >= 2) {
        auto job = std::make_unique<CDDAJob>(run, dealText, -1);
        job->m_pBackend = backend;
        run.m_threads.StartThread(std::move(job));
    } else {
        // Five jobs with four declarers each fill the 20 entries, and each strain appears as soon
        // as its job is delivered.
        for (int strain = 0; strain < 5; ++strain) {
            auto job = std::make_unique<CDDAJob>(run, dealText, strain);
            job->m_pBackend = backend;
            run.m_threads.StartThread(std::move(job));
        }
    }
    run.ShowStatus();
    // The jobs refer to this session, so Start may not return before the last of them is freed,
    // even after a cancel.
    run.m_threads.WaitThreads();
    return 0;
}
