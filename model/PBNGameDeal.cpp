// The board's deal: its hands, card holders and counts, the partial-deal
// test and the vulnerability.

#include "model/PBNGame.h"

#include "model/Cards.h"
#include "model/Deal.h"

#include <climits>

bool IsEmptyDealText(QStringView text)
{
    if (text.size() <= 2)
        return true;
    for (qsizetype i = 2; i < text.size(); ++i)
        if (text[i] != u'.' && text[i] != u' ')
            return false;
    return true;
}

bool CPBNGame::GetHandsText(QString (&hands)[4]) const
{
    CDeal deal;
    const bool ok = deal.Parse(GetTagValue(TAG_DEAL));
    deal.GetHandsText(hands);
    return ok;
}

bool CPBNGame::GetHands(CCards (&cards)[4]) const
{
    CDeal deal;
    const bool ok = deal.Parse(GetTagValue(TAG_DEAL));
    deal.CopyHandsTo(cards);
    return ok;
}

int CPBNGame::FindCardHolder(int suit, int rank) const
{
    if (suit < 0 || suit > 3 || rank < 0 || rank > 12)
        return -1;
    // The hands read are searched even when the Deal is malformed further on.
    CDeal deal;
    deal.Parse(GetTagValue(TAG_DEAL));
    for (int seat = 0; seat < 4; ++seat)
        if (deal.m_hands[seat].HasCard(suit, rank))
            return seat;
    return -1;
}

int CPBNGame::FindCardHolderByText(QStringView cardText) const
{
    const int card = cardText.size() == 2 ? ParseCardCode(cardText) : CARD_NONE;
    return card < 0 ? -1 : FindCardHolder(CardSuit(card), CardRank(card));
}

int CPBNGame::CountDealCards() const
{
    const QString deal = GetTagValue(TAG_DEAL);
    if (deal.size() < 2 || deal[0] < u'A' || deal[0] > u'Z' || SeatIndexFromChar(deal[0]) < 0 || deal[1] != u':')
        return 0;
    // A Deal holds at most a few hundred characters in practice; the count
    // saturates rather than overflow on an absurd one.
    int count = 0;
    for (qsizetype i = 2; i < deal.size(); ++i)
        if (RankFromChar(deal[i]) != CARD_NONE && count < INT_MAX)
            ++count;
    return count;
}

bool CPBNGame::IsDealEmpty() const
{
    return IsEmptyDealText(GetTagValue(TAG_DEAL));
}

bool CPBNGame::IsPartialDeal() const
{
    if (GetTokenCount(TAG_SCORETABLE) > 0)
        return false;
    const QString hidden = GetTagValue(TAG_HIDDEN);
    if (hidden.contains(u'W') && hidden.contains(u'E') && hidden.contains(u'S'))
        return true;
    if (!(m_dwFlags & QVF_SHOW_DIAGRAM) && IsDealEmpty())
        return true;
    const int count = CountDealCards();
    return count > 0 && count < 52;
}

bool CPBNGame::IsVulnerable(int side) const
{
    if (side < 0 || side > 1)
        return false;
    // Files pad the value with blanks and write "N-S" and "E-W"; the stored
    // value stays as read.
    QString value = GetTagValue(TAG_VULNERABLE).trimmed().toLower();
    if (value == QLatin1String("n-s"))
        value = QStringLiteral("ns");
    else if (value == QLatin1String("e-w"))
        value = QStringLiteral("ew");
    if (value == QLatin1String("all") || value == QLatin1String("both"))
        return true;
    if (value == QLatin1String("ns"))
        return side == 0;
    if (value == QLatin1String("ew"))
        return side == 1;
    return false;
}
