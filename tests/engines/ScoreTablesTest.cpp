#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/ScoreTables.h"
#include "model/PBNTable.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <random>

namespace {

const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// A board with the standard score table; rows are written as they stand.
QString ScoreBoard(const QString& number, const QString& section, const QStringList& rows,
                   const QString& spec = ScoreTableColumnSpec(), const QString& deal = QLatin1String(kDeal))
{
    QString text = QStringLiteral("[Board \"%1\"]\r\n").arg(number);
    if (!section.isEmpty())
        text += QStringLiteral("[Section \"%1\"]\r\n").arg(section);
    text += QStringLiteral("[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n");
    if (!deal.isEmpty())
        text += QStringLiteral("[Deal \"%1\"]\r\n[DoubleDummyTricks \"88995544330022114444bbbb\"]\r\n").arg(deal);
    text += QStringLiteral("[ScoreTable \"%1\"]\r\n").arg(spec);
    for (const QString& row : rows)
        text += row + QStringLiteral("\r\n");
    return text;
}

// A standard row: section, NS pair, NS score, EW score, NS matchpoints.
QString Row(const char* section, const char* pair, const char* scoreNS, const char* scoreEW, const char* mp)
{
    return QStringLiteral("%1 %2 9 4S N HT 10 %3 %4 %5 - - -")
        .arg(QLatin1String(section), QLatin1String(pair), QLatin1String(scoreNS), QLatin1String(scoreEW),
             QLatin1String(mp));
}

class ScoreTablesTest : public ::testing::Test
{
protected:
    ScoreTablesTest() { QFile::remove(CProfile::GetFilePath()); }
    ~ScoreTablesTest() override { QFile::remove(CProfile::GetFilePath()); }

    void Load(const QStringList& boards, int current = 0)
    {
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n") + boards.join(QStringLiteral("\r\n")),
                              QStringLiteral("scores.pbn"));
        m_doc.SetCurrentBoard(current, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    // The rows of a board's table as "section pair" (or another column pair).
    QStringList Rows(int board, int first = STC_SECTION, int second = STC_PAIRID_NS)
    {
        const CScoreTableColumns columns(m_doc.GetTagValue(TAG_SCORETABLE, board));
        const int n = columns.Count();
        const int count = m_doc.GetGame(board)->GetTokenCount(TAG_SCORETABLE);
        QStringList rows;
        for (int r = 0; r * n < count; ++r) {
            const QString a = first >= 0 ? m_doc.GetGame(board)->GetToken(TAG_SCORETABLE, r * n + columns[first])->m_strText : QString();
            rows.append(a + u' ' + m_doc.GetGame(board)->GetToken(TAG_SCORETABLE, r * n + columns[second])->m_strText);
        }
        return rows;
    }
    QString Text()
    {
        std::vector<CGameData> data;
        return m_doc.GetNewPbnText(data);
    }

    CFixedWriterClock m_clock;
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CEngines m_engines;
    ScopedEngineServices m_enginesScope{m_engines};
    CQuorvelDoc m_doc;
};

// ---- Columns ----------------------------------------------------------------

TEST(ScoreTableColumns, KnownNamesExactlyAfterOneOrderMark)
{
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"Section", 0},    {"PairId_NS", 1},  {"PairId_EW", 2}, {"Contract", 3},   {"Declarer", 4},
        {"Lead", 5},       {"Result", 6},     {"Score_NS", 7},  {"Score_EW", 8},   {"MP_NS", 9},
        {"MP_EW", 10},     {"Names_NS", 11},  {"Names_EW", 12}, {"+Score_NS", 7},  {"-MP_NS", 9},
        {"score_ns", 13},  {"Score_NS ", 13}, {"++Score_NS", 13}, {"+-MP_NS", 13}, {"Rank", 13},
        {"-Rank", 13},     {"", 13},          {"+", 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreTableColumnIndex(QString::fromLatin1(c.name)), c.index) << c.name;

    // The standard specification, and each of its columns at its own index.
    EXPECT_EQ(ScoreTableColumnSpec(),
              QStringLiteral("Section\\1L;PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;"
                             "Score_NS\\5R;Score_EW\\5R;MP_NS\\4R;MP_EW\\4R;Names_NS;Names_EW"));
    CPBNTable table;
    table.ParseColumns(ScoreTableColumnSpec());
    ASSERT_EQ(table.m_columns.size(), 13u);
    const int widths[] = {1, 2, 2, 4, 1, 2, 2, 5, 5, 4, 4, 0, 0};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(ScoreTableColumnIndex(table.m_columns[std::size_t(i)].m_strName), i);
        EXPECT_EQ(table.m_columns[std::size_t(i)].m_nWidth, widths[i]) << i;
    }
}

// A "#" table takes the columns of the table before it; order marks are
// read past; the stored text stays as it was.
TEST_F(ScoreTablesTest, ColumnsComeFromTheEffectiveSpecificationOfARealFile)
{
    const QByteArray bytes = ReadWholeFile(TestDataPath(QStringLiteral("pbn-conformance/correct_20.pbn")));
    m_doc.LoadDecodedText(QString::fromLatin1(bytes), QStringLiteral("correct_20.pbn"));
    ASSERT_EQ(m_doc.GetGameCount(), 46);
    EXPECT_EQ(m_doc.GetGame(45)->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    for (int board : {44, 45}) {
        const CScoreTableColumns columns(m_doc.GetTagValue(TAG_SCORETABLE, board));
        EXPECT_EQ(columns.Count(), 5) << board;
        EXPECT_EQ(columns[STC_SCORE_NS], 3) << board;
        EXPECT_EQ(columns[STC_MP_NS], -1) << board;
    }
    // The table has no pair column: sorting leaves it as it is.
    const QString before = Text();
    m_doc.SortAllScoreTables();
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(m_doc.GetGame(44)->GetTagValue(TAG_SCORETABLE),
              QStringLiteral("-Rank\\3R;+Percentage_NS\\4R;-Percentage_EW\\4R;+Score_NS\\5R;Multiplicity\\2L"));

    // A "#" table with the standard columns is sorted by them.
    Load({ScoreBoard("1", "A", {Row("A", "1", "100", "-", "0"), Row("A", "2", "420", "-", "1")}),
          ScoreBoard("2", "A", {Row("A", "1", "100", "-", "0"), Row("A", "2", "420", "-", "1")}, QStringLiteral("#"))});
    m_doc.SortAllScoreTables();
    EXPECT_EQ(Rows(1), (QStringList{"A 2", "A 1"}));
    EXPECT_EQ(m_doc.GetGame(1)->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    // Order marks on the needed columns.
    Load({ScoreBoard("1", "A", {"A 1 100 - 0", "A 2 420 - 1"},
                     QStringLiteral("Section;+PairId_NS;-Score_NS;Score_EW;+MP_NS"))});
    m_doc.SortAllScoreTables();
    EXPECT_EQ(Rows(0), (QStringList{"A 2", "A 1"}));
}

// ---- Analysis ---------------------------------------------------------------

TEST_F(ScoreTablesTest, AnalysisOfSectionsAndMatchpointsAcrossTheField)
{
    bool several = true;
    // One section.
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "2"), Row("A", "2", "-", "50", "0"), Row("A", "3", "170", "-", "1")})});
    EXPECT_FALSE(m_doc.AnalyzeScoreTables(several));
    EXPECT_FALSE(several);
    // Three sections, matchpoints within each section's pair numbers.
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0"), Row("C", "2", "170", "-", "2")})});
    EXPECT_FALSE(m_doc.AnalyzeScoreTables(several));
    EXPECT_TRUE(several);
    // Three sections scored across the field: matchpoints above the pair numbers.
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "4.5"), Row("B", "1", "-", "50", "0"), Row("C", "2", "170", "-", "2")})});
    EXPECT_TRUE(m_doc.AnalyzeScoreTables(several));
    EXPECT_TRUE(several);
    // Without a Section column the pair numbers carry the section letters.
    const QString lettered = QStringLiteral("PairId_NS;Score_NS;Score_EW;MP_NS");
    Load({ScoreBoard("1", "", {"A1 420 - 5", "B2 - 50 0", "A3 170 - 2"}, lettered)});
    EXPECT_TRUE(m_doc.AnalyzeScoreTables(several));
    EXPECT_TRUE(several);
    Load({ScoreBoard("1", "", {"1 420 - 5", "2 - 50 0", "3 170 - 2"}, lettered)});
    EXPECT_FALSE(m_doc.AnalyzeScoreTables(several));
    EXPECT_FALSE(several);
}

// The answer is kept in the document's state bits until the document
// changes: a change, an undo and a reset each make it be worked out again.
TEST_F(ScoreTablesTest, AnalysisCacheGoesWheneverTheStatisticsDo)
{
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("A", "2", "-", "50", "0")})});
    bool several = true;
    EXPECT_FALSE(m_doc.AnalyzeScoreTables(several));
    EXPECT_FALSE(several);
    EXPECT_EQ(m_doc.m_dwDocFlags & DF_ST_ANALYSIS, std::uint32_t(DF_ST_ANALYZED));

    // A change made as a command: snapshot, change, modified.
    CTextStore snapshot;
    m_doc.MakeSnapshot(snapshot, QStringLiteral("Edit"), CQuorvelDoc::SNAP_DOCUMENT, 0);
    m_doc.PushUndo(snapshot);
    m_doc.GetGame(0)->GetToken(TAG_SCORETABLE, 13 + STC_SECTION, false)->m_strText = QStringLiteral("B");
    m_doc.GetGame(0)->GetToken(TAG_SCORETABLE, 13 + STC_MP_NS, false)->m_strText = QStringLiteral("7");
    m_doc.SetModifiedFlag();
    EXPECT_EQ(m_doc.m_dwDocFlags & DF_ST_ANALYSIS, 0u);
    EXPECT_TRUE(m_doc.AnalyzeScoreTables(several));
    EXPECT_TRUE(several);

    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_dwDocFlags & DF_ST_ANALYSIS, 0u);
    EXPECT_FALSE(m_doc.AnalyzeScoreTables(several));
    EXPECT_FALSE(several);

    m_doc.ResetDocument();
    EXPECT_EQ(m_doc.m_dwDocFlags & DF_ST_ANALYSIS, 0u);
}

// ---- Order ------------------------------------------------------------------

class ScoreTableOrderTest : public ScoreTablesTest
{
protected:
    void LoadTwoSections(const QStringList& extra = {})
    {
        QStringList rows{Row("A", "1", "420", "-", "2"),  Row("A", "2", "-", "50", "0"), Row("A", "3", "170", "-", "1"),
                         Row("B", "1", "-", "100", "1"), Row("B", "2", "450", "-", "2"), Row("B", "3", "400", "-", "0")};
        Load({ScoreBoard("1", "A", rows + extra)});
    }
    QStringList SortedWith(std::uint32_t bits)
    {
        m_doc.m_dwOptions = (m_doc.m_dwOptions & ~0x1F0000u) | bits;
        m_doc.SortAllScoreTables();
        const QStringList once = Rows(0);
        m_doc.SortAllScoreTables();
        EXPECT_EQ(Rows(0), once) << "sorting twice differs from sorting once";
        return once;
    }
};

TEST_F(ScoreTableOrderTest, EachSortBit)
{
    const struct {
        std::uint32_t bits;
        QStringList order;
    } cases[] = {
        {0, {"A 1", "A 3", "A 2", "B 2", "B 1", "B 3"}},
        {QVO_STSORTPAIR, {"A 1", "A 2", "A 3", "B 1", "B 2", "B 3"}},
        {QVO_STSORTSCORE, {"B 2", "A 1", "B 3", "A 3", "A 2", "B 1"}},
        {QVO_STSORTSXSCORE, {"A 1", "A 3", "A 2", "B 2", "B 3", "B 1"}},
        // Matchpoints across the field: sections interleave, ties by section.
        {QVO_STSORTMP, {"A 1", "B 2", "A 3", "B 1", "A 2", "B 3"}},
        {QVO_STSORTMP | QVO_STSORTSECTION, {"A 1", "A 3", "A 2", "B 2", "B 1", "B 3"}},
    };
    for (const auto& c : cases) {
        LoadTwoSections();
        EXPECT_EQ(SortedWith(c.bits), c.order) << std::hex << c.bits;
    }
}

// Three sections whose matchpoints run across the field interleave by the
// analysis alone; a row without matchpoints goes after the rows with them.
TEST_F(ScoreTableOrderTest, AcrossTheFieldAndRowsWithoutMatchpoints)
{
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "4"), Row("B", "1", "-", "50", "5.5"), Row("C", "2", "170", "-", "2"),
                               Row("A", "2", "600", "-", "-"), Row("C", "1", "100", "-", "3")})});
    EXPECT_EQ(SortedWith(0), (QStringList{"B 1", "A 1", "C 1", "C 2", "A 2"}));
    LoadTwoSections({Row("A", "4", "600", "-", "-")});
    EXPECT_EQ(SortedWith(0), (QStringList{"A 1", "A 3", "A 2", "A 4", "B 2", "B 1", "B 3"}));
    // Scores: "Pass" is 0, an empty Score_NS is minus Score_EW.
    Load({ScoreBoard("1", "A", {Row("A", "1", "Pass", "-", "1"), Row("A", "2", "-", "90", "2"), Row("A", "3", "10", "-", "0")})});
    EXPECT_EQ(SortedWith(QVO_STSORTSCORE), (QStringList{"A 3", "A 1", "A 2"}));
}

// Whatever the cells hold, every row has one key: the result is ordered by
// the comparison, rows that tie keep their order, and a second sort changes
// nothing (the old pairwise MP rule broke std::sort's strict weak order).
TEST_F(ScoreTableOrderTest, AnyCellsGiveAStrictWeakOrder)
{
    std::mt19937 random(20240601u);
    const char* const sections[] = {"A", "B", "-"};
    const char* const scores[] = {"420", "-", "Pass", "x", "99999999999999999999", "-50", "1,5"};
    const char* const mps[] = {"1", "2.5", "-", "abc", "0", "1e400", "2,5"};
    for (std::uint32_t bits : {0u, unsigned(QVO_STSORTPAIR), unsigned(QVO_STSORTSCORE), unsigned(QVO_STSORTSXSCORE),
                               unsigned(QVO_STSORTMP)}) {
        QStringList rows;
        for (int r = 0; r < 60; ++r)
            rows.append(QStringLiteral("%1 %2 9 4S N HT 10 %3 %4 %5 - - -")
                            .arg(QLatin1String(sections[random() % 3]), QString::number(random() % 7),
                                 QLatin1String(scores[random() % 7]), QLatin1String(scores[random() % 7]),
                                 QLatin1String(mps[random() % 7])));
        Load({ScoreBoard("1", "A", rows)});
        const QStringList sorted = SortedWith(bits);
        ASSERT_EQ(sorted.size(), 60);
        const CScoreSortContext context{CScoreTableColumns(ScoreTableColumnSpec()), bits, (bits & QVO_STSORTMP) != 0};
        std::vector<CScoreRowKey> keys;
        for (int r = 0; r < 60; ++r) {
            std::vector<QString> cells;
            for (int c = 0; c < 13; ++c) {
                const QString text = m_doc.GetGame(0)->GetToken(TAG_SCORETABLE, r * 13 + c)->m_strText;
                cells.push_back(text == QLatin1String("-") ? QString() : text);
            }
            keys.push_back(ScoreTableRowKey(context, cells));
        }
        for (std::size_t k = 1; k < keys.size(); ++k)
            EXPECT_LE(ScoreTableRowCompare(context, keys[k - 1], keys[k]), 0) << k << " bits " << bits;
    }
}

// Changing the sort bits through the document sorts the tables again.
TEST_F(ScoreTableOrderTest, ChangingTheSortBitsSortsTheTables)
{
    LoadTwoSections();
    EXPECT_TRUE(m_doc.SetOptionBits(QVO_STSORTPAIR, true));
    EXPECT_EQ(Rows(0), (QStringList{"A 1", "A 2", "A 3", "B 1", "B 2", "B 3"}));
    EXPECT_TRUE(m_doc.SetOptionBits(QVO_STSORTPAIR, false));
    EXPECT_EQ(Rows(0), (QStringList{"A 1", "A 3", "A 2", "B 2", "B 1", "B 3"}));
    EXPECT_TRUE(m_doc.IsModified());
}

// ---- Split ------------------------------------------------------------------

// The board's first row is from section A, its other rows from A and B.
TEST_F(ScoreTablesTest, SplitGivesEachSectionItsBoardAsOneUndoStep)
{
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "2"), Row("B", "1", "-", "50", "0"), Row("A", "2", "170", "-", "1"),
                               Row("B", "2", "450", "-", "1")}),
          ScoreBoard("2", "", {Row("C", "1", "100", "-", "1")}, ScoreTableColumnSpec(), QString())},
         1);
    const QString before = Text();
    m_doc.OnSplitScoreSections();
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_SECTION), QStringLiteral("A"));
    EXPECT_EQ(Rows(0), (QStringList{"A 1", "A 2"}));
    const CPBNGame& b = *m_doc.GetGame(1);
    EXPECT_EQ(b.GetTagValue(TAG_BOARD), QStringLiteral("1"));
    EXPECT_EQ(b.GetTagValue(TAG_SECTION), QStringLiteral("B"));
    EXPECT_EQ(b.GetTagValue(TAG_DEAL), QLatin1String(kDeal));
    EXPECT_EQ(b.GetTagValue(TAG_DOUBLEDUMMYTRICKS), QStringLiteral("88995544330022114444bbbb"));
    EXPECT_EQ(b.GetTagValue(TAG_SCORETABLE), ScoreTableColumnSpec());
    EXPECT_EQ(Rows(1), (QStringList{"B 1", "B 2"}));
    EXPECT_EQ(Rows(1, STC_SCORE_NS, STC_SCORE_EW), (QStringList{"- 50", "450 -"}));
    // The board that was current stays current; one undo step.
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Split Score Table Sections"));
    EXPECT_TRUE(m_doc.IsModified());

    // Twice is once.
    const QString after = Text();
    m_doc.OnSplitScoreSections();
    EXPECT_EQ(Text(), after);
    EXPECT_EQ(m_doc.m_undo.size(), 1u);

    m_doc.OnEditUndo();
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(m_doc.GetGameCount(), 2);
    m_doc.OnEditRedo();
    EXPECT_EQ(Text(), after);
}

// The board selector is filled once, with the boards as the split leaves
// them, whether the split sorted the boards, added one in order or only set
// a Section.
TEST_F(ScoreTablesTest, SplitFillsTheBoardSelectorOnce)
{
    const struct {
        const char* name;
        QStringList boards;
        int count;
    } cases[] = {
        {"sorted", {ScoreBoard("2", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0")}),
                    ScoreBoard("3", "", {Row("A", "1", "100", "-", "1")})}, 3},
        {"added in order", {ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0")})}, 2},
        {"section only", {ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("A", "2", "-", "50", "0")})}, 1},
    };
    for (const auto& c : cases) {
        Load(c.boards);
        const int fills = m_host.selectorFills;
        m_doc.OnSplitScoreSections();
        ASSERT_EQ(m_doc.GetGameCount(), c.count) << c.name;
        EXPECT_EQ(m_host.selectorFills - fills, 1) << c.name;
        QStringList labels;
        m_doc.GetBoardLabels(labels);
        EXPECT_EQ(m_host.selectorLabels, labels) << c.name;
        EXPECT_EQ(m_host.selectorCurrent, m_doc.m_nCurGame) << c.name;
        EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_SECTION), QStringLiteral("A")) << c.name;
    }
}

TEST_F(ScoreTablesTest, SplitRowsWithoutALetterOtherSpecificationsAndBoardsWithoutANumber)
{
    // A row without a section letter goes to the first board with the number.
    Load({ScoreBoard("1", "B", {Row("B", "1", "420", "-", "1")}),
          ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("-", "7", "-", "50", "0")})});
    m_doc.OnSplitScoreSections();
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(Rows(0), (QStringList{"A 1"}));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_SECTION), QStringLiteral("A"));
    EXPECT_EQ(Rows(1), (QStringList{"B 1", "- 7"}));

    // ... which may be its own board: it stays (and the split ends).
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("-", "7", "-", "50", "0"), Row("-", "8", "-", "50", "0")})});
    m_doc.OnSplitScoreSections();
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(Rows(0), (QStringList{"A 1", "- 7", "- 8"}));

    // A board of that section whose table has other columns takes no rows.
    const QString other = QStringLiteral("Section;PairId_NS;Score_NS;Score_EW;MP_NS");
    Load({ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0"), Row("C", "1", "-", "50", "0")}),
          ScoreBoard("1", "B", {"B 2 100 - 1"}, other)});
    m_doc.OnSplitScoreSections();
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(Rows(0), (QStringList{"A 1", "B 1"}));
    EXPECT_EQ(Rows(1), (QStringList{"B 2"}));
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_SECTION), QStringLiteral("C"));
    EXPECT_EQ(Rows(2), (QStringList{"C 1"}));

    // A Board value that is no number leaves the board whole.
    Load({ScoreBoard("x", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0")})});
    const QString before = Text();
    m_doc.OnSplitScoreSections();
    EXPECT_EQ(Text(), before);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
}

// A board that holds only the tags every board counts (no Section, no
// analysis) is indexed as a board without a section, and rows still find
// their boards around it.
TEST_F(ScoreTablesTest, SplitAroundABoardWithOnlyTheCommonTags)
{
    Load({QStringLiteral("[Board \"2\"]\r\n[Dealer \"E\"]\r\n"),
          ScoreBoard("1", "", {Row("A", "1", "420", "-", "1"), Row("B", "1", "-", "50", "0")})});
    m_doc.OnSplitScoreSections();
    // The boards are then in number order: section B's new board follows
    // board 1.
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(Rows(0), (QStringList{"A 1"}));
    EXPECT_EQ(m_doc.GetGame(1)->GetTagValue(TAG_SECTION), QStringLiteral("B"));
    EXPECT_EQ(Rows(1), (QStringList{"B 1"}));
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_TRUE(Rows(2).isEmpty());
}

// Rows go to the first board in list order with their number and section,
// as the split changes Section values: a board that leaves a section hands
// its rows to the next board of it, and a board given a section takes its
// place among the boards that had it.
TEST_F(ScoreTablesTest, SplitFindsTheFirstBoardOfASectionAsSectionsChange)
{
    const QString spec = QStringLiteral("Section;PairId_NS;Score_NS;MP_NS");
    const struct {
        const char* name;
        QStringList boards;
        QStringList after;      // each board as "Section: rows"
    } cases[] = {
        {"leaves a section", {ScoreBoard("1", "A", {"B 1 10 1", "A 2 20 0"}, spec), ScoreBoard("1", "A", {"A 3 30 1"}, spec)},
         {"A: A 3, A 2", "B: B 1"}},
        {"joins a section", {ScoreBoard("1", "B", {"B 1 10 1"}, spec), ScoreBoard("1", "", {"B 2 20 0", "C 3 30 1"}, spec),
                             ScoreBoard("1", "B", {"B 4 40 0"}, spec), ScoreBoard("1", "", {"C 5 50 1", "B 6 60 0"}, spec)},
         {"B: B 1, B 6", "B: B 2", "B: B 4", "C: C 5", "C: C 3"}},
    };
    for (const auto& c : cases) {
        Load(c.boards);
        m_doc.OnSplitScoreSections();
        QStringList after;
        for (int i = 0; i < m_doc.GetGameCount(); ++i)
            after.append(m_doc.GetGame(i)->GetTagValue(TAG_SECTION) + QStringLiteral(": ") + Rows(i).join(QStringLiteral(", ")));
        EXPECT_EQ(after, c.after) << c.name;
    }
}

// The boards of SplitOfOddTablesWritesTheSameDocument after the split.
const char kSplitOfOddTables[] = R"PBN([Event ""]
[Site ""]
[Date ""]
[Board "1"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "A"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
A 1 420 2
A 2 170 1
- 9 10 0

[Event ""]
[Site ""]
[Date ""]
[Board "2"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal ""]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[QVFlags "1f"]
[Section "A"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
A 1 10 1
A 2 30 1

[Event ""]
[Site ""]
[Date ""]
[Board "3"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "A"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
A 1 10 1
A 2 20 0
A 3 20 0

[Event ""]
[Site ""]
[Date ""]
[Board "4"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "A"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
A 1 10 1
[Note "1:x"]

[Event ""]
[Site ""]
[Date ""]
[Board "1"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "B"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
B 1 {a comment}
50 0
B 2 450 1
3 B 3 -

[Event ""]
[Site ""]
[Date ""]
[Board "2"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "B"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
B 7 10 1

[Event ""]
[Site ""]
[Date ""]
[Board "2"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "E"]
[Vulnerable "NS"]
[Deal ""]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[QVFlags "1f"]
[Section "B"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
B 1 20 0
B 2 40 0

[Event ""]
[Site ""]
[Date ""]
[Board "3"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "B"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
B 1 10 1
B 2 5 1

[Event ""]
[Site ""]
[Date ""]
[Board "4"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "W"]
[Vulnerable "All"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "B"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
B 1 20 0

[Event ""]
[Site ""]
[Date ""]
[Board "1"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "C"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
C 9 10 1
C 4 100 1
C 5 $1 -

[Event ""]
[Site ""]
[Date ""]
[Board "2"]
[West ""]
[North ""]
[East ""]
[South ""]
[Dealer "E"]
[Vulnerable "NS"]
[Deal "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"]
[Scoring ""]
[Declarer ""]
[Contract ""]
[Result ""]
[DoubleDummyTricks "88995544330022114444bbbb"]
[QVFlags "1f"]
[Section "C"]
[ScoreTable "Section;PairId_NS;Score_NS;MP_NS"]
C 7 20 0
)PBN";

// Boards whose tables are not plain rows: cells with commentary, a note
// reference or a suffix, a short last row, rows of several sections in
// turn, rows without a letter, boards of a number in several places of the
// list, Section values carried on with "##" and repeated with "#", and
// labels that repeat. The split writes exactly this document, as it always
// has.
TEST_F(ScoreTablesTest, SplitOfOddTablesWritesTheSameDocument)
{
    const QString spec = QStringLiteral("Section;PairId_NS;Score_NS;MP_NS");
    Load({ScoreBoard("1", "", {"A 1 420 2", "B 1 {a comment} 50 0", "C 4 100 1", "A 2 170 1", "B 2 450 1",
                               "- 9 10 0", "C 5 $1 - 3", "B 3"},
                     spec),
          ScoreBoard("2", "##A", {"A 1 10 1", "B 1 20 0", "A 2 30 1", "B 2 40 0"}, spec, QString()),
          ScoreBoard("2", "#", {"B 7 10 1", "C 7 20 0"}, spec),
          ScoreBoard("1", "C", {"C 9 10 1"}, spec, QString()),
          ScoreBoard("3", "", {"A 1 10 1", "A 2 20 0"}, spec),
          ScoreBoard("3", "", {"B 1 10 1", "A 3 20 0", "B 2 5 1"}, spec),
          ScoreBoard("4", "", {"A 1 10 1", "B 1 [Note \"1:x\"] 20 0"}, spec)},
         2);
    m_doc.OnSplitScoreSections();
    const QString text = Text();
    EXPECT_EQ(text.mid(text.indexOf(QLatin1String("[Event"))), QString::fromUtf8(kSplitOfOddTables).replace(u'\n', QLatin1String("\r\n")));
}

} // namespace
