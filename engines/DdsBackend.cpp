/*
 * Shares one solver among threads by handing out its thread indexes through a queue. A call puts a
 * request in m_queue, GrantLocked grants from the front as far as the running work allows, and the
 * caller sleeps on m_cv until its own request is granted. Releasing an index or a table runs
 * GrantLocked again and wakes the sleepers. The queue, m_busy, m_nBusy and m_bTableRunning are
 * read and changed only under m_mutex once the thread count is fixed.
 */
#include "engines/DdsBackend.h"

#include <algorithm>

// A positive count is final: spending the once flag here keeps EnsureConfigured from calling
// Configure. With 0 the index table stays empty until that call.
DdsBackend::DdsBackend(int threadCount) : m_nThreads(threadCount)
{
    if (threadCount > 0) {
        std::call_once(m_configured, [] {});
        m_busy.assign(static_cast<std::size_t>(threadCount), false);
    }
}

void DdsBackend::EnsureConfigured()
{
    std::call_once(m_configured, [this] {
        // At least one index must exist, or GrantLocked could never grant a solve and its caller
        // would wait for ever.
        m_nThreads = std::max(1, Configure());
        m_busy.assign(static_cast<std::size_t>(m_nThreads), false);
    });
}

int DdsBackend::GetThreadCount()
{
    EnsureConfigured();
    return m_nThreads;
}

DdsBackend::~DdsBackend() = default;

bool DdsBackend::Load(QString*)
{
    return true;
}

DdsBackend* DdsBackend::Ready(QString* error)
{
    DdsBackend* backend = Current();
    return backend && backend->Load(error) ? backend : nullptr;
}

// ---- Scheduling ----------------------------------------------------------

void DdsBackend::GrantLocked()
{
    // Strict arrival order: the first request that cannot run yet holds up
    // everything behind it.
    while (!m_queue.empty()) {
        // The queue points at requests on the waiting callers' stacks. That holds because Wait
        // does not return before the grant, and the grant also takes the pointer off the queue.
        CRequest& front = *m_queue.front();
        if (front.m_bTable) {
            // A table needs every index idle. While it waits at the front no later solve is
            // granted, so m_nBusy can only fall to 0.
            if (m_bTableRunning || m_nBusy > 0)
                return;
            m_bTableRunning = true;
        } else {
            if (m_bTableRunning || m_nBusy >= m_nThreads)
                return;
            // The search finds an entry, because m_nBusy equals the number of true flags and is
            // below m_nThreads here.
            const auto free = std::find(m_busy.begin(), m_busy.end(), false);
            front.m_nIndex = static_cast<int>(free - m_busy.begin());
            *free = true;
            ++m_nBusy;
        }
        front.m_bGranted = true;
        m_queue.pop_front();
    }
}

void DdsBackend::Wait(CRequest& request)
{
    // This must precede the first grant, which reads m_nThreads and m_busy.
    EnsureConfigured();
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&request);
    GrantLocked();
    if (!request.m_bGranted) {
        m_cv.wait(lock, [&] { return request.m_bGranted; });
    }
}

int DdsBackend::AcquireIndex()
{
    CRequest request;
    Wait(request);
    return request.m_nIndex;
}

void DdsBackend::ReleaseIndex(int index)
{
    {
        const std::lock_guard lock(m_mutex);
        m_busy[static_cast<std::size_t>(index)] = false;
        --m_nBusy;
        GrantLocked();
    }
    // All waiters share m_cv and each tests only its own request, so waking a single one could
    // pick a thread that was not granted.
    m_cv.notify_all();
}

void DdsBackend::AcquireAll()
{
    CRequest request;
    request.m_bTable = true;
    Wait(request);
}

void DdsBackend::ReleaseAll()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bTableRunning = false;
        GrantLocked();
    }
    m_cv.notify_all();
}

// ---- Calls ----------------------------------------------------------------

DdsBackend::CThreadLease::CThreadLease(DdsBackend& backend) : m_backend(backend), m_nIndex(backend.AcquireIndex())
{
}

DdsBackend::CThreadLease::~CThreadLease()
{
    m_backend.ReleaseIndex(m_nIndex);
}

int DdsBackend::CThreadLease::SolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result)
{
    return m_backend.DoSolveBoard(dl, target, solutions, mode, result, m_nIndex);
}

int DdsBackend::SolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result)
{
    CThreadLease lease(*this);
    return lease.SolveBoard(dl, target, solutions, mode, result);
}

int DdsBackend::CalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result)
{
    // A thread that holds a CThreadLease must not call this: the table waits for m_nBusy to reach
    // 0, which its own lease prevents.
    AcquireAll();
    // The destructor runs after the solver's result has been obtained, and also when the call
    // throws, so the queue is not left blocked.
    struct CRelease {
        DdsBackend& backend;
        ~CRelease() { backend.ReleaseAll(); }
    } release{*this};
    return DoCalcDDtable(tableDeal, result);
}

int DdsBackend::CalcAllTables(const ddTableDeals& deals, ddTablesRes* result)
{
    // A bad count is turned away before queueing, so it does not hold up other callers.
    if (deals.noOfTables < 1 || deals.noOfTables > kMaxTablesPerCall)
        return RETURN_TOO_MANY_TABLES;
    AcquireAll();
    struct CRelease {
        DdsBackend& backend;
        ~CRelease() { backend.ReleaseAll(); }
    } release{*this};
    return DoCalcAllTables(deals, result);
}

