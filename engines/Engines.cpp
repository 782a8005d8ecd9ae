#include "engines/Engines.h"

#include "engines/DDABatches.h"
#include "engines/DDACommands.h"
#include "model/PlayAnalysis.h"

CEngines::CEngines() = default;
CEngines::~CEngines()
{
    StopSolverThreads();
}

// ---- Double dummy and play analysis ----

void CEngines::OnBoardDoubleDummy(CQuorvelDoc& doc)
{
    CDDACommands::OnBoardDoubleDummy(doc);
}

int CEngines::DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards)
{
    return CDDACommands::DoubleDummyAllBoards(doc, allBoards);
}

void CEngines::StopSolverThreads()
{
    CPlayAnalysis::Current().Stop();
    CDDATableBatches::JoinAbandoned();
}
