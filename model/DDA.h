#pragma once
// The double-dummy table of one deal: how many tricks each seat takes as
// declarer in each strain, its two text forms in a board (the
// DoubleDummyTricks value and the OptimumResultTable tag), the text of the
// makeable contracts and the rotation of the table.

#include <QtCore/QString>

#include <cstdint>

class CPBNGame;

// The table is indexed by seat (0 North, 1 East, 2 South, 3 West) and strain
// (0 spades, 1 hearts, 2 diamonds, 3 clubs, 4 no trump); an entry is 0 to 13
// tricks or UNKNOWN. A new or cleared table is unknown everywhere.
class CDDA
{
public:
    static constexpr std::uint8_t UNKNOWN = 255;

    // The orders in which the table is written and shown: declarers North,
    // South, East, West, and within each no trump, spades, hearts, diamonds,
    // clubs.
    static constexpr int kWrittenDeclarers[4] = {0, 2, 1, 3};
    static constexpr int kWrittenStrains[5] = {4, 0, 1, 2, 3};

    // The column specification of the OptimumResultTable tag as written.
    static const QString kOptimumResultColumns;

    CDDA();
    virtual ~CDDA() = default;
    // A copy takes the table and the cached text; solver work in progress
    // stays with the original.
    CDDA(const CDDA& other);
    CDDA& operator=(const CDDA& other);

    // Every entry unknown, the cached text emptied.
    void Clear();
    // True when every entry is known.
    bool IsComplete() const;

    // One entry: 0 to 13, or UNKNOWN (also for a seat or strain out of range).
    int GetTricks(int seat, int strain) const;
    // Stores one entry (a value outside 0 to 13 stores UNKNOWN) and empties
    // the cached text. A seat or strain out of range changes nothing.
    void SetTricks(int seat, int strain, int tricks);

    // Reads a DoubleDummyTricks value: 20 characters, one hexadecimal digit
    // (0-9, a-d, A-D) per entry in the written order. The table is cleared
    // first; a text of another length leaves it unknown, and a character that
    // is not such a digit leaves its entry unknown; either gives false.
    bool ParseTricks(const QString& text);
    // The DoubleDummyTricks value (10-13 as lower-case letters); empty when
    // any entry is unknown.
    QString FormatTricks() const;

    // Clears the table, then fills it from the first 20 rows of the board's
    // OptimumResultTable; rows that do not name a seat, a strain and 0 to 13
    // tricks are skipped. False when the Declarer, Denomination or Result
    // column is missing.
    bool ReadOptimumResultTable(const CPBNGame& game);
    // Replaces the cells of the board's OptimumResultTable with the table, in
    // the written order, and sets its column specification (the board is
    // marked modified when that changes). An incomplete table writes nothing:
    // unknown entries have no cell form, and the board keeps what it had.
    void WriteOptimumResultTable(CPBNGame& game) const;

    // The highest makeable contract of each seat and strain, best score
    // first, as seat letters, a no-break space, the level and the strain
    // ("\s" ... "\c" or "N"), items separated by "; " and partners with the
    // same contract joined; empty when any entry is unknown. The text is
    // cached until an entry changes.
    QString GetMakeableContracts() const;

    // Moves the row of each seat to the next seat clockwise.
    void Rotate();

private:
    std::uint8_t m_tricks[4][5];
    mutable QString m_strMakeable;  // cached text of GetMakeableContracts
};
