// Stand-ins for board-layout members the section renderers call, until the
// board layout provides them.

#include "view/QuorvelView.h"

void CQuorvelView::NoteObjectExtent(CLayoutContext& layout, CBVObject& object)
{
    object.m_rcAlt = object.m_rect;
    object.m_dwFlags |= CBVObject::BVF_HITTEST | CBVObject::BVF_ALTRECT;
    if (object.m_rect.IsEmpty())
        return;
    if (layout.m_rcBoardExtent.IsEmpty())
        layout.m_rcBoardExtent = object.m_rect;
    else
        layout.m_rcBoardExtent.Unite(object.m_rect);
}

CSize CQuorvelView::GetFloatOffset(CLayoutContext&, int)
{
    return CSize{};
}

bool CQuorvelView::IsLastShownSection(const CTextLayout&)
{
    return false;
}
