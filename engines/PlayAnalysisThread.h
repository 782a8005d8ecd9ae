#pragma once
// The background play analysis: one thread solves the current position of
// the play with the solver's SolveBoard (every optimal card), one request at
// a time through a single pending slot, and hands the answer back to the
// user-interface thread, where OnAnalysisDone stores it in the play state of
// the document's current board and repaints the marked cards.
//
// The slot is freed on every path: a result for a play state that is no
// longer current, or for a position the play has left, is dropped and the
// current position is asked for; a result that is never delivered frees the
// slot when it is freed. Stop joins the thread, which never waits on the
// user-interface thread, and empties the slot.

#include "model/PlayAnalysis.h"
#include "model/PlayState.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CPlayAnalysisThread : public CPlayAnalysis
{
public:
    // One request with its answer.
    struct CJob
    {
        CPlayAnalysisRequest m_request;
        std::uint64_t m_nGeneration = 0;    // the thread's run that took it
        int m_nReturn = 0;                  // the solver's code, 0 until solved
        CPlayState::CFutureTricks m_result;
    };

    CPlayAnalysisThread();
    ~CPlayAnalysisThread() override;
    CPlayAnalysisThread(const CPlayAnalysisThread&) = delete;
    CPlayAnalysisThread& operator=(const CPlayAnalysisThread&) = delete;

    bool IsPending() override;
    bool Submit(const CPlayAnalysisRequest& request) override;
    void Stop() override;

    // The answer on the user-interface thread.
    static void OnAnalysisDone(const CJob& job);

    // What the solver is given for a request: trump, the seat on lead to the
    // current trick, its cards so far and the remaining cards.
    static void FillDeal(const CPlayAnalysisRequest& request, struct deal& dl);

    // How many positions the thread has solved since it was made.
    int GetSolvedCount() const;

private:
    struct CCore;
    class CResult;
    static void AnalysisThread(std::shared_ptr<CCore> core);

    std::shared_ptr<CCore> m_pCore;
    std::thread m_thread;
};
