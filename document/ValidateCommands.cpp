// Board > Validate, Tools > Validate All Boards, Delete All Boards Following,
// the parse-alert switch and playing a picked card.

#include "document/QuorvelDoc.h"

#include "model/CardSelection.h"
#include "model/PlayState.h"
#include "model/ValReport.h"
#include "platform/Profile.h"

#include <new>
#include <utility>
#include <vector>

int CQuorvelDoc::ValidateBoard(CPBNGame* game, int mode)
{
    if (!game)
        return 0;
    const bool all = (m_dwDocFlags & DF_VALIDATING_ALL) != 0;
    if (!all && (mode & VAL_AUTO)
        && CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("AutoValidate"), 1) == 0) {
        FrameHost().CloseBoardValidationReport();
        m_dwDocFlags &= ~DF_VALIDATING_ALL;
        return 1;
    }

    CValReport report;
    const bool passed = game->Validate(report, !all && (mode & VAL_PARTIAL_DEAL));
    if (passed) {
        if (all) {
            if ((m_dwDocFlags & DF_EDITING_BOARD) && FrameHost().HasValidationReport())
                FrameHost().ShowValidationReport(*game, report);
            else
                ViewHost().PostValidateNextBoard();
            return 1;
        }
        FrameHost().CloseBoardValidationReport();
        m_dwDocFlags &= ~DF_VALIDATING_ALL;
        QString message = QStringLiteral("OK");
        QString detail = game->GetTricksWonText(0);
        if (detail.isEmpty()) {
            detail = game->GetContractByText();
            detail.replace(QLatin1Char('X'), QLatin1Char('x'));
        }
        if (!detail.isEmpty())
            message += QStringLiteral(": ") + detail;
        FrameHost().ShowFrameMessage(message, (mode & (VAL_AUTO | VAL_STATUS_ONLY)) ? 1 : 4);
        return 1;
    }

    FrameHost().ShowFrameMessage(QStringLiteral("Not validated"), 1);
    AppServices().WarningBeep();
    if (!FrameHost().ShowValidationReport(*game, report))
        throw std::bad_alloc();
    return 0;
}

int CQuorvelDoc::ValidateNextBoard()
{
    if (m_nValidateNext >= 0 && m_nValidateNext < GetGameCount()) {
        const int i = m_nValidateNext++;
        SetCurrentBoard(i, SCB_SELECT);
        m_dwDocFlags |= DF_VALIDATING_ALL;
        return ValidateBoard(m_pCurGame, 0);
    }
    FrameHost().CloseBoardValidationReport();
    m_dwDocFlags &= ~DF_VALIDATING_ALL;
    FrameHost().ShowFrameMessage(QStringLiteral("Validation complete"), 3);
    return 1;
}

void CQuorvelDoc::OnBoardValidate()
{
    CCmdUI state(ID_BOARD_VALIDATE);
    OnUpdateHasCurrentBoard(state);
    if (state.m_bEnabled)
        ValidateBoard(m_pCurGame, 0);
}

void CQuorvelDoc::OnValidateAllBoards()
{
    // Without boards the walk ends at once with its closing message.
    m_nValidateNext = 0;
    ValidateNextBoard();
}

void CQuorvelDoc::OnDeleteFollowing()
{
    // The command's own conditions, checked again: without a current board
    // or on the last board there is nothing that follows.
    CCmdUI state(ID_DELETE_FOLLOWING);
    OnUpdateDeleteFollowing(state);
    if (!state.m_bEnabled)
        return;
    const int count = GetGameCount();
    const int first = m_nCurGame + 1;
    const int last = count - 1;
    const int n = last - first + 1;
    QString firstLabel;
    QString lastLabel;
    GetBoardLabel(firstLabel, first);
    GetBoardLabel(lastLabel, last);

    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Delete All Boards Following"), SNAP_DOCUMENT, m_nCurGame);
    PushUndo(snapshot);
    // Values are inherited from earlier boards only: the boards that stay
    // come before every board that goes and keep all their values.
    m_games.erase(m_games.begin() + first, m_games.end());
    RefillBoardCombo();
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
    if (n == 1)
        FrameHost().ShowFrameMessage(QStringLiteral("Board %1 deleted").arg(firstLabel), 2);
    else
        FrameHost().ShowFrameMessage(QStringLiteral("Boards %1 through %2 deleted").arg(firstLabel, lastLabel), 2);
}

void CQuorvelDoc::OnAlertParseProblems()
{
    m_dwDocFlags ^= DF_PARSE_ALERTS;
    CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"),
                       (m_dwDocFlags & DF_PARSE_ALERTS) ? 1 : 0);
}

void CQuorvelDoc::OnUpdateHasCurrentBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame != nullptr);
}

void CQuorvelDoc::OnUpdateHasBoards(CCmdUI& cmdUI)
{
    cmdUI.Enable(GetGameCount() > 0);
}

void CQuorvelDoc::OnUpdateDeleteFollowing(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame && m_nCurGame >= 0 && GetGameCount() >= 2 && m_nCurGame < GetGameCount() - 1);
}

void CQuorvelDoc::OnUpdateAlertParseProblems(CCmdUI& cmdUI)
{
    cmdUI.Enable();
    cmdUI.SetCheck((m_dwDocFlags & DF_PARSE_ALERTS) ? 1 : 0);
}

bool CQuorvelDoc::PlayCard(const CCardSelection& selection)
{
    if (!m_pCurGame || selection.m_nPlayable == 0)
        return false;
    CPlayState* state = m_pCurGame->GetPlayState();
    if (!state)
        return false;
    if (!(m_pCurGame->m_dwState & GS_PLAY_PARSED))
        m_pCurGame->ReparsePlay();
    // A selection that was never asked about is asked now.
    CCardSelection asked = selection;
    if (asked.m_nPlayable < 0)
        asked.m_nPlayable = state->IsCardPlayable(selection) ? 1 : 0;
    if (asked.m_nPlayable != 1)
        return false;

    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Play Card"), SNAP_BOARD, m_nCurGame);
    // A play that ended early ("*": no further cards) goes on: the end mark
    // leaves the section's end so that the card follows the cards before
    // it. A mark that carries a commentary, note or annotation comes back
    // after the card; a bare one is dropped, as the play continues.
    std::vector<CPBNToken> stops;
    for (int last = m_pCurGame->GetTokenCount(TAG_PLAY) - 1; last >= 0; --last) {
        const CPBNToken* token = std::as_const(*m_pCurGame).GetToken(TAG_PLAY, last);
        if (!token || token->m_strText != u"*")
            break;
        stops.insert(stops.begin(), *token);
        m_pCurGame->RemoveTokens(TAG_PLAY, last, 1);
    }
    if (!stops.empty())
        m_pCurGame->ReparsePlay();
    const bool played = state->OnCardSelected(asked, false);
    for (const CPBNToken& stop : stops) {
        const bool carries = !stop.m_strCommentary.isEmpty() || !stop.m_strNoteRef.isEmpty() || !stop.m_nags.empty()
            || !stop.m_strSuffix.isEmpty();
        if (!played || carries) {
            if (CPBNToken* back = m_pCurGame->GetToken(TAG_PLAY, m_pCurGame->GetTokenCount(TAG_PLAY), true))
                *back = stop;
        }
    }
    if (!stops.empty())
        m_pCurGame->ReparsePlay();
    if (!played)
        return false;
    PushUndo(snapshot);
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
    return true;
}
