// Rotate the current board, rotate its hands, exchange two hands; and the
// two helpers with which commands mark the current board's layouts stale.

#include "document/QuorvelDoc.h"

#include "model/MeasuredSizes.h"
#include "platform/Exceptions.h"

#include <climits>

namespace {

struct CExchangePair {
    int first;
    int second;
};

// Seats N, E, S, W are 0 to 3; by command from 33029 on.
constexpr CExchangePair kExchangePairs[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

const char* const kSeatNames[] = {"North", "East", "South", "West"};

// The menu items of the two rotations.
constexpr char kRotateMenuText[] = "&Rotate\tF8";
constexpr char kRotateHandsMenuText[] = "Rotate Hands\tShift+F8";

} // namespace

void CQuorvelDoc::OnUpdateBoardRotate(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame && !IsEmptyDealText(m_pCurGame->GetTagValue(TAG_DEAL)));
}

void CQuorvelDoc::OnUpdateBoardRotateHands(CCmdUI& cmdUI)
{
    // Turning only the hands keeps the dealer's seat, so the Dealer must
    // name one; without it the hands would have no fixed seat to turn
    // around while the declarer and the play turned.
    cmdUI.Enable(m_pCurGame && !IsEmptyDealText(m_pCurGame->GetTagValue(TAG_DEAL))
                 && m_pCurGame->GetTagValue(TAG_AUCTION).isEmpty() && m_pCurGame->GetDealerSeat() >= 0);
}

void CQuorvelDoc::OnUpdateExchangeHands(CCmdUI& cmdUI)
{
    if (FrameHost().IsContextHelpMode())
        return;
    OnUpdateBoardRotate(cmdUI);
}

void CQuorvelDoc::OnBoardRotate()
{
    CCmdUI state(ID_BOARD_ROTATE);
    OnUpdateBoardRotate(state);
    if (state.m_bEnabled)
        RotateBoard(false);
}

void CQuorvelDoc::OnBoardRotateHands()
{
    CCmdUI state(ID_BOARD_ROTATE_HANDS);
    OnUpdateBoardRotateHands(state);
    if (state.m_bEnabled)
        RotateBoard(true);
}

void CQuorvelDoc::RotateBoard(bool handsOnly)
{
    if (!m_pCurGame)
        return;
    CPBNGame& game = *m_pCurGame;
    CTextStore snapshot;
    // The step is named after the command, as its menu item reads.
    MakeSnapshot(snapshot, MenuLabel(QLatin1String(handsOnly ? kRotateHandsMenuText : kRotateMenuText)), SNAP_BOARD,
                 m_nCurGame);
    PushUndo(snapshot);
    game.Rotate(handsOnly);

    // The caret goes to the end of the Event text.
    CTextSelection selection;
    selection.m_nAnchor = INT_MAX;
    selection.m_nCaret = INT_MAX;
    selection.m_nSection = 0;
    selection.m_nNote = -1;
    selection.m_nHeadingSeat = -1;
    selection.m_nOrigin = INT_MAX;
    m_selection = selection;

    FrameHost().ShowFrameMessage(game.GetContractByText(), 3);
    MarkBoardLayoutChanged();
    SetModifiedFlag();
    game.DiagramLayout().m_nLaidOut = 0;
    DropMeasuredSizes(game);
    ViewHost().UpdateAllViews(*this, 0);

    // Check the turned board as an automatic check would (the AutoValidate
    // setting decides), partial deals allowed.
    ValidateBoard(&game, VAL_AUTO | VAL_PARTIAL_DEAL);
}

void CQuorvelDoc::OnExchangeHands(int id)
{
    if (id < ID_EXCHANGE_NE || id > ID_EXCHANGE_SW)
        ThrowInvalidArgException();
    CCmdUI state(id);
    OnUpdateBoardRotate(state);
    if (!state.m_bEnabled)
        return;
    const CExchangePair pair = kExchangePairs[id - ID_EXCHANGE_NE];
    const QString label = QStringLiteral("Exchange %1 && %2")
                              .arg(QLatin1String(kSeatNames[pair.first]), QLatin1String(kSeatNames[pair.second]));
    CTextStore snapshot;
    MakeSnapshot(snapshot, label, SNAP_BOARD, m_nCurGame);
    CPBNGame& game = *m_pCurGame;
    if (!game.ExchangeHands(pair.first, pair.second))
        return;
    // The cards played now belong to other hands: read the play again.
    game.ReparsePlay();
    PushUndo(snapshot);
    SetModifiedFlag();
    game.DiagramLayout().m_nLaidOut = 0;
    DropMeasuredSizes(game);
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::MarkBoardLayoutChanged()
{
    SetModifiedFlag();
    if (!m_pCurGame)
        return;
    for (auto& layout : m_pCurGame->CommentaryLayouts())
        layout.m_nLaidOut = 0;
    DropMeasuredSizes(*m_pCurGame);
}

void CQuorvelDoc::MarkCurrentBoardChanged()
{
    SetModifiedFlag();
    if (!m_pCurGame)
        return;
    m_pCurGame->DiagramLayout().m_nLaidOut = 0;
    DropMeasuredSizes(*m_pCurGame);
}
