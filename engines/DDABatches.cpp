/*
 * Solves the tables of a list of deals on one worker thread and lets the caller take the results
 * in its own order. The constructor sizes the result vectors, Start launches the worker, and
 * WaitFor(i) pumps events until the count of solved deals passes i; only then may entry i be read.
 * The state sits behind a shared pointer, so a worker that outlives its object still writes to
 * live memory. Its thread then waits in a global list until JoinAbandoned takes it.
 */
#include "engines/DDABatches.h"

#include "engines/DDASession.h"
#include "engines/EngineHost.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_abandonedMutex;
std::vector<std::thread> g_abandoned;

// Runs on the worker. Qt lets any thread call wakeUp, so a WaitFor sleeping in PumpEvents gets to
// look at the new count.
void WakeUserInterfaceThread()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
    }
}

} // namespace

CDDATableBatches::CDDATableBatches(DdsBackend& backend, std::vector<QString> deals)
    : m_backend(backend), m_pState(std::make_shared<CState>())
{
    // Taken before the move below, after which the size of deals can no longer be relied on.
    const std::size_t count = deals.size();
    m_pState->m_deals = std::move(deals);
    m_pState->m_returns.assign(count, 0);
    m_pState->m_tables.resize(count);
}

CDDATableBatches::~CDDATableBatches()
{
    m_pState->m_bStop.store(true);
    if (!m_thread.joinable())
        return;
    // With every deal counted the worker is at its end, so this join is short; otherwise it could
    // last a whole solver call.
    if (m_pState->m_nSolved.load() >= GetCount()) {
        m_thread.join();
        return;
    }
    const std::lock_guard lock(g_abandonedMutex);
    // Destroying a joinable std::thread ends the program, so the handle moves to the list. The
    // worker still uses the backend, which must live until JoinAbandoned has returned.
    g_abandoned.push_back(std::move(m_thread));
}

void CDDATableBatches::JoinAbandoned()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(g_abandonedMutex);
        // Swapped out under the lock and joined outside it, so a destructor adding its thread does
        // not wait for a solve.
        threads.swap(g_abandoned);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void CDDATableBatches::Start()
{
    if (!m_thread.joinable() && GetCount() > 0)
        m_thread = std::thread(&CDDATableBatches::Work, m_pState, &m_backend);
}

void CDDATableBatches::Work(std::shared_ptr<CState> state, DdsBackend* backend)
{
    const int count = static_cast<int>(state->m_deals.size());
    auto deals = std::make_unique<ddTableDeals>();
    auto results = std::make_unique<ddTablesRes>();
    // The stop flag is read only between calls. With 40 tables a call, 90 deals go as 0-39, 40-79
    // and 80-89.
    for (int first = 0; first < count && !state->m_bStop.load(); first += DdsBackend::kMaxTablesPerCall) {
        const int end = std::min(count, first + DdsBackend::kMaxTablesPerCall);
        // The deals that convert go into the call; the others fail alone.
        std::vector<int> inCall;
        deals->noOfTables = 0;
        for (int i = first; i < end; ++i) {
            unsigned masks[4][4];
            if (!ConvertDeal(state->m_deals[static_cast<std::size_t>(i)], masks)) {
                state->m_returns[static_cast<std::size_t>(i)] = -1;
                continue;
            }
            std::memcpy(deals->deals[deals->noOfTables].cards, masks, sizeof masks);
            ++deals->noOfTables;
            // Tables are packed without gaps, so inCall maps them back: if deal 1 of 0, 1, 2 fails
            // to convert, table 1 of the call belongs to deal 2.
            inCall.push_back(i);
        }
        if (!inCall.empty()) {
            int code = -1;
            try {
                code = backend->CalcAllTables(*deals, results.get());
            } catch (...) {
                code = -1;
            }
            state->m_nCalls.fetch_add(1);
            for (std::size_t k = 0; k < inCall.size(); ++k) {
                const auto i = static_cast<std::size_t>(inCall[k]);
                if (code != 1 && inCall.size() > 1) {
                    // The call fails as a whole for one deal the solver
                    // refuses: each deal is solved alone instead.
                    ddTableResults one{};
                    try {
                        state->m_returns[i] = backend->CalcDDtable(deals->deals[k], &one);
                    } catch (...) {
                        state->m_returns[i] = -1;
                    }
                    // Put where the joint call would have left it, so the copy below serves both
                    // paths.
                    results->results[k] = one;
                } else {
                    state->m_returns[i] = code;
                }
                if (state->m_returns[i] != 1)
                    continue;
                for (int strain = 0; strain < 5; ++strain)
                    for (int seat = 0; seat < 4; ++seat)
                        state->m_tables[i][static_cast<std::size_t>(strain)][static_cast<std::size_t>(seat)] =
                            results->results[k].resTable[strain][seat];
            }
        }
        // Stored last, with release, to pair with the acquire in WaitFor: whoever sees the count
        // also sees the codes and tables. Failed deals count too, so a bad one holds nobody up.
        state->m_nSolved.store(end, std::memory_order_release);
        WakeUserInterfaceThread();
    }
}

bool CDDATableBatches::WaitFor(int i, const std::atomic<int>* keepRunning)
{
    for (;;) {
        // Tested before the count, so a cancelled run gets false even for a deal already solved.
        if (keepRunning && keepRunning->load() == 0)
            return false;
        if (m_pState->m_nSolved.load(std::memory_order_acquire) > i)
            return true;
        // Without a started worker the count can never rise, and the loop would not end.
        if (!m_thread.joinable())
            return false;
        CEngineHost::Current().PumpEvents(true);
    }
}

int CDDATableBatches::GetReturn(int i) const
{
    return m_pState->m_returns[static_cast<std::size_t>(i)];
}

const CDDATableBatches::CTable& CDDATableBatches::GetTable(int i) const
{
    return m_pState->m_tables[static_cast<std::size_t>(i)];
}

const QString& CDDATableBatches::GetDeal(int i) const
{
    return m_pState->m_deals[static_cast<std::size_t>(i)];
}
