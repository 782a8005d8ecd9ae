/*
 * Construction only forwards document and parent; the header's initializers set the starting
 * state.
 */
#include "editing/EditingView.h"

CEditingView::CEditingView(CQuorvelDoc& doc, QObject* parent)
    : CQuorvelView(doc, parent)
{
}

CEditingView::~CEditingView() = default;
