/*
 * Runs the board validation commands, the deletion of following boards, the parse alert toggle and
 * card play on a document attached to a recording host. Tests build PBN text in memory, load it
 * through the fixture, call the command handlers directly, and then read the document's state
 * along with the messages, reports and posts the host recorded. Validate All Boards runs in steps:
 * the document asks the host to post the next one, the host merely counts the request, and the
 * fixture delivers it later. Expected return values of ValidateBoard are 0 for a board with
 * problems and non-zero otherwise, including when the check is skipped.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/CardSelection.h"
#include "model/Cards.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

namespace {

// The recording host, with the posted next step of Validate All Boards kept
// for the test to deliver, and a report window that closes.
class CValidateHost : public CFakeDocumentHost
{
public:
    // Counting instead of calling the document back keeps the steps apart, so a test can look at
    // the state between two boards. A count of 0 after a step means that the walk has stopped or
    // finished.
    void PostValidateNextBoard() override { ++posts; }
    void CloseBoardValidationReport() override
    {
        // The base class still records the close, which one test counts. Clearing the sizes
        // afterwards makes shownReportSizes hold just the reports shown since the last close, so
        // an empty list means no report is up.
        CFakeDocumentHost::CloseBoardValidationReport();
        shownReportSizes.clear();
    }
    int posts = 0;
};

// A full legal deal: 13 cards in each hand and no card twice. Spades, for example, run AKQJ, T98,
// 765, 432 from North round to West. The card play test relies on West holding S4 and on D9 being
// with East.
const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// The extra tags are appended after both arg() calls, so a percent sign in them is not taken for a
// placeholder. They need their own line ends, and must finish with one for the blank line between
// boards to come out right.
QString CleanBoard(int number, const QString& extra = QString())
{
    return QStringLiteral("[Board \"%1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n[Deal \"%2\"]\r\n")
               .arg(number)
               .arg(QLatin1String(kDeal))
        + extra;
}

// A board whose Deal gives North a card twice.
QString BadBoard(int number)
{
    // East's spades are AKQ in place of T98. Each hand still counts 13 cards, but SA, SK and SQ
    // are dealt to both North and East, while ST, S9 and S8 are in no hand.
    return QStringLiteral("[Board \"%1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                          "[Deal \"N:AKQJ.AKQ.AKQ.AKQ AKQ.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n")
        .arg(number);
}

// The profile file is removed before and after each test, so a setting written by one, such as
// AutoValidate 0, does not reach the next. The document is declared last, so it is built after the
// host and reporter and destroyed before them.
class ValidateCommandsTest : public ::testing::Test
{
protected:
    ValidateCommandsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~ValidateCommandsTest() override { QFile::remove(CProfile::GetFilePath()); }

    void Load(const QStringList& boards, int current = 0)
    {
        m_doc.DeleteContents();
        // Each board's text ends with a line break, so joining with one more leaves the empty line
        // that separates games in PBN.
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n") + boards.join(QStringLiteral("\r\n")),
                              QStringLiteral("validate.pbn"));
        m_doc.SetCurrentBoard(current, SCB_SELECT);
        // Comes last so that IsModified() afterwards reflects the command under test and not the
        // loading.
        m_doc.SetModifiedFlag(false);
    }
    // Delivers posted steps of Validate All Boards as the view would.
    void RunPostedSteps()
    {
        // A delivered step may post another, so the count is lowered before the call and read
        // again on each pass. The limit of 100 ends the loop if the document keeps posting.
        for (int guard = 0; m_host.posts > 0 && guard < 100; ++guard) {
            --m_host.posts;
            m_doc.ValidateNextBoard();
        }
    }
    // With no message yet this gives a null string, so a comparison fails in the ordinary way
    // instead of calling back() on an empty list.
    QString LastMessage() const { return m_host.frameMessages.isEmpty() ? QString() : m_host.frameMessages.back(); }

    CRecordingReporter m_reporter;
    CValidateHost m_host;
    CQuorvelDoc m_doc;
};

// North deals, so the calls go N, E, S pass, W 4S, N doubles, and three passes end it. West's 4S
// doubled matches the Declarer and Contract tags, and the message writes the double as a small x.
TEST_F(ValidateCommandsTest, CleanBoardShowsOkWithTheContract)
{
    Load({CleanBoard(1, QStringLiteral("[Declarer \"W\"]\r\n[Contract \"4SX\"]\r\n[Auction \"N\"]\r\n"
                                       "Pass Pass Pass 4S\r\nX Pass Pass Pass\r\n"))});
    m_doc.OnBoardValidate();
    EXPECT_EQ(LastMessage(), QStringLiteral("OK: 4Sx by W"));
    EXPECT_EQ(m_host.frameMessageKinds.back(), 4);
    EXPECT_TRUE(m_host.shownReportSizes.empty());

    // An automatic check or the status-only mode goes to the status bar.
    EXPECT_NE(m_doc.ValidateBoard(m_doc.m_pCurGame, CQuorvelDoc::VAL_STATUS_ONLY), 0);
    EXPECT_EQ(m_host.frameMessageKinds.back(), 1);
}

TEST_F(ValidateCommandsTest, BoardWithProblemsShowsTheReport)
{
    Load({BadBoard(1)});
    EXPECT_EQ(m_doc.ValidateBoard(m_doc.m_pCurGame, 0), 0);
    EXPECT_EQ(LastMessage(), QStringLiteral("Not validated"));
    EXPECT_EQ(m_host.frameMessageKinds.back(), 1);
    EXPECT_EQ(m_host.warningBeeps, 1);
    ASSERT_EQ(m_host.shownReportSizes.size(), 1u);
    EXPECT_GT(m_host.shownReportSizes[0], 0);

    // A report window that cannot be made is a memory failure, not a pass.
    m_host.reportWindowCanOpen = false;
    EXPECT_THROW(m_doc.ValidateBoard(m_doc.m_pCurGame, 0), std::bad_alloc);
}

// With the setting off, an automatic check returns 1 as a pass would, even on this bad board, and
// adds no message; it still closes the report window. The same board checked without VAL_AUTO
// fails as usual.
TEST_F(ValidateCommandsTest, AutoValidateOffSkipsAutomaticChecksOnly)
{
    Load({BadBoard(1)});
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("AutoValidate"), 0);
    const int closes = m_host.validationReportCloses;
    const int messages = static_cast<int>(m_host.frameMessages.size());
    EXPECT_EQ(m_doc.ValidateBoard(m_doc.m_pCurGame, CQuorvelDoc::VAL_AUTO | CQuorvelDoc::VAL_PARTIAL_DEAL), 1);
    EXPECT_EQ(m_host.frameMessages.size(), messages);
    EXPECT_EQ(m_host.validationReportCloses, closes + 1);
    EXPECT_TRUE(m_host.shownReportSizes.empty());
    EXPECT_EQ(m_doc.ValidateBoard(m_doc.m_pCurGame, 0), 0);
    EXPECT_EQ(LastMessage(), QStringLiteral("Not validated"));
}

// Two spades in each hand make 8 of the 52 cards. The result turns on the flags passed, not on the
// board.
TEST_F(ValidateCommandsTest, PartialDealPassesOnlyAfterAnEdit)
{
    Load({QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                         "[Deal \"N:AK... QJ... T9... 87...\"]\r\n")});
    EXPECT_NE(m_doc.ValidateBoard(m_doc.m_pCurGame, CQuorvelDoc::VAL_AUTO | CQuorvelDoc::VAL_PARTIAL_DEAL), 0);
    EXPECT_EQ(m_doc.ValidateBoard(m_doc.m_pCurGame, 0), 0);
    // Validate All Boards does not accept it either.
    m_doc.OnValidateAllBoards();
    EXPECT_FALSE(m_host.shownReportSizes.empty());
    EXPECT_EQ(m_host.posts, 0);
}

TEST_F(ValidateCommandsTest, ValidateAllBoardsWalksThroughPostedSteps)
{
    Load({CleanBoard(1), CleanBoard(2), CleanBoard(3)});
    m_doc.OnValidateAllBoards();
    // The first board is checked inside the command itself; the move to the second waits for the
    // posted step, and the flag stays set in between.
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_VALIDATING_ALL);
    EXPECT_EQ(m_host.posts, 1);
    RunPostedSteps();
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    EXPECT_EQ(LastMessage(), QStringLiteral("Validation complete"));
    EXPECT_EQ(m_host.frameMessageKinds.back(), 3);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_VALIDATING_ALL);
    EXPECT_TRUE(m_host.shownReportSizes.empty());
}

TEST_F(ValidateCommandsTest, ValidateAllBoardsStopsAtAProblem)
{
    Load({CleanBoard(1), BadBoard(2), CleanBoard(3)});
    m_doc.OnValidateAllBoards();
    RunPostedSteps();
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_EQ(m_host.shownReportSizes.size(), 1u);
    // A board with problems posts nothing, so RunPostedSteps() runs dry at index 1. The flag stays
    // set because the walk is paused, not over, and ValidateNextBoard() can resume it.
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_VALIDATING_ALL);
    EXPECT_NE(LastMessage(), QStringLiteral("Validation complete"));

    // The report's OK goes on with the next board.
    m_doc.ValidateNextBoard();
    RunPostedSteps();
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    EXPECT_EQ(LastMessage(), QStringLiteral("Validation complete"));
}

// Nothing is loaded here. The menu state is disabled, yet the handler called directly must still
// cope with zero boards: it reports completion at once without posting.
TEST_F(ValidateCommandsTest, ValidateAllBoardsWithoutBoards)
{
    CCmdUI state(CQuorvelDoc::ID_VALIDATE_ALL);
    m_doc.OnUpdateHasBoards(state);
    EXPECT_FALSE(state.m_bEnabled);
    m_doc.OnValidateAllBoards();
    EXPECT_EQ(LastMessage(), QStringLiteral("Validation complete"));
    EXPECT_EQ(m_host.posts, 0);
}

// The walk stops on board 1, whose deal is then repaired while the edit flag is set. The board now
// passes, but instead of posting the step to board 2 the document shows a second report, of size
// 0, and stays where it is.
TEST_F(ValidateCommandsTest, CleanBoardDuringAnEditShowsTheEmptyReport)
{
    Load({BadBoard(1), CleanBoard(2)});
    m_doc.OnValidateAllBoards();
    ASSERT_EQ(m_host.shownReportSizes.size(), 1u);
    m_doc.m_dwDocFlags |= DF_EDITING_BOARD;
    m_doc.m_games[0]->SetDeal(QLatin1String(kDeal));
    EXPECT_NE(m_doc.ValidateBoard(m_doc.m_pCurGame, 0), 0);
    ASSERT_EQ(m_host.shownReportSizes.size(), 2u);
    EXPECT_EQ(m_host.shownReportSizes[1], 0);
    EXPECT_EQ(m_host.posts, 0);
}

// A null message marks a row where the command must be disabled and, if called anyway, change
// nothing.
struct CDeleteFollowingCase {
    int current;
    int boardsLeft;
    const char* message;
};

TEST_F(ValidateCommandsTest, DeleteAllBoardsFollowing)
{
    // The current index is zero-based and the message counts from 1: index 2 keeps 2 + 1 = 3
    // boards and names 4 through 5. For index -1 the same sum would keep 0 boards, which is why
    // that row expects all 5 to stay.
    const CDeleteFollowingCase cases[] = {
        {2, 3, "Boards 4 through 5 deleted"},
        {3, 4, "Board 5 deleted"},
        {0, 1, "Boards 2 through 5 deleted"},
        {4, 5, nullptr},    // the last board: nothing follows
        {-1, 5, nullptr},   // no current board: nothing may go
    };
    for (const CDeleteFollowingCase& c : cases) {
        Load({CleanBoard(1), CleanBoard(2), CleanBoard(3), CleanBoard(4), CleanBoard(5)}, c.current);
        m_doc.ClearUndoStacks();
        // The host lives through all rows and its messages pile up, so a row with no message is
        // checked against the count taken here.
        const int messages = static_cast<int>(m_host.frameMessages.size());
        CCmdUI state(CQuorvelDoc::ID_DELETE_FOLLOWING);
        m_doc.OnUpdateDeleteFollowing(state);
        EXPECT_EQ(state.m_bEnabled, c.message != nullptr) << c.current;
        m_doc.OnDeleteFollowing();
        EXPECT_EQ(m_doc.GetGameCount(), c.boardsLeft) << c.current;
        if (!c.message) {
            EXPECT_EQ(m_host.frameMessages.size(), messages) << c.current;
            EXPECT_TRUE(m_doc.m_undo.empty()) << c.current;
            EXPECT_FALSE(m_doc.IsModified()) << c.current;
            continue;
        }
        EXPECT_EQ(LastMessage(), QLatin1String(c.message));
        EXPECT_EQ(m_host.frameMessageKinds.back(), 2);
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_doc.m_nCurGame, c.current);
        ASSERT_EQ(m_doc.m_undo.size(), 1u);
        EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Delete All Boards Following"));
        m_doc.OnEditUndo();
        EXPECT_EQ(m_doc.GetGameCount(), 5);
    }
}

TEST_F(ValidateCommandsTest, AlertParseProblemsToggles)
{
    // Read first so that the test holds for either starting value. The default of -1 in the
    // profile check below tells a missing entry from a stored 0.
    const bool before = (m_doc.m_dwDocFlags & DF_PARSE_ALERTS) != 0;
    m_doc.OnAlertParseProblems();
    CCmdUI state(CQuorvelDoc::ID_ALERT_PARSE);
    m_doc.OnUpdateAlertParseProblems(state);
    EXPECT_EQ(state.m_nCheck, before ? 0 : 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"), -1), before ? 0 : 1);
}

// ---- Play Card -------------------------------------------------------------------

CCardSelection Pick(int seat, const char* card, int playable)
{
    CCardSelection selection;
    selection.m_bSelected = 1;
    selection.m_nSeat = seat;
    selection.m_nCard = ParseCardCode(QString::fromLatin1(card));
    // 0 means already judged unplayable, 1 playable, and -1 not judged yet, which leaves
    // PlayCard() to work it out from the board. Seats count from North as 0, so West is 3.
    selection.m_nPlayable = playable;
    return selection;
}

TEST_F(ValidateCommandsTest, PlayCard)
{
    // South declares 4S: West leads.
    Load({CleanBoard(1, QStringLiteral("[Declarer \"S\"]\r\n[Contract \"4S\"]\r\n"))});
    struct {
        CCardSelection selection;
        bool played;
    } const cases[] = {
        {Pick(3, "S4", 0), false},      // said not playable: never asked again
        {Pick(0, "SA", -1), false},     // not asked: North may not lead
        {Pick(3, "D9", -1), false},     // not asked: West has no such card
        {Pick(3, "S4", -1), true},      // not asked: West's lead is legal
    };
    // The rows share one board that is not reloaded, so the row that plays must come last: after
    // it the document stays modified and the play holds a token.
    for (const auto& c : cases) {
        const std::size_t steps = m_doc.m_undo.size();
        EXPECT_EQ(m_doc.PlayCard(c.selection), c.played);
        EXPECT_EQ(m_doc.m_undo.size(), steps + (c.played ? 1 : 0));
        EXPECT_EQ(m_doc.IsModified(), c.played);
        EXPECT_EQ(m_doc.m_pCurGame->GetTokenCount(TAG_PLAY), c.played ? 1 : 0);
    }
    EXPECT_EQ(m_doc.m_pCurGame->GetToken(TAG_PLAY, 0)->m_strText, QStringLiteral("S4"));
    EXPECT_EQ(m_doc.m_pCurGame->GetTagValue(TAG_PLAY), QStringLiteral("W"));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Play Card"));
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_pCurGame->GetTokenCount(TAG_PLAY), 0);

    // With no current board even a selection marked playable is refused.
    m_doc.SetCurrentBoard(-1, SCB_SELECT);
    EXPECT_FALSE(m_doc.PlayCard(Pick(3, "S4", 1)));
}

} // namespace
