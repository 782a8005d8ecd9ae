// The Diagram section of a board: the four hands with their suit lines and
// cards, the card colours of the play, the high-card points, the curtain
// headers of the curtain-card style and the mark of the seat to play.

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/EngineServices.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PlayState.h"
#include "model/TrickIterator.h"
#include "platform/Exceptions.h"
#include "view/DiagramSupport.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

using namespace diagram;

namespace {

// Program colours of the play (colour table entries).
constexpr int kColorCardPlayed = 1;
constexpr int kColorCardOptimal = 2;
constexpr int kColorNextToPlay = 3;
// Seat bits of CPBNGame::GetVisibleSeats.
constexpr int kNorth = 1;
constexpr int kEast = 2;
constexpr int kSouth = 4;
constexpr int kWest = 8;

// The colour the text of a page is drawn in.
constexpr std::uint32_t kWindowText = 0;

CPBNGame* CurrentGame(CQuorvelDoc& doc)
{
    return doc.m_pCurGame ? doc.m_pCurGame : doc.GetGame(doc.m_nCurGame);
}

// The layout's record of the board's holdings, read afresh when it holds
// another board's or the other form (the hand record's has no blanks and
// a card a character), or tags have changed since.
CLayoutContext::CHoldings& Holdings(CLayoutContext& layout, const CPBNGame& game, bool noBlanks)
{
    CLayoutContext::CHoldings& held = layout.m_holdings;
    const std::uint64_t epoch = CPBNGame::TagEpoch();
    if (held.m_pGame != &game || held.m_nEpoch != epoch || held.m_bNoBlanks != noBlanks) {
        game.GetHandTexts(held.m_text, noBlanks);
        held.m_pGame = &game;
        held.m_nEpoch = epoch;
        held.m_bNoBlanks = noBlanks;
        for (auto& seat : held.m_bDisplay)
            std::fill(std::begin(seat), std::end(seat), false);
        for (auto& seat : held.m_bWidth)
            std::fill(std::begin(seat), std::end(seat), false);
        held.m_nCharWidth.fill(-1);
    }
    return held;
}

// Two strings alike, at once when one shares the other's text.
bool SameText(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// The holdings' widths kept for the drawing context's font and line scale,
// dropped when either has changed since they were measured.
void KeepWidthsFor(CLayoutContext::CHoldings& held, CDrawText& dc, const CLineScale& scale)
{
    const CFontSpec* font = dc.GetFontSpec();
    const int key[3] = {scale.m_nHeight, scale.m_nNumerator, scale.m_nDenominator};
    if (!font || held.m_pWidthFont != font || held.m_nWidthSize != font->GetSize()
        || held.m_nWidthWeight != font->GetWeight() || held.m_nWidthStyle != font->GetStyle()
        || !SameText(held.m_strWidthFace, font->GetFaceName())
        || !std::equal(std::begin(key), std::end(key), std::begin(held.m_nWidthScale))) {
        held.m_pWidthFont = font;
        held.m_nWidthSize = font ? font->GetSize() : 0;
        held.m_nWidthWeight = font ? font->GetWeight() : 0;
        held.m_nWidthStyle = font ? font->GetStyle() : 0;
        held.m_strWidthFace = font ? font->GetFaceName() : QString();
        std::copy(std::begin(key), std::end(key), std::begin(held.m_nWidthScale));
        for (auto& line : held.m_bWidth)
            std::fill(std::begin(line), std::end(line), false);
        held.m_nCharWidth.fill(-1);
    }
}

// A text's width as ReferenceTextWidth measures it, each ASCII character's
// reference width measured once for the font the holdings' widths are kept
// for (see KeepWidthsFor).
int HeldTextWidth(CLayoutContext::CHoldings& held, CDrawText& dc, const CLineScale& scale, QStringView text)
{
    return ReferenceTextWidth(dc, scale, text, held.m_nCharWidth);
}

// The width of a seat's display line in the drawing context's font, as
// ReferenceTextWidth measures it: measured once for each font and line scale
// the board's layout tries, whichever pass asks. KeptLineWidth takes the
// widths as kept for the font; HeldLineWidth first checks the font.
int KeptLineWidth(CLayoutContext::CHoldings& held, CDrawText& dc, const CLineScale& scale, int seat, int suit)
{
    if (!held.m_bWidth[seat][suit]) {
        held.m_nWidth[seat][suit] = HeldTextWidth(held, dc, scale, held.m_display[seat][suit]);
        held.m_bWidth[seat][suit] = true;
    }
    return held.m_nWidth[seat][suit];
}

int HeldLineWidth(CLayoutContext::CHoldings& held, CDrawText& dc, const CLineScale& scale, int seat, int suit)
{
    KeepWidthsFor(held, dc, scale);
    return KeptLineWidth(held, dc, scale, seat, suit);
}

// A seat's display line as the holdings keep it, made on first use.
const QString& HeldDisplay(CLayoutContext::CHoldings& held, const CDrawText& dc, int seat, int suit, bool handRecord)
{
    if (!held.m_bDisplay[seat][suit]) {
        held.m_display[seat][suit] = dc.CardDisplayText(held.m_text[seat][suit], handRecord);
        held.m_bDisplay[seat][suit] = true;
    }
    return held.m_display[seat][suit];
}

// Whether the hands leave out the cards already played: they then follow
// the play, which moves on without a change of tags, so such holdings are
// read each time.
bool HidesPlayedCards(const CPBNGame& game)
{
    CPBNGameHost* host = CPBNGameHost::Current();
    return host && host->IsHidePlayedCardsOn() && (game.m_dwState & GS_PLAY_PARSED);
}

// The Diagram object of the drawing context's slot: seven children, the
// first four hands of four suit lines each (the board layout makes them).
CBVObject& DiagramObject(CLayoutContext& layout)
{
    CBVObject& root = layout.GetCurrentBoardData().m_root;
    if (root.GetChildCount() <= CBVObject::ID_DIAGRAM)
        ThrowInvalidArgException();
    CBVObject& diagram = root.GetChild(CBVObject::ID_DIAGRAM);
    if (diagram.GetChildCount() < 7)
        ThrowInvalidArgException();
    return diagram;
}

CBVObject& HandObject(CBVObject& diagram, int seat)
{
    CBVObject& hand = diagram.GetChild(seat);
    if (hand.GetChildCount() < 4)
        ThrowInvalidArgException();
    return hand;
}

// A diagram of objects nobody looks at, for measuring passes that must not
// disturb the board's own objects.
struct CScratchDiagram
{
    CScratchDiagram()
    {
        m_diagram.Init(nullptr, 0, 0, CBVObject::ID_DIAGRAM, "Diagram", 7);
        for (int seat = 0; seat < 4; ++seat)
            m_diagram.GetChild(seat).Init(&m_diagram, 0, 0, CBVObject::ID_HAND, "Hand", 4);
    }
    CBVObject m_diagram;
};

// High-card points of a hand: A 4, K 3, Q 2, J 1.
int HighCardPoints(const CCards& hand)
{
    int points = 0;
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 9; rank <= 12; ++rank) {
            if (hand.HasCard(suit, rank))
                points += rank - 8;
        }
    }
    return points;
}

// An outline of a rectangle in a pen, nothing filled.
void DrawOutline(CQVDC& output, const CRect& rect, const CPen& pen)
{
    const CSaveDCScope save(output);
    output.SelectPen(pen);
    output.SelectBrush(CBrush{});
    output.Rectangle(rect);
}

// The seat whose call would come next after the Auction's tokens, and
// whether the auction has ended (a closing run of passes, "AP") or was
// handed on ("+", whose seat is then the seat to act).
struct CAuctionEnd
{
    int m_nNextSeat = -1;
    bool m_bEnded = false;
    bool m_bContinued = false;
    int m_nCalls = 0;
};

CAuctionEnd WalkAuction(const CPBNGame& game)
{
    CAuctionEnd end;
    const QString first = game.GetTagValue(TAG_AUCTION).trimmed();
    int seat = first.isEmpty() ? -1 : SeatIndexFromChar(first[0]);
    if (seat < 0)
        seat = game.GetDealerSeat();
    const int count = game.GetTokenCount(TAG_AUCTION);
    int bids = 0;
    int passes = 0;
    for (int j = 0; j < count && !end.m_bEnded; ++j) {
        const CPBNToken* token = game.GetToken(TAG_AUCTION, j);
        const QString text = token ? token->m_strText : QString();
        if (text.isEmpty())
            continue;
        ++end.m_nCalls;
        if (text.compare(u"Pass", Qt::CaseInsensitive) == 0) {
            ++passes;
            end.m_bEnded = (bids > 0 && passes >= 3) || passes >= 4;
        } else if (text.compare(u"AP", Qt::CaseInsensitive) == 0) {
            end.m_bEnded = true;
        } else if (text == u"+") {
            end.m_bEnded = end.m_bContinued = true;
            // The seat that was to call continues: it does not pass its turn on.
            break;
        } else {
            if (text.compare(u"X", Qt::CaseInsensitive) != 0 && text.compare(u"XX", Qt::CaseInsensitive) != 0
                && text.compare(u"Dbl", Qt::CaseInsensitive) != 0
                && text.compare(u"Rdbl", Qt::CaseInsensitive) != 0)
                ++bids;
            passes = 0;
        }
        if (seat >= 0)
            seat = Mod4(seat + 1);
    }
    end.m_nNextSeat = seat;
    return end;
}

// The high-card points of the shown hands around a centre, in the
// hand-record font at 0.8 x the base size, bold: North centred on the first
// line, West ending and East starting sideGap from the centre on the next,
// South centred on the line after.
// The high-card points of each shown seat around centerX: North's on top,
// West's and East's on the next line either side, South's below. With
// obstacles (the hand record's suit lines), each figure keeps a clearance
// from them and from the figures before it, moving to the nearest clear
// place inside its seat's areas (by seat, tried in turn) when its own place
// is taken, with less clearance, down to none, where none is clear (the ink
// boxes keep a pixel's room of their own); in the last-resort area only when
// its own areas have no room at all. With the card table's
// labels (their ink, by seat; empty where a seat has none) each figure
// wants the place beside its seat's label, turning clockwise: right of
// North's, below East's, left of South's, above West's. The square is too
// small for the figures between the labels, and so each one reads with its
// own seat.
void DrawHighCardPoints(CQuorvelDoc& doc, CDrawText& dc, const CPBNGame& game, int visible, int centerX, int top,
                        int sideGap, std::vector<CRect> obstacles = {}, const std::array<std::vector<CRect>, 4>& areas = {},
                        const CRect& lastResort = CRect{}, int clearance = 0,
                        const std::array<CRect, 4>* labels = nullptr, const CRect& table = CRect{},
                        std::optional<std::uint32_t> tableText = std::nullopt)
{
    CCards hands[4];
    if (!game.GetHands(hands))
        return;
    CFontSpec font = doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
    font.SetOwner(nullptr);
    const CFontSpec* base = dc.GetFontSpec();
    const int baseTenths = base ? base->GetSize() : font.GetSize();
    font.Set(QString(), std::max(1, (baseTenths * 8 + 50) / 100), 700, font.GetStyle());
    const CFontSpecScope fontScope(dc, &font);
    const CBaselineScope baseline(dc, false);
    dc.UpdateMetrics();
    const CTextMetrics& tm = dc.GetOutputMetrics();
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    auto text = [&](int seat) { return QString::number(HighCardPoints(hands[seat])); };
    auto width = [&](const QString& t) { return dc.GetTextExtent(t, -1, 0).cx; };
    // The digits' ink, and a pixel more either way for the rounding of
    // glyph positions: that band is what must stay clear.
    const auto [above, below] = dc.GetTextInk(u"0123456789", false, CDrawText::DEV_OUTPUT);
    const int inkTop = std::max(0, tm.tmAscent - above - 1);
    const int inkHeight = std::max(1, tm.tmAscent + below + 1 - inkTop);
    const int blank = std::max(0, width(QStringLiteral(" ")) - clearance);
    auto place = [&](int seat, const QString& t, int x, int y) {
        if (!obstacles.empty()) {
            // The ink box, a pixel wider either way for the rounding of
            // glyph positions.
            const CSize ink{width(t) + 2, inkHeight};
            const CPoint preferred{x - 1, y + inkTop};
            std::optional<CPoint> found;
            auto search = [&](const std::vector<CRect>& tried) {
                for (const int room : {clearance, std::min(clearance, 2), 0}) {
                    for (const CRect& area : tried) {
                        if (!found)
                            found = FindClearPlaceIn(area, ink, preferred, obstacles, room, std::max(1, lineHeight / 4));
                    }
                }
            };
            search(areas[static_cast<std::size_t>(seat)]);
            if (!found && !lastResort.IsEmpty())
                search({lastResort});
            const CPoint at = found.value_or(preferred);
            // A placed figure keeps the next one a blank's width away, so two
            // figures side by side never read as one number ("8 10", not "810").
            obstacles.push_back(CRect{at.x - blank, at.y, at.x + ink.cx + blank, at.y + ink.cy});
            x = at.x + 1;
            y = at.y - inkTop;
        }
        // A figure standing on a card table filled in colour is drawn in the
        // table's text colour, as its seat letters are.
        CQVDC* output = dc.GetOutputDC();
        const bool onTable = tableText && output
            && table.Contains(CPoint{x + width(t) / 2, y + inkTop + inkHeight / 2});
        const std::uint32_t pageText = onTable ? output->SetTextColor(*tableText) : 0;
        dc.TextOut(x, y, t, -1, 0);
        if (onTable)
            output->SetTextColor(pageText);
    };
    // Where a seat's figure goes beside its label: the figure's origin,
    // whose ink starts inkTop below it.
    auto beside = [&](int seat, int w, int& x, int& y) {
        if (!labels || (*labels)[static_cast<std::size_t>(seat)].IsEmpty())
            return;
        const CRect& l = (*labels)[static_cast<std::size_t>(seat)];
        switch (seat) {
        case 0: x = l.right + clearance; y = l.bottom - inkHeight; break;
        case 1: x = l.right - w; y = l.bottom + clearance; break;
        case 2: x = l.left - clearance - w; y = l.bottom - inkHeight; break;
        default: x = l.left; y = l.top - clearance - inkHeight; break;
        }
        y -= inkTop;
    };
    if (visible & kNorth) {
        const QString t = text(0);
        int x = centerX - width(t) / 2;
        int y = top;
        beside(0, width(t), x, y);
        place(0, t, x, y);
    }
    if (visible & kWest) {
        const QString t = text(3);
        int x = centerX - sideGap - width(t);
        int y = top + lineHeight;
        beside(3, width(t), x, y);
        place(3, t, x, y);
    }
    if (visible & kEast) {
        const QString t = text(1);
        int x = centerX + sideGap;
        int y = top + lineHeight;
        beside(1, width(t), x, y);
        place(1, t, x, y);
    }
    if (visible & kSouth) {
        const QString t = text(2);
        int x = centerX - width(t) / 2;
        int y = top + 2 * lineHeight;
        beside(2, width(t), x, y);
        place(2, t, x, y);
    }
}

} // namespace

CFontSpec diagram::SmallerFont(const CFontSpec& base, int points)
{
    CFontSpec font = base;
    font.SetOwner(nullptr);
    font.Set(QString(), std::max(points, 1), 0, font.GetStyle());
    return font;
}

int diagram::FittedPoints(CDrawText& dc, const std::function<bool()>& fits)
{
    CFontSpec* base = dc.GetFontSpec();
    if (!base)
        return 0;
    const int basePoints = (base->GetSize() + 5) / 10;
    if (basePoints <= CFontSpec::MIN_POINTS || fits())
        return 0;
    // Down from a point less than the base, no smaller than the smallest size.
    CFontSpec smaller;
    const CFontSpecScope scope(dc, &smaller);
    for (int points = basePoints - 1;; --points) {
        smaller = SmallerFont(*base, points);
        dc.SetFontSpec(&smaller);
        if (points <= CFontSpec::MIN_POINTS || fits())
            return points;
    }
}

int diagram::FittedLinePoints(CDrawText& dc, const QString& chars)
{
    if (!dc.GetFontSpec() || dc.m_nFixedLineHeight <= 0 || (!dc.GetReferenceDC() && !dc.GetOutputDC()))
        return 0;
    const int device = dc.GetReferenceDC() ? CDrawText::DEV_REFERENCE : CDrawText::DEV_OUTPUT;
    const CLineScale scale(dc);
    const int height = device == CDrawText::DEV_REFERENCE ? scale.m_nHeight : scale.ToOutput(scale.m_nHeight);
    return FittedPoints(dc, [&]() {
        const auto [above, below] = dc.GetTextInk(chars, true, device);
        return above + below < height;
    });
}

QString diagram::SuitLineChars(const QString& dash, std::span<const QString> ranks)
{
    QString chars = QStringLiteral("x?") + dash;
    for (const QString& rank : ranks)
        chars += rank;
    return chars;
}

// ---- Hands ----

void CQuorvelView::LayoutHand(CLayoutContext& layout, int singleSuit, int& width, int& cardTableWidth)
{
    width = 0;
    cardTableWidth = 0;
    CDrawText* dc = layout.m_pDrawText.get();
    CPBNGame* game = CurrentGame(m_doc);
    if (!dc || !game)
        return;
    const COutputScope measure(*dc, false);
    const CLineScale scale(*dc);
    const bool westHidden = game->IsSeatHidden(3);
    if (singleSuit < 0) {
        if (!westHidden) {
            // Its characters' widths are kept with the board's holdings for
            // the suit lines to take.
            CLayoutContext::CHoldings& held = Holdings(layout, *game, m_doc.m_nLayoutKind == 18);
            KeepWidthsFor(held, *dc, scale);
            width = HeldTextWidth(held, *dc, scale, u"A K Q J X X") + scale.SymbolGap();
        }
        width = std::max(width, scale.Gap() + layout.m_sizeBoardHeader.cx);
    }
    if (!westHidden) {
        CSize west;
        LayoutHandSuits(west, false, false, singleSuit, layout, 0, 0, 3);
        width = std::max(width, west.cx);
    }
    cardTableWidth = LayoutCardTable(false, 0, layout, 0, 0);
}

void CQuorvelView::LayoutHandSuits(CSize& size, bool draw, bool setRects, int suit, CLayoutContext& layout, int x,
                                   int y, int seat, const CSuitLines* suitLines)
{
    size = CSize{};
    CDrawText* dc = layout.m_pDrawText.get();
    CPBNGame* game = CurrentGame(m_doc);
    if (!dc || !game || seat < 0 || seat > 3)
        return;
    // Measuring alone leaves the board's objects as they are; it needs no
    // card objects either, only each line's text on a row of its own.
    const bool measureOnly = !setRects && !draw;
    // A layout kept for the board's extent alone is thrown away unseen: its
    // lines need their texts, not an object for each card.
    const bool cardsAsText = measureOnly || (layout.m_bExtentOnly && dc->m_bSuppressOutput);
    const COutputScope outputScope(*dc, draw);
    const CLineScale scale(*dc);
    const bool handRecord = m_doc.m_nLayoutKind == 18;
    const bool hidden = game->IsSeatHidden(seat);
    const bool single = suit >= 0 && suit <= 3;
    const int gap = single ? 0 : scale.SymbolGap();
    const int firstLine = dc->m_nLine;
    // Lines shown as their text without output (a measure, or a layout kept
    // for its extent alone) read the board's holdings as they are kept: each
    // line's display text and width are made once for the board and font.
    CLayoutContext::CHoldings* const heldLines = cardsAsText && dc->m_bSuppressOutput && !suitLines && !hidden
            && !HidesPlayedCards(*game)
        ? &Holdings(layout, *game, handRecord)
        : nullptr;
    if (heldLines)
        KeepWidthsFor(*heldLines, *dc, scale);
    const QString& dash = m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strDash[0];
    // The width of such a line with its symbol's gap, as LayoutSuitRow
    // measures it, in the font the hand's lines keep; a void shows the
    // Diagram font's dash.
    auto heldWidth = [&](int s) {
        if (heldLines->m_text[seat][s].isEmpty())
            return HeldTextWidth(*heldLines, *dc, scale, dash) + gap;
        HeldDisplay(*heldLines, *dc, seat, s, handRecord);
        return KeptLineWidth(*heldLines, *dc, scale, seat, s) + gap;
    };
    if (heldLines && measureOnly) {
        // The hand's size is all a measure gives: its widest line, and its
        // four lines (one for North's or South's single suit).
        int widest = 0;
        for (int s = single ? suit : 0; s < (single ? suit + 1 : 4); ++s)
            widest = std::max(widest, heldWidth(s));
        const int lines = !single || seat == 1 || seat == 3 ? 4 : 1;
        size = CSize{widest, dc->GetLineY(firstLine + lines) - dc->GetLineY(firstLine)};
        return;
    }
    std::optional<CScratchDiagram> scratch;
    if (!setRects && !measureOnly)
        scratch.emplace();
    std::optional<CBVObject> measureHand;
    std::optional<CBVObject> measureRow;
    if (measureOnly) {
        measureHand.emplace();
        measureRow.emplace();
    }
    CBVObject& hand = measureOnly ? *measureHand : HandObject(setRects ? DiagramObject(layout) : scratch->m_diagram, seat);
    // The hand's lines from its first, in its font: a hand has at most four.
    int lineYs[5];
    for (int k = 0; k < 5; ++k)
        lineYs[k] = dc->GetLineY(firstLine + k);
    auto lineOffset = [&](int lines) { return lineYs[lines] - lineYs[0]; };

    hand.m_rect.SetEmptyAt(x, y);
    int widest = 0;
    int lines = 0;
    auto layOutSuit = [&](int s, int rowY) {
        CBVObject& row = measureOnly ? *measureRow : hand.GetChild(s);
        row.m_pszType = "Suit";
        row.m_nId = CBVObject::ID_INHERIT;
        row.m_rect.SetEmptyAt(x, rowY);
        row.m_dwFlags |= CBVObject::BVF_POSITION;
        CSize rowSize;
        if (heldLines) {
            // The line's text, without an object for each card.
            row.SetChildCount(0);
            row.m_strLabel = heldLines->m_text[seat][s].isEmpty() ? dash
                                                                  : HeldDisplay(*heldLines, *dc, seat, s, handRecord);
            rowSize.cx = heldWidth(s);
        } else {
            const int room = suitLines ? suitLines->room[s] : 0;
            QString cards;
            CLayoutContext::CHoldings* held = nullptr;
            auto makeCards = [&]() {
                if (!cardsAsText) {
                    dc->MakeCardObjects(cards, gap, row, handRecord);
                    return;
                }
                if (!measureOnly)
                    row.SetChildCount(0);
                if (held) {
                    // The line reads the same at every size the board's
                    // layout tries and in each of its passes.
                    row.m_strLabel = HeldDisplay(*held, *dc, seat, s, handRecord);
                } else {
                    row.m_strLabel = dc->CardDisplayText(cards, handRecord);
                }
            };
            if (hidden) {
                row.SetChildCount(0);
                row.m_strLabel.clear();
            } else {
                if (!HidesPlayedCards(*game)) {
                    held = &Holdings(layout, *game, handRecord);
                    cards = held->m_text[seat][s];
                } else {
                    cards = game->GetHandText(seat, s, handRecord);
                }
                if (cards.isEmpty()) {
                    // A void: the Diagram font's dash, which is no card.
                    row.SetChildCount(0);
                    row.m_strLabel = m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strDash[0];
                } else {
                    makeCards();
                }
            }
            bool laidOut = false;
            if (!hidden && room > 0 && !cards.isEmpty() && dc->GetFontSpec()) {
                CSize measured;
                LayoutSuitRow(measured, false, false, layout, x, rowY, s, gap, row);
                CFontSpec* base = dc->GetFontSpec();
                if (measured.cx > room) {
                    // Only this line is drawn smaller, as large as lets it fit,
                    // on the line's usual baseline; the symbol's room stays, and
                    // the cards' objects keep the line's top.
                    dc->UpdateMetrics();
                    const int ascent = dc->GetOutputMetrics().tmAscent;
                    const int basePoints = std::max(1, (base->GetSize() + 5) / 10);
                    const int cardsRoom = std::max(1, room - gap);
                    const int cardsWidth = std::max(1, measured.cx - gap);
                    int points = static_cast<int>(static_cast<long long>(basePoints) * cardsRoom / cardsWidth) + 1;
                    points = std::clamp(points, std::min(CFontSpec::MIN_POINTS, basePoints), std::max(basePoints - 1, 1));
                    CFontSpec smaller = SmallerFont(*base, points);
                    const CFontSpecScope scope(*dc, &smaller);
                    makeCards();
                    LayoutSuitRow(measured, false, false, layout, x, rowY, s, gap, row);
                    while (measured.cx > room && points > CFontSpec::MIN_POINTS) {
                        smaller = SmallerFont(*base, --points);
                        dc->SetFontSpec(&smaller);
                        makeCards();
                        LayoutSuitRow(measured, false, false, layout, x, rowY, s, gap, row);
                    }
                    dc->UpdateMetrics();
                    const int lower = std::max(0, ascent - dc->GetOutputMetrics().tmAscent);
                    LayoutSuitRow(rowSize, draw, setRects, layout, x, rowY + lower, s, gap, row);
                    laidOut = true;
                }
            }
            if (!hidden && !laidOut) {
                if (cardsAsText && dc->m_bSuppressOutput) {
                    // The line's width as LayoutSuitRow measures it, which is
                    // all it does without output; the height follows. The
                    // board's holdings keep it for the font.
                    const CLineScale lineScale(*dc);
                    const bool heldLine = held && !cards.isEmpty() && held->m_bDisplay[seat][s];
                    rowSize.cx = (heldLine ? HeldLineWidth(*held, *dc, lineScale, seat, s)
                                           : ReferenceTextWidth(*dc, lineScale, row.m_strLabel))
                        + gap;
                } else {
                    LayoutSuitRow(rowSize, draw, setRects, layout, x, rowY, s, gap, row);
                }
            }
        }
        const int line = dc->m_nLine - firstLine;
        const int lineHeight = line >= 0 && line < 4 ? lineYs[line + 1] - lineYs[line]
                                                     : dc->GetLineY(dc->m_nLine + 1) - dc->GetLineY(dc->m_nLine);
        rowSize.cy = std::max(rowSize.cy, lineHeight);
        row.SetSize(rowSize.cx, rowSize.cy);
        if (draw)
            row.m_dwFlags |= CBVObject::BVF_HITTEST;
        widest = std::max(widest, rowSize.cx);
    };

    if (!single) {
        for (int s = 0; s < 4; ++s) {
            layOutSuit(s, y + lineOffset(s));
            dc->AdvanceLines(1);
        }
        lines = 4;
    } else {
        // One suit, without its symbol; East and West keep four lines with
        // the suit in their middle.
        const bool side = seat == 1 || seat == 3;
        for (int s = 0; s < 4 && !measureOnly; ++s) {
            if (s == suit)
                continue;
            CBVObject& other = hand.GetChild(s);
            other.SetChildCount(0);
            other.m_strLabel.clear();
            other.m_rect.SetEmptyAt(x, y);
        }
        lines = side ? 4 : 1;
        layOutSuit(suit, y + (side ? lineOffset(3) / 2 : 0));
        dc->AdvanceLines(lines);
    }
    size = CSize{widest, lineOffset(lines)};
    dc->m_nLine = firstLine;
    hand.SetSize(size.cx, size.cy);
    if (draw)
        hand.m_dwFlags |= CBVObject::BVF_HITTEST;
}

void CQuorvelView::LayoutSuitRow(CSize& size, bool draw, bool setRects, CLayoutContext& layout, int x, int y,
                                 int suit, int symbolGap, CBVObject& suitObject)
{
    (void)setRects;     // the suit object is always the caller's to keep or drop
    size = CSize{};
    CDrawText* dc = layout.m_pDrawText.get();
    if (!dc)
        return;
    const CBVObject* hand = suitObject.GetParent();
    const int seat = hand ? hand->GetIndexInParent() : -1;
    const COutputScope outputScope(*dc, draw);
    const CBaselineScope baseline(*dc, true);
    const QString& text = suitObject.m_strLabel;
    int width = 0;
    // Measuring takes the line's width from the reference device alone.
    const bool drawing = !dc->m_bSuppressOutput;
    if (symbolGap != 0 && drawing) {
        dc->MoveTo(x, y);
        dc->DrawSuitSymbol(suit, OutputUsesColor(*this, *dc));
    }
    CPBNGame* game = CurrentGame(m_doc);
    const bool individually = drawing && suitObject.GetChildCount() > 0 && game
        && (IsNextToPlayShown(dc) || (game->m_dwFlags & kShowPlayInProgress));
    CQVDC* output = dc->GetOutputDC();
    if (!drawing) {
        // Nothing to draw.
    } else if (individually && output) {
        const std::uint32_t previous = output->GetTextColor();
        try {
            for (int c = 0; c < suitObject.GetChildCount(); ++c) {
                const CBVObject& card = suitObject.GetChild(c);
                output->SetTextColor(GetCardColor(layout, seat, suit, card.m_strLabel));
                dc->MoveTo(card.m_rcAlt.left, y);
                dc->DrawPlacedText(true, card.m_strText);
            }
        } catch (...) {
            output->SetTextColor(previous);
            throw;
        }
        output->SetTextColor(previous);
    } else {
        dc->MoveTo(x + symbolGap, y);
        dc->DrawPlacedText(true, text);
    }
    const CLineScale scale(*dc);
    width = ReferenceTextWidth(*dc, scale, text);
    size = CSize{width + symbolGap, dc->GetLineY(dc->m_nLine + 1) - dc->GetLineY(dc->m_nLine)};
}

std::uint32_t CQuorvelView::GetCardColor(CLayoutContext& layout, int seat, int suit, QStringView card)
{
    CDrawText* dc = layout.m_pDrawText.get();
    std::uint32_t color = kWindowText;
    CPBNGame* game = CurrentGame(m_doc);
    const int rank = RankOfCardText(card);
    if (game && seat >= 0 && seat <= 3 && suit >= 0 && suit <= 3 && rank >= 0) {
        const int code = CardCode(suit, rank);
        CAppServices& app = CAppServices::Current();
        if (game->IsCardGoneAt(seat, code)) {
            color = app.GetColor(kColorCardPlayed);
        } else if (IsNextToPlayShown(dc) && !CEngineServices::Current().IsGibBidding(GetDocument())) {
            CPlayState* play = game->GetPlayState();
            if (play && play->IsCardOptimal(code))
                color = app.GetColor(kColorCardOptimal);
        }
    }
    if (!dc || !OutputUsesColor(*this, *dc))
        color = ToGrayscale(color);
    return color;
}

// ---- The diagram ----

void CQuorvelView::LayoutDiagram(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int singleSuit)
{
    size = CSize{};
    CDrawText* dcPointer = layout.m_pDrawText.get();
    CPBNGame* game = CurrentGame(m_doc);
    if (!dcPointer || !game)
        return;
    CDrawText& dc = *dcPointer;
    CBVObject& diagram = DiagramObject(layout);
    const int style = m_doc.m_nLayoutKind;
    const bool handRecord = style == 18;
    const bool curtain = style == 60;
    // The hand record keeps its thirds: Center does not apply there.
    const bool center = (m_doc.m_dwOptions & QVO_CENTER) != 0 && !handRecord;
    const bool single = singleSuit >= 0 && singleSuit <= 3;
    if (!single)
        singleSuit = -1;
    const bool showLabels = m_doc.m_nShowBoardLabels == 1
        || (m_doc.m_nShowBoardLabels == 2 && (handRecord || !ViewText::IsPartialDeal(layout, *game)));
    const int visible = game->GetVisibleSeats() & 0xF;
    const bool showTable =
        !curtain && (m_doc.m_nShowCardTable == 1 || (m_doc.m_nShowCardTable == 2 && visible != kNorth));

    // The hand record's lines are a fixed height, less than the font's own:
    // the hands are drawn in a font whose ink fits it, so that no two suit
    // lines touch.
    auto suitLineChars = [&]() { return SuitLineChars(m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strDash[0], m_strRanks); };
    CFontSpec lineFont;
    std::optional<CFontSpecScope> lineFontScope;
    if (handRecord && dc.GetFontSpec()) {
        if (const int points = FittedLinePoints(dc, suitLineChars()); points > 0) {
            lineFont = SmallerFont(*dc.GetFontSpec(), points);
            lineFontScope.emplace(dc, &lineFont);
        }
    }
    const COutputScope outputScope(dc, draw);
    const int savedTop = dc.m_nTop;
    const int savedLine = dc.m_nLine;
    dc.m_nTop = y;
    dc.m_nLine = 0;
    const CLineScale scale(dc);
    const int gap = scale.Gap();
    const int left = layout.m_ptDeviceTopLeft.x;
    const int right = layout.m_ptDeviceBottomRight.x;
    const int areaWidth = std::max(0, right - left);
    const int westBlock = layout.m_nHandBlockWidths[0];
    const int middleBlock = layout.m_nHandBlockWidths[1];
    auto lineY = [&](int n) { return y + dc.GetLineY(n); };
    auto measureHand = [&](int seat) {
        CSize measured;
        LayoutHandSuits(measured, false, false, singleSuit, layout, 0, 0, seat);
        return measured;
    };

    const int originX = x;
    int bottom = y;
    int reach = x;
    auto note = [&](int handX, int handY, const CSize& handSize) {
        reach = std::max(reach, handX + handSize.cx);
        bottom = std::max(bottom, handY + handSize.cy);
    };

    try {
        if (curtain) {
            // Each shown seat in its own column, under its own header. The
            // Label object ends up covering every column's header.
            CRect headers;
            for (int seat = 0; seat < 4; ++seat) {
                if (!(visible & (1 << seat)))
                    continue;
                dc.m_nLine = 0;
                CSize header;
                int columnX = x;
                int columnY = y;
                LayoutCurtainHeader(header, draw, layout, seat, x, columnX, columnY);
                note(columnX, y, header);
                const CRect& label = diagram.GetChild(4).m_rect;
                if (!label.IsEmpty()) {
                    if (headers.IsEmpty())
                        headers = label;
                    else
                        headers.Unite(label);
                }
                CSize hand;
                LayoutHandSuits(hand, draw, true, singleSuit, layout, columnX, columnY, seat);
                note(columnX, columnY, hand);
            }
            if (!headers.IsEmpty())
                diagram.GetChild(4).m_rect = headers;
        } else {
            // The column of North and South.
            if (single && showLabels && !center)
                x += gap + layout.m_sizeBoardHeader.cx;
            int northX = handRecord ? x + areaWidth / 3 : x + westBlock;
            if (visible == kNorth || single) {
                if (center || single)
                    northX = x + westBlock + std::max(0, (middleBlock - measureHand(0).cx) / 2);
                else if (!showLabels)
                    northX = left;
            }
            // The hand record's cell is narrow: a suit line that does not fit
            // its hand's room is drawn alone in a smaller font, never cut at
            // the cell's edge, and the hand's other lines keep their size.
            // North and South reach the cell's right edge less a gap; West
            // and East share their rows.
            CSuitLines westLines;
            CSuitLines eastLines;
            CSuitLines northLines;
            const int northRoom = handRecord ? std::max(0, right - gap - northX) : 0;
            int eastX = x + westBlock + middleBlock;
            if (handRecord) {
                const int westWidth = (visible & kWest) ? measureHand(3).cx : 0;
                const int eastWidth = (visible & kEast) ? measureHand(1).cx : 0;
                const int both = std::max(0, right - x - 2 * gap);
                eastX = std::min(x + areaWidth * 2 / 3, right - eastWidth - gap);
                if (westWidth > 0 && eastWidth > 0 && static_cast<long long>(westWidth) + eastWidth > both) {
                    // Both cannot keep their size: the narrower hand keeps
                    // its own up to half the row, the wider one has the rest.
                    const int narrower = std::min({westWidth, eastWidth, both / 2});
                    eastX = x + gap + (westWidth <= eastWidth ? narrower : both - narrower);
                } else if (westWidth > 0) {
                    eastX = std::max(eastX, x + westWidth + gap);
                }
                const int westRoom = std::max(1, ((visible & kEast) ? eastX - gap : right - gap) - x);
                const int eastRoom = std::max(1, right - gap - eastX);
                for (int s = 0; s < 4; ++s) {
                    northLines.room[s] = std::max(1, northRoom);
                    westLines.room[s] = westRoom;
                    eastLines.room[s] = eastRoom;
                }
            }
            auto layOutHand = [&](CSize& hand, int handX, int handY, int seat, CSuitLines* suitLines) {
                LayoutHandSuits(hand, draw, true, singleSuit, layout, handX, handY, seat, handRecord ? suitLines : nullptr);
            };
            int lines = 0;
            if (visible & kNorth) {
                CSize north;
                layOutHand(north, northX, lineY(0), 0, &northLines);
                note(northX, lineY(0), north);
                lines += single ? 1 : 4;
            } else if (handRecord) {
                lines += 4;
            }
            // The middle band: West, the card table, East.
            const int band = lines;
            dc.m_nLine = band;
            if (visible & kWest) {
                CSize west;
                layOutHand(west, x, lineY(band), 3, &westLines);
                note(x, lineY(band), west);
            }
            if (visible & kEast) {
                CSize east;
                layOutHand(east, eastX, lineY(band), 1, &eastLines);
                note(eastX, lineY(band), east);
            }
            if (showTable || handRecord)
                lines += 4;
            else if (visible == (kNorth | kSouth))
                lines += 1;
            else if (visible != 0 && visible != kNorth && visible != kSouth)
                lines += 4;
            dc.m_nLine = lines;
            if (visible & kSouth) {
                CSize south;
                layOutHand(south, northX, lineY(lines), 2, &northLines);
                note(northX, lineY(lines), south);
                lines += single ? 1 : 4;
            }
            bottom = std::max(bottom, lineY(lines));

            // The card table.
            std::array<CRect, 4> tableLabels{};
            if (showTable && !handRecord) {
                dc.m_nLine = band;
                const int tableX = x + westBlock;
                const int width = LayoutCardTable(draw, 1u | 4u, layout, tableX, lineY(band), &tableLabels);
                reach = std::max(reach, tableX + width);
                bottom = std::max(bottom, diagram.GetChild(5).m_rect.bottom);
            }

            // High-card points around the middle of the band, drawn after the
            // card table so that its filled square does not cover them.
            const int centerX = handRecord ? x + areaWidth / 2 : x + westBlock + middleBlock / 2;
            if (draw && !dc.m_bSuppressOutput && game->IsDealValid() && (handRecord || (m_doc.m_dwOptions & QVO_SHOWHCP))
                && visible != 0 && (showLabels || (visible & kWest)) && !single) {
                const int figuresTop = lineY(band) + scale.ToOutput(scale.m_nHeight * 3 / 4);
                // The suit lines' ink, from the glyphs they may hold, around
                // the baseline they are drawn on, and a pixel more either way
                // for the rounding of glyph positions.
                auto addSuitLines = [&](std::vector<CRect>& found) {
                    dc.UpdateMetrics();
                    const int ascent = dc.GetOutputMetrics().tmAscent;
                    const auto [above, below] = dc.GetTextInk(suitLineChars(), true, CDrawText::DEV_OUTPUT);
                    const int symbolGap = scale.SymbolGap();
                    AddHandLines(diagram, ascent - above - 1, ascent + below + 1, false, found,
                                 [&](const CBVObject& line) { return DrawnLineRight(dc, line, symbolGap); });
                };
                if (handRecord) {
                    // The cell is narrow: long suits of West and East reach
                    // the middle of the band. The figures keep clear of every
                    // suit line, within the band and the cell's width. Each
                    // stays on its own seat's side of the band's centre, so
                    // that it reads with its own hand: North's above it,
                    // West's left, East's right, South's below.
                    std::vector<CRect> suitLines;
                    addSuitLines(suitLines);
                    const int bandTop = lineY(band);
                    const int bandBottom = lineY(band + 4);
                    const int centerY = lineY(band + 2);
                    // Where the band has no room, West's, East's and South's
                    // may go down beside South's hand, still on their sides;
                    // only where a side has no room at all (long suits
                    // everywhere) does a figure leave it.
                    const int southBottom = lineY(band + 8);
                    const std::array<std::vector<CRect>, 4> sides{
                        std::vector<CRect>{CRect{left, bandTop, right, centerY}},
                        std::vector<CRect>{CRect{centerX, bandTop, right, bandBottom},
                                           CRect{centerX, bandTop, right, southBottom}},
                        std::vector<CRect>{CRect{left, centerY, right, bandBottom}, CRect{left, centerY, right, southBottom}},
                        std::vector<CRect>{CRect{left, bandTop, centerX, bandBottom},
                                           CRect{left, bandTop, centerX, southBottom}}};
                    DrawHighCardPoints(m_doc, dc, *game, visible, centerX, figuresTop, gap, std::move(suitLines), sides,
                                       CRect{left, bandTop, right, southBottom}, std::max(2, gap / 3));
                } else if (showTable) {
                    // The card table's letters (or the trick's cards) take
                    // most of its square: each figure goes beside its seat's
                    // label, clear of the labels and the hands, within the
                    // diagram's band.
                    std::vector<CRect> obstacles;
                    for (const CRect& label : tableLabels) {
                        if (!label.IsEmpty())
                            obstacles.push_back(label);
                    }
                    addSuitLines(obstacles);
                    const CRect bandArea{originX, lineY(band), reach, lineY(band + 4)};
                    const std::vector<CRect> inBand{bandArea};
                    std::optional<std::uint32_t> tableText;
                    if (OutputUsesColor(*this, dc) && !CardTableShowsPlay(game, 4u))
                        tableText = CAppServices::Current().GetColor(COLOR_CARD_TABLE_TEXT);
                    DrawHighCardPoints(m_doc, dc, *game, visible, centerX, figuresTop, gap, std::move(obstacles),
                                       {inBand, inBand, inBand, inBand}, CRect{}, std::max(2, gap / 3), &tableLabels,
                                       diagram.GetChild(5).m_rect, tableText);
                } else {
                    DrawHighCardPoints(m_doc, dc, *game, visible, centerX, figuresTop, gap);
                }
            }
        }

        // The seat to play, looked for only when its mark can be drawn.
        const bool markDrawn = draw && !dc.m_bSuppressOutput && dc.GetOutputDC();
        const int seat = markDrawn ? GetSeatToPlay(layout) : -1;
        if (seat >= 0 && seat <= 3 && (visible & (1 << seat)) && !game->IsSeatHidden(seat)) {
            CBVObject& hand = HandObject(diagram, seat);
            CRect rect = single ? hand.GetChild(singleSuit).m_rect : hand.m_rect;
            if (!rect.IsEmpty()) {
                CQVDC& out = *dc.GetOutputDC();
                CPen pen;
                pen.m_nWidth = std::max(1, static_cast<int>(std::floor(dc.GetZoom() * out.GetDpiY() / 96.0 + 0.5)));
                pen.m_color = CAppServices::Current().GetColor(kColorNextToPlay);
                if (!OutputUsesColor(*this, dc))
                    pen.m_color = ToGrayscale(pen.m_color);
                const int margin = pen.m_nWidth + gap / 4;
                rect = CRect{rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin};
                DrawOutline(out, rect, pen);
            }
        }
    } catch (...) {
        dc.m_nTop = savedTop;
        dc.m_nLine = savedLine;
        throw;
    }
    dc.m_nTop = savedTop;
    dc.m_nLine = savedLine;
    size = CSize{std::max(0, reach - originX), std::max(0, bottom - y)};
}


void CQuorvelView::LayoutCurtainHeader(CSize& size, bool draw, CLayoutContext& layout, int column, int x, int& outX,
                                       int& outY)
{
    size = CSize{};
    CDrawText* dc = layout.m_pDrawText.get();
    outX = x;
    outY = dc ? dc->m_nTop + dc->GetLineY(dc->m_nLine) : 0;
    if (m_doc.m_nLayoutKind != 60 || !dc || column < 0 || column > 3)
        return;
    // The columns share the content width less the gutters between them,
    // in layout units, then scaled to the device like everything else.
    const int columns = GetLayoutColumns(60);
    const int dpiX = dc->GetReferenceDC() ? dc->GetReferenceDC()->GetDpiX() : 600;
    const int gutter = std::max(0, MulDiv(m_doc.m_nGutterWidth, dpiX, 1000));
    const long long free = static_cast<long long>(layout.m_nContentWidth) - static_cast<long long>(columns - 1) * gutter;
    const int columnWidth = static_cast<int>(std::clamp<long long>(free / columns, 0, INT_MAX));
    const int columnDevice = layout.m_xform.ScaleSize(CSize{columnWidth, 0}).cx;
    const int gutterDevice = layout.m_xform.ScaleSize(CSize{gutter, 0}).cx;
    const long long columnX = static_cast<long long>(x) + static_cast<long long>(column) * (columnDevice + gutterDevice);
    outX = static_cast<int>(std::clamp<long long>(columnX, INT_MIN, INT_MAX));
    CBVObject& header = DiagramObject(layout).GetChild(4);
    LayoutBoardHeader(size, draw, layout, outX, outY, header, column);
    outY += size.cy;
}

int CQuorvelView::GetSeatToPlay(CLayoutContext& layout)
{
    CPBNGame* game = CurrentGame(m_doc);
    if (!game)
        return -1;
    const CPlayState* play = game->GetPlayState();
    const int next = play && play->m_nNextPlayer >= 0 && play->m_nNextPlayer <= 3 ? play->m_nNextPlayer : -1;
    if (!(game->m_dwFlags & kShowPlayInProgress))
        return IsNextToPlayShown(layout.m_pDrawText.get()) ? next : -1;

    // Walk the play: the cards played and the winner of the last trick.
    CTrickIterator tricks;
    tricks.Begin(game);
    const int tokens = game->GetTokenCount(TAG_PLAY);
    int cards = 0;
    int lastWinner = -1;
    for (int rows = 0; rows <= tokens; ++rows) {
        const int read = tricks.ReadTrick();
        if (read == 0 && tricks.m_nTokenIndex >= tokens)
            break;
        const int withSuit = tricks.ResolveTrick();
        cards += withSuit;
        lastWinner = tricks.m_nNextLeader;
    }
    if (cards == 0 && game->CountPlayCards() == 0) {
        const CAuctionEnd auction = WalkAuction(*game);
        if (auction.m_nCalls == 0)
            return game->GetDealerSeat();
        if (auction.m_bEnded && !auction.m_bContinued) {
            // The auction is over: the opening lead is next, whatever seat
            // would have called after the last token ("AP" stands for
            // three or four passes).
            const int leader = play ? play->m_nOpeningLeader : -1;
            return leader >= 0 && leader <= 3 ? leader : -1;
        }
        return auction.m_nNextSeat >= 0 && auction.m_nNextSeat <= 3 ? auction.m_nNextSeat : -1;
    }
    if (cards >= 52)
        return lastWinner >= 0 && lastWinner <= 3 ? lastWinner : -1;
    return next;
}

void CQuorvelView::InvalidateDiagramCard(int card)
{
    CQuorvelView* view = g_pView;
    if (!view || card < 0 || card > 51)
        return;
    CPBNGame* game = view->m_doc.GetGame(view->m_doc.m_nCurGame);
    const int slot = view->FindPageSlot(game);
    CBoardData* data = view->GetBoardData(slot);
    if (!data || data->m_root.GetChildCount() <= CBVObject::ID_DIAGRAM)
        return;
    CBVObject& diagram = data->m_root.GetChild(CBVObject::ID_DIAGRAM);
    const int suit = CardSuit(card);
    const int rank = CardRank(card);
    const CPoint scroll = view->m_pWindow->GetScrollPosition();
    for (int seat = 0; seat < 4 && seat < diagram.GetChildCount(); ++seat) {
        CBVObject& hand = diagram.GetChild(seat);
        if (suit >= hand.GetChildCount())
            continue;
        CBVObject& row = hand.GetChild(suit);
        for (int c = 0; c < row.GetChildCount(); ++c) {
            const CBVObject& object = row.GetChild(c);
            if (object.m_nId != CBVObject::ID_CARD || RankOfCardText(object.m_strLabel) != rank)
                continue;
            const CRect& r = object.m_rect;
            view->m_pWindow->InvalidateRect(
                CRect{r.left - scroll.x, r.top - scroll.y, r.right - scroll.x, r.bottom - scroll.y});
            return;
        }
    }
}
