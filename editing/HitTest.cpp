// What lies under a point of the board view: the page furniture, a board
// slot and the part of it under the point, a card of a hand; conversions
// between page and section coordinates; repaints of the show/hide markers.

#include "editing/EditingView.h"

#include "document/QuorvelDoc.h"
#include "model/CardSelection.h"
#include "model/Cards.h"
#include "view/BVObject.h"
#include "view/DiagramSupport.h"

namespace {

// The highest kind an object's identifier may give; any other is nothing.
constexpr int kLastHitKind = 23;

// The kind of a view object: its identifier, or its nearest ancestor's when
// its own is negative; nothing outside 0-23.
int KindOfObject(const CBVObject& object)
{
    // Identifiers from 0 to 23 are returned unchanged as hit kinds, so the two numberings must
    // stay in step; 24 or a negative one gives HIT_NOTHING.
    const int id = object.GetId(true);
    return id < 0 || id > kLastHitKind ? CEditingView::HIT_NOTHING : id;
}

CRect Shifted(const CRect& rect, int dx, int dy)
{
    return CRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace

CPBNGame* CEditingView::GetSlotGame(int slot) const
{
    // Any negative slot stands for the current board, so a -1 from FindBoardAt passed on here
    // gives the current board's game, not null.
    return GetScreenLayout().GetSlotGame(GetDocument(), slot < 0 ? m_nCurrentSlot : slot);
}

int CEditingView::FindBoardAt(int x, int y)
{
    const CPoint scroll = GetWindow().GetScrollPosition();
    // The point comes in window coordinates while the layout's rectangles are in page coordinates:
    // y 50 in a view scrolled down by 300 is 350 on the page.
    const CPoint point{x + scroll.x, y + scroll.y};
    CLayoutContext& layout = GetScreenLayout();
    // Searched from the last slot down, so where rectangles overlap the higher slot wins.
    for (int slot = layout.GetSlotCount() - 1; slot >= 0; --slot) {
        const CBoardData* data = layout.GetSlotData(slot);
        if (!data)
            continue;
        // The markers can stand outside the board's own rectangle, so they are tested separately
        // and count as part of their board.
        for (const CShowHide& marker : data->m_showHide) {
            if (marker.m_rect.Contains(point))
                return slot;
        }
        if (data->m_root.m_rect.Contains(point))
            return slot;
    }
    return -1;
}

int CEditingView::HitTest(CHitInfo& hit, int x, int y)
{
    hit = CHitInfo{};
    // In full screen nothing is looked up, and the caller gets the freshly reset hit.
    if (m_viewFlags & VF_FULL_SCREEN)
        return hit.m_nKind;
    const CPoint scroll = GetWindow().GetScrollPosition();
    const CPoint point{x + scroll.x, y + scroll.y};
    CLayoutContext& layout = GetScreenLayout();

    CBVObject* object = layout.m_pageHeader.HitTest(point);
    if (!object) {
        // FindBoardAt adds the scroll position itself, so it gets the raw x and y; passing point
        // would add it twice.
        hit.m_nSlot = FindBoardAt(x, y);
        // Off every board the current board's markers still answer: they
        // stand in the margin beside it.
        CBoardData* data = GetBoardData(hit.m_nSlot >= 0 ? hit.m_nSlot : m_nCurrentSlot);
        if (data) {
            for (std::size_t i = 0; i < data->m_showHide.size(); ++i) {
                if (data->m_showHide[i].m_rect.Contains(point)) {
                    hit.m_nKind = HIT_SHOWHIDE;
                    hit.m_nIndex = static_cast<int>(i);
                    return hit.m_nKind;
                }
            }
        }
        // These are asked before the board's own objects, so they win where they overlap a board.
        // The slot found above stays in the hit even then.
        for (CBVObject* furniture : {&layout.m_titleBox, &layout.m_pageFooter, &layout.m_finalText}) {
            object = furniture->HitTest(point);
            if (object)
                break;
        }
        if (!object && hit.m_nSlot >= 0) {
            if (CBoardData* slotData = GetBoardData(hit.m_nSlot))
                object = slotData->m_root.HitTest(point);
        }
        // The point may lie within a board and yet on no object; m_nSlot then names the board
        // while the kind keeps its initial value.
        if (!object)
            return hit.m_nKind;
    }
    hit.m_pObject = object;
    // Index and object belong to the object hit itself, while the kind may come from an ancestor,
    // so the index is not always the position of the thing the kind names.
    hit.m_nIndex = object->GetIndexInParent();
    hit.m_nKind = KindOfObject(*object);
    return hit.m_nKind;
}

bool CEditingView::CardHitTest(CCardSelection* selection, int x, int y)
{
    CBoardData* data = GetBoardData();
    if (!data)
        return false;
    // Here x and y are used as page coordinates; unlike HitTest, this method does not add the
    // scroll position.
    CBVObject* object = data->m_root.HitTest(CPoint{x, y});
    // The object's own identifier is compared, not one inherited from an ancestor, so only the
    // card itself counts.
    if (!object || object->m_nId != CBVObject::ID_CARD)
        return false;
    // A card sits in a suit row of a hand of the diagram.
    CBVObject* row = object->GetParent();
    CBVObject* hand = row ? row->GetParent() : nullptr;
    if (!hand || hand->m_nId != CBVObject::ID_HAND)
        return false;
    // Seat and suit are read from positions in the tree, so the order of the hands and of their
    // suit rows must stay that of the seat and suit numbers.
    const int seat = hand->GetIndexInParent();
    const int suit = row->GetIndexInParent();
    if (seat < 0 || seat > 3 || suit < 0 || suit > 3)
        return false;
    // Without a selection the method only answers whether a card was hit; on a miss the caller's
    // selection is left as it was.
    if (selection) {
        selection->Clear();
        selection->m_bSelected = 1;
        selection->m_nSeat = seat;
        selection->m_nSuitRow = suit;
        selection->m_nPosInSuit = object->GetIndexInParent();
        const QString& label = object->m_strLabel;
        // A negative rank means that the text names no definite card: a label starting with "?"
        // becomes an unknown card, anything else a spot card.
        const int rank = diagram::RankOfCardText(label);
        if (rank >= 0)
            selection->m_nCard = CardCode(suit, rank);
        else
            selection->m_nCard = label.startsWith(u'?') ? CARD_UNKNOWN : CARD_SPOT;
        const CRect& r = object->m_rect;
        selection->m_rcCard = CCardRect{r.left, r.top, r.right, r.bottom};
    }
    return true;
}

// ---- Coordinates ----

bool CEditingView::GetSectionOrigin(int section, int slot, QPoint& origin)
{
    // A section is a child index of the board's root. On failure origin is left alone, and the
    // conversions below then return their input unchanged.
    CBoardData* data = GetBoardData(slot < 0 ? m_nCurrentSlot : slot);
    if (!data || section < 0 || section >= data->m_root.GetChildCount())
        return false;
    const CRect& r = data->m_root.GetChild(section).m_rect;
    origin = QPoint(r.left, r.top);
    return true;
}

QPoint CEditingView::SectionToPage(const QPoint& point, int section, int slot)
{
    QPoint origin;
    // With the section's corner at (100, 200), the point (5, 7) becomes (105, 207); PageToSection
    // takes it back.
    return GetSectionOrigin(section, slot, origin) ? point + origin : point;
}

QPoint CEditingView::PageToSection(const QPoint& point, int section, int slot)
{
    QPoint origin;
    return GetSectionOrigin(section, slot, origin) ? point - origin : point;
}

CRect CEditingView::OffsetRectToPage(const CRect& rect, int section, int slot)
{
    QPoint origin;
    return GetSectionOrigin(section, slot, origin) ? Shifted(rect, origin.x(), origin.y()) : rect;
}

// ---- Show/hide markers ----

void CEditingView::InvalidateShowHideMark(int section)
{
    const CBoardData* data = GetBoardData();
    // A bit of 0 means that the section has no marker to repaint.
    const unsigned bit = SectionDisplayBit(section);
    if (!data || bit == 0)
        return;
    const CPoint scroll = GetWindow().GetScrollPosition();
    for (const CShowHide& marker : data->m_showHide) {
        if (marker.m_nBit != bit)
            continue;
        const CRect& r = marker.m_rect;
        // Only the strip 9 wide to the left of the marker is repainted. Subtracting the scroll
        // turns page into window coordinates: a marker at left 40 with a scroll of 10 gives 21 to
        // 30.
        GetWindow().InvalidateRect(Shifted(CRect{r.left - 9, r.top, r.left, r.bottom}, -scroll.x, -scroll.y));
        return;
    }
}

void CEditingView::InvalidateShowHideMarks()
{
    const CBoardData* data = GetBoardData();
    if (!data)
        return;
    const CPoint scroll = GetWindow().GetScrollPosition();
    for (const CShowHide& marker : data->m_showHide) {
        const CRect& r = marker.m_rect;
        // Unlike the repaint for a single section, this covers the marker itself as well as the
        // strip beside it, and one more row at the bottom.
        GetWindow().InvalidateRect(Shifted(CRect{r.left - 9, r.top, r.right, r.bottom + 1}, -scroll.x, -scroll.y));
    }
}

void CEditingView::InvalidateShowHide()
{
    InvalidateShowHideMarks();
}
