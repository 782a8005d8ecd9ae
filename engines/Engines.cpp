#include "engines/Engines.h"

#include "engines/DealStatistics.h"
#include "engines/ScoreTables.h"

CEngines::CEngines() = default;
CEngines::~CEngines() = default;

// ---- Deal statistics ----

void CEngines::ComputeDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats)
{
    AccumulateDealStatistics(doc, stats);
}

QString CEngines::FormatDealSetStatistics(CQuorvelDoc& doc)
{
    return ::FormatDealSetStatistics(doc);
}

// ---- Score tables ----

bool CEngines::AnalyzeScoreTables(CQuorvelDoc& doc, bool& severalSections)
{
    return ComputeScoreTableAnalysis(doc, severalSections);
}

void CEngines::SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField)
{
    ::SortScoreTable(doc, game, acrossField);
}

void CEngines::SortAllScoreTables(CQuorvelDoc& doc)
{
    ::SortAllScoreTables(doc);
}

bool CEngines::SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex)
{
    return ::SplitScoreTableSections(doc, newIndex);
}
