#pragma once
// The document host's view role answered by the main view (g_pView): updates
// go to its OnUpdate, rank strings are rebuilt by it, and the model's par
// texts and trick columns take its glyphs and layout metrics. Without a main
// view it answers as the base host. The app's host derives from it.
// Commentary fields are laid out again by the view, and their plain text is
// taken from the layout the view made.

#include "document/DocumentHost.h"

#include <memory>

class CClipboardWatch;

class CViewDocumentHost : public CDocumentHost
{
public:
    CViewDocumentHost();
    ~CViewDocumentHost() override;

    void OnUpdateAllViews(CQuorvelDoc& doc, unsigned hint) override;
    void BuildRankStrings() override;
    QString GetNonBreakingSpaceText() override;
    QString GetMinusText() override;
    bool GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch, double& zoom) override;
    void RefreshCommentaryField(CTextLayout& layout) override;
    QString GetCommentaryPlainText(CPBNGame& game, int group) override;
    QString GetLayoutPlainText(CQuorvelDoc& doc, CTextLayout& layout, int boardIndex) override;
    CTextLayout* GetPageHeaderLayout(const CPBNGame* game) override;
    bool GetScrollPosition(const CQuorvelDoc& doc, int& x, int& y) override;
    void RestoreScrollPosition(CQuorvelDoc& doc, int x, int y) override;

    // Clipboard rendering and the boards' items, on the main view of the
    // document (false for any other document).
    bool RenderThroughView(CQuorvelDoc& doc, const std::function<bool()>& render) override;
    bool WriteBoardText(CQuorvelDoc& doc, CTextStore& store) override;
    bool WriteHtmlOptionsComment(CQuorvelDoc& doc, CTextStore& store) override;
    bool WriteHtmlDocument(CQuorvelDoc& doc, CTextStore& store, const std::vector<CPBNGame*>& boards,
                           int flags) override;
    bool WriteHtmlFragment(CQuorvelDoc& doc, const std::vector<CPBNGame*>& boards, int flags,
                           QByteArray& html) override;
    bool CollectVisibleGames(CQuorvelDoc& doc, std::vector<CPBNGame*>& boards) override;
    bool GetServerItemExtent(CQuorvelDoc& doc, CPBNGame& game, int& cx, int& cy) override;
    bool DrawServerItem(CQuorvelDoc& doc, CPBNGame& game, int dpi, QByteArray& png, int& cx, int& cy) override;

    // The system clipboard (the base host's own without a GUI application).
    // Whether it offers boards is worked out when it changes, so that a menu
    // never waits on the program that owns it.
    void SetClipboardData(std::unique_ptr<QMimeData> data) override;
    const QMimeData* GetClipboardData() override;
    bool ClipboardOffersBoards() override;
    bool ClipboardHasFormat(const QString& format) override;

private:
    CClipboardWatch* Watch();
    std::unique_ptr<CClipboardWatch> m_pWatch;
};
