// The board view's hover popups, cursors, right button and context menus:
// what the popup explains over each part, where it stands, when it goes;
// which cursor each part shows; the menus a right click or the menu key
// opens; and the Play Card and Select Board commands those menus offer.

#include "editing/EditingView.h"

#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "document/Selection.h"
#include "editing/HoverPopup.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/PlayState.h"
#include "model/TextHelpers.h"
#include "view/BVObject.h"
#include "widgets/DialogRunner.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// ---- The context table ----
using CContextItem = CEditingView::CContextItem;

// Each option is a separate bit, so one item can carry several, and AddContextItems tests them one
// at a time. The hand-record options can drop an item, CI_SCORE_TABLE swaps its command, and the
// first two affect the label alone.
enum : unsigned {
    CI_CONTEXT_LABEL = 0x01,    // the label is the context menu's, not the main menu's
    CI_WITH_PARENT = 0x08,      // the parent popup's name before the label
    CI_SCORE_TABLE = 0x10,      // Commentary Font when the board has score-table rows
    CI_ONLY_HAND_RECORD = 0x20,
    CI_NOT_HAND_RECORD = 0x40,
};

// Commands the context lists name.
enum : int {
    ID_BOARD_EDIT = 32777,
    ID_BOARD_COPY = 32825,
    ID_BOARD_LAYOUT = 32977,
    ID_VIEW_REFRESH = 33185,
    ID_EVENT_FONT = 32808,
    ID_DIAGRAM_FONT = 32773,
    ID_COMMENTARY_FONT = 32797,
    ID_FIXED_PITCH_FONT = 33041,
    ID_CORRECT_SPELLING = 32907,
    ID_DOUBLE_DUMMY = 32987,
    ID_NEXT_TO_PLAY = 153,
    ID_SHOW_EVENT_COMMENTARY = 32879,
    ID_SHOW_DIAGRAM = 32827,
    ID_SHOW_DIAGRAM_COMMENTARY = 32880,
    ID_SHOW_AUCTION = 32829,
    ID_SHOW_AUCTION_COMMENTARY = 32881,
    ID_SHOW_PLAY = 32780,
    ID_SHOW_RESULTS = 32775,
    ID_SHOW_FINAL_COMMENTARY = 32882,
    ID_BOARD_NEXT = 32771,
    ID_BOARD_PREVIOUS = 32772,
    ID_LAST_VIEWED = 32934,
    ID_HELP = 57670,
    ID_FULL_SCREEN = 32929,
    // System commands the framework would run; none exists here.
    ID_SYSTEM_FIRST = 0xF000,
    // The range is inclusive at both ends: TrackContextMenu drops a chosen id from 0xF000 up to
    // and including 0xF1EF.
    ID_SYSTEM_LAST = 0xF1EF,
};

// The hand-record layout of 18 boards a page.
constexpr int kHandRecordStyle = 18;
// The most boards a board list menu holds.
constexpr int kBoardMenuLimit = 128;

using CItemList = std::vector<CContextItem>;

// This is the first list for each of the four commentary sections. It stays apart from
// CommentaryItems so that OnContextMenu puts a separator between the two groups.
const CItemList kTextEditItems{
    {CEditingView::ID_EDIT_CUT, 0},
    {CEditingView::ID_EDIT_COPY, 0},
    {CEditingView::ID_EDIT_PASTE, 0},
    {CEditingView::ID_EDIT_DELETE, 0},
};

// The four commentary sections share these items and differ in the show command alone. The font
// item is a starting point: AddContextItems turns it into the fixed-pitch font when the commentary
// is preformatted.
CItemList CommentaryItems(int showId)
{
    return {{ID_COMMENTARY_FONT, 0},
            {ID_CORRECT_SPELLING, 0},
            {showId, CI_WITH_PARENT},
            {ID_BOARD_COPY, CI_WITH_PARENT}};
}

// The one or two item lists of a view object's own id; none for an id
// without a row.
std::vector<CItemList> ContextLists(int id)
{
    // An empty result has a meaning for OnContextMenu: it goes on to the object's parent. An
    // object without a row here therefore gets the menu of its nearest ancestor that has one.
    switch (id) {
    case CBVObject::ID_EVENT:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_EVENT_FONT, 0},
                 {ID_SHOW_EVENT_COMMENTARY, CI_WITH_PARENT},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    case SECTION_EVENT_COMMENTARY: return {kTextEditItems, CommentaryItems(ID_SHOW_EVENT_COMMENTARY)};
    case CBVObject::ID_DIAGRAM:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_NEXT_TO_PLAY, CI_WITH_PARENT | CI_NOT_HAND_RECORD},
                 {ID_DIAGRAM_FONT, CI_NOT_HAND_RECORD},
                 {ID_DOUBLE_DUMMY, 0},
                 {ID_SHOW_DIAGRAM, CI_WITH_PARENT},
                 {ID_SHOW_DIAGRAM_COMMENTARY, CI_WITH_PARENT | CI_NOT_HAND_RECORD},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    case SECTION_DIAGRAM_COMMENTARY: return {kTextEditItems, CommentaryItems(ID_SHOW_DIAGRAM_COMMENTARY)};
    case CBVObject::ID_AUCTION:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_DIAGRAM_FONT, 0},
                 {ID_SHOW_AUCTION, CI_WITH_PARENT},
                 {ID_SHOW_AUCTION_COMMENTARY, CI_WITH_PARENT},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    case SECTION_AUCTION_COMMENTARY: return {kTextEditItems, CommentaryItems(ID_SHOW_AUCTION_COMMENTARY)};
    case CBVObject::ID_PLAY:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_DIAGRAM_FONT, 0},
                 {ID_SHOW_PLAY, CI_WITH_PARENT},
                 {ID_SHOW_FINAL_COMMENTARY, CI_WITH_PARENT},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    case CBVObject::ID_RESULTS:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_DIAGRAM_FONT, CI_SCORE_TABLE},
                 {ID_SHOW_RESULTS, CI_WITH_PARENT},
                 {ID_SHOW_FINAL_COMMENTARY, CI_WITH_PARENT},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    case SECTION_FINAL_COMMENTARY: return {kTextEditItems, CommentaryItems(ID_SHOW_FINAL_COMMENTARY)};
    case CBVObject::ID_HAND:
        return {{{ID_BOARD_EDIT, CI_WITH_PARENT},
                 {ID_NEXT_TO_PLAY, CI_WITH_PARENT},
                 {CEditingView::ID_PLAY_CARD, CI_CONTEXT_LABEL},
                 {ID_DIAGRAM_FONT, 0},
                 {ID_SHOW_DIAGRAM, CI_WITH_PARENT},
                 {ID_SHOW_DIAGRAM_COMMENTARY, CI_WITH_PARENT},
                 {ID_BOARD_COPY, CI_WITH_PARENT}}};
    default: return {};
    }
}

// Whether the board's score table holds a row.
bool HasScoreTableRows(CPBNGame& game)
{
    CPBNTable table;
    return table.Attach(&game, TAG_SCORETABLE);
}

// The nearest "Hand" object at or above an object; null when none.
CBVObject* FindHandObject(CBVObject* object)
{
    // The search starts with the object itself, so a hit on the hand and a hit on something inside
    // it give the same result. A null object skips the loop and gives null.
    for (CBVObject* p = object; p; p = p->GetParent()) {
        if (p->m_nId == CBVObject::ID_HAND)
            return p;
    }
    return nullptr;
}

// The token a call or played-card object stands for.
int TokenOfObject(const CEditingView::CHitInfo& hit)
{
    // The object's own item index wins. A negative one, or a hit without an object, falls back to
    // the index the hit test recorded.
    return hit.m_pObject && hit.m_pObject->m_nItemIndex >= 0 ? hit.m_pObject->m_nItemIndex : hit.m_nIndex;
}

// An item of a view menu for a command, in the state its update handler gives.
QAction* AddCommandItem(QMenu& menu, QAction* before, const QString& text, int id,
                        const CEditingView::CMenuServices& services)
{
    // The menu is the action's parent and deletes it, so callers need not keep the returned
    // pointer. The command id travels in the action's data.
    auto* action = new QAction(text, &menu);
    action->setData(id);
    bool checked = false;
    // Without a commandState service the item counts as enabled and unchecked.
    const bool enabled = services.commandState ? services.commandState(id, checked) : true;
    action->setEnabled(enabled);
    // The action becomes checkable only when it is to be ticked, so other items do not present
    // themselves as toggles.
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    // A null "before" appends the action; otherwise it goes in directly ahead of that one.
    // OnContextMenu relies on both.
    menu.insertAction(before, action);
    return action;
}

} // namespace

// ---- The host widget and the hover popup ----

QWidget* CEditingView::GetClientWidget() const
{
    // A scroll area draws and takes the mouse in its viewport, so client coordinates have to be
    // relative to the viewport, not to the frame and scroll bars around it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data()))
        return area->viewport();
    return m_pWidget.data();
}

// The popup is made on first use and kept. The downcast holds because this is where the member is
// filled, with a CHoverPopup. Code that only asks about or hides the popup reads the member
// directly, so that it does not create one.
CHoverPopup& CEditingView::GetHoverPopup()
{
    if (!m_pHoverPopup)
        m_pHoverPopup = std::make_unique<CHoverPopup>();
    return *static_cast<CHoverPopup*>(m_pHoverPopup.get());
}

bool CEditingView::IsHoverPopupShown() const
{
    const auto* popup = static_cast<const CHoverPopup*>(m_pHoverPopup.get());
    return popup && popup->isVisible();
}

QPoint CEditingView::ClientToScreen(const QPoint& point) const
{
    const QWidget* client = GetClientWidget();
    return client ? client->mapToGlobal(point) : point;
}

QPoint CEditingView::ScreenToClient(const QPoint& point) const
{
    const QWidget* client = GetClientWidget();
    return client ? client->mapFromGlobal(point) : point;
}

// An installed m_mouseButtons hook replaces the application's button state for every check made
// through here, in the right-button code as well as for the context menu.
Qt::MouseButtons CEditingView::ButtonsDown() const
{
    return m_mouseButtons ? m_mouseButtons() : QGuiApplication::mouseButtons();
}

bool CEditingView::ContextNote() const
{
    return m_menuServices.contextNote ? m_menuServices.contextNote() : m_bContextNote;
}

// The setter and the getter each look for their own service. Install both or neither: with just
// one, the value written and the value read would live in different places.
void CEditingView::SetContextNote(bool on)
{
    if (m_menuServices.setContextNote)
        m_menuServices.setContextNote(on);
    else
        m_bContextNote = on;
}

void CEditingView::ShowHoverPopup(const QString& text, int flags, int anchorHeight, int x, int y)
{
    // The point is kept as the caller gave it, in client coordinates and before any shift below.
    // UpdateHover compares it with the mouse position over a show/hide button.
    m_ptLastPopup = QPoint(x, y);
    CHoverPopup& popup = GetHoverPopup();
    const QSize size = popup.SizeForText(text);
    if (!(flags & HP_AT_POINT)) {
        // Below and left of the mouse, clear of the pointer.
        x -= 21;
        y += 20;
    }
    if (flags & HP_RIGHT_ALIGN)
        x -= size.width();
    // Lines up the bottom edges of popup and anchor when the popup is the taller one. With an
    // anchor 40 high and a popup 60 high, y moves up by 20. A shorter popup keeps its top at the
    // anchor's top.
    if ((flags & HP_ALIGN_BOTTOM) && anchorHeight < size.height())
        y -= size.height() - anchorHeight;
    QRect rect(ClientToScreen(QPoint(x, y)), size);
    if (flags & HP_IN_MONITOR) {
        const QWidget* client = GetClientWidget();
        const QScreen* screen = client ? client->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect monitor = screen->geometry();
            // The left edge is corrected after the right one, so a popup wider than the monitor
            // ends up with its left edge, where the text starts, in view.
            if (rect.right() > monitor.right())
                rect.moveRight(monitor.right());
            if (rect.left() < monitor.left())
                rect.moveLeft(monitor.left());
        }
    }
    popup.SetText(text);
    popup.ShowAt(rect.topLeft());
    // The flag records that the watchdog timer runs, so replacing one popup text with another does
    // not start it again. HideHoverPopup stops the timer and clears the flag together.
    if (!(m_viewFlags & VF_HOVER_TIMER)) {
        GetWindow().SetTimer(IDT_HOVER, 250);
        m_viewFlags |= VF_HOVER_TIMER;
    }
}

void CEditingView::HideHoverPopup()
{
    if (auto* popup = static_cast<CHoverPopup*>(m_pHoverPopup.get()))
        popup->hide();
    // Forgetting what was last explained lets the popup come back when the mouse returns to the
    // same part. Since this also happens when one popup replaces another, callers must record
    // their new value after calling this method, not before.
    m_nLastAuctionToken = -1;
    m_nLastHandSeat = -1;
    m_nLastPlayToken = -1;
    m_nLastHeaderBoard = -1;
    if (m_viewFlags & VF_HOVER_TIMER) {
        GetWindow().KillTimer(IDT_HOVER);
        m_viewFlags &= ~std::uint32_t(VF_HOVER_TIMER);
    }
}

void CEditingView::OnMouseLeave()
{
    HideHoverPopup();
}

void CEditingView::OnHoverTimer()
{
    // Some window systems tell nothing of the pointer outside our windows:
    // the watchdog asks where it is.
    const QWidget* client = GetClientWidget();
    if (!client) {
        HideHoverPopup();
        return;
    }
    // The cursor position is global and is mapped to the client area before the test. While the
    // pointer is inside, the popup stays; what it explains there is left to UpdateHover.
    const QPoint local = client->mapFromGlobal(QCursor::pos());
    if (!client->rect().contains(local))
        HideHoverPopup();
}

void CEditingView::ShowTokenCommentary(CPBNGame* game, int tag, int tokenIndex, int x, int y)
{
    // Calls and played cards each have their own last value. Further moves over the same token
    // return early, so the popup neither flickers nor follows the mouse. A token without
    // commentary is remembered too, which saves looking it up at every move.
    int& last = tag == TAG_PLAY ? m_nLastPlayToken : m_nLastAuctionToken;
    if (tokenIndex == last)
        return;
    HideHoverPopup();
    if (tokenIndex >= 0 && game) {
        const QString commentary = game->GetTokenCommentary(tag, tokenIndex).trimmed();
        if (!commentary.isEmpty())
            ShowHoverPopup(SuitEscapesToSymbols(commentary), HP_IN_MONITOR, 0, x, y);
    }
    // Hiding forgot every last value; this one is shown now.
    (tag == TAG_PLAY ? m_nLastPlayToken : m_nLastAuctionToken) = tokenIndex;
}

void CEditingView::UpdateHover(const QPoint& point)
{
    CHitInfo hit;
    const int kind = HitTest(hit, point.x(), point.y());
    const CPoint scroll = GetWindow().GetScrollPosition();
    switch (kind) {
    case CBVObject::ID_HAND:
    case CBVObject::ID_CARD: {
        CBVObject* hand = FindHandObject(hit.m_pObject);
        const int seat = hand ? hand->GetIndexInParent() : -1;
        // Moving from card to card within one hand keeps the same seat, so the popup stays as it
        // is.
        if (seat == m_nLastHandSeat)
            return;
        HideHoverPopup();
        CPBNGame* game = hand ? hand->GetOwner() : nullptr;
        if (!game)
            game = GetSlotGame(hit.m_nSlot);
        // A seat of 0 to 3 also proves that hand is not null, since seat is -1 without one; the
        // code below uses hand without a further check.
        if (seat < 0 || seat > 3 || !game)
            return;
        // While the next card is being chosen, or GIB plays the board, the
        // hand is left alone.
        const CPlayState* play = game->GetPlayState();
        const bool choosingCard = m_nNextToPlay > 0 && play && play->m_nNextPlayer >= 0;
        // This return leaves m_nLastHandSeat at the -1 that HideHoverPopup set. Each further move
        // tests again, so the evaluation can appear over the same hand once the choice of a card
        // or the automatic play has ended.
        if (choosingCard || (m_viewFlags & VF_KEEP_HOVER))
            return;
        const QString text = game->GetHandEvaluationText(seat, QStringLiteral("\r\n"));
        if (!text.isEmpty()) {
            const CRect& r = hand->m_rect;
            // Object rectangles are in page coordinates and the popup wants client coordinates, so
            // the scroll position is subtracted here and from the left and right edges below.
            const int top = r.top - scroll.y;
            // Seats 0 and 1 get the popup to the right of the hand, seats 2 and 3 to the left, 8
            // units away. For a hand whose left edge is at 300 with the page scrolled by 50, the
            // popup's right edge is placed at 300 - 50 - 8 = 242.
            if (seat <= 1) {
                ShowHoverPopup(text, HP_AT_POINT | (seat == 0 ? HP_ALIGN_BOTTOM : 0), r.Height(),
                               r.right - scroll.x + 8, top);
            } else {
                ShowHoverPopup(text, HP_AT_POINT | HP_RIGHT_ALIGN, r.Height(), r.left - scroll.x - 8, top);
            }
        }
        // The seat is recorded even when there was no text to show, so an empty evaluation is not
        // worked out again at every move.
        m_nLastHandSeat = seat;
        return;
    }
    case CBVObject::ID_CALL:
        ShowTokenCommentary(hit.m_pObject ? hit.m_pObject->GetOwner() : nullptr, TAG_AUCTION, TokenOfObject(hit),
                            point.x(), point.y());
        return;
    case CBVObject::ID_PLAY_CARD:
        ShowTokenCommentary(hit.m_pObject ? hit.m_pObject->GetOwner() : nullptr, TAG_PLAY, TokenOfObject(hit),
                            point.x(), point.y());
        return;
    case HIT_SHOWHIDE: {
        // Show/hide buttons have no last value of their own. A visible popup is left where it is,
        // and once it has gone, a mouse event at the unchanged point does not bring it back.
        if (IsHoverPopupShown() || point == m_ptLastPopup)
            return;
        const CBoardData* data = GetBoardData(hit.m_nSlot >= 0 ? hit.m_nSlot : m_nCurrentSlot);
        CPBNGame* game = GetSlotGame(hit.m_nSlot);
        if (!data || !game || hit.m_nIndex < 0 || hit.m_nIndex >= static_cast<int>(data->m_showHide.size()))
            return;
        // The button's bit is both the flag in the game that says the section is shown and the key
        // to the section's name. A set bit means the click would hide the section, so the popup
        // says "Hide".
        const unsigned bit = data->m_showHide[static_cast<std::size_t>(hit.m_nIndex)].m_nBit;
        const QString text = QStringLiteral("%1 %2").arg(
            (game->m_dwFlags & bit) ? QStringLiteral("Hide") : QStringLiteral("Show"), GetSectionName(bit));
        ShowHoverPopup(text, 0, 0, point.x(), point.y());
        return;
    }
    case HIT_PAGE_HEADER: {
        CQuorvelDoc& doc = GetDocument();
        const int board = doc.IndexOfGame(GetScreenLayout().m_pageHeaderLayout.m_pGame);
        if (board == m_nLastHeaderBoard)
            return;
        // Hiding comes before the board check so that a header without a known board also removes
        // an older popup. The board is stored at the end because hiding resets it.
        HideHoverPopup();
        if (board < 0)
            return;
        QString label;
        doc.GetBoardLabel(label, board);
        ShowHoverPopup(QStringLiteral("Event field: Board %1").arg(label), 0, 0, point.x(), point.y());
        m_nLastHeaderBoard = board;
        return;
    }
    default: HideHoverPopup(); return;
    }
}

// ---- Cursors ----

int CEditingView::SetViewCursor(int x, int y)
{
    // A result of -1 means that no cursor was chosen here and m_nCursor is unchanged. During a
    // drag the cursor is left as it is.
    if (m_nDragState != HIT_NOTHING || !GetDocument().m_pCurGame)
        return -1;
    CHitInfo hit;
    int kind = HitTest(hit, x, y);
    // Parts of a board other than the current one count as empty, so they show the plain arrow and
    // not a cursor that promises an action. The title box and page footer are exempt from the slot
    // check.
    if (kind != HIT_TITLE_BOX && kind != HIT_PAGE_FOOTER && hit.m_nSlot != m_nCurrentSlot)
        kind = HIT_NOTHING;
    int cursor = CViewWindow::CURSOR_152;
    switch (kind) {
    case SECTION_EVENT_COMMENTARY:
    case SECTION_DIAGRAM_COMMENTARY:
    case SECTION_AUCTION_COMMENTARY:
    case SECTION_FINAL_COMMENTARY: {
        // Over the selection a press starts a drag of it.
        const CPoint scroll = GetWindow().GetScrollPosition();
        // The selection region is kept in page coordinates, hence the scroll position added to the
        // client point.
        const bool inSelection = m_selectionRegion.contains(QPoint(x + scroll.x, y + scroll.y));
        cursor = inSelection ? CViewWindow::CURSOR_ARROW : CViewWindow::CURSOR_IBEAM;
        break;
    }
    case CBVObject::ID_DIAGRAM:
    case HIT_NOTHING: cursor = CViewWindow::CURSOR_ARROW; break;
    case CBVObject::ID_HAND:
    case CBVObject::ID_NOTE:
    case HIT_PAGE_HEADER:
        // The window's own arrow.
        GetWindow().SetCursor(CViewWindow::CURSOR_ARROW);
        return -1;
    case CBVObject::ID_CARD: {
        cursor = CViewWindow::CURSOR_HAND;
        CPBNGame* game = GetDocument().m_pCurGame;
        const CPlayState* play = game->GetPlayState();
        if (m_nNextToPlay > 0 && play && play->m_nNextPlayer >= 0) {
            // Only a card that may be played now takes the hand.
            const CPoint scroll = GetWindow().GetScrollPosition();
            CCardSelection card;
            // The order matters: UpdateCardLegality may look at the card only after CardHitTest
            // has found one. Any result other than 1 leaves the arrow.
            if (!CardHitTest(&card, x + scroll.x, y + scroll.y) || UpdateCardLegality(card, &GetDocument()) != 1)
                cursor = CViewWindow::CURSOR_ARROW;
        }
        break;
    }
    case HIT_SHOWHIDE: cursor = CViewWindow::CURSOR_162; break;
    default: break;
    }
    m_nCursor = cursor;
    GetWindow().SetCursor(cursor);
    return cursor;
}

// ---- The right button ----

void CEditingView::OnRButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    m_ptLastMouse = point;
    // Set before the early returns below, because OnRButtonUp opens the menu only for a press that
    // was noted here.
    m_bRightMenuPending = true;
    // With another button or a modifier held the menu simply opens at the
    // release.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    if (ButtonsDown() & ~Qt::MouseButtons(Qt::RightButton))
        return;
    CHitInfo hit;
    const int kind = HitTest(hit, point.x(), point.y());
    const CPoint scroll = GetWindow().GetScrollPosition();
    const QPoint pagePoint = point + QPoint(scroll.x, scroll.y);
    bool dragged = false;
    if (kind == CBVObject::ID_CARD) {
        dragged = DragCard(pagePoint.x(), pagePoint.y());
    } else if (IsCommentaryKind(kind)) {
        const CTextSelection& selection = GetDocument().m_selection;
        int index = -1;
        bool pastEnd = false;
        // A text drag needs a non-empty selection in the very section under the mouse. Without one
        // the press is left to open the menu at the release.
        if (selection.m_nSection != kind || selection.m_nAnchor == selection.m_nCaret
            || !CharAtPagePoint(kind, hit.m_nSlot, pagePoint, index, pastEnd))
            return;
        const int low = std::min(selection.m_nAnchor, selection.m_nCaret);
        const int high = std::max(selection.m_nAnchor, selection.m_nCaret);
        // The selection covers low up to but not including high. With the anchor at 12 and the
        // caret at 5, characters 5 to 11 start a drag and character 12 does not.
        if (index < low || index >= high)
            return;
        dragged = DragText(hit);
    } else {
        return;
    }
    // The drag calls above can use up the button release, in which case OnRButtonUp has nothing
    // left to react to. The button state tells the two cases apart.
    if (!(ButtonsDown() & Qt::RightButton)) {
        // The drag attempt took the release: the menu opens now unless a
        // drag took place.
        m_bRightMenuPending = false;
        if (!dragged)
            OnContextMenu(ClientToScreen(point));
    } else if (dragged) {
        // The drag is over but the release is still to come and will call OnContextMenu. The flag
        // makes that one call do nothing.
        m_viewFlags |= VF_IGNORE_CONTEXT_MENU;
    }
}

void CEditingView::OnRButtonUp(Qt::KeyboardModifiers /*modifiers*/, const QPoint& point)
{
    m_ptLastMouse = point;
    if (!m_bRightMenuPending)
        return;
    m_bRightMenuPending = false;
    OnContextMenu(ClientToScreen(point));
}

// ---- Context menus ----

void CEditingView::OnContextMenu(const QPoint& globalPoint)
{
    if (ButtonsDown() & Qt::LeftButton)
        return;
    // Both flags are read before the first is cleared: the request to ignore a menu holds for one
    // call. VF_POPUP_MENU is not cleared here, because it belongs to TrackContextMenu and keeps a
    // second menu from opening over the first.
    const bool ignore = (m_viewFlags & (std::uint32_t(VF_IGNORE_CONTEXT_MENU) | VF_POPUP_MENU)) != 0;
    m_viewFlags &= ~std::uint32_t(VF_IGNORE_CONTEXT_MENU);
    if (ignore)
        return;
    // The point (-1, -1) stands for a menu opened without a mouse position, so the menu goes to
    // where the pointer is now.
    const QPoint at = globalPoint == QPoint(-1, -1) ? QCursor::pos() : globalPoint;
    SetContextNote(true);

    QMenu menu(GetClientWidget());
    if (m_viewFlags & VF_FULL_SCREEN) {
        if (m_viewFlags & VF_CURSOR_HIDDEN) {
            // The pointer has to be visible again before the user can pick from the menu.
            GetWindow().ShowMouseCursor(true);
            m_viewFlags &= ~std::uint32_t(VF_CURSOR_HIDDEN);
        }
        menu.setTitle(QStringLiteral("Fullscreen"));
        AddCommandItem(menu, nullptr, QStringLiteral("&Next\tSpace"), ID_BOARD_NEXT, m_menuServices);
        AddCommandItem(menu, nullptr, QStringLiteral("&Previous\tBackspace"), ID_BOARD_PREVIOUS, m_menuServices);
        AddCommandItem(menu, nullptr, QStringLiteral("&Last Viewed"), ID_LAST_VIEWED, m_menuServices);
        menu.addSeparator();
        QMenu* boards = menu.addMenu(QStringLiteral("&Go to Board"));
        FillBoardMenu(*boards);
        menu.addSeparator();
        AddCommandItem(menu, nullptr, QStringLiteral("&Help\tF1"), ID_HELP, m_menuServices);
        AddCommandItem(menu, nullptr, QStringLiteral("&End Full Screen\tEsc"), ID_FULL_SCREEN, m_menuServices);
        TrackContextMenu(menu, at);
        return;
    }

    // The Select Board and Play Card handlers find their board or card from this point, in client
    // coordinates. It must be set before items are added, since AddCommandItem asks for each
    // command's state at once.
    m_ptContextMenu = ScreenToClient(at);
    HideHoverPopup();
    menu.setTitle(QStringLiteral("Diagram"));
    AddCommandItem(menu, nullptr, QStringLiteral("Board Layout..."), ID_BOARD_LAYOUT, m_menuServices);
    AddCommandItem(menu, nullptr, QStringLiteral("View Refresh"), ID_VIEW_REFRESH, m_menuServices);

    // The index at which the next item goes in. The two general items are already in the menu, so
    // whatever is inserted from 0 on stands above them.
    int position = 0;
    const auto separatorAt = [&menu](int index) {
        QAction* separator = new QAction(&menu);
        separator->setSeparator(true);
        menu.insertAction(menu.actions().value(index), separator);
    };
    const int slot = FindBoardAt(m_ptContextMenu.x(), m_ptContextMenu.y());
    // Over another board the menu offers its selection in place of the part's own commands, since
    // those act on the current board. The result is Select Board, a separator, then the two
    // general items.
    if (slot >= 0 && slot != m_nCurrentSlot) {
        AddCommandItem(menu, menu.actions().value(position), QStringLiteral("Select Board"), ID_SELECT_BOARD,
                       m_menuServices);
        separatorAt(++position);
    } else {
        CHitInfo hit;
        HitTest(hit, m_ptContextMenu.x(), m_ptContextMenu.y());
        CPBNGame* game = GetDocument().m_pCurGame;
        for (CBVObject* object = hit.m_pObject; object && game; object = object->GetParent()) {
            const std::vector<CItemList> lists = ContextLists(object->m_nId);
            if (lists.empty())
                continue;
            // Commentary written as it stands takes the fixed-pitch font; so
            // do score tables when the document says so.
            bool preformatted = false;
            if (IsCommentaryKind(object->m_nId))
                preformatted = game->IsCommentaryForced(object->m_nId);
            else if (object->m_nId == CBVObject::ID_RESULTS)
                preformatted = (GetDocument().m_dwOptions & QVO_STFIXEDPITCH) != 0;
            const bool scoreTable = HasScoreTableRows(*game);
            for (const CItemList& list : lists) {
                // Each list that adds something is closed by a separator, and an empty one leaves
                // no stray line. If the first list adds four items at 0 to 3, the separator takes
                // index 4 and the next list starts at 5.
                const int added = AddContextItems(menu, position, list, preformatted, scoreTable);
                if (added > 0) {
                    position += added;
                    separatorAt(position++);
                }
            }
            break;
        }
    }
    TrackContextMenu(menu, at);
}

int CEditingView::AddContextItems(QMenu& menu, int position, const std::vector<CContextItem>& items,
                                     bool preformatted, bool scoreTable)
{
    const bool handRecord = GetDocument().m_nLayoutKind == kHandRecordStyle;
    int added = 0;
    for (const CContextItem& item : items) {
        if ((item.options & CI_ONLY_HAND_RECORD) && !handRecord)
            continue;
        if ((item.options & CI_NOT_HAND_RECORD) && handRecord)
            continue;
        int id = item.id;
        // The two swaps must run in this order because the second works on the result of the
        // first. With score-table rows and fixed pitch both in force, the Diagram Font item
        // becomes Commentary Font and then Fixed-Pitch Font.
        if ((item.options & CI_SCORE_TABLE) && scoreTable)
            id = ID_COMMENTARY_FONT;
        if (id == ID_COMMENTARY_FONT && preformatted)
            id = ID_FIXED_PITCH_FONT;
        const int source = (item.options & CI_CONTEXT_LABEL) ? MENU_ID_CONTEXT : MENU_ID_MAIN;
        const QString label = m_menuServices.itemText
                                  ? m_menuServices.itemText(source, id, (item.options & CI_WITH_PARENT) != 0)
                                  : QString::number(id);
        // Counting only the items really added keeps them in list order without gaps when some are
        // skipped. With position 5 and two items in place, the next goes in at index 7.
        AddCommandItem(menu, menu.actions().value(position + added), label, id, m_menuServices);
        ++added;
    }
    return added;
}

void CEditingView::TrackContextMenu(QMenu& menu, const QPoint& globalPoint)
{
    // The flag stays set for as long as the menu is open, so OnContextMenu turns away further
    // requests in that time.
    m_viewFlags |= VF_POPUP_MENU;
    const int chosen = RunPopupMenu(menu, globalPoint);
    m_viewFlags &= ~std::uint32_t(VF_POPUP_MENU);
    // Drops the card that a Play Card state check may have stored while the menu was built.
    // OnPlayCard therefore needs the record filled again, as OnUpdatePlayCard does, before it can
    // play anything.
    m_draggedCard.Clear();
    // The window manager's own commands have no place in these menus here.
    if (chosen <= 0 || (chosen >= ID_SYSTEM_FIRST && chosen <= ID_SYSTEM_LAST))
        return;
    // The command is handed over after the menu has closed and the view's menu state is reset.
    // Without this service the choice has no effect.
    if (m_menuServices.postCommand)
        m_menuServices.postCommand(chosen);
}

void CEditingView::FillBoardMenu(QMenu& menu)
{
    menu.clear();
    CQuorvelDoc& doc = GetDocument();
    QStringList labels;
    doc.GetBoardLabels(labels);
    // Limits both the menu's length and the range of command ids used: ID_GOTO_BOARD_FIRST + 0 up
    // to + 127.
    const int count = std::min<int>(static_cast<int>(labels.size()), kBoardMenuLimit);
    auto* group = new QActionGroup(&menu);
    for (int i = 0; i < count; ++i) {
        QAction* action = menu.addAction(labels[i]);
        // The id encodes the board's index, so labels and boards must be in the same order. The
        // fifth label, for example, has i = 4 and gets ID_GOTO_BOARD_FIRST + 4.
        action->setData(CQuorvelDoc::ID_GOTO_BOARD_FIRST + i);
        action->setCheckable(true);
        action->setChecked(i == doc.m_nCurGame);
        group->addAction(action);
    }
}

void CEditingView::OnUpdateSelectBoard(CCmdUI& cmdUI)
{
    const int slot = FindBoardAt(m_ptContextMenu.x(), m_ptContextMenu.y());
    // The slot test comes first so that GetSlotBoard is not asked about a negative slot. A slot
    // that holds no board leaves the command disabled.
    cmdUI.Enable(slot >= 0 && slot != m_nCurrentSlot && GetScreenLayout().GetSlotBoard(slot) >= 0);
}

void CEditingView::OnSelectBoard()
{
    // The slot is looked up again from the stored menu point, since no earlier result is kept. A
    // point outside the boards or an empty slot gives -1 and nothing happens.
    const int slot = FindBoardAt(m_ptContextMenu.x(), m_ptContextMenu.y());
    const int board = slot >= 0 ? GetScreenLayout().GetSlotBoard(slot) : -1;
    if (board >= 0)
        GetDocument().SetCurrentBoard(board, SCB_NAVIGATE);
}

// ---- Context > Play Card ----

void CEditingView::OnUpdatePlayCard(CCmdUI& cmdUI)
{
    // A card drag under way holds its card in the same record: it is left
    // alone, and Play Card waits for the drag to end.
    if (m_bDragCardValid) {
        // Returning here, before the record is cleared, is what protects the drag; the code below
        // would overwrite its card.
        cmdUI.Enable(false);
        return;
    }
    CQuorvelDoc& doc = GetDocument();
    m_draggedCard.Clear();
    bool playable = false;
    if (doc.m_pCurGame && !(m_viewFlags & VF_FULL_SCREEN)) {
        const CPoint scroll = GetWindow().GetScrollPosition();
        // CardHitTest fills m_draggedCard as it searches, and the legality check updates it. This
        // state check thus also prepares the card that OnPlayCard will use. After a miss the
        // record is cleared so that no partial card remains.
        if (CardHitTest(&m_draggedCard, m_ptContextMenu.x() + scroll.x, m_ptContextMenu.y() + scroll.y))
            playable = UpdateCardLegality(m_draggedCard, &doc) == 1;
        else
            m_draggedCard.Clear();
    }
    cmdUI.Enable(playable);
}

void CEditingView::OnPlayCard()
{
    // Both tests must hold because the record may be empty or hold a card that cannot be played.
    // It is cleared afterwards in either case, so running the command twice does not play the same
    // card again.
    if (m_draggedCard.m_bSelected && m_draggedCard.m_nPlayable == 1)
        GetDocument().PlayCard(m_draggedCard);
    m_draggedCard.Clear();
}
