#pragma once
// The document host's view role answered by the main view (g_pView): updates
// go to its OnUpdate, rank strings are rebuilt by it, and the model's par
// texts and trick columns take its glyphs and layout metrics. Without a main
// view it answers as the base host. The app's host derives from it.
// Commentary fields are laid out again by the view, and their plain text is
// taken from the layout the view made.

#include "document/DocumentHost.h"

class CViewDocumentHost : public CDocumentHost
{
public:
    void UpdateAllViews(CQuorvelDoc& doc, unsigned hint) override;
    void BuildRankStrings() override;
    QString GetNonBreakingSpaceText() override;
    QString GetMinusText() override;
    bool GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch, double& zoom) override;
    void RefreshCommentaryField(CTextLayout& layout) override;
    QString GetCommentaryPlainText(CPBNGame& game, int group) override;
    QString GetLayoutPlainText(CQuorvelDoc& doc, CTextLayout& layout, int boardIndex) override;
    CTextLayout* GetPageHeaderLayout(const CPBNGame* game) override;
};
