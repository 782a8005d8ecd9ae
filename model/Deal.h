#pragma once
// One deal: the seat its text starts with, the four hands and the cards not
// yet dealt. Converts between the PBN deal text ("N:" and four hands from
// that seat clockwise) and the hands, and moves single cards between the
// pack and the hands for the commands that build deals card by card.

#include "model/Cards.h"

#include <QtCore/QString>

class CDeal
{
public:
    CDeal();

    // No first seat, the full pack, four empty hands without texts.
    void Reset();
    // Reads a PBN deal text; true when it holds exactly four well-formed
    // hands. The hands read stay in the deal even when the result is false.
    bool Parse(const QString& text);
    // The normalised deal text built from the hands; empty without a first seat.
    QString Format() const;

    // For each seat the hand text as parsed, or the formatted hand when the
    // seat's cards have changed since.
    void GetHandsText(QString (&texts)[4]) const;
    // Copies the cards of each seat (not the parse error fields).
    void CopyHandsTo(CCards (&hands)[4]) const;

    // Moves a card from the pack to the seat; false when an argument is out
    // of range or the pack does not hold the card.
    bool DealCard(int suit, int rank, int seat);
    // Moves a card the seat holds back to the pack.
    void ReturnCard(int suit, int rank, int seat);
    // Gives a pack of exactly 13 cards to the first empty hand (North first);
    // false, with nothing changed, when that is not possible.
    bool CompleteLastHand();

    int m_nFirstSeat = -1;          // seat named at the start of the text, -1 none
    bool m_bHandText[4] = {};       // by seat: m_strHands holds the text parsed
    CCards m_hands[4];              // by seat, 0 North ... 3 West
    QString m_strHands[4];          // by seat: the hand texts as parsed, upper-cased
    CCards m_pack;                  // cards in no hand
};
