#pragma once
// One contract with its result: parsing a contract text, the duplicate score
// for a number of tricks, the display texts, and whether a score can come
// from the contract.

#include <QtCore/QString>
#include <QtCore/QStringView>

class CPBNGame;

// 0-4 for a letter of "SHDCN" in either case, else -1 (also for NUL).
int DenominationFromChar(char16_t ch);
inline int DenominationFromChar(QChar ch) { return DenominationFromChar(ch.unicode()); }

// The strain of a call or contract text: the letter after an optional level
// digit gives 0-3 for "SHDC" (either case); otherwise -1 when the text starts
// with "P" or "p" (a pass), else 4 (no trump, also for an empty text).
int StrainFromCallText(QStringView text);

class CScore
{
public:
    // Results of Parse.
    enum : int {
        ParseOk = 0,
        ParseNotContract = 301,
        ParseNoLevel = 302,
    };

    CScore() = default;
    virtual ~CScore() = default;
    CScore(const CScore&) = default;
    CScore& operator=(const CScore&) = default;

    // Reads a contract such as "4SX", "3NT" or "Pass". A strain without a
    // level is accepted only with allowMissingLevel (partial deals).
    int Parse(QStringView text, bool allowMissingLevel);

    // The duplicate score from declarer's side for the tricks taken; stores
    // tricks and score and sets the computed flag.
    int Compute(bool vulnerable, int tricks);

    // "down n" or "made n" for the tricks taken.
    QString GetResultText(int tricks) const;

    // The seats, a no-break space, then the level, suit escape or "N", and
    // one "×" per doubling; "Pass" after the seats without a level.
    QString GetContractText() const;

    // Whether the contract gives the score (from side's view, 0 NS, 1 EW) for
    // some number of tricks at the declaring side's vulnerability on the board.
    bool IsPossibleScore(int score, int side, const CPBNGame* board);

    int m_nDeclarer = -1;       // declarer seat 0-3, or -1
    int m_nSeatSet = 0;         // bit 1 << seat of further seats named with the contract
    int m_nLevel = 0;           // 1-7; 0 for a passed-out board
    int m_nStrain = 0;          // 0-3 spades, hearts, diamonds, clubs; 4 no trump
    int m_nDoubling = 0;        // 0 undoubled, 1 doubled, 2 redoubled
    int m_nTricks = 0;          // tricks taken by declarer in the last Compute
    int m_nScore = 0;           // the last computed score, from declarer's side
    bool m_bHasLevel = false;   // Parse found a level
    bool m_bComputed = false;   // Compute has run
};
