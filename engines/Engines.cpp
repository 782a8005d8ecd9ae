/*
 * Routes the document's engine requests to the functions and classes that do the work, mostly by a
 * plain forward; a leading :: picks the free function where a member has the same name. Logic of
 * its own lies in telling which commands have a window, in splitting GIB Double Dummy from the
 * other GIB commands and in the file dialog of the score import. The object holds just two
 * callbacks set by the application, and either may be unset. Destroying it stops the solver
 * threads.
 */
#include "engines/Engines.h"

#include "engines/GibBidPlay.h"
#include "engines/GibDoubleDummy.h"
#include "engines/RandomBoards.h"
#include "engines/DealStatistics.h"
#include "engines/ScoreTables.h"
#include "engines/DDABatches.h"
#include "engines/DDACommands.h"
#include "model/PlayAnalysis.h"
#include "document/DialogHost.h"
#include "document/LayoutFiles.h"
#include "document/QuorvelDoc.h"
#include "engines/EngineHost.h"
#include "engines/ScoreDialogs.h"
#include "engines/ScoreImport.h"
#include "engines/ScoreTableCommands.h"
#include "platform/Profile.h"

#include <QtCore/QFileInfo>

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
    // The factory may itself return null, which ends the command just as a missing factory does.
    std::unique_ptr<CRandomBoardsDialog> dialog = m_makeRandomBoardsDialog();
    if (dialog)
        ::OnGenerateRandomBoards(doc, *dialog);
}

bool CEngines::HasCommandWindow(int command)
{
    enum : int { ID_GENERATE_RANDOM_BOARDS = 33017 };
    switch (command) {
    case ID_GENERATE_RANDOM_BOARDS:
        return static_cast<bool>(m_makeRandomBoardsDialog);
    case CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY:
        return CEngineHost::Current().HasDDADialogWindow();
    case CQuorvelDoc::ID_SCORE_TABLE:
        return CScoreDialogHost::Current().HasScoreTableDialog();
    default:
        // A command not listed counts as having its window, so a new command whose window can be
        // absent needs its own case here.
        return true;
    }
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
    // GIB Double Dummy has its own runner; RunGibCommand has no case for it and would do nothing.
    if (command == ID_GIB_DOUBLE_DUMMY)
        OnGibDoubleDummy(doc);
    else
        RunGibCommand(doc, command);
}

bool CEngines::IsGibCommandEnabled(CQuorvelDoc& doc, int command)
{
    // GIB Double Dummy needs a current board.
    if (command == ID_GIB_DOUBLE_DUMMY)
        return doc.m_pCurGame != nullptr;
    // The free function answers false for commands it does not know, so GIB Double Dummy has to be
    // settled before this call.
    return ::IsGibCommandEnabled(doc, command);
}

bool CEngines::IsGibBidding(const CQuorvelDoc& doc) const
{
    return IsGibBiddingFor(&doc);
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

// ---- Score import ----

std::uint32_t CEngines::GetAppFlags() const
{
    // The source is asked at each import, not once when it is set, so its answer may change in
    // between and whatever it captures must stay alive.
    return m_appFlags ? m_appFlags() : std::uint32_t(IMPORT_AF_NO_UI);
}

bool CEngines::ImportScoreData(CQuorvelDoc& doc, const QString& path)
{
    CScoreImport import(doc, GetAppFlags());
    return import.Import(path);
}

void CEngines::OnImportScoreData(CQuorvelDoc& doc)
{
    const QString settings = QStringLiteral("Settings");
    CFileDialogRequest request;
    request.m_bOpen = true;
    request.m_strTitle = QStringLiteral("Import Score Data");
    request.m_strDefaultExtension = QStringLiteral("txt");
    request.m_strFilter = QStringLiteral("Text Files (*.txt)|*.txt|Wireless Scoring System Databases (*.bws)|*.bws|"
                                         "All Files (*.*)|*.*||");
    request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_PATH_MUST_EXIST
                         | CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE
                         | CFileDialogRequest::FD_NOT_RECENT;
    // The folder last used, and the document's own name without extension.
    const QString folder = QFileInfo(CProfile::GetString(settings, QStringLiteral("ScorePath"))).path();
    const QFileInfo document(doc.GetPathName());
    // completeBaseName drops just the last extension: "club.monday.pbn" proposes "club.monday".
    const QString name = doc.GetPathName().isEmpty() ? QString() : document.completeBaseName();
    // A folder of "." comes from a stored value without a directory and counts as none, so the
    // name stands alone. With "/games/results.txt" stored and the document "open.pbn", the dialog
    // starts at "/games/open".
    request.m_strInitialPath = folder.isEmpty() || folder == u"." ? name : folder + u'/' + name;
    request.m_nFilterIndex = CProfile::GetInt(settings, QStringLiteral("ScoreFilterIndex"), 0);
    const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
    if (!result.m_bOk)
        return;
    // The choice is stored before the import runs, so a failed import still leaves its folder and
    // filter for next time; a cancelled dialog changes neither.
    CProfile::WriteString(settings, QStringLiteral("ScorePath"), result.m_strPath);
    CProfile::WriteInt(settings, QStringLiteral("ScoreFilterIndex"), result.m_nFilterIndex);
    ImportScoreData(doc, result.m_strPath);
}

void CEngines::OnScoreTable(CQuorvelDoc& doc)
{
    RunScoreTableCommand(doc);
}

void CEngines::OnRemoveRecapAndScoreTables(CQuorvelDoc& doc)
{
    RemoveRecapAndScoreTables(doc);
}

void CEngines::OnValidateFollowingBoards(CQuorvelDoc& doc)
{
    ValidateFollowingBoards(doc);
}
