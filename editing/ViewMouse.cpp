// The board view's mouse: what a click, a double click, a drag, the middle
// button and the wheel do on each part of a page, the edge auto-scroll of a
// selecting drag, and the show/hide switch a marker click runs.

#include "editing/EditingView.h"

#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "document/Selection.h"
#include "document/ViewHost.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/TextStore.h"
#include "view/BVObject.h"

#include <climits>

namespace {

// The section whose display bit this is; -1 for none.
int SectionOfDisplayBit(unsigned bit)
{
    for (int section = 0; section < SECTION_COUNT; ++section) {
        if (bit != 0 && SectionDisplayBit(section) == bit)
            return section;
    }
    return -1;
}

// Whether the board's score table holds a row.
bool HasScoreTableRows(CPBNGame& game)
{
    CPBNTable table;
    return table.Attach(&game, TAG_SCORETABLE);
}

} // namespace

void CEditingView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    m_ptLastMouse = point;
    CQuorvelDoc& doc = GetDocument();
    CHitInfo hit;
    const int kind = HitTest(hit, point.x(), point.y());
    switch (kind) {
    case HIT_PAGE_HEADER: return;
    case HIT_TITLE_BOX: doc.OnHandRecordTitles(); return;
    case HIT_PAGE_FOOTER: doc.OnPageFooter(); return;
    default: break;
    }

    // A click on another board only makes it current.
    if (hit.m_nSlot >= 0 && hit.m_nSlot != m_nCurrentSlot) {
        const int board = GetScreenLayout().GetSlotBoard(hit.m_nSlot);
        if (board >= 0)
            doc.SetCurrentBoard(board, SCB_NAVIGATE, 0x80000);
        return;
    }
    CPBNGame* game = GetSlotGame(hit.m_nSlot);
    if (!game)
        return;
    const CPoint scroll = GetWindow().GetScrollPosition();
    const QPoint pagePoint = point + QPoint(scroll.x, scroll.y);

    // A card of a hand is picked up by a drag, not by a click.
    if (kind == CBVObject::ID_CARD) {
        DragCard(pagePoint.x(), pagePoint.y());
        return;
    }
    // The click that closes a context menu does nothing else.
    if (ContextNote()) {
        SetContextNote(false);
        return;
    }
    switch (kind) {
    case CBVObject::ID_EVENT:
    case CBVObject::ID_PLAY:
    case CBVObject::ID_LABEL:
    case CBVObject::ID_TABLE:
    case CBVObject::ID_PLAY_CARD: doc.EditBoard(game); return;
    case CBVObject::ID_AUCTION:
    case CBVObject::ID_CALL:
        HideHoverPopup();
        doc.EditBoard(game);
        return;
    case CBVObject::ID_RESULTS:
        if (HasScoreTableRows(*game))
            doc.OnScoreTable();
        else
            doc.EditBoard(game);
        return;
    case HIT_SHOWHIDE: {
        const CBoardData* data = GetBoardData(hit.m_nSlot >= 0 ? hit.m_nSlot : m_nCurrentSlot);
        if (data && hit.m_nIndex >= 0 && hit.m_nIndex < static_cast<int>(data->m_showHide.size()))
            ToggleSection(data->m_showHide[static_cast<std::size_t>(hit.m_nIndex)].m_nBit);
        // The next move over the marker shows it again, with the new word.
        HideHoverPopup();
        ResetLastPopupPoint();
        return;
    }
    case CBVObject::ID_DDA: doc.OnBoardDoubleDummy(); return;
    case HIT_NOTHING:
        if (m_viewFlags & VF_FULL_SCREEN)
            doc.OnNextBoard();
        return;
    default: break;
    }
    if (IsCommentaryKind(kind) && ClickInCommentary(kind, hit.m_nSlot, pagePoint, modifiers.testFlag(Qt::ShiftModifier))) {
        // The selection follows the mouse until the button is released.
        m_nDragState = kind;
        m_nDragSlot = hit.m_nSlot;
        m_viewFlags |= VF_MOUSE_SELECTING;
    }
}

void CEditingView::OnLButtonUp(Qt::KeyboardModifiers /*modifiers*/, const QPoint& point)
{
    m_ptLastMouse = point;
    if (m_bTextDragPending) {
        const CPoint scroll = GetWindow().GetScrollPosition();
        MoveWithTextDragPress(point + QPoint(scroll.x, scroll.y), false);
    }
    if (IsCommentaryKind(m_nDragState))
        EndSelectDrag();
    m_nDragState = HIT_NOTHING;
    m_nDragSlot = -1;
    m_viewFlags &= ~std::uint32_t(VF_MOUSE_SELECTING | VF_SELECT_WORDS);
}

void CEditingView::OnMouseMove(Qt::KeyboardModifiers /*modifiers*/, const QPoint& point)
{
    m_ptLastMouse = point;
    if (m_bTextDragPending) {
        // A press inside the selection: far enough with the button held,
        // the selected text is dragged.
        const CPoint scroll = GetWindow().GetScrollPosition();
        MoveWithTextDragPress(point + QPoint(scroll.x, scroll.y), ButtonsDown().testFlag(Qt::LeftButton));
        return;
    }
    if (m_nDragState == HIT_NOTHING) {
        UpdateHover(point);
        SetViewCursor(point.x(), point.y());
        return;
    }
    if (!IsCommentaryKind(m_nDragState) || !(m_viewFlags & VF_MOUSE_SELECTING))
        return;
    AutoScrollAtEdge(point.x(), point.y());
    // The page moved under the pointer when the window scrolled.
    const CPoint scroll = GetWindow().GetScrollPosition();
    DragSelectTo(point + QPoint(scroll.x, scroll.y));
}

void CEditingView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    m_ptLastMouse = point;
    CQuorvelDoc& doc = GetDocument();
    if (!doc.m_pCurGame)
        return;
    m_viewFlags |= VF_SELECT_WORDS;
    // Only the card this double click picks is played: a card the context
    // menu's Play Card looked at stays where it is.
    m_draggedCard.Clear();
    CHitInfo hit;
    const int kind = HitTest(hit, point.x(), point.y());
    const CPoint scroll = GetWindow().GetScrollPosition();
    const QPoint pagePoint = point + QPoint(scroll.x, scroll.y);
    if (IsCommentaryKind(kind)) {
        if (DoubleClickInCommentary(kind, hit.m_nSlot, pagePoint, modifiers.testFlag(Qt::ShiftModifier))) {
            m_nDragState = kind;
            m_nDragSlot = m_nCurrentSlot;
            m_viewFlags |= VF_MOUSE_SELECTING;
        }
    } else if (kind == CBVObject::ID_CARD && hit.m_nSlot == m_nCurrentSlot) {
        // A double click on a card of the current board picks it.
        if (CardHitTest(&m_draggedCard, pagePoint.x(), pagePoint.y())) {
            UpdateCardLegality(m_draggedCard, &doc);
            SetContextNote(false);
        } else {
            m_draggedCard.Clear();
        }
    }
    // A picked card is played when it may be played now, then let go.
    if (m_draggedCard.m_bSelected) {
        const CCardSelection card = m_draggedCard;
        m_draggedCard.Clear();
        if (card.m_nPlayable == 1)
            doc.PlayCard(card);
    }
}

void CEditingView::OnMButtonDown(Qt::KeyboardModifiers /*modifiers*/, const QPoint& point)
{
    m_ptLastMouse = point;
}

void CEditingView::OnMouseWheel(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    // The page moved under the pointer: popup and cursor follow it.
    OnMouseMove(modifiers, point);
}

bool CEditingView::AutoScrollAtEdge(int x, int y)
{
    constexpr int kEdge = 16;
    constexpr int kStep = 8;
    const CRect client = GetWindow().GetClientRect();
    const int dx = x < client.left + kEdge ? -1 : x >= client.right - kEdge ? 1 : 0;
    const int dy = y < client.top + kEdge ? -1 : y >= client.bottom - kEdge ? 1 : 0;
    if (dx == 0 && dy == 0)
        return false;
    const CPoint scroll = GetWindow().GetScrollPosition();
    GetWindow().ScrollToPosition(CPoint{scroll.x + kStep * dx, scroll.y + kStep * dy});
    NoteScrollPosition();
    if (!(m_viewFlags & VF_AUTOSCROLL_TIMER)) {
        GetWindow().SetTimer(IDT_AUTOSCROLL, 10);
        m_viewFlags |= VF_AUTOSCROLL_TIMER;
    }
    return true;
}

void CEditingView::OnTimer(int id)
{
    if (id == IDT_HOVER) {
        OnHoverTimer();
        return;
    }
    if (id != IDT_AUTOSCROLL) {
        CQuorvelView::OnTimer(id);
        return;
    }
    // ---- Drag and drop ----
    // Something dragged over the window keeps it scrolling at the edge.
    if (OnDragScrollTimer())
        return;
    if (m_nDragState == HIT_NOTHING) {
        GetWindow().KillTimer(IDT_AUTOSCROLL);
        m_viewFlags &= ~std::uint32_t(VF_AUTOSCROLL_TIMER);
        return;
    }
    // The pointer rests at the edge: scroll on and extend the selection.
    OnMouseMove(Qt::NoModifier, m_ptLastMouse);
}

void CEditingView::ToggleSection(unsigned showBit)
{
    CQuorvelDoc& doc = GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return;
    int section = SectionOfDisplayBit(showBit);
    if (section < 0) {
        section = SECTION_EVENT;
        showBit = 0;
    }
    const bool wasShown = showBit != 0 && (game->m_dwFlags & showBit) != 0;
    const QString label = QStringLiteral("%1 %2").arg(wasShown ? QStringLiteral("Hide") : QStringLiteral("Show"),
                                                      GetSectionName(showBit));
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    doc.PushUndo(snapshot);
    game->m_dwFlags ^= showBit;

    // A commentary just shown takes the caret at its end, unless the
    // selection is there already; the view clamps the end to the text.
    if (!wasShown && showBit != 0 && IsCommentaryKind(section) && doc.m_selection.m_nSection != section) {
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = selection.m_nCaret = selection.m_nOrigin = INT_MAX;
        doc.SetSelection(selection);
    }
    AfterDisplayChange();
}
