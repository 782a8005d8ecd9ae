/*
 * Tests the making of random boards at three levels: the built-in shuffle and its random source,
 * single boards added to a document, and whole runs through RunRandomBoardsBatch or the dialog
 * command OnGenerateRandomBoards. Deals come either from the built-in shuffle or from a fake
 * BigDeal program run as a child process, whose output RunBigDeal returns as a second document for
 * AddRandomBoard to copy from. Fakes stand in for the dialog, host, message reporter, solver and
 * random source, and record what reaches them. The environment variables, the pump hook and the
 * current random source are state of the whole process, so a test that changes one must see it put
 * back before the next test runs.
 */
#include "../editing/DealTestSupport.h"
#include "DDATestSupport.h"
#include "EngineTestSupport.h"
#include "FixedWriterClock.h"

#include "document/AppServices.h"
#include "engines/ChildProcess.h"
#include "engines/RandomBoards.h"
#include "model/Cards.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/ReadArena.h"
#include "platform/Exceptions.h"
#include "platform/RandomSource.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <climits>
#include <set>
#include <thread>

namespace {

// Stands in for the dialog: it opens no window, keeps what the command sends it, and lets a test
// set the option members before the run. A test cancels by clearing m_bKeepRunning, usually from
// the pump hook.
class CFakeRandomBoardsDialog : public CRandomBoardsDialog
{
public:
    int RunModeless(const QString& line) override
    {
        generatorLine = line;
        return start;
    }
    void SetStatus(const QString& text) override { statuses.append(text); }
    void SetProgressRange(int count) override { range = count; }
    void StepProgress() override { ++steps; }
    void Finish() override { ++finishes; }
    void SetGeneratorText(const QString& text) override { generatorTexts.append(text); }

    // The result of RunModeless: with 1 the command goes on to make boards, with 0 it stops after
    // filling in the dialog, which lets a test look at the opening values alone.
    int start = 1;
    QString generatorLine;
    QStringList statuses;
    int range = 0;
    int steps = 0;
    int finishes = 0;
    QStringList generatorTexts;
};

// Chi-square of card by seat (counted from the dealer) over many deals.
double CardSeatChiSquare(int deals, ShuffleBoundFn bound)
{
    // One counter for each pair of card and relative seat, at card * 4 + seat, so 208 in all.
    std::vector<long long> counts(52 * 4, 0);
    std::array<std::uint8_t, 52> seats;
    for (int d = 0; d < deals; ++d) {
        // The dealer changes with every deal, so a bias tied to the dealer's place is not confused
        // with one tied to a fixed seat.
        const int dealer = d & 3;
        DealRandomCards(dealer, seats, bound);
        // Adding 4 before the mask keeps the difference from going negative: seat 0 with dealer 3
        // gives 0 - 3 + 4 = 1, the seat after the dealer.
        for (int card = 0; card < 52; ++card)
            ++counts[static_cast<std::size_t>(card * 4 + ((seats[static_cast<std::size_t>(card)] - dealer + 4) & 3))];
    }
    // A card has four seats to land in, so 100000 deals put 25000 in each counter on average.
    const double expected = deals / 4.0;
    double chi = 0;
    for (long long n : counts)
        chi += (n - expected) * (n - expected) / expected;
    return chi;
}

// A deliberately wrong bound for the shuffle: a draw below i can never pick i itself, so no card
// may stay where it is at its step. It proves that the chi-square test can tell a bad shuffle from
// a good one.
int BoundBelowI(int i)
{
    return i;
}

// A folder with the fake dealer installed as BigDeal's program.
class BigDealTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.bigDealFolder = folder.path();
        // The fake goes where the host looks for the real program, so the code under test finds
        // and starts it by its normal path.
        InstallProgram(QStringLiteral(QV_FAKE_BIGDEAL), folder.filePath(QStringLiteral("Binaries/bigdealx")));
        // The child process inherits the environment, which is how the fake learns where to write
        // its record and how to behave. The mode is cleared here so that a test gets the normal
        // behaviour unless it sets another.
        qputenv("FAKE_BIGDEAL_RECORD", record.toLocal8Bit());
        qunsetenv("FAKE_BIGDEAL_MODE");
    }
    void TearDown() override
    {
        qunsetenv("FAKE_BIGDEAL_RECORD");
        qunsetenv("FAKE_BIGDEAL_MODE");
        // A hook set by a test refers to locals of that test's body, which are gone by now, so it
        // must not stay installed for a later test.
        CChildProcess::SetPumpHook({});
    }
    // The program's folder holds the configuration and nothing else of ours.
    void ExpectNothingLeftBehind()
    {
        // The program's folder: the configuration stays, nothing else of ours.
        EXPECT_EQ(FolderEntries(QFileInfo(host.GetBigDealPath(true)).path()),
                  (QStringList{QStringLiteral("bigdeal.ini"), QStringLiteral("bigdealx")}));
        // Only the Binaries folder is expected below this one, and the empty list shows that
        // FolderEntries does not count it.
        EXPECT_EQ(FolderEntries(folder.path()), QStringList());
        const QStringList recorded = QString::fromLatin1(ReadWholeFile(record)).split(u'\n');
        // Splitting an empty record still gives one empty string, so two parts prove that the fake
        // ran and wrote a whole first line. That line is a path that existed only for the run and
        // must be gone afterwards.
        ASSERT_GE(recorded.size(), 2);
        EXPECT_FALSE(QFileInfo::exists(recorded[0])) << recorded[0].toStdString();
    }

    QTemporaryDir folder;
    // Kept apart from the program's folder, since the record would otherwise show up there as a
    // leftover.
    QTemporaryDir scratch;
    // Initialised from scratch, so it must stay declared after it: members are built in the order
    // of declaration.
    QString record = scratch.filePath(QStringLiteral("record"));
    CEngineTestHost host;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
};

} // namespace

// Checks 200 deals as text, 50 for each dealer, and one more as a raw array of seats. The text
// must begin with the dealer's letter, because its hands are listed from that seat on.
TEST(InternalDealer, EveryDealIsFourHandsOfThirteenDistinctCards)
{
    for (int dealer = 0; dealer < 4; ++dealer) {
        for (int k = 0; k < 50; ++k) {
            const QString text = MakeRandomDealText(dealer);
            EXPECT_TRUE(text.startsWith(QLatin1Char(kSeatLetters[dealer]))) << text.toStdString();
            EXPECT_TRUE(IsCompleteDealText(text)) << text.toStdString();
        }
    }
    std::array<std::uint8_t, 52> seats;
    DealRandomCards(2, seats);
    // The seat values index this array directly, so they have to lie in 0 to 3; 52 cards then
    // split into four times 13.
    int perSeat[4] = {};
    for (std::uint8_t seat : seats)
        ++perSeat[seat];
    for (int n : perSeat)
        EXPECT_EQ(n, 13);
}

TEST(InternalDealer, CompleteDealCheck)
{
    const QString good = QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32");
    EXPECT_TRUE(IsCompleteDealText(good));
    // Each entry breaks one rule. The doubled card is the subtle one: its last hand
    // "432.5432.5432.22" still has 13 cards and the deal still has 52, so counting alone would
    // accept it.
    const char* const bad[] = {
        "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.3",     // 51 cards
        "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.3x",    // a placeholder
        "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.3?",
        "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.22",    // a card twice
        "N:AKQJT.AKQ.AKQ.AKQ 98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32",    // 14 and 12
        "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654",                      // three hands
        "",
        "N:- - - -",
    };
    for (const char* text : bad)
        EXPECT_FALSE(IsCompleteDealText(QString::fromLatin1(text))) << text;
}

// Each card lands in each seat (counted from the dealer) a quarter of the
// time: chi-square over card x seat, 153 degrees of freedom, fails above
// 251 (p = 1e-6). A shuffle that draws below i gives only cyclic orders and
// must fail.
TEST(InternalDealer, CardsLandInEverySeatEquallyOften)
{
    // A null bound leaves the shuffle with its own, correct one.
    const double chi = CardSeatChiSquare(100000, nullptr);
    EXPECT_LE(chi, 251.0);
    const double cyclic = CardSeatChiSquare(100000, &BoundBelowI);
    EXPECT_GT(cyclic, 251.0);
}

// Checks the fixed cycle of 16 boards against a written-out table, then its repetition, then
// numbers outside the normal range.
TEST(InternalDealer, DealerAndVulnerabilityCycle)
{
    const char* const dealers = "NESWNESWNESWNESW";
    // The vulnerability moves on by one more step after every four boards. With k = n - 1 the
    // entry is (k + k / 4) % 4 in None, NS, EW, All: board 5 has k = 4, so 5 % 4 = 1, which is NS.
    const char* const vul[16] = {"None", "NS", "EW", "All", "NS", "EW", "All", "None",
                                 "EW",   "All", "None", "NS", "All", "None", "NS", "EW"};
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(kSeatLetters[DealerOfBoard(n)], dealers[n - 1]) << n;
        EXPECT_EQ(VulnerabilityOfBoard(n), QString::fromLatin1(vul[n - 1])) << n;
        EXPECT_EQ(DealerOfBoard(n + 16), DealerOfBoard(n));
        EXPECT_EQ(VulnerabilityOfBoard(n + 16), VulnerabilityOfBoard(n));
    }
    // Zero and negative numbers matter because the C++ remainder of a negative number is negative,
    // which would index kSeatLetters before its start. The last value does not fit an int and
    // would change if it were narrowed on the way.
    for (long long n : {0LL, -5LL, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX) + 1}) {
        EXPECT_GE(DealerOfBoard(n), 0);
        EXPECT_LE(DealerOfBoard(n), 3);
        EXPECT_FALSE(VulnerabilityOfBoard(n).isEmpty());
    }
}

// Four threads draw from one source at the same time; if two of them were handed the same buffered
// bytes, values would repeat.
TEST(SystemRandom, SharedByThreadsNoValueRepeats)
{
    SystemRandomSource source;
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    // Sized before the threads start, so the outer vector never moves and each thread appends only
    // to its own inner vector. No lock is needed for the results.
    std::vector<std::vector<std::uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&source, &drawn, t] {
            for (int i = 0; i < kEach; ++i) {
                std::uint32_t value = 0;
                // In a lambda a failed assertion leaves only the lambda, so the thread ends early
                // and the count of distinct values below falls short as well.
                ASSERT_EQ(source.Next32(value), 0);
                drawn[static_cast<std::size_t>(t)].push_back(value);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::uint32_t> all;
    for (const auto& values : drawn)
        all.insert(values.begin(), values.end());
    // 80,000 random 32-bit values collide about 0.75 times; reused bytes
    // would collide by the thousand.
    EXPECT_GE(all.size(), std::size_t(kThreads * kEach - 5));
}

TEST(RandomBoards, InternalBoardHasItsNumberDealerVulnerabilityAndGenerator)
{
    CEngineTestHost host;
    CQuorvelDoc doc;
    doc.NewGame();
    for (int i = 0; i < 5; ++i) {
        // The null last argument means there is no BigDeal document, so the deal is made
        // internally. The first new board follows the game already there, hence index 1 + i, and
        // the numbers run from 7 to 11.
        CPBNGame* game = AddRandomBoard(doc, i, 0, 7, nullptr);
        ASSERT_TRUE(game);
        EXPECT_EQ(doc.IndexOfGame(game), 1 + i);
        EXPECT_EQ(game->GetTagValue(TAG_BOARD), QString::number(7 + i));
        EXPECT_EQ(game->GetTagValue(TAG_DEALER), QString(QLatin1Char(kSeatLetters[DealerOfBoard(7 + i)])));
        EXPECT_EQ(game->GetTagValue(TAG_VULNERABLE), VulnerabilityOfBoard(7 + i));
        EXPECT_TRUE(IsCompleteDealText(game->GetTagValue(TAG_DEAL)));
        EXPECT_EQ(game->GetTagValue(TAG_GENERATOR), QStringLiteral("Quorvel Version 6.0"));
        EXPECT_TRUE(game->m_dwFlags & 0x200);
        EXPECT_FALSE(game->m_dwFlags & 0x100);
    }
}

// The count arrives as text from the command line. A refused count gives one false result, a
// message and no boards; "0" is a valid run that makes nothing, blanks around the number are
// ignored, and a number too large for an int is refused.
TEST(RandomBoards, BatchCountMustBeAWholeNumber)
{
    struct Case {
        const char* count;
        bool ok;
        int boards;
    };
    const Case cases[] = {{"abc", false, 0}, {"-1", false, 0}, {"1.5", false, 0}, {"", false, 0},
                          {"99999999999", false, 0}, {"0", true, 0}, {"3", true, 3}, {" 2 ", true, 2}};
    for (const Case& c : cases) {
        CEngineTestHost host;
        CRecordingReporter reporter;
        CQuorvelDoc doc;
        EXPECT_EQ(RunRandomBoardsBatch(doc, QString::fromLatin1(c.count)), c.ok) << c.count;
        EXPECT_EQ(doc.GetGameCount(), c.boards) << c.count;
        EXPECT_EQ(reporter.messages.empty(), c.ok) << c.count;
        EXPECT_FALSE(host.recoverySuspended);
    }
}

// A run continues from the number of the last board: "12" gives 13. A result below one is raised,
// so "-5" gives 1 and not -4, and a text that is no number also starts at 1.
TEST(RandomBoards, BatchNumbersAfterTheLastBoardAndNeverBelowOne)
{
    struct Case {
        const char* lastBoard;
        int first;   // 0: the run fails
    };
    // The largest int can still be given out as a number, but nothing can follow it, so
    // "2147483647" makes the run fail instead of wrapping round. A number too long for an int
    // fails too and is not treated like "x".
    const Case cases[] = {{"12", 13}, {"-5", 1}, {"0", 1}, {"x", 1}, {"2147483646", 2147483647},
                          {"2147483647", 0}, {"99999999999999999999", 0}};
    for (const Case& c : cases) {
        CEngineTestHost host;
        CRecordingReporter reporter;
        CQuorvelDoc doc;
        CPBNGame* last = doc.NewGame();
        last->SetTagValue(TAG_BOARD, QString::fromLatin1(c.lastBoard), true);
        last->SetDeal(QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"));
        EXPECT_EQ(RunRandomBoardsBatch(doc, QStringLiteral("1")), c.first != 0) << c.lastBoard;
        if (c.first == 0) {
            EXPECT_EQ(doc.GetGameCount(), 1);
            continue;
        }
        ASSERT_EQ(doc.GetGameCount(), 2);
        EXPECT_EQ(doc.GetGame(1)->GetTagValue(TAG_BOARD), QString::number(c.first)) << c.lastBoard;
        // Recovery is suspended once for the whole run, not once a board, and must be active again
        // at the end.
        EXPECT_EQ(host.suspends, 1);
        EXPECT_FALSE(host.recoverySuspended);
    }
}

TEST_F(BigDealTest, DealsComeFromBigDealWithItsGenerator)
{
    // A seed value with a line feed byte has it written as 0x8A.
    CScriptedRandomSource random;
    // 28 values of 32 bits make the 112 bytes of the seed. The first is stored low byte first as
    // 41 0A 1A 0D, and the three control bytes come out with their top bit set, as 8A 9A 8D, while
    // 41 stays as it is.
    for (int i = 0; i < 28; ++i)
        random.script.push_back({i == 0 ? 0x0D1A0A41u : 0x01020304u * static_cast<std::uint32_t>(i), 0});
    std::unique_ptr<CQuorvelDoc> bigDeal;
    ASSERT_TRUE(RunBigDeal(doc, 5, nullptr, bigDeal));
    ASSERT_TRUE(bigDeal);
    EXPECT_EQ(bigDeal->GetGameCount(), 5);
    EXPECT_TRUE(reporter.messages.empty());
    const QByteArray recorded = ReadWholeFile(record);
    // The record has two text lines before the seed, so the seed starts after the second line
    // feed. It is raw bytes and is taken by length.
    const qsizetype seedAt = recorded.indexOf('\n', recorded.indexOf('\n') + 1) + 1;
    const QByteArray seed = recorded.mid(seedAt, 112);
    EXPECT_EQ(static_cast<unsigned char>(seed[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(seed[1]), 0x8A);
    EXPECT_EQ(static_cast<unsigned char>(seed[2]), 0x9A);
    EXPECT_EQ(static_cast<unsigned char>(seed[3]), 0x8D);
    ExpectNothingLeftBehind();
    EXPECT_EQ(ReadWholeFile(folder.filePath(QStringLiteral("Binaries/bigdeal.ini"))), MakeBigDealConfig());

    doc.NewGame();
    for (int i = 0; i < 5; ++i) {
        // Board i takes deal i of the BigDeal document, and the generator tag names BigDeal's
        // version in place of the application's own title.
        CPBNGame* game = AddRandomBoard(doc, i, 0, 1, bigDeal.get());
        EXPECT_EQ(game->GetTagValue(TAG_DEAL), bigDeal->GetGame(i)->GetTagValue(TAG_DEAL));
        EXPECT_EQ(game->GetTagValue(TAG_GENERATOR), QStringLiteral("Big Deal version 1.2"));
    }
}

// When BigDeal delivers fewer deals than asked for, the run still makes every board. Of the six
// here, the first three carry its deals and the rest are dealt internally, each tagged with its
// true generator; the numbers 5 to 10 go on without a gap.
TEST_F(BigDealTest, FewerBoardsAreDealtInternally)
{
    qputenv("FAKE_BIGDEAL_MODE", "fewer");
    doc.NewGame()->SetTagValue(TAG_BOARD, QStringLiteral("4"), true);
    doc.GetGame(0)->SetDeal(QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"));
    ASSERT_TRUE(RunRandomBoardsBatch(doc, QStringLiteral("6")));
    ASSERT_EQ(doc.GetGameCount(), 7);
    for (int i = 1; i < 7; ++i) {
        const CPBNGame& game = *doc.GetGame(i);
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(4 + i));
        EXPECT_TRUE(IsCompleteDealText(game.GetTagValue(TAG_DEAL)));
        EXPECT_EQ(game.GetTagValue(TAG_GENERATOR),
                  i <= 3 ? QStringLiteral("Big Deal version 1.2") : QStringLiteral("Quorvel Version 6.0"));
    }
    ExpectNothingLeftBehind();
}

TEST_F(BigDealTest, FailuresAddNoBoardAndLeaveNothingBehind)
{
    struct Case {
        const char* mode;
        const char* message;
    };
    // The first case ends with an error code, and the program's error text is passed on in the
    // message. The second has a bad deal at board 2, and then not even the good board 1 is used.
    const Case cases[] = {{"fail", "BigDealX has exited with code 1.\r\n\r\nBigDealX error message:\r\nout of paper"},
                          {"incomplete", "BigDealX wrote a deal that is not complete (board 2 of its output)"}};
    for (const Case& c : cases) {
        // Made anew for each case, so that the messages of one do not count in the next; it
        // receives them in place of the fixture's reporter.
        CRecordingReporter messages;
        qputenv("FAKE_BIGDEAL_MODE", c.mode);
        CQuorvelDoc target;
        EXPECT_FALSE(RunRandomBoardsBatch(target, QStringLiteral("4"))) << c.mode;
        EXPECT_EQ(target.GetGameCount(), 0) << c.mode;
        ASSERT_EQ(messages.messages.size(), 1u) << c.mode;
        EXPECT_TRUE(messages.messages[0].text.startsWith(QString::fromLatin1(c.message)))
            << messages.messages[0].text.toStdString();
        ExpectNothingLeftBehind();
    }
}

// A cancelled run returns false and no document but reports no message, since the user asked for
// it. The cleanup must be the same as after a normal run.
TEST_F(BigDealTest, CancelKillsTheDealer)
{
    qputenv("FAKE_BIGDEAL_MODE", "hang");
    CFakeRandomBoardsDialog dialog;
    int pumps = 0;
    CChildProcess::SetPumpHook([&] {
        // Once the dealer has written its seed record it is surely running.
        if (++pumps > 3 && QFileInfo::exists(record))
            dialog.m_bKeepRunning = false;
        return true;
    });
    std::unique_ptr<CQuorvelDoc> bigDeal;
    EXPECT_FALSE(RunBigDeal(doc, 8, &dialog, bigDeal));
    EXPECT_FALSE(bigDeal);
    EXPECT_TRUE(reporter.messages.empty());
    ExpectNothingLeftBehind();
}

// The version is known only from BigDeal's output, so the first dialog shows a provisional line
// and a later one the stored version. The stored version counts only while the program file is
// unchanged.
TEST_F(BigDealTest, GenerateCommandStoresTheVersionAndShowsItNextTime)
{
    CFakeRandomBoardsDialog dialog;
    dialog.m_nNumBoards = 3;
    dialog.m_bShowEachBoard = false;
    OnGenerateRandomBoards(doc, dialog);
    EXPECT_TRUE(dialog.generatorLine.startsWith(QStringLiteral("Generator: Big Deal ("))) << dialog.generatorLine.toStdString();
    ASSERT_EQ(doc.GetGameCount(), 3);
    EXPECT_EQ(dialog.steps, 3);
    EXPECT_EQ(dialog.statuses.back(), QStringLiteral("Board 3 (3 of 3)"));
    // Three boards, but one undo step for the whole command.
    EXPECT_EQ(doc.m_undo.size(), 1u);
    EXPECT_FALSE(host.recoverySuspended);
    EXPECT_EQ(host.suspends, 1);

    CFakeRandomBoardsDialog again;
    // The command fills in the dialog before it runs it, so the generator line and the next board
    // number, 3 + 1 = 4, can be read although no board is made.
    again.start = 0;
    OnGenerateRandomBoards(doc, again);
    EXPECT_EQ(again.generatorLine, QStringLiteral("Generator: Big Deal version 1.2"));
    EXPECT_EQ(again.m_nFirstBoard, 4);
    EXPECT_EQ(doc.GetGameCount(), 3);

    // A replaced program is no longer the one whose version was stored.
    const QByteArray before = GetFileTimeBytes(host.GetBigDealPath(true));
    QThread::msleep(20);
    InstallProgram(QStringLiteral(QV_FAKE_BIGDEAL), host.GetBigDealPath(true));
    QFile program(host.GetBigDealPath(true));
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    // The new copy has the same content and path, so only its file time can tell it from the old
    // one. Moving the time a minute ahead makes the difference certain even where the clock of the
    // file system is coarse.
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    program.close();
    ASSERT_NE(GetFileTimeBytes(host.GetBigDealPath(true)), before);
    CFakeRandomBoardsDialog replaced;
    replaced.start = 0;
    OnGenerateRandomBoards(doc, replaced);
    EXPECT_TRUE(replaced.generatorLine.startsWith(QStringLiteral("Generator: Big Deal ("))) << replaced.generatorLine.toStdString();
}

// Without the program the command asks whether to go on. No ends it before the dialog is run, so
// no generator line arrives; Yes goes on with the internal dealer, and the line says so.
TEST_F(BigDealTest, MissingProgramAsksAndGoesOnWithoutIt)
{
    QFile::remove(host.GetBigDealPath(true));
    reporter.answers = {IDNO};
    CFakeRandomBoardsDialog declined;
    OnGenerateRandomBoards(doc, declined);
    EXPECT_TRUE(declined.generatorLine.isEmpty());
    EXPECT_EQ(doc.GetGameCount(), 0);
    reporter.answers = {IDYES};
    CFakeRandomBoardsDialog dialog;
    dialog.m_nNumBoards = 2;
    dialog.m_bHRLayout = true;
    OnGenerateRandomBoards(doc, dialog);
    EXPECT_EQ(dialog.generatorLine, QStringLiteral("Generator: Quorvel Version 6.0"));
    EXPECT_EQ(doc.GetGameCount(), 2);
    EXPECT_EQ(doc.m_nLayoutKind, LAYOUT_HAND_RECORD);
    // One question for each command: the first No is not remembered.
    ASSERT_EQ(reporter.messages.size(), 2u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("The BigDeal program was not found with the path: ")));
}

TEST(RandomBoards, CancelDuringTheBoardsKeepsThoseMade)
{
    CEngineTestHost host;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    CFakeRandomBoardsDialog dialog;
    dialog.m_nNumBoards = 10;
    int pumps = 0;
    CChildProcess::SetPumpHook([&] {
        // The third call comes after two boards are complete and before a third is added, hence
        // the two boards below.
        if (++pumps == 3)
            dialog.m_bKeepRunning = false;
        return true;
    });
    OnGenerateRandomBoards(doc, dialog);
    // Removed by hand, as this test has no fixture to do it and the hook refers to the locals
    // here.
    CChildProcess::SetPumpHook({});
    EXPECT_EQ(doc.GetGameCount(), 2);
    EXPECT_EQ(doc.m_undo.size(), 1u);
    EXPECT_FALSE(host.recoverySuspended);
    // One undo takes back both boards, so a cancelled command is still a single step.
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGameCount(), 0);
}

TEST(InternalDealer, GeneratorFailureEndsTheCommandWithItsMessage)
{
    CRecordingReporter reporter;
    // Fails at once, and fails after the block (a rejected draw needs more).
    CScriptedRandomSource failing;
    // A script entry is a value and an error code; a code other than 0 makes that draw fail.
    failing.script.push_back({0, EIO});
    EXPECT_THROW(MakeRandomDealText(0), CUserException);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Pseudorandom number generator error: ")));

    CScriptedRandomSource rejecting;
    // A shuffle of 52 cards needs 51 draws. When a bound does not divide 2 to the power 32, the
    // topmost values must be rejected to keep the draw fair, and 0xFFFFFFFF is the topmost. The
    // 51st value is therefore thrown away, and call 52 finds the script used up and fails.
    for (int i = 0; i < 51; ++i)
        rejecting.script.push_back({i == 50 ? 0xFFFFFFFFu : 0u, 0});
    EXPECT_THROW(MakeRandomDealText(0), CUserException);
    EXPECT_EQ(reporter.messages.size(), 2u);
    EXPECT_EQ(rejecting.calls, 52);
}

// With Generate DDA each new board is solved as it is made: its table, the
// solver in the generator line and in the elapsed-time text; without it the
// boards get no table and the text names no solver.
TEST(RandomBoards, GenerateDDASolvesEachNewBoard)
{
    CEngineTestHost host;
    CRecordingReporter reporter;
    CFakeDdsBackend fake;
    const ScopedDdsBackend solver(&fake);
    for (const bool dda : {true, false}) {
        SCOPED_TRACE(dda);
        CQuorvelDoc doc;
        CFakeRandomBoardsDialog dialog;
        dialog.m_nNumBoards = 3;
        dialog.m_bGenerateDDA = dda;
        // The host outlives both passes, so its records are emptied to count each pass alone.
        host.frameMessages.clear();
        host.hints.clear();
        OnGenerateRandomBoards(doc, dialog);
        ASSERT_EQ(doc.GetGameCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // One digit for each of four declarers in five denominations makes 20 digits; the fake
            // solver answers 7 for all of them.
            EXPECT_EQ(doc.GetGame(i)->GetTagValue(TAG_DOUBLEDUMMYTRICKS),
                      dda ? QStringLiteral("77777777777777777777") : QString());
        }
        EXPECT_EQ(dialog.generatorTexts, dda ? QStringList(3, QStringLiteral("Fake 1.0")) : QStringList());
        EXPECT_EQ(std::count(host.hints.begin(), host.hints.end(), 4u), dda ? 3 : 0);
        ASSERT_FALSE(host.frameMessages.isEmpty());
        EXPECT_TRUE(host.frameMessages.last().startsWith(dda ? QStringLiteral("Fake 1.0 Elapsed Time ")
                                                             : QStringLiteral("Elapsed Time ")))
            << host.frameMessages.last().toStdString();
    }
    // Counted over both passes: three boards with the option on and none with it off, although the
    // solver is installed in both.
    EXPECT_EQ(fake.tableCalls.load(), 3);
    EXPECT_TRUE(reporter.messages.empty());
}

// Boards shown one by one join the board selector as they come: it is filled
// once, then gains one item a board, and ends as a full fill would leave it,
// also for the boards after the place whose labels become copies.
TEST(RandomBoards, ShownBoardsJoinTheSelectorOneByOne)
{
    // Keeps its own copy of the selector's items by applying the fill and splice calls as a real
    // list would, so the result can be compared with a full fill.
    class CSelectorHost : public CEngineTestHost
    {
    public:
        bool FindBoardSelector() override { return true; }
        void FillBoardSelector(const QStringList& labels, int /*current*/) override
        {
            ++fills;
            items = labels;
        }
        void SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                                 int /*current*/) override
        {
            ++splices;
            // The insertion goes first because the labels in following belong to the items after
            // the new ones. Adding board 3 at index 2 turns 1, 2, 2 (2), 3 into 1, 2, 3, 2 (2), 3
            // (2): one item is inserted and the two behind it take their new labels.
            for (qsizetype k = 0; k < inserted.size(); ++k)
                items.insert(index + k, inserted[k]);
            for (qsizetype k = 0; k < following.size(); ++k)
                items[index + inserted.size() + k] = following[k];
        }
        int fills = 0;
        int splices = 0;
        QStringList items;
    } host;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    const QString text = QStringLiteral("[Board \"1\"]\r\n\r\n[Board \"2\"]\r\n\r\n[Board \"3\"]\r\n\r\n");
    ASSERT_EQ(doc.ReadPbn(text, nullptr, 0), 3);
    doc.SetCurrentBoard(0, SCB_SELECT);
    // Loading and selecting may already have filled the selector; only the fills of the command
    // are to be counted.
    host.fills = 0;
    CFakeRandomBoardsDialog dialog;
    dialog.m_nNumBoards = 4;
    dialog.m_bShowEachBoard = true;
    OnGenerateRandomBoards(doc, dialog);
    ASSERT_EQ(doc.GetGameCount(), 7);
    // The new boards follow the selected board 1 and take the numbers 2 to 5. The old boards 2 and
    // 3 now come second with their numbers, so they are the ones labelled as copies.
    EXPECT_EQ(host.items, (QStringList{"1", "2", "3", "4", "5", "2 (2)", "3 (2)"}));
    EXPECT_EQ(host.fills, 1);
    EXPECT_EQ(host.splices, 3);
    QStringList full;
    doc.GetBoardLabels(full);
    EXPECT_EQ(host.items, full);
}

TEST(RandomBoards, LargeBatchTakesTheBoardsRecordsFromTheReadArena)
{
    // A large /random run makes its boards' tag records as a file read does:
    // past the first quarter megabyte, from the read arena, not one by one
    // from the heap.
    CEngineTestHost host;
    CQuorvelDoc doc;
    // A quarter megabyte over 3000 boards is about 87 bytes a board, which the records exceed, so
    // the run crosses the limit well before its last board.
    ASSERT_TRUE(RunRandomBoardsBatch(doc, QStringLiteral("3000")));
    ASSERT_EQ(doc.GetGameCount(), 3000);
    const CPBNGame& first = *doc.GetGame(0);
    const CPBNGame& last = *doc.GetGame(2999);
    EXPECT_FALSE(CReadArena::Holds(first.GetTagRecord(TAG_DEAL)));
    EXPECT_TRUE(CReadArena::Holds(last.GetTagRecord(TAG_DEAL)));
    EXPECT_TRUE(CReadArena::Holds(&last));
    EXPECT_EQ(last.GetTagValue(TAG_BOARD), QStringLiteral("3000"));
    EXPECT_TRUE(IsCompleteDealText(last.GetTagValue(TAG_DEAL)));
}

// The boards of a /random run made the long way: each deal put in a CDeal
// card by card, formatted by it and stored with SetDeal, the generator's
// title asked for every board.
void AddBoardsCardByCard(CQuorvelDoc& doc, int count)
{
    for (int i = 0; i < count; ++i) {
        const int number = i + 1;
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, QString::number(number), true);
        const int dealer = DealerOfBoard(number);
        game->SetTagValue(TAG_DEALER, QString(QLatin1Char(kSeatLetters[dealer])), true);
        game->SetTagValue(TAG_VULNERABLE, VulnerabilityOfBoard(number), true);
        std::array<std::uint8_t, 52> seats;
        DealRandomCards(dealer, seats);
        CDeal deal;
        deal.Reset();
        // Makes the formatted deal begin with the dealer's hand, as the text of the internal
        // dealer does.
        deal.m_nFirstSeat = dealer;
        for (int code = 0; code < 52; ++code)
            ASSERT_TRUE(deal.DealCard(CardSuit(code), CardRank(code), seats[static_cast<std::size_t>(code)]));
        game->SetDeal(deal.Format());
        game->SetTagValue(TAG_GENERATOR, CAppServices::Current().GetVersionTitle(), true);
        doc.ParseGameFlags(*game, 4);
        // Set after ParseGameFlags so that nothing it does to these two bits can remain; they are
        // the state a randomly dealt board ends with.
        game->m_dwFlags |= 0x200;
        game->m_dwFlags &= ~0x100u;
    }
    doc.SetModifiedFlag(true);
}

TEST(RandomBoards, SeededBatchSavesWhatBoardsMadeCardByCardSave)
{
    // The same random values give the same file, byte for byte, as the same
    // deals made card by card: small runs (their records on the heap) and a
    // large one (in the read arena); the boards also answer alike.
    for (const int count : {1, 7, 3000}) {
        CEngineTestHost host;
        // Holds the writer's clock still, so that the time of saving cannot make the two files
        // differ.
        CFixedWriterClock clock;
        QTemporaryDir dir;
        CQuorvelDoc fast;
        CQuorvelDoc reference;
        {
            // Each source lives only in its own block and both start from the same seed, so the
            // second run sees the same values from the first one on.
            CSeededRandomSource random(std::uint32_t(20261215 + count));
            ASSERT_TRUE(RunRandomBoardsBatch(fast, QString::number(count)));
        }
        {
            CSeededRandomSource random(std::uint32_t(20261215 + count));
            AddBoardsCardByCard(reference, count);
        }
        ASSERT_EQ(fast.GetGameCount(), count);
        for (int i = 0; i < count; ++i) {
            const CPBNGame& a = *fast.GetGame(i);
            const CPBNGame& b = *reference.GetGame(i);
            // Compared before either document is saved, because saving adds to the boards.
            for (int tag = 0; tag < TAG_KNOWN_COUNT; ++tag) {
                ASSERT_EQ(a.GetTagValue(tag), b.GetTagValue(tag)) << "board " << i << " tag " << tag;
                ASSERT_EQ(a.IsTagFlagged(tag), b.IsTagFlagged(tag)) << "board " << i << " tag " << tag;
            }
            ASSERT_EQ(a.m_dwFlags, b.m_dwFlags) << i;
            ASSERT_EQ(a.m_dwState, b.m_dwState) << i;
        }
        const QString fastPath = dir.filePath(QStringLiteral("fast.pbn"));
        const QString referencePath = dir.filePath(QStringLiteral("reference.pbn"));
        ASSERT_TRUE(fast.SaveFile(fastPath));
        ASSERT_TRUE(reference.SaveFile(referencePath));
        const QByteArray bytes = ReadWholeFile(fastPath);
        EXPECT_EQ(bytes, ReadWholeFile(referencePath)) << count << " boards";
        // Two files equal only because both lack their deals would pass the comparison above, so
        // the deals are counted too.
        EXPECT_EQ(bytes.count("[Deal \""), count);
        // Saved again, the boards (now with their QVFlags) write the same.
        ASSERT_TRUE(fast.SaveFile(fastPath));
        EXPECT_EQ(ReadWholeFile(fastPath), bytes) << count << " boards";
    }
}
