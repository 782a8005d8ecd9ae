/*
 * Runs the GIB bid and play code against a fake engine program whose output each test scripts,
 * then checks what reaches the board, the commentary, the undo list and the message recorder.
 * SetUp installs the program in a fresh folder and passes it two paths through the environment:
 * the script, and the record of what it was given. A test writes the script first, then starts the
 * run through RunGibCommand, or through RunEngine when it needs the dialog, the result or the log.
 * The line parser has a separate test that starts no program.
 */
#include "EngineTestSupport.h"

#include "engines/GibBidPlay.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"

#include <QtCore/QTemporaryDir>

namespace {

// The first deal of the double-dummy oracle's list10 and its play line
// (spades, West declares, North leads).
const QString kDeal = QStringLiteral("N:QJ6.K652.J85.T98 873.J97.AT764.Q4 K5.T83.KQ9.A7652 AT942.AQ4.32.KJ3");
// Two characters a card, suit then rank, in playing order: 45 cards, which make eleven full tricks
// and the lead to the twelfth.
const char kPlay[] = "CTC4CACJH8H4HKH9D5DAD9D2S7S5S2SQD8D4DQD3H3HAH6H7C3C8CQC2S3SKSAS6HQH5HJHTCKC9D6C5S4SJS8C6DJ";

class GibTest : public ::testing::Test
{
protected:
    // Folders and document are new for each test, but environment variables, the dialog runner and
    // Gib.ini outlive a fixture, so they are put into a known state here.
    void SetUp() override
    {
        host.gibFolder = folder.path();
        InstallProgram(QStringLiteral(QV_FAKE_GIB), folder.filePath(QStringLiteral("Bridge")));
        qputenv("FAKE_GIB_RECORD", record.toLocal8Bit());
        qputenv("FAKE_GIB_SCRIPT", script.toLocal8Bit());
        qunsetenv("FAKE_GIB_EXIT");
        qunsetenv("FAKE_GIB_VERSION");
        // Answers the not-found dialog at once and keeps its two texts, so one showing adds
        // exactly two entries to notFound.
        CNoGibDialog::SetRunner([this](CNoGibDialog& dialog) {
            notFound.append(dialog.m_strMessage);
            notFound.append(dialog.m_strExplanation);
            return 1;
        });
        game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, QStringLiteral("1"), true);
        game->SetTagValue(TAG_DEALER, QStringLiteral("W"), true);
        game->SetTagValue(TAG_VULNERABLE, QStringLiteral("NS"), true);
        game->SetDeal(kDeal);
        doc.SetCurrentBoard(0, SCB_SELECT);
        // Engine settings are read from this file in the home folder. One left there could change
        // the command line, which is expected to end in 60 without it.
        QFile::remove(QDir::home().filePath(QStringLiteral("Gib.ini")));
    }
    void TearDown() override
    {
        // The runner captured this fixture and must not stay installed after the fixture is
        // destroyed.
        CNoGibDialog::SetRunner({});
        for (const char* name : {"FAKE_GIB_RECORD", "FAKE_GIB_SCRIPT", "FAKE_GIB_EXIT", "FAKE_GIB_VERSION"})
            qunsetenv(name);
        QFile::remove(QDir::home().filePath(QStringLiteral("Gib.ini")));
    }
    // Call it before the run. Each call replaces the previous script, and the file is flushed and
    // closed on return. An empty list still writes one line end.
    void Script(const QStringList& lines)
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(u'\n').toUtf8() + "\n");
    }
    // The command line and deal file the engine was given.
    QStringList Recorded() { return QString::fromLatin1(ReadWholeFile(record)).split(QStringLiteral("\n")); }
    // Reads through the pointer taken in SetUp. After an undo the tests fetch the board from doc
    // again instead of using this.
    QStringList AuctionTokens()
    {
        QStringList tokens;
        for (int j = 0; j < game->GetTokenCount(TAG_AUCTION); ++j)
            tokens.append(game->GetToken(TAG_AUCTION, j)->m_strText);
        return tokens;
    }
    // Runs the engine directly on a snapshot of the current board. With apply true the calls and
    // cards go into the board's tags; with false they become commentary text. The log is copied
    // out because the engine object ends with this function.
    int RunEngine(bool apply, CGibDialog& dialog)
    {
        CTextStore snapshot;
        doc.MakeSnapshot(snapshot, QStringLiteral("GIB Bid and Play"), CQuorvelDoc::SNAP_BOARD, 0);
        dialog.m_bApply = apply;
        CGibBidPlay engine(doc);
        const int result = engine.Run(snapshot, dialog);
        log = engine.GetLog();
        return result;
    }

    QTemporaryDir folder;
    QTemporaryDir scratch;
    // Initialised from scratch, so scratch has to be declared above it; members are built in
    // declaration order.
    QString record = scratch.filePath(QStringLiteral("record"));
    QString script = scratch.filePath(QStringLiteral("script"));
    // Declared before doc, so that the document is destroyed while its host and the reporter still
    // exist.
    CEngineTestHost host;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    CPBNGame* game = nullptr;
    QStringList notFound;
    QString log;
};

} // namespace

TEST(GibOutput, KeywordsInTheirOrder)
{
    struct Case {
        const char* line;
        int keyword;
        int position;
    };
    const Case cases[] = {{"GIB version 6.2.0", 0, 0},        {"  GIB Version 5", 1, 2},
                          {"I bid 1S", 2, 0},                {"Enter bid for N: 1S", 3, 0},
                          {"That bid shows: 5+ spades", 4, 0}, {"[W] I play SA", 5, 4},
                          {"Enter play for E: HK", 6, 0},    {"Result: 420/ made", 7, 0},
                          {"Enter argument line: ", 8, 0},   {"I bid", 9, -1},
                          {"", 9, -1}};
    for (const Case& c : cases) {
        // A value no case expects, so a parse that leaves the position unset fails.
        int position = 99;
        EXPECT_EQ(CGibBidPlay::ParseOutputLine(QString::fromLatin1(c.line), position), c.keyword) << c.line;
        EXPECT_EQ(position, c.position) << c.line;
    }
}

TEST_F(GibTest, MissingEngineSaysSoAndChangesNothing)
{
    QFile::remove(folder.filePath(QStringLiteral("Bridge")));
    RunGibCommand(doc, ID_GIB_BID_PLAY);
    ASSERT_EQ(notFound.size(), 2);
    EXPECT_EQ(notFound[0], QStringLiteral("GIB not found in folder ") + folder.path());
    EXPECT_TRUE(notFound[1].startsWith(QStringLiteral("The command you selected is not functional unless GIB")));
    EXPECT_TRUE(doc.m_undo.empty());
    EXPECT_EQ(game->GetTokenCount(TAG_AUCTION), 0);
}

// A whole board: the auction with an explained call that becomes a note,
// the play of the oracle's line through the play state, the result.
TEST_F(GibTest, BidsAndPlaysIntoTheBoard)
{
    QStringList lines = {"I bid 1S", "That bid shows: !5+ \xe2\x99\xa0", "I bid p", "I bid P", "I bid p"};
    // sizeof counts the terminating zero, so the bound i + 1 < 91 stops after the pair at 88 and
    // gives 45 lines.
    for (int i = 0; i + 1 < int(sizeof kPlay); i += 2)
        lines.append(QStringLiteral("I play ") + QString::fromLatin1(kPlay + i, 2));
    lines.append(QStringLiteral("Result: 140/ made 2"));
    Script(lines);
    RunGibCommand(doc, ID_GIB_BID_PLAY);

    EXPECT_TRUE(reporter.messages.empty()) << (reporter.messages.empty() ? "" : reporter.messages[0].text.toStdString());
    const QStringList recorded = Recorded();
    ASSERT_GE(recorded.size(), 6);
    // Recorded splits at the line feed only, so the deal file's lines keep their carriage return.
    // Entry 0 is the command line, 1 to 4 the hands from North, 5 the dealer and vulnerability,
    // and 6, where there is one, the calls already made.
    EXPECT_EQ(recorded[0], QStringLiteral("-HFNESW|LOCALE/en_US/GIB-DATA/Comments.txt|60"));
    EXPECT_EQ(recorded[1], QStringLiteral("QJ6.K652.J85.T98\r"));
    EXPECT_EQ(recorded[4], QStringLiteral("AT942.AQ4.32.KJ3\r"));
    EXPECT_EQ(recorded[5], QStringLiteral("W N\r"));

    // The three passes that end the auction are stored as the single token AP, whether the engine
    // wrote p or P.
    EXPECT_EQ(AuctionTokens(), (QStringList{"1S", "AP"}));
    EXPECT_EQ(game->GetTagValue(TAG_CONTRACT), QStringLiteral("1S"));
    EXPECT_EQ(game->GetTagValue(TAG_DECLARER), QStringLiteral("W"));
    EXPECT_EQ(game->GetToken(TAG_AUCTION, 0)->m_strNoteRef, QStringLiteral("1"));
    ASSERT_TRUE(game->GetNote(TAG_AUCTION, 0));
    // The exclamation mark is dropped and the note number put in front. Only the start is
    // compared, which leaves open how the spade sign is stored.
    EXPECT_TRUE(game->GetNote(TAG_AUCTION, 0)->m_strText.startsWith(QStringLiteral("1:5+ ")));
    EXPECT_FALSE(game->GetToken(TAG_AUCTION, 0)->m_strCommentary.isEmpty());
    EXPECT_EQ(game->CountPlayCards(), 45);
    EXPECT_TRUE(game->IsPlayValid());
    // The score is the text between "Result: " and the slash.
    EXPECT_EQ(game->GetTagValue(TAG_SCORE), QStringLiteral("140"));
    // The tricks come from the cards played; index 1 is the side of the declarer, West.
    EXPECT_EQ(game->GetTagValue(TAG_RESULT),
              QString::number(game->GetPlayState()->m_nTricksWon[1]));
    // One undo step, and a forced recovery save after the run.
    EXPECT_EQ(doc.m_undo.size(), 1u);
    EXPECT_EQ(host.recoverySaves, std::vector<bool>{true});
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_AUCTION), 0);
    EXPECT_EQ(doc.GetGame(0)->CountPlayCards(), 0);
}

TEST_F(GibTest, UnfinishedAuctionIsWrittenAndGibNotesComeAfterTheFilesOwn)
{
    game->SetTagValue(TAG_AUCTION, QStringLiteral("W"), true);
    game->AddToken(TAG_AUCTION, QStringLiteral("1S"));
    game->SetTokenNoteRef(TAG_AUCTION, 0, QStringLiteral("1"));
    game->AddNoteLine(TAG_AUCTION, QStringLiteral("1:natural"));
    game->AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    game->AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    game->AddToken(TAG_AUCTION, QStringLiteral("+"));
    // Four explanations for four calls, although two of them come before the engine's bid. The
    // last must land on 2S as note 4, and 1S keeps the note it already had.
    Script({"That bid shows: !five spades", "That bid shows: !nothing", "I bid 2S", "That bid shows: !nothing",
            "That bid shows: !six spades"});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    const QStringList recorded = Recorded();
    ASSERT_GE(recorded.size(), 7);
    // The closing "+" is not sent to the engine, and in the finished auction 2S stands in its
    // place.
    EXPECT_EQ(recorded[6], QStringLiteral("1S P P\r"));
    EXPECT_EQ(AuctionTokens(), (QStringList{"1S", "Pass", "Pass", "2S"}));
    // The file's note 1 stays; GIB's notes are 2, 3 and 4.
    EXPECT_EQ(game->GetToken(TAG_AUCTION, 0)->m_strNoteRef, QStringLiteral("1"));
    EXPECT_EQ(game->GetToken(TAG_AUCTION, 1)->m_strNoteRef, QStringLiteral("2"));
    EXPECT_EQ(game->GetToken(TAG_AUCTION, 2)->m_strNoteRef, QStringLiteral("3"));
    EXPECT_EQ(game->GetToken(TAG_AUCTION, 3)->m_strNoteRef, QStringLiteral("4"));
    EXPECT_TRUE(game->GetNote(TAG_AUCTION, 0)->m_strText.startsWith(QStringLiteral("1:natural")));
    EXPECT_TRUE(game->GetNote(TAG_AUCTION, 3)->m_strText.startsWith(QStringLiteral("4:six spades")));
}

TEST_F(GibTest, AllPassIsFourPassesAndStartsNoPlay)
{
    game->SetTagValue(TAG_AUCTION, QStringLiteral("W"), true);
    game->AddToken(TAG_AUCTION, QStringLiteral("AP"));
    Script({});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    const QStringList recorded = Recorded();
    ASSERT_GE(recorded.size(), 7);
    EXPECT_EQ(recorded[6], QStringLiteral("P P P P\r"));
}

TEST_F(GibTest, CommentaryModeWritesTheAuctionAndPlayAsText)
{
    // Seats are counted from the dealer, West, and a pass uses up a turn: 1N is West's, X North's,
    // p East's and 2H South's.
    Script({"I bid 1N", "That bid shows: 15-17", "I bid X", "I bid p", "I bid 2H", "I bid P", "I bid P", "I bid P",
            "I play CT", "Result: 110/"});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(false, dialog), 1);
    const QString text = game->GetCommentary(TAG_COMMENT) + game->GetGroupCommentary(3);
    // All four groups are joined, so the checks do not depend on which one receives the text.
    const QString all = doc.m_pCurGame->GetGroupCommentary(0) + doc.m_pCurGame->GetGroupCommentary(1)
                        + doc.m_pCurGame->GetGroupCommentary(2) + doc.m_pCurGame->GetGroupCommentary(3);
    EXPECT_TRUE(all.contains(QStringLiteral("W: 1NT"))) << all.toStdString();
    // The text holds a backslash followed by the letter n, not a line feed.
    EXPECT_TRUE(all.contains(QStringLiteral(": 15-17\\n"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("N: Dbl"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("S: 2\\H"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("1. N: \\C10"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Result: 110\\n"))) << all.toStdString();
    // The board itself is untouched.
    EXPECT_EQ(game->GetTokenCount(TAG_AUCTION), 0);
    EXPECT_EQ(game->CountPlayCards(), 0);
    (void)text;
}

TEST_F(GibTest, EngineTroubleIsReportedAndShortLinesAreHarmless)
{
    qputenv("FAKE_GIB_EXIT", "1");
    qputenv("FAKE_GIB_VERSION", "6.1.9");
    Script({"I bid", "I bid ", "I play ", "Result: ", "That bid shows: ", "Enter bid for ", "Enter play for "});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    // Version 6.1.9 makes the dialog show its link; the second run, with 6.2.0, must not.
    EXPECT_TRUE(dialog.m_bLinkShown);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text,
              QStringLiteral("GIB has exited with code 1.\r\n\r\nGIB error message:\r\nengine trouble"));
    EXPECT_EQ(game->GetTokenCount(TAG_AUCTION), 0);

    qunsetenv("FAKE_GIB_EXIT");
    qputenv("FAKE_GIB_VERSION", "6.2.0");
    CGibDialog again;
    EXPECT_EQ(RunEngine(true, again), 1);
    EXPECT_FALSE(again.m_bLinkShown);
}

TEST_F(GibTest, RefusedCardEndsTheBoard)
{
    // North leads; a spade ace from West is refused.
    Script({"I bid 1S", "I bid p", "I bid p", "I bid p", "I play SA", "I play CT"});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    EXPECT_EQ(game->CountPlayCards(), 0);
    EXPECT_EQ(game->GetTagValue(TAG_CONTRACT), QStringLiteral("1S"));
}

TEST_F(GibTest, EngineSettingsComeFromTheCurrentPlayer)
{
    QFile ini(QDir::home().filePath(QStringLiteral("Gib.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[System]\r\nPlayer=Bob\r\n[players/*none*]\r\nstrength=5\r\n[players/Bob]\r\nthinkingtime=0\r\n"
              "strength=30\r\nscoring=1\r\n");
    ini.close();
    // Bob's 30 wins over the 5 under *none*, and a key found nowhere gives the caller's default.
    EXPECT_EQ(CGibBidPlay::GetEngineSetting(QStringLiteral("strength"), 60), 30);
    EXPECT_EQ(CGibBidPlay::GetEngineSetting(QStringLiteral("missing"), 60), 60);
    Script({});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    EXPECT_EQ(Recorded()[0], QStringLiteral("-HFNESWJ|LOCALE/en_US/GIB-DATA/Comments.txt|30"));
}

TEST_F(GibTest, IncompleteDealIsSkippedUnlessLogging)
{
    game->SetDeal(QStringLiteral("N:QJ6.K652.J85.T98 - - -"));
    Script({"I bid 1S"});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    // The record lies in a fresh folder, so its absence proves that the engine was never started.
    // The run still returns 1.
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(IsGibCommandEnabled(doc, ID_GIB_BID_PLAY));

    SetGibLogging(true);
    CGibDialog logged;
    EXPECT_EQ(RunEngine(true, logged), 1);
    // The switch outlives this test, so it is turned off straight after the run, before any check
    // that could leave the function.
    SetGibLogging(false);
    EXPECT_TRUE(QFileInfo::exists(record));
    EXPECT_TRUE(log.contains(QStringLiteral("GIB version 6.2.0"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[GIB Finished]"))) << log.toStdString();
    // Two runs but one log window: the run without logging showed none.
    ASSERT_EQ(host.textTitles.size(), 1);
    EXPECT_EQ(host.textTitles[0], QStringLiteral("GIB Log"));
}

TEST_F(GibTest, ClearCommandsAndUndo)
{
    game->SetTagValue(TAG_AUCTION, QStringLiteral("W"), true);
    for (const char* call : {"1S", "Pass", "Pass", "Pass"})
        game->AddToken(TAG_AUCTION, QString::fromLatin1(call));
    game->SetTagValue(TAG_CONTRACT, QStringLiteral("1S"), true);
    game->SetTagValue(TAG_DECLARER, QStringLiteral("W"), true);
    game->SetTagValue(TAG_PLAY, QStringLiteral("N"), true);
    game->AddToken(TAG_PLAY, QStringLiteral("CT"));
    game->SetTagValue(TAG_SCORE, QStringLiteral("80"), true);
    game->SetTagValue(TAG_RESULT, QStringLiteral("7"), true);
    EXPECT_TRUE(IsGibCommandEnabled(doc, ID_CLEAR_PLAY));

    RunGibCommand(doc, ID_CLEAR_PLAY);
    CPBNGame* board = doc.GetGame(0);
    EXPECT_EQ(board->GetTokenCount(TAG_PLAY), 0);
    EXPECT_FALSE(board->IsTagPresent(TAG_SCORE));
    EXPECT_FALSE(board->IsTagPresent(TAG_RESULT));
    EXPECT_EQ(board->GetTokenCount(TAG_AUCTION), 4);
    // With play, score and result gone there is nothing left for this command, while the auction
    // keeps the other one enabled.
    EXPECT_FALSE(IsGibCommandEnabled(doc, ID_CLEAR_PLAY));
    EXPECT_TRUE(IsGibCommandEnabled(doc, ID_CLEAR_AUCTION_PLAY));

    RunGibCommand(doc, ID_CLEAR_AUCTION_PLAY);
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_AUCTION), 0);
    ASSERT_EQ(doc.m_undo.size(), 2u);
    // Undo goes backwards: the first brings back the four calls, the second the card and the
    // score.
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_AUCTION), 4);
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_PLAY), 1);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_SCORE), QStringLiteral("80"));
}

TEST_F(GibTest, AllBoardsIsOneUndoStepAndSkipsIncompleteDeals)
{
    CPBNGame* second = doc.NewGame();
    second->SetTagValue(TAG_BOARD, QStringLiteral("2"), true);
    second->SetTagValue(TAG_DEALER, QStringLiteral("E"), true);
    second->SetDeal(QStringLiteral("N:QJ6.K652.J85.T98 - - -"));
    CPBNGame* third = doc.NewGame();
    third->SetTagValue(TAG_BOARD, QStringLiteral("3"), true);
    third->SetTagValue(TAG_DEALER, QStringLiteral("S"), true);
    third->SetDeal(kDeal);
    Script({"I bid 1S", "I bid p", "I bid p", "I bid p"});
    RunGibCommand(doc, ID_GIB_BID_PLAY_ALL);
    // Two tokens are 1S and AP. The board between the two complete ones stays empty and does not
    // stop the run.
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_AUCTION), 2);
    EXPECT_EQ(doc.GetGame(1)->GetTokenCount(TAG_AUCTION), 0);
    EXPECT_EQ(doc.GetGame(2)->GetTokenCount(TAG_AUCTION), 2);
    // Each board counts its calls from its own dealer, so the same script makes South declarer
    // here.
    EXPECT_EQ(doc.GetGame(2)->GetTagValue(TAG_DECLARER), QStringLiteral("S"));
    ASSERT_EQ(doc.m_undo.size(), 1u);
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_AUCTION), 0);
    EXPECT_EQ(doc.GetGame(2)->GetTokenCount(TAG_AUCTION), 0);
}

TEST_F(GibTest, LinesThatArriveInPiecesAreReadWhole)
{
    Script({"~I bid 1", "S", "~I bi", "d p"});
    CGibDialog dialog;
    EXPECT_EQ(RunEngine(true, dialog), 1);
    EXPECT_EQ(AuctionTokens(), (QStringList{"1S", "Pass"}));
}
