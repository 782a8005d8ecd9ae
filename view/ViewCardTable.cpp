// The card table: the square in the middle of a deal diagram with the seat
// letters at its sides, or the cards of the current trick while the board
// shows the play in progress.

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TrickIterator.h"
#include "model/Translate.h"
#include "platform/Exceptions.h"
#include "view/DiagramSupport.h"
#include "view/DrawText.h"
#include "view/QVDC.h"

#include <array>
#include <cmath>

using namespace diagram;

namespace {

QString Phrase(int index)
{
    QString phrase = CTranslate::GetTranslate().GetPhrase(index);
    return phrase.isEmpty() ? CTranslate::BuiltInPhrase(index) : phrase;
}

// The labels of the current (last, possibly incomplete) trick by seat: each
// card goes to the seat whose hand holds it in the Deal. A card no hand
// holds (an unknown card, a placeholder deal) gets no label.
std::array<QString, 4> CurrentTrickLabels(CPBNGame& game, bool omitSuit)
{
    std::array<QString, 4> labels;
    CTrickIterator tricks;
    tricks.Begin(&game);
    const int tokens = game.GetTokenCount(TAG_PLAY);
    std::array<QString, 4> row;
    for (int rows = 0; rows <= tokens; ++rows) {
        const int read = tricks.ReadTrick();
        if (read == 0 && tricks.m_nTokenIndex >= tokens)
            break;
        if (read == 0)
            continue;
        for (int column = 0; column < 4; ++column)
            row[static_cast<std::size_t>(column)] = tricks.GetCardText(column);
    }
    for (const QString& card : row) {
        if (card.size() < 2 || !IsPlayCardText(card))
            continue;
        const int suit = SuitIndexFromChar(card[0]);
        const int rank = card[1] == u'-' ? -1 : RankFromChar(card[1]);
        if (suit < 0 || rank < 0)
            continue;
        const int seat = game.FindCardHolder(suit, rank);
        if (seat < 0 || seat > 3)
            continue;
        QString label = omitSuit ? QString() : QString(QLatin1Char(kSuitLetters[suit]));
        if (rank == 8)
            label += QStringLiteral("10");
        else if (rank >= 9)
            label += Phrase(CTranslate::PHRASE_JACK + rank - 9);
        else
            label += QLatin1Char(kRankLetters[rank]);
        labels[static_cast<std::size_t>(seat)] = label;
    }
    return labels;
}

} // namespace

std::array<QString, 4> CQuorvelView::GetCurrentTrickLabels(CPBNGame& game, bool omitSuit)
{
    return CurrentTrickLabels(game, omitSuit);
}

int CQuorvelView::LayoutCardTable(bool draw, unsigned flags, CLayoutContext& layout, int x, int y,
                                  std::array<CRect, 4>* labelInk)
{
    CDrawText* dcPointer = layout.m_pDrawText.get();
    if (!dcPointer)
        return 0;
    CDrawText& dc = *dcPointer;
    const CLineScale scale(dc);
    const int side = scale.ToOutput(3 * scale.m_nHeight);
    const bool noOffset = (flags & 2u) != 0;
    const int offsetX = noOffset ? 0 : 2 * scale.Gap();
    const int offsetY = noOffset ? 0 : scale.ToOutput(scale.m_nHeight / 2);
    const CRect square{x + offsetX, y + offsetY, x + offsetX + side, y + offsetY + side};

    CBVObject* table = nullptr;
    if (flags & 1u) {
        CBoardData& data = layout.GetCurrentBoardData();
        if (data.m_root.GetChildCount() <= CBVObject::ID_DIAGRAM)
            ThrowInvalidArgException();
        CBVObject& diagram = data.m_root.GetChild(CBVObject::ID_DIAGRAM);
        if (diagram.GetChildCount() < 7)
            ThrowInvalidArgException();
        table = &diagram.GetChild(5);
        table->Init(&diagram, square.left, square.top, CBVObject::ID_TABLE, "Table", 0);
        table->SetSize(side, side);
    }

    CQVDC* output = dc.GetOutputDC();
    if (draw && !dc.m_bSuppressOutput && output) {
        CPBNGame* game = m_doc.m_pCurGame ? m_doc.m_pCurGame : m_doc.GetGame(m_doc.m_nCurGame);
        const bool playShown = CardTableShowsPlay(game, flags);
        // The labels, before the font changes: the single suit is the board's.
        std::array<QString, 4> labels;
        const bool omitSuit = playShown && BoardSingleSuit(*game) >= 0;
        if (playShown) {
            labels = CurrentTrickLabels(*game, omitSuit);
        } else {
            for (int seat = 0; seat < 4; ++seat)
                labels[static_cast<std::size_t>(seat)] = Phrase(CTranslate::PHRASE_NORTH + seat).left(1);
        }

        // The card-table font: its own size with the table-font-size option,
        // else the diagram's size in whole points, a point less for Arial.
        CFontSpec font = m_doc.m_fonts[CFontSpec::SLOT_CARDTABLE];
        font.SetOwner(nullptr);
        if (!(m_doc.m_dwOptions & QVO_TABLEFONTSIZE) && dc.GetFontSpec()) {
            int points = dc.GetFontSpec()->GetSize() / 10;
            if (font.GetFaceName() == QLatin1String("Arial"))
                --points;
            font.Set(QString(), std::max(1, points), 0, font.GetStyle());
        }
        const CFontSpecScope fontScope(dc, &font);
        const CBaselineScope baseline(dc, false);
        const CSaveDCScope save(*output);
        dc.UpdateMetrics();

        CPen pen;
        CBrush brush;
        brush.m_bNull = false;
        const bool color = OutputUsesColor(*this, dc);
        if (color && !playShown) {
            CAppServices& app = CAppServices::Current();
            brush.m_color = app.GetColor(COLOR_CARD_TABLE_FILL);
            pen.m_color = app.GetColor(COLOR_CARD_TABLE_BORDER);
            pen.m_nWidth = MulDiv(1, output->GetDpiY(), 300);
            output->SetTextColor(app.GetColor(COLOR_CARD_TABLE_TEXT));
        } else {
            brush.m_color = MakeRGB(255, 255, 255);
            pen.m_color = 0;
            pen.m_nWidth = static_cast<int>(std::floor(output->GetDpiY() / 96.0 * dc.GetZoom() + 0.5));
        }
        output->SelectPen(pen);
        output->SelectBrush(brush);
        output->Rectangle(square);

        const CTextMetrics& tm = dc.GetOutputMetrics();
        const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
        const int margin = std::max(1, MulDiv(output->GetDpiY(), 1, 72));
        // A card label's suit letter is its first character; without one
        // the label is drawn as it stands.
        const int token = omitSuit ? -1 : 0;
        auto widthOf = [&](const QString& label) {
            return playShown ? ReplaceSuitTokens(dc, nullptr, CPoint{0, 0}, label, token, true).cx
                             : dc.GetTextExtent(label, -1, 0).cx;
        };
        const int middleY = (square.bottom - lineHeight - square.top) / 2 + square.top;
        for (int seat = 0; seat < 4; ++seat) {
            const QString& label = labels[static_cast<std::size_t>(seat)];
            if (label.isEmpty())
                continue;
            const int width = widthOf(label);
            CPoint at;
            switch (seat) {
            case 0: at = CPoint{square.left + (side - width) / 2, square.top + tm.tmExternalLeading}; break;
            case 1: at = CPoint{square.right - margin - width, middleY}; break;
            case 2: at = CPoint{square.left + (side - width) / 2, square.bottom - lineHeight}; break;
            default: at = CPoint{square.left + margin, middleY}; break;
            }
            // A label's ink: from a little below its top (capitals, suit
            // symbols) to a little below the baseline (the tail of a Q).
            if (labelInk)
                (*labelInk)[static_cast<std::size_t>(seat)] =
                    CRect{at.x, at.y + tm.tmAscent / 6, at.x + width, at.y + tm.tmAscent + tm.tmDescent / 3};
            if (playShown) {
                CBVObject scratch;
                ReplaceSuitTokens(dc, table ? table : &scratch, at, label, token, true);
            } else {
                dc.TextOut(at.x, at.y, label, -1, 0);
            }
        }
    }
    if (table)
        table->m_dwFlags |= CBVObject::BVF_HITTEST;
    return noOffset ? side : side + 2 * offsetX;
}
