#pragma once
// What the document asks of the analysis engines: deal statistics, score
// table analysis and splitting, double-dummy analysis, random boards and
// score import. The engines library implements it and the application
// installs that implementation; while none is installed the built-in object
// answers as a document without engines would (tests install fakes).

#include "document/HostRole.h"

class CQuorvelDoc;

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
    // Board > Double Dummy on the current board. Without engines: nothing.
    virtual void OnBoardDoubleDummy(CQuorvelDoc& doc);
    // Double Dummy All Boards: 1 when every board that needed a table got
    // one, 0 when cancelled or a table could not be made. Without engines
    // no table can be made: 0.
    virtual int DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards);

    // ---- Child processes, GIB and random boards ----

    // ---- Score import ----
};

using ScopedEngineServices = TScopedHostRole<CEngineServices>;
