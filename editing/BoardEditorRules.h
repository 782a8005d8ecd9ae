#pragma once
// The board editor's proposals and text rules, free of any window: the
// dealer and vulnerability of a board number, the next board number after a
// board label, the value of a Score text seen from North-South, note references set apart in auction and play
// text, and a short hand text completed with its missing suits. Every number
// saturates instead of wrapping: board numbers come from files.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

namespace BoardEditorRules {

// n + 1, staying at the largest int.
int SaturatingIncrement(int n);

// The first run of digits in the text as a number (0 when there is none),
// saturating at the largest int.
int FirstNumber(QStringView text);

// The dealer (0-3 for North, East, South, West) and the vulnerability
// (0-3 for None, NS, EW, Both) of board b in the standard 16-board cycle;
// b must be positive.
struct CDealerVul
{
    int dealer = 0;
    int vulnerability = 0;
};
CDealerVul AutoDealerVul(std::int64_t board);

// The board number a board label gives: "B.7 p.2" gives 7, a label that
// starts with a number gives that number, anything else 0.
int BoardNumberFromLabel(const QString& label);
// The number proposed for a board after one numbered previous: the next
// number; the same number for a partial deal the user made (not made by a
// command), unless it is 0.
int ProposeBoardNumber(int previous, bool partialDealOfUser);

// A Score text's value from North-South's side: "NS 100" is 100, "EW 100"
// -100 (any case); any other text is its leading number, negated when the
// declarer sits East or West. 0 when there is no number.
int ParseScoreValue(QStringView text, bool declarerEastWest);

// Puts a blank before each note reference ("=1=") that follows a call or a
// card directly; nothing changes from the first comment brace on.
QString SeparateNoteReferences(const QString& text);

// A hand text shorter than a full hand gets "." appended while it has fewer
// than three dots (its missing suits become voids).
void CompleteSuits(QString& hand);

} // namespace BoardEditorRules
