#pragma once
// Small helpers the diagram and card-table renderers share: scope guards
// that put the drawing context and the output facade back however a
// renderer ends, the line grid's scaling, and seat arithmetic.

#include "document/FontSpec.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/Geometry.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace diagram {

// A seat or column 0-3 from any sum of seats and offsets: a negative
// operand never gives a negative index.
constexpr int Mod4(int value)
{
    return ((value % 4) + 4) % 4;
}

// The display flag that shows the play in progress: the card table shows
// the current trick, the cards their colours, the seat to play its mark.
constexpr std::uint32_t kShowPlayInProgress = 0x800;
// Display flags that keep a board from being shown as a single-suit board.
constexpr std::uint32_t kNoSingleSuit = 0x20000;
constexpr std::uint32_t kSingleSuitOff = 0x10000;

// The suit a single-suit board shows, -1 for a normal deal: the one suit
// the Deal holds, unless the board's display flags turn that off.
inline int BoardSingleSuit(CPBNGame& game)
{
    if (game.m_dwFlags & kNoSingleSuit)
        return -1;
    if (!(game.m_dwState & GS_SINGLE_SUIT))
        game.UpdateSingleSuit();
    const int suit = game.m_nSingleSuit;
    if (suit < 0 || suit > 3 || (game.m_dwFlags & kSingleSuitOff))
        return -1;
    return suit;
}

// Whether the output the drawing context renders to is drawn in colour
// (the view's colour switch of that output).
inline bool OutputUsesColor(const CQuorvelView& view, const CDrawText& dc)
{
    const int mode = dc.m_nRenderKind == CDrawText::RENDER_SCREEN ? CQuorvelView::OUTPUT_SCREEN
        : dc.m_nRenderKind == CDrawText::RENDER_PRINTER           ? CQuorvelView::OUTPUT_PRINTER
                                                                  : CQuorvelView::OUTPUT_CLIPBOARD;
    return view.m_bColor[mode];
}

// Whether the card table shows the cards of the trick in play (flag 4 of
// its layout asks for them) rather than the seat letters.
inline bool CardTableShowsPlay(const CPBNGame* game, unsigned flags)
{
    return (flags & 4u) && game && (game->m_dwFlags & kShowPlayInProgress) && game->CountPlayCards() > 0;
}

// The rank 0-12 of a card text ("10" and "T" for the ten), -1 for "x", "?"
// and anything else.
inline int RankOfCardText(QStringView card)
{
    if (card.isEmpty())
        return -1;
    if (card[0] == u'1')
        return 8;
    return RankFromChar(card[0].toUpper());
}

// The line height of the drawing context (reference units) and the ratio
// that turns reference units into output units.
struct CLineScale
{
    explicit CLineScale(CDrawText& dc) { dc.GetLineMetrics(m_nHeight, m_nNumerator, m_nDenominator); }
    int ToOutput(int reference) const { return MulDiv(reference, m_nNumerator, m_nDenominator); }
    // 3h/8, the diagram's basic gap, in output units.
    int Gap() const { return ToOutput(m_nHeight * 3 / 8); }
    // The distance from a suit line's start to its cards: MulDiv(3h/8, 5, 2).
    int SymbolGap() const { return ToOutput(MulDiv(m_nHeight * 3 / 8, 5, 2)); }

    int m_nHeight = 0;
    int m_nNumerator = 1;
    int m_nDenominator = 1;
};

// The width of a text in the base font as the reference device measures it,
// in output units: widths that place hands and columns come out the same on
// the screen at any zoom as on the printer, whatever the screen font rounds.
// known, when given, holds the reference widths of the characters below its
// size (-1 where not yet measured) for the drawing context's font: each is
// measured once into it.
inline int ReferenceTextWidth(CDrawText& dc, const CLineScale& scale, QStringView text, std::span<int> known = {})
{
    if (text.isEmpty() || (!dc.GetOutputDC() && !dc.GetReferenceDC()))
        return 0;
    long long width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t ch = CFontFace::CodePointAt(text, i);
        if (ch < known.size()) {
            int& kept = known[ch];
            if (kept < 0)
                kept = dc.GetCharWidth(static_cast<int>(ch), 0, CDrawText::DEV_REFERENCE);
            width += kept;
        } else {
            width += dc.GetCharWidth(static_cast<int>(ch), 0, CDrawText::DEV_REFERENCE);
        }
    }
    return scale.ToOutput(static_cast<int>(std::clamp<long long>(width, 0, INT_MAX)));
}

// PushOutput for the lifetime of the object.
class COutputScope
{
public:
    COutputScope(CDrawText& dc, bool draw) : m_dc(dc) { m_dc.PushOutput(draw); }
    ~COutputScope() { m_dc.PopOutput(); }
    COutputScope(const COutputScope&) = delete;
    COutputScope& operator=(const COutputScope&) = delete;

private:
    CDrawText& m_dc;
};

// Another base font for the lifetime of the object; the previous one comes back.
class CFontSpecScope
{
public:
    CFontSpecScope(CDrawText& dc, CFontSpec* spec) : m_dc(dc), m_pPrevious(dc.SetFontSpec(spec)) {}
    ~CFontSpecScope() { m_dc.SetFontSpec(m_pPrevious); }
    CFontSpecScope(const CFontSpecScope&) = delete;
    CFontSpecScope& operator=(const CFontSpecScope&) = delete;

private:
    CDrawText& m_dc;
    CFontSpec* m_pPrevious;
};

// Baseline mode on or off for the lifetime of the object.
class CBaselineScope
{
public:
    CBaselineScope(CDrawText& dc, bool on) : m_dc(dc), m_bPrevious(dc.SetBaselineMode(on)) {}
    ~CBaselineScope() { m_dc.SetBaselineMode(m_bPrevious); }
    CBaselineScope(const CBaselineScope&) = delete;
    CBaselineScope& operator=(const CBaselineScope&) = delete;

private:
    CDrawText& m_dc;
    bool m_bPrevious;
};

// The output facade's drawing state saved for the lifetime of the object.
class CSaveDCScope
{
public:
    explicit CSaveDCScope(CQVDC& dc) : m_dc(dc), m_nLevel(dc.SaveDC()) {}
    ~CSaveDCScope() { m_dc.RestoreDC(m_nLevel); }
    CSaveDCScope(const CSaveDCScope&) = delete;
    CSaveDCScope& operator=(const CSaveDCScope&) = delete;

private:
    CQVDC& m_dc;
    int m_nLevel;
};


// Where the ink of the suit lines of a diagram's four hands lies, as they
// were laid out (device pixels): what the hand record's figures and board
// number keep clear of. A line's cards are drawn from its top on the font's
// baseline. Each line's ink runs from inkTop to inkBottom below its top, and at
// least to the line's bottom when toLineBottom is set; it ends where
// rightOf(suit line object) says, no sooner than the line's object.
template <typename RightOf>
void AddHandLines(const CBVObject& diagram, int inkTop, int inkBottom, bool toLineBottom, std::vector<CRect>& lines,
                  RightOf rightOf)
{
    for (int seat = 0; seat < 4 && seat < diagram.GetChildCount(); ++seat) {
        const CBVObject& hand = diagram.GetChild(seat);
        for (int suit = 0; suit < 4 && suit < hand.GetChildCount(); ++suit) {
            const CBVObject& line = hand.GetChild(suit);
            const CRect& r = line.m_rect;
            if (r.Width() > 0 && r.Height() > 0)
                lines.push_back(CRect{r.left, r.top + inkTop, std::max(r.right, rightOf(line)),
                                      r.top + (toLineBottom ? std::max(inkBottom, r.Height()) : inkBottom)});
        }
    }
}

// Where a suit line drawn in the context's base font ends: its cards are
// as long as the device's advances make them, which on a screen may be more
// than the line's object (laid out by the reference device's).
inline int DrawnLineRight(CDrawText& dc, const CBVObject& line, int symbolGap)
{
    return line.m_rect.left + symbolGap + dc.GetTextExtent(line.m_strLabel, -1, 0).cx + 1;
}


// Where a box of a size goes inside an area so that it keeps a clearance
// from every obstacle: the place nearest the preferred one, looking up and
// down in steps (a vertical move counts twice a horizontal one); the
// preferred place itself while it is clear, wherever it is. None when no
// place in the area is clear. Boxes and obstacles are device pixels; the
// search is bounded by the area and the step.
inline std::optional<CPoint> FindClearPlaceIn(const CRect& area, CSize size, CPoint preferred,
                                              const std::vector<CRect>& obstacles, int clearance, int step)
{
    const long long w = std::max(size.cx, 0);
    const long long h = std::max(size.cy, 0);
    const long long c = std::max(clearance, 0);
    auto blockedAt = [&](long long x, long long y) {
        for (const CRect& o : obstacles) {
            if (x < o.right + c && o.left - c < x + w && y < o.bottom + c && o.top - c < y + h)
                return true;
        }
        return false;
    };
    if (!blockedAt(preferred.x, preferred.y))
        return preferred;
    const long long minX = area.left;
    const long long maxX = std::max<long long>(minX, area.right - w);
    const long long minY = area.top;
    const long long maxY = std::max<long long>(minY, area.bottom - h);
    const long long stride = std::max(step, 1);
    std::optional<CPoint> best;
    long long bestCost = 0;
    auto consider = [&](long long x, long long y) {
        x = std::clamp(x, minX, maxX);
        if (blockedAt(x, y))
            return;
        const long long cost = std::llabs(x - preferred.x) + 2 * std::llabs(y - preferred.y);
        if (!best || cost < bestCost) {
            best = CPoint{static_cast<int>(x), static_cast<int>(y)};
            bestCost = cost;
        }
    };
    // The rows tried: steps up and down from the preferred one (at most a
    // few dozen), the area's edges and just above and below each obstacle;
    // each row at the preferred x and beside every obstacle.
    std::vector<long long> ys{minY, maxY};
    const long long rows = std::min<long long>((maxY - minY) / stride + 2, 64);
    for (long long k = 0; k < 2 * rows; ++k)
        ys.push_back(static_cast<long long>(preferred.y) + (k + 1) / 2 * stride * (k % 2 ? 1 : -1));
    for (const CRect& o : obstacles) {
        ys.push_back(o.bottom + c);
        ys.push_back(o.top - c - h);
    }
    for (const long long y : ys) {
        if (y < minY || y > maxY)
            continue;
        consider(preferred.x, y);
        for (const CRect& o : obstacles) {
            consider(o.right + c, y);
            consider(o.left - c - w, y);
        }
    }
    return best;
}

// The same, with the preferred place when no place in the area is clear.
inline CPoint FindClearPlace(const CRect& area, CSize size, CPoint preferred, const std::vector<CRect>& obstacles,
                             int clearance, int step)
{
    return FindClearPlaceIn(area, size, preferred, obstacles, clearance, step).value_or(preferred);
}

// A copy of a base font a whole number of points smaller; nobody is told.
CFontSpec SmallerFont(const CFontSpec& base, int points);

// The largest whole point size, from the drawing context's base font down to
// the smallest font size, at which `fits` holds with that size selected; 0
// when the base font fits as it is (or is no larger than the smallest size).
int FittedPoints(CDrawText& dc, const std::function<bool()>& fits);

// The size a hand-record line of the given characters is drawn at so that
// its ink fits the cell's fixed line height: the tallest of the characters
// and suit symbols and the lowest tail leave a clear pixel row between one
// line's ink and the next's. Sizes go by the reference device, so that the
// screen draws what the printer prints. 0 when the base font fits as it is
// or no line height is fixed.
int FittedLinePoints(CDrawText& dc, const QString& chars);

// The characters a suit line may hold: every rank text, "x", "?" and the
// void's dash.
QString SuitLineChars(const QString& dash, std::span<const QString> ranks);

} // namespace diagram
