/*
 * Runs the commands that act on a document's list of boards: deleting, sorting, renumbering,
 * swapping and removing cards, creating slides, and switching display options. Tests load PBN
 * text, call a command and compare tag values, board pointers, the undo label and what the fake
 * host recorded. The same rules return throughout: a command that finds nothing to do takes no
 * undo step, and one undo reverses a command. The later part checks that boards which inherit
 * values from boards before them keep those values when boards move or go, in memory as well as
 * after saving and reading back.
 */
#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/CardSelection.h"
#include "model/Cards.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// Uses each of the 52 cards once, so card counts after a removal can be worked out by subtraction
// and a swapped card has a single known holder.
const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// The extra text is put after the Deal and has to consist of whole tag lines with their line
// breaks; it may also hold section lines such as calls or cards.
QString DealtBoard(const QString& number, const QString& extra = QString())
{
    return QStringLiteral("[Board \"%1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n[Deal \"%2\"]\r\n")
               .arg(number, QLatin1String(kDeal))
        + extra;
}

class BoardListCommandsTest : public ::testing::Test
{
protected:
    // Deletes the settings file at both ends of a test, so that a stored switch is not carried
    // into the next one.
    BoardListCommandsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~BoardListCommandsTest() override { QFile::remove(CProfile::GetFilePath()); }

    void Load(const QStringList& boards, int current = 0)
    {
        // A board's text already ends with a line break, so joining with another leaves the blank
        // line that separates games in PBN.
        LoadText(QStringLiteral("% PBN 2.1\r\n") + boards.join(QStringLiteral("\r\n")), current);
    }
    void LoadText(const QString& text, int current = 0)
    {
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(text, QStringLiteral("list.pbn"));
        // The board is selected before the flag and the stacks are cleared, so traces of loading
        // and selecting do not count. The host's recorded hints are not cleared here, which is why
        // tests look at the last hint instead of the whole list.
        m_doc.SetCurrentBoard(current, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    void LoadFile(const char* relative)
    {
        const QByteArray bytes = ReadWholeFile(TestDataPath(QLatin1String(relative)));
        // A failed assertion leaves only this helper, not the calling test. Callers that depend on
        // the file therefore check the board count or the slides themselves. The bytes are taken
        // as Latin-1, one character for each byte.
        ASSERT_FALSE(bytes.isEmpty()) << relative;
        LoadText(QString::fromLatin1(bytes));
    }
    // Gives the text that each board itself holds, in list order, with marks such as "##" still in
    // it. For values in force, inherited ones included, use the document's GetTagValue.
    QStringList Values(int tag) const
    {
        QStringList values;
        for (const auto& game : m_doc.m_games)
            values.append(game->GetTagValue(tag));
        return values;
    }
    static QStringList Tokens(const CPBNGame& game, int tag)
    {
        QStringList tokens;
        for (int j = 0; j < game.GetTokenCount(tag); ++j)
            tokens.append(game.GetToken(tag, j)->m_strText);
        return tokens;
    }

    // The fixed clock, the reporter and the host come before the document, so they exist while it
    // is built and outlive it when the fixture is torn down.
    CFixedWriterClock m_clock;
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

// ---- Delete ----------------------------------------------------------------------

TEST_F(BoardListCommandsTest, DeletingTheOnlyBoardOfANewDocument)
{
    ASSERT_TRUE(m_doc.OnNewDocument());
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    // State 2 is a visible source window, which a delete refreshes without being forced; see the
    // refresh checks in NewPbnTextWithBoardOffsets for state 1.
    m_host.newPbnWindowState = 2;
    m_doc.OnBoardDelete();
    EXPECT_EQ(m_doc.GetGameCount(), 0);
    // Removing the only board of an untouched new document leaves nothing worth saving, so the
    // document stays unmodified. The current index becomes -1.
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.m_nCurGame, -1);
    EXPECT_EQ(m_host.newPbnRefreshes, 1);
    // Nothing left to delete.
    CCmdUI state(CQuorvelDoc::ID_BOARD_DELETE);
    m_doc.OnUpdateBoardDelete(state);
    EXPECT_FALSE(state.m_bEnabled);
    m_doc.OnBoardDelete();
    EXPECT_EQ(m_doc.GetGameCount(), 0);
}

TEST_F(BoardListCommandsTest, DeleteSelectsTheBoardThatTookItsPlace)
{
    Load({DealtBoard("1"), DealtBoard("2"), DealtBoard("3")}, 1);
    // Kept as a pointer, because after the delete the board is found at index 1 and not at 2.
    CPBNGame* third = m_doc.GetGame(2);
    m_doc.OnBoardDelete();
    EXPECT_EQ(m_doc.m_pCurGame, third);
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Delete"));

    m_doc.OnBoardDelete();   // the last board: the new last is selected
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(Values(TAG_BOARD), QStringList{QStringLiteral("1")});

    // Two deletes made two steps, so two undos are needed to bring boards 2 and 3 back to their
    // places.
    m_doc.OnEditUndo();
    m_doc.OnEditUndo();
    EXPECT_EQ(Values(TAG_BOARD), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

// ---- Swap cards ------------------------------------------------------------------

CCardSelection Pick(int seat, int suitRow, const char* card)
{
    // Builds what a click on a card would select. Seats count clockwise from North, and suit rows
    // run from spades at 0 to hearts at 1 and on. The row is given separately from the card code,
    // so callers have to keep the two consistent.
    CCardSelection selection;
    selection.m_bSelected = 1;
    selection.m_nSeat = seat;
    selection.m_nSuitRow = suitRow;
    selection.m_nCard = ParseCardCode(QString::fromLatin1(card));
    return selection;
}

TEST_F(BoardListCommandsTest, SwapCardsExchangesTwoCards)
{
    Load({DealtBoard("1")});
    // North gives SA and gets S4, West the reverse. AKQJ becomes KQJ4 and 432 becomes A32, with
    // both holdings sorted again; the other hands are untouched.
    m_doc.SwapCards(Pick(0, 0, "SA"), Pick(3, 0, "S4"));
    EXPECT_EQ(m_doc.m_pCurGame->GetTagValue(TAG_DEAL),
              QStringLiteral("N:KQJ4.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 A32.5432.5432.32"));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Card Swap"));
    EXPECT_TRUE(m_doc.IsModified());
    // The play has been parsed again for the new hands by the time the swap returns.
    EXPECT_TRUE(m_doc.m_pCurGame->m_dwState & GS_PLAY_PARSED);
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_pCurGame->GetTagValue(TAG_DEAL), QLatin1String(kDeal));
}

TEST_F(BoardListCommandsTest, SwapThatCannotBeDoneChangesNothing)
{
    Load({DealtBoard("1")});
    // The rows share one loaded board, which works only because none of them may change it. The
    // second row claims SA for West although North holds it, so the named seat is checked against
    // the deal; the third has both cards in North's hand, where a swap would have no effect.
    const struct {
        const char* name;
        CCardSelection a;
        CCardSelection b;
    } cases[] = {
        {"the same card twice", Pick(0, 0, "SA"), Pick(0, 0, "SA")},
        {"a card no hand holds", Pick(0, 0, "SA"), Pick(3, 0, "SA")},
        {"two cards of one hand", Pick(0, 0, "SA"), Pick(0, 1, "HA")},
        {"no seat", Pick(-1, 0, "SA"), Pick(3, 0, "S4")},
    };
    for (const auto& c : cases) {
        m_doc.SwapCards(c.a, c.b);
        EXPECT_EQ(m_doc.m_pCurGame->GetTagValue(TAG_DEAL), QLatin1String(kDeal)) << c.name;
        EXPECT_TRUE(m_doc.m_undo.empty()) << c.name;
        EXPECT_FALSE(m_doc.IsModified()) << c.name;
    }
}

// ---- Clear -----------------------------------------------------------------------

TEST_F(BoardListCommandsTest, ClearBoardItems)
{
    Load({DealtBoard("1", QStringLiteral("[Declarer \"S\"]\r\n[Contract \"4S\"]\r\n")), DealtBoard("2")});
    std::vector<CPBNGame*> boards{m_doc.GetGame(0), m_doc.GetGame(1)};
    // Neither board has a score, so nothing would be cleared: the call returns false and takes no
    // step.
    EXPECT_FALSE(m_doc.ClearBoardItems(boards, {TAG_SCORE}));
    EXPECT_TRUE(m_doc.m_undo.empty());
    // The second board has neither tag, but one board that changes is enough for the call to
    // succeed. Both tags and both boards go into a single undo step.
    EXPECT_TRUE(m_doc.ClearBoardItems(boards, {TAG_CONTRACT, TAG_DECLARER}));
    EXPECT_EQ(Values(TAG_CONTRACT), (QStringList{QString(), QString()}));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Clear"));
    EXPECT_TRUE(m_doc.IsModified());
}

// ---- Sort ------------------------------------------------------------------------

TEST_F(BoardListCommandsTest, SortOrdersByNumberSectionAndRecap)
{
    // Numbers chosen so that comparing them as text would fail: that would put 10 before 9.
    Load({DealtBoard("10"), DealtBoard("9"), DealtBoard("1")});
    m_doc.OnSortAllBoards();
    EXPECT_EQ(Values(TAG_BOARD), (QStringList{QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("10")}));
    EXPECT_EQ(m_doc.m_nCurGame, 2);   // the board that was current
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Sort All Boards By Number"));

    Load({DealtBoard("2"), DealtBoard("1", QStringLiteral("[Section \"B\"]\r\n")),
          DealtBoard("2", QStringLiteral("[Section \"A\"]\r\n")), DealtBoard("3")});
    m_doc.GetGame(3)->m_dwFlags |= 0x400;   // a score import's recap board
    // Starts at an impossible value so that the check at the end proves it was set. SortBoards
    // returns through it the new position of the board that was current.
    int index = -1;
    ASSERT_TRUE(m_doc.SortBoards(index));
    // The recap board 3 comes first although its number is the highest. Then follow sections A and
    // B, and B's board 1 stays behind A's board 2 because the section counts before the number.
    // The board without a section is last; it was current at index 0, hence index 3.
    EXPECT_EQ(Values(TAG_SECTION),
              (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B"), QString()}));
    EXPECT_EQ(Values(TAG_BOARD),
              (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(index, 3);
}

// In titles compatibility mode the titles stay with the first position when
// boards move: a sort or a delete writes them onto the board now there.
TEST_F(BoardListCommandsTest, TitlesStayWithTheFirstPositionInCompatibilityMode)
{
    // The "##" values stand on board 2, which the sort moves to second place, so they would no
    // longer cover the board in front of it.
    const QString titles = QStringLiteral("[Event \"##Pairs\"]\r\n[Site \"##Club\"]\r\n");
    Load({titles + DealtBoard("2"), DealtBoard("1"), DealtBoard("3")});
    m_doc.m_dwDocFlags |= DF_TITLES_COMPAT;
    int index = -1;
    ASSERT_TRUE(m_doc.SortBoards(index));
    EXPECT_EQ(Values(TAG_BOARD), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // These reads go through the document and give the value in force without its "##" mark. Index
    // 2 shows that the title still reaches the last board.
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, 0), QStringLiteral("Pairs"));
    EXPECT_EQ(m_doc.GetTagValue(TAG_SITE, 2), QStringLiteral("Club"));
    // The former owner must lose its copy; otherwise the titles would stand on two boards.
    EXPECT_FALSE(m_doc.GetGame(1)->GetTagValue(TAG_EVENT).contains(QStringLiteral("Pairs")));

    m_doc.SetCurrentBoard(0, SCB_SELECT);
    // The board that now carries the titles is deleted, and they pass to the board that takes its
    // place.
    m_doc.DeleteBoard(QStringLiteral("Board Delete"));
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, 0), QStringLiteral("Pairs"));
    EXPECT_EQ(m_doc.GetTagValue(TAG_SITE, 1), QStringLiteral("Club"));
}

// Duplicate labels with Room values make the order no strict weak order; the
// sort must stay in range, keep every board and give the same order again.
TEST_F(BoardListCommandsTest, SortTwiceIsSortOnce)
{
    QStringList boards;
    const char* const rooms[] = {"Open", "Closed", "Open", "", "Closed", "Open"};
    // Numbers repeat every 5 boards and rooms every 6, so a pair of number and room comes back
    // after 30. With 40 boards, ten pairs occur twice, which gives full ties as well as partial
    // ones.
    for (int i = 0; i < 40; ++i) {
        boards.append(DealtBoard(QString::number(5 - i % 5),
                                 QStringLiteral("[Room \"%1\"]\r\n").arg(QLatin1String(rooms[i % 6]))));
    }
    Load(boards);
    // Boards are compared by address, since many have equal numbers and rooms and their texts
    // could not tell them apart.
    std::vector<CPBNGame*> before;
    for (const auto& game : m_doc.m_games)
        before.push_back(game.get());
    int index = -1;
    ASSERT_TRUE(m_doc.SortBoards(index));
    std::vector<CPBNGame*> once;
    for (const auto& game : m_doc.m_games)
        once.push_back(game.get());
    // The sorted list must be a permutation of the first: no board lost and none entered twice,
    // even if the comparison is not consistent.
    EXPECT_TRUE(std::is_permutation(once.begin(), once.end(), before.begin(), before.end()));
    // A second sort reports that nothing moved, and the loop below confirms it position by
    // position.
    EXPECT_FALSE(m_doc.SortBoards(index));
    for (std::size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ(m_doc.m_games[i].get(), once[i]) << i;
}

TEST_F(BoardListCommandsTest, SortingASortedDocumentTakesNoStepButChecksHandRecords)
{
    Load({DealtBoard("1"), DealtBoard("3")});
    CCmdUI state(CQuorvelDoc::ID_SORT_ALL);
    m_doc.OnUpdateSortAllBoards(state);
    EXPECT_TRUE(state.m_bEnabled);
    // The command stays enabled for a sorted list because it does more than sort: it also looks
    // for gaps in the numbers. Boards 1 and 3 are in order, so there is no undo step, but 2 is
    // reported as missing.
    m_doc.OnSortAllBoards();
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
    ASSERT_FALSE(m_reporter.messages.empty());
    EXPECT_EQ(m_reporter.messages.back().text, QStringLiteral("Missing hand record for board: 2"));
    // The wait cursor has been ended as often as it was begun.
    EXPECT_EQ(m_host.waitCursorDepth, 0);
}

TEST_F(BoardListCommandsTest, CompareBoardOrderNumbersAndDuplicates)
{
    Load({DealtBoard("2"), DealtBoard("2"), DealtBoard("10")});
    // Brings the boards' labels up to date before they are compared. Both first boards are
    // numbered 2, so the number alone cannot order them and the suffix in the second one's label
    // decides.
    m_doc.RefillBoardCombo();
    const CPBNGame& first = *m_doc.GetGame(0);
    const CPBNGame& dup = *m_doc.GetGame(1);
    const CPBNGame& ten = *m_doc.GetGame(2);
    EXPECT_LT(CompareBoardOrder(first, ten), 0);
    EXPECT_GT(CompareBoardOrder(ten, first), 0);
    EXPECT_LT(CompareBoardOrder(first, dup), 0);   // "2" before "2 (2)"
    EXPECT_EQ(CompareBoardOrder(dup, dup), 0);
}

// ---- Renumber --------------------------------------------------------------------

TEST_F(BoardListCommandsTest, RenumberAllSkipsBlankPages)
{
    // The second entry is a blank page. It takes no number and its own "8" is removed, while the
    // five real boards are numbered 1 to 5 in list order; their old numbers play no part in it.
    Load({DealtBoard("7"), QStringLiteral("[Board \"8\"]\r\n[QVFlags \"17\"]\r\n"), DealtBoard("9"),
          DealtBoard("12"), DealtBoard("3"), DealtBoard("4")});
    m_doc.OnRenumberAll();
    EXPECT_EQ(Values(TAG_BOARD), (QStringList{QStringLiteral("1"), QString(), QStringLiteral("2"),
                                              QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Renumber All Boards"));
    EXPECT_EQ(m_host.allBoardsHints, 1);
    // The step count is taken here to show that a second run, with the numbers already right, adds
    // nothing.
    const std::size_t steps = m_doc.m_undo.size();
    m_doc.OnRenumberAll();   // already so: no step
    EXPECT_EQ(m_doc.m_undo.size(), steps);
}

// ---- Remove played cards ---------------------------------------------------------

TEST_F(BoardListCommandsTest, RemovePlayedCardsAfterTwoTricks)
{
    Load({DealtBoard("1", QStringLiteral("[Declarer \"S\"]\r\n[Contract \"4S\"]\r\n[Play \"W\"]\r\n"
                                         "S2 SA S8 S5\r\nH2 H5 HT HA\r\n"))});
    CCmdUI state(CQuorvelDoc::ID_REMOVE_PLAYED);
    m_doc.OnUpdateRemovePlayedCards(state);
    EXPECT_TRUE(state.m_bEnabled);
    m_doc.OnRemovePlayedCards();
    CPBNGame& game = *m_doc.m_pCurGame;
    // Two complete tricks take eight cards from the deal: 52 - 8 = 44.
    EXPECT_EQ(game.CountDealCards(), 44);
    // The play goes completely: its tokens, its first seat and its present mark. A seat left
    // behind without cards would still be written as a Play tag.
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
    EXPECT_TRUE(game.GetTagValue(TAG_PLAY).isEmpty());
    EXPECT_FALSE(game.IsTagPresent(TAG_PLAY));
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Remove Played Cards"));
    m_doc.OnUpdateRemovePlayedCards(state);
    EXPECT_FALSE(state.m_bEnabled);
}

TEST_F(BoardListCommandsTest, RemovePlayedCardsNeedsADealThatParses)
{
    // The Deal names part of one hand and cannot be parsed. The cards must then stay in the play,
    // since removing them there without taking them from the hands would lose them.
    Load({QStringLiteral("[Board \"1\"]\r\n[Deal \"N:AKQ\"]\r\n[Play \"W\"]\r\nS2 SA S8 S5\r\n")});
    m_doc.OnRemovePlayedCards();
    EXPECT_EQ(m_doc.m_pCurGame->GetTokenCount(TAG_PLAY), 4);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(BoardListCommandsTest, RemovePlayedCardsOnSchiphol)
{
    LoadFile("pbn-real/Schiphol.pbn");
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    m_doc.OnRemovePlayedCards();
    CPBNGame& game = *m_doc.m_pCurGame;
    // Six whole tricks and one card of the seventh.
    EXPECT_EQ(game.CountDealCards(), 52 - 25);
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
    // The hands are left with 7, 7, 6 and 7 cards, 27 in all. South has one fewer because it has
    // already played to the seventh trick.
    EXPECT_EQ(game.GetTagValue(TAG_DEAL),
              QStringLiteral("N:..Q987.973 A86.KQ..QJ J9.J984.. QT.AT.J65."));
    m_doc.OnEditUndo();
    // The section holds 29 tokens for 25 played cards, so some of its tokens are not cards; undo
    // has to bring those back too.
    EXPECT_EQ(m_doc.m_pCurGame->GetTokenCount(TAG_PLAY), 29);
}

// ---- Create slides ---------------------------------------------------------------

TEST_F(BoardListCommandsTest, CreateSlidesOfAFourCallAuction)
{
    Load({DealtBoard("1", QStringLiteral("[Auction \"N\"]\r\n1NT Pass 3NT Pass\r\n")), DealtBoard("2")});
    CCmdUI state(CQuorvelDoc::ID_CREATE_SLIDES);
    m_doc.OnUpdateCreateSlides(state);
    ASSERT_TRUE(state.m_bEnabled);
    m_doc.OnCreateSlides();
    // Four calls give four slides, put in right after their source board. They take indexes 1 to 4
    // and push board 2 from index 1 to 5.
    ASSERT_EQ(m_doc.GetGameCount(), 6);
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    const QStringList expected[] = {
        {QStringLiteral("+")},
        {QStringLiteral("1NT"), QStringLiteral("+")},
        {QStringLiteral("1NT"), QStringLiteral("Pass"), QStringLiteral("+")},
        {QStringLiteral("1NT"), QStringLiteral("Pass"), QStringLiteral("3NT"), QStringLiteral("+")},
    };
    // The slide for call i shows the i calls before it and then "+", which marks the player whose
    // turn it is. The flag tested here is the one that Slide Highlighting switches.
    for (int i = 0; i < 4; ++i) {
        const CPBNGame& slide = *m_doc.GetGame(i + 1);
        EXPECT_EQ(Tokens(slide, TAG_AUCTION), expected[i]) << i;
        EXPECT_TRUE(slide.m_dwFlags & 0x800) << i;
    }
    EXPECT_EQ(m_doc.GetGame(5)->GetTagValue(TAG_BOARD), QStringLiteral("2"));
    // With the toolbar not shown, the result is announced in the frame. When it is visible, a
    // balloon on the toolbar is used, as the Schiphol test checks.
    EXPECT_EQ(m_host.frameMessages.back(),
              QStringLiteral("4 slides created. Use Board\u2192Next to step through the slides."));
    EXPECT_EQ(m_host.frameMessageKinds.back(), 4);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Create Slides"));

    // A slide is no source of slides.
    m_doc.SetCurrentBoard(1, SCB_SELECT);
    m_doc.OnUpdateCreateSlides(state);
    EXPECT_FALSE(state.m_bEnabled);

    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.GetGameCount(), 2);
}

// "AP" stands for the closing passes: each but the last gets a slide, and the
// board's hidden seats get no mark.
TEST_F(BoardListCommandsTest, CreateSlidesExpandsAllPassAndSkipsHiddenSeats)
{
    Load({DealtBoard("1", QStringLiteral("[Auction \"N\"]\r\n1S Pass 4S AP\r\n"))});
    m_doc.OnCreateSlides();
    // AP becomes three passes, which makes six calls and so six slides besides the source board.
    ASSERT_EQ(m_doc.GetGameCount(), 7);
    EXPECT_EQ(Tokens(*m_doc.GetGame(5), TAG_AUCTION),
              (QStringList{QStringLiteral("1S"), QStringLiteral("Pass"), QStringLiteral("4S"), QStringLiteral("Pass"),
                           QStringLiteral("+")}));
    EXPECT_EQ(Tokens(*m_doc.GetGame(6), TAG_AUCTION),
              (QStringList{QStringLiteral("1S"), QStringLiteral("Pass"), QStringLiteral("4S"), QStringLiteral("Pass"),
                           QStringLiteral("Pass"), QStringLiteral("+")}));

    // East hidden: no slide waits for an East call.
    Load({DealtBoard("1", QStringLiteral("[Hidden \"E\"]\r\n[Auction \"N\"]\r\n1S Pass 4S AP\r\n"))});
    m_doc.OnCreateSlides();
    // North deals, so East makes the second and the sixth call. Those two slides are left out, and
    // four remain with the source.
    EXPECT_EQ(m_doc.GetGameCount(), 5);
    // A slide waiting for East would hold 1 or 5 calls and the mark, that is 2 or 6 tokens. Both
    // leave 2 when divided by 4, and no slide may do so.
    for (int i = 1; i < m_doc.GetGameCount(); ++i)
        EXPECT_NE(m_doc.GetGame(i)->GetTokenCount(TAG_AUCTION) % 4, 2) << i;
}

TEST_F(BoardListCommandsTest, CreateSlidesOnSchiphol)
{
    LoadFile("pbn-real/Schiphol.pbn");
    m_host.toolbarVisible = true;
    // The reference stays usable while slides are inserted, because the list owns its boards
    // through pointers and moves only those.
    const CPBNGame& board = *m_doc.m_pCurGame;
    const QStringList auction = Tokens(board, TAG_AUCTION);
    const QStringList play = Tokens(board, TAG_PLAY);
    m_doc.OnCreateSlides();
    const int slides = m_doc.GetGameCount() - 1;
    ASSERT_GT(slides, 0);
    ASSERT_FALSE(m_host.toolbarBalloons.isEmpty());
    EXPECT_EQ(m_host.toolbarBalloons.back(),
              QStringLiteral("32771 %1 slides created. Use Board\u2192Next to step through the slides.").arg(slides));

    // The auction slides: the calls so far and the mark, one more call each time.
    const int auctionSlides = static_cast<int>(auction.size());
    for (int i = 0; i < auctionSlides; ++i) {
        const CPBNGame& slide = *m_doc.GetGame(i + 1);
        EXPECT_EQ(Tokens(slide, TAG_AUCTION), auction.mid(0, i) + QStringList{QStringLiteral("+")}) << i;
        EXPECT_EQ(slide.GetTokenCount(TAG_PLAY), 0) << i;
        // The contract must stay hidden while the auction is still being shown, or the slide would
        // give the outcome away.
        EXPECT_TRUE(slide.GetTagValue(TAG_CONTRACT).isEmpty()) << i;
    }
    // The play slides show the whole auction, the contract and a growing play;
    // dummy (North, after the opening leader West) is hidden and gets no mark.
    int cards = -1;
    for (int i = auctionSlides + 1; i <= slides; ++i) {
        const CPBNGame& slide = *m_doc.GetGame(i);
        EXPECT_TRUE(slide.m_dwFlags & 0x800) << i;
        EXPECT_EQ(Tokens(slide, TAG_AUCTION), auction) << i;
        EXPECT_EQ(slide.GetTagValue(TAG_CONTRACT), QStringLiteral("5HX")) << i;
        EXPECT_EQ(slide.GetTagValue(TAG_PLAY), QStringLiteral("W")) << i;
        EXPECT_TRUE(slide.GetTagValue(TAG_RESULT).isEmpty()) << i;
        const QStringList tokens = Tokens(slide, TAG_PLAY);
        const int plus = static_cast<int>(tokens.indexOf(QStringLiteral("+")));
        EXPECT_LE(tokens.count(QStringLiteral("+")), 1) << i;
        if (plus >= 0) {
            // West leads, so columns 0 to 3 of a trick are West, North, East and South. A mark at
            // a position that leaves 1 when divided by 4 would be in dummy's column.
            EXPECT_NE(plus % 4, 1) << "a mark at dummy's turn, slide " << i;
        }
        int shown = 0;
        for (int j = 0; j < static_cast<int>(tokens.size()); ++j) {
            // Only real cards are counted and compared; the mark and other tokens that are not
            // cards are passed over. A shown card has to match the source at the same position.
            if (IsPlayCardText(tokens[j])) {
                ++shown;
                EXPECT_EQ(tokens[j], play[j]) << i;
            }
        }
        EXPECT_GE(shown, cards) << i;
        cards = shown;
    }
    // The last slide has reached every card played: six tricks and one card, as in the removal
    // test on the same file.
    EXPECT_EQ(cards, 25);
    // The auction is still in view on the first play slide and gone by the last, where North as
    // dummy is also a hidden seat.
    EXPECT_TRUE(m_doc.GetGame(auctionSlides + 1)->m_dwFlags & QVF_SHOW_AUCTION);
    EXPECT_FALSE(m_doc.GetGame(slides)->m_dwFlags & QVF_SHOW_AUCTION);
    EXPECT_TRUE(m_doc.GetGame(slides)->IsSeatHidden(0));
    // The notes referred to so far come along: the first card's note.
    EXPECT_EQ(m_doc.GetGame(slides)->GetSectionText(TAG_PLAY), board.GetSectionText(TAG_PLAY));
}

TEST_F(BoardListCommandsTest, CreateSlidesWithoutTrumpsOrLeader)
{
    // The board has no Auction, Contract or Declarer, and its Play gives "?" as the leader.
    // Neither the strain nor the leader can be derived, so the command reports this and stops
    // before it inserts slides or takes an undo step.
    Load({QStringLiteral("[Board \"1\"]\r\n[Deal \"%1\"]\r\n[Play \"?\"]\r\nS2 SA S8 S5\r\n").arg(QLatin1String(kDeal))});
    m_doc.OnCreateSlides();
    ASSERT_FALSE(m_reporter.messages.empty());
    EXPECT_EQ(m_reporter.messages.back().text,
              QStringLiteral("Create Slides:\r\n\r\nThe strain (trump suit or notrump) and opening leader cannot be "
                             "determined. Check the Auction, Contract and Declarer fields, or try the "
                             "Board\u2192Validate command."));
    // The message type also holds button bits, so the icon is masked out before it is compared.
    EXPECT_EQ(m_reporter.messages.back().type & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_TRUE(m_doc.m_undo.empty());
}

// ---- Switches, new-PBN text, setters --------------------------------------------

TEST_F(BoardListCommandsTest, SingleSuitDiagramAndSlideHighlighting)
{
    Load({DealtBoard("1")});
    m_doc.OnSingleSuitDiagram(CQuorvelDoc::ID_SINGLE_SUIT_ALL, true);
    // The diagram mode is a two-bit field, so the whole field is compared. Testing one bit would
    // miss an old mode left beside the new one.
    EXPECT_EQ(m_doc.m_pCurGame->m_dwFlags & 0x30000, 0x20000u);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Show All Pips"));
    EXPECT_EQ(m_host.hints.back(), 0x100012u);
    CCmdUI item(CQuorvelDoc::ID_SINGLE_SUIT_ALL);
    m_doc.OnUpdateSingleSuitDiagram(item);
    EXPECT_EQ(item.m_nCheck, 1);
    const std::size_t steps = m_doc.m_undo.size();
    // Choosing the mode already in force must not add a step, or the user would have to undo
    // something that had no visible effect.
    m_doc.OnSingleSuitDiagram(CQuorvelDoc::ID_SINGLE_SUIT_ALL, true);   // no change: no step
    EXPECT_EQ(m_doc.m_undo.size(), steps);
    m_doc.OnSingleSuitDiagram(CQuorvelDoc::ID_SINGLE_SUIT_NONE + 1, false);
    EXPECT_EQ(m_doc.m_pCurGame->m_dwFlags & 0x30000, 0x10000u);
    EXPECT_EQ(m_host.hints.back(), 0x100012u);

    m_doc.OnSlideHighlighting();
    EXPECT_TRUE(m_doc.m_pCurGame->m_dwFlags & 0x800);
    CCmdUI slide(CQuorvelDoc::ID_SLIDE_HIGHLIGHTING);
    m_doc.OnUpdateSlideHighlighting(slide);
    EXPECT_EQ(slide.m_nCheck, 1);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Slide Highlighting"));
    m_doc.OnEditUndo();
    EXPECT_FALSE(m_doc.m_pCurGame->m_dwFlags & 0x800);
}

TEST_F(BoardListCommandsTest, HidePlayedCardsAndGibLogging)
{
    m_doc.OnHidePlayedCards();
    EXPECT_TRUE(m_doc.m_dwDocFlags & DF_HIDE_PLAYED);
    // The default of -1 tells a switch that was not written from one stored as 0. The switch is
    // saved at each change, and the command works here without a loaded board.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("HidePlayedCards"), -1), 1);
    m_doc.OnHidePlayedCards();
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("HidePlayedCards"), -1), 0);

    const bool before = IsGibLogging();
    m_doc.OnGibLogging();
    CCmdUI state(CQuorvelDoc::ID_GIB_LOGGING);
    m_doc.OnUpdateGibLogging(state);
    EXPECT_EQ(state.m_nCheck, before ? 0 : 1);
    // Logging is not part of the fixture's document, so the old setting is put back for the tests
    // that run later.
    SetGibLogging(before);
}

TEST_F(BoardListCommandsTest, NewPbnTextWithBoardOffsets)
{
    Load({DealtBoard("1"), DealtBoard("2")});
    // The same vector is passed twice in this test and must hold two entries both times, so
    // GetNewPbnText replaces its content and does not append.
    std::vector<CGameData> data;
    const QString text = m_doc.GetNewPbnText(data);
    EXPECT_TRUE(text.contains(QStringLiteral("charset=ISO-8859-1")));
    ASSERT_EQ(data.size(), 2u);
    // Each board's offset is where its first tag begins.
    const auto boardAt = [](const QString& all, int offset, int number) {
        // The offset counts characters of the returned string, not encoded bytes. The writer puts
        // empty Event, Site and Date tags in front of Board even though the loaded text had none,
        // so a board begins at Event.
        return QStringView(all).mid(offset).startsWith(
            QStringLiteral("[Event \"\"]\r\n[Site \"\"]\r\n[Date \"\"]\r\n[Board \"%1\"]").arg(number));
    };
    EXPECT_TRUE(boardAt(text, data[0].m_nOffset, 1));
    EXPECT_TRUE(boardAt(text, data[1].m_nOffset, 2));
    EXPECT_EQ(data[1].m_strLabel, QStringLiteral("2"));

    // A character outside the ANSI code page makes it all UTF-8.
    m_doc.GetGame(1)->SetCommentary(TAG_RESULT, QStringLiteral("\u03A9 wins"), false);
    const QString utf8 = m_doc.GetNewPbnText(data);
    EXPECT_TRUE(utf8.contains(QStringLiteral("charset=UTF-8")));
    EXPECT_TRUE(utf8.contains(QStringLiteral("\u03A9 wins")));
    ASSERT_EQ(data.size(), 2u);
    EXPECT_TRUE(boardAt(utf8, data[1].m_nOffset, 2));

    // The window is refreshed when shown, or when forced while hidden.
    m_doc.RefreshSourceView(true);
    // Without a source window even a forced refresh does nothing. State 1 is a hidden window: an
    // ordinary refresh passes it by, and the forced one below updates it once.
    EXPECT_EQ(m_host.newPbnRefreshes, 0);
    m_host.newPbnWindowState = 1;
    m_doc.RefreshSourceView(false);
    EXPECT_EQ(m_host.newPbnRefreshes, 0);
    m_doc.RefreshSourceView(true);
    EXPECT_EQ(m_host.newPbnRefreshes, 1);
    // The window receives exactly what GetNewPbnText produced, with matching offsets, and the
    // document keeps its own copy of the board data.
    EXPECT_EQ(m_host.newPbnText, utf8);
    EXPECT_EQ(m_host.newPbnOffsets, (std::vector<int>{data[0].m_nOffset, data[1].m_nOffset}));
    ASSERT_EQ(m_doc.m_newGameData.size(), 2u);
}

TEST_F(BoardListCommandsTest, BlankBoards)
{
    ASSERT_TRUE(m_doc.OnNewDocument());
    // The board that a new document starts with counts as blank, so it can be removed without
    // asking. The two loads below are the opposite cases: a deal, or a result with commentary, is
    // content that must be kept.
    EXPECT_TRUE(IsBlankBoard(*m_doc.m_games[0]));
    m_doc.RemoveBlankSoleBoard();
    EXPECT_EQ(m_doc.GetGameCount(), 0);
    EXPECT_EQ(m_doc.m_nCurGame, -1);

    Load({DealtBoard("1")});
    EXPECT_FALSE(IsBlankBoard(*m_doc.m_games[0]));
    m_doc.RemoveBlankSoleBoard();
    EXPECT_EQ(m_doc.GetGameCount(), 1);
    Load({QStringLiteral("[Board \"1\"]\r\n[Result \"9\"]\r\n{words}\r\n")});
    EXPECT_FALSE(IsBlankBoard(*m_doc.m_games[0]));
    m_doc.RemoveBlankSoleBoard();
    EXPECT_EQ(m_doc.GetGameCount(), 1);
}

TEST_F(BoardListCommandsTest, Setters)
{
    // Passes only those centring bits that are already set, so setting them changes nothing
    // whatever the defaults are. A setter returns whether it changed something, and the document
    // is marked modified only then.
    EXPECT_FALSE(m_doc.SetOptionBits(m_doc.m_dwOptions & QVO_CENTER, true));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_doc.SetOptionBits(QVO_SHOWHCP, true));
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_SHOWHCP);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(m_doc.SetOptionBits(QVO_SHOWHCP, false));
    EXPECT_FALSE(m_doc.m_dwOptions & QVO_SHOWHCP);

    m_doc.SetModifiedFlag(false);
    const CInchRect margins = m_doc.m_rcMargins;
    EXPECT_FALSE(m_doc.SetMargins(margins));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_doc.SetMargins(CInchRect{500, 600, 700, 800}));
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{500, 600, 700, 800}));
    EXPECT_TRUE(m_doc.IsModified());

    CFontSpec font;
    font.Set(QStringLiteral("Arial"), 14, 700, CFontSpec::STYLE_ITALIC);
    // In the hand record layout a font set for the diagram slot is stored in the hand record slot
    // instead. The size is given in points and kept in tenths, so 14 becomes 140.
    m_doc.m_nLayoutKind = LAYOUT_HAND_RECORD;
    EXPECT_TRUE(m_doc.SetLayoutFont(CFontSpec::SLOT_DIAGRAM, font));
    EXPECT_EQ(m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD].GetFaceName(), QStringLiteral("Arial"));
    EXPECT_EQ(m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD].GetSize(), 140);
    EXPECT_EQ(m_doc.m_fonts[CFontSpec::SLOT_HANDRECORD].GetWeight(), 700);
    EXPECT_FALSE(m_doc.SetLayoutFont(CFontSpec::SLOT_DIAGRAM, font));

    // Each row gives a layout kind with its expected category and column count. Kind 11 is the one
    // row with columns; it shares category 6 with kind 8. Kind 7 falls back to the same values as
    // kind 1.
    const struct {
        int kind;
        int category;
        int columns;
    } kinds[] = {{1, 0, 0}, {2, 1, 0}, {4, 2, 0}, {18, 3, 0}, {20, 4, 0}, {60, 5, 0}, {8, 6, 0}, {11, 6, 3}, {7, 0, 0}};
    for (const auto& k : kinds) {
        // Both outputs start at -1, a value no row expects, so an output left unset would be
        // noticed.
        int category = -1;
        int columns = -1;
        CQuorvelDoc::GetLayoutKind(k.kind, category, columns);
        EXPECT_EQ(category, k.category) << k.kind;
        EXPECT_EQ(columns, k.columns) << k.kind;
    }
}

} // namespace

// ---- Inherited values when boards move or go ---------------------------------------

// Sort orders by the Section in force, as the labels show it: boards under
// "##A" sort by their numbers within A, and a "#" board sorts with the
// Section it repeats (and keeps it).
TEST_F(BoardListCommandsTest, SortOrdersByTheSectionInForce)
{
    const QString sectionA = QStringLiteral("[Section \"##A\"]\r\n");
    Load({DealtBoard("10", sectionA), DealtBoard("2"), DealtBoard("1")});
    // Board 10 carries "##A" and ends up last. Unless the section is passed on to the new first
    // board, boards 1 and 2 would lose it; the labels A1, A2 and A10 show that they have kept it.
    int index = -1;
    ASSERT_TRUE(m_doc.SortBoards(index));
    EXPECT_EQ(Values(TAG_BOARD), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10")}));
    QStringList labels;
    m_doc.GetBoardLabels(labels);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A10")}));

    // The "#" board repeats B from the board before it. After the sort, board A1 stands there
    // instead, so a "#" that was moved unchanged would come to mean A. The label B2 proves that it
    // still means B.
    Load({DealtBoard("3", QStringLiteral("[Section \"B\"]\r\n")), DealtBoard("2", QStringLiteral("[Section \"#\"]\r\n")),
          DealtBoard("1", QStringLiteral("[Section \"A\"]\r\n"))});
    ASSERT_TRUE(m_doc.SortBoards(index));
    m_doc.GetBoardLabels(labels);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("B3")}));
    EXPECT_FALSE(m_doc.SortBoards(index));
}

namespace {

// Boards 3, 1, 2, 4 in that order, each tag giving, repeating, carrying or
// ending values of the boards before it.
const char* const kInheritingBoards[][2] = {
    {"3", "[Event \"##Pairs\"]\r\n[Site \"Oslo\"]\r\n[Date \"##2024.02.03\"]\r\n[Room \"##Open\"]\r\n"},
    {"1", "[Site \"#\"]\r\n"},
    {"2", "[Event \"Teams\"]\r\n[Room \"\"]\r\n[Annotator \"Ann\"]\r\n"},
    {"4", "[Date \"2024.02.04\"]\r\n[Annotator \"#\"]\r\n"},
};

// The order of these tags is the order of the columns in the rows built below, and the expected
// lists in the test rely on it.
const int kInheritingTags[] = {TAG_EVENT, TAG_SITE, TAG_DATE, TAG_ROOM, TAG_ANNOTATOR};

// Each board's effective values, by its Board number.
std::map<QString, QStringList> EffectiveValues(CQuorvelDoc& doc)
{
    // Keyed by Board number and not by position, so that values can be compared before and after
    // boards have moved. This needs distinct numbers, as equal ones would overwrite each other.
    std::map<QString, QStringList> values;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        QStringList row;
        for (int tag : kInheritingTags)
            row.append(doc.GetTagValue(tag, i));
        values[doc.GetGame(i)->GetTagValue(TAG_BOARD)] = row;
    }
    return values;
}

// Each board's own values, by its Board number.
std::map<QString, QStringList> OwnValues(const CQuorvelDoc& doc)
{
    std::map<QString, QStringList> values;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        QStringList row;
        // Asks the board itself, so marks such as "##Pairs" and "#" appear as they are stored.
        // Comparing these after an undo shows that the notation came back too, and not just the
        // values it stands for.
        for (int tag : kInheritingTags)
            row.append(doc.GetGame(i)->GetTagValue(tag));
        values[doc.GetGame(i)->GetTagValue(TAG_BOARD)] = row;
    }
    return values;
}

} // namespace

// Sort, Delete Board and Delete All Boards Following leave every remaining
// board the values it had, also once saved and read back; undo restores the
// boards as they were.
TEST_F(BoardListCommandsTest, BoardsKeepTheirInheritedValuesWhenBoardsMoveOrGo)
{
    QStringList boards;
    for (const auto& board : kInheritingBoards)
        boards.append(DealtBoard(QLatin1String(board[0]), QLatin1String(board[1])));
    // One command to try: run does the work with the board at index current selected, and gone
    // lists the boards that must be missing afterwards.
    struct Command {
        std::string name;
        int current;
        std::function<void(CQuorvelDoc&)> run;
        QStringList gone;   // the Board numbers of the boards it deletes
    };
    std::vector<Command> commands;
    commands.push_back({"sort", 0, [](CQuorvelDoc& doc) { doc.OnSortAllBoards(); }, {}});
    for (int i = 0; i < 4; ++i)
        commands.push_back({"delete " + std::to_string(i), i, [](CQuorvelDoc& doc) { doc.OnBoardDelete(); },
                            {QLatin1String(kInheritingBoards[i][0])}});
    // Stops at the third board, since nothing follows the fourth. For i = 1 the list holds the
    // boards after index 1, numbered 2 and 4.
    for (int i = 0; i < 3; ++i) {
        QStringList gone;
        for (int k = i + 1; k < 4; ++k)
            gone.append(QLatin1String(kInheritingBoards[k][0]));
        commands.push_back(
            {"delete following " + std::to_string(i), i, [](CQuorvelDoc& doc) { doc.OnDeleteFollowing(); }, gone});
    }

    QTemporaryDir dir;
    for (const Command& command : commands) {
        Load(boards, command.current);
        const auto effective = EffectiveValues(m_doc);
        // Checks the starting point before a command runs. Board 1 takes Event, Date and Room from
        // the "##" values and repeats Oslo through "#"; no Annotator has been given yet.
        ASSERT_EQ(effective.at(QStringLiteral("1")),
                  (QStringList{QStringLiteral("Pairs"), QStringLiteral("Oslo"), QStringLiteral("2024.02.03"),
                               QStringLiteral("Open"), QString()}));
        // Board 4 no longer has Pairs, because "Teams" on board 2 ended it and applies to that
        // board alone. The empty Room on board 2 ended "Open" likewise, and the "#" repeats Ann.
        ASSERT_EQ(effective.at(QStringLiteral("4")),
                  (QStringList{QString(), QString(), QStringLiteral("2024.02.04"), QString(), QStringLiteral("Ann")}));
        const auto own = OwnValues(m_doc);
        auto expected = effective;
        for (const QString& board : command.gone)
            expected.erase(board);

        command.run(m_doc);
        // Asserted so that a wrong number of boards stops the test before longer and less telling
        // comparisons.
        ASSERT_EQ(m_doc.GetGameCount(), static_cast<int>(expected.size())) << command.name;
        EXPECT_EQ(EffectiveValues(m_doc), expected) << command.name;

        const QString path = dir.filePath(QStringLiteral("kept.pbn"));
        ASSERT_TRUE(m_doc.OnSaveDocument(path)) << command.name;
        // Read into a second document, so the check rests on what was written and not on values
        // still held in memory.
        CQuorvelDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path)) << command.name;
        EXPECT_EQ(EffectiveValues(back), expected) << command.name;

        // Undo comes after the save and must still work: saving may not drop the undo step.
        m_doc.OnEditUndo();
        EXPECT_EQ(OwnValues(m_doc), own) << command.name;
        EXPECT_EQ(EffectiveValues(m_doc), effective) << command.name;
    }
}

// Boards under one "##" value that a sort brings together again are saved
// under that one value, as the file had them.
TEST_F(BoardListCommandsTest, SortedBoardsUnderOneValueAreSavedUnderIt)
{
    Load({DealtBoard("2", QStringLiteral("[Event \"##Pairs\"]\r\n")), DealtBoard("1"), DealtBoard("3")});
    int index = -1;
    ASSERT_TRUE(m_doc.SortBoards(index));
    CTextStore store;
    m_doc.WriteDocumentSafe(store);
    QByteArray bytes = store.GetBuffer();
    // The store's buffer may end in zero bytes that are not part of the text, so they are cut off
    // before searching.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    // Board 1 moves in front of the board that held "##Pairs". Writing the event out on each board
    // would keep the values right too, but the file would then have three Event tags; exactly one
    // is wanted, and the loop below checks that it still reaches the three boards.
    EXPECT_EQ(bytes.count("[Event "), 1) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[Event \"##Pairs\"]")) << bytes.constData();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, i), QStringLiteral("Pairs")) << i;
}
