// The play record of a board, one row per trick in either column format
// (by position: Lead, 2nd, 3rd, 4th; by seat: the four seats from the Play
// tag's seat on), the winners underlined, and the opening-lead line shown
// when the record is not. The walk over the tricks is the board's trick
// walker; the column widths and row values it carries are this renderer's.

#include "view/QuorvelView.h"

#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TrickIterator.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

using namespace ViewText;

namespace {

constexpr int kMaxTricks = 13;

int DrawPart(CDrawText& dc, int x, int y, QStringView text, int style)
{
    if (text.isEmpty())
        return 0;
    dc.MoveTo(x, y);
    dc.TextOut(x, y, text, -1, style);
    return dc.GetTextExtent(text, -1, style).cx;
}

// The rank as shown: "10" for T, the translated J, Q, K and A, "-" for none.
QString RankText(QStringView rank)
{
    if (rank.isEmpty())
        return QStringLiteral("-");
    if (rank.size() == 1) {
        const char16_t ch = rank[0].unicode();
        // An ASCII letter is upper-cased here, any other character by Qt.
        const char16_t r = ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - (u'a' - u'A'))
            : ch < 128                             ? ch
                                                   : rank[0].toUpper().unicode();
        int face = -1;
        switch (r) {
        case u'T': return QStringLiteral("10");
        case u'J': face = 0; break;
        case u'Q': face = 1; break;
        case u'K': face = 2; break;
        case u'A': face = 3; break;
        default: break;
        }
        if (face >= 0)
            return CourtPhrase(CTranslate::GetTranslate(), face);
        if (ch >= u'2' && ch <= u'9')
            return CardCharText(rank[0]);
    }
    return rank.toString();
}

// The seat's place counted from a first seat, 0-3; -1 for an unknown seat.
int SeatOffset(int seat, int first)
{
    if (seat < 0 || seat > 3)
        return -1;
    return ((seat - first) % 4 + 4) % 4;
}

// The index of the first Play token of the row just read: rows start at a
// multiple of four.
int RowStart(const CTrickIterator& trick)
{
    return trick.m_nTokenIndex > 0 ? (trick.m_nTokenIndex - 1) / 4 * 4 : 0;
}

// The first letter of a seat's translated name (N, E, S, W); a blank for
// an unknown seat or an empty name.
QChar SeatInitial(int seat)
{
    if (seat < 0 || seat > 3)
        return QChar(u' ');
    const int phrase = CTranslate::PHRASE_NORTH + seat;
    const QString translation = CTranslate::GetTranslate().GetTranslation(phrase);
    if (!translation.isEmpty())
        return translation[0];
    static const QChar* const builtIn = [] {
        auto* initials = new QChar[4];
        for (int s = 0; s < 4; ++s) {
            const QString name = CTranslate::BuiltInPhrase(CTranslate::PHRASE_NORTH + s);
            initials[s] = name.isEmpty() ? QChar(u' ') : name[0];
        }
        return initials;
    }();
    return builtIn[seat];
}

// The row's number and its leader's initial, "3. W", written into a
// buffer of the caller's.
QStringView RowLabel(const CTrickIterator& trick, char16_t (&label)[16])
{
    // The number is positive and small: at most 2^31 / 4 + 1.
    int number = RowStart(trick) / 4 + 1;
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    int length = 0;
    while (count > 0)
        label[length++] = digits[--count];
    label[length++] = u'.';
    label[length++] = u' ';
    label[length++] = SeatInitial(trick.m_nLeader).unicode();
    return QStringView(label, length);
}

// The widths of short texts in the base font while nothing is drawn: a text
// is as wide as its characters together, and each character is measured
// once.
class CTextWidths
{
public:
    explicit CTextWidths(CDrawText& dc) : m_dc(dc) { std::fill(std::begin(m_nChar), std::end(m_nChar), -1); }

    int Width(QStringView text)
    {
        int width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t ch = text[i].unicode();
            if (ch >= 128) {
                width += m_dc.GetTextExtent(text.sliced(i, 1), -1, 0).cx;
                continue;
            }
            int& known = m_nChar[ch];
            if (known < 0)
                known = m_dc.GetTextExtent(text.sliced(i, 1), -1, 0).cx;
            width += known;
        }
        return width;
    }

private:
    CDrawText& m_dc;
    int m_nChar[128];
};

// Whether a token's text is the "+" that stands for the cards not known.
bool IsPlus(QStringView text)
{
    return text.size() == 1 && text[0] == u'+';
}

// Whether the Play section holds more than one card ("+" counting as one
// too), looking no further than the second.
bool HasTwoPlayCards(const CPBNGame& game)
{
    const CPBNTag* play = game.GetTagRecord(TAG_PLAY);
    if (!play)
        return false;
    int cards = 0;
    for (std::size_t k = 0; k < play->m_tokens.size(); ++k) {
        const QStringView text = play->m_tokens.TextAt(k);
        if ((IsPlus(text) || IsPlayCardText(text)) && ++cards > 1)
            return true;
    }
    return false;
}

// One card of a row in display order: its token's column and the suit its
// symbol is left out for.
struct CRowCell
{
    int m_nColumn = 0;
    int m_nOmitSuit = -1;
    const CPBNToken* m_pToken = nullptr;
};

// The cards of the row just read, in display order. By position the row
// starts with the leader's card and a card that follows the suit led goes
// without its symbol; by seat every card stands in its seat's column. An
// unknown leader keeps the tokens' order. The row ends with the section, and
// by position after a "+" (what follows it is not known).
int RowCells(const CTrickIterator& trick, CRowCell (&cells)[4])
{
    const bool bySeat = trick.m_bPBNPlay;
    const int leaderColumn = bySeat ? 0 : std::max(SeatOffset(trick.m_nLeader, trick.m_nFirstSeat), 0);
    int ledSuit = -1;
    int count = 0;
    for (int p = 0; p < 4; ++p) {
        const int column = (leaderColumn + p) & 3;
        const CPBNToken* token = trick.m_pTokens[column];
        if (!token)
            break;
        const QString& text = token->m_strText;
        int omit = -1;
        if (!bySeat) {
            // A card's suit was read with the row; a token that is no card
            // follows the suit led when it starts with its letter.
            const int cardSuit = trick.GetCardSuit(column);
            if (p == 0)
                ledSuit = cardSuit;
            else if (ledSuit >= 0 && (cardSuit >= 0 ? cardSuit : text.isEmpty() ? -1 : SuitIndexFromChar(text[0])) == ledSuit)
                omit = ledSuit;
        }
        cells[count++] = CRowCell{column, omit, token};
        if (!bySeat && IsPlus(text))
            break;
    }
    return count;
}

// The widths that make up card texts in one drawing context's font while
// nothing is drawn: each suit symbol, the separator after a symbol and each
// one-character rank, measured once the way LayoutCardText measures them,
// and added up for every card of a play record.
class CCardWidths
{
public:
    CCardWidths(CDrawText& dc, bool suitColors, const QString& separator)
        : m_dc(dc), m_bSuitColors(suitColors), m_strSeparator(separator)
    {
        std::fill(std::begin(m_nSymbol), std::end(m_nSymbol), -1);
        std::fill(std::begin(m_nRank), std::end(m_nRank), -1);
    }

    int Card(QStringView card, int omitSuit)
    {
        const int suit = card.isEmpty() ? -1 : SuitIndexFromChar(card[0]);
        if (suit < 0)
            return m_dc.GetTextExtent(card.isEmpty() ? QStringView(u"-") : card, -1, 0).cx;
        const QStringView rank = card.sliced(1);
        int width = 0;
        if (suit != omitSuit) {
            width += Symbol(suit);
            if (!rank.isEmpty())
                width += Separator();
        }
        return width + Rank(rank);
    }

private:
    int Symbol(int suit)
    {
        int& width = m_nSymbol[suit];
        if (width < 0)
            width = m_dc.DrawSuitSymbol(suit, m_bSuitColors).cx;
        return width;
    }

    int Separator()
    {
        if (m_nSeparator < 0)
            m_nSeparator = m_dc.DrawPlacedText(false, m_strSeparator);
        return m_nSeparator;
    }

    int Rank(QStringView rank)
    {
        // "-" stands for no rank as for an empty one.
        const char16_t key = rank.isEmpty() ? u'-' : rank.size() == 1 ? rank[0].unicode() : 0;
        if (key == 0 || key >= 128)
            return RankWidth(rank);
        int& width = m_nRank[key];
        if (width < 0)
            width = RankWidth(rank);
        return width;
    }

    int RankWidth(QStringView rank)
    {
        const QString text = RankText(rank);
        return text.isEmpty() ? 0 : m_dc.GetTextExtent(text, -1, 0).cx;
    }

    CDrawText& m_dc;
    bool m_bSuitColors;
    const QString& m_strSeparator;
    int m_nSymbol[4];
    int m_nSeparator = -1;
    int m_nRank[128];
};

// A row of the play record as measured: its first token and, in display
// order, each card's column and width.
struct CMeasuredRow
{
    int m_nRowStart = 0;
    int m_nCells = 0;
    int m_nColumn[4] = {};
    int m_nWidth[4] = {};
};

} // namespace

void CQuorvelView::LayoutCardText(CSize& size, bool draw, CDrawText& dc, QStringView card, int omitSuit)
{
    size = CSize{};
    const bool baseline = dc.SetBaselineMode(true);
    dc.SetBaselineMode(baseline);
    dc.UpdateMetrics();
    const CPoint at = dc.GetCurrentPosition();
    const int x = at.x;
    const int y = baseline ? at.y - dc.GetOutputMetrics().tmAscent : at.y;

    const CScopedOutput output(dc, draw, true);
    int width = 0;
    const int suit = card.isEmpty() ? -1 : SuitIndexFromChar(card[0]);
    if (suit < 0) {
        width = DrawPart(dc, x, y, card.isEmpty() ? QStringLiteral("-") : card.toString(), 0);
    } else {
        const QStringView rank = card.sliced(1);
        if (suit != omitSuit) {
            dc.MoveTo(x, y);
            width += dc.DrawSuitSymbol(suit, UsesSuitColors(dc)).cx;
            if (!rank.isEmpty()) {
                dc.MoveTo(x + width, y);
                width += dc.DrawPlacedText(!dc.m_bSuppressOutput, m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strSeparator);
            }
        }
        width += DrawPart(dc, x + width, y, RankText(rank), 0);
    }
    size = CSize{width, CurrentLineHeight(dc)};
}

QString CQuorvelView::FormatCardText(QStringView card, bool* noSuit)
{
    const int suit = card.isEmpty() ? -1 : SuitIndexFromChar(card[0]);
    if (suit < 0)
        return QString();
    if (noSuit)
        *noSuit = false;
    return card.first(1).toString() + u' ' + RankText(card.sliced(1));
}

void CQuorvelView::LayoutTrickRow(bool draw, CTrickIterator& trick)
{
    CLayoutContext* layout = trick.m_pLayoutContext;
    CDrawText* dcp = layout ? layout->m_pDrawText.get() : nullptr;
    if (!dcp)
        return;
    CDrawText& dc = *dcp;
    const int x = trick.m_nDrawValues[0];
    const int y = trick.m_nDrawValues[1];
    for (int& value : trick.m_nRowValues)
        value = 0;
    const int rowStart = RowStart(trick);

    const CScopedOutput output(dc, draw, true);
    char16_t label[16];
    const int labelWidth = DrawPart(dc, x, y, RowLabel(trick, label), 0);
    trick.m_nColumnWidths[0] = std::max(trick.m_nColumnWidths[0], labelWidth);
    const int blanks = dc.GetTextExtent(u"  ", -1, 0).cx;

    CRowCell cells[4];
    const int count = RowCells(trick, cells);
    int cx = x + trick.m_nColumnWidths[0];
    for (int p = 0; p < count; ++p) {
        CSize cell;
        int w = 0;
        LayoutCallOrCard(cell, draw, *layout, cx, y, TAG_PLAY, rowStart + cells[p].m_nColumn, w, trick.m_pViewObject,
                         cells[p].m_nOmitSuit);
        trick.m_nRowValues[p] = w;
        // Columns the printer's page set keep their widths: a card a pixel
        // wider on the screen stays where the paper has the next one.
        if (!trick.m_bFixedColumns)
            trick.m_nColumnWidths[1 + p] = std::max(trick.m_nColumnWidths[1 + p], w + blanks);
        cx += trick.m_nColumnWidths[1 + p];
    }
}

void CQuorvelView::LayoutPlay(CSize& size, bool draw, CLayoutContext& layout, int x, int y, int* columnWidths)
{
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    CBVObject* section = ViewText::SectionObject(layout, SECTION_PLAY);
    if (!game || !dcp || !section || section->GetChildCount() < 2 || !dcp->GetFontSpec())
        return;
    CDrawText& dc = *dcp;
    // The notes of an earlier pass go.
    if (section->GetChildCount() != 2)
        section->SetChildCount(2);
    CBVObject& rows = section->GetChild(1);
    rows.SetChildCount(0);
    // The mouse reaches each played card through the rows' object.
    rows.m_dwFlags |= CBVObject::BVF_HITTEST;
    const int startLine = dc.m_nLine;

    CTrickIterator trick;
    trick.Begin(game, &layout, &rows);
    const int start = std::max(dc.ScaleByFontSize(400, CDrawText::DEV_OUTPUT) / 100, 0);
    for (int c = 0; c < 5; ++c) {
        trick.m_nColumnWidths[c] = std::max(trick.m_nColumnWidths[c], start);
        if (columnWidths)
            trick.m_nColumnWidths[c] = std::max(trick.m_nColumnWidths[c], columnWidths[c]);
    }
    // The widths of every row first, so that the columns line up. Nothing is
    // drawn here: each card is measured once, and a drawing pass that draws
    // nothing either (pagination) takes the rows as measured.
    std::array<CMeasuredRow, kMaxTricks> measured;
    int measuredRows = 0;
    {
        CTrickIterator measure = trick;
        measure.m_pViewObject = nullptr;
        const CScopedOutput quiet(dc, false, true);
        CCardWidths cardWidths(dc, UsesSuitColors(dc), m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strSeparator);
        CTextWidths labelWidths(dc);
        char16_t label[16];
        const int blanks = dc.GetTextExtent(u"  ", -1, 0).cx;
        // The cell routine's single suit, found when a first card asks for it.
        auto omitFor = [game](int omitSuit) {
            if (!(game->m_dwState & GS_SINGLE_SUIT))
                game->UpdateSingleSuit();
            return game->m_nSingleSuit >= 0 && game->m_nSingleSuit <= 3 ? game->m_nSingleSuit : omitSuit;
        };
        const int tokenCount = game->GetTokenCount(TAG_PLAY);
        for (int t = 0; t < kMaxTricks; ++t) {
            const int cards = measure.ReadTrick();
            if (cards == 0 && measure.m_nTokenIndex >= tokenCount)
                break;
            measure.ResolveTrick();
            CMeasuredRow& row = measured[static_cast<std::size_t>(measuredRows++)];
            for (int& value : measure.m_nRowValues)
                value = 0;
            row.m_nRowStart = RowStart(measure);
            const int labelWidth = labelWidths.Width(RowLabel(measure, label));
            measure.m_nColumnWidths[0] = std::max(measure.m_nColumnWidths[0], labelWidth);
            CRowCell cells[4];
            row.m_nCells = RowCells(measure, cells);
            for (int p = 0; p < row.m_nCells; ++p) {
                const CPBNToken& token = *cells[p].m_pToken;
                int w = 0;
                if (!token.m_nags.empty() || !token.m_strNoteRef.isEmpty()) {
                    CSize cell;
                    LayoutCallOrCard(cell, false, layout, x, y, TAG_PLAY, row.m_nRowStart + cells[p].m_nColumn, w,
                                     nullptr, cells[p].m_nOmitSuit);
                } else {
                    const QString& text = token.m_strText;
                    const QStringView shown = text.isEmpty() ? QStringView(u"-")
                        : IsPlus(text)                       ? QStringView(u"?")
                                                             : QStringView(text);
                    w = cardWidths.Card(shown, omitFor(cells[p].m_nOmitSuit));
                }
                row.m_nColumn[p] = cells[p].m_nColumn;
                row.m_nWidth[p] = w;
                measure.m_nRowValues[p] = w;
                measure.m_nColumnWidths[1 + p] = std::max(measure.m_nColumnWidths[1 + p], w + blanks);
            }
        }
        for (int c = 0; c < 5; ++c)
            trick.m_nColumnWidths[c] = measure.m_nColumnWidths[c];
    }
    // A page on the screen gives the columns the widths its printer's page
    // has: widths measured on each device round apart, the more so in the
    // small font of a narrow column, and add up across the row.
    const CBoardData* reference = layout.GetReferenceSlotData();
    if (reference && reference->m_nPlayColumns[0] > 0) {
        // Each column's start is scaled, not its width, so that rounding
        // does not add up across the row.
        int end = 0;
        int scaledStart = 0;
        for (int c = 0; c < 5; ++c) {
            end += reference->m_nPlayColumns[static_cast<std::size_t>(c)];
            const int scaledEnd = layout.m_xform.ScaleSize(CSize{end, 0}).cx;
            trick.m_nColumnWidths[c] = scaledEnd - scaledStart;
            scaledStart = scaledEnd;
        }
        trick.m_bFixedColumns = true;
    }
    if (CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot)) {
        for (int c = 0; c < 5; ++c)
            own->m_nPlayColumns[static_cast<std::size_t>(c)] = trick.m_nColumnWidths[c];
    }

    const CScopedOutput output(dc, draw, true);
    const bool bySeat = trick.m_bPBNPlay;
    // Header.
    int right = x;
    int cx = x;
    int top = LineTop(dc, y, startLine);
    for (int c = 0; c < 5; ++c) {
        QString title;
        if (c == 0 || !bySeat)
            title = Phrase(CTranslate::PHRASE_TRICK + c);
        else
            title = SeatName((trick.m_nFirstSeat + c - 1) & 3);
        const int w = DrawPart(dc, cx, top, title, CDrawText::STYLE_ITALIC);
        right = std::max(right, cx + w);
        cx += trick.m_nColumnWidths[c];
    }
    dc.AdvanceLines(1);

    if (dc.m_bSuppressOutput) {
        // Nothing is drawn: the rows as measured, with the cards' objects
        // unless only the board's extent is wanted (the layout is dropped).
        const bool objects = draw && !layout.m_bExtentOnly;
        for (int t = 0; t < measuredRows; ++t) {
            const CMeasuredRow& row = measured[static_cast<std::size_t>(t)];
            top = LineTop(dc, y, startLine);
            const int height = objects && row.m_nCells > 0 ? CurrentLineHeight(dc) : 0;
            int cardX = x + trick.m_nColumnWidths[0];
            for (int p = 0; p < row.m_nCells; ++p) {
                const int w = row.m_nWidth[p];
                if (objects)
                    AddCellObject(rows, true, row.m_nRowStart + row.m_nColumn[p], cardX, top, CSize{w, height});
                if (w > 0)
                    right = std::max(right, cardX + w);
                cardX += trick.m_nColumnWidths[1 + p];
            }
            dc.AdvanceLines(1);
        }
    }
    const bool drawing = draw && !dc.m_bSuppressOutput && dc.GetOutputDC();
    for (int t = 0; t < kMaxTricks && !dc.m_bSuppressOutput; ++t) {
        const int cards = trick.ReadTrick();
        if (cards == 0 && trick.m_nTokenIndex >= game->GetTokenCount(TAG_PLAY))
            break;
        trick.ResolveTrick();
        top = LineTop(dc, y, startLine);
        trick.m_nDrawValues[0] = x;
        trick.m_nDrawValues[1] = top;
        LayoutTrickRow(draw, trick);
        int cardX = x + trick.m_nColumnWidths[0];
        for (int p = 0; p < 4; ++p) {
            if (trick.m_nRowValues[p] > 0)
                right = std::max(right, cardX + trick.m_nRowValues[p]);
            cardX += trick.m_nColumnWidths[1 + p];
        }
        // The winner's card is underlined.
        const int winner = trick.m_nNextLeader;
        const int column = bySeat ? SeatOffset(winner, trick.m_nFirstSeat) : SeatOffset(winner, trick.m_nLeader);
        if (drawing && column >= 0 && trick.m_nRowValues[column] > 0) {
            int from = x + trick.m_nColumnWidths[0];
            for (int c = 0; c < column; ++c)
                from += trick.m_nColumnWidths[1 + c];
            const CDrawText::CFontEntry* entry = dc.CreateFont(0, CDrawText::DEV_OUTPUT);
            const int below = entry ? entry->m_pFace->GetUnderlineOffset() : 1;
            const int lineY = top + dc.GetOutputMetrics().tmAscent + below;
            if (const std::optional<CPen> pen = dc.GetHairlinePen()) {
                CQVDC& out = *dc.GetOutputDC();
                const CPen previous = out.SelectPen(*pen);
                out.MoveTo(from, lineY);
                out.LineTo(from + trick.m_nRowValues[column], lineY);
                out.SelectPen(previous);
            }
        }
        dc.AdvanceLines(1);
    }
    rows.FitChildren();
    if (!rows.m_rect.IsEmpty())
        right = std::max(right, rows.m_rect.right);
    int bottom = LineTop(dc, y, startLine);
    if (CBoardData* own = layout.GetSlotData(layout.m_nCurrentSlot))
        own->m_nPlayReach = right - x;
    section->SetMinRight(right - section->m_rect.left);
    section->SetMinBottom(bottom);

    // The notes of the play.
    LayoutNote(draw, layout, TAG_PLAY, x, bottom, section, 0);
    bottom = std::max(bottom, section->m_rect.bottom);
    right = std::max(right, section->m_rect.right);
    if (columnWidths) {
        for (int c = 0; c < 5; ++c)
            columnWidths[c] = trick.m_nColumnWidths[c];
    }
    size = CSize{right - x, bottom - y};
}

void CQuorvelView::LayoutOpeningLead(CSize& size, CLayoutContext& layout, int x, int y)
{
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!game || !dcp || !dcp->GetFontSpec() || game->GetTokenCount(TAG_PLAY) <= 0)
        return;
    const CPBNToken* lead = std::as_const(*game).GetToken(TAG_PLAY, 0);
    if (!lead || lead->m_strText == u"-")
        return;
    if ((game->m_dwFlags & QVF_SHOW_PLAY) && HasTwoPlayCards(*game))
        return;
    CDrawText& dc = *dcp;
    CBVObject* section = ViewText::SectionObject(layout, SECTION_PLAY);
    if (section && section->GetChildCount() != 2)
        section->SetChildCount(2);
    CBVObject* line = section ? &section->GetChild(0) : nullptr;
    const int startLine = dc.m_nLine;

    int width = 0;
    {
        const CScopedOutput output(dc, true, true);
        width = DrawPart(dc, x, y, Phrase(CTranslate::PHRASE_TRICK + 1) + QStringLiteral(": "), 0);
        if (line) {
            line->SetChildCount(0);
            line->MoveTo(x, y);
            line->SetSize(0, 0);
            line->m_dwFlags |= CBVObject::BVF_HITTEST;
        }
        CSize cell;
        int w = 0;
        LayoutCallOrCard(cell, true, layout, x + width, y, TAG_PLAY, 0, w, line, -1);
        width += w;
        if (line)
            line->SetSize(width, CurrentLineHeight(dc));
    }
    dc.AdvanceLines(1);
    int bottom = LineTop(dc, y, startLine);
    const int note = lead->m_strNoteRef.isEmpty() ? 0 : ParseNoteNumber(lead->m_strNoteRef);
    if (note > 0 && section) {
        section->m_rect.bottom = std::max(section->m_rect.bottom, bottom);
        LayoutNote(true, layout, TAG_PLAY, x, bottom, section, note);
        bottom = std::max(bottom, section->m_rect.bottom);
    }
    size = CSize{width, bottom - y};
}
