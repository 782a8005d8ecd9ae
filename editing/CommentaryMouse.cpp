// The text side of the mouse: clicks, double clicks and drags that place the
// caret or select commentary text.
#include "editing/EditingView.h"

bool CEditingView::ClickInCommentary(int /*kind*/, int /*slot*/, const QPoint& /*pagePoint*/, bool /*shift*/)
{
    return false;
}

bool CEditingView::DoubleClickInCommentary(int /*kind*/, int /*slot*/, const QPoint& /*pagePoint*/, bool /*shift*/)
{
    return false;
}

void CEditingView::DragSelectTo(const QPoint& /*pagePoint*/)
{
}

void CEditingView::EndSelectDrag()
{
}
