#include "engines/DdsBackend.h"

#include <algorithm>
#include <cstring>

// Programs that use the solver link this file, and with it libdds; the
// others never load the library (and never pay for its set-up).

LibDdsBackend::LibDdsBackend(int maxThreads) : DdsBackend(0), m_nMaxThreads(std::max(0, maxThreads)) {}

LibDdsBackend& LibDdsBackend::Instance(int maxThreads)
{
    static LibDdsBackend backend(maxThreads);
    return backend;
}

int LibDdsBackend::Configure()
{
    // Loading the library configures it for the machine already (as
    // SetMaxThreads(0) does); it is set again only for another count.
    if (m_nMaxThreads > 0)
        ::SetMaxThreads(m_nMaxThreads);
    DDSInfo info{};
    ::GetDDSInfo(&info);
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
    return ::SolveBoard(dl, target, solutions, mode, result, threadIndex);
}

int LibDdsBackend::DoCalcDDtable(const ddTableDeal& tableDeal, ddTableResults* result)
{
    return ::CalcDDtable(tableDeal, result);
}

int LibDdsBackend::DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result)
{
    // The call takes its arguments as writable pointers but only reads the
    // deals; no par (mode -1), every strain.
    auto* input = const_cast<ddTableDeals*>(&deals);
    int filter[DDS_STRAINS] = {0, 0, 0, 0, 0};
    allParResults par;
    return ::CalcAllTables(input, -1, filter, result, &par);
}
