// The built program imports score data in batch runs: /acbl with the real
// club session database, /bws with a report, and the failures that end a
// run with exit code 1.

#include "AppTestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/PBNTable.h"

#include "TestProcess.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the program without a display in a home of its own.
int RunQuorvel(const QTemporaryDir& dir, const QStringList& args, QString* err = nullptr)
{
    return RunIsolatedProgram(QStringLiteral(QV_QUORVEL_PATH), dir, args, 180000, err);
}

// The score-table rows of a board, cell by cell.
std::vector<QStringList> TableRows(CPBNGame* game)
{
    CPBNTable table;
    table.Attach(game, TAG_SCORETABLE);
    // At least one column is assumed, because with a width of 0 the product r * columns would stay
    // 0 and the loop below would not end on a game that has tokens.
    const int columns = std::max<int>(static_cast<int>(table.m_columns.size()), 1);
    std::vector<QStringList> rows;
    // A row counts as soon as its first cell exists. With 13 columns and 27 tokens, rows start at
    // tokens 0, 13 and 26, so an incomplete last row shows up as a third row instead of being
    // lost.
    for (int r = 0; r * columns < game->GetTokenCount(TAG_SCORETABLE); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(table.GetCell(r, c));
        rows.push_back(cells);
    }
    return rows;
}

// Takes the first row whose second cell is the given pair number. Where two sections share a
// number, the earlier row wins. With no match the list is empty, so a comparison with the expected
// cells fails cleanly.
QStringList RowOf(CPBNGame* game, const QString& pairNS)
{
    for (const QStringList& row : TableRows(game)) {
        if (row.value(1) == pairNS)
            return row;
    }
    return {};
}

void WriteText(const QString& path, const QByteArray& bytes)
{
    // A failed open ends this helper but not the test that called it. The file closes when the
    // function returns, so the bytes are on disk before the program starts.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(ScoreImportEndToEnd, ClubSessionDatabaseIntoANewDocument)
{
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/club.pbn");
    QString err;
    ASSERT_EQ(RunQuorvel(dir, {"/noui", "/acbl", TestDataPath(QStringLiteral("bws/club-session.bws")), "/save", out}, &err), 0)
        << err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(out));
    ASSERT_EQ(doc.GetGameCount(), 27);
    // The database alone gives boards 1 to 27 with no recap in front, so game i holds board i + 1.
    for (int i = 0; i < 27; ++i) {
        EXPECT_EQ(doc.GetGame(i)->GetTagValue(TAG_BOARD), QString::number(i + 1));
        EXPECT_EQ(TableRows(doc.GetGame(i)).size(), 11u) << i;
    }
    // East makes 11 tricks in 3NT: 100 for the contract, 300 for a game not vulnerable and 60 for
    // two overtricks give 460, in the cell for East-West. The two cells after it stay empty, since
    // no report supplies them.
    EXPECT_EQ(RowOf(doc.GetGame(0), QStringLiteral("1")),
              (QStringList{"A", "1", "1", "3NT", "E", "", "11", "", "460", "", "", "Vondera-Silberman", "Batcheller-Yeh"}));
    // Cells 3 to 8 of board 22, where East-West are vulnerable. 1C redoubled with 10 tricks scores
    // 80 + 50 + 100 and three overtricks at 400, which is 1430.
    EXPECT_EQ(RowOf(doc.GetGame(21), QStringLiteral("3")).mid(3, 6), (QStringList{"1CXX", "E", "", "10", "", "1430"}));
}

TEST(ScoreImportEndToEnd, ReportCompletedFromTheDatabaseNamedByBws)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/copy.bws");
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("bws/club-session.bws")), copy));
    const QString report = dir.path() + QStringLiteral("/report.txt");
    // The report line has the score, the matchpoints and the names, but no contract, declarer or
    // tricks. The position of 460 under E-W makes it an East-West score.
    WriteText(report, "Club Pairs\r\n\r\nRESULTS OF BOARD 1\r\n"
                      "   N-S   E-W    N-S    E-W\r\n"
                      "         460   2.5    7.5    1-Vondera-Silberman vs 1-Batcheller-Yeh\r\n"
                      "------------------------------------------------------------\r\n");
    const QString out = dir.path() + QStringLiteral("/report.pbn");
    QString err;
    ASSERT_EQ(RunQuorvel(dir, {"/noui", "/bws", copy, "/acbl", report, "/save", out}, &err), 0) << err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(out));
    // The report decides which boards appear: the recap and board 1, although the database holds
    // 27 boards.
    ASSERT_EQ(doc.GetGameCount(), 2);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("Recap"));
    ASSERT_EQ(TableRows(doc.GetGame(1)).size(), 1u);
    // 3NT, E and 11 can come only from the database, 2.5 and 7.5 only from the report, so this row
    // proves that the two were joined.
    EXPECT_EQ(RowOf(doc.GetGame(1), QStringLiteral("1")),
              (QStringList{"A", "1", "1", "3NT", "E", "", "11", "", "460", "2.5", "7.5", "Vondera-Silberman", "Batcheller-Yeh"}));
}

TEST(ScoreImportEndToEnd, UnreadableSourcesFailTheRun)
{
    QTemporaryDir dir;
    QByteArray damaged = ReadWholeFile(TestDataPath(QStringLiteral("bws/club-session.bws")));
    // Overwrites the start with as many zero bytes, so the file keeps its data further on and
    // differs from the empty one.
    damaged.replace(0, 4096, QByteArray(4096, '\0'));
    WriteText(dir.path() + QStringLiteral("/zeroed.bws"), damaged);
    WriteText(dir.path() + QStringLiteral("/empty.bws"), QByteArray());
    // The two missing names are never created. They cover both a database and a text report as the
    // source.
    for (const char* name : {"missing.bws", "zeroed.bws", "empty.bws", "missing.txt"}) {
        const QString out = dir.path() + QStringLiteral("/out.pbn");
        QString err;
        EXPECT_EQ(RunQuorvel(dir, {"/noui", "/acbl", dir.path() + u'/' + QString::fromLatin1(name), "/save", out}, &err), 1)
            << name << "\n" << err.toStdString();
        // The four runs share one output path, so a file left by one of them would also fail the
        // runs after it.
        EXPECT_FALSE(QFile::exists(out)) << name;
    }
}

// A report of two sections, split into one board per section and number.
TEST(ScoreImportEndToEnd, TwoSectionReportSplitBySection)
{
    QTemporaryDir dir;
    const QString report = dir.path() + QStringLiteral("/two.txt");
    // Board 1 has two results from section A and one from B; board 2 has one from B alone.
    // Splitting must therefore not produce a board 2 for section A.
    WriteText(report, "Spring Pairs\n\nRESULTS OF BOARD 1\n"
                      "   N-S   E-W    N-S    E-W\n"
                      "   420         1      0      A1-Ames-Bell vs A2-Cole-Dunn\n"
                      "         100   0      1      B1-Eddy-Ford vs B2-Gray-Hall\n"
                      "   400         0      1      A3-Ives-Jolt vs A4-Kim-Lowe\n"
                      "----------\n\nRESULTS OF BOARD 2\n"
                      "   N-S   E-W    N-S    E-W\n"
                      "   110         1      0      B3-Moss-Nash vs B4-Orr-Pike\n"
                      "----------\n");
    const QString out = dir.path() + QStringLiteral("/two.pbn");
    QString err;
    ASSERT_EQ(RunQuorvel(dir, {"/noui", "/acbl", report, "/split", "/save", out}, &err), 0) << err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(out));
    // Recap, board 1 of A and of B, board 2 of B.
    ASSERT_EQ(doc.GetGameCount(), 4);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("Recap"));
    QStringList boards;
    for (int i = 1; i < doc.GetGameCount(); ++i) {
        CPBNGame* game = doc.GetGame(i);
        QStringList sections;
        for (const QStringList& row : TableRows(game))
            sections.append(row.value(0));
        sections.removeDuplicates();
        // One section must remain after the duplicates go, and it must match the game's tag. Rows
        // A and A pass as A; a mixed or empty table fails.
        EXPECT_EQ(sections, QStringList{game->GetTagValue(TAG_SECTION)}) << i;
        boards.append(game->GetTagValue(TAG_BOARD) + game->GetTagValue(TAG_SECTION) + u':'
                      + QString::number(TableRows(game).size()));
    }
    // Sorting leaves the order of the games out of this comparison. Board 1 of section A with its
    // two rows reads 1A:2.
    boards.sort();
    EXPECT_EQ(boards, (QStringList{"1A:2", "1B:1", "2B:1"}));
    // This check does depend on order: the section A board comes directly after the recap.
    EXPECT_EQ(RowOf(doc.GetGame(1), QStringLiteral("1")).value(0), QStringLiteral("A"));
}
