#pragma once
// Whole tables of many deals solved ahead of the Double Dummy All Boards
// loop: one worker thread hands the deals to the solver in CalcAllTables
// calls of up to 40, in order, while the loop takes each table when its turn
// comes. One table alone keeps at most five searches busy; a call of many
// keeps every thread of the solver busy.
//
// Stopping drops the call in flight: the loop does not wait for it. The
// worker then finishes that one call and ends, its results unused; such
// workers are joined by JoinAbandoned (at exit, or by a test before its
// solver goes).

#include "engines/DdsBackend.h"

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CDDATableBatches
{
public:
    CDDATableBatches(DdsBackend& backend, std::vector<QString> deals);
    // Stops; a worker still solving is left to JoinAbandoned.
    ~CDDATableBatches();
    CDDATableBatches(const CDDATableBatches&) = delete;
    CDDATableBatches& operator=(const CDDATableBatches&) = delete;

    // Starts the worker.
    void Start();
    // Dispatches events until deal i is solved (true) or the keep-running
    // flag is cleared (false).
    bool WaitFor(int i, const std::atomic<int>* keepRunning);
    // Deal i's solver code (1 success; -1 a deal that does not convert) and
    // table by strain S H D C NT and seat N E S W. Only after WaitFor(i).
    int GetReturn(int i) const;
    using CTable = std::array<std::array<int, 4>, 5>;
    const CTable& GetTable(int i) const;
    const QString& GetDeal(int i) const;
    int GetCount() const { return static_cast<int>(m_pState->m_deals.size()); }
    // How many CalcAllTables calls have been made.
    int GetCallCount() const { return m_pState->m_nCalls.load(); }

    // Joins the workers of stopped runs.
    static void JoinAbandoned();

private:
    struct CState
    {
        std::vector<QString> m_deals;
        std::vector<int> m_returns;
        std::vector<CTable> m_tables;
        std::atomic<int> m_nSolved{0};      // deals 0 .. m_nSolved - 1 are done
        std::atomic<bool> m_bStop{false};
        std::atomic<int> m_nCalls{0};
    };
    static void Work(std::shared_ptr<CState> state, DdsBackend* backend);

    DdsBackend& m_backend;
    std::shared_ptr<CState> m_pState;
    std::thread m_thread;
};
