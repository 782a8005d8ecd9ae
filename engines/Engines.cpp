#include "engines/Engines.h"

#include "engines/ScoreTables.h"

CEngines::CEngines() = default;
CEngines::~CEngines() = default;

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
