#pragma once
// What the document asks of the analysis engines: deal statistics, score
// table analysis and splitting, double-dummy analysis, random boards and
// score import. The engines library implements it and the application
// installs that implementation; while none is installed the built-in object
// answers as a document without engines would (tests install fakes).

#include "document/HostRole.h"

class CEngineServices : public THostRole<CEngineServices>
{
public:
    CEngineServices() = default;
    virtual ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // ---- Deal statistics ----

    // ---- Score tables ----

    // ---- Double dummy and play analysis ----

    // ---- Child processes, GIB and random boards ----

    // The GIB engine is bidding for the document (the board view then does
    // not mark the analysis's best cards). No engine runs here: false.
    virtual bool IsGibBidding() const { return false; }

    // ---- Score import ----
};

using ScopedEngineServices = TScopedHostRole<CEngineServices>;
