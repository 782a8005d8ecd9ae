#include "engines/DdsBackend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <shared_mutex>

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#if defined(QV_LEAK_CHECK_AT_EXIT)
#include <sanitizer/lsan_interface.h>
#endif

// The library is opened with dlopen when something first solves: its ELF
// constructor sizes and touches search memory for every core, which a run
// that only reads and writes documents should not pay for. The header gives
// the types; the entry points are looked up by name.

struct LibDdsBackend::CEntryPoints
{
    decltype(&::SetMaxThreads) setMaxThreads = nullptr;
    decltype(&::GetDDSInfo) getDDSInfo = nullptr;
    decltype(&::SolveBoard) solveBoard = nullptr;
    decltype(&::CalcDDtable) calcDDtable = nullptr;
    decltype(&::CalcAllTables) calcAllTables = nullptr;
};

namespace {

// Held shared by every call into the library; the exit handler takes it
// alone, so that it never frees the search memory under a running solve.
std::shared_mutex g_solverCalls;

// Ends the process before the library's own teardown can run.
//
// libdds keeps its search memory in C++ globals whose destructors it
// registers with __cxa_atexit while dlopen runs its constructors, that is
// after the dynamic linker's exit handler. exit() runs handlers last-in
// first-out, so it destroys those globals first, and then the dynamic
// linker calls the library's ELF destructor, which frees the per-thread
// memory through the destroyed objects and crashes. (A library linked at
// start registers them the other way round; dlclose does not help, the
// library stays loaded.)
//
// This handler is registered after the library is loaded, so it runs before
// both. It frees the search memory through the library while it is alive
// (unless a solve is still running on another thread: the process's end
// frees it anyway), flushes the C and C++ streams, runs the leak check of
// sanitized builds (whose own exit handler, registered earlier, would not
// run), and ends the process with the status exit() was given. Handlers
// registered before the library was loaded do not run either; the program
// keeps nothing there that must be written out (settings are written as
// they change).
void EndBeforeSolverTeardown(int status, void* freeMemory)
{
    if (freeMemory && g_solverCalls.try_lock())
        reinterpret_cast<decltype(&::FreeMemory)>(freeMemory)();
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
#if defined(QV_LEAK_CHECK_AT_EXIT)
    __lsan_do_leak_check();
#endif
    _exit(status);
}

// The address of an entry point; false when the library lacks it.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    void* symbol = dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

} // namespace

LibDdsBackend::LibDdsBackend(const char* libraryFile, int maxThreads)
    : DdsBackend(0), m_strLibraryFile(libraryFile), m_nMaxThreads(std::max(0, maxThreads))
{
}

LibDdsBackend::~LibDdsBackend() = default;

LibDdsBackend& LibDdsBackend::Instance(int maxThreads)
{
    // QV_LIBDDS_FILE: the library's SONAME, found when the build was configured.
    static LibDdsBackend backend(QV_LIBDDS_FILE, maxThreads);
    return backend;
}

std::unique_ptr<LibDdsBackend> LibDdsBackend::Create(const char* libraryFile, int maxThreads)
{
    return std::unique_ptr<LibDdsBackend>(new LibDdsBackend(libraryFile, maxThreads));
}

const LibDdsBackend::CEntryPoints* LibDdsBackend::EntryPoints()
{
    std::call_once(m_loaded, [this] {
        const QString file = QString::fromLocal8Bit(m_strLibraryFile.c_str());
        void* library = dlopen(m_strLibraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            m_strLoadError = QStringLiteral("The double-dummy solver library %1 could not be loaded: %2")
                                 .arg(file, QString::fromLocal8Bit(dlerror()));
            return;
        }
        // Straight after the load, before anything else can register exit
        // handlers that should run after this one (the library cannot be
        // unloaded, so this holds whatever follows).
        void* freeMemory = dlsym(library, "FreeMemory");
        on_exit(&EndBeforeSolverTeardown, freeMemory);

        auto entry = std::make_unique<CEntryPoints>();
        for (const auto& [name, found] :
             {std::pair{"SetMaxThreads", Resolve(library, "SetMaxThreads", entry->setMaxThreads)},
              std::pair{"GetDDSInfo", Resolve(library, "GetDDSInfo", entry->getDDSInfo)},
              std::pair{"SolveBoard", Resolve(library, "SolveBoard", entry->solveBoard)},
              std::pair{"CalcDDtable", Resolve(library, "CalcDDtable", entry->calcDDtable)},
              std::pair{"CalcAllTables", Resolve(library, "CalcAllTables", entry->calcAllTables)},
              std::pair{"FreeMemory", freeMemory != nullptr}}) {
            if (!found) {
                m_strLoadError = QStringLiteral("The double-dummy solver library %1 could not be loaded: "
                                                "it has no %2.")
                                     .arg(file, QLatin1String(name));
                return;
            }
        }
        m_pEntryPoints = std::move(entry);
    });
    return m_pEntryPoints.get();
}

bool LibDdsBackend::Load(QString* error)
{
    if (EntryPoints())
        return true;
    if (error)
        *error = m_strLoadError;
    return false;
}

int LibDdsBackend::Configure()
{
    const CEntryPoints* entry = EntryPoints();
    if (!entry)
        return 1;
    const std::shared_lock calls(g_solverCalls);
    // Loading the library configures it for the machine already (as
    // SetMaxThreads(0) does); it is set again only for another count.
    if (m_nMaxThreads > 0)
        entry->setMaxThreads(m_nMaxThreads);
    DDSInfo info{};
    entry->getDDSInfo(&info);
    return info.noOfThreads;
}

QString LibDdsBackend::GetName() const
{
    return QStringLiteral("DDS");
}

QString LibDdsBackend::GetVersionText() const
{
    // The library's own version, as its header numbers it (20900: 2.9.0).
    return QStringLiteral("%1.%2.%3").arg(DDS_VERSION / 10000).arg(DDS_VERSION / 100 % 100).arg(DDS_VERSION % 100);
}

int LibDdsBackend::DoSolveBoard(const deal& dl, int target, int solutions, int mode, futureTricks* result,
                                int threadIndex)
{
    const CEntryPoints* entry = EntryPoints();
    if (!entry)
        return RETURN_UNKNOWN_FAULT;
    const std::shared_lock calls(g_solverCalls);
    return entry->solveBoard(dl, target, solutions, mode, result, threadIndex);
}

int LibDdsBackend::DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result)
{
    const CEntryPoints* entry = EntryPoints();
    if (!entry)
        return RETURN_UNKNOWN_FAULT;
    const std::shared_lock calls(g_solverCalls);
    return entry->calcDDtable(tableDeal, result);
}

int LibDdsBackend::DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result)
{
    const CEntryPoints* entry = EntryPoints();
    if (!entry)
        return RETURN_UNKNOWN_FAULT;
    // The call takes its arguments as writable pointers but only reads the
    // deals; no par (mode -1), every strain.
    auto* input = const_cast<ddTableDeals*>(&deals);
    int filter[DDS_STRAINS] = {0, 0, 0, 0, 0};
    allParResults par;
    const std::shared_lock calls(g_solverCalls);
    return entry->calcAllTables(input, -1, filter, result, &par);
}
