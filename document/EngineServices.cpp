#include "document/EngineServices.h"

CEngineServices::~CEngineServices() = default;

// ---- Double dummy and play analysis ----

void CEngineServices::OnBoardDoubleDummy(CQuorvelDoc& /*doc*/) {}

int CEngineServices::DoubleDummyAllBoards(CQuorvelDoc& /*doc*/, bool /*allBoards*/)
{
    return 0;
}
