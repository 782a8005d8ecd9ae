#include "model/Deal.h"

namespace {

// Copies the cards of a record, leaving the target's parse error fields alone.
void CopyCardFields(const CCards& from, CCards& to)
{
    to.m_nCards = from.m_nCards;
    to.m_nHCP = from.m_nHCP;
    for (int s = 0; s < 4; ++s) {
        to.m_suits[s] = from.m_suits[s];
        to.m_nSuitCount[s] = from.m_nSuitCount[s];
        to.m_nUnknown[s] = from.m_nUnknown[s];
    }
}

bool ValidCard(int suit, int rank, int seat)
{
    return suit >= 0 && suit <= 3 && rank >= 0 && rank <= 12 && seat >= 0 && seat <= 3;
}

} // namespace

CDeal::CDeal()
{
    Reset();
}

void CDeal::Reset()
{
    m_nFirstSeat = -1;
    m_pack = CCards();
    m_pack.FillPack();
    for (int seat = 0; seat < 4; ++seat) {
        m_hands[seat] = CCards();
        m_strHands[seat].clear();
        m_bHandText[seat] = false;
    }
}

bool CDeal::Parse(const QString& text)
{
    Reset();
    if (text.isEmpty())
        return true;

    bool ok = true;
    int seat = SeatIndexFromChar(text.at(0));
    if (seat < 0) {
        ok = false;
        seat = 0;
    }
    m_nFirstSeat = seat;

    qsizetype pos = 1;
    if (text.size() > 1 && text.at(1) == QLatin1Char(':'))
        pos = 2;
    else
        ok = false;

    // Only the blank separates hands; an empty field between two blanks
    // still counts as a hand.
    int fields = 0;
    for (;;) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '), pos);
        const qsizetype end = blank < 0 ? text.size() : blank;
        m_strHands[seat] = text.mid(pos, end - pos);
        m_bHandText[seat] = true;
        if (!m_hands[seat].Parse(m_strHands[seat], CCards::ParseAllowPartial))
            ok = false;
        // A card already taken by an earlier hand is passed over here; the
        // board's deal check reports such duplicates.
        m_pack.Remove(m_hands[seat]);
        ++fields;
        if (blank < 0)
            break;
        if (fields == 4) {
            // More text after the fourth hand.
            ok = false;
            break;
        }
        seat = (seat + 1) % 4;
        pos = blank + 1;
    }
    return ok && fields == 4;
}

QString CDeal::Format() const
{
    if (m_nFirstSeat < 0 || m_nFirstSeat > 3)
        return QString();
    QString text;
    // "N:" and four hands of 13 cards and 3 dots, a space between them.
    text.reserve(2 + 4 * 16 + 3);
    text += QLatin1Char(kSeatLetters[m_nFirstSeat]);
    text += QLatin1Char(':');
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        m_hands[(m_nFirstSeat + i) % 4].AppendTo(text);
    }
    return text;
}

void CDeal::GetHandsText(QString (&texts)[4]) const
{
    for (int seat = 0; seat < 4; ++seat)
        texts[seat] = m_bHandText[seat] ? m_strHands[seat] : m_hands[seat].Format();
}

void CDeal::CopyHandsTo(CCards (&hands)[4]) const
{
    for (int seat = 0; seat < 4; ++seat)
        CopyCardFields(m_hands[seat], hands[seat]);
}

bool CDeal::DealCard(int suit, int rank, int seat)
{
    if (!ValidCard(suit, rank, seat) || !m_pack.RemoveCard(suit, rank))
        return false;
    m_hands[seat].AddCard(suit, rank, false);
    m_bHandText[seat] = false;
    return true;
}

void CDeal::ReturnCard(int suit, int rank, int seat)
{
    if (!ValidCard(suit, rank, seat) || !m_hands[seat].RemoveCard(suit, rank))
        return;
    m_bHandText[seat] = false;
    // A deal read with the card in two hands keeps it with the other hand
    // rather than have it in the pack as well.
    for (int other = 0; other < 4; ++other) {
        if (m_hands[other].HasCard(suit, rank))
            return;
    }
    m_pack.AddCard(suit, rank, false);
}

bool CDeal::CompleteLastHand()
{
    if (m_pack.m_nCards != 13)
        return false;
    for (int seat = 0; seat < 4; ++seat) {
        if (m_hands[seat].m_nCards == 0) {
            CopyCardFields(m_pack, m_hands[seat]);
            m_bHandText[seat] = false;
            m_pack = CCards();
            return true;
        }
    }
    return false;
}
