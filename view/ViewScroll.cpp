// Scrolling: a rectangle brought into view, and the scroll position noted for
// the recovery save.

#include "document/AppServices.h"
#include "view/QuorvelView.h"

namespace {

// How far a coordinate lies outside [low, high): negative before, positive
// after, 0 inside.
int DistanceOutside(int value, int low, int high)
{
    if (value < low)
        return value - low;
    if (value > high)
        return value - high;
    return 0;
}

} // namespace

void CQuorvelView::GetScrollToShow(CPoint point, bool pageCoordinates, CPoint& scrollPos)
{
    CRect client = m_pWindow->GetClientRect();
    if (pageCoordinates) {
        const CPoint scroll = m_pWindow->GetScrollPosition();
        client = CRect{client.left + scroll.x, client.top + scroll.y, client.right + scroll.x, client.bottom + scroll.y};
    }
    if (m_pWindow->HasScrollBar(false))
        scrollPos.x += DistanceOutside(point.x, client.left, client.right);
    if (m_pWindow->HasScrollBar(true))
        scrollPos.y += DistanceOutside(point.y, client.top, client.bottom);
}

void CQuorvelView::ScrollRectIntoView(const CRect& r, bool pageCoordinates)
{
    const CPoint start = m_pWindow->GetScrollPosition();
    CPoint position = start;
    CRect rect = r;
    // The bottom-right corner first, then the top-left, so that the top-left
    // stays in view when the rectangle is larger than the window.
    GetScrollToShow(CPoint{rect.right, rect.bottom}, pageCoordinates, position);
    if (!pageCoordinates) {
        const int dx = position.x - start.x;
        const int dy = position.y - start.y;
        rect = CRect{rect.left - dx, rect.top - dy, rect.right - dx, rect.bottom - dy};
    }
    const CPoint afterFirst = position;
    if (!pageCoordinates) {
        // Client coordinates: the second test is against the window as it
        // will be after the first move.
        CPoint extra{0, 0};
        GetScrollToShow(CPoint{rect.left, rect.top}, false, extra);
        position.x += extra.x;
        position.y += extra.y;
    } else {
        // Page coordinates: against the window at the position found so far.
        CRect client = m_pWindow->GetClientRect();
        client = CRect{client.left + position.x, client.top + position.y, client.right + position.x,
                       client.bottom + position.y};
        if (m_pWindow->HasScrollBar(false) && rect.left < client.left)
            position.x += rect.left - client.left;
        if (m_pWindow->HasScrollBar(true) && rect.top < client.top)
            position.y += rect.top - client.top;
    }
    if (position == start && afterFirst == start)
        return;
    m_pWindow->ScrollToPosition(position);
    NoteScrollPosition();
}

void CQuorvelView::OnTimer(int id)
{
    if (id == IDT_RECOVERY_SAVE)
        CAppServices::Current().SaveRecoveryFile(false);
}

void CQuorvelView::NoteScrollPosition()
{
    const CPoint position = m_pWindow->GetScrollPosition();
    if (position == m_ptScrollNoted)
        return;
    m_ptScrollNoted = position;
    CAppServices::Current().ScheduleRecoverySave();
}
