#include "view/ViewDocumentHost.h"

#include "view/QuorvelView.h"

void CViewDocumentHost::UpdateAllViews(CQuorvelDoc& doc, unsigned hint)
{
    // Only the document the view shows; a temporary document has no view.
    if (g_pView && &g_pView->GetDocument() == &doc)
        g_pView->OnUpdate(nullptr, hint, 0);
}

void CViewDocumentHost::BuildRankStrings()
{
    if (g_pView)
        g_pView->BuildRankStrings();
}

QString CViewDocumentHost::GetNonBreakingSpaceText()
{
    return g_pView ? g_pView->GetNonBreakingSpaceText() : CDocumentHost::GetNonBreakingSpaceText();
}

QString CViewDocumentHost::GetMinusText()
{
    return g_pView ? g_pView->GetMinusText() : CDocumentHost::GetMinusText();
}

bool CViewDocumentHost::GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch,
                                         double& zoom)
{
    return g_pView && CQuorvelView::GetLayoutMetrics(context, fontSizeTenths, pixelsPerInch, zoom);
}

void CViewDocumentHost::RefreshCommentaryField(CTextLayout& layout)
{
    if (g_pView)
        g_pView->RefreshCommentaryField(layout);
}

QString CViewDocumentHost::GetLayoutPlainText(CQuorvelDoc& doc, CTextLayout& layout, int boardIndex)
{
    if (g_pView && &g_pView->GetDocument() == &doc)
        return g_pView->GetLayoutPlainText(layout);
    return CDocumentHost::GetLayoutPlainText(doc, layout, boardIndex);
}

QString CViewDocumentHost::GetCommentaryPlainText(CPBNGame& game, int group)
{
    return g_pView ? g_pView->GetCommentaryPlainText(game, group) : CDocumentHost::GetCommentaryPlainText(game, group);
}

CTextLayout* CViewDocumentHost::GetPageHeaderLayout(const CPBNGame* game)
{
    return g_pView ? g_pView->GetPageHeaderLayout(game) : nullptr;
}
