#pragma once
// The board view: the document's boards laid out on pages exactly as they
// print. Without a window (batch runs, tests) it is an object with its screen
// layout context and page list; the window that shows it is reached through
// the CViewWindow it owns. It reacts to the document's update hints, lays
// the current page out in two passes, paints, receives the finished jobs of
// worker threads, and keeps the glyph and rank strings of every output.

#include "model/TextSelection.h"
#include "view/Geometry.h"
#include "view/LayoutContext.h"
#include "view/PrintHost.h"
#include "view/ViewWindow.h"

#include "view/TextLayoutState.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtGui/QImage>
#include <QtGui/QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class CCmdUI;
class CDrawText;
class CFontSpec;
class CPBNGame;
class CPBNTable;
class CQVDC;
class CQuorvelDoc;
class CQuorvelView;
class CTextLayout;
class CTextLayoutState;
class CTextStore;
class CTrickIterator;
struct CPrintInfo;
class QFile;

// The main view, or null (set and cleared by the view).
extern CQuorvelView* g_pView;

// False for an empty text, "?" and "#": values that say nothing.
bool IsKnownValue(QStringView text);

// A finished job a worker thread hands to the view (a double-dummy job or a
// play-analysis result); run on the user-interface thread.
class CViewJobResult
{
public:
    virtual ~CViewJobResult();
    virtual void Deliver(CQuorvelView& view) = 0;
};

// View flags (m_viewFlags).
enum : std::uint32_t {
    VF_ZOOM_FIT = 0x2,
    VF_CARET_SHOWN = 0x8,
    VF_PICTURE = 0x20,
    VF_OLE_UPDATE = 0x200,
    VF_FULL_SCREEN = 0x800,
    VF_CURSOR_HIDDEN = 0x1000,
    VF_BOX_OBJECTS = 0x4000,
    VF_LAYOUT_VALID = 0x8000,
    VF_RESIZED = 0x10000,
    VF_PDF_EXPORT = 0x20000,
    VF_NO_PDF_EMBED = 0x40000,
    VF_NO_PDF_SUBSET = 0x80000,
    VF_DEBUG_PAINT = 0x100000,
    VF_POPUP_MENU = 0x200000,
    VF_KEEP_HOVER = 0x800000,
    VF_NO_PDF_SUBSTITUTE = 0x1000000,
    VF_EMBED_OPENTYPE = 0x2000000,
    VF_CLOAKED = 0x10000000,
};

class CQuorvelView : public QObject, public CQuorvelViewTypes, public CPartialLayoutCompleter
{
public:
    // Page-layout flag: measure only.
    enum : unsigned { LAYOUT_MEASURE = 1u << 30 };
    // Output modes (colour switches).
    enum : int { OUTPUT_SCREEN = 0, OUTPUT_PRINTER = 1, OUTPUT_CLIPBOARD = 2 };
    // Rank strings: "2"-"9", "10", J, Q, K, A, "x", "?".
    enum : int { RANK_STRING_COUNT = 15 };

    // The glyphs of one document font in the current output.
    struct CGlyphs
    {
        QString m_strDash[2];
        QString m_strNbsp;
        QString m_strMinus;
        QString m_strTimes;
        QString m_strSeparator;
    };

    // Reads the settings, creates the screen layout and publishes itself in
    // g_pView.
    explicit CQuorvelView(CQuorvelDoc& doc, QObject* parent = nullptr);
    ~CQuorvelView() override;
    CQuorvelView(const CQuorvelView&) = delete;
    CQuorvelView& operator=(const CQuorvelView&) = delete;

    CQuorvelDoc& GetDocument() const { return m_doc; }
    // The window the view is shown in; a view without one has the base window.
    CViewWindow& GetWindow() const { return *m_pWindow; }
    void SetWindow(std::unique_ptr<CViewWindow> window);

    // Without a window nothing is shown: updates then lay out no page on the
    // screen and leave the pages to whatever output needs them (printing and
    // PDF export paginate first), so that a batch run lays out no text it
    // does not draw.
    void SetPagesOnDemand(bool onDemand) { m_bPagesOnDemand = onDemand; }
    // The first layout after the document opens parses and lays out a long
    // commentary only as far as the first pages show it; the rest is laid
    // out after the first paint, or as soon as anything needs it. This lays
    // out every such text whole and makes the pages again.
    void CompletePartialLayouts() override;
    // Whether the first layout may stop at the first pages (on unless
    // turned off before the initial update).
    void SetFirstPagesFirst(bool on) { m_bFirstPagesFirst = on; }
    // Drops what laying a board out for its page built that nothing shows
    // again in a run without a window: the measurements of its text
    // layouts, and its play state when the page made it (playState).
    void ReleaseDrawnBoard(CPBNGame& game, bool playState);

    // ---- Framework entry points ----
    void OnInitialUpdate();
    // The document changed: hint bits say what to repaint, re-lay out or
    // repaginate (0 means 0xA000); the value goes with hints 0x40 (a text
    // layout) and 0x200 (a count).
    void OnUpdate(QObject* sender, unsigned hint, std::intptr_t value);
    // Paints the update area (client coordinates) on the device.
    void OnPaint(CQVDC& dc, const CRect& updateRect);
    // Lays the current page out measure-only, twice when the first pass
    // resized the window. Null output: a device of the window.
    void RecalcLayout(CQVDC* output = nullptr);
    // WM_APP+2: the OLE items of the document are told about a change.
    void OnAppItemsChanged();
    // WM_APP+3: a finished job (1 double dummy, 0 play analysis); other kinds
    // are freed. Returns 0.
    int OnAppDdaResult(int kind, CViewJobResult* result);
    // Hands a finished job to the main view from any thread, without waiting:
    // it is delivered on the user-interface thread, or freed when there is no
    // view by then.
    static void PostAppDdaResult(int kind, std::unique_ptr<CViewJobResult> result);
    // View > Refresh.
    void OnViewRefresh();

    // ---- Layout ----
    // Prepares a layout for a render kind on an output (null layout: a new
    // one for the document's current board, the caller's to delete).
    static CLayoutContext* PrepareLayout(CQuorvelDoc& doc, CLayoutContext* layout, CQVDC* output, int kind);
    CLayoutContext* PrepareLayout(CLayoutContext* layout, CQVDC* output, int kind);
    CLayoutContext& GetScreenLayout() const { return *m_pLayout; }
    CPageList& GetPageList();
    CPageList* FindPageList() const { return m_pPageList.get(); }
    // Slots of the screen layout; null for a negative slot or past the last.
    CBoardData* GetBoardData(int slot) const;
    CBoardData* GetBoardData() const { return GetBoardData(m_nCurrentSlot); }
    // The view object of a section 0-8 of a slot; a section or slot out of
    // range throws CInvalidArgException.
    CBVObject& GetSectionObject(int section, CLayoutContext* layout, int slot);
    CBVObject& GetSectionObject(int section) { return GetSectionObject(section, nullptr, m_nCurrentSlot); }
    int FindPageSlot(const CPBNGame* game) const;
    void InvalidateObject(CLayoutContext& layout, CBVObject& object, const CRect& newRect);
    bool IsSeatHidden(int seat) const;
    bool IsNextToPlayShown(const CDrawText* dc) const;

    // ---- Glyph and rank strings ----
    void SetupGlyphStrings(CLayoutContext* layout);
    void BuildRankStrings();
    bool MatchGlyphString(QStringView text) const;
    // Draws (measures without an object) a text holding one suit or notrump
    // token at position (negative: searched); the total width and the line
    // height.
    CSize ReplaceSuitTokens(CDrawText& dc, CBVObject* object, CPoint position, const QString& text, int token,
                            bool separators);
    CSize PushDrawState(CBVObject* object, CDrawText& dc, int suit);
    int GetGlyphMode() const { return m_nGlyphMode; }
    const CGlyphs& GetGlyphs(int font) const;
    const QString& GetRankString(int i) const;
    // What the model's par texts use for a non-breaking space and a minus
    // in the current output.
    QString GetNonBreakingSpaceText() const;
    QString GetMinusText() const;
    // The base font size, horizontal resolution and zoom of a layout's
    // drawing context; false without a drawing context or base font.
    static bool GetLayoutMetrics(CLayoutContext& layout, int& fontSizeTenths, int& pixelsPerInch, double& zoom);

    // ---- XHTML board writer ----
    // The cards of the current trick by seat, as the card table shows them:
    // the suit letter (left out with omitSuit) and the rank ("10", the
    // translated J, Q, K, A); empty for a seat without a known card.
    static std::array<QString, 4> GetCurrentTrickLabels(CPBNGame& game, bool omitSuit);

    // ---- Page and board layout ----
    // The boards of one board slot laid out inside its slot rectangle.
    void LayoutBoard(CLayoutContext& layout);
    // Notes an object's rectangle in the layout's board extent.
    void NoteObjectExtent(CLayoutContext& layout, CBVObject& object);
    // The horizontal offset and height of the fixed sections up to a section
    // (commentaries float beside them).
    CSize GetFloatOffset(CLayoutContext& layout, int upToSection);
    // Whether no later section of the text's board is shown and the style
    // puts the board's closing element after it.
    bool IsLastShownSection(const CTextLayout& text);
    // The document font slot for a text: fixed pitch when asked or when the
    // board's tag is preformatted (tag -1: none).
    int GetTextFontSpec(int fontSlot, int tag, bool fixed);
    // Pagination helpers.
    int FindPage(int board);
    static bool GameHasVisibleContent(const CQuorvelDoc& doc, const CPBNGame& game);
    // The page holding a board: its index (-1 none), with the page's first
    // board, the board's slot and the page (-1, -1, null when none).
    int FindPage(int board, int& firstBoard, int& slot, const CPage** page);
    // The size of a board laid out alone at a render kind (printer kind:
    // printer pixels; screen kind: screen pixels at 100 %); the board's own
    // cache is not consulted. The index saves a search when known.
    CSize MeasureGame(CPBNGame& game, int kind, int index = -1);
    // The board laid out alone, measure only, at a render kind; its devices
    // are let go, its objects and extent kept.
    std::unique_ptr<CLayoutContext> LayoutGameAlone(CPBNGame& game, int kind, int index = -1, bool extentOnly = false);
    // The size flowing pagination uses: the board's cache at the printer
    // kind, measured when stale; with dealOnly a board without a shown deal
    // measures nothing.
    CSize MeasureBoard(int board, bool dealOnly);
    // The page content rectangle in printer pixels (flag 0x20000: the whole
    // physical page); empty, never inverted, when the margins leave no room.
    CRect GetContentRect(unsigned flags) const;
    // The area of a page's first board for the document's style.
    CRect GetFirstColumnRect(CLayoutContext& layout);
    // Gutters and guides: the pen, one line (layout units), the column
    // gutters across a rectangle, whether a kind of gutter shows, the
    // outline of a rectangle and the margin guide.
    CPen CreateGutterPen(CLayoutContext& layout);
    void DrawGutterLine(CLayoutContext& layout, const CPen& pen, int x, int y, int dx, int dy);
    void DrawColumnGutters(CLayoutContext& layout, const CPen& pen, const CRect& rect);
    bool ShowGutterLine(const CDrawText* dc, bool vertical);
    void DrawRectOutline(CLayoutContext& layout, const CRect& rect, bool map);
    void DrawMarginGuide(CLayoutContext& layout);
    // Page-layout flags: the board alone, the whole physical page (PDF).
    enum : unsigned { LAYOUT_BOARD_ALONE = 0x80000000u, LAYOUT_PHYSICAL_PAGE = 0x20000u };
    // The flags and the layout of the page layout in progress.
    unsigned m_nLayoutFlags = 0;
    CLayoutContext* m_pActiveLayout = nullptr;
    // The scroll sizes last given to the window.
    CSize m_sizeScroll{-1, -1};
    // Print runs: a board's overflow is reported once per run (the board's
    // m_nPrintWarnStamp holds the run it was reported in).
    int m_nPrintRun = 1;

    // ---- Diagram and hands ----
    void LayoutHand(CLayoutContext& layout, int singleSuit, int& width, int& cardTableWidth);
    // The room of each suit line of a hand (spades to clubs; 0: any): a wider
    // line is drawn alone in a smaller font.
    struct CSuitLines
    {
        int room[4] = {};
    };
    void LayoutHandSuits(CSize& size, bool draw, bool setRects, int suit, CLayoutContext& layout, int x, int y,
                         int seat, const CSuitLines* lines = nullptr);
    void LayoutSuitRow(CSize& size, bool draw, bool setRects, CLayoutContext& layout, int x, int y, int suit,
                       int symbolGap, CBVObject& suitObject);
    std::uint32_t GetCardColor(CLayoutContext& layout, int seat, int suit, QStringView card);
    void LayoutDiagram(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int singleSuit);
    void LayoutCurtainHeader(CSize& size, bool draw, CLayoutContext& layout, int column, int x, int& outX,
                             int& outY);
    int GetSeatToPlay(CLayoutContext& layout);
    static void InvalidateDiagramCard(int card);
    // The card table: returns the width taken. With `labelInk`, where the
    // ink of each seat's label (its letter or its card of the trick) lies
    // when drawn; empty for a seat without one.
    int LayoutCardTable(bool draw, unsigned flags, CLayoutContext& layout, int x, int y,
                        std::array<CRect, 4>* labelInk = nullptr);

    // ---- Auction and play ----
    // What an auction block shows that stays while its font is fitted to
    // its room: the players' names, the first call's column and each call's
    // cell text (a call with a note reference or a suffix is measured as its
    // cell). Read once per board; valid while the board's tags stay.
    struct CAuctionTexts
    {
        QString m_names[4];
        bool m_bAnyName = false;
        int m_nFirstColumn = 0;
        int m_nCalls = 0;
        // Per call: its index into m_texts, or -1 for a call measured as its
        // whole cell.
        std::vector<int> m_callText;
        std::vector<QString> m_texts;
    };
    // The auction block's column places and widths at the drawing context's
    // font, and how far its header, names and calls reach from x.
    struct CAuctionColumns
    {
        int m_columnX[4] = {};
        int m_nameWidths[4] = {};
        std::vector<int> m_callWidths;
        int m_nReach = 0;
        // Where and in which font they were measured (no font: not measured):
        // a block laid out in that font and drawing nothing takes them as
        // they stand, moved to its own x.
        int m_nMeasuredX = 0;
        const CFontSpec* m_pMeasuredFont = nullptr;
        int m_nMeasuredSize = 0;
    };
    // `measured`: the block's columns as last measured, when there is such a
    // measure (see CAuctionColumns).
    void LayoutAuctionBlock(CSize& size, bool draw, CLayoutContext& layout, int x, int y,
                            const CAuctionTexts* texts = nullptr, const CAuctionColumns* measured = nullptr);
    // False when the board shows no auction block (no calls).
    bool GetAuctionTexts(CAuctionTexts& texts);
    // The block's width at the drawing context's font from its header, names
    // and calls alone: the notes below them are laid out only by
    // LayoutAuctionBlock. Stores the reach and the column places in the
    // slot's record as LayoutAuctionBlock does.
    // `keep`, when given, receives the columns measured.
    int MeasureAuctionReach(CLayoutContext& layout, int x, int y, const CAuctionTexts& texts,
                            CAuctionColumns* keep = nullptr);
    void MeasureAuctionColumns(CLayoutContext& layout, int x, int y, const CAuctionTexts& texts,
                               CAuctionColumns& columns);
    void LayoutCallOrCard(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int tag, int token,
                          int& width, CBVObject* parent, int omitSuit);
    void DrawCallText(CSize& size, bool draw, CDrawText& dc, const QString& text);
    // The call and declarer as one text; suitPos gets the suit symbol's place
    // (-1 none).
    void FormatCall(QString& text, int* suitPos, QStringView call, QStringView declarer, bool shortForm);
    void FormatContract(QString& text, const CPBNGame* game = nullptr);
    void LayoutNote(bool draw, CLayoutContext& layout, int tag, int x, int y, CBVObject* parent, int note);
    static QString FormatNoteText(const QString& note);
    void LayoutPlay(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int* columnWidths);
    void LayoutCardText(CSize& size, bool draw, CDrawText& dc, QStringView card, int omitSuit);
    QString FormatCardText(QStringView card, bool* noSuit);
    void LayoutOpeningLead(CSize& size, CLayoutContext& layout, int x, int y);
    // One row of the play record at the walker's draw position (x in
    // m_nDrawValues[0], line top in m_nDrawValues[1]); the drawn card widths
    // go into m_nRowValues by display column, the column widths grow.
    void LayoutTrickRow(bool draw, CTrickIterator& trick);
    // Whether suit symbols take their colours in the output the drawing
    // context draws on.
    bool UsesSuitColors(const CDrawText& dc) const;

    // ---- Results, score table, double dummy ----
    // One displayed column of a score table: the known column it shows
    // (0-12 of the score-table column set), its two header lines (null:
    // none; never translated), its width in characters (0: as wide as its
    // cells), its alignment and its flags. The list ends with column 13.
    enum : int { ST_ALIGN_NONE = 0, ST_ALIGN_LEFT = 1, ST_ALIGN_RIGHT = 2, ST_ALIGN_CENTER = 3 };
    enum : unsigned {
        STCOL_GROUP_START = 0x10,   // starts a group: the columns up to the next start
        STCOL_NEVER_SHOWN = 0x20,   // folded into another column, never shown on its own
    };
    struct CScoreTableColumn
    {
        int m_nColumn;
        const char* m_pszHeader[2];
        int m_nWidth;
        int m_nAlign;
        unsigned m_nFlags;
    };
    // Where the 13 known columns sit in one table (-1: not there) and whether
    // any row holds something in them.
    struct CScoreColumnMap
    {
        std::array<int, 13> m_nPos{};
        std::array<bool, 13> m_bHasData{};
    };
    // The displayed columns, left to right, ended by an entry for column 13.
    static const CScoreTableColumn* GetScoreTableColumns();
    // The first column of the known column's group that the table holds, -1
    // when it holds none; -1 too for a column that is never shown.
    static int FindScoreTableColumn(int column, const CScoreColumnMap& map);

    // The results line of the current board: the result and the score.
    void FormatResultLine(QString& text);
    // A Result cell against the contract's level: tricks over the book when
    // made, else the minus sign of the font slot and the undertricks. Empty
    // for level 0 and for tricks that are no number.
    QString FormatResultNumber(int fontSlot, QStringView tricks, int level);
    bool HasScoreTable(const CPBNGame* game = nullptr);
    // Reads the current board's ScoreTable with the columns of its effective
    // specification and finds the known columns; false when it has no rows.
    bool LoadScoreTable(CPBNTable& table, CScoreColumnMap& map);
    // The rows of a table as loaded (at least one column).
    static int GetScoreTableRowCount(const CPBNTable& table);
    // The names cell of a row: pair numbers and names of both sides.
    void FormatScoreTableNames(QString& text, const CPBNTable& table, const CScoreColumnMap& map, int row,
                               bool leadingBlank);
    // The text of one cell of a displayed column; returns the position of
    // its suit letter (-1: none). level is the row's contract level, taken
    // from the row's own Contract cell.
    int FormatScoreTableCell(QString& text, int fontSlot, const CPBNTable& table, int row,
                             const CScoreTableColumn& column, const CScoreColumnMap& map, int& level);
    // The same in two steps for a writer of whole rows: the row's level once,
    // then each cell against it.
    static int GetScoreTableRowLevel(const CPBNTable& table, const CScoreColumnMap& map, int row);
    int FormatScoreTableRowCell(QString& text, int fontSlot, const CPBNTable& table, int row,
                                const CScoreTableColumn& column, const CScoreColumnMap& map, int level);
    // A score table's column widths in layout units, which do not depend on
    // where the table goes. A layout given them empty fills them; a later
    // layout of the same board's table on the same drawing context takes
    // them instead of measuring the cells again. The caller keeps them only
    // while the table, its options and its fonts stay as they are (the
    // measuring and the placing of one board's table).
    struct CScoreTableWidths
    {
        const CPBNGame* m_pGame = nullptr;
        const CDrawText* m_pDrawText = nullptr;
        int m_nRows = -1;
        int m_nFontSlot = -1;
        std::vector<int> m_natural;     // each shown column as wide as it asks
        std::vector<int> m_least;       // the least each keeps, once worked out
    };
    void LayoutScoreTable(CSize& size, CLayoutContext& layout, int x, int y, CScoreTableWidths* widths = nullptr);
    void LayoutDdaTable(CSize& size, bool draw, CLayoutContext& layout, int x, int y);
    // Whether the names cells put the Section letter before pair numbers:
    // the document's score tables span several sections.
    bool m_bScoreSections = false;

    // Page furniture: the text of a page-footer field with its %-codes
    // expanded (layout null: page 1 of 1). The result is commentary markup.
    void ExpandFooterField(QString& result, CLayoutContext* layout, int kind, int position);
    // The smallest size FitFontToWidth gives, in tenths of a point.
    enum : int { FIT_FONT_FLOOR = 10 };
    // Fits a text to a width on the drawing context's output: from the font's
    // size x scale in whole points down a point at a time while the text is
    // wider, never below the floor; then up a tenth at a time while it still
    // fits and stays below the start. Returns that size in tenths; the font
    // (a copy: its owner is not told) keeps the whole points at or below it.
    static int FitFontToWidth(CDrawText& dc, CFontSpec& font, const QString& text, int width, double scale);
    // The width of a text in a font of a size (tenths of a point) on the
    // drawing context's output device, zoom included.
    static int MeasureTextAtSize(CDrawText& dc, const CFontSpec& font, QStringView text, int tenths);

    // ---- Page furniture: header, footer, title box, statistics, final text ----
    // The page header above the content: the Event of the page's first board
    // (or the last one before it) when the PageHeader option is on.
    void LayoutPageHeader(CLayoutContext& layout);
    // The three footer fields below the content; their union is the
    // PageFooter object.
    void LayoutPageFooter(CLayoutContext& layout);
    // One footer field (position 0 left, 1 centred, 2 right) of the page's
    // footer kind, drawn below the layout rectangle; its device rectangle,
    // empty for an empty field.
    void LayoutFooterField(CRect& result, CLayoutContext& layout, int position);
    // The footer kind of a layout's page: the first page's own, odd or even
    // pages', or the one for all pages.
    int GetFooterKind(const CLayoutContext& layout) const;
    // The pages of the pagination a layout belongs to (1 at least).
    int GetPageCount(const CLayoutContext& layout) const;
    // The screen page's header layout when it shows this board's Event.
    CTextLayout* GetPageHeaderLayout(const CPBNGame* game);
    // Hand-record title box in the top-left two cells; with the statistics
    // in the title area only the set and page lines and the credit line.
    void LayoutTitleBox(CLayoutContext& layout, bool statisticsAtTitle);
    // Draws the title logo (80 screen pixels square, scaled) at the top-left
    // (or top-right) of remainder, moved by the offsets; logo gets its
    // device rectangle and remainder loses the logo's column.
    void DrawTitleLogo(CLayoutContext& layout, bool rightAligned, CRect& logo, CRect& remainder, int xOffset,
                       int yOffset);
    // "<b>" + event, and with a date the separator and the translated date:
    // the same-line separator when a title-box text follows, else a line break.
    void FormatTitleLine(QString& result, const QString& sameLineSeparator);
    // "Printed using Quorvel (...)" in the hand-record font at 0.8 of its
    // size, fitted between left and right, at a baseline (device units).
    void DrawCreditLine(CLayoutContext& layout, int left, int right, int baseline, bool rightAligned);
    static QString GetCreditLineText();
    // The deal statistics box in a device rectangle (not when measuring).
    void LayoutStatistics(CLayoutContext& layout, bool present, const CRect& rect);
    // One deal statistic (row 0-4, seat 0-3 N E S W) as the box shows it.
    QString FormatStatistic(int row, int seat);
    // A page-level print diagnostic (1 header, 2 last-page text, 3 footer
    // clipped) of a printed page, recorded once per page.
    void NotePageDiag(CLayoutContext& layout, int kind);
    // Notes, once per print run, that the margins leave no room on the
    // paper; whether that was noted.
    void NoteNoRoom(CLayoutContext& layout);
    bool HasNoRoomDiag() const;

    // ---- Event, label and commentary ----
    QString FormatBoardNumber(bool spell);
    QString FormatDealer();
    QString FormatVulnerability();
    // corner, when given, receives the part of the header that sits at
    // (x, y) in the diagram's top-left corner: the whole header, except in
    // the two-up style, whose repeated number lies at the slot's right edge.
    void LayoutBoardHeader(CSize& size, bool draw, CLayoutContext& layout, int x, int y, CBVObject& header,
                           int seat, CRect* corner = nullptr);
    static int CurrentLineHeight(CDrawText& dc);
    void LayoutCommentary(CLayoutContext& layout, int x, int section, int indentWidth, int indentHeight);
    void LayoutCommentarySection(CSize& size, CLayoutContext& layout, int x, int y, int section, int indentWidth,
                                 int indentHeight);
    int GetSectionFontIndex(int section);
    static QString GetSectionName(unsigned displayBit);
    bool SectionHasContent(const CPBNGame* game, unsigned displayBit);
    bool ShowHideMarker(CLayoutContext& layout, int x, int y, unsigned displayBit);
    const CShowHide* FindShowHideAt(const CRect& rect, CLayoutContext& layout);
    void DrawShowHideMarkers(CLayoutContext& layout);
    // Builds a text layout for a drawing context (null: the view's screen
    // context) unless it is still valid there: wrapped at the context's
    // available width from x on, in the section's font (or the font given,
    // which the caller keeps while it draws the text). The markup is copied
    // into the layout only when it differs from the layout's text.
    void LayoutTextBlock(CLayoutContext* layout, int x, CTextLayout& text, int fontSlot, QStringView markup,
                         int section, int centringWidth = 0, int indentWidth = 0, int indentHeight = 0,
                         CFontSpec* font = nullptr);
    // A drawing context that measures on the screen in a document font slot
    // (the hand-record and fixed-pitch substitutions made), with the page
    // context's printer resolution and text width.
    std::unique_ptr<CDrawText> NewMeasureDrawText(int fontSlot, CLayoutContext* layout, int section);
    // The document font slot a text of a section is drawn in.
    int GetTextBlockFontSlot(int fontSlot, int section);
    // What a text layout takes from the document and the view: justification,
    // paragraph indent, suit spacing of its font slot, rank and notrump words.
    void PrepareTextEnv(CTextLayoutState& state, int fontSlot, int section, bool preformatted);
    // Lays a text field out again after an outside change, for the current
    // printer; and its plain text as the view shows it.
    void RefreshCommentaryField(CTextLayout& text);
    QString GetCommentaryPlainText(CPBNGame& game, int group);
    // A commentary section's text in its stored markup form, balanced and
    // normalised as a layout of it gives it back (GetText with the flags),
    // parsed without being measured: the board's own layout is left alone.
    QString GetCommentaryMarkup(CPBNGame& game, int section, int flags);
    // The same markup handed to sink in pieces as it is made (at most 32k
    // characters each, never ending between the halves of a surrogate
    // pair): a long commentary is never held whole a second time.
    void WriteCommentaryMarkup(CPBNGame& game, int section, int flags, const std::function<void(QStringView)>& sink);
    // A layout's text with one character per record (positions are record
    // indices), laid out first when it has no records. Null for a tag field
    // (Event, a player's name) that was never laid out: its stored value
    // reads the same.
    QString GetLayoutPlainText(CTextLayout& text);

    // ---- Members the interaction, pagination and layout code fill ----
    // Pagination into the page list.
    virtual void Paginate();
    // Lays out the layout's page (flags: LAYOUT_MEASURE).
    virtual void LayoutPage(CLayoutContext& layout, unsigned flags);
    virtual void FitZoomToScreen(bool fit);
    virtual void HideHoverPopup();
    virtual bool GetCurrentBoardRect(CRect& rect);
    // Scrolls so that the rectangle (page coordinates, else client) is in
    // view; its top-left wins when it is larger than the window.
    virtual void ScrollRectIntoView(const CRect& rect, bool pageCoordinates = true);
    // The scroll position that shows a point: the current one moved by how
    // far the point lies outside the client area on each axis with a bar.
    void GetScrollToShow(CPoint point, bool pageCoordinates, CPoint& scrollPos);
    // Notes a changed scroll position and arms the recovery save.
    virtual void NoteScrollPosition();
    // The window's timers as they fire; the recovery save's timer makes the
    // save that a change armed.
    enum : int { IDT_RECOVERY_SAVE = 3 };
    virtual void OnTimer(int id);
    CPoint m_ptScrollNoted;
    virtual void InvalidateSection(int section, bool changedPartOnly);
    virtual void InvalidateSelection();
    virtual void InvalidateShowHide();
    virtual void InvalidatePageHeader();
    virtual void InvalidatePageFooter();
    virtual void InvalidateTitleBox();
    virtual void RelayoutTextBlock(CTextLayout& layout);
    virtual void RecheckPageSpelling();
    virtual void RefreshCharMapFont();
    virtual void UpdateSpellingStatus();
    virtual void UpdateCaret();
    virtual void BuildSelectionRegion();
    // Tells the document's board items that its content changed.
    virtual void UpdateServerItems();
    // Loads the title logo named by the document.
    void LoadTitleLogo();

    // ---- Printing, print preview and Save As PDF ----
    // Commands of the File and Debug menus that printing answers.
    enum : int {
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_DIRECT = 57608,
        ID_FILE_PRINT_PREVIEW = 57609,
        ID_FILE_SAVE_AS_PDF = 32980,
        ID_DEBUG_NO_PDF_EMBED = 32982,
        ID_DEBUG_NO_PDF_SUBSET = 32983,
        ID_DEBUG_NO_PDF_SUBSTITUTE = 33079,
        ID_DEBUG_EMBED_OPENTYPE_AS_TRUETYPE = 33112,
    };
    CPrintHost& GetPrintHost() const { return *m_pPrintHost; }
    // Gives the view its printer; null goes back to the one without a printer.
    void SetPrintHost(std::unique_ptr<CPrintHost> host);
    // The print protocol: prepare (0: nothing is printed), begin, each page
    // (the device prepared, then printed), end.
    bool OnPreparePrinting(CPrintInfo& info);
    void OnBeginPrinting(CQVDC& dc, CPrintInfo& info);
    void OnPrepareDC(CQVDC& dc, CPrintInfo* info);
    void OnPrint(CQVDC& dc, CPrintInfo& info);
    void OnEndPrinting(CQVDC& dc, CPrintInfo& info);
    // Lays out the print information's current page into an output.
    void PrintPage(CQVDC& output, CPrintInfo& info);
    // File > Print (direct: the selected printer, without the dialog): the
    // print loop over the chosen pages. False when nothing was printed.
    bool OnFilePrint(bool direct = false);
    // ---- Printing: the print loop of a run the caller describes ----
    // (a preview paints through it with m_bPreview set, so that no dialog is
    // shown and no printer setting is saved). False when not every page
    // printed.
    bool RunPrintJob(CPrintInfo& info);
    // File > Save As PDF: asks for the file, then exports.
    void OnFileSaveAsPdf();
    // Writes the whole document as a PDF file; false on any failure, which
    // has been reported once, with the file as it was before.
    bool ExportPdf(const QString& path);
    // Print, Print Preview and Save As PDF: a document with boards and a
    // printer (Save As PDF: the virtual printer will do).
    void OnUpdateFilePrint(CCmdUI& cmdUI);
    // The Debug menu's PDF font toggles: the command flips its view flag and
    // stores the new state; the update handler checks the item while set.
    void OnDebugPdfToggle(int id);
    void OnUpdateDebugPdfToggle(CCmdUI& cmdUI);
    // The text shown after a run when the layout overflowed: the heading and
    // one line per distinct diagnostic; empty without any.
    QString FormatPrintDiagnostics() const;
    // ---- One board alone: OLE items and pictures ----
    // The board's size for an OLE item, in screen pixels.
    CSize GetServerItemExtent(CPBNGame& game);
    // Draws a board as an OLE item on a device; its size in HIMETRIC.
    CSize DrawServerItem(CQVDC& dc, CPBNGame& game);
    // Renders the current board into a picture at a zoom, with margins in
    // picture pixels around it.
    void RenderBoardToDCZoom(QImage& image, int zoom, bool antialias, int marginX, int marginY);
    // A board's item picture as PNG at dpi dots per inch on white, its
    // physical size the item's extent; the size drawn in HIMETRIC.
    void RenderServerItemPicture(CPBNGame& game, int dpi, QByteArray& png, CSize& himetric);
    // Runs render set up for clipboard output (picture rendering, clipboard
    // colours), then gives back the flags, the output mode and the current
    // board and lays the view out again, however render ends.
    bool RenderForClipboard(const std::function<bool()>& render);
    // ---- View commands ----
    // The view's output state for a copy to the clipboard: picture
    // rendering and the clipboard's colours, switched on by SaveRenderState
    // and given back, as it was before, by RestoreRenderState.
    struct CRenderState
    {
        std::uint32_t m_viewFlags = 0;
        int m_nOutputMode = OUTPUT_SCREEN;
    };
    CRenderState SaveRenderState();
    void RestoreRenderState(const CRenderState& saved);

    // ---- Board > Cut, Copy and Copy Partial ----
    enum : int { ID_BOARD_CUT = 32824, ID_BOARD_COPY = 32825, ID_BOARD_COPY_PARTIAL = 32990 };
    // Copy puts the current board on the clipboard; Cut then deletes it as
    // one undo step, and only when the copy was made.
    void OnBoardCopy();
    void OnBoardCut();
    // Copy Partial asks which parts of the current board to copy and puts a
    // board of only those parts on the clipboard; the document is unchanged.
    // Commentary alone goes as one rich text instead of a board.
    void OnBoardCopyPartial();
    // The event text and the four commentaries of a board, laid out and
    // joined by blank lines into one text, on the clipboard in each text
    // format; false when no format could be made.
    bool CopyCommentaryText(CPBNGame& board);
    // A range of a laid-out text in a clipboard format (text/x-qvtext,
    // text/rtf, text/html, text/plain); false when it has no such form.
    bool RenderTextData(const CTextLayoutState& state, int first, int end, const QString& format,
                        QByteArray& bytes);
    // Bytes of a text's private form made into a format's data. The view
    // passes the text formats through; HTML takes the editing view's writer.
    virtual bool RenderSelectionData(const QByteArray& privateText, const QString& format, QByteArray& bytes);
    // Enabled while the document has a current board.
    void OnUpdateHaveGame(CCmdUI& cmdUI);
    // ---- XHTML pages ----
    // The page writers live above the view; the app installs them here and
    // these members are the view's thin calls into them. Without them the
    // commands do nothing and report failure.
    struct CHtmlCommands
    {
        std::function<void(CQuorvelView&)> saveAsHtml;
        std::function<void(CQuorvelView&)> displayInBrowser;
        std::function<bool(CQuorvelView&, const QString&, QFile*)> saveHtmlFile;
        std::function<bool(CQuorvelView&, QFile&)> openHtmlBoilerplate;
        // The clipboard's writers.
        std::function<void(CQuorvelView&, CTextStore&)> writeBoardText;
        std::function<void(CQuorvelView&, CTextStore&)> writeHtmlOptionsComment;
        std::function<bool(CQuorvelView&, CTextStore&, const std::vector<CPBNGame*>&, int)> writeHtmlDocument;
        std::function<bool(CQuorvelView&, const std::vector<CPBNGame*>&, int, QByteArray&)> writeHtmlFragment;
        std::function<void(CQuorvelView&, std::vector<CPBNGame*>&)> collectVisibleGames;
    };
    CHtmlCommands m_htmlCommands;
    void OnFileSaveAsHtml()
    {
        if (m_htmlCommands.saveAsHtml)
            m_htmlCommands.saveAsHtml(*this);
    }
    void OnFileDisplayInBrowser()
    {
        if (m_htmlCommands.displayInBrowser)
            m_htmlCommands.displayInBrowser(*this);
    }
    bool SaveHtmlFile(const QString& path, QFile* boilerplate)
    {
        return m_htmlCommands.saveHtmlFile && m_htmlCommands.saveHtmlFile(*this, path, boilerplate);
    }
    bool OpenHtmlBoilerplate(QFile& file)
    {
        return m_htmlCommands.openHtmlBoilerplate && m_htmlCommands.openHtmlBoilerplate(*this, file);
    }
    // The current board as plain text; the page's options comment; the HTML
    // of the boards (the page writer's flags); the clipboard's HTML fragment
    // of the boards, html the page between StartHTML and EndHTML; the boards
    // with visible content. False when the writers are not installed.
    bool WriteBoardText(CTextStore& store)
    {
        if (!m_htmlCommands.writeBoardText)
            return false;
        m_htmlCommands.writeBoardText(*this, store);
        return true;
    }
    bool WriteHtmlOptionsComment(CTextStore& store)
    {
        if (!m_htmlCommands.writeHtmlOptionsComment)
            return false;
        m_htmlCommands.writeHtmlOptionsComment(*this, store);
        return true;
    }
    bool WriteHtmlDocument(CTextStore& store, const std::vector<CPBNGame*>& boards, int flags)
    {
        return m_htmlCommands.writeHtmlDocument && m_htmlCommands.writeHtmlDocument(*this, store, boards, flags);
    }
    bool WriteHtmlFragment(const std::vector<CPBNGame*>& boards, int flags, QByteArray& html)
    {
        return m_htmlCommands.writeHtmlFragment && m_htmlCommands.writeHtmlFragment(*this, boards, flags, html);
    }
    bool CollectVisibleGames(std::vector<CPBNGame*>& boards)
    {
        if (!m_htmlCommands.collectVisibleGames)
            return false;
        m_htmlCommands.collectVisibleGames(*this, boards);
        return true;
    }
    // Save As HTML, Display in Web Browser and Validate HTML need a board.
    void OnUpdateHtmlOutput(CCmdUI& cmdUI) const;

    // ---- Members ----
    QImage m_logo;
    QString m_strLogoPath;
    std::array<QString, 6> m_strFontDash;
    std::array<QString, 6> m_strFontMinus;
    std::array<QString, 6> m_strFontSeparator;
    std::array<CGlyphs, 6> m_glyphs;
    std::array<QString, RANK_STRING_COUNT> m_strRanks;
    QRegion m_updateRegion;
    QRegion m_selectionRegion;
    int m_nCachedIndex[3] = {-1, -1, -1};
    int m_nLastPaintedBoard = -1;
    int m_nPrevPaintedBoard = -1;
    // The type names (static texts) of the objects reaching furthest out
    // on each side of the board's extent.
    const char* m_pszExtremeObject[4] = {"", "", "", ""};
    CTextSelection m_selection;
    CTextSelection m_dragAnchor;
    int m_nScreenDpiX = 96;
    int m_nScreenDpiY = 96;
    int m_nZoom = 100;
    std::uint32_t m_viewFlags = 0;
    bool m_bColor[3] = {true, true, true};
    int m_nOutputMode = OUTPUT_SCREEN;
    CPrintInfo* m_pPrintInfo = nullptr;
    int m_nCurrentSlot = -1;
    int m_nCursor = CViewWindow::CURSOR_ARROW;
    int m_nNextToPlay = 0;
    std::unique_ptr<QObject> m_pHoverPopup;
    std::unique_ptr<QObject> m_pDDPopup;
    // The current board is to be scrolled into view after the next layout.
    bool m_bScrollToBoard = false;
    int m_nGlyphMode = 0;
    int m_nHoverIndex = -1;         // the remembered hover item
    // The printer the view prints on.
    std::unique_ptr<CPrintHost> m_pPrintHost = std::make_unique<CPrintHost>();

private:
    // Draws the page once (the paint's drawing step).
    void DrawPage(CQVDC& dc);
    // Clears the current board's measured sizes.
    void ClearMeasuredSizes(CPBNGame& game);
    // Binds a table to the current board's ScoreTable and finds the known
    // columns, as LoadScoreTable does, without looking which hold data.
    bool BindScoreTable(CPBNTable& table, CScoreColumnMap& map);

    CQuorvelDoc& m_doc;
    std::unique_ptr<CViewWindow> m_pWindow;
    bool m_bPagesOnDemand = false;
    // Whether screen layouts of long commentaries may stop at the first
    // pages (from the initial update until the rest is laid out), and
    // whether the rest's layout waits for the next turn of the event loop.
    bool m_bLazyText = false;
    bool m_bFirstPagesFirst = true;
    bool m_bCompletionQueued = false;
    bool m_bCompleting = false;
    int m_nPageFirstBoard = -1;     // first board of the page last shown
    std::unique_ptr<CPageList> m_pPageList;
    // The last flowing pagination: its settings and, per board, the height
    // it used, the walk's state before the board and the board's place. The
    // pages follow from these alone, so the next pagination walks again only
    // from the first board whose height changed, until the walk meets its
    // old state again.
    struct CFlowState
    {
        int page = 0;
        int column = 0;
        int used = 0;
        bool placed = false;        // a board is on the page already
        bool operator==(const CFlowState&) const = default;
    };
    struct CFlowPlace
    {
        int page = 0;
        int column = 0;
    };
    struct CFlowRecord
    {
        bool valid = false;
        int available = 0;
        int columns = 0;
        int gap = 0;
        int halfGap = 0;
        bool dealOnly = false;
        std::vector<int> heights;
        std::vector<CFlowState> before;     // one more than the boards: the end state
        std::vector<CFlowPlace> places;
    };
    CFlowRecord m_flow;
    // Which board a pagination record holds at each place, every board it
    // holds, and how far it followed the notes of changed sizes and tags and
    // of changes to the document's list (none followed yet: the whole list
    // is compared): the next pagination reads again only the boards that
    // moved or changed.
    struct CBoardTrack
    {
        std::vector<const CPBNGame*> games;
        std::unordered_set<const CPBNGame*> known;
        std::uint64_t measureEpoch = 0;
        std::uint64_t tagEpoch = 0;
        std::uint64_t listEpoch = UINT64_MAX;
    };
    CBoardTrack m_flowTrack;
    // The measuring context a text block was last laid out with: the next
    // one is made anew in its place, not allocated, as every block of every
    // board measured takes one.
    std::unique_ptr<CDrawText> m_pSpareMeasureText;
    // The last pagination of the hand-record style: whether each board has
    // content to show there.
    struct CCellRecord
    {
        bool valid = false;
        std::vector<char> visible;
        std::size_t shown = 0;      // the boards with content: the pages' boards
        CBoardTrack track;
    };
    CCellRecord m_cells;
    void PaginateCells(CPageList& list, int n, bool wasValid);
    // The last pagination of a style with a fixed number of boards a page:
    // the styles and the number of boards it paginated (style -1: none).
    // Pages of that many boards hold the same boards however many follow,
    // so boards added or removed leave the full pages before them alone.
    struct CFixedRecord
    {
        int style = -1;
        int docStyle = -1;
        int count = 0;
        int perPage = 1;
    };
    CFixedRecord m_fixed;
    // What the dash and minus of each document font were last probed with: a layout
    // probes again only when a font or the output's resolution, zoom or
    // smoothing changed.
    struct CDashProbe
    {
        bool valid = false;
        int dpiX = 0;
        int dpiY = 0;
        double zoom = 0;
        bool noAntialias = false;
        std::array<QString, 6> faces;
        std::array<std::array<int, 3>, 6> fonts{};     // size, weight, style
    };
    CDashProbe m_dashProbe;
    std::unique_ptr<CLayoutContext> m_pLayout;
    // The score-table column specification bound last, with its columns and
    // the known columns' places: boards mostly share one, then read once.
    QString m_strScoreSpec;
    std::shared_ptr<const CPBNTable> m_pScoreSpecTable;
    std::array<int, 13> m_nScoreSpecPos{};
};
