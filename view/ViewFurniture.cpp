// Page furniture around the boards of a page: the page header above the
// content (the current event), the page footer below it (three fields with
// %-codes), the page diagnostics of a printed page, and the shrinking of a
// font until a text fits a width (the title box's site line and credit line).

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/HandRecordTitles.h"
#include "document/PageFooter.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/TextHelpers.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/FontFace.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The largest size a fitted font starts from, in whole points.
constexpr int kMaxFitPoints = 1638;

// A path or file name made safe inside footer markup: backslashes and double
// quotes escaped as in quoted values, and "<" so that it never opens a tag.
QString EscapeFooterText(QStringView text)
{
    // The order matters: escaping the less-than sign first would add a backslash that EscapeQuoted
    // then doubles, leaving the sign itself unescaped and able to open a tag.
    QString escaped = EscapeQuoted(text);
    escaped.replace(QLatin1Char('<'), QLatin1String("\\<"));
    return escaped;
}

// The printable area of a printed page in device pixels: from the printable
// origin, or on the whole physical page during a PDF export.
CRect PrintableDeviceRect(bool physicalPage)
{
    const CPrinterMetrics m = CPrinterHost::Current().GetPrinterMetrics();
    // The size is the same in both cases and only the origin moves. Callers must pick the case
    // that matches the coordinates they drew in, or the overflow tests in the header and footer
    // layout compare against the wrong edge.
    if (physicalPage)
        return CRect{m.physOffsetX, m.physOffsetY, m.physOffsetX + m.printableWidth, m.physOffsetY + m.printableHeight};
    return CRect{0, 0, m.printableWidth, m.printableHeight};
}

// Event spacing (points) in output pixels, with the zoom on the screen.
int EventSpacingPixels(CDrawText& dc, int points)
{
    const CQVDC* out = dc.GetOutputDC();
    // Resolution comes from the output device, then the reference device, then 600 dpi. For
    // example, 12 points at 300 dpi give 50 pixels; on a 96 dpi screen at zoom 1.5 they give 16
    // times 1.5, so 24. Negative and non-finite results become 0.
    const int dpiY = out ? out->GetDpiY() : (dc.GetReferenceDC() ? dc.GetReferenceDC()->GetDpiY() : 600);
    const double zoom = dc.m_nRenderKind == CDrawText::RENDER_SCREEN ? dc.GetZoom() : 1.0;
    const double pixels = std::floor(points * dpiY / 72.0 * zoom + 0.5);
    return std::isfinite(pixels) ? static_cast<int>(std::clamp(pixels, 0.0, double(INT_MAX / 4))) : 0;
}

} // namespace

// A count already set in the layout wins over the page list, and without either the answer is 1,
// so the footer's page count is never 0.
int CQuorvelView::GetPageCount(const CLayoutContext& layout) const
{
    if (layout.m_nPageCount > 0)
        return layout.m_nPageCount;
    if (const CPageList* pages = FindPageList(); pages && !pages->m_pages.empty())
        return static_cast<int>(std::min<std::size_t>(pages->m_pages.size(), INT_MAX));
    return 1;
}

// Records a diagnostic only while really printing: screen drawing and runs with suppressed output
// leave the list alone, so layout code can call this without checking the render kind. The key is
// the page index counted from 0, with negative pages taken as 0, and each pair of kind and key is
// stored once.
void CQuorvelView::NotePageDiag(CLayoutContext& layout, int kind)
{
    const CDrawText* dc = layout.m_pDrawText.get();
    if (!dc || dc->m_nRenderKind != CDrawText::RENDER_PRINTER || dc->m_bSuppressOutput)
        return;
    const int key = std::max(layout.m_nPage, 0);
    std::vector<CPrintDiag>& diags = GetPageList().m_diags;
    // A page laid out twice in one run reports once.
    for (const CPrintDiag& diag : diags) {
        if (diag.m_nKind == kind && diag.m_nKey == key)
            return;
    }
    CPrintDiag diag;
    diag.m_nKind = kind;
    diag.m_nKey = key;
    diags.push_back(diag);
}

void CQuorvelView::NoteNoRoom(CLayoutContext& layout)
{
    const CDrawText* dc = layout.m_pDrawText.get();
    if (!dc || dc->m_nRenderKind != CDrawText::RENDER_PRINTER || dc->m_bSuppressOutput)
        return;
    // The margins are the document's: one line for the whole run.
    if (HasNoRoomDiag())
        return;
    CPrintDiag diag;
    diag.m_nKind = PRINT_DIAG_NO_ROOM;
    diag.m_nKey = 0;
    GetPageList().m_diags.push_back(diag);
}

// Looks at the page list pointer directly and takes a null list as no diagnostic, so asking works
// before a list has been made.
bool CQuorvelView::HasNoRoomDiag() const
{
    const CPageList* list = m_pPageList.get();
    return list && std::any_of(list->m_diags.begin(), list->m_diags.end(),
                               [](const CPrintDiag& diag) { return diag.m_nKind == PRINT_DIAG_NO_ROOM; });
}

CTextLayout* CQuorvelView::GetPageHeaderLayout(const CPBNGame* game)
{
    if (!game || m_doc.m_nLayoutKind == 18 || !(m_doc.m_dwOptions & QVO_PAGEHEADER))
        return nullptr;
    CTextLayout& header = m_pLayout->m_pageHeaderLayout;
    // The layout holds one page's header at a time, so it is handed out only for the game it is
    // attached to. The pointer refers to a member of the current layout and isn't the caller's to
    // free.
    return header.m_pGame == game && !header.m_strText.isEmpty() ? &header : nullptr;
}

// Places the header so that it grows upwards from the top of the content. The object is
// initialised before any early return, so a page without an event doesn't keep the previous page's
// header position.
void CQuorvelView::LayoutPageHeader(CLayoutContext& layout)
{
    using namespace ViewText;
    CTextLayout& header = layout.m_pageHeaderLayout;
    const int x = layout.m_ptDeviceTopLeft.x;
    const int top = layout.m_ptDeviceTopLeft.y;
    layout.m_pageHeader.Init(nullptr, x, top, CBVObject::ID_PAGE_HEADER, "PageHeader", 0);
    const int first = layout.GetSlotBoard(0);
    int source = -1;
    // The event may be taken from a board other than the first one on the page. The header is
    // attached to that source board, which is the game GetPageHeaderLayout later compares with.
    const QString text = first >= 0 ? m_doc.GetPageHeaderEvent(first, &source) : QString();
    CPBNGame* game = source >= 0 ? m_doc.GetGame(source) : nullptr;
    if (text.isEmpty() || header.m_pGame != game)
        header.Attach(game, SECTION_EVENT, -1, -1);
    CDrawText* dcp = layout.m_pDrawText.get();
    if (text.isEmpty() || !dcp || !game)
        return;
    CDrawText& dc = *dcp;
    const CScopedFont font(dc);
    dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_EVENT]);
    CTextLayoutState& state = CTextLayoutState::Of(header);
    state.m_bSpelling = false;
    LayoutTextBlock(&layout, x, header, CFontSpec::SLOT_EVENT, text, SECTION_EVENT);

    // Measured first: the header ends its spacing above the content.
    CTextLayoutState::CDrawSize size;
    {
        const CScopedOutput measure(dc, false, false);
        size = state.Draw(dc, x, top, false);
    }
    // With the content top at 600, a text height of 80 and a spacing of 50, the header starts at
    // 470. The sum is done in 64 bits and then clamped to half the int range, which leaves room to
    // add sizes to it later.
    const long long y64 = static_cast<long long>(top) - size.cy - EventSpacingPixels(dc, m_doc.m_nEventSpacing);
    const int y = static_cast<int>(std::clamp<long long>(y64, INT_MIN / 2, INT_MAX / 2));
    state.Draw(dc, x, y, UsesSuitColors(dc));
    // Trims the empty space left of the leftmost line from the object's area. A text 400 wide
    // whose lines start at 150 gives an object 250 wide; the clamp keeps that width from going
    // negative.
    const int offset = std::clamp(state.GetMinLineOffset(dc), 0, std::max(size.cx, 0));
    layout.m_pageHeader.MoveTo(x + offset, y);
    layout.m_pageHeader.SetSize(std::max(size.cx - offset, 0), std::max(size.cy, 0));
    NoteObjectExtent(layout, layout.m_pageHeader);
    const bool physical = (m_nLayoutFlags & LAYOUT_PHYSICAL_PAGE) || (m_viewFlags & VF_PDF_EXPORT);
    if (y < PrintableDeviceRect(physical).top)
        NotePageDiag(layout, 1);
}

// Pages count from 0 here, so an odd index is an even printed page: index 1 prints as page 2 and
// gets KIND_EVEN. The first-page flag is tested before the odd and even one and so wins on index
// 0; without it that page uses KIND_ALL.
int CQuorvelView::GetFooterKind(const CLayoutContext& layout) const
{
    const std::uint32_t flags = m_doc.m_pageFooter.m_dwFlags;
    const int page = std::max(layout.m_nPage, 0);
    if (page == 0 && (flags & CPageFooterData::PFF_FIRST_PAGE))
        return CPageFooterData::KIND_FIRST;
    if (flags & CPageFooterData::PFF_ODD_EVEN)
        return (page & 1) ? CPageFooterData::KIND_EVEN : CPageFooterData::KIND_ALL;
    return CPageFooterData::KIND_ALL;
}

// Lays out one footer field with its top at the bottom of the content: position 0 at the left, 1
// centred, 2 against the right edge. The result stays empty without a draw context or text, which
// LayoutPageFooter takes as nothing to include.
void CQuorvelView::LayoutFooterField(CRect& result, CLayoutContext& layout, int position)
{
    using namespace ViewText;
    result = CRect{};
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!dcp)
        return;
    QString text;
    ExpandFooterField(text, &layout, GetFooterKind(layout), position);
    if (text.isEmpty())
        return;
    CDrawText& dc = *dcp;
    const CScopedFont font(dc);
    dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
    const int left = layout.m_ptDeviceTopLeft.x;
    const int right = std::max(layout.m_ptDeviceBottomRight.x, left);
    const int y = layout.m_ptDeviceBottomRight.y;
    // A field of its own, laid out for this page only.
    CTextLayout field;
    CTextLayoutState& state = CTextLayoutState::Of(field);
    state.m_bSpelling = false;
    // Only the middle field passes a width to centre in. It is still drawn from the left edge,
    // since its lines carry their own offsets, which the result rectangle then trims off.
    const int centring = position == 1 ? std::max(layout.m_rcLayout.Width(), 0) : 0;
    LayoutTextBlock(&layout, left, field, CFontSpec::SLOT_COMMENTARY, text, -1, centring);
    CTextLayoutState::CDrawSize size;
    {
        const CScopedOutput measure(dc, false, false);
        size = state.Draw(dc, left, y, false);
    }
    int x = left;
    // The right field needs its measured width first: with the right edge at 2400 and a text 300
    // wide it starts at 2100.
    if (position == 2)
        x = right - size.cx;
    state.Draw(dc, x, y, UsesSuitColors(dc));
    const int offset = std::clamp(state.GetMinLineOffset(dc), 0, std::max(size.cx, 0));
    result = CRect{x + offset, y, x + std::max(size.cx, offset), y + std::max(size.cy, 0)};
}

void CQuorvelView::LayoutPageFooter(CLayoutContext& layout)
{
    const int left = layout.m_ptDeviceTopLeft.x;
    const int bottom = layout.m_ptDeviceBottomRight.y;
    CBVObject& footer = layout.m_pageFooter;
    footer.Init(nullptr, left, bottom, CBVObject::ID_PAGE_FOOTER, "PageFooter", 0);
    CRect all;
    for (int position = 0; position < 3; ++position) {
        CRect field;
        LayoutFooterField(field, layout, position);
        if (field.IsEmpty())
            continue;
        // The first field with content starts the union, so the default rectangle is never merged
        // in and can't stretch the footer towards the origin.
        if (all.IsEmpty())
            all = field;
        else
            all.Unite(field);
    }
    if (all.IsEmpty())
        return;
    footer.MoveTo(all.left, all.top);
    footer.SetSize(all.Width(), all.Height());
    NoteObjectExtent(layout, footer);
    const bool physical = (m_nLayoutFlags & LAYOUT_PHYSICAL_PAGE) || (m_viewFlags & VF_PDF_EXPORT);
    if (all.bottom > PrintableDeviceRect(physical).bottom)
        NotePageDiag(layout, 3);
}

// Replaces the percent codes in one pass over the stored text. Inserted values aren't scanned
// again, so a percent sign in a title or file name stays literal. Without a layout the text is
// expanded as page 1 of 1.
void CQuorvelView::ExpandFooterField(QString& result, CLayoutContext* layout, int kind, int position)
{
    result.clear();
    const QString text = m_doc.m_pageFooter.GetText(kind, position);
    if (text.isEmpty())
        return;
    CHandRecordTitles titles;
    m_doc.GetTitleSettings(titles, false);
    int pageCount = 1;
    int pageNumber = 1;
    if (layout) {
        // The stored index counts from 0 and the printed number from 1: index 2 in a run of 5
        // pages shows as 3 of 5.
        pageNumber = std::max(layout->m_nPage, 0) + 1;
        pageCount = GetPageCount(*layout);
    }
    const QString path = m_doc.GetPathName();

    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'%') {
            result += ch;
            continue;
        }
        // A "%" at the very end has no code after it: it stays as it is.
        if (i + 1 >= text.size()) {
            result += ch;
            break;
        }
        const QChar code = text[++i];
        switch (code.unicode()) {
        case u'D': {
            std::int64_t when = titles.m_tDate;
            // A date of 0 means none is set, and the current time from the application services is
            // used in its place.
            if (when == 0)
                when = CAppServices::Current().GetCurrentDateTime().toSecsSinceEpoch();
            result += CTranslate::GetTranslate().FormatDate(when);
            break;
        }
        case u'N':
            result += QString::number(pageCount);
            break;
        case u'n':
            result += QString::number(pageNumber);
            break;
        case u'P':
            // An unsaved document has no folder: nothing, not even the "/".
            if (!path.isEmpty()) {
                QString folder = QFileInfo(path).path();
                if (!folder.endsWith(u'/'))
                    folder += u'/';
                result += EscapeFooterText(folder);
            }
            break;
        case u'f':
            if (!path.isEmpty())
                result += EscapeFooterText(QFileInfo(path).fileName());
            break;
        case u'e':
            result += titles.m_strEvent;
            break;
        case u'i':
            result += titles.m_strSetId;
            break;
        case u's':
            result += titles.m_strSite;
            break;
        case u't':
            result += m_doc.m_strTitleBoxText;
            break;
        default:
            // An unknown code loses its percent sign and keeps its letter. This is also how a
            // doubled percent sign comes out as a single one.
            result += code;
            break;
        }
    }
}

// Adds up the widths of the single characters at a size in tenths of a point, times the zoom. An
// empty text, a size of 0 or less, a missing output device or a face that can't be set up gives 0,
// which FitFontToWidth takes as fitting any width that isn't negative.
int CQuorvelView::MeasureTextAtSize(CDrawText& dc, const CFontSpec& font, QStringView text, int tenths)
{
    const CQVDC* output = dc.GetOutputDC();
    if (!output || text.isEmpty() || tenths <= 0)
        return 0;
    const double zoom = dc.GetZoom() > 0 ? dc.GetZoom() : 1.0;
    CLogFont lf;
    lf.m_strFace = font.GetFaceName().left(31);
    // The zoomed size is cut to a whole number, so 105 tenths at zoom 1.25 measure as 131.
    // Neighbouring sizes can therefore share one width at a small zoom.
    lf.m_nHeight = static_cast<int>(std::clamp(std::trunc(tenths * zoom), 1.0, static_cast<double>(INT_MAX / 4)));
    lf.m_nWeight = font.GetWeight() > 0 ? font.GetWeight() : 400;
    lf.m_bItalic = font.IsItalic();
    CFontFace face;
    if (!face.Init(lf, output->GetDpiY()))
        return 0;
    long long width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        // A surrogate pair is one character and is measured once; taken apart, its halves would
        // add two wrong widths.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        width += face.GetCharWidth(ch);
    }
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

// Finds the largest size, in tenths of a point, at which the text fits, starting from the scaled
// size of the font. Say the start is 12 points, 11 is too wide and 10 fits: the search then tries
// 101, 102 and so on, and returns 104 if 105 is too wide.
int CQuorvelView::FitFontToWidth(CDrawText& dc, CFontSpec& font, const QString& text, int width, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    constexpr int floorPoints = FIT_FONT_FLOOR / 10;
    const double wanted = std::round(font.GetSize() * scale / 10.0);
    // The start is in whole points: size 120 with scale 0.9 gives 10.8, so 11. A size below the
    // floor is raised to it, and a non-finite one also starts there.
    const int start = static_cast<int>(std::clamp(std::isfinite(wanted) ? wanted : 0.0, double(floorPoints),
                                                  double(kMaxFitPoints)));
    auto fits = [&](int tenths) { return MeasureTextAtSize(dc, font, text, tenths) <= width; };

    // Down a point at a time; the floor ends the search even when the text
    // is still too wide there.
    int points = start;
    while (points > floorPoints && !fits(points * 10))
        --points;
    // Then up a tenth at a time while it fits, below the starting size.
    int tenths = points * 10;
    // If the starting size fitted at once this loop doesn't run, as its limit is already reached.
    // After a step down it stays below the start, which has been found too wide.
    while (tenths + 1 < start * 10 && fits(tenths + 1))
        ++tenths;
    // The font is changed only after the search, because each measurement reads its face, weight
    // and slant. It receives whole points, 10 for a result of 104; only the return value carries
    // the tenths.
    font.SetOwner(nullptr);
    font.Set(QString(), tenths / 10, 0, font.GetStyle());
    return tenths;
}
