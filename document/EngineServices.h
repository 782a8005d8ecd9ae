#pragma once
// What the document asks of the analysis engines: deal statistics, score
// table analysis and splitting, double-dummy analysis, random boards and
// score import. The engines library implements it and the application
// installs that implementation; while none is installed the built-in object
// answers as a document without engines would (tests install fakes).

#include "document/HostRole.h"

#include <QtCore/QString>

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

    // ---- Child processes, GIB and random boards ----

    // ---- Score import ----
    // Imports a TS report or a wireless-scoring database into the boards'
    // score tables; false when the source cannot be read or nothing was
    // imported. The base (no engines): false, nothing changed.
    virtual bool ImportScoreData(CQuorvelDoc& doc, const QString& path);
    // Tools > Import Score Data: asks for the file, then imports it.
    virtual void OnImportScoreData(CQuorvelDoc& doc);
    // Board > Score Table; Tools > Remove Recap And All Score Tables; Debug >
    // Validate This And Following Boards. The base does nothing.
    virtual void OnScoreTable(CQuorvelDoc& doc);
    virtual void OnRemoveRecapAndScoreTables(CQuorvelDoc& doc);
    virtual void OnValidateFollowingBoards(CQuorvelDoc& doc);
};

using ScopedEngineServices = TScopedHostRole<CEngineServices>;
