#pragma once
// The checks of a deal's four hand texts: each hand's characters, suits and
// card count, the cards two hands name, and each suit's length over the four
// hands. A board's validation and the board editor both run them, so the
// messages (102-108) have one wording and one order.

#include "model/Cards.h"

#include <QtCore/QString>

class CValReport;

class CDealChecks
{
public:
    // The texts of a hand that does not parse: the board check's one-line
    // texts, or the board editor's, which explain the hand notation and name
    // a hand value that is wrong in another way (105).
    enum class Texts { Board, Editor };

    // Checks the hands (North, East, South, West) and adds the messages to
    // the report when one is given.
    CDealChecks(CCards (&hands)[4], CValReport* report, Texts texts = Texts::Board);

    // Parses the seat's text with the CCards::Parse flags into its hand;
    // ranks typed in lower case are upper-cased in the text. When it does not
    // parse, adds message 102, 103, 104 or 105 and marks the seat.
    bool ParseHand(int seat, QString& text, int parseFlags);
    // Message 106 when the seat's hand holds more than 13 cards (severity 3)
    // or, without partial, fewer (severity 2); marks the seat. True when the
    // count is right.
    bool CheckCardCount(int seat, bool partial);
    // Message 107 for every card that two or more hands hold, naming the
    // holders; marks the first holder. True when there is none.
    bool CheckDuplicateCards();
    // Message 108 for every suit whose cards over the four hands (named and
    // unknown) number more than 13 or, without partial, fewer; marks North.
    // True when there is none.
    bool CheckDistribution(bool partial);

    // The lowest seat that a problem marked, -1 when none.
    int FocusSeat() const { return m_nFocusSeat; }

private:
    void MarkSeat(int seat);

    CCards (&m_hands)[4];
    CValReport* m_pReport;
    Texts m_texts;
    int m_nFocusSeat = -1;
};
