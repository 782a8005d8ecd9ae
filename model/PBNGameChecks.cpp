// The checks of one board and the messages they add to a validation report.

#include "model/PBNGame.h"

#include "model/Cards.h"
#include "model/ValReport.h"
#include "platform/Format.h"

#include <QtCore/QStringList>

namespace {

QString SeatName(int seat)
{
    return QString::fromLatin1(kSeatNames[seat]);
}

} // namespace

bool CPBNGame::SplitDealForCheck(QString (&hands)[4], CValReport* report) const
{
    // An empty Deal gives no cards and nothing to report.
    if (IsDealEmpty()) {
        for (QString& hand : hands)
            hand.clear();
        return true;
    }
    if (GetHandsText(hands))
        return true;
    for (QString& hand : hands)
        hand.clear();
    if (report)
        report->Add(101, FormatString("Incorrect 'Deal' tag (%s)\r\n", GetTagValue(TAG_DEAL)), CValReport::SeverityError);
    return false;
}

int CPBNGame::CheckDeal(const QString (&hands)[4], int flags, CValReport* report) const
{
    if (IsDealEmpty())
        return 0;

    CCards parsed[4];
    int parseError = 0;
    bool wrongCount = false;
    for (int seat = 0; seat < 4; ++seat) {
        CCards& hand = parsed[seat];
        if (!hand.Parse(hands[seat], flags | CCards::ParseAllowPartial)) {
            if (!report)
                return hand.m_nError;
            parseError = hand.m_nError;
            switch (hand.m_nError) {
            case CCards::ErrorSuitCount:
                report->Add(103, FormatString("%s does not have exactly four suits\r\n", SeatName(seat)),
                            CValReport::SeverityError);
                break;
            case CCards::ErrorDuplicate:
                report->Add(104, FormatString("Duplicate card(s): %s in %s hand\r\n", hand.m_strError, SeatName(seat)),
                            CValReport::SeverityError);
                break;
            default:
                report->Add(102,
                            FormatString("Incorrect card character(s): %s in %s hand\r\n", hand.m_strError, SeatName(seat)),
                            CValReport::SeverityError);
                break;
            }
        }
        const int count = hand.m_nCards;
        if ((flags & DEAL_CHECK_EQUAL_SIZES) && count != parsed[0].m_nCards)
            return 5;
        if (count > 13 || (count < 13 && !(flags & DEAL_CHECK_PARTIAL))) {
            if (!report)
                return 4;
            report->Add(106,
                        FormatString("%s has %s%d card%s\r\n", SeatName(seat), count >= 1 && count <= 12 ? "only " : "",
                                     count, count == 1 ? "" : "s"),
                        count > 13 ? CValReport::SeverityError : CValReport::SeverityProblem);
            wrongCount = true;
        }
    }

    bool duplicate = false;
    for (int card = 0; card < 52; ++card) {
        QStringList holders;
        for (int seat = 0; seat < 4; ++seat)
            if (parsed[seat].HasCard(CardSuit(card), CardRank(card)))
                holders += SeatName(seat);
        if (holders.size() < 2)
            continue;
        if (!report)
            return 5;
        report->Add(107,
                    QStringLiteral("Duplicate card: ") + CardCodeToString(card) + QStringLiteral(" is in ")
                        + holders.join(QStringLiteral(" and ")),
                    CValReport::SeverityError);
        duplicate = true;
    }

    bool badDistribution = false;
    for (int suit = 0; suit < 4; ++suit) {
        int lengths[4];
        long long total = 0;
        for (int seat = 0; seat < 4; ++seat) {
            lengths[seat] = parsed[seat].SuitLength(suit);
            total += lengths[seat];
        }
        if (total > 13 || (total < 13 && !(flags & DEAL_CHECK_PARTIAL))) {
            if (report)
                report->AddFormat(108, "Bad distribution: %ss are %d-%d-%d-%d (total of %d)\r\n", kStrainNames[suit],
                                  lengths[0], lengths[1], lengths[2], lengths[3], total);
            badDistribution = true;
        }
    }

    if (badDistribution)
        return 5;
    if (parseError != 0)
        return parseError;
    if (duplicate)
        return 5;
    // A hand of the wrong size fails the check also when it was reported.
    return wrongCount ? 4 : 0;
}
