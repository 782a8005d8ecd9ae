/*
 * Checks a table of double dummy trick counts, four seats by five strains, as it passes between
 * CDDA and its text forms. Tables come from the solver's oracle or from a base of sixes with a few
 * entries changed, and are compared as plain arrays. The counts go out and back as twenty hex
 * digits and as rows of a board's OptimumResultTable; the list of makeable contracts is output
 * only. Both written tables use another seat and strain order than the indexes here, so a mix-up
 * shows as swapped cells. One unknown entry is enough to suppress all three outputs.
 */
#include "model/DDA.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/Translate.h"

#include "DdOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <array>
#include <vector>

namespace {

using Tricks = std::array<std::array<int, 5>, 4>;   // [seat N E S W][strain S H D C NT]

// Serves both as input, a cell for TableWith to set, and as an expected cell when a board's table
// is read.
struct Entry {
    int seat;
    int strain;
    int tricks;
};

// Copies through GetTricks, so unknown entries arrive as CDDA::UNKNOWN and whole tables can be
// compared with one ==.
Tricks TricksOf(const CDDA& dda)
{
    Tricks t{};
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            t[seat][strain] = dda.GetTricks(seat, strain);
    return t;
}

void Fill(CDDA& dda, const Tricks& t)
{
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            dda.SetTricks(seat, strain, t[seat][strain]);
}

// A complete table where nobody takes more than six tricks, then the entries given.
CDDA TableWith(const std::vector<Entry>& entries)
{
    CDDA dda;
    // Six tricks is one short of the seven a one-level contract needs, so this base is complete
    // yet adds nothing to the list of makeable contracts.
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            dda.SetTricks(seat, strain, 6);
    // Applied on top of the base, so for a cell named twice the last entry wins.
    for (const Entry& e : entries)
        dda.SetTricks(e.seat, e.strain, e.tricks);
    return dda;
}

// The tables of the solver's oracle, by seat and strain.
std::vector<Tricks> OracleTables()
{
    std::vector<Tricks> tables;
    for (const CDdOracleDeal& deal : DdOracleDeals()) {
        // A fatal ASSERT needs a function that returns void, so a deal without a table is reported
        // here and the loop goes on.
        EXPECT_TRUE(deal.hasTable) << "line " << deal.line;
        Tricks t{};
        for (int seat = 0; seat < 4; ++seat)
            for (int strain = 0; strain < 5; ++strain)
                t[seat][strain] = deal.tricks[seat][strain];
        tables.push_back(t);
    }
    return tables;
}

// The DoubleDummyTricks value of a table, built here from the tag's definition:
// declarers N, S, E, W, each NT, S, H, D, C.
QString DoubleDummyTricksOf(const Tricks& t)
{
    QString text;
    // Base 16 keeps a count from 0 to 13 to a single lowercase digit, 10 as a and 13 as d, so a
    // full table gives exactly twenty characters. North's notrump comes first and West's clubs
    // last.
    for (int seat : {0, 2, 1, 3})
        for (int strain : {4, 0, 1, 2, 3})
            text += QString::number(t[seat][strain], 16);
    return text;
}

// The spec names the columns and becomes the tag's value; the cells follow as tokens, row after
// row. Tests that check QVF_MODIFIED clear it after this call, so that they see only what the
// method under test does.
void FillOptimumResultTable(CPBNGame& game, const QString& spec, const QStringList& cells)
{
    game.SetTag(TAG_OPTIMUMRESULTTABLE, spec);
    for (const QString& cell : cells)
        game.AddToken(TAG_OPTIMUMRESULTTABLE, cell);
}

QStringList TokenTexts(const CPBNGame& game, int tag)
{
    QStringList texts;
    for (int k = 0; k < game.GetTokenCount(tag); ++k)
        texts << game.GetToken(tag, k)->m_strText;
    return texts;
}

const QString kNbsp(QChar(0x00A0));

} // namespace

TEST(DDA, OracleTablesRoundTripThroughBothBoardForms)
{
    const std::vector<Tricks> tables = OracleTables();
    // The exact count keeps the loop below from passing on an empty or shortened oracle.
    ASSERT_EQ(tables.size(), 100u);
    for (const Tricks& t : tables) {
        CDDA dda;
        Fill(dda, t);
        ASSERT_TRUE(dda.IsComplete());
        const QString value = DoubleDummyTricksOf(t);
        EXPECT_EQ(dda.FormatTricks(), value);

        CDDA parsed;
        EXPECT_TRUE(parsed.ParseTricks(value));
        EXPECT_EQ(TricksOf(parsed), t) << value.toStdString();

        CPBNGame game;
        dda.WriteOptimumResultTable(game);
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMRESULTTABLE), QStringLiteral("Declarer;Denomination\\2R;Result\\2R"));
        const QStringList cells = TokenTexts(game, TAG_OPTIMUMRESULTTABLE);
        // Twenty rows of three cells, five rows to a declarer in the order N, S, E, W. Row 9
        // starts at cell 27 and is South's clubs; row 11 starts at cell 33 and is East's spades,
        // the second strain after notrump.
        ASSERT_EQ(cells.size(), 60);
        EXPECT_EQ(cells.mid(0, 3), (QStringList{"N", "NT", QString::number(t[0][4])}));
        EXPECT_EQ(cells.mid(27, 3), (QStringList{"S", "C", QString::number(t[2][3])}));
        EXPECT_EQ(cells.mid(33, 3), (QStringList{"E", "S", QString::number(t[1][0])}));
        EXPECT_EQ(cells.mid(57, 3), (QStringList{"W", "C", QString::number(t[3][3])}));

        CDDA read;
        // A value from before the read, which the board's entry for North's spades has to replace.
        read.SetTricks(0, 0, 1);
        EXPECT_TRUE(read.ReadOptimumResultTable(game));
        EXPECT_EQ(TricksOf(read), t) << value.toStdString();
    }
}

TEST(DDA, ParseTricks)
{
    // The rows are in index order, not in text order. In "9a8b7c6d54321076abcd" the first five
    // digits are North's NT, S, H, D, C: 9, 10, 8, 11, 7. South's five come next, then East's and
    // West's.
    const Tricks example = {{
        {10, 8, 11, 7, 9},     // North
        {2, 1, 0, 7, 3},       // East
        {6, 13, 5, 4, 12},     // South
        {10, 11, 12, 13, 6},   // West
    }};
    Tricks oneUnknown = example;
    // The third digit is North's hearts, the one position the bad-character cases below spoil.
    oneUnknown[0][1] = CDDA::UNKNOWN;
    Tricks allUnknown;
    for (auto& row : allUnknown)
        row.fill(CDDA::UNKNOWN);

    struct Case {
        const char* text;
        bool ok;
        Tricks expected;
    };
    // A bad character costs only its own entry: e and F would be 14 and 15, above the 13 tricks of
    // a deal, and a blank is no digit, yet the other nineteen counts are still read. A wrong
    // length, here 19, 21 or 0 characters, leaves nothing known. Either way the result is false.
    const Case cases[] = {
        {"9a8b7c6d54321076abcd", true, example},
        {"9A8B7C6D54321076ABCD", true, example},
        {"9aeb7c6d54321076abcd", false, oneUnknown},
        {"9aFb7c6d54321076abcd", false, oneUnknown},
        {"9a b7c6d54321076abcd", false, oneUnknown},
        {"9a8b7c6d54321076abc", false, allUnknown},
        {"9a8b7c6d54321076abcd0", false, allUnknown},
        {"", false, allUnknown},
    };
    for (const Case& c : cases) {
        // Starts from a complete table, so a six left over from before the parse would show up as
        // a wrong entry.
        CDDA dda = TableWith({});
        EXPECT_EQ(dda.ParseTricks(QString::fromLatin1(c.text)), c.ok) << c.text;
        EXPECT_EQ(TricksOf(dda), c.expected) << c.text;
        EXPECT_EQ(dda.IsComplete(), c.ok) << c.text;
        EXPECT_EQ(dda.FormatTricks(), c.ok ? QStringLiteral("9a8b7c6d54321076abcd") : QString()) << c.text;
    }
    // A digit outside ASCII is not a trick count.
    CDDA dda;
    // The text has the right length of twenty, so the failure comes from the last character alone,
    // a full-width digit one in the place of West's clubs.
    EXPECT_FALSE(dda.ParseTricks(QStringLiteral("9a8b7c6d54321076abc") + QChar(0xFF11)));
    EXPECT_EQ(dda.GetTricks(3, 3), CDDA::UNKNOWN);
}

TEST(DDA, UnknownEntriesAreNeverReadAsTricks)
{
    // With all entries known these two tens would give a 4 spade contract for North and South; the
    // one unknown notrump entry of West blanks the whole list.
    CDDA dda = TableWith({{0, 0, 10}, {2, 0, 10}});
    dda.SetTricks(3, 4, CDDA::UNKNOWN);
    EXPECT_FALSE(dda.IsComplete());
    EXPECT_EQ(dda.GetTricks(3, 4), CDDA::UNKNOWN);
    EXPECT_EQ(dda.FormatTricks(), QString());
    EXPECT_EQ(dda.GetMakeableContracts(), QString());

    // Out-of-range values are stored as unknown, not wrapped.
    dda.SetTricks(3, 4, 14);
    EXPECT_EQ(dda.GetTricks(3, 4), CDDA::UNKNOWN);
    dda.SetTricks(3, 4, -1);
    EXPECT_EQ(dda.GetTricks(3, 4), CDDA::UNKNOWN);
    // Reading with a seat or strain outside the table also answers UNKNOWN.
    EXPECT_EQ(dda.GetTricks(4, 0), CDDA::UNKNOWN);
    EXPECT_EQ(dda.GetTricks(0, -1), CDDA::UNKNOWN);

    // An incomplete table leaves the board's table as it was.
    CPBNGame game;
    FillOptimumResultTable(game, QStringLiteral("Declarer;Denomination;Result"), {"N", "S", "9"});
    // Cleared after the setup, so that the flag can only come back from the write that must not
    // happen.
    game.m_dwFlags &= ~QVF_MODIFIED;
    dda.WriteOptimumResultTable(game);
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMRESULTTABLE), QStringLiteral("Declarer;Denomination;Result"));
    EXPECT_EQ(TokenTexts(game, TAG_OPTIMUMRESULTTABLE), (QStringList{"N", "S", "9"}));
    EXPECT_FALSE(game.m_dwFlags & QVF_MODIFIED);

    CPBNGame empty;
    // A new table is wholly unknown, so a board without the tag must not gain an empty one.
    CDDA().WriteOptimumResultTable(empty);
    EXPECT_FALSE(empty.IsTagPresent(TAG_OPTIMUMRESULTTABLE));
    EXPECT_EQ(empty.GetTokenCount(TAG_OPTIMUMRESULTTABLE), 0);
}

TEST(DDA, WriteOptimumResultTableReplacesCellsAndSetsColumns)
{
    CPBNGame game;
    QStringList old;
    // Twenty-five rows are more than the twenty written, so old cells left at the end would make
    // the count exceed 60.
    for (int k = 0; k < 25; ++k)
        old << "W" << "C" << "1";
    FillOptimumResultTable(game, QStringLiteral("Declarer;Denomination;Result"), old);
    game.m_dwFlags &= ~QVF_MODIFIED;
    CDDA dda = TableWith({{0, 0, 10}});
    dda.WriteOptimumResultTable(game);
    EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);
    EXPECT_TRUE(game.IsTagPresent(TAG_OPTIMUMRESULTTABLE));
    const QStringList cells = TokenTexts(game, TAG_OPTIMUMRESULTTABLE);
    ASSERT_EQ(cells.size(), 60);
    EXPECT_EQ(cells.mid(0, 6), (QStringList{"N", "NT", "6", "N", "S", "10"}));
    EXPECT_EQ(cells.last(3), (QStringList{"W", "C", "6"}));

    CPBNTable table;
    ASSERT_TRUE(table.Attach(&game, TAG_OPTIMUMRESULTTABLE));
    // The \2R in the written spec right-aligns a column to two characters, which is why S and 6
    // get a blank in front while NT and 10 do not.
    EXPECT_TRUE(table.Format(0).startsWith(QStringLiteral("N NT  6\r\nN  S 10\r\n")));
}

TEST(DDA, ReadOptimumResultTable)
{
    const QString spec = QStringLiteral("Declarer;Denomination\\2R;Result\\2R");
    struct Case {
        const char* name;
        QString spec;
        QStringList cells;
        bool ok;
        std::vector<Entry> known;   // every other entry stays unknown
    };
    // The result tells only whether the three needed columns were found by their exact names. Rows
    // that can't be used are skipped without failing the read: in the bad rows 14 is out of range,
    // and 9x, a dash, a leading blank or a plus sign is not a plain number. An empty table is
    // therefore read successfully with every entry unknown.
    const Case cases[] = {
        {"plain rows", spec, {"N", "NT", "9", "E", "S", "13", "W", "C", "0"}, true, {{0, 4, 9}, {1, 0, 13}, {3, 3, 0}}},
        {"either case, first letter counts", spec, {"south", "hearts", "7", "w", "nt", "8", "East", "Diamonds", "07"}, true,
         {{2, 1, 7}, {3, 4, 8}, {1, 2, 7}}},
        {"bad rows skipped", spec,
         {"W", "C", "14", "W", "C", "9x", "X", "S", "5", "N", "X", "5", "-", "S", "5", "N", "S", "-", "N", "S", " 5", "S", "S", "+5",
          "E", "H", "4"},
         true, {{1, 1, 4}}},
        {"columns in another order", QStringLiteral("Result;Denomination;Declarer"), {"11", "D", "S"}, true, {{2, 2, 11}}},
        {"extra columns", QStringLiteral("Declarer;Contract;Denomination;Result"), {"N", "4S", "S", "10"}, true, {{0, 0, 10}}},
        {"no rows", spec, {}, true, {}},
        {"Result column missing", QStringLiteral("Declarer;Denomination"), {"N", "S", "10"}, false, {}},
        {"Declarer column missing", QStringLiteral("Seat;Denomination;Result"), {"N", "S", "10"}, false, {}},
        {"Denomination column missing", QStringLiteral("Declarer;Strain;Result"), {"N", "S", "10"}, false, {}},
        {"names are case-sensitive", QStringLiteral("declarer;Denomination;Result"), {"N", "S", "10"}, false, {}},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        FillOptimumResultTable(game, c.spec, c.cells);
        // The old entries must go even when the read fails: the cases with a missing column expect
        // an all unknown table, not the sixes set here.
        CDDA dda = TableWith({});
        EXPECT_EQ(dda.ReadOptimumResultTable(game), c.ok) << c.name;
        Tricks expected;
        for (auto& row : expected)
            row.fill(CDDA::UNKNOWN);
        for (const Entry& e : c.known)
            expected[e.seat][e.strain] = e.tricks;
        EXPECT_EQ(TricksOf(dda), expected) << c.name;
    }

    // Only the first 20 rows are read: a 21st row naming an entry is ignored.
    CPBNGame game;
    QStringList cells;
    // Twenty is the number of seat and strain pairs; repeated rows use up that allowance although
    // they fill one entry.
    for (int k = 0; k < 20; ++k)
        cells << "N" << "S" << "8";
    cells << "W" << "C" << "9";
    FillOptimumResultTable(game, spec, cells);
    CDDA dda;
    EXPECT_TRUE(dda.ReadOptimumResultTable(game));
    EXPECT_EQ(dda.GetTricks(0, 0), 8);
    EXPECT_EQ(dda.GetTricks(3, 3), CDDA::UNKNOWN);
}

TEST(DDA, MakeableContracts)
{
    // The values are the table's own indexes, so they can be used directly in an Entry.
    enum { N, E, S, W };
    enum { SP, HE, DI, CL, NT };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        QString expected;   // "_" stands for the no-break space
    };
    // The level is the tricks less six, and only a seat's highest level in a strain is listed.
    // Better scores come first: 4 spades and 4 hearts at 420 stand before 3NT and 5 diamonds at
    // 400, and equal scores go by strain from notrump down to clubs. Partners share an item only
    // when strain and level both match, so 10 and 9 tricks in spades stay apart as N and S.
    const Case cases[] = {
        {"nothing makeable", {}, ""},
        {"partners joined", {{N, SP, 10}, {S, SP, 10}}, "NS_4\\s"},
        {"east and west joined", {{W, SP, 10}, {E, SP, 10}}, "EW_4\\s"},
        {"one seat", {{E, NT, 9}}, "E_3N"},
        {"slam before game", {{W, DI, 11}, {N, HE, 12}}, "N_6\\h; W_5\\d"},
        {"grand slams", {{E, CL, 13}, {N, NT, 13}, {S, NT, 13}}, "NS_7N; E_7\\c"},
        {"partscores", {{N, CL, 7}, {E, SP, 8}, {W, DI, 7}}, "E_2\\s; W_1\\d; N_1\\c"},
        {"equal scores by strain", {{E, HE, 10}, {N, SP, 10}, {S, DI, 11}, {W, NT, 9}}, "N_4\\s; E_4\\h; W_3N; S_5\\d"},
        {"same contract, not partners", {{S, SP, 10}, {E, SP, 10}, {N, SP, 10}}, "NS_4\\s; E_4\\s"},
        {"south and west not joined", {{W, SP, 10}, {S, SP, 10}}, "S_4\\s; W_4\\s"},
        {"partners at different levels", {{N, SP, 10}, {S, SP, 9}}, "N_4\\s; S_3\\s"},
        {"every strain", {{N, SP, 7}, {N, HE, 7}, {N, DI, 7}, {N, CL, 7}, {N, NT, 7}}, "N_1N; N_1\\s; N_1\\h; N_1\\d; N_1\\c"},
    };
    for (const Case& c : cases) {
        const CDDA dda = TableWith(c.entries);
        QString expected = c.expected;
        // The placeholder keeps the invisible no-break space readable in the cases above.
        expected.replace(u'_', kNbsp);
        EXPECT_EQ(dda.GetMakeableContracts(), expected) << c.name;
    }

    // The first deal of the solver's oracle (TABLE 5 8 5 8 6 6 6 6 5 7 5 7 7 5 7 5 6 6 6 6).
    CDDA oracle;
    // The digits are the same deal reordered by declarer. East and West have 8 in spades and 7 in
    // diamonds, North and South 7 in clubs; hearts and notrump stop at six and give nothing.
    ASSERT_TRUE(oracle.ParseTricks(QStringLiteral("65657656576867568675")));
    EXPECT_EQ(oracle.GetMakeableContracts(), "EW" + kNbsp + "2\\s; EW" + kNbsp + "1\\d; NS" + kNbsp + "1\\c");
}

TEST(DDA, MakeableContractsTakeSeatLettersFromTheTranslations)
{
    // The translations are one shared object, so entries left by other code are cleared before the
    // test sets its own.
    CTranslate& translate = CTranslate::GetTranslate();
    translate.ClearTranslations();
    // South gets no translation and keeps the letter S; the others use the first character of
    // their translated name.
    const CDDA dda = TableWith({{3, 2, 11}, {1, 2, 11}, {0, 0, 10}, {2, 4, 9}});
    translate.SetTranslation(QStringLiteral("North"), QStringLiteral("Nord"));
    translate.SetTranslation(QStringLiteral("East"), QStringLiteral("Est"));
    translate.SetTranslation(QStringLiteral("West"), QString::fromUcs4(U"\U0001D54Eest"));
    const QString w = QString::fromUcs4(U"\U0001D54E");   // a letter outside the BMP stays whole
    EXPECT_EQ(dda.GetMakeableContracts(), "N" + kNbsp + "4\\s; S" + kNbsp + "3N; E" + w + kNbsp + "5\\d");

    // The text stays cached until the table changes.
    translate.ClearTranslations();
    EXPECT_EQ(dda.GetMakeableContracts(), "N" + kNbsp + "4\\s; S" + kNbsp + "3N; E" + w + kNbsp + "5\\d");
    CDDA copy = dda;
    // Changing an entry drops the cached text, and the new one is built with the translations now
    // cleared: West is W again, and South's 3NT has gone with its ninth trick.
    copy.SetTricks(2, 4, 6);
    EXPECT_EQ(copy.GetMakeableContracts(), "N" + kNbsp + "4\\s; EW" + kNbsp + "5\\d");
}

TEST(DDA, RotateMovesRowsClockwise)
{
    for (const Tricks& t : OracleTables()) {
        CDDA dda;
        Fill(dda, t);
        dda.Rotate();
        // Each row moves one seat on and West's wraps round to North, so two turns bring North's
        // row to South and four restore the table.
        for (int seat = 0; seat < 4; ++seat)
            for (int strain = 0; strain < 5; ++strain)
                EXPECT_EQ(dda.GetTricks((seat + 1) % 4, strain), t[seat][strain]);
        dda.Rotate();
        EXPECT_EQ(TricksOf(dda)[2], t[0]);   // North's row now belongs to South
        dda.Rotate();
        dda.Rotate();
        EXPECT_EQ(TricksOf(dda), t);
    }

    // Unknown entries move with their rows, and the cached text is redone.
    CDDA dda = TableWith({{0, 0, 10}, {2, 0, 10}});
    // Asked for before the turn on purpose, so that a text is already cached and a stale one would
    // be noticed.
    EXPECT_EQ(dda.GetMakeableContracts(), "NS" + kNbsp + "4\\s");
    dda.Rotate();
    EXPECT_EQ(dda.GetMakeableContracts(), "EW" + kNbsp + "4\\s");
    // West's unknown hearts wrap round to North, and West takes over South's six.
    dda.SetTricks(3, 1, CDDA::UNKNOWN);
    dda.Rotate();
    EXPECT_EQ(dda.GetTricks(0, 1), CDDA::UNKNOWN);
    EXPECT_EQ(dda.GetTricks(3, 1), 6);
    EXPECT_EQ(dda.GetMakeableContracts(), QString());
}

TEST(DDA, ClearForgetsEverything)
{
    CDDA dda = TableWith({{0, 0, 10}});
    // Fills the cache first, so that the empty text expected after Clear can't come from a list
    // that was never built.
    ASSERT_FALSE(dda.GetMakeableContracts().isEmpty());
    dda.Clear();
    EXPECT_FALSE(dda.IsComplete());
    Tricks allUnknown;
    for (auto& row : allUnknown)
        row.fill(CDDA::UNKNOWN);
    EXPECT_EQ(TricksOf(dda), allUnknown);
    EXPECT_EQ(dda.GetMakeableContracts(), QString());
    EXPECT_EQ(TricksOf(CDDA()), allUnknown);
}
