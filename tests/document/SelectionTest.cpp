/*
 * Checks how text and card selections are set, normalized and stored, and how a document looks up
 * a board by number or adds a missing one. The text selection tests work on a bare CTextSelection
 * through free functions and need no document. The card and board tests build a fake host first
 * and then a document. Lookup tests fill the document through the fixture's Add and compare the
 * returned pointers, so identity counts and not just equal tag values.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "document/Selection.h"

#include <climits>
#include <gtest/gtest.h>

TEST(TextSelection, CaretAtAPosition)
{
    // The fields are filled with other values first, so the checks prove that placing a caret
    // clears them.
    CTextSelection selection;
    selection.m_nSection = 5;
    selection.m_nNote = 2;
    selection.m_nFormatBits = 3;
    selection.m_bGoalValid = 1;
    // Anchor and caret take a negative position unchanged, but the origin is held at 0 or above:
    // -5 gives origin 0, while 12 below gives 12.
    SetSelectionCaret(selection, -5);
    EXPECT_EQ(selection.m_nAnchor, -5);
    EXPECT_EQ(selection.m_nCaret, -5);
    EXPECT_EQ(selection.m_nOrigin, 0);
    EXPECT_EQ(selection.m_nSection, 0);
    EXPECT_EQ(selection.m_nNote, -1);
    EXPECT_EQ(selection.m_nHeadingSeat, -1);
    EXPECT_EQ(selection.m_nFormatBits, 0);
    EXPECT_EQ(selection.m_bGoalValid, 0);

    SetSelectionCaret(selection, 12);
    EXPECT_EQ(selection.m_nOrigin, 12);
    // With the caret before the anchor, the end is still the larger of the two, here 12 and not 4.
    selection.m_nCaret = 4;
    EXPECT_EQ(GetSelectionEnd(selection), 12);
}

TEST(TextSelection, NormalizeKeepsWhatTheSectionAllows)
{
    struct Case {
        int section, note, heading;
        int wantNote, wantHeading;
    };
    // -1 means no note or heading, and 0 is a real value, so the last row shows 0 being dropped
    // too.
    const Case cases[] = {
        {4, 2, 1, 2, -1},   // Auction: the note wins
        {4, -1, 1, -1, 1},  // Auction: a heading alone stays
        {6, 2, 1, 2, -1},   // Play: never a heading
        {6, -1, 3, -1, -1},
        {3, 2, 1, -1, -1},  // Diagram Commentary: neither
        {8, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        CTextSelection selection;
        selection.m_nSection = c.section;
        selection.m_nNote = c.note;
        selection.m_nHeadingSeat = c.heading;
        NormalizeSelection(selection);
        EXPECT_EQ(selection.m_nNote, c.wantNote) << c.section;
        EXPECT_EQ(selection.m_nHeadingSeat, c.wantHeading) << c.section;
    }
}

TEST(TextSelection, NormalizeKeepsTheOriginInsideTheRange)
{
    // An origin within the range stays, edges included. One outside goes to the larger end, even
    // from below: for 7 and 3, both 10 and 2 become 7. That end is itself held at 0 or above, so
    // -1 and -1 give 0.
    const struct {
        int anchor, caret, origin, want;
    } cases[] = {
        {7, 3, 10, 7}, {7, 3, 5, 5}, {7, 3, 3, 3}, {7, 3, 2, 7}, {4, 4, 9, 4}, {-1, -1, 9, 0},
    };
    for (const auto& c : cases) {
        CTextSelection selection;
        selection.m_nAnchor = c.anchor;
        selection.m_nCaret = c.caret;
        selection.m_nOrigin = c.origin;
        NormalizeSelection(selection);
        EXPECT_EQ(selection.m_nOrigin, c.want) << c.anchor << " " << c.caret << " " << c.origin;
    }
}

TEST(CardSelection, LegalityWithoutABoardIsNo)
{
    CFakeDocumentHost host;
    CQuorvelDoc doc;
    CCardSelection card;
    card.m_bSelected = 1;
    card.m_nCard = 12;
    EXPECT_EQ(UpdateCardLegality(card, &doc), 0);
    EXPECT_EQ(card.m_nPlayable, 0);
    // Set to a nonzero value again so that the null document call has to write the 0 itself.
    card.m_nPlayable = -1;
    EXPECT_EQ(UpdateCardLegality(card, nullptr), 0);
    EXPECT_EQ(card.m_nPlayable, 0);
}

namespace {

class FindOrAddBoardTest : public ::testing::Test
{
protected:
    CPBNGame* Add(const char* board, const char* section = nullptr)
    {
        CPBNGame* game = m_doc.NewGame();
        game->SetTagValue(TAG_BOARD, QString::fromUtf8(board), true);
        if (section)
            game->SetTagValue(TAG_SECTION, QString::fromUtf8(section), true);
        return game;
    }

    // Declared before the document, so the host is constructed first and destroyed last.
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

} // namespace

TEST_F(FindOrAddBoardTest, MatchesTheNumberWithBlanksAroundIt)
{
    // The whole value must read as the number: blanks, a plus sign and leading zeros are accepted,
    // trailing letters or a second number are not. The last value ends in 5 but exceeds 64 bits,
    // and must not match by overflow.
    const struct {
        const char* value;
        bool matches;
    } cases[] = {
        {"5", true}, {" 5", true}, {"5 ", true}, {"\t5 \t", true}, {"+5", true}, {"05", true},
        {"5a", false}, {"05x", false}, {"15", false}, {"5 5", false}, {"", false}, {"99999999999999999995", false},
    };
    for (const auto& c : cases) {
        m_doc.DeleteContents();
        CPBNGame* game = Add(c.value);
        // Starts at -1 so that the 0 must come from the call, on a miss as well as on a hit.
        int created = -1;
        EXPECT_EQ(m_doc.FindOrAddBoard(5, false, QChar(), &created) == game, c.matches) << c.value;
        EXPECT_EQ(created, 0);
    }
}

TEST_F(FindOrAddBoardTest, SectionLetterMustMatchExactly)
{
    Add("5", "A");
    CPBNGame* b = Add("5", "B");
    Add("5", "BB");
    CPBNGame* first = m_doc.GetGame(0);
    // A null section letter accepts any section, so the first board in list order with the number
    // is returned.
    EXPECT_EQ(m_doc.FindOrAddBoard(5, false, QChar(), nullptr), first);
    EXPECT_EQ(m_doc.FindOrAddBoard(5, false, QChar(u'B'), nullptr), b);
    EXPECT_EQ(m_doc.FindOrAddBoard(5, false, QChar(u'b'), nullptr), nullptr);
    EXPECT_EQ(m_doc.GetGameCount(), 3);
}

TEST_F(FindOrAddBoardTest, CreatesMissingBoardsAtTheEnd)
{
    Add("1");
    m_doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    // Dealer repeats every 4 boards and vulnerability every 16. Board 13 gives 12 % 4 = 0, North;
    // INT_MAX leaves 15 on division by 16, so it matches board 15: South, NS.
    const struct {
        int number;
        const char* dealer;
        const char* vulnerable;
    } cases[] = {
        {13, "N", "All"}, {16, "W", "EW"}, {2, "E", "NS"}, {4, "W", "All"}, {5, "N", "NS"},
        {INT_MAX, "S", "NS"},
    };
    for (const auto& c : cases) {
        int created = 0;
        CPBNGame* game = m_doc.FindOrAddBoard(c.number, true, QChar(u'C'), &created);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(created, 1);
        EXPECT_EQ(game, m_doc.GetGame(m_doc.GetGameCount() - 1));
        EXPECT_EQ(game->GetTagValue(TAG_BOARD), QString::number(c.number));
        EXPECT_EQ(game->GetTagValue(TAG_DEALER), QString::fromUtf8(c.dealer)) << c.number;
        EXPECT_EQ(game->GetTagValue(TAG_VULNERABLE), QString::fromUtf8(c.vulnerable)) << c.number;
        EXPECT_EQ(game->GetTagValue(TAG_SECTION), QStringLiteral("C"));
        EXPECT_TRUE(game->IsTagFlagged(TAG_BOARD));
        // Found again rather than made twice.
        EXPECT_EQ(m_doc.FindOrAddBoard(c.number, true, QChar(u'C'), &created), game);
        // The first call left 1 here, so finding an existing board has to reset it.
        EXPECT_EQ(created, 0);
    }
    // Board 0 gets no number, dealer or vulnerability; the current board
    // stays as it was.
    CPBNGame* zero = m_doc.FindOrAddBoard(0, true, QChar(), nullptr);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->GetTagValue(TAG_BOARD).isEmpty());
    EXPECT_TRUE(zero->GetTagValue(TAG_DEALER).isEmpty());
    EXPECT_TRUE(zero->GetTagValue(TAG_VULNERABLE).isEmpty());
    // Index and pointer are both checked, since adding boards must move neither.
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(0));
}

TEST_F(FindOrAddBoardTest, SetSelectionStoresAndArmsTheRecoverySave)
{
    // Only the increase is compared, so schedules made during setup do not matter.
    const int before = m_host.recoverySchedules;
    CTextSelection selection;
    selection.m_nAnchor = 3;
    selection.m_nCaret = 9;
    selection.m_nSection = 5;
    m_doc.SetSelection(selection);
    EXPECT_EQ(m_doc.m_selection, selection);
    EXPECT_EQ(m_host.recoverySchedules, before + 1);
}
