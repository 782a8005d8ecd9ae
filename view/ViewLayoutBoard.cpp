// Board layout: one board's sections placed top to bottom inside its slot,
// each drawn by its renderer; the board's view objects, the show/hide
// markers of the current board on screen, how far the board reaches (its
// extent) and, when printing, where it overflows its slot.

#include "view/QuorvelView.h"

#include "document/HandRecordTitles.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "view/ViewBorrow.h"
#include "view/ViewTextHelpers.h"

#include <QtCore/QDebug>
#include <QtCore/QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr std::uint32_t kShowPlay = 0x1;
constexpr std::uint32_t kShowResults = 0x2;
constexpr std::uint32_t kShowDiagram = 0x8;
constexpr std::uint32_t kShowAuction = 0x10;
// The board's own display flag: do not reduce a one-suit deal.
constexpr std::uint32_t kNoSingleSuit = 0x20000;
// The smallest Diagram font of the two-up style (points).
constexpr int kTwoUpFloorPoints = CFontSpec::MIN_POINTS;

enum : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

// The stops of a board's layout: where one of its parts ends and the next
// begins.
enum : int {
    STOP_EVENT,
    STOP_EVENT_COMMENTARY,
    STOP_HEADER,
    STOP_DIAGRAM,
    STOP_DDA,
    STOP_DIAGRAM_COMMENTARY,
    STOP_AUCTION,
    STOP_AUCTION_COMMENTARY,
    STOP_CONTRACT,
    STOP_LEAD,
    STOP_PLAY,
    STOP_RESULT_LINE,
    STOP_SCORE_TABLE,
    STOP_FLOAT_TOP,
    STOP_FLOAT_EVENT_COMMENTARY,
    STOP_FLOAT_DIAGRAM_COMMENTARY,
    STOP_FLOAT_AUCTION_COMMENTARY,
    STOP_FINAL_COMMENTARY,
    STOP_LAST
};
static_assert(static_cast<int>(STOP_LAST) <= static_cast<int>(CQuorvelViewTypes::CBoardData::STOP_COUNT), "a board's stops fit its record");

// How far a screen stop may lie from the printer's before the screen keeps
// its own: rounding moves a stop by less than a pixel a part; more is a part
// the screen shows otherwise (a hidden auction of the current board).
constexpr int kStopTolerance = 12;

// The least room, in ems of the Commentary font, beside a board's fixed part
// for its commentaries to float there.
constexpr int kFloatRoomEms = 8;

// The smallest size a diagram is drawn at to fit a narrow slot. A diagram
// that does not fit even then keeps this size and is cut at the slot's
// edge, where printing reports it.
constexpr int kNarrowFloorPoints = 5;

// Fits a part of the board to the room across its slot. The part is
// `width` wide in the drawing context's current font (the base); when that
// is more than the room, `fitted` becomes the base at the largest smaller size
// that fits, not below the floor, and stays selected, and `measure` was last
// called at that size. A size decided before (`decided`: 0 the base, else
// points; -1 none) is taken as it stands. Returns the size chosen, 0 for the
// base.
int FitToRoom(CDrawText& dc, CFontSpec& fitted, int room, int width, const std::function<int()>& measure,
              int decided)
{
    const CFontSpec* base = dc.GetFontSpec();
    if (!base || decided == 0)
        return 0;
    const CFontSpec original = *base;
    auto select = [&](int points) {
        fitted = original;
        fitted.SetOwner(nullptr);
        fitted.Set(QString(), points, 0, fitted.GetStyle());
        dc.SetFontSpec(&fitted);
    };
    if (decided > 0) {
        select(decided);
        measure();
        return decided;
    }
    const int basePoints = (base->GetSize() + 5) / 10;
    if (room <= 0 || width <= room || basePoints <= kNarrowFloorPoints)
        return 0;
    // Most of a part narrows with its font: start near the size that fits
    // and step down to it.
    int points = static_cast<int>(static_cast<long long>(basePoints) * room / width) + 1;
    points = std::clamp(points, kNarrowFloorPoints, basePoints - 1);
    // The last measure is of the size chosen: what the caller keeps of it
    // holds for that size.
    select(points);
    while (measure() > room && points > kNarrowFloorPoints)
        select(--points);
    return points;
}

// The left of a centred part of the board (`centred`) drawn smaller on the
// screen: where the printer's page has it (`printerOffset` from the slot's
// `left`, -1 unknown), for in a narrow slot's small font the part's width
// rounds far apart on each device. `decided` is the size the printer's page
// drew it at (0 its own size, -1 none).
int FittedLeft(const CLayoutContext& layout, int left, int centred, int decided, int printerOffset)
{
    if (decided > 0 && printerOffset >= 0)
        return left + layout.m_xform.ScaleSize(CSize{printerOffset, 0}).cx;
    return centred;
}

// The base font of a drawing context goes back when the layout ends.
class CRestoreFont
{
public:
    explicit CRestoreFont(CDrawText& dc) : m_dc(dc), m_pSaved(dc.GetFontSpec()) {}
    ~CRestoreFont() { m_dc.SetFontSpec(m_pSaved); }
    CRestoreFont(const CRestoreFont&) = delete;
    CRestoreFont& operator=(const CRestoreFont&) = delete;

private:
    CDrawText& m_dc;
    CFontSpec* m_pSaved;
};

// An object placed at (x, y) with a size, unless its renderer placed it.
void PlaceIfUnset(CBVObject& object, int x, int y, CSize size)
{
    if (object.m_rect.IsEmpty() && (size.cx > 0 || size.cy > 0)) {
        object.MoveTo(x, y);
        object.SetSize(std::max(size.cx, 0), std::max(size.cy, 0));
    }
}

// The width of a text on the reference device.
long long ReferenceExtent(CDrawText& dc, QStringView text)
{
    long long width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += dc.GetCharWidth(static_cast<int>(CFontFace::CodePointAt(text, i)), 0, CDrawText::DEV_REFERENCE);
    return width;
}

// The width of a text on the output device as the reference device
// measures it: what is centred lands at the same place on every output.
int ReferenceWidth(CDrawText& dc, QStringView text)
{
    const long long width = ReferenceExtent(dc, text);
    const CQVDC* out = dc.GetOutputDC();
    const CQVDC* ref = dc.GetReferenceDC();
    if (!out || !ref || ref->GetDpiX() <= 0)
        return static_cast<int>(std::clamp<long long>(width, 0, INT_MAX));
    const double scaled = double(width) * out->GetDpiX() / ref->GetDpiX() * dc.GetZoom();
    return static_cast<int>(std::clamp(std::floor(scaled + 0.5), 0.0, double(INT_MAX)));
}

// A text broken into lines of at most `room` on the reference device, so
// that screen and paper break it alike: between words, and a word that
// does not fit a line of its own between its characters where it reaches
// the edge (at least one character a line, a surrogate pair kept whole).
QStringList WrapLines(CDrawText& dc, const QString& text, int room)
{
    if (ReferenceExtent(dc, text) <= room)
        return {text};
    QStringList lines;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && ReferenceExtent(dc, QString(lines.back() + u' ' + word)) <= room) {
            lines.back() += u' ' + word;
            continue;
        }
        if (ReferenceExtent(dc, word) <= room) {
            lines.append(word);
            continue;
        }
        qsizetype start = 0;
        while (start < word.size()) {
            qsizetype end = start;
            long long width = 0;
            while (end < word.size()) {
                const qsizetype next = end + (word[end].isHighSurrogate() && end + 1 < word.size() ? 2 : 1);
                const long long w = ReferenceExtent(dc, QStringView(word).mid(end, next - end));
                if (end > start && width + w > room)
                    break;
                width += w;
                end = next;
            }
            lines.append(word.mid(start, end - start));
            start = end;
        }
    }
    return lines;
}

// A board's own Event value without the search back through earlier
// boards when the board has one: layout of every board stays linear.
QString EventValue(CQuorvelDoc& doc, const CPBNGame& game, int index)
{
    const QStringView own = game.GetTagView(TAG_EVENT);
    if (!own.isEmpty() && own != u"#") {
        qsizetype hashes = 0;
        while (hashes < own.size() && own[hashes] == u'#')
            ++hashes;
        return own.sliced(hashes).toString();
    }
    return doc.GetTagValue(TAG_EVENT, index);
}

// The cursor at a stop of the board: noted in the slot's record and, on the
// screen, moved onto the place the printer's layout of the same page has
// for it. Each part's height is rounded to the screen on its own; following
// the printer keeps those roundings from adding up down the board.
void StopAt(CLayoutContext& layout, CQuorvelViewTypes::CBoardData& data, int stop, int& y)
{
    if (const CQuorvelViewTypes::CBoardData* reference = layout.GetReferenceSlotData()) {
        const int at = reference->m_nStops[static_cast<std::size_t>(stop)];
        if (at != CQuorvelViewTypes::CBoardData::STOP_NONE) {
            const int mapped = layout.m_xform.MapPoint(CPoint{0, at}).y;
            if (std::abs(static_cast<long long>(mapped) - y) <= kStopTolerance)
                y = mapped;
        }
    }
    data.m_nStops[static_cast<std::size_t>(stop)] = y;
}

} // namespace


// ---- Small queries ----

int CQuorvelView::GetTextFontSpec(int fontSlot, int tag, bool fixed)
{
    if (fontSlot == CFontSpec::SLOT_DIAGRAM && m_doc.m_nLayoutKind == 18)
        fontSlot = CFontSpec::SLOT_HANDRECORD;
    const CPBNGame* game = m_doc.m_pCurGame;
    if (fixed || (tag >= 0 && game && game->IsCommentaryForced(tag)))
        fontSlot = CFontSpec::SLOT_FIXEDPITCH;
    return fontSlot;
}

bool CQuorvelView::IsLastShownSection(const CTextLayout& text)
{
    CPBNGame* game = text.m_pGame;
    const int section = text.m_nKind;
    if (!game || section < 0 || section >= SECTION_COUNT)
        return false;
    for (int later = section + 1; later < SECTION_COUNT; ++later) {
        const unsigned bit = SectionDisplayBit(later);
        if (bit && (game->m_dwFlags & bit) && SectionHasContent(game, bit))
            return false;
    }
    const int style = m_doc.m_nLayoutKind;
    CLayoutContext* layout = m_pActiveLayout ? m_pActiveLayout : m_pLayout.get();
    int slot = -1;
    const int index = m_doc.IndexOfGame(game);
    for (int s = 0; layout && s < layout->GetSlotCount() && index >= 0; ++s) {
        if (layout->GetSlotBoard(s) == index) {
            slot = s;
            break;
        }
    }
    switch (style) {
    case 1:
    case 2:
    case 4:
        return true;
    case 8:
    case 9:
    case 10:
    case 11:
        return slot >= 0 && layout->IsLastInColumn(slot, style);
    case 18:
        return slot > 15;
    case 20:
        return slot > 0;
    default:
        return false;
    }
}

void CQuorvelView::NoteObjectExtent(CLayoutContext& layout, CBVObject& object)
{
    object.m_rcAlt = object.m_rect;
    object.m_dwFlags |= 0x50;
    const CRect& r = object.m_rect;
    if (r.IsEmpty())
        return;
    CRect& extent = layout.m_rcBoardExtent;
    const char* name = object.m_pszType ? object.m_pszType : "";
    if (extent.IsEmpty()) {
        extent = r;
        for (const char*& side : m_pszExtremeObject)
            side = name;
    } else {
        if (r.left < extent.left)
            m_pszExtremeObject[SIDE_LEFT] = name;
        if (r.top < extent.top)
            m_pszExtremeObject[SIDE_TOP] = name;
        if (r.right > extent.right)
            m_pszExtremeObject[SIDE_RIGHT] = name;
        if (r.bottom > extent.bottom)
            m_pszExtremeObject[SIDE_BOTTOM] = name;
        extent.Unite(r);
    }
    CDrawText* dt = layout.m_pDrawText.get();
    if ((m_viewFlags & VF_BOX_OBJECTS) && dt && dt->m_nRenderKind == CDrawText::RENDER_SCREEN
        && !dt->m_bSuppressOutput && dt->GetOutputDC()) {
        CQVDC& out = *dt->GetOutputDC();
        CPen pen;
        pen.m_nWidth = 1;
        pen.m_color = MakeRGB(128, 128, 0);
        const CPen oldPen = out.SelectPen(pen);
        const CBrush oldBrush = out.SelectBrush(CBrush{});
        out.Rectangle(r);
        out.SelectBrush(oldBrush);
        out.SelectPen(oldPen);
    }
}

CSize CQuorvelView::GetFloatOffset(CLayoutContext& layout, int upToSection)
{
    CDrawText* dt = layout.m_pDrawText.get();
    CPBNGame* game = m_doc.m_pCurGame;
    // Nothing floats without the Float option, nor in the hand-record style.
    if (!dt || !game || !(m_doc.m_dwOptions & QVO_FLOAT) || m_doc.m_nLayoutKind == 18)
        return CSize{};
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const int gapX = std::max(0, MulDiv(m_doc.m_nGutterWidth, metrics.dpiX, 1000));
    const int gapY = std::max(0, MulDiv(m_doc.m_nGutterHeight, metrics.dpiY, 1000));

    // Measured at the printer kind, so screen and paper float alike.
    std::unique_ptr<CLayoutContext> printer;
    CLayoutContext* source = &layout;
    if (dt->m_nRenderKind != CDrawText::RENDER_PRINTER) {
        printer = LayoutGameAlone(*game, CDrawText::RENDER_PRINTER, m_doc.m_nCurGame);
        source = printer.get();
    }
    CBoardData* data = source->GetSlotData(source->m_nCurrentSlot >= 0 ? source->m_nCurrentSlot : 0);
    if (!data || data->m_root.GetChildCount() < SECTION_COUNT)
        return CSize{};
    const int left = source->m_ptDeviceTopLeft.x;
    const int top = data->m_root.GetChild(SECTION_DIAGRAM).m_rect.top;
    int widest = 0;
    int bottom = top;
    for (const int section : {SECTION_DIAGRAM, SECTION_AUCTION, SECTION_PLAY, SECTION_RESULTS}) {
        if (section > upToSection)
            break;
        const CBVObject& object = data->m_root.GetChild(section);
        const CRect& r = object.m_rcAlt.IsEmpty() ? object.m_rect : object.m_rcAlt;
        if (r.IsEmpty())
            continue;
        widest = std::max(widest, r.right - left);
        bottom = std::max(bottom, r.bottom);
    }
    // Beside the fixed part a commentary needs room for a few words a line;
    // where the slot leaves less (a narrow column) nothing floats, and the
    // commentaries follow below the fixed part.
    const int room = source->m_rcAvailable.Width() - (widest + gapX);
    const int minimumRoom = MulDiv(m_doc.m_fonts[CFontSpec::SLOT_COMMENTARY].GetSize() * kFloatRoomEms, metrics.dpiX, 720);
    if (room < minimumRoom)
        return CSize{};
    return CSize{widest + gapX, bottom - top + gapY};
}

// ---- The board ----

void CQuorvelView::LayoutBoard(CLayoutContext& layout)
{
    CDrawText& dc = *layout.m_pDrawText;
    CBoardData& data = layout.GetCurrentBoardData();
    data.m_showHide.clear();
    data.m_nStops.fill(CBoardData::STOP_NONE);
    data.m_nFittedPoints.fill(0);
    data.m_nAuctionColumns.fill(0);
    data.m_nPlayColumns.fill(0);
    data.m_nAuctionOffset = -1;
    data.m_nPlayOffset = -1;
    layout.m_rcBoardExtent = CRect{};
    layout.m_holdings.m_pGame = nullptr;
    layout.m_partialDeal.m_pGame = nullptr;
    layout.m_headerTexts.m_pGame = nullptr;
    const CRestoreFont restoreFont(dc);

    // 1. Style.
    const int style = m_doc.m_nLayoutKind;
    const bool handRecord = style == 18;
    const bool twoUp = style == 20;
    const bool curtain = style == 60;
    const bool fixedStyle = handRecord || twoUp || curtain;
    const int kind = dc.m_nRenderKind;
    const bool measuring = dc.m_bSuppressOutput;
    const bool cloaked = kind == CDrawText::RENDER_SCREEN && (m_viewFlags & VF_CLOAKED);
    const bool markersHere = kind == CDrawText::RENDER_SCREEN && !(m_viewFlags & VF_FULL_SCREEN)
        && &layout == m_pLayout.get() && layout.m_nCurrentSlot == m_nCurrentSlot;

    // 2. The board's objects.
    CBVObject& root = data.m_root;
    root.Init(nullptr, 0, 0, -1, "", SECTION_COUNT);
    root.m_dwFlags |= CBVObject::BVF_HITTEST;
    CBVObject& diagram = root.GetChild(SECTION_DIAGRAM);
    diagram.Init(&root, 0, 0, CBVObject::ID_DIAGRAM, "Diagram", 7);
    for (int seat = 0; seat < 4; ++seat)
        diagram.GetChild(seat).Init(&diagram, 0, 0, CBVObject::ID_HAND, "Hand", 4);
    CPBNGame* game = m_doc.m_pCurGame;
    if (!game)
        return;
    root.m_pOwner = game;
    const int left = layout.m_ptDeviceTopLeft.x;
    const int top = layout.m_ptDeviceTopLeft.y;
    const int right = layout.m_ptDeviceBottomRight.x;
    const int bottom = layout.m_ptDeviceBottomRight.y;
    const int deviceWidth = std::max(0, right - left);
    const int outputDpiY = dc.GetOutputDC() ? dc.GetOutputDC()->GetDpiY()
        : (dc.GetReferenceDC() ? dc.GetReferenceDC()->GetDpiY() : 600);

    // The frame a printed board keeps inside: its slot, the page's clip and
    // the paper (the printable area, or the whole sheet for a physical page).
    auto printFrame = [&]() {
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        const bool physical = (m_nLayoutFlags & LAYOUT_PHYSICAL_PAGE) || (m_viewFlags & VF_PDF_EXPORT);
        return CRect{std::max(left, 0), std::max(top, 0),
                     std::min({right, layout.m_nClipRight, physical ? metrics.physWidth : metrics.printableWidth}),
                     std::min({bottom, layout.m_nClipBottom, physical ? metrics.physHeight : metrics.printableHeight})};
    };
    // A section of a printed board past its frame, noted once per print run.
    auto reportOverflow = [&](const char* object, const char* side) {
        game->m_nPrintWarnStamp = m_nPrintRun;
        CPrintDiag diag;
        diag.m_nKind = 0;
        diag.m_nKey = 0;
        diag.m_nBoard = m_doc.m_nCurGame;
        diag.m_strBoardName = game->GetTagValue(TAG_BOARD);
        diag.m_strObject = QString::fromLatin1(object);
        diag.m_strSide = QString::fromLatin1(side);
        GetPageList().m_diags.push_back(diag);
    };

    // 3. Placement.
    const bool centre = (m_doc.m_dwOptions & QVO_CENTER) && !handRecord;
    const bool floating = (m_doc.m_dwOptions & QVO_FLOAT) && !handRecord;

    // 4. Position. The two-up style's logo sits at the top-right.
    const int x = left;
    int y = top;
    if (twoUp) {
        CRect logo;
        CRect remainder{left, top, right, bottom};
        DrawTitleLogo(layout, true, logo, remainder, 0, 0);
    }

    // A diagram too wide for a narrow slot is drawn smaller; a page on the
    // screen takes the size its printer's page chose.
    const CBoardData* reference = layout.GetReferenceSlotData();
    const int decidedDiagram = reference ? reference->m_nFittedPoints[CBoardData::FIT_DIAGRAM] : -1;

    // 5. The Event section.
    CBVObject& event = root.GetChild(SECTION_EVENT);
    event.Init(&root, x, y, CBVObject::ID_EVENT, "Event", 0);
    const int eventSpacing = static_cast<int>(
        std::floor(m_doc.m_nEventSpacing * outputDpiY / 72.0 * (kind == CDrawText::RENDER_SCREEN ? dc.GetZoom() : 1.0) + 0.5));
    if (!twoUp && !handRecord && !curtain && !(m_doc.m_dwOptions & QVO_PAGEHEADER)) {
        const QString text = EventValue(m_doc, *game, m_doc.m_nCurGame);
        dc.SetFontSpec(&m_doc.m_fonts[GetTextFontSpec(CFontSpec::SLOT_EVENT, -1, false)]);
        dc.m_nTop = y;
        dc.m_nLine = 0;
        if (!text.isEmpty()) {
            const QStringList lines = WrapLines(dc, text, layout.m_rcLayout.Width());
            // On paper the lines stop at the frame's bottom (a line always);
            // what is left over is reported.
            const int frameBottom = kind == CDrawText::RENDER_PRINTER ? printFrame().bottom : INT_MAX;
            CRect drawn;
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0 && static_cast<long long>(y) + dc.GetLineY(i + 1) > frameBottom) {
                    if (!measuring && game->m_nPrintWarnStamp != m_nPrintRun)
                        reportOverflow("Event", "bottom");
                    break;
                }
                const int width = ReferenceWidth(dc, lines[i]);
                const int tx = centre ? left + std::max(0, deviceWidth - width) / 2 : x;
                const int ty = y + dc.GetLineY(i);
                dc.TextOut(tx, ty, lines[i], -1, 0);
                const CRect line{tx, ty, tx + width, y + dc.GetLineY(i + 1)};
                if (drawn.IsEmpty())
                    drawn = line;
                else
                    drawn.Unite(line);
            }
            if (!drawn.IsEmpty()) {
                event.MoveTo(drawn.left, y);
                event.SetSize(drawn.Width(), drawn.bottom - y + std::max(eventSpacing, 0));
            }
        }
    }
    CHandRecordTitles titles;
    if (twoUp) {
        // The hand-record site and, below it, the title line.
        m_doc.GetTitleSettings(titles, false);
        dc.SetFontSpec(&m_doc.m_fonts[CFontSpec::SLOT_EVENT]);
        dc.m_nTop = y;
        dc.m_nLine = 0;
        CRect drawn;
        auto add = [&drawn](const CRect& r) {
            if (r.IsEmpty())
                return;
            if (drawn.IsEmpty())
                drawn = r;
            else
                drawn.Unite(r);
        };
        int ty = y;
        if (!titles.m_strSite.isEmpty()) {
            const int width = ReferenceWidth(dc, titles.m_strSite);
            const int tx = centre ? left + std::max(0, deviceWidth - width) / 2 : x;
            dc.TextOut(tx, ty, titles.m_strSite, -1, 0);
            add(CRect{tx, ty, tx + width, ty + dc.GetLineY(1)});
            ty += dc.GetLineY(1);
        }
        QString title;
        FormatTitleLine(title, QStringLiteral(" - "));
        if (title != QLatin1String("<b>")) {
            CTextLayout& line = layout.m_titleBoxLayouts[1];
            CTextLayoutState& state = CTextLayoutState::Of(line);
            state.m_bSpelling = false;
            LayoutTextBlock(&layout, x, line, CFontSpec::SLOT_EVENT, title, -1,
                            centre ? std::max(layout.m_rcAvailable.Width(), 0) : 0);
            const CTextLayoutState::CDrawSize size = state.Draw(dc, x, ty, UsesSuitColors(dc));
            const int offset = std::clamp(state.GetMinLineOffset(dc), 0, std::max(size.cx, 0));
            add(CRect{x + offset, ty, x + size.cx, ty + size.cy});
            ty += std::max(size.cy, 0);
        }
        if (!drawn.IsEmpty()) {
            event.MoveTo(drawn.left, y);
            event.SetSize(drawn.Width(), drawn.bottom - y + std::max(eventSpacing, 0));
            event.m_nId = CBVObject::ID_TITLE_BOX;
        }
    }
    if (event.m_rect.Height() > 0) {
        NoteObjectExtent(layout, event);
        y = event.m_rect.bottom;
    }
    StopAt(layout, data, STOP_EVENT, y);
    CSize size;
    if (!floating) {
        LayoutCommentarySection(size, layout, x, y, SECTION_EVENT_COMMENTARY, 0, 0);
        y += std::max(size.cy, 0);
        StopAt(layout, data, STOP_EVENT_COMMENTARY, y);
    }

    // 6. The Diagram font; in the two-up style as large as lets twelve
    // lines fit in the slot below.
    CFontSpec twoUpFont;
    dc.SetFontSpec(&m_doc.m_fonts[GetTextFontSpec(CFontSpec::SLOT_DIAGRAM, -1, false)]);
    if (twoUp) {
        twoUpFont = m_doc.m_fonts[CFontSpec::SLOT_DIAGRAM];
        twoUpFont.SetOwner(nullptr);
        const int room = bottom - y;
        const double pixelsPerPoint = outputDpiY / 72.0 * (kind == CDrawText::RENDER_SCREEN ? dc.GetZoom() : 1.0);
        int points = pixelsPerPoint > 0 ? static_cast<int>(room / 12.0 / pixelsPerPoint) : kTwoUpFloorPoints;
        points = std::clamp(points, kTwoUpFloorPoints, CFontSpec::MAX_POINTS);
        bool fits = false;
        for (;;) {
            twoUpFont.Set(QString(), points, 0, twoUpFont.GetStyle());
            dc.SetFontSpec(&twoUpFont);
            fits = dc.GetLineY(13) <= room;
            if (fits || points <= kTwoUpFloorPoints)
                break;
            --points;
        }
        if (!fits && !measuring)
            qWarning("Board %s: twelve diagram lines do not fit in the slot even at %d points",
                     qUtf8Printable(game->GetTagValue(TAG_BOARD)), points);
    }

    // 7. Header and hand column measured.
    CBVObject& label = diagram.GetChild(4);
    label.Init(&diagram, x, y, CBVObject::ID_LABEL, "Label", 0);
    CSize header;
    CRect corner;
    LayoutBoardHeader(header, false, layout, x, y, label, -1, &corner);
    // The West column and a single-suit diagram make room for the header's
    // top-left part only.
    layout.m_sizeBoardHeader = CSize{corner.Width(), corner.Height()};
    int singleSuit = -1;
    if (!(game->m_dwFlags & kNoSingleSuit)) {
        if (!(game->m_dwState & GS_SINGLE_SUIT))
            game->UpdateSingleSuit();
        singleSuit = game->m_nSingleSuit;
    }
    int westWidth = 0;
    int tableWidth = 0;
    LayoutHand(layout, singleSuit, westWidth, tableWidth);
    // How far the diagram reaches from its left: the West column, then the
    // card table and East, or North and South over it.
    auto diagramWidth = [&]() {
        const int visible = game->GetVisibleSeats();
        int beside = tableWidth;
        for (const int seat : {1, 0, 2}) {
            if (!(visible & (1 << seat)))
                continue;
            CSize hand;
            LayoutHandSuits(hand, false, false, singleSuit, layout, 0, 0, seat);
            beside = std::max(beside, seat == 1 ? tableWidth + hand.cx : hand.cx);
        }
        return westWidth + beside;
    };
    // A diagram wider than its slot (a narrow column) is drawn smaller, so
    // that East's hand stays whole inside the slot.
    CFontSpec diagramFont;
    const bool diagramShown = (game->m_dwFlags & kShowDiagram) && !game->GetTagView(TAG_DEAL).isEmpty();
    const bool diagramFits = !fixedStyle && diagramShown;
    int diagramReach = diagramFits ? diagramWidth() : 0;
    int& diagramPoints = data.m_nFittedPoints[CBoardData::FIT_DIAGRAM];
    diagramPoints = !diagramFits ? 0 : FitToRoom(dc, diagramFont, deviceWidth, diagramReach, [&]() {
               LayoutBoardHeader(header, false, layout, x, y, label, -1);
               layout.m_sizeBoardHeader = header;
               LayoutHand(layout, singleSuit, westWidth, tableWidth);
               diagramReach = diagramWidth();
               return diagramReach;
           }, decidedDiagram);
    layout.m_nHandBlockWidths[0] = westWidth;
    layout.m_nHandBlockWidths[1] = tableWidth;
    int diagramX = x;
    if (!curtain && centre) {
        // Centred on the card table, as far as the diagram stays inside the
        // slot.
        int centred = (deviceWidth - tableWidth) / 2 + left - westWidth;
        if (centred >= left && diagramFits)
            centred = std::max(left, std::min(centred, right - diagramReach));
        if (centred >= left)
            diagramX = centred;
    }

    // 8. The Diagram section.
    diagram.MoveTo(diagramX, y);
    label.Init(&diagram, x, y, CBVObject::ID_LABEL, "Label", 0);
    const int diagramTop = y;
    if (ShowHideMarker(layout, x, y, kShowDiagram)) {
        int diagramY = y;
        const int headerY = y;
        if (!curtain) {
            // The hand record's header is drawn after the diagram, so that
            // its board number can keep clear of the hands.
            LayoutBoardHeader(header, !handRecord, layout, x, y, label, -1, &corner);
            if (header.cy > 0) {
                NoteObjectExtent(layout, label);
                y += corner.Height();
                StopAt(layout, data, STOP_HEADER, y);
                bool besideHeader = true;
                if (IsSeatHidden(0)) {
                    const int blank = dc.GetTextExtent(u" ", -1, 0).cx;
                    const int column = IsSeatHidden(3) ? diagramX + westWidth : diagramX;
                    besideHeader = corner.right + blank <= column;
                }
                if (!besideHeader)
                    diagramY = y;
            }
        }
        CSize drawn;
        if (!game->GetTagView(TAG_DEAL).isEmpty())
            LayoutDiagram(drawn, !cloaked, layout, diagramX, diagramY, singleSuit);
        if (cloaked) {
            const QString notice = QStringLiteral(" [View%1Cloaked is checked]").arg(QChar(0x2192));
            dc.TextOut(diagramX, diagramY + drawn.cy / 2, notice, -1, 0);
        }
        if (handRecord) {
            CSize drawnHeader;
            LayoutBoardHeader(drawnHeader, true, layout, x, headerY, label, -1);
            if (drawnHeader.cy > 0)
                NoteObjectExtent(layout, label);
        }
        CRect bounds = diagram.GetChildrenBounds(false);
        if (drawn.cx > 0 || drawn.cy > 0) {
            const CRect rendered{diagramX, diagramY, diagramX + drawn.cx, diagramY + drawn.cy};
            if (bounds.IsEmpty())
                bounds = rendered;
            else
                bounds.Unite(rendered);
        }
        if (twoUp) {
            if (bounds.IsEmpty())
                bounds = CRect{left, diagramTop, right, bottom};
            bounds.left = std::min(bounds.left, left);
            bounds.right = std::max(bounds.right, right);
            bounds.bottom = std::max(bounds.bottom, bottom);
        }
        diagram.m_rect = bounds.IsEmpty() ? CRect{diagramX, diagramY, diagramX, diagramY} : bounds;
        diagram.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;
        NoteObjectExtent(layout, diagram);
        y = std::max(y, std::max(diagramY + drawn.cy, diagram.m_rect.IsEmpty() ? y : diagram.m_rect.bottom));
        StopAt(layout, data, STOP_DIAGRAM, y);
        if (twoUp && !measuring) {
            // The set identifier at the bottom-left, the credit line in the
            // right two fifths of the same line.
            const int lineTop = bottom - dc.GetLineY(1);
            if (!titles.m_strSetId.isEmpty())
                dc.TextOut(left, lineTop, titles.m_strSetId, -1, 0);
            dc.UpdateMetrics();
            DrawCreditLine(layout, left + deviceWidth * 3 / 5, right, lineTop + dc.GetOutputMetrics().tmAscent, true);
        }
        if (!curtain && !twoUp) {
            CSize dda;
            LayoutDdaTable(dda, !cloaked, layout, diagramX, y);
            const CRect kept = diagram.m_rect;
            diagram.FitChildren();
            // Without a child (a board without a deal) the section keeps its
            // own place: uniting with the empty answer would stretch it to
            // the page's origin.
            if (diagram.m_rect == CRect{})
                diagram.m_rect = kept;
            else
                diagram.m_rect.Unite(kept);
            diagram.m_rcAlt = kept;
            diagram.m_dwFlags |= CBVObject::BVF_ALTRECT;
            y += std::max(dda.cy, 0);
            StopAt(layout, data, STOP_DDA, y);
        }
    }

    // The sections after the diagram start from the document's font again.
    if (diagramPoints > 0)
        dc.SetFontSpec(&m_doc.m_fonts[GetTextFontSpec(CFontSpec::SLOT_DIAGRAM, -1, false)]);

    // 9. Diagram commentary.
    if (!floating) {
        LayoutCommentarySection(size, layout, x, y, SECTION_DIAGRAM_COMMENTARY, 0, 0);
        y += std::max(size.cy, 0);
        StopAt(layout, data, STOP_DIAGRAM_COMMENTARY, y);
    }

    // 10. The Auction section.
    CBVObject& auction = root.GetChild(SECTION_AUCTION);
    auction.Init(&root, x, y, CBVObject::ID_AUCTION, "Auction", 3);
    int auctionX = x;
    bool auctionShown = false;
    if (!fixedStyle) {
        if (markersHere && game->GetTagView(TAG_AUCTION).isEmpty())
            auctionShown = false;
        else
            auctionShown = ShowHideMarker(layout, x, y, kShowAuction);
    }
    if (auctionShown) {
        // An auction wider than its slot (South's calls past a narrow
        // column's edge) is drawn smaller, as the diagram is.
        CFontSpec* const base = dc.GetFontSpec();
        CFontSpec auctionFont;
        CSize block;
        const int decided = reference ? reference->m_nFittedPoints[CBoardData::FIT_AUCTION] : -1;
        int& points = data.m_nFittedPoints[CBoardData::FIT_AUCTION];
        // While the size is sought the block is measured by its header,
        // names and calls alone (how far they reach sets the size), read from
        // the board once; its notes are laid out once, at the size chosen.
        CAuctionTexts texts;
        const bool hasCalls = GetAuctionTexts(texts);
        // The last measure is of the size the block is laid out at (see
        // FitToRoom): its columns serve the layout.
        CAuctionColumns columns;
        auto measureAuction = [&]() {
            if (hasCalls)
                MeasureAuctionReach(layout, x, y, texts, &columns);
            return data.m_nAuctionReach;
        };
        auto layOutAuction = [&]() {
            auction.MoveTo(auctionX, y);
            LayoutAuctionBlock(block, true, layout, auctionX, y, &texts, &columns);
        };
        if (measuring && !centre && decided < 0) {
            // Nothing is drawn (pagination): laid out at the document's size,
            // or smaller where that is wider than the slot.
            const int reach = measureAuction();
            if (reach > deviceWidth)
                points = FitToRoom(dc, auctionFont, deviceWidth, reach, measureAuction, -1);
            layOutAuction();
        } else {
            const int width = decided < 0 ? measureAuction() : 0;
            points = FitToRoom(dc, auctionFont, deviceWidth, width, measureAuction, decided);
            if (centre) {
                // Centred by its whole width, notes too, at the size chosen.
                LayoutAuctionBlock(block, false, layout, x, y, &texts, &columns);
                auctionX = FittedLeft(layout, left, std::max(0, deviceWidth - block.cx) / 2 + left, decided,
                                      reference ? reference->m_nAuctionOffset : -1);
                data.m_nAuctionOffset = auctionX - left;
            }
            layOutAuction();
        }
        dc.SetFontSpec(base);
        PlaceIfUnset(auction, auctionX, y, block);
        if (block.cy > 0) {
            NoteObjectExtent(layout, auction);
            y += block.cy;
        }
    }
    StopAt(layout, data, STOP_AUCTION, y);

    // 11. Auction commentary.
    if (!floating) {
        LayoutCommentarySection(size, layout, x, y, SECTION_AUCTION_COMMENTARY, 0, 0);
        y += std::max(size.cy, 0);
        StopAt(layout, data, STOP_AUCTION_COMMENTARY, y);
    }

    // 12. The Play section.
    CBVObject& play = root.GetChild(SECTION_PLAY);
    // The record is laid out from its second card on.
    const bool playRecord = game->CountPlayCards(2) >= 2;
    int playX = auctionX;
    // Centring moves the record across only; a layout kept for its extent
    // alone skips measuring it for that, unless commentaries float beside
    // the record and their width depends on where it ends.
    const bool placeAcross = !layout.m_bExtentOnly || floating;
    // A Play section wider than its slot (the contract line, the fourth
    // card's column past a narrow column's edge) is drawn smaller, as the
    // diagram is.
    CFontSpec* const playBase = dc.GetFontSpec();
    CFontSpec playFont;
    CSize record;
    const int decidedPlay = reference ? reference->m_nFittedPoints[CBoardData::FIT_PLAY] : -1;
    int& playPoints = data.m_nFittedPoints[CBoardData::FIT_PLAY];
    bool playFitted = false;
    // The contract with its strain's place, so that a suit shows as its
    // symbol (notrump, found by its word, stays text).
    QString contract;
    int suitPos = -1;
    if (!fixedStyle)
        FormatCall(contract, &suitPos, game->GetContractValue(), game->GetDeclarerValue(), false);
    const bool recordShown = playRecord && (game->m_dwFlags & kShowPlay);
    // How far the contract line and the record reach in the drawing
    // context's font; the record is measured into the section's object of
    // this layout, not one left from an earlier board or none at all.
    auto measurePlay = [&](bool withRecord) {
        int reach = contract.isEmpty() ? 0 : ReplaceSuitTokens(dc, nullptr, CPoint{x, y}, contract, suitPos, false).cx;
        if (withRecord) {
            dc.PushOutput(false);
            try {
                LayoutPlay(record, false, layout, x, y, nullptr);
            } catch (...) {
                dc.PopOutput();
                throw;
            }
            dc.PopOutput();
            reach = std::max(reach, data.m_nPlayReach);
        }
        return reach;
    };
    // Decides the section's size once (`width` its reach at the document's
    // size when known, else -1); it stays selected.
    auto fitPlay = [&](bool withRecord, int width) {
        if (playFitted) {
            dc.SetFontSpec(playPoints > 0 ? &playFont : playBase);
            return;
        }
        if (decidedPlay < 0 && width < 0)
            width = measurePlay(withRecord);
        playPoints = FitToRoom(dc, playFont, deviceWidth, std::max(width, 0), [&]() { return measurePlay(withRecord); },
                               decidedPlay);
        playFitted = true;
        // The record's last measure, when there was one, is of the size chosen.
        if (decidedPlay == 0 && withRecord)
            measurePlay(true);
    };
    if (!fixedStyle && playRecord && centre && placeAcross) {
        play.Init(&root, x, y, CBVObject::ID_PLAY, "Play", 2);
        fitPlay(true, -1);
        playX = FittedLeft(layout, left, std::max(0, deviceWidth - record.cx) / 2 + left, decidedPlay,
                           reference ? reference->m_nPlayOffset : -1);
        data.m_nPlayOffset = playX - left;
    }
    auto growPlay = [&play](int px, int py, CSize part) {
        if (part.cx <= 0 && part.cy <= 0)
            return;
        const CRect r{px, py, px + std::max(part.cx, 0), py + std::max(part.cy, 0)};
        play.m_rect.Unite(r);
    };
    // The contract line, the opening lead and the record from `from`; returns
    // how far the contract line and the record reach.
    auto layOutPlay = [&](int from) {
        y = from;
        play.Init(&root, playX, y, CBVObject::ID_PLAY, "Play", 2);
        int reach = 0;
        if (!contract.isEmpty()) {
            const int width = ReplaceSuitTokens(dc, &play, CPoint{playX, y}, contract, suitPos, true).cx;
            reach = width;
            growPlay(playX, y, CSize{width, dc.GetLineY(1)});
            y += dc.GetLineY(1);
            StopAt(layout, data, STOP_CONTRACT, y);
        }
        const bool playShown = ShowHideMarker(layout, playX, y, kShowPlay);
        CSize lead;
        LayoutOpeningLead(lead, layout, playX, y);
        growPlay(playX, y, lead);
        y += std::max(lead.cy, 0);
        StopAt(layout, data, STOP_LEAD, y);
        if (playShown && playRecord) {
            LayoutPlay(record, true, layout, playX, y, nullptr);
            reach = std::max(reach, data.m_nPlayReach);
            growPlay(playX, y, record);
            y += std::max(record.cy, 0);
            StopAt(layout, data, STOP_PLAY, y);
        }
        return reach;
    };
    play.Init(&root, playX, y, CBVObject::ID_PLAY, "Play", 2);
    if (!fixedStyle) {
        const int playTop = y;
        const int line = dc.m_nLine;
        if (measuring && !playFitted && decidedPlay < 0) {
            // Nothing is drawn (pagination): the pass at the document's size
            // is the section's measure, laid out again smaller only where it
            // is wider than the slot.
            const int reach = layOutPlay(playTop);
            if (reach > deviceWidth) {
                fitPlay(recordShown, reach);
                if (playPoints > 0) {
                    dc.m_nLine = line;
                    layOutPlay(playTop);
                }
            }
        } else {
            if (!contract.isEmpty() || playRecord)
                fitPlay(recordShown || playFitted, -1);
            layOutPlay(playTop);
        }
        dc.SetFontSpec(playBase);
        NoteObjectExtent(layout, play);
    }

    // 13. The Results section.
    CBVObject& results = root.GetChild(SECTION_RESULTS);
    results.Init(&root, x, y, CBVObject::ID_RESULTS, "Results", 0);
    if (!fixedStyle) {
        QString text;
        FormatResultLine(text);
        const bool hasTable = HasScoreTable(game);
        const bool shown = ShowHideMarker(layout, x, y, kShowResults);
        if (!text.isEmpty() || !hasTable) {
            results.Init(&root, x, y, CBVObject::ID_RESULTS, "Results", 0);
            if (shown) {
                results.m_strLabel = text;
                dc.m_nTop = y;
                dc.m_nLine = 0;
                if (!text.isEmpty())
                    dc.TextOut(x, y, text, -1, 0);
                dc.SizeObjectToText(results);
                NoteObjectExtent(layout, results);
                y = std::max(y, results.m_rect.bottom);
                StopAt(layout, data, STOP_RESULT_LINE, y);
            }
        }
        if (hasTable) {
            int tableX = x;
            // The table's column widths are measured once, for placing it and
            // for laying it out.
            CScoreTableWidths tableWidths;
            auto measureTable = [&]() {
                CSize table;
                dc.PushOutput(false);
                try {
                    LayoutScoreTable(table, layout, x, y, &tableWidths);
                } catch (...) {
                    dc.PopOutput();
                    throw;
                }
                dc.PopOutput();
                return table;
            };
            if (centre) {
                tableX = x + std::max(0, (deviceWidth - measureTable().cx) / 2);
            } else if (floating) {
                const CSize offset = GetFloatOffset(layout, SECTION_RESULTS);
                const int floated = x + dc.ReferenceToOutputX(static_cast<int>(std::floor(offset.cx * (kind == CDrawText::RENDER_SCREEN ? dc.GetZoom() : 1.0) + 0.5)));
                // Beside the fixed sections only when the table fits there as
                // it fits the board's whole width; a table squeezed into what
                // is left would be cut to nothing.
                if (static_cast<long long>(floated) + measureTable().cx <= layout.m_ptDeviceBottomRight.x)
                    tableX = floated;
            }
            results.Init(&root, tableX, y, CBVObject::ID_RESULTS, "Results", 0);
            if (shown) {
                CSize table;
                LayoutScoreTable(table, layout, tableX, y, &tableWidths);
                results.SetSize(std::max(table.cx, 0), std::max(table.cy, 0));
                NoteObjectExtent(layout, results);
                y += std::max(table.cy, 0);
                StopAt(layout, data, STOP_SCORE_TABLE, y);
            }
        }
    }

    // 14. Floating commentaries beside the fixed sections, from the
    // Diagram section's top. The indent is in layout units, as the text
    // layouts measure.
    int indentWidth = 0;
    int indentHeight = 0;
    CSize floatOffset;
    const int floatTop = diagramTop;
    const double zoom = kind == CDrawText::RENDER_SCREEN ? dc.GetZoom() : 1.0;
    auto remainingBeside = [&](int deviceY) {
        const int below = static_cast<int>(std::floor(dc.OutputToReferenceY(deviceY - floatTop) / zoom + 0.5));
        return std::max(0, floatOffset.cy - below);
    };
    if (floating) {
        floatOffset = GetFloatOffset(layout, SECTION_FINAL_COMMENTARY);
        // Without room beside the fixed part the commentaries stay below it.
        if (floatOffset.cx > 0 || floatOffset.cy > 0)
            y = floatTop;
        StopAt(layout, data, STOP_FLOAT_TOP, y);
        int stop = STOP_FLOAT_EVENT_COMMENTARY;
        for (const int section : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY}) {
            const int remaining = remainingBeside(y);
            LayoutCommentarySection(size, layout, x, y, section, remaining > 0 ? floatOffset.cx : 0, remaining);
            y += std::max(size.cy, 0);
            StopAt(layout, data, stop++, y);
        }
        indentHeight = remainingBeside(y);
        indentWidth = indentHeight > 0 ? floatOffset.cx : 0;
    }

    // 15. Final commentary.
    LayoutCommentarySection(size, layout, x, y, SECTION_FINAL_COMMENTARY, indentWidth, indentHeight);
    y += std::max(size.cy, 0);
    StopAt(layout, data, STOP_FINAL_COMMENTARY, y);

    // 16. Markers and the board's bounds.
    DrawShowHideMarkers(layout);
    if (handRecord) {
        diagram.m_rect = CRect{left, top, right, bottom};
        diagram.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;
    }
    root.m_rect = root.GetChildrenBounds(false);
    root.m_dwFlags |= CBVObject::BVF_POSITION | CBVObject::BVF_SIZE;

    // 17. Size on screen; overflow of a printed board, once per print run.
    const CRect& extent = layout.m_rcBoardExtent;
    if (kind == CDrawText::RENDER_SCREEN) {
        if (m_pWindow->IsInPlaceActive())
            layout.m_sizeScreenBoard = CSize{layout.m_rcContentDevice.Width(), layout.m_rcContentDevice.Height()};
        else
            layout.m_sizeScreenBoard = CSize{extent.Width(), extent.Height()};
    }
    if (kind == CDrawText::RENDER_PRINTER && !measuring && game->m_nPrintWarnStamp != m_nPrintRun && !extent.IsEmpty()) {
        const CRect frame = printFrame();
        const int limitRight = frame.right;
        const int limitBottom = frame.bottom;
        const int limitLeft = frame.left;
        const int limitTop = frame.top;
        struct CSide
        {
            bool crossed;
            int side;
            const char* name;
        };
        const CSide sides[] = {
            {extent.right > limitRight, SIDE_RIGHT, "right"},
            {extent.left < limitLeft, SIDE_LEFT, "left"},
            {extent.bottom > limitBottom, SIDE_BOTTOM, "bottom"},
            {extent.top < limitTop, SIDE_TOP, "top"},
        };
        for (const CSide& side : sides) {
            if (side.crossed)
                reportOverflow(m_pszExtremeObject[side.side], side.name);
        }
    }
}
