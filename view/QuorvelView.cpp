/*
 * Lays out and paints the pages of a board document, keeps them in step with changes, and copies
 * boards or their commentary to the clipboard. A change reaches OnUpdate as hint bits; it drops
 * stale measurements, makes the pages again where needed, finds the page and slot of the current
 * board, has RecalcLayout measure it and then invalidates the window. OnPaint later draws the same
 * layout context. That context, the page list and m_viewFlags carry state between these steps, so
 * their order matters. Long commentaries may first be laid out in part, and a queued
 * CompletePartialLayouts finishes them after painting.
 */
#include "view/QuorvelView.h"
#include "model/MeasuredSizes.h"
#include "view/ViewBorrow.h"

#include "document/CmdUI.h"
#include "document/AppServices.h"
#include "document/DataSource.h"
#include "document/DialogHost.h"
#include "document/PartialBoard.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "view/DrawText.h"
#include "view/ViewTextHelpers.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <algorithm>
#include <climits>

// Set at the end of the constructor and cleared by the destructor. Queued job results look here on
// arrival to learn whether there is still a view to take them.
CQuorvelView* g_pView = nullptr;

CViewJobResult::~CViewJobResult() = default;

CViewWindow::~CViewWindow() = default;

CRect CViewWindow::GetClientRect()
{
    // One page at 100 %: the printer's physical page at the screen's resolution.
    CPrinterHost& printer = CPrinterHost::Current();
    const CPrinterMetrics metrics = printer.GetPrinterMetrics();
    const CDpi screen = printer.GetScreenDPI();
    // Scales printer dots to screen dots: 5100 dots at 600 dpi on a 96 dpi screen give 5100 * 96 /
    // 600 = 816.
    const int width = MulDiv(metrics.physWidth, screen.x, metrics.dpiX);
    const int height = MulDiv(metrics.physHeight, screen.y, metrics.dpiY);
    // A negative size becomes 0, so the rectangle may be empty but never inverted.
    return CRect{0, 0, std::max(width, 0), std::max(height, 0)};
}

namespace {

// The length of the board's text a selection is in: a commentary's is found
// without making the text, which a long commentary would copy whole.
qsizetype SelectionTextLength(const CPBNGame& game, const CTextSelection& selection)
{
    // The four commentary sections map to groups 0 to 3. Any other section takes the default
    // branch, which does build the text to count it.
    int group = -1;
    switch (selection.m_nSection) {
    case SECTION_EVENT_COMMENTARY: group = 0; break;
    case SECTION_DIAGRAM_COMMENTARY: group = 1; break;
    case SECTION_AUCTION_COMMENTARY: group = 2; break;
    case SECTION_FINAL_COMMENTARY: group = 3; break;
    default: return game.GetSelectionText(selection).size();
    }
    return ViewText::GroupCommentaryView(game, group).size();
}

const QString kSettings = QStringLiteral("Settings");
const QString kDebug = QStringLiteral("Debug");

// Any nonzero number counts as on, so a stored 2 reads the same as 1.
bool ProfileOn(const QString& section, const char* name, int defaultValue)
{
    return CProfile::GetInt(section, QString::fromLatin1(name), defaultValue) != 0;
}



// QRegion takes a width and a height here, so the rectangle's right and bottom edges lie just
// outside the region.
QRegion ToRegion(const CRect& rect)
{
    return QRegion(rect.left, rect.top, rect.Width(), rect.Height());
}

} // namespace

// Starts with a plain CViewWindow, so m_pWindow can be used without a null test before SetWindow
// is called. The settings below are read once, here.
CQuorvelView::CQuorvelView(CQuorvelDoc& doc, QObject* parent)
    : QObject(parent), m_doc(doc), m_pWindow(std::make_unique<CViewWindow>())
{
    m_bColor[OUTPUT_SCREEN] = ProfileOn(kSettings, "ViewColorScreen", 1);
    m_bColor[OUTPUT_PRINTER] = ProfileOn(kSettings, "ViewColorPrinter", 1);
    m_bColor[OUTPUT_CLIPBOARD] = ProfileOn(kSettings, "ViewColorClipboard", 1);
    if (ProfileOn(kSettings, "NoPdfEmbed", 0))
        m_viewFlags |= VF_NO_PDF_EMBED;
    if (ProfileOn(kSettings, "NoPdfSubset", 0))
        m_viewFlags |= VF_NO_PDF_SUBSET;
    if (ProfileOn(kSettings, "NoPdfSubstitute", 1))
        m_viewFlags |= VF_NO_PDF_SUBSTITUTE;
    if (ProfileOn(kSettings, "EmbedOpenTypeAsTrueType", 1))
        m_viewFlags |= VF_EMBED_OPENTYPE;
    // Zero is the stored form of fit-to-screen and sets a flag, while m_nZoom still gets a usable
    // 100. Otherwise 10 and 1000 are kept, and 9 or 1001 falls back to 100.
    const int zoom = CProfile::GetInt(kSettings, QStringLiteral("Zoom"), 100);
    if (zoom == 0) {
        m_viewFlags |= VF_ZOOM_FIT;
        m_nZoom = 100;
    } else {
        // A stored zoom the view cannot show reads as 100 %.
        m_nZoom = zoom >= 10 && zoom <= 1000 ? zoom : 100;
    }
    if (ProfileOn(kDebug, "BoxViewObjects", 0))
        m_viewFlags |= VF_BOX_OBJECTS;
    if (ProfileOn(kDebug, "DebugPaint", 0))
        m_viewFlags |= VF_DEBUG_PAINT;
    if (ProfileOn(kSettings, "ViewCloaked", 0))
        m_viewFlags |= VF_CLOAKED;
    const CDpi screen = CPrinterHost::Current().GetScreenDPI();
    // A resolution of zero or less falls back to 96, so that the measuring device RecalcLayout may
    // make from these numbers has a usable scale.
    m_nScreenDpiX = screen.x > 0 ? screen.x : 96;
    m_nScreenDpiY = screen.y > 0 ? screen.y : 96;
    m_pLayout = std::make_unique<CLayoutContext>();
    // Each font starts with the true Unicode characters: em dash, minus sign, no-break space and
    // multiplication sign.
    for (QString& dash : m_strFontDash)
        dash = QString(QChar(0x2014));
    for (QString& minus : m_strFontMinus)
        minus = QString(QChar(0x2212));
    for (CGlyphs& glyphs : m_glyphs) {
        glyphs.m_strDash[0] = glyphs.m_strDash[1] = QString(QChar(0x2014));
        glyphs.m_strNbsp = QString(QChar(0x00A0));
        glyphs.m_strMinus = QString(QChar(0x2212));
        glyphs.m_strTimes = QString(QChar(0x00D7));
    }
    BuildRankStrings();
    // Published last, when the members set up above are ready for whoever reaches the view through
    // this pointer.
    g_pView = this;
}

CQuorvelView::~CQuorvelView()
{
    // Both global registrations are withdrawn only if they still name this view, so destroying an
    // old view doesn't unhook a newer one.
    if (CTextLayoutState::Completer() == this)
        CTextLayoutState::SetCompleter(nullptr);
    if (g_pView == this)
        g_pView = nullptr;
    // The popups go first, while the layout and the page list still exist.
    m_pHoverPopup.reset();
    m_pDDPopup.reset();
    // The layout's drawing context lets go of its devices before the page list goes.
    m_pLayout.reset();
    m_pPageList.reset();
}

void CQuorvelView::SetWindow(std::unique_ptr<CViewWindow> window)
{
    // A null window is replaced by a plain one, which keeps the rule that m_pWindow is never null.
    m_pWindow = window ? std::move(window) : std::make_unique<CViewWindow>();
}

CPageList& CQuorvelView::GetPageList()
{
    // Made on first use, so callers get a list that may be empty but is always there.
    if (!m_pPageList)
        m_pPageList = std::make_unique<CPageList>();
    return *m_pPageList;
}

// ---- Initial update, updates ----

void CQuorvelView::OnInitialUpdate()
{
    if (m_doc.m_dwDocFlags & DF_NO_SELECTOR)
        m_doc.RefillBoardCombo();
    // -1 is no valid index, so nothing counts as cached or painted yet and the first paint records
    // its board as new.
    for (int& index : m_nCachedIndex)
        index = -1;
    m_nLastPaintedBoard = m_nPrevPaintedBoard = -1;
    RefreshCharMapFont();
    BuildRankStrings();
    LoadTitleLogo();
    // The first pages are shown before a long commentary is laid out whole.
    m_bLazyText = m_bFirstPagesFirst;
    m_bCompletionQueued = false;
    // Registered before the update below, since that update may already lay out commentaries in
    // part.
    CTextLayoutState::SetCompleter(this);
    OnUpdate(nullptr, 0, 0);
}

// Finishes the commentaries that were laid out in part, then makes the pages again for their full
// heights. OnPaint queues it once after an initial update.
void CQuorvelView::CompletePartialLayouts()
{
    // Returns at once when the work is done or under way, so a second call costs nothing and a
    // call from inside the update below can't recurse.
    if (m_bCompleting || !m_bLazyText)
        return;
    m_bLazyText = false;
    bool any = false;
    for (int g = 0; g < m_doc.GetGameCount(); ++g) {
        CPBNGame* game = m_doc.GetGame(g);
        // A board without layouts has nothing half finished, so it is passed over.
        if (!game || !game->HasLayouts())
            continue;
        for (CTextLayout& layout : game->CommentaryLayouts()) {
            CTextLayoutState* state = CTextLayoutState::Find(layout);
            if (state && state->IsPartial()) {
                state->FinishPartialParse();
                any = true;
            }
        }
    }
    // With no partial text found, the page heights already hold and the full update is spared.
    if (!any)
        return;
    // The texts are laid out whole, and the pages made for their heights.
    const CRestoreValue<bool> completing(m_bCompleting, true);
    // m_bCompleting stays set during this update and gets its earlier value back when the function
    // ends, also after an exception.
    OnUpdate(nullptr, 0, 0);
    m_pWindow->Invalidate();
}

void CQuorvelView::ClearMeasuredSizes(CPBNGame& game)
{
    DropMeasuredSizes(game);
}

// Brings the view up to date with a change. The hint is a set of bits, and early steps add bits
// that later steps act on, so the steps can't be reordered freely. A hint of 0 becomes 0xA000, a
// full update. The meaning of value depends on the bit: with 0x40 it is a CTextLayout pointer,
// with 0x200 a number to add to m_nNextToPlay.
void CQuorvelView::OnUpdate(QObject* /*sender*/, unsigned hint, std::intptr_t value)
{
    // The view's own layout takes a commentary laid out in part as it is.
    const CTextLayoutState::CHoldPartial hold;
    CPBNGame* game = m_doc.GetGame(m_doc.m_nCurGame);
    // A text relayout without a text is a full one.
    if (hint == 0 || ((hint & 0x40) && game && !value))
        hint = 0xA000;
    const int style = m_doc.m_nLayoutKind;
    const bool fullScreen = (m_viewFlags & VF_FULL_SCREEN) != 0;
    auto hasNextCard = [game] {
        const CPlayState* play = game ? game->GetPlayState() : nullptr;
        return play && play->m_nNextPlayer >= 0;
    };

    // 1. Markers of the next card to play.
    if (m_nNextToPlay > 0 && hasNextCard())
        hint |= 0x2;
    // 2. Floating layouts measure the changed board again.
    if (style != 18 && (m_doc.m_dwOptions & QVO_FLOAT) && (hint & 0x803E)) {
        // For a floating layout, a change to one section may move the others, so a hint of 0x2
        // grows to 0x8002: all is measured and drawn again.
        if (game) {
            // Layouts not made yet have nothing measured.
            if (game->HasLayouts()) {
                // Zero marks a text as not laid out, which makes the next layout pass do it again.
                for (CTextLayout& layout : game->CommentaryLayouts())
                    layout.m_nLaidOut = 0;
            }
            ClearMeasuredSizes(*game);
        }
        hint |= 0x8000;
    }
    // 3. Another current board.
    if (hint & 0x10000) {
        if (fullScreen) {
            hint |= 0x8000;
        } else {
            // 0x80000 lets a caller change the board without scrolling to it. The scroll is only
            // noted here and done in step 12, when the layout is known.
            if (!(hint & 0x80000))
                m_bScrollToBoard = true;
            InvalidateShowHide();
            if (m_nNextToPlay > 0) {
                InvalidateSection(SECTION_DIAGRAM, false);
                hint |= 0x2;
            }
        }
    }
    // 4. Pagination.
    CPageList& pages = GetPageList();
    // The mask covers 0x8000 and the seven lowest bits. The sizes are dropped before Paginate
    // runs, so that it doesn't work from the old ones. A bare board change, 0x10000, matches
    // neither this test nor the next one, and keeps the pages unless there are none.
    if (game && (hint & 0x807F))
        ClearMeasuredSizes(*game);
    if ((hint & 0x1000) || (hint & 0x807F) || pages.m_pages.empty()) {
        if (m_bPagesOnDemand) {
            // Pages made before this change would no longer match the boards.
            pages.m_pages.clear();
        } else {
            const CWaitCursor wait(*m_pWindow);
            Paginate();
        }
        pages.m_diags.clear();
    }
    // 5. The page of the current board.
    int slot = -1;
    int firstOfPage = -1;
    int pageIndex = FindPage(m_doc.m_nCurGame, firstOfPage, slot, nullptr);
    // When the current board is on no page, the view stays near the page it showed: page 7 of a
    // list that has shrunk to 3 becomes index 2.
    if (pageIndex < 0 && !pages.m_pages.empty())
        pageIndex = std::clamp(m_pLayout->m_nPage, 0, static_cast<int>(pages.m_pages.size()) - 1);
    const CPage* page = pageIndex >= 0 ? &pages.m_pages[static_cast<std::size_t>(pageIndex)] : nullptr;
    const int firstBoard = page && !page->m_boards.empty() ? page->m_boards.front() : -1;
    // Another page means a full repaint, so 0x10000 is traded for 0x8000 and step 7 skips its
    // partial repaint. The first board is compared as well, because the same page index can hold
    // other boards after a new pagination.
    if (pageIndex != m_pLayout->m_nPage || ((hint & 0x10000) && firstBoard != m_nPageFirstBoard))
        hint = (hint & ~0x10000u) | 0x8000u;
    m_nPageFirstBoard = firstBoard;
    m_pLayout->m_nPage = pageIndex;
    m_pLayout->SetPage(page);
    // A slot beyond those of the new page is dropped before it is stored in both the view and the
    // layout, which have to agree.
    if (slot >= m_pLayout->GetSlotCount())
        slot = -1;
    m_nCurrentSlot = slot;
    m_pLayout->m_nCurrentSlot = slot;
    if (!m_bPagesOnDemand)
        RecalcLayout();

    // 6. The remembered selection, made to fit the board as it is now.
    if (game) {
        // Works on a copy, so the document's selection is touched only if something had to be
        // corrected.
        CTextSelection selection = m_doc.m_selection;
        if (selection.m_nHeadingSeat < -1 || selection.m_nHeadingSeat > 3)
            selection.m_nHeadingSeat = -1;
        if (selection.m_nNote >= 0) {
            // Only the auction and the play have numbered notes. In any other section the tag is
            // -1 and the note number is cleared.
            const int tag = selection.m_nSection == SECTION_AUCTION ? TAG_AUCTION
                : selection.m_nSection == SECTION_PLAY              ? TAG_PLAY
                                                                    : -1;
            // A note that is gone gives no item rather than the text of another.
            if (tag < 0 || !game->GetNote(tag, selection.m_nNote))
                selection.m_nNote = -1;
        }
        // Text lengths are qsizetype and positions are int, so the length is capped at INT_MAX
        // before it is narrowed.
        const int length = static_cast<int>(std::min<qsizetype>(SelectionTextLength(*game, selection), INT_MAX));
        // With a text cut down to 40 characters, a caret at 55 moves to 40, just past the last
        // character.
        for (int* position : {&selection.m_nAnchor, &selection.m_nCaret, &selection.m_nOrigin})
            *position = std::clamp(*position, 0, length);
        m_selection = selection;
        if (!(m_doc.m_selection == selection))
            m_doc.SetSelection(selection);
        RefreshCharMapFont();
    }

    // 7. Focus, selection, logo, title box.
    bool repainted = false;
    if (hint & 0x4000)
        m_pWindow->SetFocus();
    // Reached for a board change within the same page only; a change of page has already become
    // 0x8000 above.
    if (hint & 0x10000) {
        InvalidateSelection();
        UpdateSpellingStatus();
        InvalidateShowHide();
        repainted = true;
    }
    // True for either bit, 0x8000 or 0x200000, so every full update loads the logo file again.
    if (hint & 0x208000)
        LoadTitleLogo();
    if ((hint & 0x400000) && style == 18)
        InvalidateTitleBox();

    // 8. Sections.
    const bool changedPartOnly = (hint & 0x100000) != 0;
    // Besides invalidating, this adds 0x2000, which step 11 turns into VF_OLE_UPDATE. That is how
    // a changed section gets the document's items updated after the next paint.
    auto repaint = [&](int section, bool partOnly) {
        InvalidateSection(section, partOnly);
        hint |= 0x2000;
        repainted = true;
    };
    if (hint & 0x1)
        repaint(SECTION_EVENT, false);
    // 0x2 can limit the repaint to the changed part when 0x100000 is also set; 0x4 always asks for
    // the whole diagram.
    if (hint & 0x2)
        repaint(SECTION_DIAGRAM, changedPartOnly);
    if (hint & 0x4)
        repaint(SECTION_DIAGRAM, false);
    if (hint & 0x8)
        repaint(SECTION_AUCTION, false);
    if (hint & 0x10)
        repaint(SECTION_PLAY, changedPartOnly);
    if (hint & 0x20)
        repaint(SECTION_RESULTS, false);

    // 9. Texts, spelling, next-to-play markers, furniture.
    if ((hint & 0x40) && game && value)
        RelayoutTextBlock(*reinterpret_cast<CTextLayout*>(value));
    if (hint & 0x80)
        RecheckPageSpelling();
    // Value is a difference, not a new setting. Going from 0 to 1 turns the markers on and
    // repaints the diagram; going from 1 to 2 changes nothing visible and repaints nothing.
    if (hint & 0x200) {
        const int before = m_nNextToPlay;
        m_nNextToPlay += static_cast<int>(value);
        if ((before > 0) != (m_nNextToPlay > 0))
            repaint(SECTION_DIAGRAM, false);
    }
    if (hint & 0x100)
        RefreshCharMapFont();
    if (hint & 0x400)
        InvalidatePageHeader();
    if (hint & 0x800)
        InvalidatePageFooter();

    // 10. Everything.
    if (hint & 0x8000) {
        BuildRankStrings();
        // The header, the final text and the title box belong to the layout, not to a board, so
        // clearing a board's sizes does not reach them.
        m_pLayout->m_pageHeaderLayout.m_nLaidOut = 0;
        m_pLayout->m_finalTextLayout.m_nLaidOut = 0;
        for (CTextLayout& layout : m_pLayout->m_titleBoxLayouts)
            layout.m_nLaidOut = 0;
        InvalidatePageHeader();
        m_pWindow->Invalidate();
        m_nHoverIndex = -1;
        repainted = true;
    }
    // 11. Zoom, hover popup, OLE items.
    if (repainted) {
        // The page count is stored before the zoom is fitted, so the fitting sees the new number
        // of pages.
        m_pLayout->m_nPageCount = static_cast<int>(pages.m_pages.size());
        FitZoomToScreen(true);
        if (!(m_viewFlags & VF_KEEP_HOVER))
            HideHoverPopup();
        if (hint & 0x2000)
            m_viewFlags |= VF_OLE_UPDATE;
    }
    // 12. Scrolling.
    if (fullScreen || m_nCurrentSlot < 0)
        return;
    // An explicit jump to the top wins over scrolling to the board. m_bScrollToBoard is not
    // cleared in that case and stays pending for a later update.
    if (hint & 0x20000) {
        m_pWindow->ScrollToPosition(CPoint{0, 0});
        NoteScrollPosition();
    } else if (m_bScrollToBoard) {
        m_bScrollToBoard = false;
        CRect rect;
        if (GetCurrentBoardRect(rect)) {
            // Leaves a margin of 12 to the left of the board. For the first board of a column the
            // rectangle is stretched to the top of the page, so what stands above the board is
            // scrolled into view too.
            rect.left -= 12;
            if (m_pLayout->IsColumnStart(m_nCurrentSlot, style))
                rect.top = 0;
            ScrollRectIntoView(rect);
        }
    }
}

// ---- Layout ----

CLayoutContext* CQuorvelView::PrepareLayout(CQuorvelDoc& doc, CLayoutContext* layout, CQVDC* output, int kind)
{
    // Gets a layout ready to draw on the given output. Without a layout, one is made with a single
    // page that holds just the current board, and the caller then owns the returned object. Until
    // the end it is held here, so an exception frees it.
    std::unique_ptr<CLayoutContext> made;
    if (!layout) {
        made = std::make_unique<CLayoutContext>();
        CPage page;
        // One board in the first column and none in the other three, matching the single entry in
        // m_boards.
        page.m_nColumnCounts = {1, 0, 0, 0};
        page.m_boards = {doc.m_nCurGame};
        made->SetPage(&page);
        made->m_nCurrentSlot = 0;
        layout = made.get();
    }
    if (!layout->m_pDrawText)
        layout->m_pDrawText = std::make_unique<CDrawText>();
    CDrawText& drawText = *layout->m_pDrawText;
    drawText.m_nRenderKind = kind;
    drawText.SetOutputDC(output, false);
    drawText.ResetFonts();
    drawText.SetPipFont(&doc.m_pipFont);
    // Layout measures on the printer, so the screen shows what prints.
    if (!drawText.GetReferenceDC())
        drawText.SetReferenceDC(CQVDC::ForPrinter(CPrinterHost::Current().GetPrinterDC()));
    // Gives up ownership without deleting; when the caller passed its own layout, made is empty
    // and this does nothing.
    made.release();
    return layout;
}

CLayoutContext* CQuorvelView::PrepareLayout(CLayoutContext* layout, CQVDC* output, int kind)
{
    layout = PrepareLayout(m_doc, layout, output, kind);
    CDrawText& drawText = *layout->m_pDrawText;
    // Only the screen is zoomed: 150 becomes a factor of 1.5, while printing and other kinds stay
    // at 1.0.
    drawText.SetZoom(kind == CDrawText::RENDER_SCREEN ? m_nZoom / 100.0 : 1.0);
    // Every kind other than screen and printer follows the clipboard's colour setting.
    const int mode = kind == CDrawText::RENDER_SCREEN ? OUTPUT_SCREEN
        : kind == CDrawText::RENDER_PRINTER          ? OUTPUT_PRINTER
                                                     : OUTPUT_CLIPBOARD;
    drawText.SetGrayscale(!m_bColor[mode]);
    return layout;
}

// Measures the current page without drawing it. With no output given it uses the window's device,
// or a measuring device at the screen's resolution if the window has none.
void CQuorvelView::RecalcLayout(CQVDC* output)
{
    std::unique_ptr<CQVDC> own;
    if (!output) {
        own = m_pWindow->GetDC();
        if (!own)
            own = CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY);
        output = own.get();
    }
    {
        // Declared in an inner block after own, so the layout lets go of the device before own
        // destroys it.
        const CReleaseDCs release(*m_pLayout);
        // A second pass runs only if the first one set VF_RESIZED. The limit of two keeps scroll
        // bars that come and go from looping for ever.
        for (int pass = 0; pass < 2; ++pass) {
            m_viewFlags &= ~VF_RESIZED;
            PrepareLayout(m_pLayout.get(), output, CDrawText::RENDER_SCREEN);
            LayoutPage(*m_pLayout, LAYOUT_MEASURE);
            // The scroll sizes changed the client area: once more.
            if (!(m_viewFlags & VF_RESIZED))
                break;
        }
    }
    // The selection region is not built here, so the layout is left marked as not valid. OnPaint
    // sets the flag itself once it has built both.
    m_viewFlags &= ~VF_LAYOUT_VALID;
}

// ---- Painting ----

void CQuorvelView::DrawPage(CQVDC& dc)
{
    PrepareLayout(m_pLayout.get(), &dc, CDrawText::RENDER_SCREEN);
    // The page draws in page coordinates, as the update region is.
    const CRestoreValue<std::optional<CRect>> clip(m_pLayout->m_paintClip);
    // QRect's right() and bottom() name the last pixel inside, hence the + 1: a width of 10 from 0
    // has right() 9, and the clip ends at 10. An empty update region leaves the earlier clip in
    // place.
    const QRect bounds = m_updateRegion.boundingRect();
    if (!bounds.isEmpty())
        m_pLayout->m_paintClip = CRect{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    // The same routine as in RecalcLayout, but without LAYOUT_MEASURE, so this time it draws.
    LayoutPage(*m_pLayout, 0);
}

// Paints the given part of the window. If something is selected the page is drawn twice, once
// outside the selection in normal colours and once inside it in highlight colours.
void CQuorvelView::OnPaint(CQVDC& dc, const CRect& updateRect)
{
    // The first pages are painted from a commentary laid out in part; the
    // rest is laid out once the paint is on the screen.
    const CTextLayoutState::CHoldPartial hold;
    // m_bCompletionQueued makes sure that several paints in a row queue the completion just once.
    if (m_bLazyText && !m_bCompletionQueued) {
        m_bCompletionQueued = true;
        QMetaObject::invokeMethod(this, &CQuorvelView::CompletePartialLayouts, Qt::QueuedConnection);
    }
    const int style = m_doc.m_nLayoutKind;
    const bool highlightPossible = !(m_viewFlags & VF_FULL_SCREEN) && style != 18 && style != 20 && style != 60;
    // ---- View commands ----
    // The board shown before this one (Last Viewed): a repaint of the same
    // board keeps it.
    if (m_nLastPaintedBoard != m_doc.m_nCurGame) {
        // After board 3 and then board 5 are painted, the previous board is 3 and the last is 5.
        // Painting 5 again changes neither.
        m_nPrevPaintedBoard = m_nLastPaintedBoard;
        m_nLastPaintedBoard = m_doc.m_nCurGame;
    }
    const CPoint scroll = m_pWindow->GetScrollPosition();
    // The update rectangle comes in window coordinates. Adding the scroll position turns it into
    // page coordinates, which the layout and the selection region use.
    m_updateRegion = ToRegion(updateRect).translated(scroll.x, scroll.y);

    {
        // The devices go back however the paint ends.
        const CReleaseDCs release(*m_pLayout);
        // The layout is measured before the selection region is built, because the region depends
        // on where things ended up.
        if (highlightPossible && !(m_viewFlags & VF_LAYOUT_VALID)) {
            RecalcLayout(&dc);
            BuildSelectionRegion();
            m_viewFlags |= VF_LAYOUT_VALID;
        }
        if (highlightPossible && !m_selectionRegion.isEmpty()) {
            // The device draws in page coordinates, as the selection region is.
            const QRegion& update = m_updateRegion;
            const QRegion outside = update.subtracted(m_selectionRegion);
            const QRegion inside = update.intersected(m_selectionRegion);
            dc.SetClipRegion(&outside);
            DrawPage(dc);
            dc.SetClipRegion(&inside);
            m_pWindow->ShowCaret(false);
            // Colours are packed with blue highest, so 0xD77800 reads as blue 0xD7, green 0x78,
            // red 0. The pair is used when the application object is not a QGuiApplication and has
            // no palette to ask.
            std::uint32_t back = 0xD77800;   // RGB 0, 120, 215
            std::uint32_t text = 0xFFFFFF;
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                const QPalette palette = QGuiApplication::palette();
                const QColor b = palette.color(QPalette::Highlight);
                const QColor t = palette.color(QPalette::HighlightedText);
                back = MakeRGB(b.red(), b.green(), b.blue());
                text = MakeRGB(t.red(), t.green(), t.blue());
            }
            // The background is filled before the text is drawn over it, one rectangle of the
            // region at a time.
            for (const QRect& r : inside)
                dc.FillSolidRect(CRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, back);
            dc.SetTextColorOverride(text);
            try {
                DrawPage(dc);
            } catch (...) {
                // The device belongs to the caller and outlives this paint, so the colour override
                // and the clip are taken off before the exception goes on.
                dc.SetTextColorOverride(std::nullopt);
                dc.SetClipRegion(nullptr);
                throw;
            }
            dc.SetTextColorOverride(std::nullopt);
            dc.SetClipRegion(nullptr);
        } else {
            DrawPage(dc);
            UpdateCaret();
            // The mouse pointer is hidden only in full screen, with the focus here and no popup
            // menu open. The flag records that it has to be shown again.
            if ((m_viewFlags & VF_FULL_SCREEN) && m_pWindow->HasFocus() && !(m_viewFlags & VF_POPUP_MENU)) {
                m_pWindow->ShowMouseCursor(false);
                m_viewFlags |= VF_CURSOR_HIDDEN;
            }
        }
    }
    // Cleared before the call is queued, so further paints don't queue it again unless a new
    // change sets the flag. Queuing keeps the item update out of the paint itself.
    if (m_viewFlags & VF_OLE_UPDATE) {
        m_viewFlags &= ~VF_OLE_UPDATE;
        QMetaObject::invokeMethod(this, &CQuorvelView::OnAppItemsChanged, Qt::QueuedConnection);
    }
}

void CQuorvelView::OnAppItemsChanged()
{
    UpdateServerItems();
    // Cleared after the update, so a request raised while the items were being updated doesn't
    // start another round.
    m_viewFlags &= ~VF_OLE_UPDATE;
}

// Takes ownership of the result whatever the kind. Kinds 0 and 1 are delivered to the view; a
// result of another kind is freed undelivered.
int CQuorvelView::OnAppDdaResult(int kind, CViewJobResult* result)
{
    std::unique_ptr<CViewJobResult> owned(result);
    if (owned && (kind == 0 || kind == 1))
        owned->Deliver(*this);
    return 0;
}

void CQuorvelView::PostAppDdaResult(int kind, std::unique_ptr<CViewJobResult> result)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !result)
        return;     // nobody to deliver to: the result is freed
    // Shared, so that the queued call can be copied; whoever holds it last
    // frees the result when it was not delivered.
    auto shared = std::make_shared<std::unique_ptr<CViewJobResult>>(std::move(result));
    // Addressed to the application object rather than to the view, so the call is still run if the
    // view has gone; g_pView is checked at that moment. The call runs in the application object's
    // thread, whichever thread posted it.
    QMetaObject::invokeMethod(
        app,
        [kind, shared] {
            // release() hands the raw pointer to OnAppDdaResult, which owns it from there; the
            // shared holder is then empty and deletes nothing.
            if (g_pView && *shared)
                g_pView->OnAppDdaResult(kind, shared->release());
        },
        Qt::QueuedConnection);
}

// Rebuilds what the view shows of the current page from scratch: cached font faces, devices,
// parsed play, measured sizes and laid-out texts are dropped first, and the full update then makes
// them again.
void CQuorvelView::OnViewRefresh()
{
    const CWaitCursor wait(*m_pWindow);
    CDrawText::FreeFontFaceCache();
    if (m_pLayout->m_pDrawText)
        m_pLayout->m_pDrawText->ReleaseDCs();
    for (int slot = 0; slot < m_pLayout->GetSlotCount(); ++slot) {
        // A slot may have no board, so each one is tested. Boards on other pages keep their parsed
        // play.
        if (CPBNGame* game = m_pLayout->GetSlotGame(m_doc, slot)) {
            if (CPlayState* play = game->GetPlayState())
                play->ParsePlay();
            ClearMeasuredSizes(*game);
            m_doc.InvalidateGameLayout(*game);
        }
    }
    m_pLayout->m_pageHeaderLayout.m_nLaidOut = 0;
    m_pLayout->m_finalTextLayout.m_nLaidOut = 0;
    for (CTextLayout& layout : m_pLayout->m_titleBoxLayouts)
        layout.m_nLaidOut = 0;
    // The printer is chosen again by the printer half of the refresh.
    m_pWindow->ShowCaret(false);
    m_doc.m_dwDocFlags &= ~0x2010u;
    OnUpdate(nullptr, 0, 0);
    // Set after the update, so the next paint queues an item update even if no section asked for
    // one.
    m_viewFlags |= VF_OLE_UPDATE;
    m_pWindow->Invalidate();
}

// ---- Slots and objects ----

CQuorvelView::CBoardData* CQuorvelView::GetBoardData(int slot) const
{
    return m_pLayout ? m_pLayout->GetSlotData(slot) : nullptr;
}

// Returns a reference, so there is no way to report a missing object: a section out of range or a
// slot without data ends in an invalid argument exception. A null layout means the view's own.
CBVObject& CQuorvelView::GetSectionObject(int section, CLayoutContext* layout, int slot)
{
    if (!layout)
        layout = m_pLayout.get();
    CBoardData* data = layout ? layout->GetSlotData(slot) : nullptr;
    if (section < 0 || section >= SECTION_COUNT || !data || section >= data->m_root.GetChildCount())
        ThrowInvalidArgException();
    return data->m_root.GetChild(section);
}

// Boards are compared by their index in the document. Null, a board unknown to the document and a
// board that is not on the current page all give -1.
int CQuorvelView::FindPageSlot(const CPBNGame* game) const
{
    const int index = game ? m_doc.IndexOfGame(game) : -1;
    if (index < 0)
        return -1;
    for (int slot = 0; slot < m_pLayout->GetSlotCount(); ++slot) {
        if (m_pLayout->GetSlotBoard(slot) == index)
            return slot;
    }
    return -1;
}

// Records an object's new rectangle and, for the view's own screen layout, invalidates only what
// changed. Other layouts, such as one for printing, just store the rectangle.
void CQuorvelView::InvalidateObject(CLayoutContext& layout, CBVObject& object, const CRect& newRect)
{
    CDrawText* drawText = layout.m_pDrawText.get();
    if (&layout == m_pLayout.get() && drawText && drawText->m_nRenderKind == CDrawText::RENDER_SCREEN
        && !drawText->m_bSuppressOutput) {
        // The exclusive or keeps the area covered by one rectangle but not both. Growing from 100
        // to 120 wide repaints only the strip of 20, and an unchanged rectangle repaints nothing.
        const QRegion changed = ToRegion(object.m_rect).xored(ToRegion(newRect));
        const QRegion clipped = m_updateRegion.isEmpty() ? changed : changed.intersected(m_updateRegion);
        // Objects are placed in page coordinates and the window wants its own, so the scroll
        // position is subtracted.
        const CPoint scroll = m_pWindow->GetScrollPosition();
        for (const QRect& r : clipped)
            m_pWindow->InvalidateRect(
                CRect{r.left() - scroll.x, r.top() - scroll.y, r.right() + 1 - scroll.x, r.bottom() + 1 - scroll.y});
    }
    object.m_rect = newRect;
    object.m_rcAlt = newRect;
    object.m_dwFlags |= 0x53;
}

bool CQuorvelView::IsSeatHidden(int seat) const
{
    const CPBNGame* game = m_doc.GetGame(m_doc.m_nCurGame);
    // The range check has to come first, because the seat is used as an index into the four
    // letters below.
    if (!game || seat < 0 || seat > 3)
        return false;
    // Seats 0 to 3 stand for N, E, S and W. A tag value of "ns" hides seats 0 and 2, as case is
    // ignored.
    return game->GetTagValue(TAG_HIDDEN).contains(QLatin1Char("NESW"[seat]), Qt::CaseInsensitive);
}

bool CQuorvelView::IsNextToPlayShown(const CDrawText* dc) const
{
    if (m_nNextToPlay <= 0)
        return false;
    // Without a drawing context only the state of the game counts. With one, a pass that
    // suppresses output and any kind other than screen or picture get no marker.
    if (dc) {
        if (dc->m_bSuppressOutput)
            return false;
        if (dc->m_nRenderKind != CDrawText::RENDER_SCREEN && dc->m_nRenderKind != CDrawText::RENDER_PICTURE)
            return false;
    }
    if (m_nCurrentSlot < 0)
        return false;
    const CPBNGame* game = m_doc.GetGame(m_doc.m_nCurGame);
    const CPlayState* play = game ? game->GetPlayState() : nullptr;
    return play && play->m_nNextPlayer >= 0;
}

void CQuorvelView::LoadTitleLogo()
{
    const QString name = m_doc.m_strTitleLogo;
    // The old logo is dropped first, so an empty name or an unreadable file leaves no logo and an
    // empty path.
    m_logo = QImage();
    m_strLogoPath.clear();
    if (name.isEmpty())
        return;
    QString path = name;
    // An absolute name is used as it stands. A relative one is looked up in the folder from the
    // settings, then in QVLogoImages under the user's documents; with neither folder known, it is
    // left relative to the working directory.
    if (QFileInfo(name).isRelative()) {
        QString folder = CProfile::GetString(kSettings, QStringLiteral("HRLogoDirectory"));
        if (folder.isEmpty()) {
            const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (!documents.isEmpty())
                folder = QDir(documents).filePath(QStringLiteral("QVLogoImages"));
        }
        path = folder.isEmpty() ? name : QDir(folder).filePath(name);
    }
    QImage image(path);
    if (image.isNull())
        return;
    // The grey is worked into the stored image, so a change of the screen colour setting shows
    // only after the logo is loaded again.
    if (!m_bColor[OUTPUT_SCREEN]) {
        // ARGB32 guarantees that each pixel is one QRgb, which the cast of the scan line relies
        // on. The alpha value is carried over unchanged.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                const std::uint32_t gray = ToGrayscale(MakeRGB(qRed(p), qGreen(p), qBlue(p)));
                line[x] = qRgba(GetRValue(gray), GetGValue(gray), GetBValue(gray), qAlpha(p));
            }
        }
    }
    m_logo = image;
    m_strLogoPath = path;
}

// Gives the font size, resolution and zoom in force for a layout. On false the three results are
// not written.
bool CQuorvelView::GetLayoutMetrics(CLayoutContext& layout, int& fontSizeTenths, int& pixelsPerInch, double& zoom)
{
    CDrawText* drawText = layout.m_pDrawText.get();
    if (!drawText || !drawText->GetFontSpec())
        return false;
    // The output device is preferred. The reference device serves when there is none, and its zoom
    // is then reported as 1.0.
    CQVDC* device = drawText->GetOutputDC() ? drawText->GetOutputDC() : drawText->GetReferenceDC();
    if (!device)
        return false;
    drawText->UpdateMetrics();
    fontSizeTenths = drawText->GetFontSpec()->GetSize();
    pixelsPerInch = device->GetDpiX();
    zoom = device == drawText->GetOutputDC() ? drawText->GetZoom() : 1.0;
    return true;
}

// ---- Members later code fills ----
// Until the interaction code exists these do nothing.

void CQuorvelView::HideHoverPopup() {}
void CQuorvelView::InvalidateSection(int, bool) {}
void CQuorvelView::InvalidateSelection() {}
void CQuorvelView::InvalidateShowHide() {}
void CQuorvelView::InvalidatePageHeader() {}
void CQuorvelView::InvalidatePageFooter() {}
void CQuorvelView::InvalidateTitleBox()
{
    // The title box is laid out again (a logo moves its text) and drawn
    // again where the screen shows it.
    for (CTextLayout& layout : m_pLayout->m_titleBoxLayouts)
        layout.m_nLaidOut = 0;
    // An empty rectangle means the box has no known place yet, so the whole window is repainted
    // instead.
    CRect box = m_pLayout->m_titleBox.m_rect;
    if (box.IsEmpty()) {
        m_pWindow->Invalidate();
        return;
    }
    // From page to window coordinates: a box top at 300 with the page scrolled by 250 lies at 50
    // in the window.
    const CPoint scroll = m_pWindow->GetScrollPosition();
    box.left -= scroll.x;
    box.right -= scroll.x;
    box.top -= scroll.y;
    box.bottom -= scroll.y;
    m_pWindow->InvalidateRect(box);
}
void CQuorvelView::RelayoutTextBlock(CTextLayout&) {}
void CQuorvelView::RecheckPageSpelling() {}
void CQuorvelView::RefreshCharMapFont() {}
void CQuorvelView::UpdateSpellingStatus() {}
void CQuorvelView::UpdateCaret() {}
void CQuorvelView::BuildSelectionRegion() {}

// ---- XHTML pages ----

void CQuorvelView::OnUpdateHtmlOutput(CCmdUI& cmdUI) const
{
    cmdUI.Enable(m_doc.GetGameCount() > 0);
}

// ---- Board items and the Board menu's Cut and Copy ----

void CQuorvelView::UpdateServerItems()
{
    m_doc.UpdateAllItems();
}

void CQuorvelView::OnBoardCopy()
{
    if (m_doc.m_pCurGame)
        m_doc.CopyBoardsToClipboard({m_doc.m_pCurGame});
}

void CQuorvelView::OnBoardCopyPartial()
{
    if (!m_doc.m_pCurGame)
        return;
    // The parts are chosen from the board as it reads on its own: what it
    // inherits from the boards before it is its own value here, so that the
    // copy means the same wherever it is pasted.
    const std::unique_ptr<CPBNGame> standalone = m_doc.MakeStandaloneCopy(*m_doc.m_pCurGame);
    // A null result ends the command with the clipboard as it was.
    const std::unique_ptr<CPBNGame> partial = CDialogHost::Current().RunCopyPartialDialog(*standalone);
    if (!partial)
        return;
    // Every part checked is in the copy and every part left out is not: a
    // copy holding commentary alone is what the user chose.
    constexpr unsigned commentary =
        PART_EVENT_COMMENTARY | PART_DIAGRAM_COMMENTARY | PART_AUCTION_COMMENTARY | PART_FINAL_COMMENTARY;
    // Subtracting the commentary bits leaves zero when nothing but commentary was chosen, and that
    // is copied as text. A copy with no parts at all also leaves zero, so it is tested separately
    // and goes the way of a board.
    const unsigned parts = GetBoardParts(*partial);
    if (parts != 0 && (parts & ~commentary) == 0)
        CopyCommentaryText(*partial);
    else
        m_doc.CopyBoardsToClipboard({partial.get()});
}

bool CQuorvelView::CopyCommentaryText(CPBNGame& board)
{
    // The board's event text, then its commentaries in page order, each laid
    // out as the page would, with the board standing in as the current one.
    CTextLayout joined;
    CTextLayoutState& text = CTextLayoutState::Of(joined);
    const std::span<CTextLayout, 4> commentaries = board.CommentaryLayouts();
    for (CTextLayout* part : {&board.EventLayout(), &commentaries[0], &commentaries[1], &commentaries[2],
                              &commentaries[3]}) {
        // Each text is refreshed before it is read, since a board just made for copying may not
        // have been laid out.
        RefreshCommentaryField(*part);
        const CTextLayoutState& laid = CTextLayoutState::Of(*part);
        // Parts are joined by one blank line; an empty part adds nothing.
        if (laid.m_chars.size() <= 1)
            continue;
        // Trailing breaks are cut before the blank line is added; otherwise a part that ends in
        // line breaks would be followed by a wider gap. The first part finds the text still empty
        // and gets no blank line.
        text.TrimTrailingBreaks();
        if (text.m_chars.size() > 1)
            text.AppendBlankLine();
        text.Append(laid);
    }
    text.TrimTrailingBreaks();
    // m_chars holds one entry more than the text has characters: 101 entries give an end of 100,
    // and an empty text gives 0.
    const int end = std::max(0, static_cast<int>(text.m_chars.size()) - 1);
    auto source = std::make_unique<CQVDataSource>();
    bool any = false;
    for (const QString& format : {QStringLiteral("text/x-qvtext"), QStringLiteral("text/rtf"),
                                 QStringLiteral("text/html"), QStringLiteral("text/plain")}) {
        QByteArray bytes;
        // A format that can't be rendered is left out and the others are still offered. If none
        // succeeds, the clipboard keeps what it had.
        if (end > 0 && RenderTextData(text, 0, end, format, bytes)) {
            source->CacheData(format, bytes);
            any = true;
        }
    }
    if (any)
        CAppServices::Current().SetClipboardData(std::move(source));
    return any;
}

// Renders the characters from first up to end in one format. On false, bytes is left unchanged.
bool CQuorvelView::RenderTextData(const CTextLayoutState& state, int first, int end, const QString& format,
                                  QByteArray& bytes)
{
    const QString privateFormat = QStringLiteral("text/x-qvtext");
    QByteArray data;
    // HTML is written from the tagged text.
    if (!state.GetClipboardData(data, format == u"text/html" ? privateFormat : format, first, end))
        return false;
    return RenderSelectionData(data, format, bytes);
}

bool CQuorvelView::RenderSelectionData(const QByteArray& privateText, const QString& format, QByteArray& bytes)
{
    if (format == u"text/html")
        return false;
    bytes = privateText;
    return true;
}

void CQuorvelView::OnBoardCut()
{
    // A board that did not reach the clipboard is not deleted.
    if (m_doc.m_pCurGame && m_doc.CopyBoardsToClipboard({m_doc.m_pCurGame}))
        m_doc.DeleteBoard(QStringLiteral("Board Cut"));
}

// Tests for a current board, whereas the XHTML command above needs only a document with at least
// one board.
void CQuorvelView::OnUpdateHaveGame(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_doc.m_pCurGame != nullptr);
}
