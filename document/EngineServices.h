#pragma once
// What the document asks of the analysis engines: deal statistics, score
// table analysis and splitting, double-dummy analysis, random boards and
// score import. The engines library implements it and the application
// installs that implementation; while none is installed the built-in object
// answers as a document without engines would (tests install fakes).

#include "document/HostRole.h"

#include <QtCore/QString>

#include <array>

class CPBNGame;
class CQuorvelDoc;

class CEngineServices : public THostRole<CEngineServices>
{
public:
    CEngineServices() = default;
    virtual ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // ---- Deal statistics ----
    // The 20 deal statistics of the document's boards: mean high-card
    // points, balanced hands, voids, singletons and long suits, each for
    // North, East, South and West. The base: all zero.
    virtual void ComputeDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats);
    // The text of the Deal Set Statistics report of the document's boards.
    // The base: none (empty).
    virtual QString FormatDealSetStatistics(CQuorvelDoc& doc);

    // ---- Score tables ----
    // The score-table analysis (the document caches it): whether the tables
    // span several sections, and the result, whether the matchpoints run
    // across the field. The base: one section, not across the field.
    virtual bool AnalyzeScoreTables(CQuorvelDoc& doc, bool& severalSections);
    // Orders one board's score table by the document's sort options, the
    // flag telling that the matchpoints run across the field. The base
    // leaves it as it is.
    virtual void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField);
    // Orders every board's score table. The base leaves them as they are.
    virtual void SortAllScoreTables(CQuorvelDoc& doc);
    // Moves the rows of other sections to boards of their own; true when a
    // row moved, with the current board's new index. The base: false.
    virtual bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex);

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
