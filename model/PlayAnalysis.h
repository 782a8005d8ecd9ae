#pragma once
// The background play analysis as the play state sees it: the play state
// hands over its current position, and the answer (the solver's future
// tricks) comes back later on the user-interface thread, which stores it in
// the play state. The solver installs the real analysis; until one is
// installed no analysis runs and every request is declined.

#include "model/Cards.h"

#include <atomic>
#include <cstdint>

// The position handed to the analysis.
class CPlayState;

struct CPlayAnalysisRequest
{
    // The play state that asked: the answer belongs to it alone (compared,
    // never reached through from another thread).
    const CPlayState* m_pPlayState = nullptr;
    std::uint32_t m_nChangeCount = 0;   // play-change counter when the request was built
    int m_nTrump = 4;                   // strain 0-3, 4 no trump
    int m_nNextPlayer = -1;             // seat to play next
    CCards m_hands[4];                  // the cards each seat still holds, by seat
    int m_nTrickCards = 0;              // cards already played to the current trick
    int m_trickCards[3] = {-1, -1, -1}; // their codes, in playing order
};

class CPlayAnalysis
{
public:
    virtual ~CPlayAnalysis() = default;

    // True while a request waits in the pending slot.
    virtual bool IsPending() { return false; }
    // Places the request in the pending slot and wakes the analysis, starting
    // it on first use; false when no analysis runs.
    virtual bool Submit(const CPlayAnalysisRequest& /*request*/) { return false; }
    // Stops the analysis and waits for it to end; the next request starts afresh.
    virtual void Stop() {}

    // The installed analysis, or one that never runs.
    static CPlayAnalysis& Current()
    {
        static CPlayAnalysis none;
        CPlayAnalysis* installed = s_installed.load(std::memory_order_acquire);
        return installed ? *installed : none;
    }
    // Installs an analysis (not owned); null removes it.
    static void SetCurrent(CPlayAnalysis* analysis) { s_installed.store(analysis, std::memory_order_release); }

private:
    friend class ScopedPlayAnalysis;
    static inline std::atomic<CPlayAnalysis*> s_installed{nullptr};
};

// Installs an analysis for the lifetime of this object.
class ScopedPlayAnalysis
{
public:
    explicit ScopedPlayAnalysis(CPlayAnalysis& analysis)
        : m_previous(CPlayAnalysis::s_installed.exchange(&analysis))
    {
    }
    ~ScopedPlayAnalysis() { CPlayAnalysis::s_installed.store(m_previous); }
    ScopedPlayAnalysis(const ScopedPlayAnalysis&) = delete;
    ScopedPlayAnalysis& operator=(const ScopedPlayAnalysis&) = delete;

private:
    CPlayAnalysis* m_previous;
};
