/*
 * Tests text search at two levels and then the commands around it. A table drives FindTextMatch
 * over single texts; after that, whole documents are built as PBN text, loaded, and searched with
 * FindText, which starts at the current selection and leaves it on the match, so one search
 * continues where the last one ended. The fake host supplies the evidence of messages, selections
 * and dialogs. The remaining tests cover the command states, the find dialog with its stored
 * settings, the list of comments and the board labels.
 */
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <climits>

namespace {

// ---- The matcher ----------------------------------------------------------------

struct CMatchCase {
    // Printed with a failure, since the generated test names carry just an index.
    const char* name;
    const char16_t* pattern;
    const char16_t* text;
    // A character index that need not lie within the text: a negative one counts as 0 and INT_MAX
    // stands for the end.
    int start;
    int flags;
    // Index of the first character of the match, or -1 for none.
    int expected;
};

// Forward, a match may begin at the start index or later; backward, which is the absence of
// FIND_DOWN, it must begin before it. So "ab" in "ab ab" going back from 3 gives 0, not 3, and
// "abc" going back from 2 gives 0 although that match ends behind the start. For whole words the
// two ends of the text count as boundaries: "band and" skips index 1, where a "b" precedes, and
// gives 5.
const CMatchCase kMatchCases[] = {
    {"plain forward", u"and", u"band and", 0, FIND_DOWN, 1},
    {"whole word skips inside a word", u"and", u"band and", 0, FIND_DOWN | FIND_WHOLE_WORD, 5},
    {"whole word not inside andante", u"and", u"andante", 0, FIND_DOWN | FIND_WHOLE_WORD, -1},
    {"whole word at the very start", u"and", u"and so", 0, FIND_DOWN | FIND_WHOLE_WORD, 0},
    {"whole word at the very end", u"and", u"band, and", 0, FIND_DOWN | FIND_WHOLE_WORD, 6},
    {"whole word is the whole text", u"and", u"and", 0, FIND_DOWN | FIND_WHOLE_WORD, 0},
    {"whole word backward at the end", u"and", u"band and", INT_MAX, FIND_WHOLE_WORD, 5},
    {"whole word backward at the start", u"and", u"and band", INT_MAX, FIND_WHOLE_WORD, 0},
    {"case ignored", u"AND", u"band", 0, FIND_DOWN, 1},
    {"case matched", u"AND", u"band", 0, FIND_DOWN | FIND_MATCH_CASE, -1},
    {"forward from the caret", u"ab", u"ab ab", 1, FIND_DOWN, 3},
    {"forward from a negative start", u"ab", u"ab", -5, FIND_DOWN, 0},
    {"forward start past the end", u"ab", u"ab", 3, FIND_DOWN, -1},
    {"backward before the anchor", u"ab", u"ab ab", 3, 0, 0},
    {"backward from the text length", u"ab", u"abab", 4, 0, 2},
    {"backward from the end-of-text caret", u"ab", u"xxab", INT_MAX, 0, 2},
    {"backward start beyond length - L", u"abc", u"abc", 2, 0, 0},
    {"backward from 0", u"ab", u"ab", 0, 0, -1},
    {"empty pattern forward", u"", u"text", 0, FIND_DOWN, -1},
    {"empty pattern backward", u"", u"text", INT_MAX, 0, -1},
    {"pattern longer than text", u"longer", u"long", INT_MAX, 0, -1},
    {"empty text", u"a", u"", 0, FIND_DOWN, -1},
};

class FindTextMatchTest : public ::testing::TestWithParam<CMatchCase>
{
};

// Each text is copied into a buffer of exactly its length, so a read past the
// end is caught by the address sanitizer.
TEST_P(FindTextMatchTest, FindsWithinTheText)
{
    const CMatchCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    std::vector<QChar> exact(text.begin(), text.end());
    // The length is passed explicitly because the buffer has no terminating zero. For the empty
    // text data() may be null, which is valid for a view of length 0.
    const QStringView view(exact.data(), static_cast<qsizetype>(exact.size()));
    EXPECT_EQ(FindTextMatch(QString::fromUtf16(c.pattern), view, c.start, c.flags), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTextMatchTest, ::testing::ValuesIn(kMatchCases));

// ---- Find over the document ------------------------------------------------------

const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// Builds one PBN game. Extra tags go between the deal and the result, and the commentary follows
// the last tag in braces, where the tests find it as the Final Commentary. It must not contain a
// closing brace, which would end the comment early.
QString Board(int number, const QString& finalCommentary, const QString& extra = QString())
{
    // Each arg call fills the lowest marker left, so the number goes to %1 and the deal to %2;
    // swapping the calls would swap the values.
    QString text = QStringLiteral("[Event \"Club\"]\r\n[Board \"%1\"]\r\n[Deal \"%2\"]\r\n")
                       .arg(number)
                       .arg(QLatin1String(kDeal));
    text += extra;
    text += QStringLiteral("[Result \"9\"]\r\n");
    // An empty commentary writes no braces at all, giving a board without that comment.
    if (!finalCommentary.isEmpty())
        text += QLatin1Char('{') + finalCommentary + QStringLiteral("}\r\n");
    return text;
}

class FindTest : public ::testing::Test
{
protected:
    // The find dialog test writes settings to this file. Removing it at the end matters as well,
    // because the next fixture's members, the document included, are built before its constructor
    // body runs.
    FindTest() { QFile::remove(CProfile::GetFilePath()); }
    ~FindTest() override { QFile::remove(CProfile::GetFilePath()); }

    void Load(const QStringList& boards)
    {
        m_doc.DeleteContents();
        // A board's text ends with a line break and the join adds another, which gives the empty
        // line that separates games in PBN.
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n") + boards.join(QStringLiteral("\r\n")),
                              QStringLiteral("find.pbn"));
        // Places the caret at the start of the Event section. Without a given selection the caret
        // ends up at INT_MAX, as a test below asserts, and a forward search would begin at the end
        // of the board.
        m_doc.SetCurrentBoard(0, SCB_SELECT, 0, &kAtEventStart);
    }
    // The selection at a place in the current board.
    void Select(int section, int anchor, int caret)
    {
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = anchor;
        selection.m_nCaret = caret;
        // With -1 the selection is in neither a note nor a player's name; matches in those places
        // carry a note index or a seat instead.
        selection.m_nNote = -1;
        selection.m_nHeadingSeat = -1;
        m_doc.SetSelection(selection);
    }
    // Sets the string and flags that the dialog would set, then searches from the present
    // selection. With FIND_DOWN in the flags, reverse searches backward. The option m_nFindFlagsQV
    // is left alone, so a value set by a test holds for its later searches.
    bool Find(const QString& what, bool reverse = false, int flags = FIND_DOWN)
    {
        m_doc.m_strFindString = what;
        m_doc.m_nFindFlags = flags;
        return m_doc.FindText(reverse);
    }

    // The values are positional and must follow the declaration order of CTextSelection. A static
    // constexpr member is implicitly inline, so its address can be passed without a separate
    // definition.
    static constexpr CTextSelection kAtEventStart{0, 0, 0, 0, SECTION_EVENT, -1, -1, 0, 0, 0};

    CRecordingReporter m_reporter;
    // Declared before the document, so the fake is installed before the document is built and
    // removed after it is destroyed; calls made at either end still reach it.
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

TEST_F(FindTest, NextContinuesAfterTheMatchAndPreviousFindsTheOneBefore)
{
    Load({Board(1, QStringLiteral("one and two and three"))});
    // "one " takes four characters, so the match spans 4 to 7. The next search goes on from there
    // to 12, and the reverse one needs a match that begins before 12, which is 4 again.
    ASSERT_TRUE(Find(QStringLiteral("and")));
    EXPECT_EQ(m_doc.m_selection.m_nSection, SECTION_FINAL_COMMENTARY);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 4);
    EXPECT_EQ(m_doc.m_selection.m_nCaret, 7);
    EXPECT_EQ(m_doc.m_selection.m_nOrigin, 4);
    ASSERT_TRUE(Find(QStringLiteral("and")));
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 12);
    ASSERT_TRUE(Find(QStringLiteral("and"), true));
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 4);
    ASSERT_FALSE(m_host.selectedTexts.empty());
    // The host was handed the very selection that the document kept.
    EXPECT_EQ(m_host.selectedTexts.back(), m_doc.m_selection);
    EXPECT_GT(m_host.balloonHides, 0);
}

TEST_F(FindTest, OnlyMatchBeforeTheCaretIsFoundAfterOneWrap)
{
    Load({Board(1, QStringLiteral("target is here")), Board(2, QStringLiteral("other")),
          Board(3, QStringLiteral("more"))});
    // Caret 10 lies behind "target" but inside the text, so the rest of this board and the other
    // two are searched before the match at 0 comes up.
    Select(SECTION_FINAL_COMMENTARY, 10, 10);
    ASSERT_TRUE(Find(QStringLiteral("target")));
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(m_doc.m_selection.m_nSection, SECTION_FINAL_COMMENTARY);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 0);
    // Every other board was looked at on the way round.
    EXPECT_TRUE(m_host.frameMessages.filter(QStringLiteral("Not found")).isEmpty());
}

TEST_F(FindTest, NoMatchEndsOnTheStartBoardWithNotFound)
{
    Load({Board(1, QStringLiteral("alpha")), Board(2, QStringLiteral("beta")), Board(3, QStringLiteral("gamma"))});
    // Starting on the middle board makes both directions pass an end of the board list before they
    // return.
    m_doc.SetCurrentBoard(1, SCB_SELECT, 0, &kAtEventStart);
    for (bool reverse : {false, true}) {
        EXPECT_FALSE(Find(QStringLiteral("zebra"), reverse));
        EXPECT_EQ(m_doc.m_nCurGame, 1);
        ASSERT_FALSE(m_host.frameMessages.isEmpty());
        EXPECT_EQ(m_host.frameMessages.back(), QStringLiteral("Not found: \"zebra\""));
        EXPECT_EQ(m_host.frameMessageKinds.back(), 2);
    }
}

TEST_F(FindTest, HiddenSectionIsSearchedOnlyWithTheProgramOption)
{
    // Board 2 hides its Final Commentary (no 0x04 in its flags).
    Load({Board(1, QStringLiteral("nothing")),
          Board(2, QStringLiteral("the secret"), QStringLiteral("[QVFlags \"1B\"]\r\n"))});
    // The flags are hexadecimal: 1B is 16 + 8 + 2 + 1, so the bit 4 is clear and the match on
    // board 2 is passed over.
    EXPECT_FALSE(Find(QStringLiteral("secret")));
    EXPECT_EQ(m_doc.m_nCurGame, 0);

    m_doc.m_nFindFlagsQV = 1;
    ASSERT_TRUE(Find(QStringLiteral("secret")));
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_EQ(m_doc.m_selection.m_nSection, SECTION_FINAL_COMMENTARY);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 4);
}

// The selection sits in a section the board hides: that start layout is never
// searched, yet the search must still end after one round.
TEST_F(FindTest, HiddenStartLayoutStillEndsTheSearch)
{
    Load({Board(1, QStringLiteral("hidden words"), QStringLiteral("[QVFlags \"1B\"]\r\n")),
          Board(2, QStringLiteral("shown words"))});
    for (bool reverse : {false, true}) {
        m_doc.SetCurrentBoard(0, SCB_SELECT);
        Select(SECTION_FINAL_COMMENTARY, 3, 3);
        // Taken after the board has been set, so that just the moves made by the search are
        // counted. A round over two boards needs at most two, to the other board and back.
        const int selects = m_host.selectorSelects;
        EXPECT_FALSE(Find(QStringLiteral("zebra"), reverse));
        EXPECT_EQ(m_doc.m_nCurGame, 0);
        EXPECT_LE(m_host.selectorSelects - selects, 2) << "more than one wrap";
        EXPECT_EQ(m_host.frameMessages.back(), QStringLiteral("Not found: \"zebra\""));
    }
}

// A selection in a section the search skips (the Diagram), with the end-of-text
// caret, must neither hang nor read past a text.
TEST_F(FindTest, SelectionInSkippedLayoutAndEndCaret)
{
    Load({Board(1, QStringLiteral("first")), Board(2, QStringLiteral("second"))});
    // INT_MAX must not be used as an index as it stands; it has to be limited to the length of
    // whichever text is searched.
    Select(SECTION_DIAGRAM, INT_MAX, INT_MAX);
    EXPECT_FALSE(Find(QStringLiteral("zebra")));
    ASSERT_TRUE(Find(QStringLiteral("second")));
    EXPECT_EQ(m_doc.m_nCurGame, 1);

    // Backward from the end-of-text caret of the Final Commentary.
    m_doc.SetCurrentBoard(0, SCB_SELECT);
    // Secures the precondition: if selecting a board stopped leaving the caret at the end, the
    // next search would no longer test that case.
    ASSERT_EQ(m_doc.m_selection.m_nCaret, INT_MAX);
    ASSERT_TRUE(Find(QStringLiteral("first"), true));
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 0);
}

TEST_F(FindTest, SuitEscapeFindsTheSuitSymbol)
{
    Load({Board(1, QStringLiteral("Lead the \\S4"))});
    ASSERT_TRUE(Find(QStringLiteral("\\S4")));
    // The escape has become a single symbol in the stored text. "Lead the " fills 0 to 8, the
    // symbol is at 9 and the "4" at 10, so the match is two characters long although three were
    // typed.
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 9);
    EXPECT_EQ(m_doc.m_selection.m_nCaret, 11);
}

TEST_F(FindTest, PlayerNamesAndNotesAreSearched)
{
    Load({Board(1, QString(),
                QStringLiteral("[West \"Podgor\"]\r\n[Dealer \"N\"]\r\n[Auction \"N\"]\r\n1S =1= Pass\r\n"
                               "[Note \"1:five spades\"]\r\n"))});
    // The lower-case search finds "Podgor" because FIND_MATCH_CASE is not set. Names and notes
    // both report the auction section; the heading seat, 3 for West, or the note index tells them
    // apart.
    ASSERT_TRUE(Find(QStringLiteral("podgor")));
    EXPECT_EQ(m_doc.m_selection.m_nSection, SECTION_AUCTION);
    EXPECT_EQ(m_doc.m_selection.m_nHeadingSeat, 3);
    ASSERT_TRUE(Find(QStringLiteral("spades")));
    EXPECT_EQ(m_doc.m_selection.m_nSection, SECTION_AUCTION);
    // Note indexes count from 0, so note 1 is index 0. The anchor 7 is the two characters of "1:"
    // plus the five of "five ".
    EXPECT_EQ(m_doc.m_selection.m_nNote, 0);
    EXPECT_EQ(m_doc.m_selection.m_nAnchor, 7);
}

TEST_F(FindTest, UpdateHandlers)
{
    Load({Board(1, QStringLiteral("x"))});
    CCmdUI find(CQuorvelDoc::ID_EDIT_FIND);
    m_doc.OnUpdateEditFind(find);
    EXPECT_TRUE(find.m_bEnabled);
    CCmdUI next(CQuorvelDoc::ID_FIND_NEXT);
    m_doc.m_strFindString.clear();
    m_doc.OnUpdateFindNext(next);
    EXPECT_FALSE(next.m_bEnabled);
    m_doc.m_strFindString = QStringLiteral("x");
    m_doc.OnUpdateFindNext(next);
    EXPECT_TRUE(next.m_bEnabled);

    // The search string is still "x" and both states were just enabled, so the handlers have to
    // write false themselves. OnEditFind is then called directly to show that the command refuses
    // too, not just its menu state.
    m_doc.m_nLayoutKind = LAYOUT_HAND_RECORD;
    m_doc.OnUpdateEditFind(find);
    m_doc.OnUpdateFindNext(next);
    EXPECT_FALSE(find.m_bEnabled);
    EXPECT_FALSE(next.m_bEnabled);
    m_doc.OnEditFind();
    EXPECT_FALSE(m_host.findDialogOpen);
}

TEST_F(FindTest, FindDialogMessageStoresAndSearches)
{
    Load({Board(1, QStringLiteral("a Needle here"))});
    CQuorvelDoc::CFindRequest request;
    request.m_bFindNext = true;
    request.m_strFindWhat = QStringLiteral("needle");
    // The additional bit 0x100 is not a search option and must be dropped: the flags come out as
    // FIND_DOWN and FIND_MATCH_CASE, in the member and, as 5, in the profile.
    request.m_nFlags = FIND_DOWN | FIND_MATCH_CASE | 0x100;
    request.m_nFlagsQV = 1;

    // Without the dialog the message is not for this document.
    m_doc.OnFindReplace(request);
    EXPECT_TRUE(m_doc.m_strFindString.isEmpty());

    m_doc.OnEditFind();
    ASSERT_TRUE(m_host.findDialogOpen);
    m_doc.OnFindReplace(request);
    EXPECT_EQ(m_doc.m_strFindString, QStringLiteral("needle"));
    EXPECT_EQ(m_doc.m_nFindFlags, FIND_DOWN | FIND_MATCH_CASE);
    EXPECT_EQ(m_doc.m_nFindFlagsQV, 1);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("FindDialog"), QStringLiteral("FindString"), QString()),
              QStringLiteral("needle"));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("FindDialog"), QStringLiteral("FindFlags"), 0), 5);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("FindDialog"), QStringLiteral("FindFlagsQV"), 0), 1);
    // Match case: "Needle" is not "needle".
    EXPECT_EQ(m_host.frameMessages.back(), QStringLiteral("Not found: \"needle\""));
    // The dialog's text is selected once, after the search that failed.
    EXPECT_EQ(m_host.findTextSelections, 1);

    // m_bFindNext is still set, so this checks that a closing dialog takes precedence: the new
    // string is neither stored nor searched.
    request.m_bTerminating = true;
    request.m_strFindWhat = QStringLiteral("other");
    m_doc.OnFindReplace(request);
    EXPECT_EQ(m_doc.m_strFindString, QStringLiteral("needle"));
}

TEST_F(FindTest, AllCommentsListsTheKnownTags)
{
    Load({QStringLiteral("{before}\r\n[Event \"Club\"]\r\n{on event}\r\n[Board \"1\"]\r\n[Result \"9\"]\r\n"
                         "{on result}\r\n")});
    // The number in a heading is the index of the tag that the comment follows, with -1 for a
    // comment ahead of the first tag. Board has no comment here and gets no heading.
    const QString text = m_doc.GetAllCommentsText();
    EXPECT_EQ(text,
              QStringLiteral("---------- Comment -1:  ------------------------------\r\nbefore\r\n"
                             "---------- Comment 0: Event ------------------------------\r\non event\r\n"
                             "---------- Comment 14: Result ------------------------------\r\non result\r\n"));
    m_doc.OnAllComments();
    ASSERT_EQ(m_host.textDialogTitles.size(), 1);
    EXPECT_EQ(m_host.textDialogTitles[0], QStringLiteral("All Comments"));

    // With no current board the command opens nothing, so the count of dialogs stays at 1.
    m_doc.SetCurrentBoard(-1, SCB_SELECT);
    m_doc.OnAllComments();
    EXPECT_EQ(m_host.textDialogTitles.size(), 1);
}

TEST_F(FindTest, IndexByPositionToggles)
{
    // The sole board is number 7, so its label by number differs from its label by position.
    // Toggling must refill the selector, which the label checks show.
    Load({Board(7, QString())});
    CCmdUI state(CQuorvelDoc::ID_INDEX_BY_POSITION);
    m_doc.OnUpdateIndexByPosition(state);
    EXPECT_EQ(state.m_nCheck, 0);
    m_doc.OnIndexByPosition();
    m_doc.OnUpdateIndexByPosition(state);
    EXPECT_EQ(state.m_nCheck, 1);
    EXPECT_EQ(m_doc.m_nIndexByPosition, 1);
    EXPECT_NE(m_host.selectorLabels.value(0), QStringLiteral("7"));
    m_doc.OnIndexByPosition();
    m_doc.OnUpdateIndexByPosition(state);
    EXPECT_EQ(state.m_nCheck, 0);
    EXPECT_EQ(m_host.selectorLabels.value(0), QStringLiteral("7"));
}

} // namespace
