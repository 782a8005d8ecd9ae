#pragma once
// The hand that Hand Parameters deals for one seat of the board editor: the
// high-card points and, optionally, the length of each suit are the target;
// the cards come from those the other three hands leave free. Honours are
// dealt against the points first, then the suits are filled with low cards.
// Every random choice goes through RandomInt.

#include "model/Cards.h"

class CHandGenerator
{
public:
    // A length not given (an empty edit).
    static constexpr int kAnyLength = -1;

    // Over the editor's four hands as its checks parsed them, for a seat
    // 0-3 (North, East, South, West).
    CHandGenerator(const CCards (&hands)[4], int seat);

    int Seat() const { return m_nSeat; }
    // The cards free for the seat: all 52 less the other hands' named cards.
    const CCards& Pack() const { return m_pack; }
    // The other three hands' cards of a suit (named and unknown) and points.
    int OthersLength(int suit) const { return m_nOthersLength[suit]; }
    int OthersPoints() const { return m_nOthersPoints; }

    // The most points the seat may ask for: min(37, 40 - the others'
    // points).
    int MaxPoints() const;
    // The longest a suit may be: 13 less the larger of the other hands'
    // cards of the suit and the seat's other three lengths (kAnyLength
    // counting 0); never below 0.
    int SuitMaximum(int suit, const int (&lengths)[4]) const;
    // The checks on leaving the edits, in the order points, spades, hearts,
    // diamonds, clubs: a value above its maximum becomes the maximum, one
    // below 0 becomes 0 (kAnyLength stays). True when a value changed. The
    // lengths then add up to 13 or less.
    bool Normalize(int& points, int (&lengths)[4]) const;

    // Deals a hand with the points and lengths (kAnyLength for a suit left
    // open), first put through Normalize. A target that cannot be met gives
    // a hand with fewer points or fewer cards, never more than 13 cards.
    CCards Generate(int points, const int (&lengths)[4]) const;

    // The steps of Generate, for the checks of their own.
    // Completes the lengths to 13 cards: first the suits left open, then any
    // suit, a card at a time from a random suit on.
    void CompleteLengths(int (&lengths)[4], const bool (&open)[4]) const;
    // Deals honours from the pack into hand against the points, within the
    // lengths; first at random, and when that misses the points again from
    // all the free cards, the highest honour that fits first. Returns the
    // lengths left for the low cards in remaining.
    void GenerateHonours(CCards& pack, CCards& hand, int points, const int (&lengths)[4],
                         int (&remaining)[4]) const;

private:
    int m_nSeat;
    CCards m_pack;
    int m_nOthersLength[4] = {};
    int m_nOthersPoints = 0;
};
