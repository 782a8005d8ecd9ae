#pragma once
// The deal of the board editor without its window: the four hands as last
// parsed from the hand texts and the pack of the cards no hand holds. It
// checks the hand texts, completes an incomplete deal (spot cards made real,
// the missing cards dealt at random or so that the hands stay balanced) and
// fills the one empty hand. Every random choice goes through RandomInt.

#include "model/Cards.h"
#include "model/ValReport.h"

#include <QtCore/QString>

#include <functional>

// The control ids of the four hand edits (North, East, South, West).
inline constexpr int IDC_HAND_NORTH = 1008;
inline constexpr int IDC_HAND_EAST = 1009;
inline constexpr int IDC_HAND_SOUTH = 1010;
inline constexpr int IDC_HAND_WEST = 1011;

// The messages of the editor's deal checks and the hand edit the user is
// taken back to: the lowest control id among the hands with a problem, 0
// when none.
class CEditorReport : public CValReport
{
public:
    int m_nFocusControl = 0;
};

// What autofill did.
struct CAutofillResult
{
    // False when the checks refused the deal: the report tells why and
    // names the hand edit to go back to; nothing was dealt.
    bool m_bChecked = false;
    // The cards drawn; 0 when the deal was complete (no undo step then).
    int m_nDrawn = 0;
    // The new hand texts (North, East, South, West) when cards were drawn.
    QString m_strHands[4];
};

class CEditorDeal
{
public:
    // Parses the seat's text into its hand (lower-case ranks are upper-cased
    // in it); with partial, fewer than four suits and fewer than 13 cards
    // are accepted. Adds the problems to the report when one is given. False
    // only when the text does not parse.
    bool CheckHand(CEditorReport* report, int seat, QString& text, bool partial);
    // False when a card is in two hands.
    bool CheckDuplicateCards(CEditorReport* report);
    // False when a suit has more than 13 cards or, without partial, fewer.
    bool CheckDistribution(CEditorReport* report, bool partial);

    // The check before autofill and Hand Parameters: the four texts (by
    // seat) parse as partial hands, no card is in two hands and no suit is
    // over-full. Fills the pack with the cards no hand holds. A hand of more
    // than 13 cards is reported but does not fail the check. On failure the
    // report's focus control names the hand edit to go back to (North when
    // no hand is to blame).
    bool ValidateHands(QString (&texts)[4], CEditorReport& report);

    // Turns each "x" and "?" into a real card of its suit: a two to nine
    // while the pack has one, else any card of the suit. The cards drawn.
    int ReplaceSpotCards();
    // Deals the whole pack in turn from North to the hands with room (at
    // most 12 cards). The cards drawn.
    int DealRandom();
    // Deals each suit's missing cards so that the hands stay balanced and
    // each honour goes to the weakest hand still short in its suit. The
    // cards drawn.
    int DealBalanced();

    // Random Autofill (balanced false) and Balanced Autofill of the four
    // hand texts: the checks, the spot cards, the deal, the autofill log.
    CAutofillResult AutofillDeal(QString (&texts)[4], bool balanced, CEditorReport& report);

    // The text of the seat's empty hand when the three other texts are
    // complete hands that leave exactly 13 cards; empty otherwise.
    static QString FillLastHand(const QString (&texts)[4], int seat);
    // Whether autofill has anything to do: not every text is a whole hand
    // of 16 characters without "x", "X" or "?".
    static bool IsAutofillEnabled(const QString (&texts)[4]);

    CCards m_hands[4];
    CCards m_pack;

private:
    // Marks the report's focus control from the lowest seat the checks
    // blamed.
    static void MarkFocus(CEditorReport* report, int seat);
};

// Whether the autofill log is on, and its path: the application answers with
// its Debug settings. Without a source the log is off.
using AutofillLogSource = std::function<bool(QString& path)>;
void SetAutofillLogSource(AutofillLogSource source);
