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
        const QChar r = rank[0].toUpper();
        if (r == u'T')
            return QStringLiteral("10");
        const int face = static_cast<int>(QStringView(u"JQKA").indexOf(r));
        if (face >= 0)
            return Phrase(CTranslate::PHRASE_JACK + face);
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
    // The row's tokens start at a multiple of four in the Play section.
    const int rowStart = trick.m_nTokenIndex > 0 ? (trick.m_nTokenIndex - 1) / 4 * 4 : 0;
    const int number = rowStart / 4 + 1;
    const QString leaderName = SeatName(trick.m_nLeader);
    const QString label = QStringLiteral("%1. %2").arg(number).arg(leaderName.isEmpty() ? QChar(u' ') : leaderName[0]);

    const CScopedOutput output(dc, draw, true);
    const int labelWidth = DrawPart(dc, x, y, label, 0);
    trick.m_nColumnWidths[0] = std::max(trick.m_nColumnWidths[0], labelWidth);
    const int blanks = dc.GetTextExtent(u"  ", -1, 0).cx;

    // By position the row starts with the leader's card; by seat every card
    // stands in its seat's column. An unknown leader keeps the tokens' order.
    const bool bySeat = trick.m_bPBNPlay;
    const int leaderColumn = bySeat ? 0 : std::max(SeatOffset(trick.m_nLeader, trick.m_nFirstSeat), 0);
    int ledSuit = -1;
    int cx = x + trick.m_nColumnWidths[0];
    for (int p = 0; p < 4; ++p) {
        const int column = (leaderColumn + p) & 3;
        const CPBNToken* token = trick.m_pTokens[column];
        if (!token)
            break;      // the section ends inside this row
        const QString text = token->m_strText;
        int omit = -1;
        if (!bySeat) {
            const int suit = text.isEmpty() ? -1 : SuitIndexFromChar(text[0]);
            if (p == 0)
                ledSuit = IsPlayCardText(text) ? suit : -1;
            else if (ledSuit >= 0 && suit == ledSuit)
                omit = ledSuit;
        }
        CSize cell;
        int w = 0;
        LayoutCallOrCard(cell, draw, *layout, cx, y, TAG_PLAY, rowStart + column, w, trick.m_pViewObject, omit);
        trick.m_nRowValues[p] = w;
        trick.m_nColumnWidths[1 + p] = std::max(trick.m_nColumnWidths[1 + p], w + blanks);
        cx += trick.m_nColumnWidths[1 + p];
        // By position a "+" ends the row: what follows it is not known.
        if (!bySeat && text == u"+")
            break;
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
    const int startLine = dc.m_nLine;

    CTrickIterator trick;
    trick.Begin(game, &layout, &rows);
    const int start = std::max(dc.ScaleByFontSize(400, CDrawText::DEV_OUTPUT) / 100, 0);
    for (int c = 0; c < 5; ++c) {
        trick.m_nColumnWidths[c] = std::max(trick.m_nColumnWidths[c], start);
        if (columnWidths)
            trick.m_nColumnWidths[c] = std::max(trick.m_nColumnWidths[c], columnWidths[c]);
    }
    // The widths of every row first, so that the columns line up.
    {
        CTrickIterator measure = trick;
        measure.m_pViewObject = nullptr;
        for (int t = 0; t < kMaxTricks; ++t) {
            const int cards = measure.ReadTrick();
            if (cards == 0 && measure.m_nTokenIndex >= game->GetTokenCount(TAG_PLAY))
                break;
            measure.ResolveTrick();
            measure.m_nDrawValues[0] = x;
            measure.m_nDrawValues[1] = y;
            LayoutTrickRow(false, measure);
        }
        for (int c = 0; c < 5; ++c)
            trick.m_nColumnWidths[c] = measure.m_nColumnWidths[c];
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

    const bool drawing = draw && !dc.m_bSuppressOutput && dc.GetOutputDC();
    for (int t = 0; t < kMaxTricks; ++t) {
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
    if ((game->m_dwFlags & QVF_SHOW_PLAY) && game->CountPlayCards() > 1)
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
