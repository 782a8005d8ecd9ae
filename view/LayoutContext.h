#pragma once
// The state of one layout: a page of the view, a print or PDF page, an OLE
// item, a picture or one board measured alone. It carries the page's boards
// by slot, the transform to the device, the drawing context, the rectangles
// of the page and the page-level view objects and texts. The view's
// pagination result is a CPageList of pages and the diagnostics of the last
// print run.

#include "model/TextLayout.h"
#include "view/BVObject.h"
#include "view/Geometry.h"
#include "view/Xform2D.h"

#include <QtCore/QString>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDrawText;
class CFontSpec;
class CPBNGame;
class CQuorvelDoc;
class CQuorvelView;

// The records the view and its layouts share; the view derives from this
// class, so they are known as CQuorvelView::CPage and so on.
class CQuorvelViewTypes
{
public:
    // A show/hide marker beside a section of the current board on screen.
    struct CShowHide
    {
        CRect m_rect;               // device pixels, 9 by 9
        unsigned m_nBit = 0;        // the display bit of the section it toggles
    };

    // One board slot of a layout.
    struct CBoardData
    {
        CBoardData();
        ~CBoardData();
        CBoardData(const CBoardData&) = delete;
        CBoardData& operator=(const CBoardData&) = delete;

        // Back to the state of a new record (the objects of the board's
        // tree are kept for reuse).
        void Reset();

        std::vector<CShowHide> m_showHide;
        // The board's root object: nine children, one per board section.
        CBVObject m_root;
        int m_nBoard = -1;          // index in the document, -1 none
        // Where the board layout's cursor stood at each of its stops (the
        // starts and ends of its parts), in device pixels; STOP_NONE where
        // the layout did not pass.
        enum : int { STOP_COUNT = 24, STOP_NONE = INT_MIN };
        std::array<int, STOP_COUNT> m_nStops;
        // The size in points a narrow slot had a part of the board (the
        // diagram, the auction, the play section) drawn at; 0 where the
        // document's own size fitted.
        enum : int { FIT_DIAGRAM, FIT_AUCTION, FIT_PLAY, FIT_COUNT };
        std::array<int, FIT_COUNT> m_nFittedPoints{};
        // Where the auction's four columns start, from the block's left
        // (device pixels); all 0 where no auction was laid out.
        std::array<int, 4> m_nAuctionColumns{};
        // How far the auction's grid and the play record's rows reached from
        // their left when last laid out, their notes left out (device
        // pixels): what fitting them to the slot measures.
        int m_nAuctionReach = 0;
        int m_nPlayReach = 0;
        // The play record's five column widths (the trick label, then the
        // four cards) and, where the auction and the play section are
        // centred, their left from the slot's left (device pixels); 0 and -1
        // where none was laid out.
        std::array<int, 5> m_nPlayColumns{};
        int m_nAuctionOffset = -1;
        int m_nPlayOffset = -1;
    };

    // One page of the pagination: boards per column (up to four columns) and
    // the document indexes of its boards in slot order.
    struct CPage
    {
        std::array<int, 4> m_nColumnCounts{};
        std::vector<int> m_boards;
    };

    // A problem met while printing: 0 a section too big, 1 the page header
    // clipped, 2 the last page's text clipped, 3 the page footer clipped,
    // 4 (PRINT_DIAG_NO_ROOM) no room on the paper inside the margins.
    enum : int { PRINT_DIAG_NO_ROOM = 4 };
    struct CPrintDiag
    {
        int m_nKind = 0;
        int m_nKey = 0;             // page index for kinds 1-3, 0 for kinds 0 and 4
        // The board of a kind 0 entry, by its place in the document: a
        // diagnostic never keeps a pointer that a deleted board would leave
        // dangling. Resolve with GetBoard.
        int m_nBoard = -1;
        QString m_strBoardName;     // the board's display name when noted
        QString m_strObject;        // type name of the view object at the edge
        QString m_strSide;          // "left", "right", "top" or "bottom"

        // The board noted, null when it is gone or was never set.
        CPBNGame* GetBoard(const CQuorvelDoc& doc) const;
    };
};

// The pagination of the view.
class CPageList
{
public:
    std::vector<CQuorvelViewTypes::CPage> m_pages;
    std::vector<CQuorvelViewTypes::CPrintDiag> m_diags;
};

// Columns of a layout style: 1 for styles 1, 20 and any unknown one, 2 for
// 2 and 4, 1-4 for 8-11, 4 for 18 and 60.
int GetLayoutColumns(int style);

class CLayoutContext
{
public:
    using CBoardData = CQuorvelViewTypes::CBoardData;
    using CPage = CQuorvelViewTypes::CPage;

    // Statistics and final-text objects' identifiers.
    enum : int { ID_STATS = -1, ID_FINAL_TEXT = 19 };

    CLayoutContext();
    ~CLayoutContext();
    CLayoutContext(const CLayoutContext&) = delete;
    CLayoutContext& operator=(const CLayoutContext&) = delete;

    // Takes the page's column counts and boards (null: no slots).
    void SetPage(const CPage* page);
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    // The board of a slot from the document; null when the slot or its
    // board index is out of range.
    CPBNGame* GetSlotGame(const CQuorvelDoc& doc, int slot) const;
    // The board index of a slot, -1 outside the slots.
    int GetSlotBoard(int slot) const;
    // The slot's record; null outside the slots.
    CBoardData* GetSlotData(int slot);
    // The record of the drawing context's current slot; a slot outside the
    // slots (or no drawing context) throws CInvalidArgException.
    CBoardData& GetCurrentBoardData();
    // The current slot's record in the printer's layout of the same page,
    // which a page on the screen follows; null without one.
    const CBoardData* GetReferenceSlotData() const;
    int GetColumnOfSlot(int slot) const;
    bool IsColumnStart(int slot, int style) const;
    bool IsLastInColumn(int slot, int style) const;
    // Stores the rectangles given (null: kept), maps the layout rectangle's
    // corners to the device and gives the drawing context the available width.
    void SetRects(const CRect* layoutRect, const CRect* availableRect);
    // Hand-record pages: whether this page carries the deal statistics box,
    // its device rectangle and whether it takes the title area (cell 0).
    bool GetFinalTextRect(CQuorvelView& view, CRect& result, bool& atTitle);
    // The last page's closing text after the last board of a hand-record page.
    void LayoutFinalText(CQuorvelView& view);

    int m_nPage = -1;
    std::array<int, 4> m_nColumnCounts{};
    CXform2D m_xform;
    std::unique_ptr<CDrawText> m_pDrawText;
    CRect m_rcLayout;
    CRect m_rcPageContent;
    CPoint m_ptDeviceTopLeft;
    CPoint m_ptDeviceBottomRight;
    CRect m_rcAvailable;
    CRect m_rcContentDevice;
    int m_nContentWidth = 0;
    int m_nContentHeight = 0;
    CRect m_rcDevicePage;
    CRect m_rcBoardExtent;
    // Set when only the board's extent is wanted (its measured height for
    // pagination) and the layout is thrown away: placing that moves things
    // across without changing their heights can be left out.
    bool m_bExtentOnly = false;
    CSize m_sizeScreenBoard;
    CRect m_rcMargins;
    int m_nClipRight = INT_MAX;
    int m_nClipBottom = INT_MAX;
    // The bounds of what a paint of the screen repaints, in the device's
    // coordinates; none outside a paint. Long texts draw only their lines
    // that meet it.
    std::optional<CRect> m_paintClip;
    CSize m_sizeBoardHeader;
    int m_nHandBlockWidths[2] = {0, 0};
    // The current board's holdings as its hands show them, read from the
    // Deal once for the board's layout: LayoutBoard starts them afresh, and
    // a change of any tag (CPBNGame::TagEpoch) drops them. Their display
    // texts, for lines laid out without card objects, are made on first use.
    struct CHoldings
    {
        const CPBNGame* m_pGame = nullptr;
        std::uint64_t m_nEpoch = 0;
        bool m_bNoBlanks = false;       // the hand record's form
        QString m_text[4][4];
        QString m_display[4][4];
        bool m_bDisplay[4][4] = {};
        // Each display line's width, kept for the font and line scale below
        // (see CLineWidthKey in the diagram's layout).
        int m_nWidth[4][4] = {};
        bool m_bWidth[4][4] = {};
        const CFontSpec* m_pWidthFont = nullptr;
        int m_nWidthSize = 0;
        int m_nWidthWeight = 0;
        int m_nWidthStyle = 0;
        QString m_strWidthFace;
        int m_nWidthScale[3] = {};
        // The reference widths of the ASCII characters the lines hold, kept
        // for the board and for the same font and line scale as the widths
        // above; -1 where not yet measured.
        std::array<int, 128> m_nCharWidth = [] {
            std::array<int, 128> unknown;
            unknown.fill(-1);
            return unknown;
        }();
    };
    CHoldings m_holdings;
    // The current board's header texts (its number, dealer and
    // vulnerability), which read the same at every size the header is
    // measured at: made once for the board's layout. LayoutBoard starts them
    // afresh; another board, a change of any tag (CPBNGame::TagEpoch) or of
    // the layout style drops them.
    struct CHeaderTexts
    {
        const CPBNGame* m_pGame = nullptr;
        std::uint64_t m_nEpoch = 0;
        int m_nStyle = -1;
        QString m_strNumber;
        QString m_strDealer;
        QString m_strVulnerability;
    };
    CHeaderTexts m_headerTexts;
    // Whether the current board's deal is partial, which its header and its
    // diagram both ask: read once for the board's layout and kept while its
    // tags (CPBNGame::TagEpoch) and display flags stay as they were.
    struct CPartialDeal
    {
        const CPBNGame* m_pGame = nullptr;
        std::uint64_t m_nEpoch = 0;
        std::uint32_t m_dwFlags = 0;
        bool m_bPartial = false;
    };
    CPartialDeal m_partialDeal;
    CTextLayout m_pageHeaderLayout;
    CBVObject m_pageHeader;
    CBVObject m_pageFooter;
    CBVObject m_titleBox;
    CBVObject m_stats;
    CBVObject m_finalText;
    CTextLayout m_finalTextLayout;
    CTextLayout m_titleBoxLayouts[2];     // free text, bold title line
    std::vector<std::unique_ptr<CBoardData>> m_slots;
    int m_nPageCount = 0;
    // The drawing context's current slot.
    int m_nCurrentSlot = -1;
    // A screen page's layout of the same page on the printer, measured
    // first: the screen places each board's parts where the printer does
    // (see CQuorvelView::LayoutBoard). Null for every other layout.
    std::unique_ptr<CLayoutContext> m_pReference;
};
