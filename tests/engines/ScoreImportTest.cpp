// Score import: TS reports (both header styles, sections, passed boards,
// EW-scored lines, recap text, charsets and line ends), the real club
// session database against mdb-export, a report completed from its
// session's database, and the database's failures through a stub reader.

#include "EngineTestSupport.h"

#include "document/DialogHost.h"
#include "document/LayoutFiles.h"
#include "engines/ScoreDialogs.h"
#include "engines/ScoreTables.h"
#include "model/Cards.h"
#include "model/Score.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>

#include <span>

#include <sys/stat.h>

namespace {

// One score line: fields of 6, 6, 7 and 7 characters, left-justified, after
// the indentation, then pairs and names.
QByteArray ScoreLine(int indent, const char* ns, const char* ew, const char* mpNS, const char* mpEW, const QByteArray& rest)
{
    auto pad = [](const char* text, int width) { return QByteArray(text).leftJustified(width, ' '); };
    return QByteArray(indent, ' ') + pad(ns, 6) + pad(ew, 6) + pad(mpNS, 7) + pad(mpEW, 7) + rest;
}

// A report of the club session's first boards (section A, one EW-scored
// line, a passed board, fractional matchpoints), with these line ends.
QByteArray ClubReport(const char* eol)
{
    const QByteArray lines[] = {
        "             Club Pairs Monday Morn Session January 19, 2026",
        "                              Section A",
        "",
        "RESULTS OF BOARD 1",
        "",
        "   SCORES      MATCHPOINTS      NAMES",
        "   N-S   E-W    N-S    E-W",
        ScoreLine(3, "", "460", "2.5", "7.5", "1-Vondera-Silberman vs 1-Batcheller-Yeh"),
        ScoreLine(3, "100", "", "9", "1", "10-Roe-Doe vs 10-Poe-Koe"),
        "------------------------------------------------------------",
        "",
        "Results of Board 12",
        "   N-S   E-W    N-S    E-W",
        ScoreLine(3, "PA", "", "5", "5", "6-Stambaugh-Hamilton vs 6-Cook-Jong"),
        "------------------------------------------------------------",
        "",
        "                 Overall ranking",
        "   1  Vondera - Silberman   61.5%",
    };
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + eol;
    return text;
}

class CTestDialogs : public CScoreDialogHost
{
public:
    int RunWirelessDialog(CWirelessDialog& dialog) override
    {
        seen.push_back(dialog);
        if (answers.empty())
            return IDCANCEL;
        const auto [answer, path] = answers.front();
        answers.erase(answers.begin());
        if (!path.isEmpty())
            dialog.m_strPath = path;
        return answer;
    }
    std::vector<std::pair<int, QString>> answers;
    std::vector<CWirelessDialog> seen;
};

} // namespace

class ScoreImportTest : public CImportFixture
{
};

TEST_F(ScoreImportTest, ReportFillsTablesAndRecapWithEitherLineEnd)
{
    for (const char* eol : {"\r\n", "\n"}) {
        m_doc.OnNewDocument();
        reporter.events.clear();
        WriteFile(QStringLiteral("club.txt"), ClubReport(eol));
        const int undoBefore = static_cast<int>(m_doc.m_undo.size());
        ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("club.txt"))));
        EXPECT_EQ(static_cast<int>(m_doc.m_undo.size()), undoBefore + 1);
        EXPECT_TRUE(m_doc.IsModified());

        // The blank board became the recap, first; boards 1 and 12 follow.
        ASSERT_EQ(m_doc.GetGameCount(), 3);
        CPBNGame* recap = m_doc.GetGame(0);
        EXPECT_EQ(recap->GetTagValue(TAG_BOARD), QStringLiteral("Recap"));
        EXPECT_TRUE(recap->m_dwFlags & QVF_RECAP);
        EXPECT_FALSE(recap->m_dwFlags & QVF_SHOW_DIAGRAM);
        const QString text = recap->GetGroupCommentary(3);
        EXPECT_TRUE(text.startsWith(QStringLiteral("             Club Pairs Monday Morn Session January 19, 2026\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("   1  Vondera - Silberman   61.5%\r\n")));

        CPBNGame* board1 = m_doc.FindOrAddBoard(1, false, QChar(), nullptr);
        ASSERT_NE(board1, nullptr);
        EXPECT_EQ(board1->GetTagValue(TAG_SCORETABLE),
                  QStringLiteral("Section\\1L;PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;"
                                 "Score_NS\\5R;Score_EW\\5R;MP_NS\\4R;MP_EW\\4R;Names_NS;Names_EW"));
        EXPECT_TRUE(board1->m_dwFlags & QVF_SHOW_DIAGRAM);
        // The EW-scored line keeps its fields: EW's score stays EW's.
        EXPECT_EQ(FindRow(board1, QStringLiteral("A"), QStringLiteral("1")),
                  (QStringList{"A", "1", "1", "", "", "", "", "", "460", "2.5", "7.5", "Vondera-Silberman", "Batcheller-Yeh"}));
        EXPECT_EQ(FindRow(board1, QStringLiteral("A"), QStringLiteral("10")),
                  (QStringList{"A", "10", "10", "", "", "", "", "100", "", "9", "1", "Roe-Doe", "Poe-Koe"}));
        CPBNGame* board12 = m_doc.FindOrAddBoard(12, false, QChar(), nullptr);
        EXPECT_EQ(FindRow(board12, QStringLiteral("A"), QStringLiteral("6")).mid(7, 2), (QStringList{"Pass", ""}));
        // The session's database does not exist: noted, not asked about.
        EXPECT_NE(std::find(EventIds().begin(), EventIds().end(), 0x800003E9u), EventIds().end());
    }
}

TEST_F(ScoreImportTest, TaggedHeaderSectionsAndPairLetters)
{
    const QByteArray report = "EVENT>Spring Pairs| SESSION>Tuesday Evening| SECTION>B| DATE>Mar 3, 2020| MP LIMITS>x|\n"
                              "Section  B\n"
                              "RESULTS OF BOARD 0\n"
                              "results of board 3\n"
                              + ScoreLine(0, "50", "", "1", "0", "B3-Ames-Bell vs 4-Cole-Dunn") + "\n"
                              + ScoreLine(0, "", "50", "0", "1", "b5-Eddy-Ford vs 6-Gray-Hall") + "\n"
                              + ScoreLine(0, "90", "", "1", "0", "A7-Ives-Jolt vs 8-Kim-Lowe") + "\n";
    // No closing hyphens: the last block ends with the file.
    WriteFile(QStringLiteral("tagged.txt"), report);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("tagged.txt"))));
    // Board 0 is no board; the blank board is the recap.
    EXPECT_EQ(m_doc.FindOrAddBoard(0, false, QChar(), nullptr), nullptr);
    CPBNGame* board3 = m_doc.FindOrAddBoard(3, false, QChar(), nullptr);
    ASSERT_NE(board3, nullptr);
    EXPECT_EQ(Rows(board3).size(), 3u);
    EXPECT_EQ(FindRow(board3, QStringLiteral("B"), QStringLiteral("3")).value(7), QStringLiteral("50"));
    // A lower-case letter is no section: the report's section B, pair kept.
    EXPECT_EQ(FindRow(board3, QStringLiteral("B"), QStringLiteral("b5")).value(8), QStringLiteral("50"));
    EXPECT_EQ(FindRow(board3, QStringLiteral("A"), QStringLiteral("7")).value(11), QStringLiteral("Ives-Jolt"));
    // The tagged header named the database 200303E.bws beside the report.
    bool named = false;
    for (const auto& e : reporter.events)
        named = named || (e.id == 0x800003E9u && e.strings.value(0).endsWith(QStringLiteral("/tagged.bws")));
    EXPECT_TRUE(named);
}

TEST_F(ScoreImportTest, NamesInBothCharsetsAndSecondImportMatchesRows)
{
    const QByteArray utf8 = ScoreLine(2, "110", "", "1", "0", QStringLiteral("1-Müller-Čapek vs 2-Øre-Ñu").toUtf8());
    QByteArray cp1252 = ScoreLine(2, "140", "", "1", "0", "3-") + *EncodeCp1252(QStringLiteral("Müller-Gérard"))
                        + " vs 4-" + *EncodeCp1252(QStringLiteral("Åberg-Ötzi"));
    WriteFile(QStringLiteral("names.txt"), "RESULTS OF BOARD 2\r\n" + utf8 + "\r\n" + cp1252 + "\r\n----------\r\n");
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("names.txt"))));
    CPBNGame* board2 = m_doc.FindOrAddBoard(2, false, QChar(), nullptr);
    EXPECT_EQ(FindRow(board2, QString(), QStringLiteral("1")).value(11), QStringLiteral("Müller-Čapek"));
    EXPECT_EQ(FindRow(board2, QString(), QStringLiteral("1")).value(12), QStringLiteral("Øre-Ñu"));
    EXPECT_EQ(FindRow(board2, QString(), QStringLiteral("3")).value(11), QStringLiteral("Müller-Gérard"));
    EXPECT_EQ(FindRow(board2, QString(), QStringLiteral("3")).value(12), QStringLiteral("Åberg-Ötzi"));
    // The same report again: the same rows, not twice as many.
    const auto before = Rows(board2);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("names.txt"))));
    EXPECT_EQ(Rows(m_doc.FindOrAddBoard(2, false, QChar(), nullptr)), before);
}

// Under every sort option a board's rows end in the order the score-table
// sort gives the rows as the report lists them (first appearance, last
// values): a board listed in two sections whose matchpoints run across the
// field, a later block rewriting a row's matchpoints, a board in order.
TEST_F(ScoreImportTest, RowsEndAsTheSortOrdersTheListedRows)
{
    struct CRow {
        const char* section;
        int board;
        const char *ns, *ew, *mpNS, *mpEW, *pairs;
    };
    const CRow blocks[][3] = {
        {{"A", 3, "420", "", "3", "9", "2-A-B vs 12-C-D"}, {"A", 3, "", "50", "9", "3", "1-E-F vs 11-G-H"},
         {"A", 3, "420", "", "3", "9", "3-I-J vs 13-K-L"}},
        {{"B", 3, "", "100", "12", "0", "1-M-N vs 11-O-P"}, {"B", 3, "420", "", "3", "9", "2-Q-R vs 12-S-T"}, {}},
        {{"A", 3, "450", "", "7", "5", "2-A-B vs 12-C-D"}, {}, {}},
        {{"A", 5, "500", "", "9", "3", "1-U-V vs 11-W-X"}, {"A", 5, "100", "", "3", "9", "2-Y-Z vs 12-Q-P"}, {}},
    };
    // The rows as listed: first appearance, the last values.
    const QStringList listed[] = {
        {"A", "2", "12", "", "", "", "", "450", "", "7", "5", "A-B", "C-D"},
        {"A", "1", "11", "", "", "", "", "", "50", "9", "3", "E-F", "G-H"},
        {"A", "3", "13", "", "", "", "", "420", "", "3", "9", "I-J", "K-L"},
        {"B", "1", "11", "", "", "", "", "", "100", "12", "0", "M-N", "O-P"},
        {"B", "2", "12", "", "", "", "", "420", "", "3", "9", "Q-R", "S-T"},
    };
    const QStringList listed5[] = {
        {"A", "1", "11", "", "", "", "", "500", "", "9", "3", "U-V", "W-X"},
        {"A", "2", "12", "", "", "", "", "100", "", "3", "9", "Y-Z", "Q-P"},
    };
    QByteArray report;
    for (const auto& block : blocks) {
        report += QByteArray("                       Section ") + block[0].section + "\n";
        report += "RESULTS OF BOARD " + QByteArray::number(block[0].board) + "\n   N-S   E-W    N-S    E-W\n";
        for (const CRow& row : block) {
            if (row.section)
                report += ScoreLine(3, row.ns, row.ew, row.mpNS, row.mpEW, row.pairs) + "\n";
        }
        report += "------------------------------------------------------------\n";
    }
    WriteFile(QStringLiteral("sorted.txt"), report);

    constexpr std::uint32_t kBits = QVO_STSORTPAIR | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE | QVO_STSORTSXSCORE;
    for (const std::uint32_t option : {0u, std::uint32_t(QVO_STSORTPAIR), std::uint32_t(QVO_STSORTSECTION),
                                       std::uint32_t(QVO_STSORTMP), std::uint32_t(QVO_STSORTSCORE),
                                       std::uint32_t(QVO_STSORTSXSCORE), std::uint32_t(QVO_STSORTPAIR | QVO_STSORTSECTION)}) {
        SCOPED_TRACE(option);
        m_doc.OnNewDocument();
        m_doc.m_dwOptions = (m_doc.m_dwOptions & ~kBits) | option;
        ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("sorted.txt"))));

        CQuorvelDoc expected;
        expected.OnNewDocument();
        expected.m_dwOptions = m_doc.m_dwOptions;
        auto fill = [&](int number, std::span<const QStringList> rows) {
            CPBNGame* game = expected.FindOrAddBoard(number, true, QChar(), nullptr);
            game->SetTagValue(TAG_SCORETABLE, ScoreTableColumnSpec(), true);
            CPBNTable table;
            table.Attach(game, TAG_SCORETABLE);
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c)
                    table.SetCell(int(r), c, rows[r][c]);
        };
        fill(3, listed);
        fill(5, listed5);
        expected.m_dwDocFlags &= ~DF_ST_ANALYZED;
        expected.SortAllScoreTables();
        for (const int number : {3, 5}) {
            SCOPED_TRACE(number);
            CPBNGame* got = m_doc.FindOrAddBoard(number, false, QChar(), nullptr);
            CPBNGame* want = expected.FindOrAddBoard(number, false, QChar(), nullptr);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(Rows(got), Rows(want));
            EXPECT_EQ(got->m_dwFlags & QVF_MODIFIED, want->m_dwFlags & QVF_MODIFIED);
        }
    }
}

// A table the document had holds one pair twice: a later block rewrites the
// first of them as the rows stood before the import, whatever order an
// earlier block left them in, and rows that then tie keep that order.
TEST_F(ScoreImportTest, LaterBlockFindsRowsInTheirOrderBeforeSorting)
{
    CPBNGame* board = m_doc.FindOrAddBoard(3, true, QChar(), nullptr);
    board->SetTagValue(TAG_SCORETABLE, ScoreTableColumnSpec(), true);
    CPBNTable table;
    table.Attach(board, TAG_SCORETABLE);
    const QStringList x = {"A", "4", "14", "", "", "", "", "100", "", "5", "5", "X", "X2"};
    const QStringList y = {"A", "4", "14", "", "", "", "", "100", "", "7", "3", "Y", "Y2"};
    for (int c = 0; c < 13; ++c) {
        table.SetCell(0, c, x[c]);
        table.SetCell(1, c, y[c]);
    }
    const QByteArray block = "RESULTS OF BOARD 3\n   N-S   E-W    N-S    E-W\n";
    WriteFile(QStringLiteral("again.txt"),
              "                       Section A\n" + block + ScoreLine(3, "90", "", "9", "1", "1-A-B vs 11-C-D")
                  + "\n----------\n" + block + ScoreLine(3, "100", "", "7", "3", "4-X vs 14-X2") + "\n----------\n");
    m_doc.m_dwOptions &= ~std::uint32_t(QVO_STSORTPAIR | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE
                                        | QVO_STSORTSXSCORE);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("again.txt"))));
    QStringList rewritten = x;
    rewritten[9] = QStringLiteral("7");
    rewritten[10] = QStringLiteral("3");
    EXPECT_EQ(Rows(m_doc.FindOrAddBoard(3, false, QChar(), nullptr)),
              (std::vector<QStringList>{{"A", "1", "11", "", "", "", "", "90", "", "9", "1", "A-B", "C-D"}, rewritten, y}));
}

// A table the document had, of one section, with cells stored untrimmed or
// empty: after a block writes into it, the import leaves it as sorting every
// table again would, cells trimmed and written "-" when empty, and the board
// marked modified.
TEST_F(ScoreImportTest, KeptTableWithUnevenCellsEndsAsTheSortWritesIt)
{
    const char* const kept[] = {" 14 ", ""};
    WriteFile(QStringLiteral("kept.txt"), "                       Section A\nRESULTS OF BOARD 3\n   N-S   E-W    N-S    E-W\n"
                                              + ScoreLine(3, "90", "", "9", "1", "1-A-B vs 11-C-D")
                                              + "\n----------\n");
    for (const char* cell : kept) {
        SCOPED_TRACE(cell);
        m_doc.OnNewDocument();
        CPBNGame* board = m_doc.FindOrAddBoard(3, true, QChar(), nullptr);
        board->SetTagValue(TAG_SCORETABLE, ScoreTableColumnSpec(), true);
        CPBNTokenList& tokens = board->GetTagRecord(TAG_SCORETABLE)->m_tokens;
        const QStringList row = {"A", "4", cell, "-", "-", "-", "-", "100", "-", "5", "5", "X", "Y"};
        for (const QString& text : row)
            tokens.AppendText(text);
        ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("kept.txt"))));

        CPBNGame* got = m_doc.FindOrAddBoard(3, false, QChar(), nullptr);
        ASSERT_NE(got, nullptr);
        const CPBNTokenList& stored = got->GetTagRecord(TAG_SCORETABLE)->m_tokens;
        ASSERT_EQ(stored.size(), 26u);
        QStringList texts;
        for (std::size_t k = 0; k < stored.size(); ++k)
            texts.append(stored.TextAt(k).toString());
        for (const QString& text : texts)
            EXPECT_TRUE(!text.isEmpty() && text == text.trimmed()) << text.toStdString();
        EXPECT_TRUE(got->m_dwFlags & QVF_MODIFIED);
        // Sorting every table again changes nothing.
        got->m_dwFlags &= ~std::uint32_t(QVF_MODIFIED);
        m_doc.m_dwDocFlags &= ~DF_ST_ANALYZED;
        m_doc.SortAllScoreTables();
        QStringList again;
        for (std::size_t k = 0; k < stored.size(); ++k)
            again.append(got->GetTagRecord(TAG_SCORETABLE)->m_tokens.TextAt(k).toString());
        EXPECT_EQ(again, texts);
        EXPECT_FALSE(got->m_dwFlags & QVF_MODIFIED);
    }
}

TEST_F(ScoreImportTest, UnreadableOrEmptySourcesFailTheImport)
{
    // Missing, a folder, a FIFO (which must not hang), and a report without
    // data: false, and a missing file leaves the document untouched.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path(QStringLiteral("fifo.txt"))).constData(), 0600), 0);
    WriteFile(QStringLiteral("nothing.txt"), "no results here\n");
    QElapsedTimer timer;
    timer.start();
    for (const char* name : {"missing.txt", "fifo.txt", "/dev/zero", "nothing.txt", "missing.bws"}) {
        m_doc.OnNewDocument();
        reporter.events.clear();
        reporter.messages.clear();
        const std::size_t undo = m_doc.m_undo.size();
        const QString path = name[0] == '/' ? QString::fromLatin1(name) : Path(QString::fromLatin1(name));
        EXPECT_FALSE(m_doc.ImportScoreData(path)) << name;
        if (QByteArray(name).startsWith("missing.t") || QByteArray(name).startsWith("fifo")
            || QByteArray(name).startsWith("/dev")) {
            EXPECT_EQ(EventIds(), std::vector<unsigned>{0xC00003EBu}) << name;
            EXPECT_EQ(reporter.events[0].type, EVENT_ERROR_TYPE);
            EXPECT_EQ(m_doc.m_undo.size(), undo) << name;
        } else {
            // Nothing found: said so.
            ASSERT_FALSE(reporter.messages.empty()) << name;
            EXPECT_TRUE(reporter.messages.back().text.startsWith(QStringLiteral("No score data was added to any board")));
        }
    }
    EXPECT_LT(timer.elapsed(), 10000);
    // Quiet before start-up is over: no message, still a failure.
    appFlags = IMPORT_AF_NO_UI | IMPORT_AF_QUIET;
    reporter.messages.clear();
    EXPECT_FALSE(m_doc.ImportScoreData(Path(QStringLiteral("nothing.txt"))));
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(ScoreImportTest, LongLinesAreCut)
{
    QByteArray report = "RESULTS OF BOARD 4\n" + ScoreLine(1, "420", "", "1", "0", "1-A-B vs 2-C-") + QByteArray(200000, 'x')
                        + "\n----------\n";
    WriteFile(QStringLiteral("long.txt"), report);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("long.txt"))));
    const QStringList row = FindRow(m_doc.FindOrAddBoard(4, false, QChar(), nullptr), QString(), QStringLiteral("1"));
    EXPECT_EQ(row.value(7), QStringLiteral("420"));
    EXPECT_LE(row.value(12).size(), CScoreImport::kMaxLineLength);
}

// The real club session into a new document, cell by cell against the
// test's own reading of mdb-export.
TEST_F(ScoreImportTest, ClubSessionDatabaseMatchesMdbExport)
{
    const QString path = TestDataPath(QStringLiteral("bws/club-session.bws"));
    const int undoBefore = static_cast<int>(m_doc.m_undo.size());
    ASSERT_TRUE(m_doc.ImportScoreData(path));
    EXPECT_EQ(static_cast<int>(m_doc.m_undo.size()), undoBefore + 1);
    ASSERT_EQ(m_doc.GetGameCount(), 27);

    // Pair names: the surnames of N and S (E and W) in row order.
    QHash<QString, QString> names;
    for (const QStringList& p : MdbExport(path, QStringLiteral("PlayerNumbers"))) {
        if (p.value(0) == u"Section" || p.value(4).trimmed().isEmpty())
            continue;
        const QString key = p.value(1) + (p.value(2) == u"N" || p.value(2) == u"S" ? QStringLiteral("NS") : QStringLiteral("EW"));
        const QString surname = p.value(4).split(u' ', Qt::SkipEmptyParts).value(p.value(4).count(u' '));
        names[key] = names.contains(key) ? names[key] + u'-' + surname : surname;
    }
    const std::vector<QStringList> rows = MdbExport(path, QStringLiteral("ReceivedData"));
    ASSERT_EQ(rows.size(), 298u);
    std::map<int, int> perBoard;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        const int board = r[4].toInt();
        ++perBoard[board];
        CPBNGame* game = m_doc.FindOrAddBoard(board, false, QChar(), nullptr);
        ASSERT_NE(game, nullptr) << board;
        const QStringList row = FindRow(game, QStringLiteral("A"), r[5]);
        ASSERT_EQ(row.size(), 13) << "board " << board << " pair " << r[5].toStdString();
        const QString contract = QString(r[9]).remove(u' ').toUpper();
        QString result;
        QString scoreNS;
        QString scoreEW;
        if (contract[0].isDigit()) {
            const int tricks = contract[0].digitValue() + 6 + (r[10] == u"=" ? 0 : r[10].toInt());
            result = QString::number(tricks);
            CScore score;
            EXPECT_EQ(score.Parse(contract, false), CScore::ParseOk);
            const int side = QStringLiteral("NESW").indexOf(r[8]) % 2;
            const int points = score.Compute(game->IsVulnerable(side), tricks);
            ((points >= 0) == (side == 0) ? scoreNS : scoreEW) = QString::number(std::abs(points));
        }
        const QStringList expected = {QStringLiteral("A"), r[5], r[6], contract, r[8], QString(), result, scoreNS,
                                      scoreEW, QString(), QString(), names.value(r[5] + QStringLiteral("NS")), names.value(r[6] + QStringLiteral("EW"))};
        EXPECT_EQ(row, expected) << "board " << board;
    }
    EXPECT_EQ(perBoard.size(), 27u);
    for (int b = 1; b <= 27; ++b)
        EXPECT_EQ(Rows(m_doc.FindOrAddBoard(b, false, QChar(), nullptr)).size(), 11u) << b;

    // By hand.
    EXPECT_EQ(FindRow(m_doc.FindOrAddBoard(1, false, QChar(), nullptr), "A", "1"),
              (QStringList{"A", "1", "1", "3NT", "E", "", "11", "", "460", "", "", "Vondera-Silberman", "Batcheller-Yeh"}));
    const QStringList b22 = FindRow(m_doc.FindOrAddBoard(22, false, QChar(), nullptr), "A", "3");
    EXPECT_EQ(b22.mid(3, 6), (QStringList{"1CXX", "E", "", "10", "", "1430"}));
    const QStringList b12 = FindRow(m_doc.FindOrAddBoard(12, false, QChar(), nullptr), "A", "6");
    EXPECT_EQ(b12.mid(3, 6), (QStringList{"PASS", "N", "", "", "", ""}));
    EXPECT_EQ(FindRow(m_doc.FindOrAddBoard(1, false, QChar(), nullptr), "A", "4").value(12).split(u'-').value(0),
              QStringLiteral("Rowberg"));

    // The boards in number order, the blank board gone; again: same tables.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(m_doc.GetGame(i)->GetTagValue(TAG_BOARD), QString::number(i + 1));
    std::vector<std::vector<QStringList>> first;
    for (int i = 0; i < 27; ++i)
        first.push_back(Rows(m_doc.GetGame(i)));
    ASSERT_TRUE(m_doc.ImportScoreData(path));
    ASSERT_EQ(m_doc.GetGameCount(), 27);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(Rows(m_doc.GetGame(i)), first[static_cast<std::size_t>(i)]) << i;
}

// A report beside its session's database, named in capitals as scoring
// programs do: the report's rows are completed, none added.
TEST_F(ScoreImportTest, ReportCompletedFromItsSessionDatabase)
{
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("bws/club-session.bws")), Path(QStringLiteral("260119M.BWS"))));
    WriteFile(QStringLiteral("club.txt"), ClubReport("\r\n"));
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("club.txt"))));
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    CPBNGame* board1 = m_doc.FindOrAddBoard(1, false, QChar(), nullptr);
    ASSERT_EQ(Rows(board1).size(), 2u);
    EXPECT_EQ(FindRow(board1, "A", "1"),
              (QStringList{"A", "1", "1", "3NT", "E", "", "11", "", "460", "2.5", "7.5", "Vondera-Silberman", "Batcheller-Yeh"}));
    const QStringList row10 = FindRow(board1, "A", "10");
    EXPECT_EQ(row10.mid(3, 6), (QStringList{"3NT", "E", "", "8", "100", ""}));
    EXPECT_EQ(Rows(m_doc.FindOrAddBoard(12, false, QChar(), nullptr)).size(), 1u);
    for (const auto& e : reporter.events)
        EXPECT_NE(e.id, 0x800003E9u) << e.text.toStdString();
}

class ScoreImportFakeDatabase : public CImportFixture
{
protected:
    void UseStream(const CStreamBuilder& stream)
    {
        m_reader = std::make_unique<CScopedReader>(WriteStreamReader(m_dir.path(), stream.bytes), 5000);
        WriteFile(QStringLiteral("db.bws"), "a database the stub answers for");
    }
    std::unique_ptr<CScopedReader> m_reader;
    CTestDialogs dialogs;
    ScopedScoreDialogHost m_dialogScope{dialogs};
};

TEST_F(ScoreImportFakeDatabase, RowsScoresLeadsAndWithdrawnRows)
{
    CStreamBuilder stream;
    stream.Table(ReceivedDataKinds())
        .Row(ReceivedRow(1, 1, 1, 2, "N", "3nt", "-1", "10S"))
        .Row(ReceivedRow(1, 1, 3, 4, "E", "4 s x", "+1", "S10"))
        .Row(ReceivedRow(1, 2, 1, 2, "S", "7 NT xx", "=", "AH"))
        .Row(ReceivedRow(1, 2, 3, 4, "W", "9 NT", "=", "HA"))           // no level 9: left out
        .Row(ReceivedRow(1, 2, 5, 6, "N", "1 C", "+9", "KH"))           // 16 tricks: left out
        .Row(ReceivedRow(1, 3, 1, 2, "N", "2 H", "=", nullptr, true))   // withdrawn
        .Row(ReceivedRow(1, 0, 1, 2, "N", "2 H", "=", nullptr))         // board 0
        .Row(ReceivedRow(1, -5, 1, 2, "N", "2 H", "=", nullptr))
        .Row(ReceivedRow(2, 1, 1, 2, "N", "1 S", "+99999999999999", nullptr))
        .Table(PlayerNumbersKinds())
        .Row(PlayerRow(1, 1, "N", QStringLiteral("John Smith")))
        .Row(PlayerRow(1, 1, "S", QStringLiteral("Mary Jones")))
        .Row(PlayerRow(1, 2, "E", QStringLiteral("Henry Ford III")))
        .Row(PlayerRow(1, 2, "W", QStringLiteral("Ann Lee")))
        .End();
    UseStream(stream);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("db.bws"))));
    ASSERT_EQ(m_doc.GetGameCount(), 2);     // boards 1 and 2; nothing for 0, -5 or the withdrawn 3
    CPBNGame* b1 = m_doc.GetGame(0);
    // Board 1: nobody vulnerable. 3NT-1 by N: EW 50; the lead 10S is ST.
    EXPECT_EQ(FindRow(b1, "A", "1"),
              (QStringList{"A", "1", "2", "3NT", "N", "ST", "8", "", "50", "", "", "Smith-Jones", "Ford III-Lee"}));
    EXPECT_EQ(FindRow(b1, "A", "3").mid(3, 6), (QStringList{"4SX", "E", "ST", "11", "", "690"}));
    CPBNGame* b2 = m_doc.GetGame(1);
    // Board 2: NS vulnerable: 7NTXX= is 2980 for NS.
    EXPECT_EQ(FindRow(b2, "A", "1").mid(3, 6), (QStringList{"7NTXX", "S", "HA", "13", "2980", ""}));
    // Rows no session can have are told and left out, never stored.
    EXPECT_TRUE(FindRow(b1, "B", "1").isEmpty());
    EXPECT_TRUE(FindRow(b2, "A", "3").isEmpty());
    EXPECT_TRUE(FindRow(b2, "A", "5").isEmpty());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text,
              QStringLiteral("Some score data was not imported:\r\n"
                             "Row 4 of ReceivedData (board 2) was left out: contract \"9 NT\" is not a contract\r\n"
                             "Row 5 of ReceivedData (board 2) was left out: result \"+9\" of contract \"1 C\" gives 16 "
                             "tricks\r\n"
                             "Row 9 of ReceivedData (board 1) was left out: result \"+99999999999999\" is not a result"));
}

TEST_F(ScoreImportFakeDatabase, LenientVulnerabilityAndNoNames)
{
    CStreamBuilder stream;
    stream.Table(ReceivedDataKinds())
        .Row(ReceivedRow(1, 1, 1, 2, "N", "4 S", "=", nullptr))
        .Row(ReceivedRow(1, 1, 3, 4, "E", "4 H", "=", nullptr))
        .Missing("PlayerNumbers")
        .End();
    UseStream(stream);
    // The board already exists with NS vulnerable written loosely.
    CPBNGame* game = m_doc.GetGame(0);
    game->SetTagValue(TAG_BOARD, QStringLiteral("1"), true);
    game->SetTagValue(TAG_VULNERABLE, QStringLiteral("N-S "), true);
    game->m_dwFlags |= QVF_MODIFIED;
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("db.bws"))));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(FindRow(game, "A", "1").value(7), QStringLiteral("620"));     // NS vulnerable
    EXPECT_EQ(FindRow(game, "A", "3").value(8), QStringLiteral("420"));     // EW not
    EXPECT_EQ(FindRow(game, "A", "1").value(11), QString());
    // Names could not be loaded: noted, rows imported anyway.
    bool noted = false;
    for (const auto& e : reporter.events)
        noted = noted || (e.id == 0x400003F1u && e.type == EVENT_INFORMATION_TYPE && e.strings.value(1) == u"0x80040E37");
    EXPECT_TRUE(noted);
}

TEST_F(ScoreImportFakeDatabase, FailureRetryAndOmit)
{
    CStreamBuilder stream;
    stream.Table(ReceivedDataKinds()).Row(ReceivedRow(1, 5, 1, 2, "N", "1 NT", "=", nullptr)).Missing("PlayerNumbers").End();
    UseStream(stream);
    appFlags = IMPORT_AF_STARTUP_OVER;      // with a user interface
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("AlertNoWireless"), 1);

    // A missing database: the warning prompt; Try Again with a good path.
    dialogs.answers = {{IDOK, Path(QStringLiteral("db.bws"))}};
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("gone.bws"))));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].m_hrError, HR_FILE_NOT_FOUND);
    EXPECT_EQ(dialogs.seen[0].GetIconKind(), CWirelessDialog::ICON_EXCLAMATION);
    EXPECT_TRUE(dialogs.seen[0].m_strMessage.startsWith(QStringLiteral("Unable to open wireless scoring system database: ")));
    EXPECT_EQ(dialogs.seen[0].m_strPath, Path(QStringLiteral("gone.bws")));
    EXPECT_EQ(Rows(m_doc.FindOrAddBoard(5, false, QChar(), nullptr)).size(), 1u);
    ASSERT_FALSE(reporter.events.empty());
    EXPECT_EQ(reporter.events[0].id, 0x800003E9u);
    EXPECT_EQ(reporter.events[0].type, EVENT_ERROR_TYPE);   // the named source itself is missing
    EXPECT_EQ(reporter.events[0].strings.size(), 3);

    // A database the reader cannot read: the error prompt; Omit: nothing
    // imported, the import fails.
    m_doc.OnNewDocument();
    dialogs.seen.clear();
    WriteFile(QStringLiteral("bad.bws"), "x");
    CScopedReader broken(WriteScript(Path(QStringLiteral("crash")), "kill -SEGV $$"), 3000);
    dialogs.answers = {{IDCANCEL, QString()}};
    EXPECT_FALSE(m_doc.ImportScoreData(Path(QStringLiteral("bad.bws"))));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].GetIconKind(), CWirelessDialog::ICON_ERROR);
    EXPECT_EQ(dialogs.seen[0].GetBeepType(), static_cast<unsigned>(MB_ICONERROR));

    // The alert switched off: no prompt at all.
    CWirelessDialog box;
    box.OnDoNotShowClicked(true);
    box.OnDoNotShowClicked(false);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ScoreTable"), QStringLiteral("AlertNoWireless"), -1), 1);
    box.OnDoNotShowClicked(true);
    dialogs.seen.clear();
    EXPECT_FALSE(m_doc.ImportScoreData(Path(QStringLiteral("bad.bws"))));
    EXPECT_TRUE(dialogs.seen.empty());
}

TEST_F(ScoreImportFakeDatabase, OmitModFlagAndRecapCandidate)
{
    CStreamBuilder stream;
    stream.Table(ReceivedDataKinds()).Row(ReceivedRow(1, 2, 1, 2, "N", "1 NT", "=", nullptr)).Missing("PlayerNumbers").End();
    UseStream(stream);
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("OmitModFlag"), 1);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("db.bws"))));
    EXPECT_FALSE(m_doc.IsModified());
    // The blank board of the new document is gone; one undo step brings it back.
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("2"));
    m_doc.OnEditUndo();
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetTokenCount(TAG_SCORETABLE), 0);
}

// A report read with a database that holds other pairs too: only the
// report's rows are completed (the database is secondary).
TEST_F(ScoreImportFakeDatabase, SecondaryDatabaseOnlyCompletesReportRows)
{
    CStreamBuilder stream;
    stream.Table(ReceivedDataKinds())
        .Row(ReceivedRow(2, 7, 1, 2, "N", "2 S", "+1", "DK"))
        .Row(ReceivedRow(2, 7, 9, 9, "N", "2 S", "+1", "DK"))
        .Row(ReceivedRow(2, 8, 1, 2, "N", "2 S", "+1", "DK"))
        .Missing("PlayerNumbers")
        .End();
    UseStream(stream);
    m_doc.SetWirelessDatabasePath(Path(QStringLiteral("db.bws")));
    WriteFile(QStringLiteral("r.txt"), "RESULTS OF BOARD 7\n  N-S   E-W\n" + ScoreLine(2, "", "", "3", "1", "1-A-B vs 2-C-D") + "\n");
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("r.txt"))));
    // The report named no section: the database's first row's section B.
    CPBNGame* b7 = m_doc.FindOrAddBoard(7, false, QChar(), nullptr);
    ASSERT_EQ(Rows(b7).size(), 1u);
    EXPECT_EQ(Rows(b7)[0].mid(3, 6), (QStringList{"2S", "N", "DK", "9", "140", ""}));
    EXPECT_EQ(m_doc.FindOrAddBoard(8, false, QChar(), nullptr), nullptr);
}

// Tools > Import Score Data: the file dialog starts in the folder used last
// with the filter used last, and remembers both.
TEST_F(ScoreImportTest, ImportCommandAsksForTheFileAndRemembersIt)
{
    class CFileDialogs : public CDialogHost
    {
    public:
        CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
        {
            requests.push_back(request);
            CFileDialogResult result;
            result.m_bOk = !path.isEmpty();
            result.m_strPath = path;
            result.m_nFilterIndex = 1;
            return result;
        }
        std::vector<CFileDialogRequest> requests;
        QString path;
    } dialogs;
    ScopedDialogHost scope(dialogs);
    WriteFile(QStringLiteral("club.txt"), ClubReport("\r\n"));
    CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("ScorePath"), Path(QStringLiteral("old/x.txt")));
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ScoreFilterIndex"), 2);

    m_doc.OnImportScoreData();      // cancelled: nothing happens
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const CFileDialogRequest& request = dialogs.requests[0];
    EXPECT_EQ(request.m_strTitle, QStringLiteral("Import Score Data"));
    EXPECT_EQ(request.m_nFilterIndex, 2);
    EXPECT_TRUE(request.m_strInitialPath.startsWith(Path(QStringLiteral("old"))));
    EXPECT_EQ(request.m_strFilter, QStringLiteral("Text Files (*.txt)|*.txt|Wireless Scoring System Databases (*.bws)|"
                                                  "*.bws|All Files (*.*)|*.*||"));
    EXPECT_EQ(m_doc.GetGameCount(), 1);

    dialogs.path = Path(QStringLiteral("club.txt"));
    m_doc.OnImportScoreData();
    EXPECT_EQ(m_doc.GetGameCount(), 3);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Settings"), QStringLiteral("ScorePath")), dialogs.path);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ScoreFilterIndex"), -1), 1);
}

// A report block whose board number is beyond every board's: it is told and
// left out, its lines neither rows nor recap; the blocks around it import.
TEST_F(ScoreImportTest, BoardNumberBeyondTheRangeSkipsItsBlock)
{
    const QByteArray lines[] = {
        "RESULTS OF BOARD 99999999999",
        "   N-S   E-W    N-S    E-W",
        ScoreLine(3, "420", "", "7", "3", "4-Alpha-Beta vs 4-Gamma-Delta"),
        "------------------------------------------------------------",
        "RESULTS OF BOARD 2",
        "   N-S   E-W    N-S    E-W",
        ScoreLine(3, "110", "", "6", "4", "5-Epsilon-Zeta vs 5-Eta-Theta"),
        "------------------------------------------------------------",
    };
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    WriteFile(QStringLiteral("big.txt"), text);
    ASSERT_TRUE(m_doc.ImportScoreData(Path(QStringLiteral("big.txt"))));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("2"));
    EXPECT_EQ(FindRow(m_doc.GetGame(0), QString(), QStringLiteral("5")).value(7), QStringLiteral("110"));
    EXPECT_EQ(m_doc.FindOrAddBoard(INT_MAX, false, QChar(), nullptr), nullptr);
    const auto told = std::find_if(reporter.messages.begin(), reporter.messages.end(), [](const auto& m) {
        return m.text.contains(QStringLiteral("Line 1: the results of board 99999999999 were left out"));
    });
    ASSERT_NE(told, reporter.messages.end());
    EXPECT_EQ(told->type, unsigned(MB_OK | MB_ICONWARNING));
}

namespace {

// The data pages of the club session's ReceivedData table: data pages
// (type 1) whose text holds a contract, as every row of that table does.
std::vector<qsizetype> ReceivedDataPages(const QByteArray& file)
{
    // Jet 3 (version byte 0) has pages of 2 kB, Jet 4 of 4 kB.
    const qsizetype size = file.size() > 0x14 && file[0x14] == 0 ? 2048 : 4096;
    std::vector<qsizetype> pages;
    for (qsizetype at = 0; at + size <= file.size(); at += size) {
        const QByteArrayView page(file.constData() + at, size);
        if (page[0] == 1 && (page.contains("3 NT") || page.contains(QByteArrayView("3\0 \0N\0T\0", 8))))
            pages.push_back(at);
    }
    return pages;
}

// Replaces the first occurrence of from (after start) with to, of the same
// length; where it was, or -1.
qsizetype ReplaceOnce(QByteArray& bytes, QByteArrayView from, QByteArrayView to, qsizetype start = 0)
{
    const qsizetype at = bytes.indexOf(from, start);
    if (at >= 0)
        bytes.replace(at, to.size(), to.toByteArray());
    return at;
}

// Whether each stored cell is one the import can have written.
void ExpectSoundCells(const QStringList& row, const std::string& where)
{
    for (const QString& cell : row) {
        for (QChar c : cell) {
            EXPECT_FALSE(c == QChar::ReplacementCharacter || c.category() == QChar::Other_Control)
                << where << ": " << cell.toStdString();
        }
    }
    CScore score;
    EXPECT_EQ(score.Parse(row.value(3), false), CScore::ParseOk) << where << ": " << row.value(3).toStdString();
    EXPECT_TRUE(row.value(4).isEmpty() || QStringLiteral("NESW").contains(row.value(4)))
        << where << ": " << row.value(4).toStdString();
    const QString lead = row.value(5);
    EXPECT_TRUE(lead.isEmpty() || (lead.size() == 2 && SuitIndexFromChar(lead[0].unicode()) >= 0
                                   && RankFromChar(lead[1].unicode()) >= 0))
        << where << ": " << lead.toStdString();
    bool number = false;
    const int tricks = row.value(6).toInt(&number);
    EXPECT_TRUE(row.value(6).isEmpty() || (number && tricks >= 0 && tricks <= 13)) << where;
}

} // namespace

// Cells damaged in place (a contract, a declarer, a player's name), which
// the database library reads without a warning: each row holding one is
// told and left out, and every other row is imported as from the sound file.
TEST_F(ScoreImportTest, DamagedCellsAreToldAndLeftOut)
{
    const QString original = TestDataPath(QStringLiteral("bws/club-session.bws"));
    QByteArray bytes = ReadWholeFile(original);
    const std::vector<qsizetype> pages = ReceivedDataPages(bytes);
    ASSERT_FALSE(pages.empty());
    // Declarer, contract and result of a row stand together: "W", "1 NT", "+3".
    ASSERT_GE(ReplaceOnce(bytes, "W1 NT+3", "G1 NT+3", pages[0]), 0);
    ASSERT_GE(ReplaceOnce(bytes, "3 NT-1", "2 NU-1", pages[0]), 0);
    ASSERT_GE(ReplaceOnce(bytes, "4 H=", "9 H=", pages[0]), 0);
    // A control character, which no name holds, in a player's name.
    ASSERT_GE(ReplaceOnce(bytes, "Vondera", "Vond\x01ra"), 0);
    WriteFile(QStringLiteral("damaged.bws"), bytes);
    const QString damaged = Path(QStringLiteral("damaged.bws"));

    // The rows mdb-export reads differently from the damaged copy.
    const std::vector<QStringList> sound = MdbExport(original, QStringLiteral("ReceivedData"));
    const std::vector<QStringList> read = MdbExport(damaged, QStringLiteral("ReceivedData"));
    ASSERT_EQ(read.size(), sound.size());
    std::vector<QStringList> changed;
    for (std::size_t i = 1; i < read.size(); ++i) {
        if (read[i] != sound[i])
            changed.push_back(read[i]);
    }
    ASSERT_EQ(changed.size(), 3u);

    ASSERT_TRUE(m_doc.ImportScoreData(damaged));
    ASSERT_EQ(m_doc.GetGameCount(), 27);
    int rows = 0;
    for (int i = 0; i < 27; ++i) {
        for (const QStringList& row : Rows(m_doc.GetGame(i))) {
            ExpectSoundCells(row, "board " + std::to_string(i + 1));
            ++rows;
        }
    }
    EXPECT_EQ(rows, 297 - 3);
    for (const QStringList& r : changed) {
        CPBNGame* game = m_doc.FindOrAddBoard(r[4].toInt(), false, QChar(), nullptr);
        EXPECT_TRUE(FindRow(game, QStringLiteral("A"), r[5]).isEmpty()) << r.join(u',').toStdString();
    }
    // The name of the damaged row is left out of its pair's name.
    EXPECT_EQ(FindRow(m_doc.FindOrAddBoard(1, false, QChar(), nullptr), "A", "1").value(11), QStringLiteral("Silberman"));

    // One message tells them all.
    const auto told = std::find_if(reporter.messages.begin(), reporter.messages.end(), [](const auto& m) {
        return m.text.startsWith(QStringLiteral("Some score data was not imported:"));
    });
    ASSERT_NE(told, reporter.messages.end());
    EXPECT_TRUE(told->text.contains(QStringLiteral("declarer \"G\" is not N, E, S or W"))) << told->text.toStdString();
    EXPECT_TRUE(told->text.contains(QStringLiteral("contract \"2 NU\" is not a contract"))) << told->text.toStdString();
    EXPECT_TRUE(told->text.contains(QStringLiteral("contract \"9 H\" is not a contract"))) << told->text.toStdString();
    EXPECT_TRUE(told->text.contains(QStringLiteral("of PlayerNumbers was left out"))) << told->text.toStdString();
}

// Bits flipped at random in the rows' pages: the import either fails with
// the database library's own warning, or stores only sound cells, each row
// as mdb-export reads the damaged copy.
TEST_F(ScoreImportTest, FlippedBitsInDataPagesImportNothingWrong)
{
    const QByteArray original = ReadWholeFile(TestDataPath(QStringLiteral("bws/club-session.bws")));
    const std::vector<qsizetype> pages = ReceivedDataPages(original);
    ASSERT_GE(pages.size(), 4u);
    const qsizetype pageSize = original[0x14] == 0 ? 2048 : 4096;
    int failed = 0;
    int imported = 0;
    std::uint32_t seed = 2026;
    for (int n = 0; n < 12; ++n) {
        QByteArray copy = original;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            const qsizetype page = pages[(seed >> 8) % pages.size()];
            seed = seed * 1103515245u + 12345u;
            const qsizetype at = page + qsizetype((seed >> 8) % std::uint32_t(pageSize));
            copy[at] = char(copy[at] ^ (1 << (seed & 7)));
        }
        const QString name = QStringLiteral("flips-%1.bws").arg(n);
        WriteFile(name, copy);
        m_doc.OnNewDocument();
        reporter.messages.clear();
        reporter.events.clear();
        const bool ok = m_doc.ImportScoreData(Path(name));
        const std::vector<QStringList> read = MdbExport(Path(name), QStringLiteral("ReceivedData"));
        if (!ok) {
            ++failed;
            // Told with the library's words.
            bool told = false;
            for (const auto& e : reporter.events)
                told = told || e.text.contains(QStringLiteral("The database is damaged: "));
            EXPECT_TRUE(told) << name.toStdString();
            continue;
        }
        ++imported;
        for (int i = 0; i < m_doc.GetGameCount(); ++i) {
            CPBNGame* game = m_doc.GetGame(i);
            for (const QStringList& row : Rows(game)) {
                const std::string where = name.toStdString() + " board " + game->GetTagValue(TAG_BOARD).toStdString();
                ExpectSoundCells(row, where);
                // The row is one of those mdb-export reads.
                const auto same = std::find_if(read.begin(), read.end(), [&](const QStringList& r) {
                    return r.size() > 10 && r[4] == game->GetTagValue(TAG_BOARD) && r[5] == row.value(1)
                           && QString(r[9]).remove(u' ').toUpper() == row.value(3) && r[8] == row.value(4);
                });
                EXPECT_NE(same, read.end()) << where << ": " << row.join(u',').toStdString();
            }
        }
    }
    // Both ways are met by these seeds.
    EXPECT_GT(failed, 0);
    EXPECT_GT(imported, 0);
}

// A database cut short: the import fails with the reader's own words about
// the page it could not read, and nothing is imported.
TEST_F(ScoreImportTest, TruncatedDatabaseToldByTheReader)
{
    const QByteArray original = ReadWholeFile(TestDataPath(QStringLiteral("bws/club-session.bws")));
    const std::vector<qsizetype> pages = ReceivedDataPages(original);
    ASSERT_FALSE(pages.empty());
    // Cut in half (no row can be read), and cut before the last page of
    // rows (the rows before it can).
    const struct {
        qsizetype size;
        QRegularExpression words;
    } cuts[] = {
        {original.size() / 2, QRegularExpression(QStringLiteral("The database is damaged: .*reading page \\d+ failed"))},
        {pages.back(), QRegularExpression(QStringLiteral("The database is damaged: .*page \\d+"))},
    };
    for (const auto& [size, words] : cuts) {
        WriteFile(QStringLiteral("cut.bws"), original.first(size));
        m_doc.OnNewDocument();
        reporter.messages.clear();
        reporter.events.clear();
        EXPECT_FALSE(m_doc.ImportScoreData(Path(QStringLiteral("cut.bws")))) << size;
        bool told = false;
        for (const auto& e : reporter.events)
            told = told || e.text.contains(words);
        EXPECT_TRUE(told) << size;
        for (int i = 0; i < m_doc.GetGameCount(); ++i)
            EXPECT_TRUE(Rows(m_doc.GetGame(i)).empty()) << size;
    }
}
