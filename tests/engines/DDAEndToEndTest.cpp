// The built program's /dda switch on the oracle's deals and on real files:
// tables as the solver computes them, par as the oracle has it, boards
// without a full deal passed over, and a second run that changes nothing.
// Only runs that solve load the solver library, and processes that loaded it
// end with the status they asked for.

#include "DDATestSupport.h"

#include "TestProcess.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

// Runs the program in a fresh home, without a display; the exit code.
int RunQuorvel(const QTemporaryDir& dir, const QStringList& args, QString* err = nullptr)
{
    return RunIsolatedProgram(QStringLiteral(QV_QUORVEL_PATH), dir, args, 300000, err);
}

// The boards of a file the program wrote.
std::unique_ptr<CQuorvelDoc> ReadBack(const QString& path)
{
    auto doc = std::make_unique<CQuorvelDoc>();
    EXPECT_TRUE(doc->LoadFile(path)) << path.toStdString();
    return doc;
}

// The text from the first board on (the header carries the time of writing).
QByteArray Boards(const QString& path)
{
    const QByteArray bytes = ReadWholeFile(path);
    return bytes.mid(bytes.indexOf("\n["));
}

// The solver's own tables of deals, 40 to a call.
std::vector<CDDA> SolverTables(const std::vector<QString>& deals)
{
    std::vector<CDDA> tables(deals.size());
    auto input = std::make_unique<ddTableDeals>();
    auto output = std::make_unique<ddTablesRes>();
    for (std::size_t first = 0; first < deals.size(); first += 40) {
        const std::size_t end = std::min(deals.size(), first + 40);
        input->noOfTables = static_cast<int>(end - first);
        for (std::size_t i = first; i < end; ++i) {
            unsigned masks[4][4];
            EXPECT_TRUE(ConvertDeal(deals[i], masks));
            std::memcpy(input->deals[i - first].cards, masks, sizeof masks);
        }
        EXPECT_EQ(RealSolver().CalcAllTables(*input, output.get()), 1);
        for (std::size_t i = first; i < end; ++i)
            for (int strain = 0; strain < 5; ++strain)
                for (int seat = 0; seat < 4; ++seat)
                    tables[i].SetTricks(seat, strain, output->results[i - first].resTable[strain][seat]);
    }
    return tables;
}

} // namespace

TEST(DDAEndToEnd, TheOraclesDealsGetTheirTablesAndParAndASecondRunChangesNothing)
{
    QTemporaryDir dir;
    const std::vector<CDdOracleDeal>& deals = DdOracleDeals();
    QString text = OracleDocumentText(deals);
    // A board without a full deal is passed over.
    text += QStringLiteral("[Board \"101\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                           "[Deal \"N:AKQJT98765432... - - -\"]\r\n\r\n");
    const QString input = dir.filePath(QStringLiteral("list100.pbn"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }
    const QString output = dir.filePath(QStringLiteral("out.pbn"));
    QString err;
    ASSERT_EQ(RunQuorvel(dir, {input, QStringLiteral("/dda"), QStringLiteral("/save"), output}, &err), 0)
        << err.toStdString();
    const std::unique_ptr<CQuorvelDoc> doc = ReadBack(output);
    ASSERT_EQ(doc->GetGameCount(), 101);
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const CPBNGame& game = *doc->GetGame(static_cast<int>(i));
        CDDA table;
        EXPECT_TRUE(game.ReadDoubleDummyTable(table)) << "line " << deals[i].line;
        EXPECT_EQ(table.FormatTricks(), OracleTable(deals[i]).FormatTricks()) << "line " << deals[i].line;
        int ns = 0;
        int ew = 0;
        EXPECT_TRUE(ReadOptimumScoreText(game.GetTagValue(TAG_OPTIMUMSCORE), ns, ew));
        EXPECT_EQ(ns, deals[i].parNs) << "line " << deals[i].line;
        EXPECT_EQ(ew, deals[i].parEw) << "line " << deals[i].line;
    }
    EXPECT_EQ(doc->GetGame(100)->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
    EXPECT_EQ(doc->GetGame(100)->GetTagValue(TAG_OPTIMUMSCORE), QString());

    const QString again = dir.filePath(QStringLiteral("again.pbn"));
    ASSERT_EQ(RunQuorvel(dir, {output, QStringLiteral("/dda"), QStringLiteral("/save"), again}), 0);
    EXPECT_EQ(Boards(again), Boards(output));
}

// Boards that had no complete table get the solver's; the complete tables
// the files carry (some programs write 6 for any trick count below 7) stay.
TEST(DDAEndToEnd, RealFilesGetTheSolversTablesWhereTheyHadNone)
{
    int solved = 0;
    int kept = 0;
    for (const char* name : {"ruter71.pbn", "Schiphol.pbn", "Hazlemere_Trophy.pbn", "Wed_Individual.pbn"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString input = TestDataPath(QStringLiteral("pbn-real/") + QLatin1String(name));
        const QString output = dir.filePath(QStringLiteral("out.pbn"));
        QString err;
        ASSERT_EQ(RunQuorvel(dir, {input, QStringLiteral("/dda"), QStringLiteral("/save"), output}, &err), 0)
            << err.toStdString();
        const std::unique_ptr<CQuorvelDoc> before = ReadBack(input);
        const std::unique_ptr<CQuorvelDoc> doc = ReadBack(output);
        ASSERT_EQ(doc->GetGameCount(), before->GetGameCount());
        std::vector<QString> dealTexts;
        std::vector<int> boards;
        for (int i = 0; i < doc->GetGameCount(); ++i) {
            CPBNGame& game = *doc->GetGame(i);
            CDDA stored;
            const bool complete = game.ReadDoubleDummyTable(stored);
            CDDA old;
            if (before->GetGame(i)->ReadDoubleDummyTable(old)) {
                EXPECT_EQ(stored.FormatTricks(), old.FormatTricks()) << "board " << i;
                ++kept;
                continue;
            }
            if (!game.IsDealValid()) {
                EXPECT_FALSE(complete) << "board " << i;
                continue;
            }
            EXPECT_TRUE(complete) << "board " << i;
            dealTexts.push_back(game.GetTagValue(TAG_DEAL));
            boards.push_back(i);
        }
        const std::vector<CDDA> tables = SolverTables(dealTexts);
        for (std::size_t k = 0; k < boards.size(); ++k) {
            CDDA stored;
            doc->GetGame(boards[k])->ReadDoubleDummyTable(stored);
            EXPECT_EQ(stored.FormatTricks(), tables[k].FormatTricks()) << "board " << boards[k];
            ++solved;
        }
    }
    EXPECT_EQ(solved, 22);
    EXPECT_EQ(kept, 58);
}

// New random boards solved in the same run: each gets the solver's table.
TEST(DDAEndToEnd, RandomBoardsSolvedInTheSameRun)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.pbn"));
    QString err;
    ASSERT_EQ(RunQuorvel(dir, {QStringLiteral("/random"), QStringLiteral("8"), QStringLiteral("/dda"),
                               QStringLiteral("/save"), output},
                         &err),
              0)
        << err.toStdString();
    const std::unique_ptr<CQuorvelDoc> doc = ReadBack(output);
    ASSERT_EQ(doc->GetGameCount(), 8);
    std::vector<QString> deals;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(doc->GetGame(i)->IsDealValid()) << i;
        deals.push_back(doc->GetGame(i)->GetTagValue(TAG_DEAL));
    }
    const std::vector<CDDA> tables = SolverTables(deals);
    for (int i = 0; i < 8; ++i) {
        CDDA stored;
        EXPECT_TRUE(doc->GetGame(i)->ReadDoubleDummyTable(stored)) << i;
        EXPECT_EQ(stored.FormatTricks(), tables[static_cast<std::size_t>(i)].FormatTricks()) << i;
        EXPECT_FALSE(doc->GetGame(i)->GetTagValue(TAG_OPTIMUMSCORE).isEmpty()) << i;
    }
}

// The dynamic linker's record of the run (LD_DEBUG=files) tells whether the
// solver library was loaded; every run ends with its own status.
TEST(DDAEndToEnd, OnlyARunThatSolvesLoadsTheSolverAndEachEndsWithItsStatus)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("two.pbn"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OracleDocumentText(OracleDeals(2)).toLatin1());
    }
    const struct {
        const char* name;
        QStringList args;
        int status;
        bool loads;
    } cases[] = {
        {"read and save", {input, QStringLiteral("/save"), dir.filePath(QStringLiteral("a.pbn"))}, 0, false},
        {"solve and save", {input, QStringLiteral("/dda"), QStringLiteral("/save"), dir.filePath(QStringLiteral("b.pbn"))}, 0,
         true},
        {"solve, then fail to save",
         {input, QStringLiteral("/dda"), QStringLiteral("/save"), dir.filePath(QStringLiteral("none/c.pbn"))}, 1, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString record = QStringLiteral("ld%1").arg(++run);
        qputenv("LD_DEBUG", "files");
        qputenv("LD_DEBUG_OUTPUT", dir.filePath(record).toLocal8Bit());
        QString err;
        const int status = RunQuorvel(dir, c.args, &err);
        qunsetenv("LD_DEBUG");
        qunsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(status, c.status) << err.toStdString();
        // One file per process: ld1.<pid>.
        const QStringList files = QDir(dir.path()).entryList({record + QStringLiteral(".*")}, QDir::Files);
        ASSERT_FALSE(files.isEmpty());
        bool loaded = false;
        for (const QString& name : files)
            loaded = loaded || ReadWholeFile(dir.filePath(name)).contains("libdds.so");
        EXPECT_EQ(loaded, c.loads);
    }
}

// A process that solved ends with the status it returned from main or gave
// exit() further down, its buffered output written out, without a crash.
TEST(DDAEndToEnd, AProcessThatSolvedEndsWithTheStatusItAskedFor)
{
    for (const auto& [how, status] : {std::pair{"return", 0}, {"return", 3}, {"exit", 0}, {"exit", 7}}) {
        SCOPED_TRACE(std::string(how) + " " + std::to_string(status));
        const CToolRun run = RunTool(QStringLiteral(QV_SOLVE_AND_EXIT), {QLatin1String(how), QString::number(status)});
        EXPECT_EQ(run.exitCode, status) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("code 1, North in spades 13\n"));
    }
}
