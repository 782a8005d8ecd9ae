#pragma once
// The double-dummy solver behind one interface. The real backend is libdds,
// loaded when something first solves; tests install a fake, and with none
// installed (or a library that cannot be loaded) the solver is missing. The
// backend owns the solver's concurrency: libdds keeps its search memory per
// thread index, so a table call (which uses every index) runs alone, and
// each SolveBoard runs on an index nobody else uses.
// Requests are served in arrival order: a waiting table call is not
// overtaken by later solves, nor a solve by a later table call.

#include <dds/dll.h>

#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DdsBackend
{
public:
    // The most deals one CalcAllTables call takes.
    static constexpr int kMaxTablesPerCall = MAXNOOFTABLES;

    virtual ~DdsBackend();
    DdsBackend(const DdsBackend&) = delete;
    DdsBackend& operator=(const DdsBackend&) = delete;

    // The solver's name and version for status texts ("DDS", "2.9.0").
    virtual QString GetName() const = 0;
    virtual QString GetVersionText() const = 0;
    // How many searches may run at once (thread indexes 0 .. count - 1).
    int GetThreadCount();

    // Makes the solver ready to call (a library is loaded at the first
    // call); false when it cannot be, with the reason in *error.
    virtual bool Load(QString* error = nullptr);

    // One thread index held for a run of SolveBoard calls, so that later
    // calls of the run may reuse the search memory of earlier ones (mode 2).
    class CThreadLease
    {
    public:
        explicit CThreadLease(DdsBackend& backend);
        ~CThreadLease();
        CThreadLease(const CThreadLease&) = delete;
        CThreadLease& operator=(const CThreadLease&) = delete;

        int SolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result);
        int GetIndex() const { return m_nIndex; }

    private:
        DdsBackend& m_backend;
        int m_nIndex;
    };

    // One SolveBoard on a free thread index.
    int SolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result);
    // One whole table, alone.
    int CalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result);
    // Up to kMaxTablesPerCall tables in one call, alone; no par is computed.
    // result->results[i] is deal i's table.
    int CalcAllTables(const ddTableDeals& deals, ddTablesRes* result);

    // The installed backend, or null when the solver is missing.
    static DdsBackend* Current() { return s_current.load(std::memory_order_acquire); }
    // The installed backend once it is ready to call; null when none is
    // installed (*error left empty) or it cannot be loaded (*error says why).
    static DdsBackend* Ready(QString* error = nullptr);
    // Installs a backend (not owned); null removes it. Returns the one before.
    static DdsBackend* SetCurrent(DdsBackend* backend) { return s_current.exchange(backend, std::memory_order_acq_rel); }

protected:
    // threadCount 0: the count is asked of Configure at the first call.
    explicit DdsBackend(int threadCount);
    // Sets the solver up; returns its thread count. Called once, at the
    // first call that needs the solver.
    virtual int Configure() { return 1; }

    // The solver calls themselves; the public members call them under the
    // concurrency rules above.
    virtual int DoSolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result,
                             int threadIndex) = 0;
    virtual int DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result) = 0;
    virtual int DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result) = 0;

private:
    struct CRequest
    {
        bool m_bTable = false;
        bool m_bGranted = false;
        int m_nIndex = -1;
    };
    int AcquireIndex();
    void ReleaseIndex(int index);
    void AcquireAll();
    void ReleaseAll();
    void Wait(CRequest& request);
    void GrantLocked();
    void EnsureConfigured();

    std::once_flag m_configured;
    int m_nThreads;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<CRequest*> m_queue;
    std::vector<bool> m_busy;       // by thread index
    int m_nBusy = 0;
    bool m_bTableRunning = false;

    static inline std::atomic<DdsBackend*> s_current{nullptr};
};

// Installs a backend for the lifetime of this object.
class ScopedDdsBackend
{
public:
    explicit ScopedDdsBackend(DdsBackend* backend) : m_previous(DdsBackend::SetCurrent(backend)) {}
    ~ScopedDdsBackend() { DdsBackend::SetCurrent(m_previous); }
    ScopedDdsBackend(const ScopedDdsBackend&) = delete;
    ScopedDdsBackend& operator=(const ScopedDdsBackend&) = delete;

private:
    DdsBackend* m_previous;
};

// libdds itself (LibDdsBackend.cpp), opened with dlopen when something first
// solves: loading it sets up threads and memory for every core, which a run
// that never solves should not pay for. It has one set of threads and memory
// per process, so the program has one object: the first call of Instance
// gives the thread count (0: as many as libdds chooses for the machine's
// cores and memory), set once when the solver is first used; later calls
// return the same object. Create makes another object over another library
// file (tests: one that cannot be loaded).
class LibDdsBackend : public DdsBackend
{
public:
    static LibDdsBackend& Instance(int maxThreads = 0);
    static std::unique_ptr<LibDdsBackend> Create(const char* libraryFile, int maxThreads = 0);
    ~LibDdsBackend() override;

    QString GetName() const override;
    QString GetVersionText() const override;
    bool Load(QString* error = nullptr) override;

protected:
    int Configure() override;
    int DoSolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result,
                     int threadIndex) override;
    int DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result) override;
    int DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result) override;

private:
    struct CEntryPoints;
    LibDdsBackend(const char* libraryFile, int maxThreads);
    // The library's entry points, loading it at the first call; null when
    // it cannot be loaded.
    const CEntryPoints* EntryPoints();

    std::string m_strLibraryFile;
    int m_nMaxThreads;
    std::once_flag m_loaded;
    std::unique_ptr<CEntryPoints> m_pEntryPoints;   // null when the load failed
    QString m_strLoadError;
};
