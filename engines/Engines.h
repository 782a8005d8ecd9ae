#pragma once
// The engines' answer to the document: the object the application installs
// as the document's engine services.

#include "document/EngineServices.h"

class CEngines : public CEngineServices
{
public:
    CEngines();
    ~CEngines() override;

    // ---- Deal statistics ----
    void ComputeDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats) override;
    QString FormatDealSetStatistics(CQuorvelDoc& doc) override;

    // ---- Score tables ----
    bool AnalyzeScoreTables(CQuorvelDoc& doc, bool& severalSections) override;
    void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField) override;
    void SortAllScoreTables(CQuorvelDoc& doc) override;
    bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex) override;

    // ---- Double dummy and play analysis ----

    // ---- Child processes, GIB and random boards ----

    // ---- Score import ----
};
