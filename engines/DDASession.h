#pragma once
// One double-dummy run for the current deal: the run record (CDDASession),
// the solver jobs that run on worker threads (CDDAJob) and the threads'
// owner (CDDAThreads). A job takes a copy of the deal, solves it through the
// installed solver backend and is handed back to the user-interface thread,
// where CDDAJob::Deliver stores its results in the run's table and in the
// open dialog's copy.

#include "engines/DdsBackend.h"
#include "model/DDA.h"

#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CDDADialog;
class CDDASession;
class CQuorvelDoc;

// The solver version of the setting DDSDLLVersion (section Settings): 1
// runs each strain as its own job of SolveBoard calls, any other value
// (0, the default, included) whole tables.
int GetSolverVersion();

// Formats an elapsed time in milliseconds after a label ("%s %d:%02d:%02d"
// with hours, "%s %d:%02d" with minutes or more than 9 seconds, otherwise
// "%s %d.%03d"), shows it in the status bar and returns it.
QString FormatElapsedTime(const QString& label, std::int64_t startMs, std::int64_t endMs);

// Milliseconds of a steady clock, for FormatElapsedTime.
std::int64_t SteadyMilliseconds();

// Fills the 4 x 4 remaining-card masks of the solver (by seat N E S W and
// suit S H D C, bit r for rank r, 2 the two ... 14 the ace) from a Deal
// text. False when the text does not read, a hand holds an unknown card or
// the hands are not of one length.
bool ConvertDeal(const QString& dealText, unsigned (&masks)[4][4]);

// A static text the run writes its status line into when it has no dialog.
class CStatusLine
{
public:
    virtual ~CStatusLine();
    virtual void SetText(const QString& text) = 0;
};

// One solver job, made on the user-interface thread, owned by its worker
// while it runs and freed when it has been delivered.
class CDDAJob
{
public:
    CDDAJob(CDDASession& session, const QString& dealText, int strain);
    ~CDDAJob();
    CDDAJob(const CDDAJob&) = delete;
    CDDAJob& operator=(const CDDAJob&) = delete;

    // Stores the results in the run's table (and the dialog's), unless the
    // run was cancelled. User-interface thread.
    void Deliver();
    // Solves the job on the calling thread.
    void Run();

    CDDASession* m_pSession;
    QString m_strDeal;                  // the deal, copied: the board may change while the job runs
    int m_nStrain;                      // 0-4, or -1 for the whole table
    DdsBackend* m_pBackend = nullptr;   // none: the job is not run
    int m_nReturn[4] = {0, 0, 0, 0};    // the solver's codes, by declarer (a table job: the first)
    // Tricks by declarer N E S W (a one-strain job), or by strain S H D C NT
    // and seat (a table job). A solve that did not return 1 leaves its
    // entries unknown.
    std::uint8_t m_tricks[4] = {CDDA::UNKNOWN, CDDA::UNKNOWN, CDDA::UNKNOWN, CDDA::UNKNOWN};
    std::uint8_t m_table[5][4];

private:
    friend class CDDAThreads;
    std::atomic<int>* m_pOutstanding = nullptr;     // the owner's count of jobs not yet delivered
};

// The worker threads of one run, one per job.
class CDDAThreads
{
public:
    CDDAThreads() = default;
    // Waits for every job still out.
    ~CDDAThreads();
    CDDAThreads(const CDDAThreads&) = delete;
    CDDAThreads& operator=(const CDDAThreads&) = delete;

    // Binds a job to the solver (strain -1: whole tables). False when the
    // solver is missing: that is reported, once while reported is false
    // (then set), as the library file not found.
    static bool LoadSolver(DdsBackend*& backend, bool* reported = nullptr);
    // Runs the job on a thread of its own; a job without a solver is freed.
    void StartThread(std::unique_ptr<CDDAJob> job);
    // True while a job is running or not yet delivered; joins the threads
    // whose jobs are done.
    bool PollThreads();
    // Dispatches events until every job has been delivered. Deliveries wake
    // the wait.
    void WaitThreads();
    // The worker: solves the job and hands it to the user-interface thread.
    static void ThreadProc(CDDAJob* job);

private:
    void JoinFinished();

    std::vector<std::thread> m_threads;
    std::atomic<int> m_nOutstanding{0};
};

// The run record of one double-dummy calculation of the current deal.
class CDDASession
{
public:
    explicit CDDASession(CQuorvelDoc* doc);
    ~CDDASession();
    CDDASession(const CDDASession&) = delete;
    CDDASession& operator=(const CDDASession&) = delete;

    // The DDS calculation: solves the current board's deal into m_dda and
    // returns 0 when it has ended.
    static int Start(CDDASession* session);
    // Stores one entry in the run's table and, with a dialog open, in the
    // dialog's copy, and redraws the dialog's grid.
    void SetTricks(int seat, int strain, int tricks);
    // Shows the status text "engine version" in the dialog or status line.
    void ShowStatus();

    CQuorvelDoc* m_pDoc;
    QString m_strEnginePath;            // GIB's; empty for DDS
    QString m_strEngineFolder;
    CDDADialog* m_pDialog = nullptr;
    CStatusLine* m_pStatusWindow = nullptr;
    std::atomic<int>* m_pKeepRunning = nullptr;     // cleared by another party to cancel the run
    CDDA m_dda;
    CDDAThreads m_threads;
    int m_nResult = -1;
    int m_nSolverVersion;
    QString m_strEngineName;
    QString m_strEngineVersion;
    // Set once a missing solver has been reported; a run over many boards
    // points it at one flag so that the report comes once.
    bool* m_pbSolverReported = nullptr;

    // False once the keep-running flag has been cleared.
    bool IsRunning() const { return !m_pKeepRunning || m_pKeepRunning->load() != 0; }

private:
    bool m_bSolverReported = false;
};
