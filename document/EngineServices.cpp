/*
 * Supplies the neutral answers the document gets while no engines are installed: commands leave
 * the boards alone, and queries give false, null, zero or empty results. The document's own
 * methods call these virtuals and branch on what comes back, so each value here decides how the
 * caller goes on.
 */
#include "document/EngineServices.h"

#include "document/QuorvelDoc.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

CEngineServices::~CEngineServices() = default;

// ---- Child processes, GIB and random boards ----

void CEngineServices::OnGenerateRandomBoards(CQuorvelDoc&) {}
bool CEngineServices::HasCommandWindow(int /*command*/)
{
    return false;
}

bool CEngineServices::RunRandomBoards(CQuorvelDoc&, const QString&)
{
    // Reported here because the returned false carries no reason.
    CReporter::Current().MessageBox(QStringLiteral("Command line: /random is not available yet"), MB_ICONERROR);
    return false;
}

bool CEngineServices::RunBigDeal(CQuorvelDoc&, int, CRandomBoardsDialog*, std::unique_ptr<CQuorvelDoc>& bigDeal)
{
    // Drops whatever document the caller's pointer still holds, so a failed run cannot hand back
    // old deals.
    bigDeal.reset();
    return false;
}

CPBNGame* CEngineServices::AddRandomBoard(CQuorvelDoc&, int, int, int, const CQuorvelDoc*)
{
    return nullptr;
}

void CEngineServices::OnGibCommand(CQuorvelDoc&, int) {}

bool CEngineServices::IsGibCommandEnabled(CQuorvelDoc&, int)
{
    return false;
}

// ---- Deal statistics ----

void CEngineServices::ComputeDealStatistics(CQuorvelDoc& /*doc*/, std::array<double, 20>& stats)
{
    // GetDealStatistics marks the array current after this call, so these zeros are then served
    // from its cache.
    stats.fill(0.0);
}

QString CEngineServices::FormatDealSetStatistics(CQuorvelDoc& /*doc*/)
{
    // OnViewStats opens its dialog only for non-empty text.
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
    // newIndex keeps the caller's value; on false OnSplitScoreSections returns before pushing its
    // undo snapshot.
    return false;
}

// ---- Double dummy and play analysis ----

void CEngineServices::OnBoardDoubleDummy(CQuorvelDoc& /*doc*/) {}

int CEngineServices::DoubleDummyAllBoards(CQuorvelDoc& /*doc*/, bool /*allBoards*/)
{
    return 0;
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
