#include "engines/DdsBackend.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

// libdds sets up its threads and tables (tens of megabytes) as soon as it is
// loaded, so the program does not link it: the library is opened at the
// first call that needs the solver, and a run that never analyses never
// loads it.

namespace {

#ifndef QV_LIBDDS_FILE
#define QV_LIBDDS_FILE "libdds.so.0"
#endif

// The solver's entry points, found once.
struct CDdsLibrary
{
    decltype(&::SetMaxThreads) setMaxThreads = nullptr;
    decltype(&::GetDDSInfo) getDdsInfo = nullptr;
    decltype(&::SolveBoard) solveBoard = nullptr;
    decltype(&::CalcDDtable) calcDdTable = nullptr;
    decltype(&::CalcAllTables) calcAllTables = nullptr;

    bool IsLoaded() const { return setMaxThreads && getDdsInfo && solveBoard && calcDdTable && calcAllTables; }
};

template <typename Function>
void Resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
}

// Opens the library the first time; the handle is kept for the process's
// life (the library's threads outlive any caller). Entries stay null when it
// cannot be opened.
const CDdsLibrary& Library()
{
    static const CDdsLibrary library = [] {
        CDdsLibrary result;
        void* handle = ::dlopen(QV_LIBDDS_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            handle = ::dlopen("libdds.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return result;
        Resolve(handle, "SetMaxThreads", result.setMaxThreads);
        Resolve(handle, "GetDDSInfo", result.getDdsInfo);
        Resolve(handle, "SolveBoard", result.solveBoard);
        Resolve(handle, "CalcDDtable", result.calcDdTable);
        Resolve(handle, "CalcAllTables", result.calcAllTables);
        return result;
    }();
    return library;
}

} // namespace

LibDdsBackend::LibDdsBackend(int maxThreads) : DdsBackend(0), m_nMaxThreads(std::max(0, maxThreads)) {}

LibDdsBackend& LibDdsBackend::Instance(int maxThreads)
{
    static LibDdsBackend backend(maxThreads);
    return backend;
}

int LibDdsBackend::Configure()
{
    const CDdsLibrary& library = Library();
    // Without the library every call fails; one index is enough for that.
    if (!library.IsLoaded())
        return 1;
    // Loading the library configures it for the machine already (as
    // SetMaxThreads(0) does); it is set again only for another count.
    if (m_nMaxThreads > 0)
        library.setMaxThreads(m_nMaxThreads);
    DDSInfo info{};
    library.getDdsInfo(&info);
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
    const CDdsLibrary& library = Library();
    if (!library.IsLoaded())
        return RETURN_UNKNOWN_FAULT;
    return library.solveBoard(dl, target, solutions, mode, result, threadIndex);
}

int LibDdsBackend::DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result)
{
    const CDdsLibrary& library = Library();
    if (!library.IsLoaded())
        return RETURN_UNKNOWN_FAULT;
    return library.calcDdTable(tableDeal, result);
}

int LibDdsBackend::DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result)
{
    const CDdsLibrary& library = Library();
    if (!library.IsLoaded())
        return RETURN_UNKNOWN_FAULT;
    // The call takes its arguments as writable pointers but only reads the
    // deals; no par (mode -1), every strain.
    auto* input = const_cast<ddTableDeals*>(&deals);
    int filter[DDS_STRAINS] = {0, 0, 0, 0, 0};
    allParResults par;
    return library.calcAllTables(input, -1, filter, result, &par);
}
