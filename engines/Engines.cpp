#include "engines/Engines.h"

#include "engines/GibBidPlay.h"
#include "engines/RandomBoards.h"
#include "engines/DealStatistics.h"
#include "engines/ScoreTables.h"
#include "engines/DDABatches.h"
#include "engines/DDACommands.h"
#include "model/PlayAnalysis.h"

CEngines::CEngines() = default;
CEngines::~CEngines()
{
    StopSolverThreads();
}

// ---- Child processes, GIB and random boards ----

void CEngines::OnGenerateRandomBoards(CQuorvelDoc& doc)
{
    if (!m_makeRandomBoardsDialog)
        return;
    std::unique_ptr<CRandomBoardsDialog> dialog = m_makeRandomBoardsDialog();
    if (dialog)
        ::OnGenerateRandomBoards(doc, *dialog);
}

bool CEngines::RunRandomBoards(CQuorvelDoc& doc, const QString& count)
{
    return RunRandomBoardsBatch(doc, count);
}

bool CEngines::RunBigDeal(CQuorvelDoc& doc, int count, CRandomBoardsDialog* dialog,
                          std::unique_ptr<CQuorvelDoc>& bigDeal)
{
    return ::RunBigDeal(doc, count, dialog, bigDeal);
}

CPBNGame* CEngines::AddRandomBoard(CQuorvelDoc& doc, int i, int insertAfter, int firstBoard,
                                   const CQuorvelDoc* bigDeal)
{
    return ::AddRandomBoard(doc, i, insertAfter, firstBoard, bigDeal);
}

void CEngines::OnGibCommand(CQuorvelDoc& doc, int command)
{
    RunGibCommand(doc, command);
}

bool CEngines::IsGibCommandEnabled(CQuorvelDoc& doc, int command)
{
    return ::IsGibCommandEnabled(doc, command);
}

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
