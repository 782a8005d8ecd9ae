// The hand-record page's own furniture: the title box in the top-left two
// cells (logo, site, title line, title-box text, set and page lines, credit
// line), the deal statistics box and the last page's closing text. The
// two-up style draws the logo and the credit line with the same pieces.

#include "view/QuorvelView.h"

#include "document/FontSpec.h"
#include "document/FrameHost.h"
#include "document/HandRecordTitles.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/Translate.h"
#include "pdf/PDFDoc.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "view/ViewBorrow.h"
#include "view/ViewTextHelpers.h"
#include "view/Xform2D.h"

#include <QtCore/QByteArray>
#include <QtGui/QRegion>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Title-box sizes in screen pixels, converted to printer pixels.
constexpr int kLogoScreenPixels = 80;
constexpr int kPaddingScreenPixels = 4;
// The site line starts at 1.6 times the hand-record font.
constexpr double kSiteScale = 1.6;
// The credit line starts at 0.8 times the hand-record font.
constexpr double kCreditScale = 0.8;

// The position of a label is its row number in FormatStatistic and LayoutStatistics, so the order
// here must stay that of the statistics array.
constexpr std::array<const char*, 5> kStatLabels = {"Mean HCP", "Balanced Hands", "Voids", "Singletons",
                                                    "Long Suits (>6)"};

// Halving the range leaves room to add or subtract two clamped values without overflowing an int.
int Clamp(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}

// Reversed edges collapse to zero size and are not swapped: left 10 and right 4 give right 10.
CRect Normalised(CRect rect)
{
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

// A grid cell of the hand-record page (4 columns by 5 rows) in layout units,
// spanning a number of columns.
CRect HandRecordCell(const CRect& content, int cell, int columns)
{
    // Cells count across, then down. Cell 18 is column 2 of row 4, so with two columns it is the
    // bottom right of the page, and cell 0 with two columns is the title box. What the divisions
    // leave over stays free at the right and bottom.
    const int cellW = content.Width() / 4;
    const int cellH = content.Height() / 5;
    const int left = content.left + (cell % 4) * cellW;
    const int top = content.top + (cell / 4) * cellH;
    return CRect{left, top, left + columns * cellW, top + cellH};
}

bool IsEmbedded(const CQuorvelDoc& doc)
{
    return CFrameHost::Current().IsDocumentEmbedded(doc);
}

// The width of a text in the drawing context's current font, output units.
int TextWidth(CDrawText& dc, QStringView text, int style = 0)
{
    return text.isEmpty() ? 0 : dc.GetTextExtent(text, -1, style).cx;
}

} // namespace

// ---- Small pieces ----

QString CQuorvelView::GetCreditLineText()
{
    QString site = QString::fromLatin1(kWebsiteRoot);
    if (site.endsWith(u'/'))
        site.chop(1);
    return QStringLiteral("Printed using Quorvel (%1)").arg(site);
}

// Builds marked-up text for LayoutTextBlock, where the line break is the two characters backslash
// and n. The separator is used when the box has text of its own and the event does not end in a
// break. An event "Spring Cup" then gives "<b>Spring Cup - " and the date.
void CQuorvelView::FormatTitleLine(QString& result, const QString& sameLineSeparator)
{
    CHandRecordTitles titles;
    m_doc.GetTitleSettings(titles, false);
    result = QStringLiteral("<b>") + titles.m_strEvent;
    if (titles.m_tDate == 0)
        return;
    const bool sameLine = !m_doc.m_strTitleBoxText.isEmpty() && !titles.m_strEvent.endsWith(QLatin1String("\\n"));
    result += sameLine ? sameLineSeparator : QStringLiteral("\\n");
    result += CTranslate::GetTranslate().FormatDate(titles.m_tDate);
}

// Gives an empty string for a row or seat out of range and for a value that is not finite, so the
// caller can draw the result unchecked.
QString CQuorvelView::FormatStatistic(int row, int seat)
{
    if (row < 0 || row >= static_cast<int>(kStatLabels.size()) || seat < 0 || seat > 3)
        return QString();
    std::array<double, 20> stats{};
    m_doc.GetDealStatistics(stats);
    // Four seats per row: row 4 with seat 3 reads index 19, the last of the 20 values.
    const double value = stats[static_cast<std::size_t>(row * 4 + seat)];
    if (!std::isfinite(value))
        return QString();
    // Numbers on the page do not follow the user's locale.
    return QString::number(value, 'f', row == 0 ? 2 : 0);
}

// Sets the logo's rectangle and takes its width out of the remainder. This happens before the
// output is looked at, so a pass that only measures gets the same geometry as one that draws.
void CQuorvelView::DrawTitleLogo(CLayoutContext& layout, bool rightAligned, CRect& logo, CRect& remainder,
                                 int xOffset, int yOffset)
{
    logo = CRect{};
    if (m_logo.isNull())
        return;
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    // With a 96 dpi screen and a 600 dpi printer, 80 screen pixels become 500 printer pixels,
    // which the transform then scales to the output.
    const CSize size = layout.m_xform.ScaleSize(CSize{MulDiv(kLogoScreenPixels, metrics.dpiX, m_nScreenDpiX),
                                                      MulDiv(kLogoScreenPixels, metrics.dpiY, m_nScreenDpiY)});
    const int width = std::max(size.cx, 0);
    const int height = std::max(size.cy, 0);
    const int top = Clamp(static_cast<long long>(remainder.top) + yOffset);
    // For a remainder from 0 to 1000, an offset of 20 and a width of 100, right alignment puts the
    // logo at 880 to 980 and leaves 0 to 880.
    const int left = rightAligned ? Clamp(static_cast<long long>(remainder.right) - xOffset - width)
                                  : Clamp(static_cast<long long>(remainder.left) + xOffset);
    logo = CRect{left, top, Clamp(static_cast<long long>(left) + width), Clamp(static_cast<long long>(top) + height)};
    // A logo wider than the remainder leaves it empty, not reversed.
    if (rightAligned)
        remainder.right = std::max(remainder.left, logo.left);
    else
        remainder.left = std::min(remainder.right, logo.right);

    CDrawText* dc = layout.m_pDrawText.get();
    CQVDC* out = dc ? dc->GetOutputDC() : nullptr;
    if (!out || dc->m_bSuppressOutput || logo.IsEmpty())
        return;
    const bool color = m_bColor[std::clamp(m_nOutputMode, 0, 2)];
    if (color) {
        out->DrawImage(m_strLogoPath, m_logo, logo);
    } else {
        QImage gray;
        MakeGrayImage(gray, m_logo);
        // The gray image is passed under a name of its own, so that it does not share the colour
        // image's name.
        out->DrawImage(m_strLogoPath + QStringLiteral("#gray"), gray, logo);
    }
}

// The text stands on the caller's baseline between left and right, and is made smaller if it does
// not fit there. With no width, no output or suppressed output nothing is done.
void CQuorvelView::DrawCreditLine(CLayoutContext& layout, int left, int right, int baseline, bool rightAligned)
{
    using namespace ViewText;
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!dcp || !dcp->GetOutputDC() || dcp->m_bSuppressOutput || right <= left)
        return;
    CDrawText& dc = *dcp;
    const QString text = GetCreditLineText();
    // One blank of the current font stays free before the text.
    const int blank = dc.GetFontSpec() ? TextWidth(dc, u" ") : 0;
    const int width = std::max(0, right - left - blank);
    // The fit changes the size of this copy; the document's hand-record font must keep its own.
    CFontSpec font = m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
    font.SetOwner(nullptr);
    FitFontToWidth(dc, font, text, width, kCreditScale);
    // Declared after the font copy and so destroyed before it: the context lets go of the copy
    // while it still exists.
    const CScopedFont restore(dc);
    dc.SetFontSpec(&font);
    dc.UpdateMetrics();
    const int ascent = dc.GetOutputMetrics().tmAscent;
    const int drawn = TextWidth(dc, text);
    const int x = rightAligned ? right - drawn : left;
    // TextOut takes the top of the text, so the ascent is subtracted from the baseline.
    dc.TextOut(x, baseline - ascent, text, -1, 0);
}

// ---- Title box ----

void CQuorvelView::LayoutTitleBox(CLayoutContext& layout, bool statisticsAtTitle)
{
    using namespace ViewText;
    CDrawText* dcp = layout.m_pDrawText.get();
    const CRect content = layout.m_rcPageContent;
    const CRect box = HandRecordCell(content, 0, 2);
    const CRect device = Normalised(layout.m_xform.MapRect(box));
    CBVObject& object = layout.m_titleBox;
    // The object and its extent are recorded before the output test below, so the title box also
    // exists after a pass that draws nothing.
    object.Init(nullptr, device.left, device.top, CBVObject::ID_TITLE_BOX, "TitleBox", 0);
    object.SetSize(device.Width(), device.Height());
    object.m_dwFlags |= 0x53;
    NoteObjectExtent(layout, object);
    if (!dcp || dcp->m_bSuppressOutput || !dcp->GetOutputDC())
        return;
    CDrawText& dc = *dcp;
    CQVDC& out = *dc.GetOutputDC();

    COutputSave save(&out);
    const bool clipped = dc.m_nRenderKind == CDrawText::RENDER_PRINTER;
    if (clipped)
        out.IntersectClipRect(Normalised(device));
    const CScopedFont restoreFont(dc);
    // The text blocks below set layout rectangles of their own; these copies bring the page's back
    // afterwards.
    const CRect savedLayout = layout.m_rcLayout;
    const CRect savedAvailable = layout.m_rcAvailable;

    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    // padX and padY go with rectangles in layout units such as box, while the transformed pad goes
    // with device. Mixing them shifts the text as soon as the output is scaled.
    const int padX = MulDiv(kPaddingScreenPixels, metrics.dpiX, m_nScreenDpiX);
    const int padY = MulDiv(kPaddingScreenPixels, metrics.dpiY, m_nScreenDpiY);
    const CSize pad = layout.m_xform.ScaleSize(CSize{padX, padY});
    dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD]);
    dc.UpdateMetrics();
    const int line = std::max(CurrentLineHeight(dc), 1);
    CHandRecordTitles titles;
    m_doc.GetTitleSettings(titles, false);
    // This is the top of the set line, and the page line stands one line lower. With a bottom of
    // 1000, a line of 40 and a padding of 5 they start at 915 and 955. It is also the lower limit
    // for centring the title-box text.
    const int bottomLines = Clamp(static_cast<long long>(device.bottom) - 2LL * line - pad.cy);

    // When the statistics take the title box, the logo, site, title and text are left out; the
    // set, page and credit lines are still drawn.
    if (!statisticsAtTitle) {
        // The text area: the box less its padding, right of the logo.
        CRect area = Normalised(CRect{box.left + padX, box.top + padY, box.right - padX, box.bottom - padY});
        CRect areaDevice = Normalised(layout.m_xform.MapRect(area));
        CRect logo;
        CRect remainder = device;
        DrawTitleLogo(layout, false, logo, remainder, pad.cx, pad.cy);
        // The text area exists twice, in layout units for the line layout and in output units for
        // drawing, so both have to make room for the logo.
        if (!logo.IsEmpty()) {
            area.left = std::min(area.right, area.left + MulDiv(kLogoScreenPixels, metrics.dpiX, m_nScreenDpiX));
            areaDevice.left = std::min(areaDevice.right, logo.right);
        }
        int y = areaDevice.top;

        // The site, as large as fits the text area's width (never below
        // the floor size: there it is drawn, clipped to the box).
        if (!titles.m_strSite.isEmpty()) {
            CFontSpec site = m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
            site.SetOwner(nullptr);
            // The font size is in tenths of a point and the result in whole points: 100 times 1.6,
            // divided by 10, starts the site line at 16 points.
            const double start = std::round(site.GetSize() * kSiteScale / 10.0);
            int points = static_cast<int>(std::clamp(std::isfinite(start) ? start : 0.0,
                                                     double(FIT_FONT_FLOOR / 10), double(CFontSpec::MAX_POINTS * 8)));
            // Tries one whole point less at a time until the text fits or the floor is reached.
            while (points > FIT_FONT_FLOOR / 10
                   && MeasureTextAtSize(dc, site, titles.m_strSite, points * 10) > areaDevice.Width())
                --points;
            site.Set(QString(), points, 0, site.GetStyle());
            dc.SetFontSpec(&site);
            dc.UpdateMetrics();
            const int width = TextWidth(dc, titles.m_strSite);
            // A text still too wide makes the offset negative and sticks out about equally on both
            // sides.
            dc.TextOut(areaDevice.left + (areaDevice.Width() - width) / 2, y, titles.m_strSite, -1, 0);
            y = Clamp(static_cast<long long>(y) + CurrentLineHeight(dc));
            // The site font is local to this block, so the context must be given another font
            // before the block ends.
            dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD]);
        }

        // The title line, bold, centred across the text area.
        const bool freeText = !m_doc.m_strTitleBoxText.isEmpty();
        QString title;
        FormatTitleLine(title, QStringLiteral(" - "));
        CTextLayout& titleLayout = layout.m_titleBoxLayouts[1];
        CTextLayoutState& titleState = CTextLayoutState::Of(titleLayout);
        titleState.m_bSpelling = false;
        layout.SetRects(&area, &area);
        const int fontSlot = GetTextBlockFontSlot(CFontSpec::SLOT_DIAGRAM, -1);
        dc.SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(fontSlot)]);
        LayoutTextBlock(&layout, areaDevice.left, titleLayout, CFontSpec::SLOT_DIAGRAM, title, -1, area.Width());
        CTextLayoutState::CDrawSize titleSize;
        {
            // The first Draw runs with output off and yields the height needed to place the title;
            // the second one draws it.
            const CScopedOutput measure(dc, false, false);
            titleSize = titleState.Draw(dc, areaDevice.left, y, false);
        }
        int titleTop = y;
        // Without text of its own the box has the title at mid-height, but not over the site line.
        // In a box 400 high a title of 60 would start at 170; if the site ends at 200, it starts
        // at 200.
        if (!freeText)
            titleTop = std::max(y, device.top + (device.Height() - titleSize.cy) / 2);
        titleState.Draw(dc, areaDevice.left, titleTop, UsesSuitColors(dc));
        y = Clamp(static_cast<long long>(titleTop) + titleSize.cy);

        // The title-box text across the box, below the logo.
        if (freeText) {
            const CRect wide = Normalised(CRect{box.left + padX, box.top + padY, box.right - padX, box.bottom - padY});
            const CRect wideDevice = Normalised(layout.m_xform.MapRect(wide));
            // This text uses the full width of the box, the logo's part included, so it has to
            // begin below the logo.
            if (!logo.IsEmpty())
                y = std::max(y, logo.bottom);
            CTextLayout& textLayout = layout.m_titleBoxLayouts[0];
            CTextLayoutState& textState = CTextLayoutState::Of(textLayout);
            textState.m_bSpelling = false;
            layout.SetRects(&wide, &wide);
            dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_EVENT]);
            LayoutTextBlock(&layout, wideDevice.left, textLayout, CFontSpec::SLOT_EVENT, m_doc.m_strTitleBoxText, -1);
            CTextLayoutState::CDrawSize textSize;
            {
                const CScopedOutput measure(dc, false, false);
                textSize = textState.Draw(dc, wideDevice.left, y, false);
            }
            // From y 300 to bottomLines 900, a text 200 high moves down to 500. For a text that is
            // too tall the shift is negative, and the maximum keeps the old y.
            if (m_doc.m_bTitleBoxCenter)
                y = std::max(y, y + (bottomLines - y - textSize.cy) / 2);
            textState.Draw(dc, wideDevice.left, y, UsesSuitColors(dc));
        }
        layout.SetRects(&savedLayout, &savedAvailable);
        // The lines below are measured and drawn in the current font, which must be the one that
        // line was computed from.
        dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD]);
        dc.UpdateMetrics();
    }

    // The set line, the page line and the credit line beside it.
    const int left = device.left + pad.cx;
    const int right = device.right - pad.cx;
    if (!titles.m_strSetId.isEmpty())
        dc.TextOut(left, bottomLines, QStringLiteral("Set %1").arg(titles.m_strSetId), -1, 0);
    // Pages count from 0 inside the program, and a negative number is shown as page 1.
    const QString page = QStringLiteral("Page %1").arg(std::max(layout.m_nPage, 0) + 1);
    const int pageWidth = TextWidth(dc, page);
    const int pageTop = Clamp(static_cast<long long>(device.bottom) - line - pad.cy);
    dc.TextOut(right - pageWidth, pageTop, page, -1, 0);
    // The credit line has a smaller font, so it is given the baseline of the page line, not its
    // top.
    const int baseline = pageTop + dc.GetOutputMetrics().tmAscent;
    DrawCreditLine(layout, left, right - pageWidth, baseline, false);

    save.Restore();
}

// ---- Statistics box and final text ----

bool CLayoutContext::GetFinalTextRect(CQuorvelView& view, CRect& result, bool& atTitle)
{
    // Both results are set before the first return, so a caller that gets false sees an empty
    // rectangle.
    result = CRect{};
    atTitle = false;
    CQuorvelDoc& doc = view.GetDocument();
    if (doc.m_nLayoutKind != 18 || IsEmbedded(doc) || (doc.m_dwOptions & QVO_NOHRSTATS))
        return false;
    const int page = std::max(m_nPage, 0);
    // The box belongs to the last page; on a single-page document that is page 0.
    if (page != view.GetPageCount(*this) - 1)
        return false;
    const int boards = GetSlotCount();
    const bool lastText = !doc.m_strLastPageText.isEmpty();
    int cell = 0;
    // The title takes cells 0 and 1, so 16 boards fill cells 2 to 17 and leave 18 and 19 for the
    // box. On a later page with closing text the box moves to the title cells. With more than 16
    // boards the first page has no place for it, and a later page uses the title cells.
    if (boards <= 16)
        cell = page == 0 || !lastText ? 18 : 0;
    else if (page == 0)
        return false;
    CRect box = HandRecordCell(m_rcPageContent, cell, 2);
    if (cell == 18 && lastText && m_pDrawText) {
        // The text above keeps what the bottom six lines leave.
        CDrawText& dc = *m_pDrawText;
        CFontSpec* saved = dc.SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_HANDRECORD]);
        // A fixed line height would hide the font's own, so it is switched off while measuring and
        // put back before the font is.
        const int fixed = std::exchange(dc.m_nFixedLineHeight, 0);
        dc.UpdateMetrics();
        const CTextMetrics& tm = dc.GetReferenceMetrics();
        // Taken from the reference metrics, because the box is still in layout units and is mapped
        // to the output only at the end.
        const int line = std::max(tm.tmHeight + tm.tmExternalLeading, 1);
        dc.m_nFixedLineHeight = fixed;
        dc.SetFontSpec(saved);
        // The six lines are the seat heading and five rows. With lines of 40 the box keeps its
        // bottom 240 units; a lower cell keeps its own top.
        box.top = std::max(box.top, Clamp(static_cast<long long>(box.bottom) - 6LL * line));
    }
    result = Normalised(m_xform.MapRect(box));
    atTitle = cell == 0;
    return true;
}

// Draws a heading row of seats and one row per label, and records the rectangle with
// InvalidateObject at the end. The rectangle is the one GetFinalTextRect computes, in output
// units.
void CQuorvelView::LayoutStatistics(CLayoutContext& layout, bool present, const CRect& rect)
{
    using namespace ViewText;
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!present || !dcp || dcp->m_bSuppressOutput || !dcp->GetOutputDC())
        return;
    CDrawText& dc = *dcp;
    const CScopedFont restore(dc);
    dc.SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(GetTextFontSpec(CFontSpec::SLOT_DIAGRAM, -1, false))]);
    dc.UpdateMetrics();
    const int line = std::max(CurrentLineHeight(dc), 1);
    int widest = 0;
    for (const char* label : kStatLabels)
        widest = std::max(widest, TextWidth(dc, QString::fromLatin1(label)));
    // Six columns: two for the labels, one per seat. Where two columns
    // cannot hold the widest label, the labels take what they need and the
    // seats share the rest, so that nothing is drawn outside the box.
    const int column = std::max(0, std::min(rect.Width() / 6, (widest + 1) / 2));
    // A width of 600 and a widest label of 150 give a column of 75, labels of 150 and seats of 75,
    // with 75 free on each side. A width of 300 gives a column of 50, labels of 150 and seats of
    // 37.
    const int labels = std::min(std::max(2 * column, widest), rect.Width());
    const int seatColumn = std::max(0, std::min(column, (rect.Width() - labels) / 4));
    const int x0 = rect.left + (rect.Width() - labels - 4 * seatColumn) / 2;
    // A box lower than six lines starts at its top, and the last rows then run past its bottom.
    const int y0 = rect.top + std::max(0, (rect.Height() - 6 * line) / 2);
    auto rightAligned = [&](int columnEnd, int y, const QString& text, int style) {
        // Column end 2 is the right edge of the labels, and 3 to 6 are the right edges of the four
        // seats.
        const int end = columnEnd <= 2 ? x0 + labels : x0 + labels + (columnEnd - 2) * seatColumn;
        dc.TextOut(end - TextWidth(dc, text, style), y, text, -1, style);
    };
    // North, South, West, East: the partnerships side by side.
    static constexpr int kSeats[4] = {0, 2, 3, 1};
    // Headings and values go through the same seat order, so a change to it moves both together.
    for (int i = 0; i < 4; ++i)
        rightAligned(3 + i, y0, SeatName(kSeats[i]), CDrawText::STYLE_BOLD);
    const bool cloaked = dc.m_nRenderKind == CDrawText::RENDER_SCREEN && (m_viewFlags & VF_CLOAKED);
    for (int row = 0; row < static_cast<int>(kStatLabels.size()); ++row) {
        const int y = Clamp(static_cast<long long>(y0) + static_cast<long long>(row + 1) * line);
        rightAligned(2, y, QString::fromLatin1(kStatLabels[static_cast<std::size_t>(row)]), 0);
        // On a cloaked screen view the labels stay and the numbers are left out.
        if (cloaked)
            continue;
        for (int i = 0; i < 4; ++i)
            rightAligned(3 + i, y, FormatStatistic(row, kSeats[i]), 0);
    }
    InvalidateObject(layout, layout.m_stats, rect);
}

// Places the closing text in the free cells after the last board, above or beside the statistics
// box. It lays the text out without drawing, narrows the area if the two collide, and draws once
// the position is final.
void CLayoutContext::LayoutFinalText(CQuorvelView& view)
{
    using namespace ViewText;
    CQuorvelDoc& doc = view.GetDocument();
    // The object is emptied first, so each early return below leaves no area from an earlier
    // layout behind.
    m_finalText.Init(nullptr, 0, 0, ID_FINAL_TEXT, "FinalText", 0);
    m_finalText.SetSize(0, 0);
    if (doc.m_nLayoutKind != 18 || IsEmbedded(doc) || doc.m_strLastPageText.isEmpty() || !m_pDrawText)
        return;
    if (std::max(m_nPage, 0) != view.GetPageCount(*this) - 1)
        return;
    const int boards = GetSlotCount();
    // With 17 or 18 boards at most one cell is left: no room for the text.
    if (boards >= 17) {
        view.NotePageDiag(*this, 2);
        return;
    }
    CDrawText& dc = *m_pDrawText;
    const CRect content = m_rcPageContent;
    const int cellW = content.Width() / 4;
    const int cellH = content.Height() / 5;
    // With two title cells, 12 boards end in cell 13, and the text gets all of row 4. From 15
    // boards on, the last row is shared: 15 boards leave it from column 1, and 16 from column 2.
    const int g = (boards + 1) / 4;
    const int row = g > 3 ? g : g + 1;
    const int column = g > 3 ? boards + 2 - 4 * g : 0;
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const int padX = MulDiv(1, metrics.dpiX, view.m_nScreenDpiX);
    const int padY = MulDiv(1, metrics.dpiY, view.m_nScreenDpiY);
    CRect rect = Normalised(CRect{content.left + column * cellW + padX, content.top + row * cellH + padY,
                                  content.right, content.bottom});

    CRect stats;
    bool statsAtTitle = false;
    // A statistics box in the title cells does not compete for this space, so it counts only when
    // it is below.
    const bool statsBelow = GetFinalTextRect(view, stats, statsAtTitle) && !statsAtTitle;
    const CScopedFont restore(dc);
    dc.SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
    CTextLayoutState& state = CTextLayoutState::Of(m_finalTextLayout);
    state.m_bSpelling = false;
    const CRect savedLayout = m_rcLayout;
    const CRect savedAvailable = m_rcAvailable;
    // A guard object, because the function can also leave through the return further down or
    // through an exception.
    struct CRestoreRects
    {
        CLayoutContext& layout;
        CRect rect;
        CRect available;
        ~CRestoreRects() { layout.SetRects(&rect, &available); }
    } restoreRects{*this, savedLayout, savedAvailable};

    CTextLayoutState::CDrawSize size;
    int x = 0;
    int start = 0;
    // The lambda reads rect by reference, so a second call works with the narrowed area. SetRects
    // has to come first, since the device position read after it belongs to the new rectangle.
    auto layOut = [&]() {
        SetRects(&rect, &rect);
        x = m_ptDeviceTopLeft.x;
        start = m_ptDeviceTopLeft.y;
        view.LayoutTextBlock(this, x, m_finalTextLayout, CFontSpec::SLOT_COMMENTARY, doc.m_strLastPageText, -1,
                             doc.m_bLastPageCenter ? rect.Width() : 0);
        const CScopedOutput measure(dc, false, false);
        size = state.Draw(dc, x, start, false);
    };
    layOut();
    if (statsBelow && static_cast<long long>(start) + size.cy > stats.top) {
        // With 16 boards the free cells start in column 2, so the left half has no room; the page
        // is marked and the text is not drawn.
        if (boards > 15) {
            view.NotePageDiag(*this, 2);
            return;
        }
        // Beside the statistics box: the left half of the page.
        rect.right = std::max(rect.left, content.left + 2 * cellW);
        layOut();
    }
    const int contentBottom = m_xform.MapPoint(CPoint{content.left, content.bottom}).y;
    const int limit = statsBelow ? stats.top : contentBottom;
    // Centres the text between start and limit: from 800 to 1000, a height of 100 gives 850. A
    // text taller than the gap begins at start.
    const int y = std::max(start, Clamp((static_cast<long long>(start) + limit - size.cy) / 2));
    state.Draw(dc, x, y, view.UsesSuitColors(dc));
    // Centred lines begin to the right of x, so the object's area starts at the leftmost line and
    // its width shrinks by the same amount.
    const int offset = std::clamp(state.GetMinLineOffset(dc), 0, std::max(size.cx, 0));
    m_finalText.MoveTo(x + offset, y);
    m_finalText.SetSize(std::max(size.cx - offset, 0), std::max(size.cy, 0));
    view.NoteObjectExtent(*this, m_finalText);
    // A text that runs past the page content has been drawn all the same; the page is marked as
    // well.
    if (static_cast<long long>(y) + size.cy > contentBottom)
        view.NotePageDiag(*this, 2);
}
