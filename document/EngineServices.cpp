#include "document/EngineServices.h"

CEngineServices::~CEngineServices() = default;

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
