/*
 * Checks how the flat token list behind a game tag is read, changed and written as a table. The
 * tests put a column specification in the tag's value and cells in its tokens, then call Attach,
 * which takes the columns from the tag; cell access and Format work from those columns, so Attach
 * comes first. A cell's token number is row times column count plus column, and without columns
 * the table counts as one column wide. Later tests pass formatted text through the lexer and
 * compare the helpers that write commentary in braces or as line comments.
 */
#include "model/Lex.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The expected result for one parsed column. A width of 0 stands for a specification that gives
// none, and right is true where an R or r was found after the backslash.
struct ColumnSpec {
    const char* name;
    int width;
    bool right;
};

// A board whose tag holds the given column specification and cells.
void FillTable(CPBNGame& game, int tag, const QString& spec, std::initializer_list<QString> cells)
{
    // Setting the tag is enough to make it exist, so an empty cell list gives a tag that is
    // present but has no cells, a state Attach tells apart from a missing tag.
    game.SetTag(tag, spec);
    for (const QString& cell : cells)
        game.AddToken(tag, cell);
}

} // namespace

TEST(PBNTable, ColumnSpecifications)
{
    struct Case {
        const char* spec;
        std::vector<ColumnSpec> columns;
    };
    // Spaces before a name are dropped and those after it kept. Once R is read the column is
    // finished, so in "A\5Rx;B" the x leads to an extra unnamed column, while in "A\5xR" the x is
    // passed over and R still counts. Digits keep adding up across a second backslash, so "\1\2"
    // gives 12, and a number too large for int stops at INT_MAX. Two semicolons in a row leave an
    // empty column between them, but a blank specification gives none.
    const Case cases[] = {
        {"Rank\\2R;PairId\\2R;Names\\40;Score\\5R",
         {{"Rank", 2, true}, {"PairId", 2, true}, {"Names", 40, false}, {"Score", 5, true}}},
        {"Score\\6R", {{"Score", 6, true}}},
        {" Score \\6r", {{"Score ", 6, true}}},
        {"A\\5Rx;B", {{"A", 5, true}, {"", 0, false}, {"B", 0, false}}},
        {"A\\5xR", {{"A", 5, true}}},
        {"", {}},
        {"   ", {}},
        {"A;;B", {{"A", 0, false}, {"", 0, false}, {"B", 0, false}}},
        {"\\3;Two Words\\1\\2", {{"", 3, false}, {"Two Words", 12, false}}},
        {"Wide\\99999999999999", {{"Wide", INT_MAX, false}}},
    };
    for (const Case& c : cases) {
        CPBNTable table;
        EXPECT_TRUE(table.ParseColumns(QString::fromUtf8(c.spec)));
        // A wrong column count must stop the test here, because the loop below indexes m_columns
        // by the expected size.
        ASSERT_EQ(table.m_columns.size(), c.columns.size()) << c.spec;
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            EXPECT_EQ(table.m_columns[k].m_strName, QString::fromUtf8(c.columns[k].name)) << c.spec;
            EXPECT_EQ(table.m_columns[k].m_nWidth, c.columns[k].width) << c.spec;
            EXPECT_EQ(table.m_columns[k].m_bRight, c.columns[k].right) << c.spec;
        }
    }
    // Names are matched with regard to case: the result is the zero-based column index, or -1 when
    // no name is equal.
    CPBNTable table;
    table.ParseColumns(QStringLiteral("Names\\40;Score"));
    EXPECT_EQ(table.FindColumn(QStringLiteral("Score")), 1);
    EXPECT_EQ(table.FindColumn(QStringLiteral("score")), -1);
}

TEST(PBNTable, AttachReadsColumnsOrMakesFourForSections)
{
    CPBNGame game;
    CPBNTable table;
    EXPECT_FALSE(table.Attach(nullptr, TAG_SCORETABLE));
    EXPECT_FALSE(table.Attach(&game, TAG_SCORETABLE));   // no such tag
    // A false result does not mean that nothing was read: the two columns are parsed although the
    // tag has no cells yet. Other tests rely on this when they attach first and add cells through
    // SetCell.
    FillTable(game, TAG_SCORETABLE, QStringLiteral("A;B"), {});
    EXPECT_FALSE(table.Attach(&game, TAG_SCORETABLE));   // no cells
    EXPECT_EQ(table.m_columns.size(), 2u);
    game.AddToken(TAG_SCORETABLE, QStringLiteral("1"));
    EXPECT_TRUE(table.Attach(&game, TAG_SCORETABLE));
    // For a section such as the auction, the tag's value is not a column specification. "N" would
    // parse as one column, yet the table gets four, one for each call in a round.
    FillTable(game, TAG_AUCTION, QStringLiteral("N"), {QStringLiteral("1S")});
    EXPECT_TRUE(table.Attach(&game, TAG_AUCTION));
    EXPECT_EQ(table.m_columns.size(), 4u);
    EXPECT_EQ(table.m_nTag, TAG_AUCTION);
}

TEST(PBNTable, CellsByRowAndColumn)
{
    CPBNGame game;
    FillTable(game, TAG_SCORETABLE, QStringLiteral("A;B;C"), {});
    CPBNTable table;
    table.Attach(&game, TAG_SCORETABLE);
    // With three columns, row 1 and column 2 give token 1 * 3 + 2 = 5, so the list grows to six
    // tokens and the gaps are filled with "-". SetCell returns the text as stored, trimmed at both
    // ends.
    EXPECT_EQ(table.SetCell(1, 2, QStringLiteral("  x y \t")), QStringLiteral("x y"));
    EXPECT_EQ(game.GetTokenCount(TAG_SCORETABLE), 6);
    EXPECT_EQ(table.GetCell(1, 2), QStringLiteral("x y"));
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 0)->m_strText, QStringLiteral("-"));
    EXPECT_TRUE(table.GetCell(0, 0).isEmpty());
    // A blank text is stored as "-", which GetCell reads back as empty. This keeps the cell's
    // place in the token list, so later cells do not shift.
    EXPECT_EQ(table.SetCell(0, 1, QStringLiteral("  ")), QStringLiteral("-"));
    EXPECT_TRUE(table.GetCell(0, 1).isEmpty());
    EXPECT_TRUE(table.ColumnHasData(2));
    // Column 1 holds tokens 1 and 4, both "-", and such placeholders do not count as data.
    EXPECT_FALSE(table.ColumnHasData(1));

    // Cells outside the columns or beyond the largest token number are not there.
    for (auto [row, column] : {std::pair{0, 3}, {0, -1}, {-1, 0}, {INT_MAX, 2}, {2, 0}}) {
        EXPECT_TRUE(table.GetCell(row, column).isEmpty()) << row << "," << column;
        // Row 2 is merely past the last token, so reading it gives nothing but writing it would
        // extend the table; -1 is used instead to keep this a refused write. INT_MAX * 3 + 2 does
        // not fit in an int, so that row must be turned down before a token number is used.
        EXPECT_TRUE(table.SetCell(row == 2 ? -1 : row, column, QStringLiteral("z")).isEmpty()) << row << "," << column;
    }
    EXPECT_FALSE(table.ColumnHasData(3));
    EXPECT_FALSE(table.ColumnHasData(-1));
    // Refused writes return an empty string and leave no filler tokens behind.
    EXPECT_EQ(game.GetTokenCount(TAG_SCORETABLE), 6);

    // Without columns the table is one column wide.
    CPBNGame plain;
    FillTable(plain, TAG_SCORETABLE, QString(), {QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("c")});
    CPBNTable single;
    single.Attach(&plain, TAG_SCORETABLE);
    EXPECT_EQ(single.GetCell(2, 0), QStringLiteral("c"));
    EXPECT_TRUE(single.GetCell(0, 2).isEmpty());
    EXPECT_TRUE(single.ColumnHasData(0));
    EXPECT_FALSE(single.ColumnHasData(1));
}

TEST(PBNTable, FormatTables)
{
    struct Case {
        const char* name;
        QString spec;
        std::vector<QString> cells;
        QString text;
    };
    // Every cell is padded, even the last in a row, and a space separates neighbours. Text wider
    // than its column is written whole, and a short last row ends after its last cell. For N\8 and
    // S\3R, the quoted "a b" takes 5 characters, so 3 spaces of padding, 1 separator and 2 spaces
    // before the right-aligned 1 make 6. When quoting, an escape already present is kept, but a
    // bare quote or an unpaired final backslash gains one, or the closing quote would be escaped.
    const Case cases[] = {
        {"padding by alignment", QStringLiteral("A\\2R;B\\5"), {"1", "ab"}, QStringLiteral(" 1 ab   \r\n")},
        {"rows and a short last row", QStringLiteral("A\\2R;B\\3"), {"1", "x", "10", "yyyy", "3"},
         QStringLiteral(" 1 x  \r\n10 yyyy\r\n 3\r\n")},
        {"no columns: one cell a line", QString(), {"a", "b"}, QStringLiteral("a\r\nb\r\n")},
        {"quotes count toward the width", QStringLiteral("N\\8;S\\3R"), {"a b", "1"}, QStringLiteral("\"a b\"      1\r\n")},
        {"empty cell", QStringLiteral("A;B"), {"", "-"}, QStringLiteral("- -\r\n")},
        {"quoting", QStringLiteral("A"),
         {"Smith John", "T\u00f8nnessen", "a]b", "50%", "[x", "x;y", "{c}", "3/4", "a\"b", "a\\\"b", "x\\", "a b\\",
          "a b\\\\", "tab\there"},
         QStringLiteral("\"Smith John\"\r\n\"T\u00f8nnessen\"\r\n\"a]b\"\r\n\"50%\"\r\n\"[x\"\r\n\"x;y\"\r\n"
                        "\"{c}\"\r\n3/4\r\n\"a\\\"b\"\r\n\"a\\\"b\"\r\nx\\\r\n\"a b\\\\\"\r\n\"a b\\\\\"\r\n"
                        "\"tab\there\"\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        game.SetTag(TAG_SCORETABLE, c.spec);
        for (const QString& cell : c.cells)
            game.AddToken(TAG_SCORETABLE, cell);
        CPBNTable table;
        table.Attach(&game, TAG_SCORETABLE);
        EXPECT_EQ(table.Format(0), c.text);
    }
}

TEST(PBNTable, FormatCapsHugeWidths)
{
    CPBNGame game;
    FillTable(game, TAG_SCORETABLE, QStringLiteral("Wide\\999999999R;B"), {QStringLiteral("x"), QStringLiteral("y")});
    CPBNTable table;
    table.Attach(&game, TAG_SCORETABLE);
    // The cap applies to the padding written by Format, not to the parsed width or the tag's
    // value, which both keep the large number.
    EXPECT_EQ(table.m_columns[0].m_nWidth, 999999999);
    const QString text = table.Format(0);
    EXPECT_EQ(text, QString(CPBNTable::MAX_PADDED_WIDTH - 1, u' ') + QStringLiteral("x y\r\n"));
    EXPECT_EQ(game.GetTagValue(TAG_SCORETABLE), QStringLiteral("Wide\\999999999R;B"));
}

TEST(PBNTable, FormatSectionsWithAnnotationsNotesAndCommentary)
{
    // Builds a fresh game for each call, so annotations from one case cannot reach the next. The
    // decorate step runs after the calls are added because it addresses them by token number.
    const auto section = [](int tag, std::initializer_list<const char*> calls, auto&& decorate, unsigned flags) {
        CPBNGame game;
        game.SetTag(tag, QStringLiteral("N"));
        for (const char* call : calls)
            game.AddToken(tag, QString::fromUtf8(call));
        decorate(game);
        CPBNTable table;
        table.Attach(&game, tag);
        return table.Format(flags);
    };
    const auto plain = [](CPBNGame&) {};
    EXPECT_EQ(section(TAG_AUCTION, {"1S", "Pass", "2H", "Pass", "Pass", "Pass"}, plain, 0),
              QStringLiteral("1S Pass 2H Pass\r\nPass Pass\r\n"));
    // Exactly four calls fill one line, and no empty line follows.
    EXPECT_EQ(section(TAG_AUCTION, {"1S", "Pass", "2H", "Pass"}, plain, 0), QStringLiteral("1S Pass 2H Pass\r\n"));

    // NAGs are added as 20 then 1 but written in ascending order, after the note reference. With
    // flag 1, NAGs 1 and 5 become the suffixes ! and !? directly on the call, ahead of the note,
    // while 20 has no suffix here and stays $20.
    const auto annotated = [](CPBNGame& game) {
        game.SetTokenNoteRef(TAG_AUCTION, 0, QStringLiteral("1"));
        game.AddTokenNag(TAG_AUCTION, 0, 20);
        game.AddTokenNag(TAG_AUCTION, 0, 1);
        game.AddTokenNag(TAG_AUCTION, 2, 5);
    };
    EXPECT_EQ(section(TAG_AUCTION, {"1C", "Pass", "1H", "X"}, annotated, 0),
              QStringLiteral("1C =1= $1 $20 Pass 1H $5 X\r\n"));
    EXPECT_EQ(section(TAG_AUCTION, {"1C", "Pass", "1H", "X"}, annotated, 1),
              QStringLiteral("1C! =1= $20 Pass 1H!? X\r\n"));

    // Commentary ends the line and the count of four starts again.
    const auto commented = [](CPBNGame& game) {
        game.GetToken(TAG_PLAY, 1, false)->m_strCommentary = QStringLiteral("good");
        game.GetToken(TAG_PLAY, 3, false)->m_strCommentary = QStringLiteral("line \r");
        game.GetToken(TAG_PLAY, 3, false)->m_dwFlags = TF_LINE_COMMENT;
        game.GetToken(TAG_PLAY, 4, false)->m_strCommentary = QStringLiteral("two\r\nlines");
        game.GetToken(TAG_PLAY, 4, false)->m_dwFlags = TF_LINE_COMMENT;
    };
    EXPECT_EQ(section(TAG_PLAY, {"SA", "S2", "S3", "S4", "HA", "H2", "H3", "H4", "H5"}, commented, 0),
              QStringLiteral("SA S2 {good}\r\nS3 S4 ;line\r\nHA {two\r\nlines}\r\nH2 H3 H4 H5\r\n"));

    // Table cells keep their commentary too; padding follows the real column.
    CPBNGame game;
    // Unlike in a section, a comment here breaks the line without starting a new row: 2 still gets
    // the width of column B, and the row ends after 3 in column C.
    FillTable(game, TAG_SCORETABLE, QStringLiteral("A\\3;B\\3;C"),
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    game.GetToken(TAG_SCORETABLE, 0, false)->m_strCommentary = QStringLiteral("first");
    CPBNTable table;
    table.Attach(&game, TAG_SCORETABLE);
    EXPECT_EQ(table.Format(0), QStringLiteral("1   {first}\r\n2   3\r\n4  \r\n"));
}

// A cell written by Format and read back by the lexer in relaxed mode comes
// back as the same cell, in the escaped form the reader keeps.
TEST(PBNTable, CellsSurviveFormatAndLexer)
{
    struct Case {
        QString cell;
        QString readBack;
    };
    const Case cases[] = {
        {QStringLiteral("T\u00f8nnessen"), QStringLiteral("T\u00f8nnessen")},
        {QStringLiteral("50%"), QStringLiteral("50%")},
        {QStringLiteral("[x]"), QStringLiteral("[x]")},
        {QStringLiteral("a]b"), QStringLiteral("a]b")},
        {QStringLiteral("say \\\"hi\\\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
        {QStringLiteral("x\\"), QStringLiteral("x\\")},
        {QStringLiteral("a b\\"), QStringLiteral("a b\\\\")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("{c};d"), QStringLiteral("{c};d")},
        {QStringLiteral("Smith, John"), QStringLiteral("Smith, John")},
        {QStringLiteral("3/4"), QStringLiteral("3/4")},
    };
    for (const QString& spec : {QStringLiteral("Name\\12;Score\\4R"), QString()}) {
        CPBNGame game;
        game.SetTag(TAG_SCORETABLE, spec);
        CPBNTable table;
        table.Attach(&game, TAG_SCORETABLE);
        // At least 1, since it divides the cell number below. With two columns, case 7 goes to row
        // 3, column 1; without columns it goes to row 7, column 0.
        const int columns = static_cast<int>(std::max<std::size_t>(1, table.m_columns.size()));
        int k = 0;
        for (const Case& c : cases) {
            table.SetCell(k / columns, k % columns, c.cell);
            ++k;
        }
        const QString text = table.Format(0);

        CPBNGame back;
        back.SetTag(TAG_SCORETABLE, spec);
        CLex lex(CLex::modePbn, text);
        lex.SetRelaxedWords(true);
        for (int kind = lex.GetToken(); kind != CLex::kindEnd; kind = lex.GetToken()) {
            // Brackets, braces and semicolons inside cells must stay within quotes; read as
            // special characters or comments, they would no longer be part of a cell.
            ASSERT_NE(kind, CLex::kindSpecial) << text.toStdString();
            ASSERT_NE(kind, CLex::kindComment) << text.toStdString();
            if (kind == CLex::kindToken)
                back.AddToken(TAG_SCORETABLE, lex.Token().toString());
        }
        CPBNTable reread;
        reread.Attach(&back, TAG_SCORETABLE);
        // Equal counts show that no cell was split at a blank or lost, which would shift every
        // later comparison.
        ASSERT_EQ(back.GetTokenCount(TAG_SCORETABLE), static_cast<int>(std::size(cases))) << text.toStdString();
        k = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(reread.GetCell(k / columns, k % columns), c.readBack) << text.toStdString();
            ++k;
        }
        // What was read back is written the same way again.
        EXPECT_EQ(reread.Format(0), text);
    }
}

// Braces hold a text unless an unescaped '}' or a final backslash is in it,
// wherever it stands among the characters taken four at a time.
TEST(PBNTable, BracesHoldTheTextUnlessABraceOrFinalBackslash)
{
    // Braces and backslashes are placed at the start, at the end and on both sides of the border
    // between groups of four, as well as in the remainder. In "abc\}efgh" the backslash ends one
    // group and escapes the brace that opens the next. Two backslashes escape each other, so a
    // brace after them counts as unescaped. The last text has characters whose bytes equal those
    // of } and \, or whose codes lie right beside them, and none of these may match.
    const struct {
        const char16_t* text;
        bool fits;
    } cases[] = {
        {u"", true},
        {u"abcdefgh", true},
        {u"}", false},
        {u"}bcdefgh", false},
        {u"abc}efgh", false},
        {u"abcd}fgh", false},
        {u"abcdefg}", false},
        {u"abcdefghi}", false},
        {u"abcd\\}fgh", true},
        {u"abc\\}efgh", true},
        {u"abcdefg\\", false},
        {u"abcdefgh\\", false},
        {u"abc\\\\}", false},
        {u"abcdefgh\\\\", true},
        {u"\u7d7d\u5c5c\u007c\u005d", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsInBraces(QStringView(c.text)), c.fits) << QString::fromUtf16(c.text).toStdString();
}

// Commentary written without making its pieces reads as the pieces would:
// one line or many, in braces or as line comments.
TEST(PBNTable, CommentaryWrittenAsItsPieces)
{
    // The texts cover what decides the form: line breaks, a brace that would close the comment
    // early, the same brace escaped, a final backslash that would escape the closing brace, and
    // blanks or empty lines at the ends.
    const QString texts[] = {
        QStringLiteral("plain words"), QStringLiteral("two\nlines"), QStringLiteral("two\r\nlines \r"),
        QStringLiteral("a}b"), QStringLiteral("x\\}y"), QStringLiteral("end\\"),
        QStringLiteral("first line\nsecond } line"), QStringLiteral("trailing   "), QStringLiteral("\n\nafter empty"),
    };
    for (const QString& text : texts) {
        for (bool lineComment : {false, true}) {
            std::u16string expected;
            bool spaceBefore = true;
            // Builds the expected text by hand. The form is taken from each piece rather than from
            // the requested lineComment, since a piece need not have the form asked for. One space
            // goes before the first piece only; later pieces start on a new line.
            for (const CCommentPiece& piece : CommentaryPieces(text, lineComment)) {
                if (spaceBefore)
                    expected += u' ';
                spaceBefore = false;
                expected += piece.lineComment ? u';' : u'{';
                expected += piece.text.toStdU16String();
                if (!piece.lineComment)
                    expected += u'}';
                expected += u"\r\n";
            }
            std::u16string out;
            AppendCommentaryComments(out, text, lineComment, true);
            EXPECT_EQ(QString::fromStdU16String(out), QString::fromStdU16String(expected))
                << text.toStdString() << (lineComment ? " as a line comment" : "");
        }
    }
}
