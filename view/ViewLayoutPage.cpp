// Page layout: one page (or one board alone) laid out into a layout context
// for every output. The same code measures, paints the screen, prints,
// writes PDF pages and renders pictures; the render kind only chooses the
// transform from layout units (printer pixels) to the device.

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/FrameHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/ViewBorrow.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The client area outside the page (the system's application workspace).
constexpr std::uint32_t kWorkspaceColor = MakeRGB(171, 171, 171);
constexpr std::uint32_t kPageColor = MakeRGB(255, 255, 255);

// The flowing styles stack their boards by measured height, so LayoutPage moves a running
// rectangle down the column. The other styles take a slot's place from the page and the gutters
// alone.
bool IsFlowing(int style)
{
    return (style >= 8 && style <= 11) || style == 60;
}

// Edge sums are done in 64 bits and pinned here, so an extreme margin or gutter saturates instead
// of wrapping: 3,000,000,000 becomes 2,147,483,647.
int Clamp(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The printer's layout of a screen page's boards, measured: the screen
// places each board's parts where this layout puts them, so that rounding
// every part to the screen on its own does not add up down the board.
std::unique_ptr<CLayoutContext> PrinterReference(CQuorvelView& view, const CLayoutContext& screen)
{
    CQuorvelViewTypes::CPage page;
    page.m_nColumnCounts = screen.m_nColumnCounts;
    for (int slot = 0; slot < screen.GetSlotCount(); ++slot)
        page.m_boards.push_back(screen.GetSlotBoard(slot));
    auto reference = std::make_unique<CLayoutContext>();
    reference->m_nPage = screen.m_nPage;
    reference->m_nPageCount = screen.m_nPageCount;
    reference->SetPage(&page);
    const std::unique_ptr<CQVDC> printer = CQVDC::ForPrinter(CPrinterHost::Current().GetPrinterDC());
    // The printer render kind is what ends the recursion: LayoutPage builds a reference for
    // RENDER_SCREEN alone, so the nested call does not ask for another one.
    view.PrepareLayout(reference.get(), printer.get(), CDrawText::RENDER_PRINTER);
    // Declared after printer and therefore destroyed before it. The context it refers to outlives
    // it, because the returned pointer already owns that context.
    const CReleaseDCs release(*reference);
    view.LayoutPage(*reference, CQuorvelView::LAYOUT_MEASURE);
    return reference;
}

// A rectangle with its right and bottom never left of or above its origin.
CRect Normalised(CRect rect)
{
    // The origin is kept and the far edges move: left 10, right 4 becomes left 10, right 10. The
    // result is empty, not mirrored, so widths and heights taken from it are not negative.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

// The hand record's grid cell of a slot: the page's content is four cells
// across and five down, and the first two cells hold the title box.
CRect HandRecordCell(const CRect& page, int slot)
{
    // Slot 0 is cell 2 (third column, first row) and slot 2 is cell 4 (first column, second row).
    // Slot 17 takes cell 19, the last of the grid; a higher slot would fall below the page
    // content.
    const int cell = slot + 2;
    // Integer division leaves up to three units unused at the right and, below, up to four at the
    // bottom. LayoutPage draws the grid lines with the same divisions, so lines and cells agree.
    const int cellW = page.Width() / 4;
    const int cellH = page.Height() / 5;
    CRect rect;
    rect.left = page.left + (cell % 4) * cellW;
    rect.top = page.top + (cell / 4) * cellH;
    rect.right = rect.left + cellW;
    rect.bottom = rect.top + cellH;
    return rect;
}

// Where the board of a page's slot may draw, in device pixels: its slot and
// the gutters beside it, never another board's slot. A slot at the content's
// left, top or right edge reaches the paper's edge on that side; a board ends
// above the next board of its column, or at the content's bottom (the footer
// lies below it). The page's clip limits (the half-page and cell limits)
// narrow the right and bottom further. rect is the slot in layout units,
// height the board's measured height.
CRect SlotClip(const CLayoutContext& layout, int style, int slot, const CRect& rect, int height, int gapX, int gapY,
               const CRect& paper)
{
    const CRect& page = layout.m_rcPageContent;
    CRect area = rect;
    int sideGapX = gapX;
    int sideGapY = gapY;
    // The caller's rect has already lost its left padding for this style, so the cell is computed
    // again; otherwise the padding strip would be clipped away.
    if (style == 18) {
        // The whole grid cell, padding included; cells have no gutters.
        area = HandRecordCell(page, slot);
        sideGapX = 0;
        sideGapY = 0;
    }
    long long bottom = style == 18 ? area.bottom : page.bottom;
    // This is the top of the next board in the column as LayoutPage advances it: top 100, height
    // 400 and gutter 50 give 550. A board of height 0 adds no gutter there and is not limited
    // here.
    if (IsFlowing(style) && height > 0 && !layout.IsLastInColumn(slot, style))
        bottom = static_cast<long long>(rect.top) + height + gapY;
    else if (style == 20 && !(slot & 1))
        bottom = static_cast<long long>(rect.bottom) + gapY;
    // The gutters at the sides and above are included, so a board may overflow into them. The
    // bottom is held at or below the area's top, so a slot that starts under the page content
    // gives an empty clip.
    const CRect units{Clamp(static_cast<long long>(area.left) - sideGapX), Clamp(static_cast<long long>(area.top) - sideGapY),
                      Clamp(static_cast<long long>(area.right) + sideGapX), Clamp(std::max<long long>(bottom, area.top))};
    CRect clip = layout.m_xform.MapRect(units);
    // Edge slots are widened in device pixels to the paper itself, because the margin outside the
    // content belongs to no other board.
    if (area.left <= page.left)
        clip.left = paper.left;
    if (area.top <= page.top)
        clip.top = paper.top;
    // No slot of the same width fits beside it: the last column.
    if (static_cast<long long>(area.right) + sideGapX + area.Width() > page.right)
        clip.right = paper.right;
    // The caller leaves these limits at INT_MAX when the style sets none, so the minimum then
    // changes nothing. They come after the widening to the paper, which would otherwise undo them.
    clip.right = std::min(clip.right, layout.m_nClipRight);
    clip.bottom = std::min(clip.bottom, layout.m_nClipBottom);
    clip.left = std::max(clip.left, paper.left);
    clip.top = std::max(clip.top, paper.top);
    clip.right = std::min(clip.right, paper.right);
    clip.bottom = std::min(clip.bottom, paper.bottom);
    return Normalised(clip);
}

} // namespace

// ---- Content rectangle ----

CRect CQuorvelView::GetContentRect(unsigned flags) const
{
    // Margins are stored in thousandths of an inch and become printer pixels: 500 at 600 dpi is
    // 300. The result is therefore in layout units, whichever output the page is for.
    const CPrinterMetrics m = CPrinterHost::Current().GetPrinterMetrics();
    const CInchRect& margins = m_doc.m_rcMargins;
    const int left = MulDiv(margins.left, m.dpiX, 1000);
    const int top = MulDiv(margins.top, m.dpiY, 1000);
    const int right = MulDiv(margins.right, m.dpiX, 1000);
    const int bottom = MulDiv(margins.bottom, m.dpiY, 1000);
    CRect rect;
    // The physical page has its origin at the paper's corner. The other branch has it at the
    // printable area's corner, so the unprintable offset is taken off: a margin of 300 with an
    // offset of 100 starts at 200.
    if (flags & LAYOUT_PHYSICAL_PAGE) {
        rect.left = left;
        rect.top = top;
        // The minimum matters for a negative right margin, which would otherwise push the content
        // past the paper's edge.
        rect.right = std::min(Clamp(static_cast<long long>(m.physWidth) - right), m.physWidth);
        rect.bottom = std::min(Clamp(static_cast<long long>(m.physHeight) - bottom), m.physHeight);
    } else {
        rect.left = Clamp(static_cast<long long>(left) - m.physOffsetX);
        rect.top = Clamp(static_cast<long long>(top) - m.physOffsetY);
        // Printable width plus one offset is the paper's right edge when the unprintable strips on
        // both sides are equal: 4900 + 100 = 5000 on paper 5100 wide, counted from the printable
        // corner.
        rect.right = std::min(Clamp(static_cast<long long>(m.physWidth) - m.physOffsetX - right),
                              Clamp(static_cast<long long>(m.printableWidth) + m.physOffsetX));
        rect.bottom = std::min(Clamp(static_cast<long long>(m.physHeight) - m.physOffsetY - bottom),
                               Clamp(static_cast<long long>(m.printableHeight) + m.physOffsetY));
    }
    // Margins past the paper leave no room: an empty rectangle, not an inverted one.
    return Normalised(rect);
}

// Works from m_rcLayout as it stands at the call, so LayoutPage must have set the content
// rectangle first. Styles without a case below get the full content.
CRect CQuorvelView::GetFirstColumnRect(CLayoutContext& layout)
{
    const CRect content = layout.m_rcLayout;
    const int style = m_doc.m_nLayoutKind;
    const CPrinterMetrics m = CPrinterHost::Current().GetPrinterMetrics();
    const int gapX = std::max(0, MulDiv(m_doc.m_nGutterWidth, m.dpiX, 1000));
    const int gapY = std::max(0, MulDiv(m_doc.m_nGutterHeight, m.dpiY, 1000));
    CRect rect = content;
    switch (style) {
    case 2:
    case 4:
        // Half the gutter is taken from the centre, as LayoutPage does for the even slots of these
        // styles; the two places must stay in step.
        rect.right = (content.left + content.right) / 2 - gapX / 2;
        break;
    case 20:
        rect.bottom = (content.top + content.bottom) / 2 - gapY / 2;
        break;
    case 18:
        rect.right = rect.left + content.Width() / 4;
        rect.bottom = rect.top + content.Height() / 5;
        // One screen pixel of padding expressed in printer pixels, for example 6 at 600 dpi
        // against a 96 dpi screen. It keeps the text off the cell's grid line.
        rect.left += MulDiv(1, m.dpiX, m_nScreenDpiX);
        break;
    case 8:
    case 9:
    case 10:
    case 11: {
        const int columns = GetLayoutColumns(style);
        // The gutters between the columns come off before the division: width 4000, three columns
        // and a gutter of 100 give (4000 - 200) / 3 = 1266. Gutters wider than the page give 0,
        // not a negative width.
        rect.right = rect.left + std::max(0, (content.Width() - (columns - 1) * gapX) / columns);
        break;
    }
    default:
        break;
    }
    return Normalised(rect);
}

// ---- Gutters and guides ----

CPen CQuorvelView::CreateGutterPen(CLayoutContext& layout)
{
    // The text object is used unchecked here, unlike in DrawGutterLine, so the layout must already
    // be prepared. Its output may be absent.
    CDrawText& dt = *layout.m_pDrawText;
    CQVDC* out = dt.GetOutputDC();
    CPen pen;
    pen.m_color = 0;
    // The line is a 300th of an inch thick: 2 pixels at 600 dpi. On a 96 dpi screen the result
    // rounds to 0 and the lower bound makes it 1.
    int width = std::max(1, MulDiv(1, out ? out->GetDpiY() : 600, 300));
    // DrawGutterLine maps the end points but not the pen, so the zoom has to be put into the width
    // here. A width of 1 becomes 2 at 200% and stays 1 at 50%.
    if (dt.m_nRenderKind == CDrawText::RENDER_SCREEN || dt.m_nRenderKind == CDrawText::RENDER_PICTURE)
        width = std::max(1, static_cast<int>(std::floor(dt.GetZoom() * width + 0.5)));
    pen.m_nWidth = width;
    return pen;
}

// The start and the lengths dx and dy are in layout units. Both end points go through the
// transform whole, so the rounded end does not depend on a separately rounded length.
void CQuorvelView::DrawGutterLine(CLayoutContext& layout, const CPen& pen, int x, int y, int dx, int dy)
{
    CQVDC* out = layout.m_pDrawText ? layout.m_pDrawText->GetOutputDC() : nullptr;
    // A measuring pass sets the suppress flag, so callers may ask for lines without checking for
    // it themselves.
    if (!out || layout.m_pDrawText->m_bSuppressOutput)
        return;
    const CPoint from = layout.m_xform.MapPoint(CPoint{x, y});
    const CPoint to = layout.m_xform.MapPoint(CPoint{Clamp(static_cast<long long>(x) + dx), Clamp(static_cast<long long>(y) + dy)});
    const CPen old = out->SelectPen(pen);
    out->MoveTo(from.x, from.y);
    out->LineTo(to.x, to.y);
    out->SelectPen(old);
}

// rect gives the left edge and the vertical extent of the lines; the column widths come from the
// page content. This lets the board-alone layout pass a rectangle that is just as tall as its
// board.
void CQuorvelView::DrawColumnGutters(CLayoutContext& layout, const CPen& pen, const CRect& rect)
{
    const int style = m_doc.m_nLayoutKind;
    const int columns = GetLayoutColumns(style);
    const CPrinterMetrics m = CPrinterHost::Current().GetPrinterMetrics();
    const int gapX = std::max(0, MulDiv(m_doc.m_nGutterWidth, m.dpiX, 1000));
    const CRect content = layout.m_rcPageContent;
    const int width = std::max(0, (content.Width() - (columns - 1) * gapX) / columns);
    for (int i = 1; i < columns; ++i) {
        // Flowing pages stop at the first column without boards.
        if ((style >= 8 && style <= 11) && layout.m_nColumnCounts[static_cast<std::size_t>(i)] == 0)
            break;
        const int x = Clamp(static_cast<long long>(i) * (gapX + width) + rect.left - gapX / 2);
        DrawGutterLine(layout, pen, x, rect.top, 0, rect.Height());
    }
}

// The document's option comes first and can refuse any line. dc may be null, in which case the OLE
// test is skipped.
bool CQuorvelView::ShowGutterLine(const CDrawText* dc, bool vertical)
{
    if (!(m_doc.m_dwOptions & (vertical ? QVO_GUTTERV : QVO_GUTTERH)))
        return false;
    const int style = m_doc.m_nLayoutKind;
    // This must stay above the tests below: the vertical lines of style 60 are shown in full
    // screen, in OLE rendering and in place as well.
    if (vertical && style == 60)
        return true;
    if (m_viewFlags & VF_FULL_SCREEN)
        return false;
    if (dc && dc->m_nRenderKind == CDrawText::RENDER_OLE)
        return false;
    if (m_pWindow->IsInPlaceActive() || CFrameHost::Current().IsDocumentEmbedded(m_doc))
        return false;
    return style != 1;
}

void CQuorvelView::DrawRectOutline(CLayoutContext& layout, const CRect& rect, bool map)
{
    CQVDC* out = layout.m_pDrawText ? layout.m_pDrawText->GetOutputDC() : nullptr;
    if (!out || layout.m_pDrawText->m_bSuppressOutput)
        return;
    // With map false the caller's rectangle is already in device pixels and must not be
    // transformed a second time.
    const CRect r = map ? layout.m_xform.MapRect(rect) : rect;
    const CBrush old = out->SelectBrush(CBrush{});
    out->Rectangle(r);
    out->SelectBrush(old);
}

// Outlines m_rcPageContent through the transform, so LayoutPage calls it after both are set. The
// pen is 1 device pixel wide at any zoom.
void CQuorvelView::DrawMarginGuide(CLayoutContext& layout)
{
    CDrawText& dt = *layout.m_pDrawText;
    if (dt.m_bSuppressOutput || !dt.GetOutputDC())
        return;
    // The default of 1 means that a profile without this entry shows the guide; it takes an
    // explicit 0 to hide it.
    if (CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ShowMargin"), 1) == 0)
        return;
    CPen pen;
    pen.m_nWidth = 1;
    pen.m_color = CAppServices::Current().GetColor(COLOR_MARGIN);
    const CPen old = dt.GetOutputDC()->SelectPen(pen);
    DrawRectOutline(layout, layout.m_rcPageContent, true);
    dt.GetOutputDC()->SelectPen(old);
}

// ---- Zoom fitting (full screen) ----

void CQuorvelView::FitZoomToScreen(bool showWaitWindow)
{
    if (!(m_viewFlags & VF_FULL_SCREEN))
        return;
    CPBNGame* game = m_doc.GetGame(m_doc.m_nCurGame);
    if (!game)
        return;
    // The destructor takes the wait window down on whichever path leaves the function, including
    // the breaks in the search and an exception. A null pointer means that no window was asked
    // for.
    struct CWaitWindow
    {
        CViewWindow* window;
        ~CWaitWindow()
        {
            if (window)
                window->ShowWaitWindow(false);
        }
    } wait{showWaitWindow ? m_pWindow.get() : nullptr};
    if (wait.window)
        wait.window->ShowWaitWindow(true);
    const int before = m_nZoom;
    // lo is the largest zoom found to fit and hi the smallest found too large, with 0 for not
    // found yet. From 100 the search may go 200 (too large), 150 (fits), 175 (too large), 163
    // (fits), 169 (fits), and stops there because 175 - 169 is under 10.
    int lo = 0;
    int hi = 0;
    int zoom = 100;
    // No measured board has this size, so the first step cannot be mistaken for a repeated result.
    CSize previous{-1, -1};
    std::unique_ptr<CQVDC> dc = m_pWindow->GetDC();
    if (!dc)
        dc = CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY);
    // Each step halves the interval or doubles the zoom: a few dozen steps at most.
    for (int step = 0; step < 64; ++step) {
        // The trial zoom goes into the member because LayoutPage reads it from there for its
        // transform; the final value replaces it after the loop.
        m_nZoom = zoom;
        std::unique_ptr<CLayoutContext> layout(PrepareLayout(nullptr, dc.get(), CDrawText::RENDER_SCREEN));
        // Declared after layout, so the DCs are released while the context still exists and before
        // dc itself goes out of scope.
        struct CRelease
        {
            CLayoutContext& layout;
            ~CRelease() { layout.m_pDrawText->ReleaseDCs(); }
        } release{*layout};
        LayoutPage(*layout, LAYOUT_MEASURE);
        const CRect bounds = layout->GetCurrentBoardData().m_root.GetChildrenBounds(false);
        const CSize size{bounds.Width(), bounds.Height()};
        // The zoom no longer changes the measured size, so further steps could not improve the
        // fit; the zoom just tried is kept.
        if (size == previous)
            break;
        previous = size;
        const CRect& content = layout->m_rcContentDevice;
        if (size.cx > content.Width() || size.cy > content.Height()) {
            hi = zoom;
            if (zoom - lo < 10) {
                // The last zoom known to fit is taken, not the one that failed. If none has
                // fitted, lo is still 0 and the clamp at the end turns that into 10.
                zoom = lo;
                break;
            }
            zoom -= (zoom - lo) / 2;
        } else {
            lo = zoom;
            if (hi != 0) {
                if (hi - zoom < 10)
                    break;
                zoom += (hi - zoom) / 2;
            } else if (zoom >= 1000) {
                break;  // an empty board fits at any zoom
            } else {
                // With no upper limit known the zoom doubles: 100, 200, 400, 800, 1600. A board
                // that still fits at 1600 ends the search, and the clamp brings it back to 1000.
                zoom *= 2;
            }
        }
    }
    m_nZoom = std::clamp(zoom, 10, 1000);
    if (m_nZoom != before)
        m_pWindow->Invalidate();
}

// ---- Page layout ----

void CQuorvelView::LayoutPage(CLayoutContext& layout, unsigned flags)
{
    // A context that arrives without a text object is prepared for the printer, which makes that
    // the default output.
    if (!layout.m_pDrawText)
        PrepareLayout(&layout, nullptr, CDrawText::RENDER_PRINTER);
    // A page on the screen follows the same page on the printer, laid out
    // first (before this layout sets up its glyphs and fonts).
    layout.m_pReference.reset();
    // This covers the page view alone: full screen and in-place editing lay out one board in the
    // client area, which has no printed page to follow.
    if (layout.m_pDrawText->m_nRenderKind == CDrawText::RENDER_SCREEN && !(flags & LAYOUT_BOARD_ALONE)
        && !(m_viewFlags & VF_FULL_SCREEN) && !m_pWindow->IsInPlaceActive() && layout.GetSlotCount() > 0)
        layout.m_pReference = PrinterReference(*this, layout);
    CDrawText& dt = *layout.m_pDrawText;
    CQVDC* out = dt.GetOutputDC();
    // These guards put the view's and the text object's state back when the function returns. The
    // stored flags are replaced again further down, once the render kind has added its own.
    const CRestoreValue<unsigned> savedFlags(m_nLayoutFlags, flags);
    const CRestoreValue<CLayoutContext*> savedLayout(m_pActiveLayout, &layout);
    const CRestoreValue<bool> savedSuppress(dt.m_bSuppressOutput);
    const CRestoreValue<int> savedFixedLine(dt.m_nFixedLineHeight);

    // 1. The output state goes back however the layout ends.
    COutputSave pageSave(out);
    const bool measuring = (flags & LAYOUT_MEASURE) != 0;
    dt.m_nFixedLineHeight = 0;
    dt.m_bSuppressOutput = measuring;
    // The printer and OLE cases leave this identity in place, so for them layout units are device
    // pixels. The picture and screen cases replace it.
    layout.m_xform = CXform2D{};

    const int style = m_doc.m_nLayoutKind;
    const int kind = dt.m_nRenderKind;
    const bool fullScreen = (m_viewFlags & VF_FULL_SCREEN) != 0;
    const bool inPlace = m_pWindow->IsInPlaceActive();
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    // Both values are divisors in the scales below, so a printer that reports no resolution is
    // treated as 600 dpi.
    const int printerDpiX = metrics.dpiX > 0 ? metrics.dpiX : 600;
    const int printerDpiY = metrics.dpiY > 0 ? metrics.dpiY : 600;
    const bool physicalPage = (flags & LAYOUT_PHYSICAL_PAGE) || (m_viewFlags & VF_PDF_EXPORT);

    // 2. The content rectangle and the transform of the render kind.
    CRect content = GetContentRect(physicalPage ? static_cast<unsigned>(LAYOUT_PHYSICAL_PAGE) : 0u);
    layout.m_rcLayout = content;
    const CInchRect& docMargins = m_doc.m_rcMargins;
    // The highlight pass draws the selected text over the highlight colour
    // the paint has filled in: the page's background would cover it.
    auto fill = [&](const CRect& rect, std::uint32_t color) {
        if (!measuring && out && !out->HasTextColorOverride())
            out->FillSolidRect(rect, color);
    };
    bool drawGuide = false;
    switch (kind) {
    case CDrawText::RENDER_PRINTER:
    default: {
        layout.m_rcAvailable = content;
        layout.m_rcMargins = CRect{MulDiv(docMargins.left, printerDpiX, 1000), MulDiv(docMargins.top, printerDpiY, 1000),
                                   MulDiv(docMargins.right, printerDpiX, 1000),
                                   MulDiv(docMargins.bottom, printerDpiY, 1000)};
        // Without the physical page the origin is the printable corner, so the paper starts at
        // negative coordinates: width 5100 with an offset of 100 runs from -100 to 5000. SlotClip
        // relies on this to reach the true paper edge.
        layout.m_rcDevicePage = physicalPage
            ? CRect{0, 0, metrics.physWidth, metrics.physHeight}
            : CRect{-metrics.physOffsetX, -metrics.physOffsetY, metrics.physWidth - metrics.physOffsetX,
                    metrics.physHeight - metrics.physOffsetY};
        layout.m_rcContentDevice = content;
        drawGuide = (m_viewFlags & VF_BOX_OBJECTS) != 0;
        // Margins that leave no room on the paper print nothing: that is
        // reported as any other content that does not fit.
        const CRect& paper = layout.m_rcDevicePage;
        // The layout still goes on after the note, with whatever rectangle is left, so the code
        // below has to cope with empty content.
        if (content.IsEmpty() || content.left >= paper.right || content.top >= paper.bottom || content.right <= paper.left
            || content.bottom <= paper.top)
            NoteNoRoom(layout);
        break;
    }
    case CDrawText::RENDER_OLE: {
        flags |= LAYOUT_BOARD_ALONE;
        CSize size{content.Width(), content.Height()};
        if (CPBNGame* game = m_doc.m_pCurGame) {
            CPBNGame::CMeasuredSize& cache = game->m_measured[1];
            // The board's size is measured once and reused until the cache is marked invalid.
            // Without a current game the page content's size is used instead.
            if (!cache.m_bValid) {
                const CSize measured = MeasureGame(*game, CDrawText::RENDER_SCREEN, m_doc.m_nCurGame);
                cache.m_cx = measured.cx;
                cache.m_cy = measured.cy;
                cache.m_bValid = 1;
            }
            size = CSize{cache.m_cx, cache.m_cy};
        }
        content = CRect{0, 0, std::max(size.cx, 0), std::max(size.cy, 0)};
        layout.m_rcLayout = content;
        layout.m_rcMargins = CRect{};
        layout.m_rcDevicePage = content;
        layout.m_rcContentDevice = content;
        layout.m_rcAvailable = CRect{0, 0, dt.OutputToReferenceX(content.Width()), dt.OutputToReferenceY(content.Height())};
        break;
    }
    case CDrawText::RENDER_PICTURE: {
        // The caller gives the picture (device page) and its margins (device pixels).
        flags |= LAYOUT_BOARD_ALONE;
        const CRect picture = layout.m_rcDevicePage;
        const CRect& mg = layout.m_rcMargins;
        const double z = m_nZoom / 100.0;
        const int screenX = m_nScreenDpiX;
        const int screenY = m_nScreenDpiY;
        // Device pixels are taken back to unzoomed screen pixels here and to layout units below. A
        // picture 960 wide at 200% without margins gives 480, then 3000 units at 96 and 600 dpi;
        // the scale 0.32 maps those back to 960.
        const int widthScreen = std::max(0, static_cast<int>(std::floor((picture.Width() - mg.left - mg.right) / z + 0.5)));
        const int heightScreen = std::max(0, static_cast<int>(std::floor((picture.Height() - mg.top - mg.bottom) / z + 0.5)));
        const float a = static_cast<float>(double(screenX) / printerDpiX * z);
        const float d = static_cast<float>(double(screenY) / printerDpiY * z);
        content = CRect{0, 0, MulDiv(widthScreen, printerDpiX, screenX), MulDiv(heightScreen, printerDpiY, screenY)};
        layout.m_rcLayout = content;
        layout.m_rcContentDevice = Normalised(CRect{picture.left + mg.left, picture.top + mg.top, picture.right - mg.right,
                                                    picture.bottom - mg.bottom});
        layout.m_xform.Set(a, 0, 0, d, static_cast<float>(layout.m_rcContentDevice.left),
                           static_cast<float>(layout.m_rcContentDevice.top));
        dt.SetZoom(z);
        fill(picture, kPageColor);
        break;
    }
    case CDrawText::RENDER_SCREEN: {
        const CRect client = m_pWindow->GetClientRect();
        const double z = std::max(m_nZoom, 10) / 100.0;
        const double rx = double(m_nScreenDpiX) / printerDpiX;
        const double ry = double(m_nScreenDpiY) / printerDpiY;
        if (fullScreen || inPlace) {
            flags |= LAYOUT_BOARD_ALONE;
            // These margins are in screen pixels and are not zoomed, unlike the page view's, which
            // are layout units. They frame the window, so zooming in enlarges the board but not
            // its border.
            const CRect mg{MulDiv(docMargins.left, m_nScreenDpiX, 1000), MulDiv(docMargins.top, m_nScreenDpiY, 1000),
                           MulDiv(docMargins.right, m_nScreenDpiX, 1000), MulDiv(docMargins.bottom, m_nScreenDpiY, 1000)};
            layout.m_rcMargins = fullScreen ? mg : CRect{};
            const CRect& used = layout.m_rcMargins;
            const int widthScreen = std::max(0, static_cast<int>(std::floor((client.Width() - used.left - used.right) / z + 0.5)));
            const int heightScreen = std::max(0, static_cast<int>(std::floor((client.Height() - used.top - used.bottom) / z + 0.5)));
            // A higher zoom makes the content smaller in layout units, since the window stays the
            // same size: the board gets less room, not a larger page.
            content = CRect{0, 0, MulDiv(widthScreen, printerDpiX, m_nScreenDpiX), MulDiv(heightScreen, printerDpiY, m_nScreenDpiY)};
            layout.m_rcLayout = content;
            layout.m_rcDevicePage = client;
            layout.m_rcContentDevice = Normalised(CRect{client.left + used.left, client.top + used.top,
                                                        client.right - used.right, client.bottom - used.bottom});
            layout.m_xform.Set(static_cast<float>(rx * z), 0, 0, static_cast<float>(ry * z),
                               static_cast<float>(layout.m_rcContentDevice.left),
                               static_cast<float>(layout.m_rcContentDevice.top));
            dt.SetZoom(z);
            fill(client, kPageColor);
            break;
        }
        // Page view: the page, content plus margins, centred in the client area.
        layout.m_rcMargins = CRect{MulDiv(docMargins.left, printerDpiX, 1000), MulDiv(docMargins.top, printerDpiY, 1000),
                                   MulDiv(docMargins.right, printerDpiX, 1000),
                                   MulDiv(docMargins.bottom, printerDpiY, 1000)};
        const CRect& mg = layout.m_rcMargins;
        // Content plus margins gives the paper's size back: 4500 + 300 + 300 = 5100. It is kept in
        // double because it is scaled next, and rounding happens once at the end.
        const double pageWidth = double(content.Width()) + mg.left + mg.right;
        const double pageHeight = double(content.Height()) + mg.top + mg.bottom;
        if ((m_viewFlags & VF_ZOOM_FIT) && pageWidth > 0 && pageHeight > 0) {
            // The smaller of the two ratios shows the whole page: a client 1056 high and a page of
            // 6600 units at 96/600 give 100%. The conversion to int cuts the fraction, so 87.9
            // becomes 87 and the page does not outgrow the window.
            const double fit = std::min(client.Height() / pageHeight / ry, client.Width() / pageWidth / rx) * 100;
            // Even a minimised window keeps a zoom the view can show.
            const int zoom = std::clamp(static_cast<int>(std::isfinite(fit) ? fit : 100), 10, 1000);
            if (zoom != m_nZoom) {
                m_nZoom = zoom;
                m_pWindow->SetStatusText(QStringLiteral("Zoom=%1%").arg(zoom));
                // A new zoom makes the current game's stored layout stale, so it is dropped before
                // the page is laid out again.
                if (CPBNGame* game = m_doc.GetGame(m_doc.m_nCurGame))
                    m_doc.InvalidateGameLayout(*game);
            }
        }
        // Read again, since fitting may just have changed m_nZoom; z above still holds the zoom
        // from before.
        const double zoom = std::max(m_nZoom, 10) / 100.0;
        const double sx = zoom * rx;
        const double sy = zoom * ry;
        const int pageW = static_cast<int>(std::floor(pageWidth * sx + 0.5));
        const int pageH = static_cast<int>(std::floor(pageHeight * sy + 0.5));
        // A page larger than the window starts at 0 instead of a negative offset, so its left and
        // top edges can still be reached by scrolling.
        const int ox = std::max(0, (client.Width() - pageW) / 2);
        const int oy = std::max(0, (client.Height() - pageH) / 2);
        layout.m_rcDevicePage = CRect{ox, oy, ox + pageW, oy + pageH};
        const int left = ox + static_cast<int>(std::floor(mg.left * sx + 0.5));
        const int top = oy + static_cast<int>(std::floor(mg.top * sy + 0.5));
        layout.m_rcContentDevice = Normalised(CRect{left, top, left + static_cast<int>(std::floor(content.Width() * sx + 0.5)),
                                                    top + static_cast<int>(std::floor(content.Height() * sy + 0.5))});
        // The offset cancels the content's own origin: with content.left 200, scale 0.16 and left
        // 148 it is 148 - 32 = 116, and 200 * 0.16 + 116 gives 148 again.
        layout.m_xform.Set(static_cast<float>(sx), 0, 0, static_cast<float>(sy),
                           static_cast<float>(left - sx * content.left), static_cast<float>(top - sy * content.top));
        dt.SetZoom(zoom);
        if (!measuring && out) {
            // Workspace around the page, the page, its outline.
            const CRect& page = layout.m_rcDevicePage;
            // Four strips surround the page without covering it: full width above and below, page
            // height at the sides. A strip is empty where the page touches the client's edge.
            fill(CRect{client.left, client.top, client.right, page.top}, kWorkspaceColor);
            fill(CRect{client.left, page.bottom, client.right, client.bottom}, kWorkspaceColor);
            fill(CRect{client.left, page.top, page.left, page.bottom}, kWorkspaceColor);
            fill(CRect{page.right, page.top, client.right, page.bottom}, kWorkspaceColor);
            fill(page, kPageColor);
            const CBrush old = out->SelectBrush(CBrush{});
            out->Rectangle(page);
            out->SelectBrush(old);
        }
        drawGuide = true;
        break;
    }
    }
    layout.m_nContentWidth = layout.m_rcLayout.Width();
    layout.m_nContentHeight = layout.m_rcLayout.Height();
    // The cases above may have added LAYOUT_BOARD_ALONE, so the member is refreshed before the
    // layout steps below run.
    m_nLayoutFlags = flags;

    // 3. Glyphs of this output; the page content rectangle.
    SetupGlyphStrings(&layout);
    // The whole page is remembered here because SetRects is called again with the rectangle of
    // each slot; the margin guide, the gutters, the clips and the footer all need the page itself.
    layout.m_rcPageContent = layout.m_rcLayout;
    layout.SetRects(&layout.m_rcLayout, kind == CDrawText::RENDER_OLE ? nullptr : &layout.m_rcLayout);
    if (drawGuide && !(flags & LAYOUT_BOARD_ALONE))
        DrawMarginGuide(layout);

    const int gapX = std::max(0, MulDiv(m_doc.m_nGutterWidth, printerDpiX, 1000));
    const int gapY = std::max(0, MulDiv(m_doc.m_nGutterHeight, printerDpiY, 1000));

    if (flags & LAYOUT_BOARD_ALONE) {
        // 4. One board: the current board in the page's first column.
        if (!fullScreen && kind != CDrawText::RENDER_OLE && kind != CDrawText::RENDER_PICTURE && !inPlace) {
            // A board alone on a page output keeps the width it would have in the first column.
            // The other cases use the whole content set above.
            const CRect first = GetFirstColumnRect(layout);
            layout.SetRects(&first, &first);
        }
        // A slot index left over from a page with more boards falls back to the first slot.
        if (layout.m_nCurrentSlot < 0 || layout.m_nCurrentSlot >= layout.GetSlotCount())
            layout.m_nCurrentSlot = 0;
        if (layout.GetSlotCount() > 0) {
            layout.m_nClipRight = INT_MAX;
            layout.m_nClipBottom = INT_MAX;
            LayoutBoard(layout);
            if (style == 60 && !measuring && ShowGutterLine(&dt, true)) {
                // The board's extent is in device pixels, and the gutters are drawn in layout
                // units. They come after the board because its height is not known earlier, and
                // the left edge is reset so that the lines match the columns.
                CRect extent = layout.m_xform.InverseMapRect(layout.m_rcBoardExtent);
                extent.left = layout.m_rcLayout.left;
                DrawColumnGutters(layout, CreateGutterPen(layout), extent);
            }
        }
    } else {
        // 5. A page. Its furniture objects start empty; the statistics box
        // is placed before the boards so that the title box knows its place.
        for (CBVObject* object : {&layout.m_pageHeader, &layout.m_pageFooter, &layout.m_titleBox, &layout.m_stats,
                                  &layout.m_finalText})
            object->m_rcAlt = CRect{};
        layout.m_stats.Init(nullptr, 0, 0, CLayoutContext::ID_STATS, "Stats", 0);
        CRect statsRect;
        bool statsAtTitle = false;
        // The result decides below whether the title box shares its place with the statistics, so
        // it has to be known before LayoutTitleBox runs.
        const bool statsPresent = layout.GetFinalTextRect(*this, statsRect, statsAtTitle);
        const CRect page = layout.m_rcLayout;
        const int cx = (page.left + page.right) / 2;
        const int cy = (page.top + page.bottom) / 2;
        const int columns = GetLayoutColumns(style);
        const int columnWidth = std::max(0, Clamp((static_cast<long long>(page.Width()) - (columns - 1) * static_cast<long long>(gapX)) / columns));

        if (!measuring && style != 1 && (ShowGutterLine(&dt, true) || ShowGutterLine(&dt, false))) {
            const CPen pen = CreateGutterPen(layout);
            const bool vertical = ShowGutterLine(&dt, true);
            const bool horizontal = ShowGutterLine(&dt, false);
            if (vertical && (style == 2 || style == 4 || style == 9 || style == 10 || style == 11 || style == 60))
                DrawColumnGutters(layout, pen, page);
            if (horizontal && (style == 4 || style == 20))
                DrawGutterLine(layout, pen, 0, cy, metrics.printableWidth, 0);
            if (style == 18) {
                const int cellW = page.Width() / 4;
                const int cellH = page.Height() / 5;
                // The title box takes two cells, so they count as filled ones: four boards use 6
                // cells, one full row and two cells of the next.
                const int used = static_cast<int>(layout.m_slots.size()) + 2;
                if (vertical) {
                    for (int b = 0; b <= 4; ++b) {
                        const int x = std::min(page.left + b * cellW, page.right - 1);
                        int rows = used / 4;
                        if (used % 4 > 0 && used % 4 >= b)
                            ++rows;
                        // The title box spans the first two cells of the top row, so the line
                        // between them starts one row lower.
                        const int top = page.top + (b == 1 ? cellH : 0);
                        const int bottom = std::min(page.top + rows * cellH, page.bottom - 1);
                        if (bottom > top)
                            DrawGutterLine(layout, pen, x, top, 0, bottom - top);
                    }
                }
                if (horizontal) {
                    const int lines = (used + 3) / 4;
                    for (int i = 0; i <= lines; ++i) {
                        const int y = std::min(page.top + i * cellH, page.bottom - 1);
                        int right = page.right;
                        // The closing line under a partly filled row stops at its last filled
                        // cell. With a single row the top line is shortened too: 3 cells used
                        // draws both lines three cells wide.
                        const bool partial = used % 4 != 0 && (i == lines || (i == 0 && lines == 1));
                        if (partial)
                            right = page.left + (used % 4) * cellW;
                        DrawGutterLine(layout, pen, page.left, y, right - page.left, 0);
                    }
                }
            }
        }

        // The title box (hand-record pages) and the page header (the other
        // styles; the hand record's header stays empty).
        layout.m_titleBox.Init(nullptr, 0, 0, CBVObject::ID_TITLE_BOX, "TitleBox", 0);
        if (style == 18 && !CFrameHost::Current().IsDocumentEmbedded(m_doc))
            LayoutTitleBox(layout, statsPresent && statsAtTitle);
        const CPoint deviceCentre = layout.m_xform.MapPoint(CPoint{cx, cy});
        // Declared outside the loop, so it lasts to the end of the page's branch and still covers
        // the final text, the statistics and the footer.
        CBorrowBoard borrow(m_doc);
        if (style == 18)
            layout.m_pageHeader.Init(nullptr, layout.m_ptDeviceTopLeft.x, layout.m_ptDeviceTopLeft.y,
                                     CBVObject::ID_PAGE_HEADER, "PageHeader", 0);
        else
            LayoutPageHeader(layout);

        const int padX = MulDiv(1, printerDpiX, m_nScreenDpiX);
        const int padY = MulDiv(1, printerDpiY, m_nScreenDpiY);
        // running is the free space of the current column. Style 60 keeps the full width, because
        // its columns lie inside the board and not between boards.
        CRect running = page;
        if (columns > 1 && style != 60)
            running.right = running.left + columnWidth;

        for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
            const int board = layout.GetSlotBoard(slot);
            CPBNGame* game = m_doc.GetGame(board);
            if (!game)
                break;  // the board has gone: the page ends here
            layout.m_nCurrentSlot = slot;
            CBoardData& data = *layout.GetSlotData(slot);
            // A context can be laid out more than once, so what an earlier pass left in the slot
            // is cleared before the board is built again.
            data.m_showHide.clear();
            data.m_root.Init(nullptr, 0, 0, -1, "", 0);
            borrow.Set(board);
            // The previous slot's limits must not carry over: in the two-column styles the
            // right-hand slot sets none of its own.
            layout.m_nClipRight = INT_MAX;
            layout.m_nClipBottom = INT_MAX;

            CRect rect = page;
            switch (style) {
            case 2:
            case 4:
                if (slot & 1) {
                    // Written this way so that an odd gutter keeps its full width: with 101 the
                    // left half ends at centre - 50 and the right half starts at centre + 51.
                    rect.left = cx + gapX - gapX / 2;
                } else {
                    rect.right = cx - gapX / 2;
                    layout.m_nClipRight = deviceCentre.x + layout.m_xform.ScaleSize(CSize{gapX / 2, 0}).cx;
                }
                if (style == 4) {
                    // The low bit of the slot selects the column and the next bit the row, so
                    // slots 0 to 3 run left to right, then down. An upper slot keeps its rectangle
                    // open to the page's bottom and is held back by the clip limit alone.
                    if (slot & 2)
                        rect.top = cy - gapY / 2 + gapY;
                    else
                        layout.m_nClipBottom = deviceCentre.y + layout.m_xform.ScaleSize(CSize{0, gapY / 2}).cy;
                }
                break;
            case 18: {
                rect = HandRecordCell(page, slot);
                const int cellH = rect.Height();
                const CRect device = layout.m_xform.MapRect(rect);
                layout.m_nClipRight = device.right;
                layout.m_nClipBottom = device.bottom;
                rect.left = std::min(rect.left + padX, rect.right);
                dt.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD]);
                // The fixed height left by the previous slot is dropped before the font's metrics
                // are read for the new one.
                dt.m_nFixedLineHeight = 0;
                dt.UpdateMetrics();
                const CTextMetrics& tm = dt.GetReferenceMetrics();
                // The cell is shared out among 15 lines after the padding, leading and descent
                // come off: 1200 high with padding 6, no leading and descent 20 gives 1168 / 15 =
                // 77. A tiny cell still gets a height of 1.
                dt.m_nFixedLineHeight = std::max(1, (cellH - 2 * padY - tm.tmExternalLeading - tm.tmDescent) / 15);
                break;
            }
            case 20:
                if (slot & 1)
                    rect.top = cy - gapY / 2 + gapY;
                else
                    rect.bottom = cy - gapY / 2;
                break;
            default:
                if (IsFlowing(style))
                    rect = running;
                break;
            }
            rect = Normalised(rect);
            // Measured before anything is drawn, because the slot's clip, the hit area and the
            // advance down the column all depend on this height.
            const int h = MeasureBoard(board, style == 60).cy;

            // Each board is clipped to its slot, on paper and on the screen
            // alike: what overflows is cut at the next board's slot, the
            // paper's edge and the page content's bottom, above the footer.
            COutputSave slotSave(out);
            // A measuring pass draws nothing, so it needs no clip.
            if (out && !measuring) {
                CRect paper = layout.m_rcDevicePage;
                if (kind == CDrawText::RENDER_SCREEN) {
                    // The page's outline keeps its right and bottom pixel.
                    paper.right = std::max(paper.left, paper.right - 1);
                    paper.bottom = std::max(paper.top, paper.bottom - 1);
                }
                // The whole page first (a PDF page's clip starts from it),
                // then the slot.
                out->IntersectClipRect(paper);
                out->IntersectClipRect(SlotClip(layout, style, slot, rect, h, gapX, gapY, paper));
            }
            layout.SetRects(&rect, &rect);
            LayoutBoard(layout);
            if (style == 2 || style == 4 || (style >= 8 && style <= 11)) {
                // The board's hit area owns its share of the gutters.
                CRect hit = rect;
                // Neighbouring boards split the gutter between them, so a click in it goes to the
                // nearer board. At the page's outer edges there is no neighbour and nothing is
                // added.
                if (hit.left > page.left)
                    hit.left -= gapX / 2;
                if (hit.right < page.right)
                    hit.right += gapX / 2;
                if (hit.top > page.top)
                    hit.top -= gapY / 2;
                // The last board of a column also owns the empty space below it, down to the page
                // content's bottom.
                if (layout.IsLastInColumn(slot, style))
                    hit.bottom = page.bottom;
                else if (style == 4)
                    hit.bottom = rect.top + page.Height() / 2;
                else
                    hit.bottom = Clamp(static_cast<long long>(rect.top) + h + gapY / 2);
                // Assigned after LayoutBoard so that this area is the one that stays on the root
                // object. It is stored in device pixels.
                data.m_root.m_rect = layout.m_xform.MapRect(Normalised(hit));
                data.m_root.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;
            }
            // Clips can only be narrowed by intersecting, so this slot's clip has to go before the
            // gutter line and the next slot are drawn.
            slotSave.Restore();

            if (IsFlowing(style)) {
                // With the top at 100, a gutter of 50 and heights 400, 0 and 300, the boards start
                // at 100, 550 and 550, and the next one at 900. The gutter is added further down,
                // after the line has been drawn in its middle.
                running.top = Clamp(static_cast<long long>(running.top) + h);
                if (!measuring && h > 0 && ShowGutterLine(&dt, false))
                    DrawGutterLine(layout, CreateGutterPen(layout), running.left, running.top + gapY / 2,
                                   running.Width(), 0);
                if (layout.IsLastInColumn(slot, style)) {
                    // The next column starts one gutter to the right, at the top of the page. The
                    // right edge is derived from the new left, so these two lines must keep their
                    // order.
                    running.left = Clamp(static_cast<long long>(running.right) + gapX);
                    running.right = Clamp(static_cast<long long>(running.left) + columnWidth);
                    running.top = page.top;
                } else if (h > 0) {
                    running.top = Clamp(static_cast<long long>(running.top) + gapY);
                }
            }
        }
        // The hand record's fixed line height is for its cells alone; the texts that follow use
        // their own font's height.
        dt.m_nFixedLineHeight = 0;
        // 9. The last page's text and the statistics box.
        layout.LayoutFinalText(*this);
        LayoutStatistics(layout, statsPresent, statsRect);
        // 10. The footer below the page content; the page's rectangles stay.
        layout.SetRects(&layout.m_rcPageContent, &layout.m_rcPageContent);
        if (style == 18)
            layout.m_pageFooter.Init(nullptr, layout.m_ptDeviceTopLeft.x, layout.m_ptDeviceBottomRight.y,
                                     CBVObject::ID_PAGE_FOOTER, "PageFooter", 0);
        else
            LayoutPageFooter(layout);
    }

    // 6. Scroll sizes of the screen.
    if (kind == CDrawText::RENDER_SCREEN && !measuring && &layout == m_pLayout.get()) {
        UpdateSpellingStatus();
        if (m_pWindow->IsVisible() && !inPlace) {
            // The right and bottom edges are used, not the width and height, so the offset that
            // centres the page counts as part of the scrollable area.
            CSize total{layout.m_rcDevicePage.right, layout.m_rcDevicePage.bottom};
            if (flags & LAYOUT_BOARD_ALONE)
                total = CSize{layout.m_rcBoardExtent.right, layout.m_rcBoardExtent.bottom};
            // The window is told about a change alone, and the new size is stored first, so a
            // layout that runs during SetScrollSizes finds the sizes equal and does not call it
            // again.
            if (!(total == m_sizeScroll)) {
                m_sizeScroll = total;
                m_pWindow->SetScrollSizes(total, CSize{}, CSize{});
            }
        }
    }

    // 7. The output state saved first.
    pageSave.Restore();
}
