#include "engines/PlayAnalysisThread.h"

#include "document/QuorvelDoc.h"
#include "engines/DdsBackend.h"
#include "engines/EngineHost.h"
#include "model/Cards.h"

#include <algorithm>
#include <cstring>

struct CPlayAnalysisThread::CCore
{
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;
    bool m_bSlotBusy = false;                   // a request is pending or its answer not yet handled
    std::unique_ptr<CJob> m_pRequested;         // the request the thread has not taken yet
    std::uint64_t m_nGeneration = 1;            // grows with every stop
    int m_nSolved = 0;

    // Frees the slot for the answer of a job, unless a stop emptied it since.
    void FreeSlot(std::uint64_t generation)
    {
        const std::lock_guard lock(m_mutex);
        if (generation == m_nGeneration)
            m_bSlotBusy = false;
    }
};

// The answer on its way to the user-interface thread.
class CPlayAnalysisThread::CResult : public CEngineJob
{
public:
    CResult(std::shared_ptr<CCore> core, std::unique_ptr<CJob> job) : m_pCore(std::move(core)), m_pJob(std::move(job))
    {
    }
    ~CResult() override
    {
        // Never delivered: the slot is freed all the same.
        if (!m_bFreed)
            m_pCore->FreeSlot(m_pJob->m_nGeneration);
    }
    void Deliver() override
    {
        m_pCore->FreeSlot(m_pJob->m_nGeneration);
        m_bFreed = true;
        // A result of a thread that was stopped since belongs to nobody.
        {
            const std::lock_guard lock(m_pCore->m_mutex);
            if (m_pJob->m_nGeneration != m_pCore->m_nGeneration)
                return;
        }
        OnAnalysisDone(*m_pJob);
    }

private:
    std::shared_ptr<CCore> m_pCore;
    std::unique_ptr<CJob> m_pJob;
    bool m_bFreed = false;
};

CPlayAnalysisThread::CPlayAnalysisThread() : m_pCore(std::make_shared<CCore>()) {}

CPlayAnalysisThread::~CPlayAnalysisThread()
{
    Stop();
}

bool CPlayAnalysisThread::IsPending()
{
    const std::lock_guard lock(m_pCore->m_mutex);
    return m_pCore->m_bSlotBusy;
}

int CPlayAnalysisThread::GetSolvedCount() const
{
    const std::lock_guard lock(m_pCore->m_mutex);
    return m_pCore->m_nSolved;
}

bool CPlayAnalysisThread::Submit(const CPlayAnalysisRequest& request)
{
    auto job = std::make_unique<CJob>();
    job->m_request = request;
    {
        const std::lock_guard lock(m_pCore->m_mutex);
        if (m_pCore->m_bSlotBusy)
            return false;
        job->m_nGeneration = m_pCore->m_nGeneration;
    }
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&CPlayAnalysisThread::AnalysisThread, m_pCore);
        } catch (...) {
            return false;
        }
    }
    {
        const std::lock_guard lock(m_pCore->m_mutex);
        m_pCore->m_pRequested = std::move(job);
        m_pCore->m_bSlotBusy = true;
    }
    m_pCore->m_cv.notify_all();
    return true;
}

void CPlayAnalysisThread::Stop()
{
    {
        const std::lock_guard lock(m_pCore->m_mutex);
        m_pCore->m_bStop = true;
    }
    m_pCore->m_cv.notify_all();
    // The thread never waits on this one: it hands its answers over without
    // waiting, so the join ends once the search in progress has.
    if (m_thread.joinable()) {
        CEngineHost::Current().BeginWaitCursor();
        m_thread.join();
        CEngineHost::Current().EndWaitCursor();
    }
    const std::lock_guard lock(m_pCore->m_mutex);
    m_pCore->m_bStop = false;
    m_pCore->m_pRequested.reset();
    m_pCore->m_bSlotBusy = false;
    ++m_pCore->m_nGeneration;
}

void CPlayAnalysisThread::FillDeal(const CPlayAnalysisRequest& request, deal& dl)
{
    std::memset(&dl, 0, sizeof dl);
    dl.trump = request.m_nTrump;
    const int played = std::clamp(request.m_nTrickCards, 0, 3);
    // The seat on lead moves back one seat per card already in the trick.
    dl.first = ((request.m_nNextPlayer - played) % 4 + 4) % 4;
    for (int i = 0; i < played; ++i) {
        const int card = request.m_trickCards[i];
        dl.currentTrickSuit[i] = CardSuit(card);
        dl.currentTrickRank[i] = CardRank(card) + 2;
    }
    for (int seat = 0; seat < 4; ++seat)
        for (int suit = 0; suit < 4; ++suit)
            dl.remainCards[seat][suit] = static_cast<unsigned>(request.m_hands[seat].m_suits[suit]) << 2;
}

void CPlayAnalysisThread::AnalysisThread(std::shared_ptr<CCore> core)
{
    for (;;) {
        std::unique_ptr<CJob> job;
        {
            std::unique_lock lock(core->m_mutex);
            core->m_cv.wait(lock, [&] { return core->m_bStop || core->m_pRequested; });
            if (core->m_bStop)
                return;
            job = std::move(core->m_pRequested);
        }
        futureTricks result{};
        int code = RETURN_UNKNOWN_FAULT;
        if (DdsBackend* backend = DdsBackend::Ready()) {
            deal dl;
            FillDeal(job->m_request, dl);
            try {
                code = backend->SolveBoard(dl, -1, 2, 1, &result);
            } catch (...) {
                code = RETURN_UNKNOWN_FAULT;
            }
        }
        job->m_nReturn = code;
        if (code == 1) {
            CPlayState::CFutureTricks& out = job->m_result;
            out.m_nNodes = result.nodes;
            out.m_nCards = std::clamp(result.cards, 0, 13);
            for (int i = 0; i < out.m_nCards; ++i) {
                out.m_suit[i] = result.suit[i];
                out.m_rank[i] = result.rank[i];
                out.m_equals[i] = result.equals[i];
                out.m_score[i] = result.score[i];
            }
        }
        {
            const std::lock_guard lock(core->m_mutex);
            ++core->m_nSolved;
        }
        CEngineHost::Current().PostJob(CEngineJob::KIND_PLAY_ANALYSIS, std::make_unique<CResult>(core, std::move(job)));
    }
}

void CPlayAnalysisThread::OnAnalysisDone(const CJob& job)
{
    CQuorvelDoc* doc = g_pDoc;
    CPBNGame* game = doc ? doc->m_pCurGame : nullptr;
    CPlayState* state = game ? game->GetPlayState() : nullptr;
    if (!state)
        return;
    const bool current = job.m_request.m_pPlayState == state
        && job.m_request.m_nChangeCount == CPlayState::GetPlayChangeCount() && state->m_nAnalysisState == 0;
    if (!current) {
        // Another board's answer, or one for a position the play has left:
        // the position now shown is asked for instead.
        state->StartAnalysis();
        return;
    }
    state->m_nAnalysisState = job.m_nReturn;
    if (job.m_nReturn != 1)
        return;
    state->m_solverResult = job.m_result;
    CEngineHost& host = CEngineHost::Current();
    for (int i = 0; i < job.m_result.m_nCards; ++i) {
        const int suit = job.m_result.m_suit[i];
        const int rank = job.m_result.m_rank[i];
        if (suit < 0 || suit > 3 || rank < 2 || rank > 14)
            continue;
        host.InvalidateDiagramCard(CardCode(suit, rank - 2));
        for (int lower = 2; lower < rank; ++lower) {
            if ((static_cast<unsigned>(job.m_result.m_equals[i]) >> lower) & 1u)
                host.InvalidateDiagramCard(CardCode(suit, lower - 2));
        }
    }
}
