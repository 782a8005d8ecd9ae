// Stand-ins for renderers the diagram calls that are built elsewhere; this
// file goes when they land.

#include "view/QuorvelView.h"

void CQuorvelView::LayoutBoardHeader(CSize& size, bool, CLayoutContext&, int, int, CBVObject&, int)
{
    size = CSize{};
}
