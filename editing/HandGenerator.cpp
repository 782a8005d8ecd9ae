/*
 * Deals a random hand for one seat, aiming at a number of high-card points and a length for each
 * suit. The constructor takes the other three hands out of a full pack and adds up their points
 * and suit lengths; these totals set the limits that Normalize applies. Generate then runs in a
 * fixed order: limits, lengths completed towards 13, honours drawn against the points, low cards
 * for the places left. It draws from a copy of the pack, so one generator can deal repeatedly.
 */
#include "editing/HandGenerator.h"

#include <algorithm>

namespace {

enum : int { RankTen = 8, RankJack = 9, RankAce = 12 };

// The highest rank worth at most the points (jack for 1 ... ace from 4).
int HighestRankFor(int points)
{
    // With 3 points left this is 8 + 3 = 11, the king, so a card drawn up to this rank never takes
    // more points than are left.
    return RankTen + std::min(points, 4);
}

int PointsOf(int card)
{
    return std::max(0, CardRank(card) - RankTen);
}

} // namespace

CHandGenerator::CHandGenerator(const CCards (&hands)[4], int seat) : m_nSeat(seat)
{
    m_pack.FillPack();
    for (int other = 0; other < 4; ++other) {
        if (other == seat)
            continue;
        const CCards& hand = hands[other];
        m_nOthersPoints += hand.m_nHCP;
        m_pack.Remove(hand);
        for (int suit = 0; suit < 4; ++suit)
            m_nOthersLength[suit] += hand.SuitLength(suit);
    }
}

int CHandGenerator::MaxPoints() const
{
    // Thirteen cards hold at most four aces, four kings, four queens and one jack: 16 + 12 + 8 + 1
    // = 37.
    return std::clamp(40 - m_nOthersPoints, 0, 37);
}

int CHandGenerator::SuitMaximum(int suit, const int (&lengths)[4]) const
{
    int others = 0;
    for (int s = 0; s < 4; ++s)
        if (s != suit)
            others += std::max(lengths[s], 0);
    // With 6 cards of the suit in the other hands and 5 + 4 in the seat's other suits, 13 - max(6,
    // 9) leaves 4.
    return std::max(0, 13 - std::max(m_nOthersLength[suit], others));
}

bool CHandGenerator::Normalize(int& points, int (&lengths)[4]) const
{
    bool changed = false;
    const int clampedPoints = std::clamp(points, 0, MaxPoints());
    changed = clampedPoints != points;
    points = clampedPoints;
    for (int suit = 0; suit < 4; ++suit) {
        if (lengths[suit] == kAnyLength)
            continue;
        // Each suit is measured against corrected lengths before it and raw ones after it: if the
        // other hands allow, 10 spades and 8 hearts become 5 and 8.
        const int clamped = std::clamp(lengths[suit], 0, SuitMaximum(suit, lengths));
        changed = changed || clamped != lengths[suit];
        lengths[suit] = clamped;
    }
    return changed;
}

void CHandGenerator::CompleteLengths(int (&lengths)[4], const bool (&open)[4]) const
{
    int total = 0;
    for (int length : lengths)
        total += length;
    for (int pass = 0; pass < 2 && total < 13; ++pass) {
        while (total < 13) {
            const int start = RandomInt(4);
            bool grew = false;
            for (int k = 0; k < 4 && total < 13; ++k) {
                const int suit = (start + k) % 4;
                if (m_nOthersLength[suit] + lengths[suit] >= 13 || (pass == 0 && !open[suit]))
                    continue;
                ++lengths[suit];
                ++total;
                grew = true;
            }
            // A full round without growth means that no suit allowed in this pass has room, so the
            // total may stay below 13 after both passes.
            if (!grew)
                break;
        }
    }
}

void CHandGenerator::GenerateHonours(CCards& pack, CCards& hand, int points, const int (&lengths)[4],
                                     int (&remaining)[4]) const
{
    const CCards free = pack;
    // Honours of any rank that fits the points left, at random.
    std::copy(std::begin(lengths), std::end(lengths), std::begin(remaining));
    hand = CCards();
    int left = points;
    while (left > 0) {
        const int card = pack.DrawRandomCard(-1, RankJack, HighestRankFor(left));
        if (card < 0)
            break;
        // An honour of a suit that is full is set aside for this hand.
        if (remaining[CardSuit(card)] == 0)
            continue;
        hand.AddCard(CardSuit(card), CardRank(card), false);
        --remaining[CardSuit(card)];
        left -= PointsOf(card);
    }
    if (left <= 0)
        return;

    // The random honours missed the points (a jack took the place a higher
    // honour needed): again from every free card, the set-aside honours too,
    // the highest honour that fits first.
    pack = free;
    hand = CCards();
    std::copy(std::begin(lengths), std::end(lengths), std::begin(remaining));
    left = points;
    while (left > 0) {
        int card = -1;
        // With only an ace and a jack free and 4 points wanted, a jack drawn first leaves 3 and
        // shuts out the ace; starting from the top rank takes the ace.
        for (int rank = HighestRankFor(left); rank >= RankJack && card < 0; --rank)
            card = pack.DrawRandomCard(-1, rank, rank);
        if (card < 0)
            break;
        if (remaining[CardSuit(card)] == 0)
            continue;
        hand.AddCard(CardSuit(card), CardRank(card), false);
        --remaining[CardSuit(card)];
        left -= PointsOf(card);
    }
}

CCards CHandGenerator::Generate(int points, const int (&lengths)[4]) const
{
    int target[4] = {lengths[0], lengths[1], lengths[2], lengths[3]};
    Normalize(points, target);
    bool open[4];
    for (int suit = 0; suit < 4; ++suit) {
        // Recorded before kAnyLength turns into 0: a suit given as 0 must wait until the open
        // suits can take no more.
        open[suit] = target[suit] == kAnyLength;
        target[suit] = std::max(target[suit], 0);
    }
    CompleteLengths(target, open);

    CCards pack = m_pack;
    CCards hand;
    int remaining[4];
    GenerateHonours(pack, hand, points, target, remaining);
    // The low cards, spot cards first; a suit whose cards run out stays
    // short.
    for (int suit = 0; suit < 4; ++suit) {
        for (int k = 0; k < remaining[suit]; ++k) {
            // The second draw puts length before points: ranks 0 to 8 are only nine cards, so a
            // longer need takes honours here.
            int card = pack.DrawRandomCard(suit, 0, RankTen);
            if (card < 0)
                card = pack.DrawRandomCard(suit, 0, RankAce);
            if (card < 0)
                break;
            hand.AddCard(suit, CardRank(card), false);
        }
    }
    return hand;
}
