#pragma once
// The card vocabulary of the whole program (seat, suit, strain and rank
// letters, card codes, the names shown in messages) and CCards, the record
// that holds a hand, the remaining pack or any other set of cards.

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <array>
#include <cstdint>

// Letters, indexed by seat (0 North ... 3 West), suit (0 spades ... 3 clubs),
// strain (suits, then 4 no trump) and rank (0 two ... 12 ace).
inline constexpr char kSeatLetters[] = "NESW";
inline constexpr char kSuitLetters[] = "SHDC";
inline constexpr char kStrainLetters[] = "SHDCN";
inline constexpr char kRankLetters[] = "23456789TJQKA";

// Bidding order of the strains, indexed by strain: clubs < diamonds < hearts
// < spades < no trump.
inline constexpr int kStrainOrder[5] = {3, 2, 1, 0, 4};

// Names used in messages.
inline constexpr const char* kSeatNames[4] = {"North", "East", "South", "West"};
inline constexpr const char* kStrainNames[5] = {"Spade", "Heart", "Diamond", "Club", "Notrump"};
// Sides: 0 North-South (seats 0 and 2), 1 East-West (seats 1 and 3).
inline constexpr const char* kSideNames[2] = {"NS", "EW"};

inline constexpr int SideOfSeat(int seat) { return seat & 1; }

// Card codes: suit + 4 * rank for real cards (0-51), and three special codes.
enum : int {
    CARD_NONE = -1,       // no card
    CARD_SPOT = -2,       // an unknown spot card, written "x"
    CARD_UNKNOWN = -3,    // an unknown card, written "?"
};

inline constexpr int CardCode(int suit, int rank) { return suit | (rank << 2); }
inline constexpr int CardSuit(int code) { return code & 3; }
inline constexpr int CardRank(int code) { return code >> 2; }

// The web root under which the program's suit images are published.
inline constexpr char kWebsiteRoot[] = "https://www.orvenna.com/quorvel/";

namespace CardLetters {
// What each ASCII character reads as in a letter table (either case), or
// -1: a character is looked up, not searched for, and the lookups inline
// into the loops that read deals and plays card by card.
using CIndex = std::array<signed char, 0x80>;
constexpr CIndex MakeIndex(const char* letters)
{
    CIndex index{};
    for (auto& entry : index)
        entry = -1;
    for (int i = 0; letters[i] != 0; ++i) {
        const char upper = letters[i];
        index[static_cast<unsigned char>(upper)] = static_cast<signed char>(i);
        if (upper >= 'A' && upper <= 'Z')
            index[static_cast<unsigned char>(upper - 'A' + 'a')] = static_cast<signed char>(i);
    }
    return index;
}
constexpr CIndex MakeRankIndex()
{
    CIndex index = MakeIndex(kRankLetters);
    index[static_cast<unsigned char>('x')] = CARD_SPOT;
    index[static_cast<unsigned char>('?')] = CARD_UNKNOWN;
    return index;
}
inline constexpr CIndex kRank = MakeRankIndex();
inline constexpr CIndex kSuit = MakeIndex(kSuitLetters);
inline constexpr CIndex kSeat = MakeIndex(kSeatLetters);
} // namespace CardLetters

// 0-12 for a rank letter in either case; -2 for 'x', -3 for '?' (upper-case
// 'X' is not special), -1 for NUL and anything else.
inline int RankFromChar(char16_t ch) { return ch < 0x80 ? CardLetters::kRank[ch] : -1; }
inline int RankFromChar(QChar ch) { return RankFromChar(ch.unicode()); }
// 0-3 for a letter of "SHDC" / "NESW" in either case, else -1.
inline int SuitIndexFromChar(char16_t ch) { return ch < 0x80 ? CardLetters::kSuit[ch] : -1; }
inline int SuitIndexFromChar(QChar ch) { return SuitIndexFromChar(ch.unicode()); }
inline int SeatIndexFromChar(char16_t ch) { return ch < 0x80 ? CardLetters::kSeat[ch] : -1; }
inline int SeatIndexFromChar(QChar ch) { return SeatIndexFromChar(ch.unicode()); }

// A two-character card text (suit letter, then rank letter) to its code, or
// -1 (also for "Sx" and "S?").
int ParseCardCode(QStringView text);
// "x" for -2, "?" for -3, the suit and rank letters for 0-51; empty for any
// other code.
QString CardCodeToString(int code);

// The address of a suit image for web pages: "<base>suitimg/<s>.gif" with the
// lower-case suit letter; empty for a suit outside 0-3.
QString SuitImageName(int suit);
QString SuitImageName(int suit, const QString& baseAddress);

// A uniform random integer in [0, n) from the system's secure generator; 0
// for n <= 0. When the generator fails the user is told and a
// CUserException ends the command.
int RandomInt(int n);

class CCards
{
public:
    // Flags of Parse.
    enum : int {
        ParseAllowPartial = 1,    // fewer than four suits are allowed
        ParseNoUnknown = 4,       // "x" and "?" are errors
    };

    // Parse error kinds.
    enum : int {
        ErrorNone = 0,
        ErrorBadChar = 1,
        ErrorSuitCount = 2,
        ErrorDuplicate = 3,
        ErrorUnknownCard = 6,
    };

    // Hand evaluation methods.
    enum : int {
        EvalHCP = 0,
        EvalLength = 1,
        EvalShortage = 2,
        EvalSupport = 3,
        EvalZar = 4,
        EvalControls = 5,
        EvalQuickTricks = 6,    // in half tricks
        EvalLosers = 7,         // in half losers
    };

    // Restores the full 52-card pack (unknown counts are left as they are).
    void FillPack();

    // Adds a card; false when it is already held (or suit or rank is out of
    // range). With consumePlaceholder the card replaces one "x" of its suit.
    bool AddCard(int suit, int rank, bool consumePlaceholder);
    // Removes a card; false when it is not held.
    bool RemoveCard(int suit, int rank);
    bool HasCard(int suit, int rank) const;

    // Parses a PBN hand text such as "AKQ.T98.765.4321". Lower-case rank
    // letters are upper-cased in the caller's text. True when there is no
    // error; otherwise m_nError and m_strError tell what went wrong.
    bool Parse(QString& text, int flags = 0);
    bool Parse(const QString& text, int flags = 0);
    // The PBN hand text: ranks from ace down, then one "x" per placeholder.
    QString Format() const;
    // The same text added to the end of text.
    void AppendTo(QString& text) const;

    // Removes every known card of other that this hand holds; true when all
    // of them were held.
    bool Remove(const CCards& other);
    // Adds every known card of other not yet held.
    void AddCards(const CCards& other);
    // The next held card after code (spades first, ace down in each suit);
    // -1 starts at the top; -1 when none follows.
    int NextCard(int code) const;
    // Picks one held card of the suit (any suit when negative) with a rank in
    // [lowRank, highRank] uniformly, removes it and returns its code; -1 when
    // there is none.
    int DrawRandomCard(int suit, int lowRank, int highRank);

    // A suit's length: known cards plus placeholders.
    int SuitLength(int suit) const { return m_nSuitCount[suit] + m_nUnknown[suit]; }
    // The hand's value by one of the Eval... methods; 0 for another method.
    int Evaluate(int method) const;

    int m_nCards = 0;             // known cards plus placeholders
    int m_nHCP = 0;               // high-card points of the known cards
    int m_nError = ErrorNone;     // result of the last Parse
    QString m_strError;           // the offending characters or cards, blank-separated
    std::uint16_t m_suits[4] = {};   // bit r set when rank r is held
    int m_nSuitCount[4] = {};     // known cards by suit
    int m_nUnknown[4] = {};       // "x" and "?" placeholders by suit
};
