// The board view as a drag source and a drop target.

#include "editing/EditingView.h"

bool CEditingView::DragText(const CHitInfo& /*hit*/)
{
    return false;
}

bool CEditingView::DragCard(int /*x*/, int /*y*/)
{
    return false;
}
