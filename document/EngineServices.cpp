#include "document/EngineServices.h"

CEngineServices::~CEngineServices() = default;

// ---- Deal statistics ----

void CEngineServices::ComputeDealStatistics(CQuorvelDoc& /*doc*/, std::array<double, 20>& stats)
{
    stats.fill(0.0);
}

QString CEngineServices::FormatDealSetStatistics(CQuorvelDoc& /*doc*/)
{
    return QString();
}

// ---- Score tables ----

bool CEngineServices::AnalyzeScoreTables(CQuorvelDoc& /*doc*/, bool& severalSections)
{
    severalSections = false;
    return false;
}

void CEngineServices::SortScoreTable(CQuorvelDoc& /*doc*/, CPBNGame& /*game*/, bool /*acrossField*/) {}

void CEngineServices::SortAllScoreTables(CQuorvelDoc& /*doc*/) {}

bool CEngineServices::SplitScoreTableSections(CQuorvelDoc& /*doc*/, int& /*newIndex*/)
{
    return false;
}

// ---- Score import ----

bool CEngineServices::ImportScoreData(CQuorvelDoc&, const QString&)
{
    return false;
}

void CEngineServices::OnImportScoreData(CQuorvelDoc&)
{
}

void CEngineServices::OnScoreTable(CQuorvelDoc&)
{
}

void CEngineServices::OnRemoveRecapAndScoreTables(CQuorvelDoc&)
{
}

void CEngineServices::OnValidateFollowingBoards(CQuorvelDoc&)
{
}
