#pragma once
// What the document needs from its views: updates after a change, the
// in-place edit, the selection shown and the commentary texts as laid out.
// The app installs the real view host; tests install fakes. The base class
// is the view host of a document without views (batch runs, tests): it does
// nothing where there is nothing to show.

#include "document/HostRole.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <vector>

class CLayoutContext;
class CPBNGame;
class CQuorvelDoc;
class CTextLayout;
class CTextStore;
struct CTextSelection;

class CViewHost : public THostRole<CViewHost>
{
public:
    CViewHost() = default;
    virtual ~CViewHost();
    CViewHost(const CViewHost&) = delete;
    CViewHost& operator=(const CViewHost&) = delete;

    // Views: update every view of the document with a hint (0 means
    // everything may have changed): the host's views (OnUpdateAllViews),
    // then the windows that listen to the document's updates.
    void UpdateAllViews(CQuorvelDoc& doc, unsigned hint);
    virtual void OnUpdateAllViews(CQuorvelDoc& doc, unsigned hint);
    // The main view rebuilds its card-rank texts from the translations.
    virtual void BuildRankStrings();
    // The layout the main view is editing in place, null when none.
    virtual CTextLayout* GetEditingLayout();
    // Lays one commentary layout out again for the current printer.
    virtual void RefreshCommentaryField(CTextLayout& layout);
    // Whether the main view is shown (false when running without windows).
    virtual bool IsMainViewVisible();
    // The main view shows the selection in the current board and scrolls to it.
    virtual void SelectText(const CTextSelection& selection);
    // The main view's scroll position when it shows the document (false
    // without one), and a recovered position put back: the view is painted
    // at once, so that it can scroll that far, then scrolled.
    virtual bool GetScrollPosition(const CQuorvelDoc& doc, int& x, int& y);
    virtual void RestoreScrollPosition(CQuorvelDoc& doc, int x, int y);
    // Posts to the view the message to go on with the next board of
    // Validate All Boards.
    virtual void PostValidateNextBoard();
    // The plain text of one of the board's four commentary fields (0 Event,
    // 1 Diagram, 2 Auction, 3 Final commentary) as the view shows it, after
    // the view has laid the field out again. The base host has no view: the
    // field's stored text, suit escapes kept, line breaks as CR LF.
    // (Base implementation in ExportDupBri.cpp.)
    virtual QString GetCommentaryPlainText(CPBNGame& game, int group);
    // The text of a board's layout with one character per laid-out record,
    // so that a position in it is a position in the layout (Find selects
    // what it matched). The base host has no layouts: null, and the document
    // reads the stored text instead.
    virtual QString GetLayoutPlainText(CQuorvelDoc& doc, CTextLayout& layout, int boardIndex);
    // What the main view's current output writes for a non-breaking space
    // and a minus sign; without a view the characters themselves (U+00A0,
    // U+2212), as the screen shows them.
    virtual QString GetNonBreakingSpaceText();
    virtual QString GetMinusText();
    // The base font size (tenths of a point), horizontal resolution and zoom
    // of a layout context's drawing context; false without a view.
    virtual bool GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch, double& zoom);
    // Page headers: the main view's page-header layout when its page shows
    // the board's Event above the content; null without a view.
    virtual CTextLayout* GetPageHeaderLayout(const CPBNGame* game);

    // ---- Clipboard rendering and board items ----
    // The base host has no view: each of these does nothing and answers
    // false, so that nothing is rendered.
    //
    // Runs render with the document's main view set up for clipboard
    // output (picture rendering, clipboard colours); the view's flags,
    // output mode and the document's current board are given back and the
    // view laid out again however render ends. False without a main view of
    // this document (render is not run), else render's result.
    virtual bool RenderThroughView(CQuorvelDoc& doc, const std::function<bool()>& render);
    // The writers of the main view, into the store: the current board as
    // plain text; the generator and options comment of an HTML page; the
    // HTML of the boards with the page writer's flags; the clipboard's HTML
    // fragment of the boards, of which html gets the page itself (the bytes
    // between StartHTML and EndHTML). False when nothing was written.
    virtual bool WriteBoardText(CQuorvelDoc& doc, CTextStore& store);
    virtual bool WriteHtmlOptionsComment(CQuorvelDoc& doc, CTextStore& store);
    virtual bool WriteHtmlDocument(CQuorvelDoc& doc, CTextStore& store, const std::vector<CPBNGame*>& boards,
                                   int flags);
    virtual bool WriteHtmlFragment(CQuorvelDoc& doc, const std::vector<CPBNGame*>& boards, int flags,
                                   QByteArray& html);
    // The boards an HTML page shows (those with visible content), in order.
    virtual bool CollectVisibleGames(CQuorvelDoc& doc, std::vector<CPBNGame*>& boards);
    // A board's item: its extent (the board measured alone, a quarter inch
    // wider) in hundredths of a millimetre; and its picture as PNG at dpi
    // dots per inch on white, its physical size the extent, with the size
    // drawn in hundredths of a millimetre.
    virtual bool GetServerItemExtent(CQuorvelDoc& doc, CPBNGame& game, int& cx, int& cy);
    virtual bool DrawServerItem(CQuorvelDoc& doc, CPBNGame& game, int dpi, QByteArray& png, int& cx, int& cy);
};

// A window other than the views that shows the document's boards (the All
// Boards list) hears of every update while it exists, whichever view host
// is installed.
class CUpdateListener
{
public:
    CUpdateListener();
    virtual ~CUpdateListener();
    CUpdateListener(const CUpdateListener&) = delete;
    CUpdateListener& operator=(const CUpdateListener&) = delete;
    virtual void OnDocumentUpdate(CQuorvelDoc& doc, unsigned hint) = 0;
};

using ScopedViewHost = TScopedHostRole<CViewHost>;
