/*
 * Parses hand texts into the caller's four card records, then tests those records for card counts,
 * cards held more than once and suit lengths over the deal. The tests after ParseHand read
 * whatever the records hold at that moment, so the hands have to be filled first. Each check gives
 * its verdict through its return value even without a report, which only receives the messages.
 * The seat to focus on gathers over the calls and is not reset, so results of separate runs would
 * mix in one object.
 */
#include "model/DealChecks.h"

#include "model/ValReport.h"
#include "platform/Format.h"

#include <QtCore/QStringList>

namespace {

// The seat indexes the name table unchecked, so it must be 0 to 3.
QString SeatName(int seat)
{
    return QString::fromLatin1(kSeatNames[seat]);
}

// The board editor's text for a hand that is not four suits: it explains
// the notation, since the user is typing it.
const char16_t kEditorSuitCountText[] =
    u"%1 does not have exactly four suits.\r\n\r\nSpecify the suits in the order:\r\nspades, hearts, diamonds, "
    u"clubs\r\nand separate each suit with a period (\".\").\r\n\r\nNothing before or after a period indicates a void.";

} // namespace

// The hands are held by reference: ParseHand writes into the caller's array, which must outlive
// this object, as must the report.
CDealChecks::CDealChecks(CCards (&hands)[4], CValReport* report, Texts texts)
    : m_hands(hands), m_pReport(report), m_texts(texts)
{
}

// Keeping the minimum makes the result independent of the order of the checks: marks of 2, 1 and 3
// leave 1.
void CDealChecks::MarkSeat(int seat)
{
    if (m_nFocusSeat < 0 || seat < m_nFocusSeat)
        m_nFocusSeat = seat;
}

bool CDealChecks::ParseHand(int seat, QString& text, int parseFlags)
{
    CCards& hand = m_hands[seat];
    if (hand.Parse(text, parseFlags))
        return true;
    // Marked before the report is tested, so that the focus seat is right without a report too.
    MarkSeat(seat);
    if (!m_pReport)
        return false;
    const bool editor = m_texts == Texts::Editor;
    switch (hand.m_nError) {
    case CCards::ErrorSuitCount:
        m_pReport->Add(103,
                       editor ? QString::fromUtf16(kEditorSuitCountText).arg(SeatName(seat))
                              : FormatString("%s does not have exactly four suits\r\n", SeatName(seat)),
                       CValReport::SeverityError);
        break;
    case CCards::ErrorDuplicate:
        m_pReport->Add(104, FormatString("Duplicate card(s): %s in %s hand\r\n", hand.m_strError, SeatName(seat)),
                       CValReport::SeverityError);
        break;
    case CCards::ErrorBadChar:
        m_pReport->Add(102,
                       FormatString("Incorrect card character(s): %s in %s hand\r\n", hand.m_strError, SeatName(seat)),
                       CValReport::SeverityError);
        break;
    default:
        if (editor)
            m_pReport->Add(105, QStringLiteral("Incorrect hand value."), CValReport::SeverityError);
        else
            m_pReport->Add(102,
                           FormatString("Incorrect card character(s): %s in %s hand\r\n", hand.m_strError,
                                        SeatName(seat)),
                           CValReport::SeverityError);
        break;
    }
    return false;
}

bool CDealChecks::CheckCardCount(int seat, bool partial)
{
    const int count = m_hands[seat].m_nCards;
    // More than 13 cards fails even when partial hands are allowed.
    if (count == 13 || (count < 13 && partial))
        return true;
    MarkSeat(seat);
    // Counts of 0, 1 and 14 read "has 0 cards", "has only 1 card" and "has 14 cards".
    if (m_pReport)
        m_pReport->Add(106,
                       FormatString("%s has %s%d card%s\r\n", SeatName(seat), count >= 1 && count <= 12 ? "only " : "",
                                    count, count == 1 ? "" : "s"),
                       count > 13 ? CValReport::SeverityError : CValReport::SeverityProblem);
    return false;
}

bool CDealChecks::CheckDuplicateCards()
{
    bool passed = true;
    for (int card = 0; card < 52; ++card) {
        // The names are gathered only for a card that more than one holds.
        int holderCount = 0;
        for (const CCards& hand : m_hands)
            if (hand.HasCard(CardSuit(card), CardRank(card)))
                ++holderCount;
        if (holderCount < 2)
            continue;
        passed = false;
        QStringList holders;
        for (int seat = 0; seat < 4; ++seat) {
            if (!m_hands[seat].HasCard(CardSuit(card), CardRank(card)))
                continue;
            // Seats are visited in ascending order, so the first holder is the lowest one.
            if (holders.isEmpty())
                MarkSeat(seat);
            holders += SeatName(seat);
        }
        if (m_pReport)
            m_pReport->Add(107,
                           QStringLiteral("Duplicate card: ") + CardCodeToString(card) + QStringLiteral(" is in ")
                               + holders.join(QStringLiteral(" and ")),
                           CValReport::SeverityError);
    }
    return passed;
}

bool CDealChecks::CheckDistribution(bool partial)
{
    bool passed = true;
    for (int suit = 0; suit < 4; ++suit) {
        int lengths[4];
        long long total = 0;
        for (int seat = 0; seat < 4; ++seat) {
            lengths[seat] = m_hands[seat].SuitLength(suit);
            total += lengths[seat];
        }
        // Lengths 4-3-3-2 total 12 and pass only with partial; 5-4-3-2 total 14 and fail either
        // way.
        if (total == 13 || (total < 13 && partial))
            continue;
        passed = false;
        // A wrong total belongs to no single hand. Seat 0 is the lowest, so this replaces a focus
        // seat marked earlier.
        MarkSeat(0);
        if (m_pReport)
            m_pReport->AddFormat(108, "Bad distribution: %ss are %d-%d-%d-%d (total of %d)\r\n", kStrainNames[suit],
                                 lengths[0], lengths[1], lengths[2], lengths[3], total);
    }
    return passed;
}
