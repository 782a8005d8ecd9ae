#include "document/FrameHost.h"

CFrameHost::~CFrameHost() = default;

bool CFrameHost::FindBoardSelector()
{
    return false;
}

void CFrameHost::FillBoardSelector(const QStringList& /*labels*/, int /*current*/)
{
}

void CFrameHost::SpliceBoardSelector(int /*index*/, const QStringList& /*inserted*/,
                                     const QStringList& /*following*/, int /*current*/)
{
}

void CFrameHost::SelectBoardInSelector(int /*index*/)
{
}

bool CFrameHost::ShowsSourceText()
{
    return true;
}

void CFrameHost::SetSourceText(const QString& /*text*/, const std::vector<int>& /*offsets*/,
                               const QStringList& /*labels*/, const QString& /*path*/)
{
}

bool CFrameHost::KeepsLoadedText()
{
    return true;
}

void CFrameHost::ClearSourceWindows()
{
}

void CFrameHost::RefreshSourceWindows()
{
}

// ---- Current board, navigation, board selector, rotate ----

void CFrameHost::ShowFrameMessage(const QString& /*text*/, int /*kind*/)
{
}

bool CFrameHost::IsDocumentEmbedded(const CQuorvelDoc& /*doc*/)
{
    return false;
}

void CFrameHost::CloseBoardValidationReport()
{
}

void CFrameHost::UpdateCommandStates()
{
}

void CFrameHost::BeginWaitCursor()
{
}

void CFrameHost::EndWaitCursor()
{
}

bool CFrameHost::IsContextHelpMode()
{
    return false;
}

// ---- Undo and redo ----

bool CFrameHost::IsInPlaceActive()
{
    return false;
}

void CFrameHost::ShowUndoRedoTip(int /*command*/)
{
}

// ---- Board editing ----

bool CFrameHost::IsValidationReportEmpty()
{
    return false;
}

// ---- Find, validation, board list ----

void CFrameHost::HideBalloon()
{
}

bool CFrameHost::CanShowFindDialog()
{
    return false;
}

void CFrameHost::ShowFindDialog(const QString& /*findWhat*/, int /*flags*/, int /*flagsQV*/)
{
}

bool CFrameHost::HasFindDialog()
{
    return false;
}

void CFrameHost::SelectFindText()
{
}

bool CFrameHost::ShowValidationReport(CPBNGame& /*game*/, const CValReport& /*report*/)
{
    // Without a window the report has nowhere to go; the status message and
    // the check's result still tell the caller.
    return true;
}

bool CFrameHost::HasValidationReport()
{
    return false;
}

int CFrameHost::GetNewPbnWindowState()
{
    return 0;
}

void CFrameHost::SetNewPbnText(const QString& /*text*/, const std::vector<int>& /*offsets*/,
                               const QStringList& /*labels*/)
{
}

void CFrameHost::HideToolWindows()
{
}

bool CFrameHost::ShowToolbarBalloon(int /*commandId*/, const QString& /*text*/, int /*milliseconds*/)
{
    return false;
}

void CFrameHost::ShowAllBoardsHint()
{
}
