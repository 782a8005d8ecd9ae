/*
 * Checks the board model, from whole boards down to the texts they hold, mostly by calling setters
 * and reading the result back through accessors. Many tests run a local table of cases, naming the
 * case in the trace. Tests of inherited values, editing and forced commentary also install a fake
 * document through ScopedPBNGameHost, which counts until the guard leaves scope. Later tests
 * compare addresses as well as values, because callers may hold pointers to records, tokens, notes
 * and layouts while a board grows. In the token list tests order matters: indexing a non-const
 * list turns it from its compact form into token objects, so each check of the compact form comes
 * first.
 */
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PBNTable.h"
#include "model/TextLayout.h"
#include "model/TextSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A document of a few boards that resolves inherited values as the document
// does: "#" repeats the value in force, a "##" value stays in force.
class CFakeHost : public CPBNGameHost
{
public:
    // Boards are matched by address, not by content, so a copy with the same tags is still a
    // stranger to the document until it is put into the list itself.
    int IndexOfGame(const CPBNGame* game) override
    {
        for (std::size_t i = 0; i < boards.size(); ++i)
            if (boards[i] == game)
                return static_cast<int>(i);
        // Copy leaves inherited values unresolved for a board that gets -1 here: the orphan in the
        // copy test keeps its literal "#".
        return -1;
    }
    // Walks from the first board up to boardIndex, since only a forward pass knows which value is
    // in force. With Site "##Oslo" on board 0 and no Site on board 1, the value survives the
    // second step and comes back as "Oslo". With Scoring "IMP" on board 0 and none on board 1, it
    // is cleared and the result is empty. The index must lie within the list, as it is not
    // checked; a negative one skips the loop and gives an empty text.
    QString GetTagValue(int tag, int boardIndex) override
    {
        QString result;
        bool doubleHash = false;
        for (int b = 0; b <= boardIndex; ++b) {
            const CPBNGame& board = *boards[static_cast<std::size_t>(b)];
            const QString value = board.GetTagValue(tag);
            if (board.IsTagPresent(tag)) {
                // Set again by each board that has the tag, also by one holding "#". As "#" does
                // not start with "##", such a board repeats the value but stops it from carrying
                // on over later boards without the tag: "##Oslo", "#", absent ends up empty.
                doubleHash = value.startsWith(QLatin1String("##"));
                if (value != QLatin1String("#"))
                    result = value;
            } else if (!doubleHash) {
                result.clear();
            }
        }
        // The markers are taken off only after the walk, because the loop needs them to tell a
        // lasting value from a plain one. A lone "#" on the first board is never stored, so it
        // resolves to an empty text.
        while (result.startsWith(u'#'))
            result.remove(0, 1);
        return result;
    }
    bool IsPreAllOn() override { return preAll; }
    CTextLayout* GetEditingLayout() override { return editing; }
    // Keeps the address of each layout in the order of the calls, so that a test can compare the
    // sequence with the list that GetTextLayouts returned.
    void RefreshCommentaryField(CTextLayout& layout) override { refreshed.push_back(&layout); }

    // Not owned. The position in this list is the board index, and each board must stay alive
    // while the host may be asked about it. Emptying the list makes its boards strangers to the
    // document.
    std::vector<const CPBNGame*> boards;
    bool preAll = false;
    // Null means that no text is being edited. A test points it at a layout of the board under
    // test, or of another board, before asking for layouts.
    CTextLayout* editing = nullptr;
    std::vector<CTextLayout*> refreshed;
};

// Returns copies of the texts, so the result can still be compared after the section has changed.
// A tag without tokens gives an empty list.
std::vector<QString> TokenTexts(const CPBNGame& game, int tag)
{
    std::vector<QString> texts;
    for (int j = 0; j < game.GetTokenCount(tag); ++j)
        texts.push_back(game.GetToken(tag, j)->m_strText);
    return texts;
}

// The tag needs a record before the call: AddToken answers -1 without one, and since that answer
// is dropped here the texts would vanish silently. That is why callers use SetTag first.
void AddTokens(CPBNGame& game, int tag, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        game.AddToken(tag, QString::fromUtf8(text));
}

} // namespace

TEST(PBNGame, FreshBoardIsEmpty)
{
    CPBNGame game;
    // Fifteen tags count as existing before one is set. Later tests get the same figure from a new
    // or cleared board under the name TAG_FIXED_COUNT.
    EXPECT_EQ(game.GetTagCount(), 15);
    EXPECT_EQ(game.m_dwFlags, 0x1Fu);
    EXPECT_EQ(game.m_dwState, 0u);
    // No declarer has to be -1 rather than 0, because 0 is a seat: a later test stores 0 as a
    // derived declarer and expects clearing to bring back -1. The contract strain follows the same
    // rule.
    EXPECT_EQ(game.m_nDerivedDeclarer, -1);
    EXPECT_TRUE(game.m_strDerivedContract.isEmpty());
    EXPECT_EQ(game.m_nContractStrain, -1);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(game.GetGroupCommentary(g).isEmpty());
    EXPECT_TRUE(game.GetCommentary(TAG_COMMENT).isEmpty());

    // Layouts know their place; only the diagram and auction names start unmarked.
    EXPECT_EQ(game.EventLayout().m_pGame, &game);
    EXPECT_TRUE(game.EventLayout().m_bIncluded);
    EXPECT_FALSE(game.DiagramLayout().m_bIncluded);
    // The section number of each commentary group, by group index. The numbers are not
    // consecutive; the same four come back as selection sections and as the rows that preformatted
    // commentary can force.
    const int kinds[4] = {1, 3, 5, 8};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(game.GetCommentaryLayout(g)->m_nKind, kinds[g]);
        EXPECT_TRUE(game.GetCommentaryLayout(g)->m_bIncluded);
    }
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(game.AuctionNameLayouts()[seat].m_nKind, SECTION_AUCTION);
        EXPECT_EQ(game.AuctionNameLayouts()[seat].m_nSeat, seat);
        EXPECT_FALSE(game.AuctionNameLayouts()[seat].m_bIncluded);
    }
    // Samples of the name table against the tag constants: a name added or dropped in the table
    // without its constant would shift the entries behind it. Wrapping the entry in std::string
    // compares characters instead of addresses.
    EXPECT_EQ(std::string(g_pbnTagNames[TAG_RESULT]), "Result");
    EXPECT_EQ(std::string(g_pbnTagNames[TAG_OPTIMUMRESULTTABLE]), "OptimumResultTable");
    EXPECT_EQ(std::string(g_pbnTagNames[TAG_SCORETABLE]), "ScoreTable");
}

TEST(PBNGame, ClearResetsEverythingButTheAnchorName)
{
    // One member of each kind of state is given a value it does not have on a new board, so that a
    // reset left out of Clear shows up as a leftover.
    CPBNGame game;
    game.SetTag(TAG_ANNOTATOR, QStringLiteral("Kim"));
    game.SetCommentary(TAG_COMMENT, QStringLiteral("before"), false);
    game.m_strLabel = QStringLiteral("Board 1");
    game.m_strAnchorName = QStringLiteral("b1");
    game.m_nPrintWarnStamp = 7;
    game.m_measured[1] = {1, 30, 40};
    game.m_dwState = GS_PLAY_PARSED | GS_SINGLE_SUIT;
    // The diagram layout starts out not included, so it is switched on here; only a Clear that
    // attaches the layouts anew can switch it off again.
    game.DiagramLayout().m_bIncluded = true;
    game.Clear();
    EXPECT_EQ(game.GetTagCount(), 15);
    EXPECT_TRUE(game.GetCommentary(TAG_COMMENT).isEmpty());
    EXPECT_TRUE(game.m_strLabel.isEmpty());
    EXPECT_EQ(game.m_strAnchorName, QStringLiteral("b1"));
    EXPECT_EQ(game.m_nPrintWarnStamp, 0);
    EXPECT_EQ(game.m_measured[1].m_bValid, 0);
    EXPECT_EQ(game.m_dwState, 0u);
    EXPECT_FALSE(game.DiagramLayout().m_bIncluded);
}

// What one setter call does to the value, the present flag and the modified flag.
TEST(PBNGame, SetterFlagRules)
{
    struct Case {
        const char* name;
        // Brings the board into its starting state. Whatever this step does to the modified flag
        // is wiped before the call under test.
        std::function<void(CPBNGame&)> prepare;
        std::function<void(CPBNGame&)> act;
        int tag;
        const char* value;
        // Whether the tag is marked present, which is kept apart from its value: a tag may be
        // flagged with an empty value, or hold a value without the flag.
        bool flagged;
        bool modified;
    };
    const auto none = [](CPBNGame&) {};
    // SetTagValue takes the present flag from its last argument and marks the board modified only
    // if the value changes: Oslo over Oslo sets the flag and nothing else. SetTag with an empty
    // text drops the flag unless the tag still has commentary or tokens; a note alone does not
    // keep it. Emptying Auction while it holds "N" and a token therefore leaves the flag and
    // counts as a change, while emptying Annotator, already empty but with commentary, leaves the
    // flag and changes nothing.
    const Case cases[] = {
        {"new value marks modified", none,
         [](CPBNGame& g) { g.SetTagValue(TAG_EVENT, QStringLiteral("Cup"), false); }, TAG_EVENT, "Cup", false, true},
        {"same value only marks present",
         [](CPBNGame& g) { g.SetTagValue(TAG_SITE, QStringLiteral("Oslo"), false); },
         [](CPBNGame& g) { g.SetTagValue(TAG_SITE, QStringLiteral("Oslo"), true); }, TAG_SITE, "Oslo", true, false},
        {"empty over empty with present", none,
         [](CPBNGame& g) { g.SetTagValue(TAG_ROOM, QString(), true); }, TAG_ROOM, "", true, false},
        {"SetTagChar is present", none,
         [](CPBNGame& g) { g.SetTagChar(TAG_DEALER, u'N'); }, TAG_DEALER, "N", true, true},
        {"SetTag empty without content unflags", none,
         [](CPBNGame& g) { g.SetTag(TAG_ANNOTATOR, QString()); }, TAG_ANNOTATOR, "", false, false},
        {"SetTag empty keeps flag with commentary",
         [](CPBNGame& g) { g.SetTagValue(TAG_ANNOTATOR, QString(), true); g.SetCommentary(TAG_ANNOTATOR, QStringLiteral("c"), false); g.m_dwFlags = 0; },
         [](CPBNGame& g) { g.SetTag(TAG_ANNOTATOR, QString()); }, TAG_ANNOTATOR, "", true, false},
        {"SetTag empty keeps flag with tokens",
         [](CPBNGame& g) { g.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true); g.AddToken(TAG_AUCTION, QStringLiteral("1S")); g.m_dwFlags = 0; },
         [](CPBNGame& g) { g.SetTag(TAG_AUCTION, QString()); }, TAG_AUCTION, "", true, true},
        {"SetTag empty ignores notes",
         [](CPBNGame& g) { g.SetTagValue(TAG_PLAY, QString(), true); g.AddNoteLine(TAG_PLAY, QStringLiteral("1:x")); g.m_dwFlags = 0; },
         [](CPBNGame& g) { g.SetTag(TAG_PLAY, QString()); }, TAG_PLAY, "", false, false},
        {"negative index does nothing", none,
         [](CPBNGame& g) { g.SetTagValue(-5, QStringLiteral("x"), true); g.SetTag(TAG_COMMENT, QStringLiteral("x")); }, -5, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        c.prepare(game);
        // Only the modified bit is cleared, after the preparation, so that the last check reports
        // the change made by the call under test alone.
        game.m_dwFlags &= ~QVF_MODIFIED;
        c.act(game);
        EXPECT_EQ(game.GetTagValue(c.tag), QString::fromUtf8(c.value));
        EXPECT_EQ(game.IsTagFlagged(c.tag), c.flagged);
        EXPECT_EQ((game.m_dwFlags & QVF_MODIFIED) != 0, c.modified);
    }
}

TEST(PBNGame, PresenceAndContentByTagRange)
{
    CPBNGame game;
    // Both tags get the flag with an empty value, yet only Application then counts as present. For
    // tags such as Board the value decides, and the flag alone is not enough.
    game.SetTagValue(TAG_APPLICATION, QString(), true);
    game.SetTagValue(TAG_BOARD, QString(), true);
    EXPECT_TRUE(game.IsTagPresent(TAG_APPLICATION));
    EXPECT_FALSE(game.IsTagPresent(TAG_BOARD));
    EXPECT_TRUE(game.HasTagContent(TAG_APPLICATION));
    EXPECT_FALSE(game.HasTagContent(TAG_BOARD));
    // A note gives a tag content even though it has no value.
    game.AddNoteLine(TAG_BOARD, QStringLiteral("1:x"));
    EXPECT_TRUE(game.HasTagContent(TAG_BOARD));

    game.SetTagValue(TAG_EVENT, QStringLiteral("#"), false);
    EXPECT_TRUE(game.IsTagValueHash(TAG_EVENT));
    EXPECT_FALSE(game.IsTagValueHash(TAG_SITE));

    // The list ends at -1. Site is absent and Application present, so the first call finds one.
    // With true only the first entry is looked at, which is Site, so the answer is no. In the
    // third call Application stands behind the -1 and is not reached.
    EXPECT_TRUE(game.AnyTagPresent({TAG_SITE, TAG_APPLICATION, -1}, false));
    EXPECT_FALSE(game.AnyTagPresent({TAG_SITE, TAG_APPLICATION, -1}, true));
    EXPECT_FALSE(game.AnyTagPresent({TAG_SITE, -1, TAG_APPLICATION}, false));

    // Reads beyond the tags, or at a bad index, are empty.
    for (int i : {-7, int(TAG_NONE), 99, INT_MAX}) {
        EXPECT_TRUE(game.GetTagValue(i).isEmpty());
        EXPECT_FALSE(game.IsTagPresent(i));
        EXPECT_FALSE(game.HasTagContent(i));
        EXPECT_EQ(game.GetTokenCount(i), 0);
        EXPECT_EQ(game.GetLastTokenIndex(i), -1);
        // The last argument asks for missing tokens to be made. For an index without a tag it must
        // still give null and make nothing.
        EXPECT_EQ(game.GetToken(i, 0, true), nullptr);
        EXPECT_EQ(game.GetNote(i, 0), nullptr);
        EXPECT_TRUE(game.GetCommentary(i).isEmpty());
    }
    // None of the reads above, not even the growing one at INT_MAX, may have added a tag.
    EXPECT_EQ(game.GetTagCount(), TAG_APPLICATION + 1);
}

TEST(PBNGame, OtherTagsTakeIndicesFrom45)
{
    CPBNGame game;
    // Tags with names of their own start above the known ones even on a new board, so the count
    // jumps from 15 to 46 and the indices between read as empty. This start is the TAG_KNOWN_COUNT
    // of later tests.
    EXPECT_EQ(game.AddOtherTag(QStringLiteral("Stage"), QStringLiteral("Final")), 45);
    EXPECT_EQ(game.AddOtherTag(QStringLiteral("Round"), QString()), 46);
    EXPECT_EQ(game.GetTagRecord(45)->m_strName, QStringLiteral("Stage"));
    EXPECT_TRUE(game.IsTagPresent(46));
    // Setting a value beyond the end stretches the count to 51. The next free index is taken from
    // the count, so the tag added after it gets 51 and not 47.
    game.SetTagValue(50, QStringLiteral("x"), false);
    EXPECT_EQ(game.AddOtherTag(QStringLiteral("Later"), QStringLiteral("y")), 51);
}

TEST(PBNGame, ClearTagsClearsValuesSectionsAndCaches)
{
    CPBNGame game;
    game.SetTag(TAG_DEAL, QStringLiteral("N:AKQJ.... ... ... ..."));
    game.SetTag(TAG_CONTRACT, QStringLiteral("4S"));
    game.SetTag(TAG_PLAY, QStringLiteral("E"));
    AddTokens(game, TAG_PLAY, {"HA", "H2"});
    game.AddNoteLine(TAG_PLAY, QStringLiteral("1:lead"));
    game.SetCommentary(TAG_PLAY, QStringLiteral("kept"), false);
    // The contract strain and the state bits are derived from the tags cleared below. Left
    // standing, they would describe a deal, a contract and a play that are gone.
    game.m_nContractStrain = 0;
    game.m_dwState = GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED | GS_DEAL_VALID;
    game.m_dwFlags = QVF_DEFAULT;

    game.ClearTags({TAG_DEAL, TAG_CONTRACT, TAG_PLAY, -1, TAG_EVENT}, false);
    EXPECT_TRUE(game.GetTagValue(TAG_DEAL).isEmpty());
    EXPECT_TRUE(game.GetTagValue(TAG_CONTRACT).isEmpty());
    EXPECT_TRUE(game.GetTagValue(TAG_PLAY).isEmpty());
    EXPECT_FALSE(game.IsTagFlagged(TAG_PLAY));
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
    EXPECT_EQ(game.GetNote(TAG_PLAY, 0), nullptr);
    // Commentary is not part of what ClearTags removes, unlike the value, the tokens and the notes
    // of the same tag.
    EXPECT_EQ(game.GetCommentary(TAG_PLAY), QStringLiteral("kept"));
    EXPECT_EQ(game.m_nContractStrain, -1);
    // Of the four bits set above just this one is left, so the state must be cleared bit by bit;
    // setting the whole word to 0 would fail here.
    EXPECT_EQ(game.m_dwState, unsigned(GS_DEAL_VALID));
    EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);

    // onlyFirst stops after the first entry.
    game.SetTag(TAG_SITE, QStringLiteral("a"));
    game.SetTag(TAG_ROOM, QStringLiteral("b"));
    game.ClearTags({TAG_SITE, TAG_ROOM, -1}, true);
    EXPECT_TRUE(game.GetTagValue(TAG_SITE).isEmpty());
    EXPECT_EQ(game.GetTagValue(TAG_ROOM), QStringLiteral("b"));
}

TEST(PBNGame, CopyResolvesInheritedValuesThroughTheDocument)
{
    CPBNGame first;
    CPBNGame second;
    // Three ways a value can reach the second board: Event is repeated there with "#", Site is
    // missing there but stays in force through "##", and Scoring is missing and has no "##", so it
    // must not carry over.
    first.SetTag(TAG_EVENT, QStringLiteral("##Spring Cup"));
    first.SetTag(TAG_SITE, QStringLiteral("##Oslo"));
    first.SetTag(TAG_SCORING, QStringLiteral("IMP"));
    second.SetTag(TAG_EVENT, QStringLiteral("#"));
    second.SetTag(TAG_ANNOTATOR, QStringLiteral("#"));
    const int other = second.AddOtherTag(QStringLiteral("Stage"), QStringLiteral("#"));
    second.SetCommentary(TAG_COMMENT, QStringLiteral("about"), true);
    second.SetTag(TAG_AUCTION, QStringLiteral("N"));
    AddTokens(second, TAG_AUCTION, {"1S", "Pass"});
    second.AddNoteLine(TAG_AUCTION, QStringLiteral("1:strong"));
    second.m_strLabel = QStringLiteral("label");
    second.m_nSourceOffset = 120;
    second.m_dwFlags = 0x12F;
    second.m_dwState = GS_PLAY_PARSED | GS_SINGLE_SUIT;
    second.m_nSingleSuit = 2;

    CFakeHost host;
    host.boards = {&first, &second};
    // The host is declared before the guard, so it is destroyed after it and stays valid for as
    // long as it is installed.
    ScopedPBNGameHost installed(host);

    CPBNGame copy;
    copy.Copy(second, true);
    EXPECT_EQ(copy.GetTagValue(TAG_EVENT), QStringLiteral("Spring Cup"));
    EXPECT_EQ(copy.GetTagValue(TAG_SITE), QStringLiteral("Oslo"));
    EXPECT_TRUE(copy.GetTagValue(TAG_SCORING).isEmpty());
    // Other tags are not resolved by index: another board's index 45 is another tag.
    EXPECT_EQ(copy.GetTagValue(other), QStringLiteral("#"));
    EXPECT_EQ(copy.GetCommentary(TAG_COMMENT), QStringLiteral("about"));
    // The copy keeps the mark that the commentary was a line comment, not just its text.
    EXPECT_EQ(copy.GetTagRecord(TAG_COMMENT)->m_dwFlags & TF_LINE_COMMENT, unsigned(TF_LINE_COMMENT));
    EXPECT_EQ(copy.m_dwFlags, 0x12Fu);
    EXPECT_EQ(copy.m_nSingleSuit, 2);
    // A copy re-parses its play.
    EXPECT_EQ(copy.m_dwState, unsigned(GS_SINGLE_SUIT | GS_PLAY_PARSED));
    // The label and the source offset belong to the board copied from and start afresh, unlike the
    // flags and the single suit checked above.
    EXPECT_TRUE(copy.m_strLabel.isEmpty());
    EXPECT_EQ(copy.m_nSourceOffset, 0);

    // Tokens and notes are copies of their own, bound to the copy.
    ASSERT_EQ(copy.GetTokenCount(TAG_AUCTION), 2);
    EXPECT_NE(copy.GetToken(TAG_AUCTION, 0), second.GetToken(TAG_AUCTION, 0));
    const CNote* note = copy.GetNote(TAG_AUCTION, 0);
    ASSERT_NE(note, nullptr);
    // Each note's layout points back at its board. Taking that pointer over unchanged would tie
    // the copy to the source, and leave it dangling once the source is gone, so the layout has to
    // be attached to the copy.
    EXPECT_EQ(note->m_layout.m_pGame, &copy);
    EXPECT_EQ(note->m_layout.m_nKind, SECTION_AUCTION);
    EXPECT_EQ(note->m_layout.m_nNote, 0);
    EXPECT_EQ(note->m_layout.m_nLaidOut, 0);

    // Without resolving, or for a board outside the document, the values stay.
    CPBNGame literal;
    literal.Copy(second, false);
    EXPECT_EQ(literal.GetTagValue(TAG_EVENT), QStringLiteral("#"));
    CPBNGame outside;
    // Second is in the document, so this board receives the resolved "Spring Cup". It is not in
    // the document itself, and copying it in turn simply carries that text on.
    outside.Copy(second, true);
    CPBNGame copyOfOutside;
    copyOfOutside.Copy(outside, true);
    EXPECT_EQ(copyOfOutside.GetTagValue(TAG_EVENT), QStringLiteral("Spring Cup"));
    host.boards.clear();
    CPBNGame orphan;
    orphan.Copy(second, true);
    EXPECT_EQ(orphan.GetTagValue(TAG_EVENT), QStringLiteral("#"));
}

TEST(PBNGame, CommentaryGroupsShowTheFirstTagWithCommentary)
{
    struct Case {
        const char* name;
        // Tags with their commentary in the order it is set. The order is mixed on purpose, as the
        // search must follow its own order and not the one in which texts arrived.
        std::vector<std::pair<int, const char*>> commentary;
        int group;
        int expectedTag;
    };
    // FindCommentaryTag walks a fixed order within each group. Group 0 tries Date, the board
    // comment, then Event before Site, with Vulnerable at the end; group 2 has Contract, Declarer,
    // then Auction; group 3 starts with Result and goes on to Play and Note before Score and the
    // other tags. If no tag of the group has commentary, the answer is the tag that would receive
    // a new one, such as Date for group 0. A group outside 0 to 3 gives TAG_NONE.
    const Case cases[] = {
        {"empty event group receives on Date", {}, 0, TAG_DATE},
        {"Event before Site", {{TAG_SITE, "s"}, {TAG_EVENT, "e"}}, 0, TAG_EVENT},
        {"Date wins", {{TAG_EVENT, "e"}, {TAG_DATE, "d"}}, 0, TAG_DATE},
        {"board comment after Date", {{TAG_EVENT, "e"}, {TAG_COMMENT, "b"}}, 0, TAG_COMMENT},
        {"Vulnerable last", {{TAG_VULNERABLE, "v"}}, 0, TAG_VULNERABLE},
        {"diagram group", {{TAG_SCORING, "s"}}, 1, TAG_SCORING},
        {"empty auction group receives on Contract", {{TAG_RESULT, "r"}}, 2, TAG_CONTRACT},
        {"Declarer before Auction", {{TAG_AUCTION, "a"}, {TAG_DECLARER, "d"}}, 2, TAG_DECLARER},
        {"empty final group receives on Result", {{TAG_EVENT, "e"}}, 3, TAG_RESULT},
        {"Play before later tags", {{TAG_SCORE, "s"}, {TAG_PLAY, "p"}}, 3, TAG_PLAY},
        {"Note is after Play", {{TAG_NOTE, "n"}, {TAG_SCORE, "s"}}, 3, TAG_NOTE},
        {"tags above 17", {{TAG_SCORETABLE, "t"}, {TAG_SCORE, "s"}}, 3, TAG_SCORE},
        {"other tags", {{45, "o"}}, 3, 45},
        {"group out of range", {{TAG_DATE, "d"}}, 4, TAG_NONE},
        {"negative group", {{TAG_DATE, "d"}}, -1, TAG_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        // Raises the count to 46. Commentary for a tag beyond the count is ignored, so without
        // this the cases that use Play, Score or index 45 would set nothing.
        game.AddOtherTag(QStringLiteral("Stage"), QStringLiteral("x"));
        game.SetTagValue(TAG_SCORETABLE, QString(), true);
        // Stays empty when the expected tag has no commentary in the case, which is also what
        // GetGroupCommentary gives for a group without a text or out of range.
        QString expected;
        for (auto [tag, text] : c.commentary) {
            game.SetCommentary(tag, QString::fromUtf8(text), false);
            if (tag == c.expectedTag)
                expected = QString::fromUtf8(text);
        }
        EXPECT_EQ(game.FindCommentaryTag(c.group), c.expectedTag);
        EXPECT_EQ(game.GetGroupCommentary(c.group), expected);
    }
    CPBNGame game;
    EXPECT_EQ(game.GetCommentaryLayout(4), nullptr);
    EXPECT_EQ(game.GetCommentaryLayout(-1), nullptr);
}

TEST(PBNGame, CommentaryFromLineCommentsAndAppending)
{
    CPBNGame game;
    // The last argument marks a line comment. Blanks and the carriage return at its end are
    // dropped, so "first", two blanks and a return are stored as "first".
    game.SetCommentary(TAG_EVENT, QStringLiteral("first  \r"), true);
    EXPECT_EQ(game.GetCommentary(TAG_EVENT), QStringLiteral("first"));
    game.m_dwFlags = 0;
    game.AppendCommentary(TAG_EVENT, QStringLiteral("second"), false);
    EXPECT_EQ(game.GetCommentary(TAG_EVENT), QStringLiteral("first\r\nsecond"));
    // After joining, the text has two lines. A line comment ends with its line, so the mark has to
    // go or the second line could not be kept as commentary.
    EXPECT_FALSE(game.GetTagRecord(TAG_EVENT)->m_dwFlags & TF_LINE_COMMENT);
    EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);

    game.AppendCommentary(TAG_EVENT, QStringLiteral("third"), true);
    EXPECT_EQ(game.GetCommentary(TAG_EVENT), QStringLiteral("first\r\nsecond\r\nthird"));
    // As a block comment this text keeps its closing line break. The append that follows sees the
    // break and adds no second one, otherwise an empty line would appear between the two parts.
    game.SetCommentary(TAG_SITE, QStringLiteral("ends\r\n"), false);
    game.AppendCommentary(TAG_SITE, QStringLiteral("next"), false);
    EXPECT_EQ(game.GetCommentary(TAG_SITE), QStringLiteral("ends\r\nnext"));

    // Nothing changes for an empty text, for a tag beyond the tags or a bad index.
    game.m_dwFlags = 0;
    game.AppendCommentary(TAG_SITE, QString(), false);
    game.SetCommentary(70, QStringLiteral("x"), false);
    game.AppendCommentary(-3, QStringLiteral("x"), false);
    EXPECT_EQ(game.m_dwFlags, 0u);
    // The call for index 70 must not have stretched the tags either; SetTagValue would do so, as
    // the test with index 50 shows, but SetCommentary does not.
    EXPECT_EQ(game.GetTagCount(), 15);
}

TEST(PBNGame, NoteLinesOpenNotesOnlyAtANumberAndColon)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        std::vector<const char*> notes;
    };
    // A line opens a new note when it starts with a number above zero directly followed by a
    // colon; other lines are joined to the note before, with a backslash and the letter n rather
    // than a real line break. In "1 :b" a blank stands between number and colon, so the line goes
    // on with note 1. The value 4294967296 is 2 to the power of 32 and would become 0 in 32 bits,
    // so it would count as a continuation if it wrapped.
    const Case cases[] = {
        {"continuation joins with backslash n", {"2:first", "more", "3:next"}, {"2:first\\nmore", "3:next"}},
        {"first line opens a note whatever it is", {"no number", "1:x"}, {"no number", "1:x"}},
        {"zero does not open", {"1:a", "0:b"}, {"1:a\\n0:b"}},
        {"blank before colon does not open", {"1:a", "1 :b"}, {"1:a\\n1 :b"}},
        {"number alone does not open", {"1:a", "12"}, {"1:a\\n12"}},
        {"leading zeros still count", {"1:a", "02:b"}, {"1:a", "02:b"}},
        {"huge numbers saturate instead of wrapping to 0", {"1:a", "4294967296:b", "99999999999999999999:c"},
         {"1:a", "4294967296:b", "99999999999999999999:c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        // The section has to exist first, since a note line for a tag without a record is ignored.
        game.SetTag(TAG_AUCTION, QStringLiteral("N"));
        for (const char* line : c.lines)
            game.AddNoteLine(TAG_AUCTION, QString::fromUtf8(line));
        const CPBNTag* tag = game.GetTagRecord(TAG_AUCTION);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(tag->m_notes.size(), c.notes.size());
        for (std::size_t k = 0; k < c.notes.size(); ++k)
            EXPECT_EQ(tag->m_notes[k]->m_strText, QString::fromUtf8(c.notes[k]));
    }

    EXPECT_EQ(ParseNoteNumber(u"300"), 300);
    // One more than 2 to the power of 32 would wrap to 1, a perfectly good note number, so the
    // parser has to stop at INT_MAX instead of returning a wrong note.
    EXPECT_EQ(ParseNoteNumber(u"4294967297"), INT_MAX);
    EXPECT_EQ(ParseNoteNumber(u"x1"), 0);
}

TEST(PBNGame, NoteLayoutsKnowTheirSectionAndKeepTheirAddress)
{
    CPBNGame game;
    game.SetTag(TAG_PLAY, QStringLiteral("W"));
    game.SetTag(TAG_SCORETABLE, QStringLiteral("A"));
    game.AddNoteLine(TAG_AUCTION + 100, QStringLiteral("1:none"));   // no such tag: nothing
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("1:a"));
    game.AddNoteLine(TAG_PLAY, QStringLiteral("1:p"));
    game.AddNoteLine(TAG_SCORETABLE, QStringLiteral("1:t"));
    // Held while 39 more notes are added. The list of notes may move as it grows, but the notes
    // themselves must not, since views keep pointers to their layouts.
    const CTextLayout* firstLayout = &game.GetNote(TAG_AUCTION, 0)->m_layout;
    for (int n = 2; n <= 40; ++n)
        game.AddNoteLine(TAG_AUCTION, QString::number(n) + QStringLiteral(":x"));
    EXPECT_EQ(&game.GetNote(TAG_AUCTION, 0)->m_layout, firstLayout);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 39)->m_layout.m_nNote, 39);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 0)->m_layout.m_nKind, SECTION_AUCTION);
    EXPECT_EQ(game.GetNote(TAG_PLAY, 0)->m_layout.m_nKind, SECTION_PLAY);
    // A section other than Auction and Play shares one kind for its notes, so the kind alone does
    // not tell which tag they belong to.
    EXPECT_EQ(game.GetNote(TAG_SCORETABLE, 0)->m_layout.m_nKind, SECTION_OTHER_NOTES);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 40), nullptr);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, -1), nullptr);

    // A continuation line asks for a new layout of its note.
    CTextLayout& layout = game.GetNote(TAG_PLAY, 0)->m_layout;
    // Stands for a layout already done. Text joined to the note would go unseen if the mark stayed
    // at 1.
    layout.m_nLaidOut = 1;
    game.AddNoteLine(TAG_PLAY, QStringLiteral("more"));
    EXPECT_EQ(layout.m_nLaidOut, 0);
}

TEST(PBNGame, TokensGrowAndRemoveWithinBounds)
{
    CPBNGame game;
    EXPECT_EQ(game.AddToken(TAG_PLAY, QStringLiteral("SA")), -1);   // no Play record yet
    game.SetTag(TAG_PLAY, QStringLiteral("N"));
    // Asking for token 5 with growth makes six tokens. The five skipped ones read "-", which
    // stands for a missing card or call, while the one asked for is empty and left for the caller
    // to fill.
    CPBNToken* sixth = game.GetToken(TAG_PLAY, 5, true);
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(TokenTexts(game, TAG_PLAY), (std::vector<QString>{"-", "-", "-", "-", "-", ""}));
    EXPECT_EQ(game.GetToken(TAG_PLAY, 6, false), nullptr);
    EXPECT_EQ(game.GetToken(TAG_PLAY, -1, true), nullptr);
    for (int k = 0; k < 50; ++k)
        game.AddToken(TAG_PLAY, QStringLiteral("C2"));
    // The section has grown from 6 to 56 tokens, and the pointer taken before must still name the
    // sixth.
    EXPECT_EQ(game.GetToken(TAG_PLAY, 5, false), sixth);

    game.m_dwState = GS_PLAY_PARSED;
    // Takes three tokens out from index 2, so 56 becomes 53 and the later ones move down. A
    // pointer taken earlier holds through growth, but after a removal it can no longer be expected
    // to name the same token. The parsed play is dropped with them, since it was derived from the
    // old list.
    game.RemoveTokens(TAG_PLAY, 2, 3);
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 53);
    EXPECT_EQ(game.m_dwState, 0u);
    // Beyond the end: only what exists goes; a start past the end does nothing.
    game.RemoveTokens(TAG_PLAY, 50, 1000);
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 50);
    game.RemoveTokens(TAG_PLAY, 50, 1);
    game.RemoveTokens(TAG_PLAY, -1, 2);
    game.RemoveTokens(TAG_PLAY, 0, INT_MAX);
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
}

TEST(PBNGame, PlayTricksAndCards)
{
    CPBNGame game;
    std::array<CPBNToken, 4> cards;
    // Set beforehand to show that GetPlayTrick writes only the text of the four tokens it is
    // given.
    cards[0].m_strNoteRef = QStringLiteral("1");
    game.GetPlayTrick(0, cards);
    EXPECT_EQ(cards[0].m_strText, QStringLiteral("-"));
    EXPECT_EQ(cards[0].m_strNoteRef, QStringLiteral("1"));   // other members left alone
    game.SetPlayTrick(0, cards);                             // no Play record: nothing
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);

    game.SetTag(TAG_PLAY, QStringLiteral("E"));
    cards[0].m_strText = QStringLiteral("HA");
    cards[1].m_strText = QStringLiteral("h2");
    cards[2].m_strText = QStringLiteral("S-");
    cards[3].m_strText = QStringLiteral("+");
    // The first argument is a token index and not a trick number. Four tokens are written from
    // index 4, and as the section was empty, indices 0 to 3 are filled with "-".
    game.SetPlayTrick(4, cards);
    EXPECT_EQ(TokenTexts(game, TAG_PLAY), (std::vector<QString>{"-", "-", "-", "-", "HA", "h2", "S-", "+"}));
    std::array<CPBNToken, 4> back;
    // Reading may start inside a trick. From index 6 of 8 it finds "S-" and "+", and the two
    // places past the end read "-" without the section growing.
    game.GetPlayTrick(6, back);
    EXPECT_EQ(back[0].m_strText, QStringLiteral("S-"));
    EXPECT_EQ(back[2].m_strText, QStringLiteral("-"));
    // Adding the offset within the trick to this index would overflow an int, so the bounds have
    // to be checked in a way that avoids the sum.
    game.GetPlayTrick(INT_MAX, back);
    EXPECT_EQ(back[3].m_strText, QStringLiteral("-"));

    game.AddToken(TAG_PLAY, QStringLiteral("Sx"));
    game.AddToken(TAG_PLAY, QStringLiteral("D"));
    // Ten tokens, of which four count. The four dashes are places without a card, and neither "Sx"
    // nor "D" is a card text, while "S-" with an unknown rank and the "+" do count.
    EXPECT_EQ(game.CountPlayCards(), 4);   // HA h2 S- +
    QString text;
    int note = -1;
    // The note number 1 comes from the reference set on the first card at the top, which
    // SetPlayTrick stored along with the text. A token that does not exist is reported as -1 in
    // place of the tag.
    EXPECT_EQ(game.GetTokenWithNote(4, TAG_PLAY, text, note), TAG_PLAY);
    EXPECT_EQ(text, QStringLiteral("HA"));
    EXPECT_EQ(note, 1);
    EXPECT_EQ(game.GetTokenWithNote(40, TAG_PLAY, text, note), -1);

    game.m_dwState = GS_PLAY_PARSED;
    // Takes out the single "+", so ten tokens become nine and the parsed play is dropped. The
    // second call finds none and says so.
    EXPECT_TRUE(game.RemovePlusTokens(TAG_PLAY));
    EXPECT_FALSE(game.RemovePlusTokens(TAG_PLAY));
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 9);
    EXPECT_EQ(game.m_dwState, 0u);

    // A card is a suit letter in either case and a rank, with "-" as the unknown rank and T for
    // ten. A lone suit, a lone dash, "S1" and a first letter that is no suit are refused.
    for (auto [card, expected] : {std::pair{"SA", true}, {"s2", true}, {"H-", true}, {"ST", true},
                                  {"Sx", false}, {"S?", false}, {"S1", false}, {"X2", false}, {"S", false}, {"-", false}})
        EXPECT_EQ(IsPlayCardText(QString::fromUtf8(card)), expected) << card;
}

TEST(PBNGame, NoteReferencesAreSetOnce)
{
    CPBNGame game;
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    // There is no last token yet, so there is nothing to attach the reference to.
    EXPECT_FALSE(game.SetLastTokenNoteRef(TAG_AUCTION, QStringLiteral("1")));
    AddTokens(game, TAG_AUCTION, {"1C", "1H"});
    EXPECT_TRUE(game.SetLastTokenNoteRef(TAG_AUCTION, QStringLiteral("300")));
    // The token already refers to note 300. The second reference is refused and not written over
    // the first, as the read below confirms.
    EXPECT_FALSE(game.SetTokenNoteRef(TAG_AUCTION, 1, QStringLiteral("2")));
    EXPECT_TRUE(game.SetTokenNoteRef(TAG_AUCTION, 0, QStringLiteral("1")));
    QString text;
    int note = 0;
    game.GetTokenWithNote(1, TAG_AUCTION, text, note);
    EXPECT_EQ(note, 300);
    // Written straight into the token, past the checks of the setter, to show that reading the
    // number stops at INT_MAX as well.
    game.GetToken(TAG_AUCTION, 1, false)->m_strNoteRef = QStringLiteral("99999999999");
    game.GetTokenWithNote(1, TAG_AUCTION, text, note);
    EXPECT_EQ(note, INT_MAX);
}

TEST(PBNGame, AnnotationsBySection)
{
    struct Case {
        int tag;
        int nag;
        bool added;
    };
    // What an annotation may be depends on the section: 7 and 12 are refused in the auction, while
    // 8 and 13 are taken in the play, which in turn refuses 3. Numbers such as 0 and 20 are open
    // to the auction, a negative number is not. A score table and the Note tag take none of those
    // tried.
    const Case cases[] = {
        {TAG_AUCTION, 1, true}, {TAG_AUCTION, 6, true}, {TAG_AUCTION, 7, false}, {TAG_AUCTION, 12, false},
        {TAG_AUCTION, 20, true}, {TAG_AUCTION, 0, true}, {TAG_AUCTION, -1, false},
        {TAG_PLAY, 8, true}, {TAG_PLAY, 3, false}, {TAG_PLAY, 13, true},
        {TAG_SCORETABLE, 20, false}, {TAG_NOTE, 1, false},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        game.SetTag(c.tag, QStringLiteral("N"));
        game.AddToken(c.tag, QStringLiteral("x"));
        EXPECT_EQ(game.AddTokenNag(c.tag, 0, c.nag), c.added) << c.tag << " " << c.nag;
        // The section holds one token at index 0, so index 1 fails although 20 is a number the
        // auction would accept.
        EXPECT_FALSE(game.AddTokenNag(c.tag, 1, 20));   // no such token
    }

    struct FormatCase {
        std::vector<std::int32_t> nags;
        unsigned flags;
        const char* text;
    };
    const FormatCase formats[] = {
        {{20, 4, 1}, 0, " $1 $4 $20"},
        {{20, 4, 1}, 1, " $4 $20"},
        {{20, 4, 1}, 2, "!"},
        {{20, 10}, 2, "??"},
        {{12}, 2, "?!"},
        {{20, 13}, 2, ""},
        {{20, 13}, 1, " $13 $20"},
        {{}, 0, ""},
    };
    for (const FormatCase& f : formats) {
        CPBNToken token;
        token.m_nags = f.nags;
        EXPECT_EQ(token.FormatNags(f.flags), QString::fromUtf8(f.text)) << f.flags;
        // Formatting sorts the token's own list, so a caller must not count on the order in which
        // annotations were added once the token has been written.
        EXPECT_TRUE(std::is_sorted(token.m_nags.begin(), token.m_nags.end()));
    }
}

TEST(PBNGame, TokenCommentaryAndEquality)
{
    CPBNGame game;
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    // An empty text succeeds even without a token, as there is nothing to store. The next call has
    // a text and no token to carry it, so it fails.
    EXPECT_TRUE(game.AppendTokenCommentary(TAG_AUCTION, QString(), false));
    EXPECT_FALSE(game.AppendTokenCommentary(TAG_AUCTION, QStringLiteral("x"), false));
    AddTokens(game, TAG_AUCTION, {"1S"});
    game.m_dwFlags = 0;
    EXPECT_TRUE(game.AppendTokenCommentary(TAG_AUCTION, QStringLiteral("a \r"), true));
    EXPECT_TRUE(game.GetToken(TAG_AUCTION, 0)->m_dwFlags & TF_LINE_COMMENT);
    // Both parts came as line comments, yet joined they take two lines, so the result is kept as a
    // block comment and the mark is gone.
    EXPECT_TRUE(game.AppendTokenCommentary(TAG_AUCTION, QStringLiteral("b"), true));
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 0), QStringLiteral("a\r\nb"));
    EXPECT_FALSE(game.GetToken(TAG_AUCTION, 0)->m_dwFlags & TF_LINE_COMMENT);
    EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);

    // Call explanations are stored escaped and do not mark the board modified.
    AddTokens(game, TAG_AUCTION, {"2C"});
    game.m_dwFlags = 0;
    // The club sign is stored as a backslash and C, and a backslash is put before the opening
    // angle bracket, before the backslash itself and before the closing brace. A bare closing
    // brace would end the commentary where the board is written. The closing angle bracket needs
    // no escape.
    EXPECT_TRUE(game.SetCallExplanation(1, QStringLiteral("5+\u2663 <strong> a\\b}")));
    EXPECT_EQ(game.GetTokenCommentary(TAG_AUCTION, 1), QStringLiteral("5+\\C \\<strong> a\\\\b\\}"));
    // The call already has commentary, so the explanation is refused instead of replacing or
    // extending it. Index 5 fails because there is no such call.
    EXPECT_FALSE(game.SetCallExplanation(1, QStringLiteral("again")));
    EXPECT_FALSE(game.SetCallExplanation(5, QStringLiteral("none")));
    EXPECT_EQ(game.m_dwFlags, 0u);

    CPBNToken a;
    a.m_strText = QStringLiteral("1S");
    a.m_nags = {1, 20};
    CPBNToken b = a;
    // Equality leaves the suffix out, so tests that care about it must compare it on its own.
    b.m_strSuffix = QStringLiteral("!");
    EXPECT_TRUE(a == b);
    // The same two annotations in another order make the tokens differ. Formatting sorts
    // annotations, so comparing before and after it can give different answers.
    b.m_nags = {20, 1};
    EXPECT_FALSE(a == b);

    game.SetTagValue(TAG_SCORETABLE, QStringLiteral("A"), true);
    // No tokens against an empty span counts as equal. Once a token is added the lengths differ,
    // and the same call below answers no.
    EXPECT_TRUE(game.IsScoreTableEqual({}));
    game.AddToken(TAG_SCORETABLE, QStringLiteral("1S"));
    game.GetToken(TAG_SCORETABLE, 0, false)->m_nags = {1, 20};
    EXPECT_TRUE(game.IsScoreTableEqual(std::span<const CPBNToken>(&a, 1)));
    EXPECT_FALSE(game.IsScoreTableEqual(std::span<const CPBNToken>(&b, 1)));
    EXPECT_FALSE(game.IsScoreTableEqual({}));
}

TEST(PBNGame, ClosingPassesCollapseIntoAllPass)
{
    struct Case {
        const char* name;
        std::vector<const char*> calls;
        bool collapsed;
        std::vector<const char*> result;
    };
    // Three passes close an auction that has a bid or a double in it, while an auction of passes
    // alone needs four. The whole closing run is replaced, so four passes after 1S also leave a
    // single AP. Only a run that reaches the last call counts: the three passes before 2H stay as
    // they are. The text must be exactly "Pass", which is why a lower-case one breaks the run and
    // leaves two.
    const Case cases[] = {
        {"three after a bid", {"1S", "Pass", "Pass", "Pass"}, true, {"1S", "AP"}},
        {"four passes alone", {"Pass", "Pass", "Pass", "Pass"}, true, {"AP"}},
        {"three passes alone stay", {"Pass", "Pass", "Pass"}, false, {"Pass", "Pass", "Pass"}},
        {"after a double", {"1S", "Pass", "Pass", "X", "Pass", "Pass", "Pass"}, true, {"1S", "Pass", "Pass", "X", "AP"}},
        {"a fourth pass goes too", {"1S", "Pass", "Pass", "Pass", "Pass"}, true, {"1S", "AP"}},
        {"calls after the run are never deleted", {"Pass", "Pass", "Pass", "Pass", "1S"}, false,
         {"Pass", "Pass", "Pass", "Pass", "1S"}},
        {"only the run that ends the auction", {"1S", "Pass", "Pass", "Pass", "2H", "Pass", "Pass", "Pass"}, true,
         {"1S", "Pass", "Pass", "Pass", "2H", "AP"}},
        {"two passes", {"1S", "Pass", "Pass"}, false, {"1S", "Pass", "Pass"}},
        {"spelling is exact", {"1S", "pass", "Pass", "Pass"}, false, {"1S", "pass", "Pass", "Pass"}},
        {"empty auction", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        EXPECT_FALSE(game.AuctionEndsInPasses());   // no Auction record
        game.SetTag(TAG_AUCTION, QStringLiteral("N"));
        for (const char* call : c.calls)
            game.AddToken(TAG_AUCTION, QString::fromUtf8(call));
        // Despite its name the call changes the section: when it answers yes, the closing passes
        // have already been replaced. The tokens are therefore read after it.
        EXPECT_EQ(game.AuctionEndsInPasses(), c.collapsed);
        std::vector<QString> expected(c.result.begin(), c.result.end());
        EXPECT_EQ(TokenTexts(game, TAG_AUCTION), expected);
    }
}

TEST(PBNGame, AllPassKeepsWhatTheClosingPassesCarried)
{
    CPBNGame game;
    game.SetTag(TAG_AUCTION, QStringLiteral("S"));
    AddTokens(game, TAG_AUCTION, {"1NT", "Pass", "Pass", "Pass"});
    // The blank at the end goes when the text is joined, because it came from a line comment. Two
    // commentaries together make two lines, so AP does not keep the mark.
    game.GetToken(TAG_AUCTION, 1, false)->m_strCommentary = QStringLiteral("thinking ");
    game.GetToken(TAG_AUCTION, 1, false)->m_dwFlags = TF_LINE_COMMENT;
    game.GetToken(TAG_AUCTION, 3, false)->m_strCommentary = QStringLiteral("done");
    // The reference, annotation 2 and the suffix all sit on the same pass, so they can move to AP
    // together. Annotation 20 comes from the pass after it and is added behind, giving 2 and 20.
    game.SetTokenNoteRef(TAG_AUCTION, 2, QStringLiteral("1"));
    game.AddTokenNag(TAG_AUCTION, 2, 2);
    game.GetToken(TAG_AUCTION, 2, false)->m_strSuffix = QStringLiteral("?");
    game.AddTokenNag(TAG_AUCTION, 3, 20);
    ASSERT_TRUE(game.AuctionEndsInPasses());
    ASSERT_EQ(game.GetTokenCount(TAG_AUCTION), 2);
    const CPBNToken* ap = game.GetToken(TAG_AUCTION, 1);
    EXPECT_EQ(ap->m_strText, QStringLiteral("AP"));
    EXPECT_EQ(ap->m_strCommentary, QStringLiteral("thinking\r\ndone"));
    EXPECT_EQ(ap->m_dwFlags, 0u);
    EXPECT_EQ(ap->m_strNoteRef, QStringLiteral("1"));
    EXPECT_EQ(ap->m_strSuffix, QStringLiteral("?"));
    EXPECT_EQ(ap->m_nags, (std::vector<std::int32_t>{2, 20}));

    // A single line comment stays one.
    CPBNGame one;
    one.SetTag(TAG_AUCTION, QStringLiteral("S"));
    AddTokens(one, TAG_AUCTION, {"1NT", "Pass", "Pass", "Pass"});
    one.GetToken(TAG_AUCTION, 2, false)->m_strCommentary = QStringLiteral("fast");
    one.GetToken(TAG_AUCTION, 2, false)->m_dwFlags = TF_LINE_COMMENT;
    ASSERT_TRUE(one.AuctionEndsInPasses());
    EXPECT_EQ(one.GetToken(TAG_AUCTION, 1)->m_strCommentary, QStringLiteral("fast"));
    EXPECT_EQ(one.GetToken(TAG_AUCTION, 1)->m_dwFlags, unsigned(TF_LINE_COMMENT));

    // Two passes with note references or suffixes cannot become one token.
    for (int second : {0, 1}) {
        // Built twice. In the first round two passes each refer to a note and a token has room for
        // one reference. In the second a reference on one pass meets annotation 1, which is
        // written as a suffix, on another.
        CPBNGame two;
        two.SetTag(TAG_AUCTION, QStringLiteral("S"));
        AddTokens(two, TAG_AUCTION, {"1NT", "Pass", "Pass", "Pass"});
        two.SetTokenNoteRef(TAG_AUCTION, 1, QStringLiteral("1"));
        if (second == 0)
            two.SetTokenNoteRef(TAG_AUCTION, 3, QStringLiteral("2"));
        else
            two.AddTokenNag(TAG_AUCTION, 2, 1);
        // Refused as a whole: all four tokens are still there, so nothing was merged before the
        // clash was noticed.
        EXPECT_FALSE(two.AuctionEndsInPasses());
        EXPECT_EQ(two.GetTokenCount(TAG_AUCTION), 4);
    }
}

TEST(PBNGame, ClearingSections)
{
    CPBNGame game;
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    AddTokens(game, TAG_AUCTION, {"1S", "Pass"});
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("1:a"));
    game.SetTag(TAG_CONTRACT, QStringLiteral("1S"));
    game.SetTag(TAG_DECLARER, QStringLiteral("N"));
    game.SetTag(TAG_PLAY, QStringLiteral("E"));
    AddTokens(game, TAG_PLAY, {"HA"});
    game.SetTag(TAG_RESULT, QStringLiteral("7"));
    game.SetTag(TAG_SCORE, QStringLiteral("NS 80"));
    // These two are derived from the calls and have to go with them, otherwise the board would
    // keep a contract whose auction is gone.
    game.m_strDerivedContract = QStringLiteral("1S");
    game.m_nDerivedDeclarer = 0;

    // Takes the tokens and the notes of the auction, and the Contract and Declarer tags as well,
    // since they record its outcome.
    game.ClearAuction();
    EXPECT_EQ(game.GetTokenCount(TAG_AUCTION), 0);
    EXPECT_EQ(game.GetNote(TAG_AUCTION, 0), nullptr);
    EXPECT_TRUE(game.GetTagValue(TAG_CONTRACT).isEmpty());
    EXPECT_TRUE(game.GetTagValue(TAG_DECLARER).isEmpty());
    EXPECT_TRUE(game.m_strDerivedContract.isEmpty());
    EXPECT_EQ(game.m_nDerivedDeclarer, -1);
    EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);   // re-parsed after clearing

    // With false only the cards go and the Result tag stays. With true the result and the score
    // are emptied too, and Score also loses its present flag.
    game.ClearPlay(false);
    EXPECT_EQ(game.GetTokenCount(TAG_PLAY), 0);
    EXPECT_EQ(game.GetTagValue(TAG_RESULT), QStringLiteral("7"));
    game.ClearPlay(true);
    EXPECT_TRUE(game.GetTagValue(TAG_RESULT).isEmpty());
    EXPECT_TRUE(game.GetTagValue(TAG_SCORE).isEmpty());
    EXPECT_FALSE(game.IsTagFlagged(TAG_SCORE));
}

TEST(PBNGame, TextLayoutsInViewOrder)
{
    CPBNGame game;
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    game.SetTag(TAG_PLAY, QStringLiteral("E"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("1:a"));
    game.AddNoteLine(TAG_PLAY, QStringLiteral("1:p"));
    std::vector<CTextLayout*> layouts;
    // Compares addresses, so each entry has to be the board's own layout and stand in the right
    // place. It reads the list by reference, so it sees the latest call.
    const auto expectOrder = [&](std::vector<CTextLayout*> expected) { EXPECT_EQ(layouts, expected); };
    CTextLayout* auctionNote = &game.GetNote(TAG_AUCTION, 0)->m_layout;
    CTextLayout* playNote = &game.GetNote(TAG_PLAY, 0)->m_layout;
    CTextLayout* c = game.CommentaryLayouts().data();
    CTextLayout* n = game.AuctionNameLayouts().data();

    // No host: the Event layout only when the Event has a value.
    EXPECT_EQ(game.GetTextLayouts(layouts, false), 11);
    // The names run West, North, East, South, which is seat 3 before seats 0, 1 and 2. Each
    // commentary and note comes at the place of its section on the page.
    expectOrder({&c[0], &game.DiagramLayout(), &c[1], &n[3], &n[0], &n[1], &n[2], auctionNote, &c[2], playNote, &c[3]});
    game.SetTag(TAG_EVENT, QStringLiteral("Cup"));
    // With true the diagram and the auction names are skipped. Event now has a value, so one Event
    // layout, four commentaries and two notes remain.
    game.GetTextLayouts(layouts, true);
    expectOrder({&game.EventLayout(), &c[0], &c[1], auctionNote, &c[2], playNote, &c[3]});

    CFakeHost host;
    ScopedPBNGameHost installed(host);
    // Editing this board: the edited layout comes first, once.
    host.editing = &c[2];
    // The edited layout takes the first place, which Event held before, and is missing from its
    // usual place between the two notes, so no layout appears twice.
    game.GetTextLayouts(layouts, true);
    expectOrder({&c[2], &c[0], &c[1], auctionNote, playNote, &c[3]});
    // Each layout that was returned has been refreshed once, in the same order. The record starts
    // empty because the host was installed just before this call.
    EXPECT_EQ(host.refreshed, layouts);
    EXPECT_EQ(game.GetActiveLayout(), &c[2]);
    // Editing another board: no Event slot at all.
    CPBNGame other;
    // The text being edited belongs to another board. This board then shows no layout in the first
    // place, though its Event tag has a value, and has no active layout.
    host.editing = &other.EventLayout();
    game.GetTextLayouts(layouts, true);
    expectOrder({&c[0], &c[1], auctionNote, &c[2], playNote, &c[3]});
    EXPECT_EQ(game.GetActiveLayout(), nullptr);
    host.editing = nullptr;
    // With nothing being edited the Event layout is the active one.
    EXPECT_EQ(game.GetActiveLayout(), &game.EventLayout());
}

TEST(PBNGame, SelectionTextBySection)
{
    CPBNGame game;
    game.SetTag(TAG_EVENT, QStringLiteral("Cup"));
    game.SetTag(TAG_WEST, QStringLiteral("Wendy"));
    game.SetTag(TAG_NORTH, QStringLiteral("Nils"));
    game.SetCommentary(TAG_DEAL, QStringLiteral("diagram"), false);
    game.SetCommentary(TAG_DATE, QStringLiteral("date"), false);
    game.SetTag(TAG_SCORE, QStringLiteral("NS 50"));
    game.SetCommentary(TAG_SCORE, QStringLiteral("final"), false);
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    game.AddNoteLine(TAG_AUCTION, QStringLiteral("1:auction note"));
    game.SetTag(TAG_PLAY, QStringLiteral("E"));
    game.AddNoteLine(TAG_PLAY, QStringLiteral("1:play note"));

    struct Case {
        int section;
        int note;
        int seat;
        const char* text;
    };
    // Sections 0, 1, 3, 5 and 8 are the Event and the four commentary groups. Sections 4 and 6
    // hold several texts, so the seat or the note picks one: seat 3 gives West's name, note 0 the
    // first note. The case with note 0 and seat 9 is empty although the note exists, so a given
    // seat is used before the note. Numbers without a text give an empty string and no failure, as
    // a selection may outlive what it pointed at.
    const Case cases[] = {
        {0, -1, -1, "Cup"}, {1, -1, -1, "date"}, {3, -1, -1, "diagram"}, {5, -1, -1, ""}, {8, -1, -1, "final"},
        {4, -1, 3, "Wendy"}, {4, -1, 0, "Nils"}, {4, 0, -1, "1:auction note"}, {6, 0, -1, "1:play note"},
        {4, 5, -1, ""},   // a note that is gone after an undo
        {6, -1, -1, ""}, {4, 0, 9, ""}, {2, -1, -1, ""}, {7, -1, -1, ""}, {-3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        CTextSelection selection;
        selection.m_nSection = c.section;
        selection.m_nNote = c.note;
        selection.m_nHeadingSeat = c.seat;
        EXPECT_EQ(game.GetSelectionText(selection), QString::fromUtf8(c.text)) << c.section << " " << c.note;
    }
}

TEST(PBNGame, CommentaryForcedByPreformattedBitsOrPreAll)
{
    CPBNGame game;
    // One bit forces one row and leaves the others alone. The loop runs from -1 to 9, so rows
    // without commentary and rows out of range are covered as well.
    game.m_dwFlags = QVF_PRE_AUCTION_COMMENTARY;
    for (int row = -1; row <= 9; ++row)
        EXPECT_EQ(game.IsCommentaryForced(row), row == 5) << row;
    CFakeHost host;
    // With the document set to treat all as preformatted, the four commentary rows are forced
    // whatever the board's own bits say; the other rows still are not.
    host.preAll = true;
    ScopedPBNGameHost installed(host);
    for (int row = -1; row <= 9; ++row)
        EXPECT_EQ(game.IsCommentaryForced(row), row == 1 || row == 3 || row == 5 || row == 8) << row;
    EXPECT_TRUE(game.GetTricksWonText(0).isEmpty());
}

namespace {
// Reports each Reset into a counter owned by the test. The layout owns the state object, so the
// test could not rely on reading a count kept inside it.
class CCountingState : public CTextLayoutStateBase
{
public:
    explicit CCountingState(int& resets) : m_resets(resets) {}
    void Reset() override { ++m_resets; }

private:
    // A reference, so the counter has to outlive the layout that owns this state. The test
    // declares it first for that reason.
    int& m_resets;
};
} // namespace

TEST(TextLayout, AttachResetsTheViewStateAndMarksForLayout)
{
    int resets = 0;
    CTextLayout layout;
    layout.m_pState = std::make_unique<CCountingState>(resets);
    layout.m_strText = QStringLiteral("kept");
    // Set to laid out, so that the 0 expected after Attach shows that it was reset.
    layout.m_nLaidOut = 1;
    CPBNGame game;
    layout.Attach(&game, SECTION_PLAY, -1, 3);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(layout.m_pGame, &game);
    EXPECT_EQ(layout.m_nKind, SECTION_PLAY);
    EXPECT_EQ(layout.m_nNote, 3);
    EXPECT_TRUE(layout.m_bIncluded);
    EXPECT_EQ(layout.m_nLaidOut, 0);
    // Attach ties the layout to a place and drops what was computed for the old one, but the text
    // itself is not its concern.
    EXPECT_EQ(layout.m_strText, QStringLiteral("kept"));
}

// Tokens live in blocks that never move: a token held while the section
// grows to 10,000 tokens stays where it was and keeps its text; removing
// tokens moves the later ones down; a copy holds the same tokens.
TEST(PBNGame, TokenAddressesSurviveGrowthOfTenThousandTokens)
{
    CPBNGame game;
    game.SetTag(TAG_SCORETABLE, QStringLiteral("Rank\\2R;Score"));
    ASSERT_EQ(game.AddToken(TAG_SCORETABLE, QStringLiteral("first")), 0);
    CPBNToken* held = game.GetToken(TAG_SCORETABLE, 0, false);
    held->m_strCommentary = QStringLiteral("kept");
    held->m_nags = {3};
    // Held as well as the token, because a pointer to a token is of little use if the section it
    // belongs to could move.
    const CPBNTag* record = game.GetTagRecord(TAG_SCORETABLE);
    constexpr int kCount = 10000;
    for (int k = 1; k < kCount; ++k)
        ASSERT_EQ(game.AddToken(TAG_SCORETABLE, QString::number(k)), k);
    // Other tags made meanwhile do not move the section's record either.
    for (int k = 0; k < 100; ++k)
        game.AddOtherTag(QStringLiteral("Other%1").arg(k), QStringLiteral("v"));
    EXPECT_EQ(game.GetTagRecord(TAG_SCORETABLE), record);
    ASSERT_EQ(game.GetTokenCount(TAG_SCORETABLE), kCount);
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 0, false), held);
    EXPECT_EQ(held->m_strText, QStringLiteral("first"));
    EXPECT_EQ(held->m_strCommentary, QStringLiteral("kept"));
    EXPECT_EQ(held->m_nags, std::vector<std::int32_t>{3});
    for (int k = 1; k < kCount; ++k)
        ASSERT_EQ(game.GetToken(TAG_SCORETABLE, k)->m_strText, QString::number(k)) << k;

    // A token in the last block keeps its address while more are added.
    CPBNToken* last = game.GetToken(TAG_SCORETABLE, kCount - 1, false);
    for (int k = 0; k < 5000; ++k)
        game.AddToken(TAG_SCORETABLE, QStringLiteral("x"));
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, kCount - 1, false), last);
    EXPECT_EQ(last->m_strText, QString::number(kCount - 1));

    // Removing from the middle, across blocks, moves the rest down in order.
    game.RemoveTokens(TAG_SCORETABLE, 2, kCount - 2 + 5000);
    ASSERT_EQ(game.GetTokenCount(TAG_SCORETABLE), 2);
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 1)->m_strText, QStringLiteral("1"));
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 2), nullptr);
    // Brings the section to 40 tokens, where from index 1 on the text equals the index. Removing
    // five from index 1 then leaves 35, with "6" at index 1 and "39" at index 34.
    for (int k = 2; k < 40; ++k)
        game.AddToken(TAG_SCORETABLE, QString::number(k));
    game.RemoveTokens(TAG_SCORETABLE, 1, 5);
    ASSERT_EQ(game.GetTokenCount(TAG_SCORETABLE), 35);
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 1)->m_strText, QStringLiteral("6"));
    EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 34)->m_strText, QStringLiteral("39"));
    // The slots left behind are empty when the section grows into them again.
    game.AddToken(TAG_SCORETABLE, QStringLiteral("40"));
    EXPECT_TRUE(game.GetToken(TAG_SCORETABLE, 35)->m_strCommentary.isEmpty());
    EXPECT_TRUE(game.GetToken(TAG_SCORETABLE, 35)->m_nags.empty());

    CPBNGame copy;
    copy.Copy(game, false);
    ASSERT_EQ(copy.GetTokenCount(TAG_SCORETABLE), 36);
    for (int k = 0; k < 36; ++k)
        EXPECT_TRUE(*copy.GetToken(TAG_SCORETABLE, k) == *game.GetToken(TAG_SCORETABLE, k)) << k;
    EXPECT_NE(copy.GetToken(TAG_SCORETABLE, 0), game.GetToken(TAG_SCORETABLE, 0));
}

// Empty tags have no records of their own: reading them, or emptying them,
// makes none, and they still read as empty, absent tags.
TEST(PBNGame, EmptyTagsReadAsOneSharedEmptyRecord)
{
    CPBNGame game;
    // Records are compared through a const view, because asking a board that is not const gives a
    // record that may be written to, and that could make one just by looking.
    const CPBNGame& view = game;
    // Two different empty tags give the same address, which is how the test knows that neither has
    // a record of its own.
    EXPECT_EQ(view.GetTagRecord(TAG_EVENT), view.GetTagRecord(TAG_RESULT));
    game.SetTagValue(TAG_SITE, QString(), false);
    game.SetCommentary(TAG_DATE, QString(), false);
    EXPECT_EQ(game.GetToken(TAG_PLAY, 0, false), nullptr);
    EXPECT_EQ(view.GetTagRecord(TAG_SITE), view.GetTagRecord(TAG_EVENT));
    EXPECT_EQ(view.GetTagRecord(TAG_DATE), view.GetTagRecord(TAG_EVENT));
    EXPECT_TRUE(view.GetTagRecord(TAG_SITE)->m_strValue.isEmpty());
    EXPECT_EQ(game.GetTagCount(), TAG_FIXED_COUNT);
    // A tag given a value gets its own record; the shared one stays empty.
    game.SetTag(TAG_SITE, QStringLiteral("Here"));
    // If the value had been written into the shared record, each empty tag would now read "Here";
    // the next line checks that Event does not.
    EXPECT_NE(view.GetTagRecord(TAG_SITE), view.GetTagRecord(TAG_EVENT));
    EXPECT_TRUE(view.GetTagRecord(TAG_EVENT)->m_strValue.isEmpty());
    EXPECT_EQ(game.GetTagValue(TAG_SITE), QStringLiteral("Here"));
}

// Records made in any order keep their addresses while records of lower and
// higher indices are made around them, and each index finds its own record.
TEST(PBNGame, TagRecordsKeepTheirAddressWhateverTheOrderTheyAreMade)
{
    CPBNGame game;
    // Starts with the highest index and then jumps about, so that records have to be placed
    // before, behind and between those already made.
    const std::vector<int> order = {TAG_SCORETABLE, TAG_BOARD, TAG_PLAY, TAG_EVENT, TAG_OPTIMUMSCORE,
                                    TAG_DEAL,       TAG_NOTE,  TAG_SITE, TAG_RESULT, TAG_AUCTION};
    std::vector<std::pair<int, const CPBNTag*>> held;
    for (int i : order) {
        game.SetTag(i, QStringLiteral("v%1").arg(i));
        held.emplace_back(i, game.GetTagRecord(i));
        // Each pointer taken so far is checked again after each new record, so a failure names the
        // insertion that moved or mixed up a record.
        for (const auto& [index, record] : held) {
            ASSERT_EQ(std::as_const(game).GetTagRecord(index), record) << i << " " << index;
            ASSERT_EQ(record->m_strValue, QStringLiteral("v%1").arg(index));
        }
    }
    EXPECT_EQ(game.GetTagCount(), TAG_SCORETABLE + 1);
    // Tags between them still read as empty and absent.
    EXPECT_TRUE(game.GetTagValue(TAG_DATE).isEmpty());
    EXPECT_FALSE(game.IsTagPresent(TAG_HIDDEN));
    const int other = game.AddOtherTag(QStringLiteral("Stage"), QStringLiteral("Final"));
    EXPECT_EQ(other, TAG_SCORETABLE + 1);
    EXPECT_EQ(game.GetTagRecord(other)->m_strName, QStringLiteral("Stage"));
    // Emptying a tag beyond the others counts it without making a record.
    game.SetTagValue(other + 3, QString(), false);
    EXPECT_EQ(game.GetTagCount(), other + 4);
    EXPECT_TRUE(std::as_const(game).GetTagRecord(other + 3)->m_strValue.isEmpty());
    EXPECT_EQ(std::as_const(game).GetTagRecord(other + 4), nullptr);

    CPBNGame copy;
    copy.Copy(game, false);
    EXPECT_EQ(copy.GetTagCount(), game.GetTagCount());
    for (const auto& [index, record] : held) {
        EXPECT_EQ(copy.GetTagValue(index), record->m_strValue) << index;
        EXPECT_NE(std::as_const(copy).GetTagRecord(index), record);
    }
    EXPECT_EQ(copy.GetTagRecord(other)->m_strName, QStringLiteral("Stage"));
}

// A board of many tags: handles held from the first record on stay valid
// while hundreds of records are made after, before and between them.
TEST(PBNGame, TagHandlesSurviveGrowthOfManyRecords)
{
    CPBNGame game;
    std::vector<std::pair<int, CPBNTag*>> held;
    // Writes a value and a commentary through the pointer itself, so that the check at the end
    // tells whether the board still reads from that same record.
    const auto hold = [&](int index) {
        CPBNTag* record = game.GetTagRecord(index);
        ASSERT_NE(record, nullptr);
        record->m_strValue = QStringLiteral("v%1").arg(index);
        record->m_strCommentary = QStringLiteral("c%1").arg(index);
        held.emplace_back(index, record);
    };
    // The highest first, so that every later record goes in below it.
    game.AddOtherTag(QStringLiteral("Last"), QString());
    for (int i = 0; i < 400; ++i)
        game.AddOtherTag(QStringLiteral("T%1").arg(i), QString());
    // The first tag added took index 45 and the 400 after it took 46 to 445, so this is index 445.
    // The loop below then holds each second index from 444 down to 46.
    hold(game.GetTagCount() - 1);
    for (int i = TAG_KNOWN_COUNT + 399; i >= TAG_KNOWN_COUNT; i -= 2)
        hold(i);
    for (int i = 0; i < TAG_KNOWN_COUNT; ++i)
        hold(i);
    for (const auto& [index, record] : held) {
        ASSERT_EQ(game.GetTagRecord(index), record) << index;
        EXPECT_EQ(record->m_strValue, QStringLiteral("v%1").arg(index));
        EXPECT_EQ(game.GetCommentary(index), QStringLiteral("c%1").arg(index));
    }
    EXPECT_EQ(game.GetTagCount(), TAG_KNOWN_COUNT + 401);
    // Clearing a tag's contents keeps its record where it is.
    game.ClearTags({TAG_DEAL, -1}, false);
    // The known tags were held last and in rising order, so they fill the last TAG_KNOWN_COUNT
    // places of the list and the tag's own index finds its entry there.
    EXPECT_EQ(game.GetTagRecord(TAG_DEAL), held[held.size() - TAG_KNOWN_COUNT + TAG_DEAL].second);
}

// Records are kept in blocks of growing size, the largest holding 1024: a
// board of thousands of tags spans several full-size blocks, and records of
// low indices made late sit in the last ones. Handles held from the start
// (the board comment's too) stay valid, each index finds its own record
// wherever it sits, and a copy holds the same tags in records of its own.
TEST(PBNGame, TagHandlesSurviveGrowthAcrossFullSizeBlocks)
{
    CPBNGame game;
    CPBNTag* first = game.GetTagRecord(TAG_BOARD);
    first->m_strValue = QStringLiteral("7");
    // Together with the 1,200 added later this makes 3,800 other tags, enough to fill three blocks
    // of 1,024 records and begin a fourth.
    constexpr int kOthers = 2600;
    for (int k = 0; k < kOthers; ++k)
        ASSERT_EQ(game.AddOtherTag(QStringLiteral("T%1").arg(k), QString::number(k)), TAG_KNOWN_COUNT + k);
    // The board comment has a record too, though SetTag does nothing for its index. It is made
    // here, after thousands of others, and must be found and copied like theirs.
    CPBNTag* comment = game.GetTagRecord(TAG_COMMENT);
    comment->m_strCommentary = QStringLiteral("board comment");
    // Low indices after thousands of high ones.
    for (int i : {TAG_SCORETABLE, TAG_EVENT, TAG_DEAL, TAG_NOTE})
        game.SetTag(i, QStringLiteral("v%1").arg(i));
    CPBNTag* late = game.GetTagRecord(TAG_EVENT);
    for (int k = 0; k < 1200; ++k)
        game.AddOtherTag(QStringLiteral("U%1").arg(k), QString());

    EXPECT_EQ(game.GetTagRecord(TAG_BOARD), first);
    EXPECT_EQ(game.GetTagRecord(TAG_COMMENT), comment);
    EXPECT_EQ(game.GetTagRecord(TAG_EVENT), late);
    EXPECT_EQ(first->m_strValue, QStringLiteral("7"));
    EXPECT_EQ(game.GetCommentary(TAG_COMMENT), QStringLiteral("board comment"));
    EXPECT_EQ(game.GetTagCount(), TAG_KNOWN_COUNT + kOthers + 1200);
    for (int i : {TAG_SCORETABLE, TAG_EVENT, TAG_DEAL, TAG_NOTE})
        EXPECT_EQ(game.GetTagValue(i), QStringLiteral("v%1").arg(i)) << i;
    for (int i : {TAG_SITE, TAG_CONTRACT, TAG_PAIRNS})
        EXPECT_FALSE(game.IsTagPresent(i)) << i;
    // Samples each 97th tag, which keeps the test short while still touching each block. The value
    // and the name are both checked, as a lookup that hits a neighbouring record would give a
    // wrong pair.
    for (int k = 0; k < kOthers; k += 97) {
        ASSERT_EQ(game.GetTagValue(TAG_KNOWN_COUNT + k), QString::number(k)) << k;
        EXPECT_EQ(std::as_const(game).GetTagRecord(TAG_KNOWN_COUNT + k)->m_strName, QStringLiteral("T%1").arg(k));
    }
    EXPECT_EQ(std::as_const(game).GetTagRecord(game.GetTagCount() - 1)->m_strName, QStringLiteral("U1199"));

    CPBNGame copy;
    copy.Copy(game, false);
    EXPECT_EQ(copy.GetTagCount(), game.GetTagCount());
    EXPECT_EQ(copy.GetCommentary(TAG_COMMENT), QStringLiteral("board comment"));
    EXPECT_NE(copy.GetTagRecord(TAG_COMMENT), comment);
    // Starts at the board comment and takes each 13th index, through const access on both boards,
    // so that the comparison itself makes no records.
    for (int i = TAG_COMMENT; i < game.GetTagCount(); i += 13) {
        const CPBNTag* from = std::as_const(game).GetTagRecord(i);
        const CPBNTag* to = std::as_const(copy).GetTagRecord(i);
        ASSERT_EQ(to->m_strValue, from->m_strValue) << i;
        ASSERT_EQ(to->m_strName, from->m_strName) << i;
    }
    // Clearing drops every record; the board reads as new and grows again.
    game.Clear();
    EXPECT_EQ(game.GetTagCount(), TAG_FIXED_COUNT);
    EXPECT_TRUE(game.GetCommentary(TAG_COMMENT).isEmpty());
    EXPECT_TRUE(game.GetTagValue(TAG_BOARD).isEmpty());
    game.SetTag(TAG_BOARD, QStringLiteral("8"));
    EXPECT_EQ(game.GetTagValue(TAG_BOARD), QStringLiteral("8"));
}

// A new board whose first change empties a tag counts the tag without a
// record of its own, as a board with records does.
TEST(PBNGame, EmptyingATagOfANewBoardCountsIt)
{
    // The expected count is the larger of the fifteen fixed tags and the index plus one: emptying
    // Result changes nothing, emptying Auction reaches just past Auction, and index 50 gives 51.
    const struct {
        int index;
        int count;
    } cases[] = {
        {TAG_RESULT, TAG_FIXED_COUNT},
        {TAG_AUCTION, TAG_AUCTION + 1},
        {TAG_KNOWN_COUNT + 5, TAG_KNOWN_COUNT + 6},
    };
    for (const auto& c : cases) {
        CPBNGame game;
        game.SetTagValue(c.index, QString(), false);
        EXPECT_EQ(game.GetTagCount(), c.count) << c.index;
        EXPECT_TRUE(std::as_const(game).GetTagRecord(c.index)->m_strValue.isEmpty()) << c.index;
        EXPECT_FALSE(game.IsTagPresent(c.index)) << c.index;
        // The same address as the untouched Event tag, so the index was only counted and no record
        // was made for it.
        EXPECT_EQ(std::as_const(game).GetTagRecord(c.index), std::as_const(game).GetTagRecord(TAG_EVENT));
        // The first record made afterwards joins the count.
        game.SetTag(TAG_BOARD, QStringLiteral("1"));
        // Making the first record must not set the count back to the fifteen fixed tags, which
        // would lose the index counted before.
        EXPECT_EQ(game.GetTagCount(), c.count) << c.index;
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QStringLiteral("1"));
    }
}

// The texts most tokens and tags leave empty are held apart: a copied token
// or tag owns its own texts, and emptying a text, or giving it one, reads
// back as a plain string would.
TEST(PBNGame, RarelyFilledTextsCopyAndEmptyLikeStrings)
{
    CPBNToken token;
    token.m_strText = QStringLiteral("2D");
    token.m_strSuffix = QStringLiteral("!");
    token.m_strCommentary = QStringLiteral("relay");
    token.m_strNoteRef = QStringLiteral("1");
    CPBNToken copy = token;
    EXPECT_TRUE(copy == token);
    // Appends to a text taken over from another token. If the two still shared storage, the
    // original would now read "relay asking" as well.
    copy.m_strCommentary += QStringLiteral(" asking");
    copy.m_strNoteRef = QString();
    EXPECT_EQ(token.m_strCommentary, QStringLiteral("relay"));
    EXPECT_EQ(token.m_strNoteRef, QStringLiteral("1"));
    EXPECT_EQ(copy.m_strCommentary, QStringLiteral("relay asking"));
    EXPECT_TRUE(copy.m_strNoteRef.isEmpty());
    EXPECT_FALSE(copy == token);
    std::array<CPBNToken, 4> row;
    // Assignment into an existing token has to copy these texts as the copy constructor does;
    // clearing the source on the next line shows whether it did.
    row[1] = token;
    token.m_strSuffix.clear();
    EXPECT_EQ(row[1].m_strSuffix, QStringLiteral("!"));
    EXPECT_TRUE(token.m_strSuffix.isEmpty());
    EXPECT_EQ(QString(token.m_strSuffix), QString());

    CPBNGame game;
    game.SetCommentary(TAG_DEAL, QStringLiteral("one"), false);
    game.AppendCommentary(TAG_DEAL, QStringLiteral("two"), false);
    const QString joined = game.GetCommentary(TAG_DEAL);
    EXPECT_TRUE(joined.startsWith(QStringLiteral("one")) && joined.endsWith(QStringLiteral("two"))) << joined.toStdString();
    CPBNGame other;
    other.Copy(game, false);
    // Emptying the commentary here must leave the other board's text alone, which was copied while
    // the text was still there.
    game.SetCommentary(TAG_DEAL, QString(), false);
    EXPECT_TRUE(game.GetCommentary(TAG_DEAL).isEmpty());
    EXPECT_EQ(other.GetCommentary(TAG_DEAL), joined);
}

// The layouts of a board's fixed texts are made when first asked for; once
// made they keep their place through Clear, which attaches them again, and
// emptying every token of a section leaves a list that can grow again.
TEST(PBNGame, FixedLayoutsAreMadeOnDemandAndStayPut)
{
    CPBNGame game;
    game.SetTag(TAG_BOARD, QStringLiteral("1"));
    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    EXPECT_EQ(game.AddToken(TAG_AUCTION, QStringLiteral("Pass")), 0);
    // Tags, an auction and a token do not need layouts, so a board that is loaded but never shown
    // does without them.
    EXPECT_FALSE(game.HasLayouts());
    EXPECT_TRUE(game.GetCommentary(TAG_COMMENT).isEmpty());

    // One request is enough for the board to report layouts. The addresses taken here are compared
    // after Clear.
    CTextLayout* event = &game.EventLayout();
    ASSERT_TRUE(game.HasLayouts());
    CTextLayout* diagram = &game.DiagramLayout();
    EXPECT_EQ(event->m_pGame, &game);
    EXPECT_TRUE(event->m_bIncluded);
    EXPECT_FALSE(diagram->m_bIncluded);
    // Both layouts are moved away from their starting state, so that the checks after Clear show
    // that they were attached again and not merely kept.
    event->m_nLaidOut = 7;
    diagram->m_bIncluded = true;

    game.Clear();
    EXPECT_EQ(&game.EventLayout(), event);
    EXPECT_EQ(&game.DiagramLayout(), diagram);
    EXPECT_EQ(event->m_nLaidOut, 0);
    EXPECT_FALSE(diagram->m_bIncluded);
    EXPECT_EQ(game.GetActiveLayout(), event);

    game.SetTag(TAG_AUCTION, QStringLiteral("N"));
    ASSERT_EQ(game.AddToken(TAG_AUCTION, QStringLiteral("1S")), 0);
    // Removes the only token. The list has to stay usable, and the next token must get index 0
    // again.
    game.RemoveTokens(TAG_AUCTION, 0, 1);
    EXPECT_EQ(game.GetTokenCount(TAG_AUCTION), 0);
    ASSERT_EQ(game.AddToken(TAG_AUCTION, QStringLiteral("2S")), 0);
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 0)->m_strText, QStringLiteral("2S"));
}

// A list of plain tokens keeps them compact; every text reads back the same
// from the compact form and from the token objects the first request for a
// token makes, and a text too long for a compact entry turns the list into
// objects at once.
TEST(PBNTokenList, TextsReadTheSameCompactAndAsObjects)
{
    // The longest text that fits a compact entry, next to one that is a single unit longer. The
    // pair fixes the limit at 1,023 units.
    const QString longest(1023, QLatin1Char('a'));
    const QString tooLong(1024, QLatin1Char('b'));
    const struct {
        QString text;
        bool staysCompact;
    } cases[] = {
        {QStringLiteral("SA"), true},
        {QStringLiteral("Pass"), true},
        {QStringLiteral("13"), true},
        {QStringLiteral("-"), true},
        {QStringLiteral("sa"), true},   // not a common text: pooled as it is
        {QStringLiteral("Smith & Jones"), true},
        {QString::fromUtf16(u"\u00d8ster \u2660"), true},
        {QString(), true},
        {QString::fromUtf16(u"a\0b", 3), true},
        {longest, true},
        {tooLong, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        CPBNTokenList list;
        list.AppendText(QStringLiteral("first"));
        list.AppendText(c.text);
        list.AppendText(QStringLiteral("HK"));
        ASSERT_EQ(list.size(), 3u);
        // Has to come before the list is indexed, because the first request for a token turns a
        // compact list into objects. TextAt, TextStringAt and IsPlainAt read without doing so.
        EXPECT_EQ(list.IsCompact(), c.staysCompact);
        EXPECT_EQ(list.TextAt(1).toString(), c.text);
        EXPECT_EQ(list.TextStringAt(1), c.text);
        EXPECT_EQ(list.TextAt(0).toString(), QStringLiteral("first"));
        EXPECT_EQ(list.TextAt(2).toString(), QStringLiteral("HK"));
        EXPECT_TRUE(list.IsPlainAt(1));

        // A copy of a compact list is compact and separate.
        CPBNTokenList copy = list;
        EXPECT_EQ(copy.IsCompact(), c.staysCompact);
        // The second argument is the end of the range and not a count: from 0 up to but not
        // including 1 removes the first token.
        copy.erase(0, 1);
        ASSERT_EQ(copy.size(), 2u);
        EXPECT_EQ(copy.TextAt(0).toString(), c.text);
        EXPECT_EQ(list.TextAt(0).toString(), QStringLiteral("first"));

        // Makes objects for the whole list and not only for this token, so the neighbours are read
        // again to see that their texts came across.
        CPBNToken* token = list[1];
        EXPECT_FALSE(list.IsCompact());
        EXPECT_EQ(token->m_strText, c.text);
        EXPECT_EQ(list[0]->m_strText, QStringLiteral("first"));
        EXPECT_EQ(list[2]->m_strText, QStringLiteral("HK"));
        token->m_strNoteRef = QStringLiteral("1");
        // Plain means that a token has a text and nothing more. The reference ends that for this
        // token, not for the one after it.
        EXPECT_FALSE(list.IsPlainAt(1));
        EXPECT_TRUE(list.IsPlainAt(2));
    }
}

// A common text is shared, not copied, whichever form holds it.
TEST(PBNTokenList, CommonTextsAreShared)
{
    // The index is looked up by exact text, upper and lower case included, and -1 means that the
    // text is not a common one. An empty text is not common either.
    const int index = CommonTokenIndex(u"NT");
    ASSERT_GE(index, 0);
    EXPECT_EQ(CommonTokenText(index), QStringLiteral("NT"));
    EXPECT_EQ(CommonTokenIndex(u"nt"), -1);
    EXPECT_EQ(CommonTokenIndex(u"NTX"), -1);
    EXPECT_EQ(CommonTokenIndex(u""), -1);
    for (const char16_t* text : {u"C2", u"SA", u"7NT", u"Pass", u"AP", u"XX", u"N", u"NS", u"0", u"13", u"+", u"*"})
        EXPECT_EQ(CommonTokenText(CommonTokenIndex(text)), QString::fromUtf16(text));
    // Every card, bid and score-table cell, and texts near them that are not
    // common.
    QStringList common;
    // Builds the 52 cards as suit and rank, and below the 35 bids as level and strain, so a gap in
    // the table shows up by name.
    for (QChar suit : QStringView(u"SHDC"))
        for (QChar rank : QStringView(u"23456789TJQKA"))
            common << QString(suit) + rank;
    for (QChar level : QStringView(u"1234567"))
        for (const char16_t* strain : {u"C", u"D", u"H", u"S", u"NT"})
            common << QString(level) + QString::fromUtf16(strain);
    for (const char16_t* text : {u"X", u"-", u"E", u"W", u"EW", u"C", u"D", u"H", u"S"})
        common << QString::fromUtf16(text);
    for (int tricks = 0; tricks <= 13; ++tricks)
        common << QString::number(tricks);
    for (const QString& text : common)
        EXPECT_EQ(CommonTokenText(CommonTokenIndex(text)), text) << text.toStdString();
    // Near misses: one past the highest trick count or level, a card with its rank out of range,
    // other letter case, a letter too many, a blank inside and a letter outside ASCII. A lookup
    // that checks only part of a text would accept some of them.
    for (const char16_t* text : {u"14", u"8NT", u"S1", u"PASS", u"XXX", u"NTT", u"N S", u"Se", u"\u00c5"})
        EXPECT_EQ(CommonTokenIndex(text), -1) << QString::fromUtf16(text).toStdString();

    CPBNTokenList list;
    list.AppendText(QStringLiteral("NT"));
    // Compares addresses: both the compact list and the token object point at the characters of
    // the one common text instead of a copy.
    EXPECT_EQ(static_cast<const void*>(list.TextAt(0).data()), static_cast<const void*>(CommonTokenText(index).constData()));
    EXPECT_EQ(list[0]->m_strText.constData(), CommonTokenText(index).constData());
}

// Handles taken from a compact list stay valid as it grows to 10,000
// tokens, including past the pool's limit, where later texts no longer fit
// an entry; a compact list that outgrows its pool becomes objects and keeps
// every text.
TEST(PBNTokenList, HandlesAndTextsSurviveGrowthPastThePool)
{
    const QString chunk(1000, QLatin1Char('c'));
    CPBNTokenList list;
    for (int k = 0; k < 2500; ++k)
        list.AppendText(chunk + QString::number(k));
    // The list had to leave the compact form on the way, at a text short enough for an entry, so
    // it is the total and not the single text that no longer fits.
    EXPECT_FALSE(list.IsCompact());   // 2.5 million characters do not fit one pool
    ASSERT_EQ(list.size(), 2500u);
    for (std::size_t k = 0; k < list.size(); k += 499)
        EXPECT_EQ(list.TextAt(k).toString(), chunk + QString::number(k));

    CPBNTokenList small;
    small.AppendText(QStringLiteral("one"));
    small.AppendText(QStringLiteral("2"));
    CPBNToken* held = small[0];
    held->m_strCommentary = QStringLiteral("kept");
    for (int k = 0; k < 10000; ++k)
        small.AppendText(QString::number(k));
    EXPECT_EQ(small[0], held);
    EXPECT_EQ(held->m_strText, QStringLiteral("one"));
    EXPECT_EQ(held->m_strCommentary, QStringLiteral("kept"));
    // Two texts came first, so the last number, 9999, is at index 10,001.
    EXPECT_EQ(small.TextAt(10001).toString(), QStringLiteral("9999"));

    // Removing from a compact list moves the later tokens down.
    CPBNTokenList compact;
    for (int k = 0; k < 40; ++k)
        compact.AppendText(QString::number(k * 7));
    // Removes indices 3 to 29, which is 27 of the 40 tokens, and leaves 13. Index 3 then holds
    // what was at 30, and 30 times 7 is 210.
    compact.erase(3, 30);
    ASSERT_TRUE(compact.IsCompact());
    ASSERT_EQ(compact.size(), 13u);
    EXPECT_EQ(compact.TextAt(2).toString(), QStringLiteral("14"));
    EXPECT_EQ(compact.TextAt(3).toString(), QStringLiteral("210"));
    compact.erase(0, 13);
    EXPECT_TRUE(compact.empty());
    compact.AppendText(QStringLiteral("again"));
    EXPECT_EQ(compact.TextAt(0).toString(), QStringLiteral("again"));
}

// Appending texts in one call gives the list AppendText of each in turn
// gives, whatever form the list had and whatever the texts are: common,
// pooled, empty, the longest pooled text, one too long for an entry, past
// the pool's limit. The list keeps copies: the caller's buffer may go.
TEST(PBNTokenList, AppendTextsEqualsAppendingOneByOne)
{
    const QString longest(1023, QLatin1Char('l'));
    const QString tooLong(1024, QLatin1Char('t'));
    const QString chunk(1000, QLatin1Char('c'));
    QStringList pastThePool;
    for (int k = 0; k < 2200; ++k)
        pastThePool << chunk + QString::number(k);
    const struct {
        const char* name;
        QStringList texts;
    } batches[] = {
        {"common and pooled", {QStringLiteral("SA"), QStringLiteral("Berg - Dahl"), QStringLiteral("-"),
                               QString(), QStringLiteral("420"), QString::fromUtf16(u"\u00d8st & Co"), QStringLiteral("7NT")}},
        {"longest pooled", {QStringLiteral("x"), longest, QStringLiteral("13")}},
        {"too long for an entry", {QStringLiteral("x"), tooLong, QStringLiteral("pooled")}},
        {"past the pool", pastThePool},
    };
    const struct {
        const char* name;
        std::initializer_list<const char16_t*> before;
        // Whether the target has already been turned into token objects before the batch arrives.
        bool objects;
    } targets[] = {
        {"empty", {}, false},
        {"compact", {u"first", u"HK"}, false},
        {"objects", {u"first", u"HK"}, true},
    };
    for (const auto& batch : batches) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(batch.name) + " into " + target.name);
            CPBNTokenList expected;
            // Appended with the texts looked up by the list, and with their
            // common indices given by the caller.
            CPBNTokenList lists[2];
            for (const char16_t* text : target.before) {
                expected.AppendText(QString::fromUtf16(text));
                for (CPBNTokenList& list : lists)
                    list.AppendText(QString::fromUtf16(text));
            }
            // Asking for the first token changes the form, and the commentary it gets has to be
            // there for all three lists, so that they start out alike.
            if (target.objects) {
                expected[0]->m_strCommentary = QStringLiteral("note");
                for (CPBNTokenList& list : lists)
                    list[0]->m_strCommentary = QStringLiteral("note");
            }
            {
                // The texts live in a buffer of their own that goes away.
                std::vector<QString> buffer(batch.texts.begin(), batch.texts.end());
                std::vector<QStringView> views(buffer.begin(), buffer.end());
                // One entry for each text, in the same order, with -1 for a text that is not
                // common. The caller may have these at hand, and giving them must lead to the same
                // list as letting it look them up.
                std::vector<int> commons;
                for (const QString& text : buffer) {
                    expected.AppendText(text);
                    commons.push_back(CommonTokenIndex(text));
                }
                lists[0].AppendTexts(views);
                lists[1].AppendTexts(views, commons);
                for (QString& text : buffer)
                    text.fill(QLatin1Char('?'));
            }
            for (CPBNTokenList& list : lists) {
                ASSERT_EQ(list.size(), expected.size());
                // The form has to agree as well as the texts: a batch that does not fit must end
                // the compact form just as single appends would.
                EXPECT_EQ(list.IsCompact(), expected.IsCompact());
                for (std::size_t k = 0; k < list.size(); ++k) {
                    ASSERT_EQ(list.TextAt(k).toString(), expected.TextAt(k).toString()) << k;
                    EXPECT_EQ(list.IsPlainAt(k), expected.IsPlainAt(k)) << k;
                }
                // Appending to it afterwards still works.
                list.AppendText(QStringLiteral("after"));
                EXPECT_EQ(list.TextAt(list.size() - 1).toString(), QStringLiteral("after"));
                EXPECT_EQ(list.TextAt(0).toString(), expected.TextAt(0).toString());
            }
        }
    }
}

// Appending tokens of another list by index copies their texts in the
// given order whatever form either list has; between two compact lists
// both stay compact, and an append past the pool's limit still keeps every
// text.
TEST(PBNTokenList, AppendFromCopiesTextsInEitherForm)
{
    // Fills a list and, if asked to, turns it into objects by giving its first token a commentary.
    const auto fill = [](CPBNTokenList& list, std::initializer_list<const char16_t*> texts, bool objects) {
        for (const char16_t* text : texts)
            list.AppendText(QString::fromUtf16(text));
        if (objects && list.size() > 0)
            list[0]->m_strCommentary = QStringLiteral("note");
    };
    const struct {
        const char* name;
        bool sourceObjects;
        bool targetObjects;
    } cases[] = {
        {"compact into compact", false, false},
        {"compact into objects", false, true},
        {"objects into compact", true, false},
        {"objects into objects", true, true},
    };
    // Out of order and with index 2 twice, since the picks set the order of the appended tokens
    // and may name one more than once.
    const std::size_t picks[] = {4, 0, 2, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNTokenList source;
        fill(source, {u"A", u"Berg - Dahl", u"-", u"\u00d8st & Co", u"420"}, c.sourceObjects);
        CPBNTokenList target;
        fill(target, {u"x", u"SA"}, c.targetObjects);
        target.AppendFrom(source, picks);
        ASSERT_EQ(target.size(), 6u);
        const QStringList expected = {QStringLiteral("x"), QStringLiteral("SA"), QStringLiteral("420"),
                                      QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("-")};
        for (std::size_t k = 0; k < target.size(); ++k)
            EXPECT_EQ(target.TextAt(k).toString(), expected[qsizetype(k)]) << k;
        // Asked before the target is indexed below, which would change its form. The target stays
        // compact only if both lists were, and the source keeps the form it had.
        EXPECT_EQ(target.IsCompact(), !c.sourceObjects && !c.targetObjects);
        EXPECT_EQ(source.IsCompact(), !c.sourceObjects);
        // The source is unchanged; a token's other parts go with it.
        EXPECT_EQ(source.TextAt(3).toString(), QString::fromUtf16(u"\u00d8st & Co"));
        if (c.sourceObjects) {
            // Index 3 of the target holds "A": two tokens were there before, and the second pick
            // is source index 0, the one with the commentary.
            EXPECT_EQ(target[3]->m_strCommentary, QStringLiteral("note"));
        }
    }

    // A list appended to itself; and past the pool's limit.
    CPBNTokenList self;
    fill(self, {u"one", u"two"}, false);
    const std::size_t both[] = {1, 0};
    // Source and target are the same list, so the indices have to mean the tokens as they were
    // before the call, even if the storage grows while it runs.
    self.AppendFrom(self, both);
    ASSERT_EQ(self.size(), 4u);
    EXPECT_EQ(self.TextAt(2).toString(), QStringLiteral("two"));
    EXPECT_EQ(self.TextAt(3).toString(), QStringLiteral("one"));

    const QString chunk(1000, QLatin1Char('c'));
    CPBNTokenList big;
    // About 1.5 million characters still fit the pool. Appending the list to a copy of itself asks
    // for about 3 million, so the pool runs out in the middle of AppendFrom.
    for (int k = 0; k < 1500; ++k)
        big.AppendText(chunk + QString::number(k % 10));
    ASSERT_TRUE(big.IsCompact());
    std::vector<std::size_t> all(big.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = k;
    CPBNTokenList grown = big;
    grown.AppendFrom(big, all);
    ASSERT_EQ(grown.size(), 3000u);
    EXPECT_FALSE(grown.IsCompact());
    for (std::size_t k = 0; k < grown.size(); k += 97)
        EXPECT_EQ(grown.TextAt(k).toString(), chunk + QString::number(int(k % 1500) % 10)) << k;
}

// Tokens that carry a suffix, a note reference, annotations, commentary or
// flags keep a list compact, read the same through every accessor, and go
// with their tokens through copying, removing, appending from another list
// and the turn into token objects, which keeps every part.
TEST(PBNTokenList, ExtrasStayCompactAndGoWithTheirTokens)
{
    // A note reference far longer than a real one, to see that its length does not drive the list
    // out of its compact form.
    const QString longRef(300, QLatin1Char('r'));
    // Each part appears alone and together with others. "4S" has flags without a commentary, which
    // must still count as an extra, and the commentary of "X" keeps its blank and return, as the
    // list stores what it gets and trims nothing.
    const struct {
        const char16_t* text;
        const char16_t* suffix;
        QString noteRef;
        std::vector<std::int32_t> nags;
        const char16_t* commentary;
        std::uint32_t flags;
    } rows[] = {
        {u"1C", u"", QString(), {}, u"", 0},
        {u"1H", u"!", QStringLiteral("1"), {1}, u"", 0},
        {u"Pass", u"", QStringLiteral("14"), {}, u"", 0},
        {u"2NT", u"?!", QString(), {6, 20, 3}, u"", 0},
        {u"X", u"", QString(), {}, u"why \r", TF_LINE_COMMENT},
        {u"odd", u"!!", longRef, {3, 140}, u"{braced}", 0},
        {u"3S", u"", QString(), {}, u"", 0},
        {u"4S", u"", QString(), {}, u"", TF_LINE_COMMENT},
    };
    CPBNTokenList list;
    std::vector<CPBNToken> expected;
    for (const auto& row : rows) {
        const std::size_t k = list.size();
        list.AppendText(QString::fromUtf16(row.text));
        CPBNToken token;
        token.m_strText = QString::fromUtf16(row.text);
        token.m_strSuffix = QString::fromUtf16(row.suffix);
        token.m_strNoteRef = row.noteRef;
        token.m_nags = row.nags;
        token.m_strCommentary = QString::fromUtf16(row.commentary);
        token.m_dwFlags = row.flags;
        // The setters are called just for the parts a row has, so that a token without extras is
        // one that no setter has touched.
        if (!token.m_strSuffix.isEmpty())
            list.SetSuffixAt(k, token.m_strSuffix);
        if (!row.noteRef.isEmpty())
            list.SetNoteRefAt(k, row.noteRef);
        for (std::int32_t nag : row.nags)
            list.AddNagAt(k, nag);
        if (!token.m_strCommentary.isEmpty() || row.flags != 0)
            list.SetCommentaryAt(k, token.m_strCommentary, row.flags);
        expected.push_back(token);
    }
    // Reads one token through each accessor and again as a whole token, and compares it with the
    // one built by hand. None of these calls changes the form of the list.
    const auto matches = [](const CPBNTokenList& tokens, std::size_t k, const CPBNToken& token) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tokens.TextAt(k).toString(), token.m_strText);
        EXPECT_EQ(tokens.SuffixAt(k).toString(), token.m_strSuffix.Text());
        EXPECT_EQ(tokens.NoteRefAt(k).toString(), token.m_strNoteRef.Text());
        EXPECT_EQ(tokens.CommentaryAt(k), token.m_strCommentary.Text());
        EXPECT_EQ(tokens.FlagsAt(k), token.m_dwFlags);
        const auto nags = tokens.NagsAt(k);
        EXPECT_EQ(std::vector<std::int32_t>(nags.begin(), nags.end()), token.m_nags);
        const CPBNToken made = tokens.TokenAt(k);
        EXPECT_TRUE(made == token);
        // The suffix needs a check of its own, because comparing two tokens leaves it out.
        EXPECT_EQ(made.m_strSuffix, token.m_strSuffix);
        const bool plain = token.m_strSuffix.isEmpty() && token.m_strNoteRef.isEmpty() && token.m_nags.empty()
            && token.m_strCommentary.isEmpty() && token.m_dwFlags == 0;
        EXPECT_EQ(tokens.IsPlainAt(k), plain);
    };
    ASSERT_TRUE(list.IsCompact());
    for (std::size_t k = 0; k < list.size(); ++k)
        matches(list, k, expected[k]);

    // A copy is separate; removing tokens takes their extras and moves the
    // later ones down with their tokens.
    CPBNTokenList copy = list;
    // Removes the tokens at 1, 2 and 3, so from index 1 on the copy matches the expected tokens
    // three places further on. Extras left at their old places would show up on the wrong tokens.
    copy.erase(1, 4);
    ASSERT_TRUE(copy.IsCompact());
    ASSERT_EQ(copy.size(), expected.size() - 3);
    matches(copy, 0, expected[0]);
    for (std::size_t k = 1; k < copy.size(); ++k)
        matches(copy, k, expected[k + 3]);
    matches(list, 2, expected[2]);

    // Appended from the list, by index, into a compact list.
    CPBNTokenList picked;
    picked.AppendText(QStringLiteral("first"));
    const std::size_t picks[] = {5, 1, 0, 3};
    picked.AppendFrom(list, picks);
    ASSERT_TRUE(picked.IsCompact());
    for (std::size_t p = 0; p < std::size(picks); ++p)
        matches(picked, p + 1, expected[picks[p]]);

    // Sorting annotations in place, in either form.
    CPBNTokenList sorted = list;
    // Token 3 is "2NT" with its annotations added as 6, 20, 3. Until this call the list keeps the
    // order in which they came.
    sorted.SortNagsAt(3);
    EXPECT_EQ(std::vector<std::int32_t>(sorted.NagsAt(3).begin(), sorted.NagsAt(3).end()),
              (std::vector<std::int32_t>{3, 6, 20}));

    // Token objects keep every part, and a handle stays good while the
    // list grows.
    CPBNToken* held = list[5];
    EXPECT_FALSE(list.IsCompact());
    for (std::size_t k = 0; k < list.size(); ++k) {
        matches(list, k, expected[k]);
        EXPECT_EQ(list[k]->m_strSuffix, expected[k].m_strSuffix);
    }
    // From here on the list consists of objects. Growing by 5,000 tokens, each with a reference,
    // must not move the one that is held.
    for (int k = 0; k < 5000; ++k) {
        list.AppendText(QStringLiteral("C2"));
        list.SetNoteRefAt(list.size() - 1, QString::number(k));
    }
    EXPECT_EQ(list[5], held);
    matches(list, 5, expected[5]);
    EXPECT_EQ(list.NoteRefAt(list.size() - 1).toString(), QStringLiteral("4999"));
}

// A list of common texts only holds them narrower than one that pools any
// text; whatever the order in which common texts, pooled texts and pooled
// suffixes or note references arrive, and through removing, copying and
// appending from another list, every text reads back as appended.
TEST(PBNTokenList, TextsReadBackAcrossEntryWidths)
{
    // Four seats with five strains each give 20 groups of three texts, 60 tokens in all. The trick
    // counts are the list's length modulo 14, so they stay within 0 to 13 and each text is a
    // common one.
    QStringList table;   // a double-dummy table: seats, strains, trick counts
    for (const char16_t* seat : {u"N", u"E", u"S", u"W"})
        for (const char16_t* strain : {u"S", u"H", u"D", u"C", u"NT"})
            table << QString::fromUtf16(seat) << QString::fromUtf16(strain) << QString::number(table.size() % 14);
    const auto views = [](const QStringList& texts) {
        return std::vector<QStringView>(texts.begin(), texts.end());
    };
    const struct {
        const char* name;
        QStringList before;     // appended one by one
        bool tableAtOnce;       // then the table in one call, else one by one
        QStringList after;
        // The suffix and the reference used here are not common texts, so they need the pool even
        // while all of the token texts are common.
        int suffixAt;           // a pooled suffix and note reference on this token, -1 none
    } cases[] = {
        {"common only", {}, true, {}, -1},
        {"common, then pooled", {}, true, {QStringLiteral("Berg"), QStringLiteral("7")}, -1},
        {"pooled, then common", {QStringLiteral("\"120\"")}, true, {}, -1},
        {"common one by one, then pooled", {QStringLiteral("SA")}, false, {QString::fromUtf16(u"\u00d8st")}, -1},
        {"pooled suffix among common texts", {}, true, {QStringLiteral("1C")}, 3},
        {"pooled suffix, then pooled text", {}, false, {QStringLiteral("-90"), QStringLiteral("XX")}, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        CPBNTokenList list;
        for (const QString& text : c.before)
            list.AppendText(text);
        expected << c.before;
        if (c.tableAtOnce) {
            list.AppendTexts(views(table));
        } else {
            for (const QString& text : table)
                list.AppendText(text);
        }
        expected << table;
        if (c.suffixAt >= 0) {
            list.SetSuffixAt(std::size_t(c.suffixAt), u"?!x");
            list.SetNoteRefAt(std::size_t(c.suffixAt), u"note 12");
        }
        for (const QString& text : c.after)
            list.AppendText(text);
        expected << c.after;
        ASSERT_TRUE(list.IsCompact());
        // Compares a list with the expected texts and allows one token that is not plain, whose
        // suffix and reference must still be there. With -1 each token has to be plain.
        const auto check = [&](const CPBNTokenList& tokens, const QStringList& texts, int noted) {
            ASSERT_EQ(tokens.size(), std::size_t(texts.size()));
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                EXPECT_EQ(tokens.TextAt(k).toString(), texts[qsizetype(k)]) << k;
                EXPECT_EQ(tokens.IsPlainAt(k), int(k) != noted) << k;
            }
            if (noted >= 0) {
                EXPECT_EQ(tokens.SuffixAt(std::size_t(noted)).toString(), QStringLiteral("?!x"));
                EXPECT_EQ(tokens.NoteRefAt(std::size_t(noted)).toString(), QStringLiteral("note 12"));
            }
        };
        const int noted = c.suffixAt >= 0 ? c.suffixAt + int(c.before.size()) : -1;
        check(list, expected, noted);

        // A copy reads the same; removing the first tokens moves the rest
        // down with their parts.
        CPBNTokenList copy = list;
        check(copy, expected, noted);
        copy.erase(0, 2);
        // Two tokens are gone from the front, so the annotated one moves down by two, from 3 to 1
        // or from 59 to 57.
        check(copy, expected.mid(2), noted >= 2 ? noted - 2 : -1);

        // Appending by index, between lists of either width.
        std::vector<std::size_t> all(list.size());
        for (std::size_t k = 0; k < all.size(); ++k)
            all[k] = k;
        // One target starts with a common text and the other with a pooled one, so that both kinds
        // of list receive the tokens. The annotated token ends up one place later because of that
        // first text.
        for (const QString& into : {QStringLiteral("N"), QStringLiteral("pooled")}) {
            CPBNTokenList target;
            target.AppendText(into);
            target.AppendFrom(list, all);
            ASSERT_TRUE(target.IsCompact());
            check(target, QStringList{into} + expected, noted >= 0 ? noted + 1 : -1);
            target.AppendText(QStringLiteral("last one"));
            EXPECT_EQ(target.TextAt(target.size() - 1).toString(), QStringLiteral("last one"));
            EXPECT_EQ(target.TextAt(0).toString(), into);
        }

        // The token objects made from the list hold the same texts.
        for (std::size_t k = 0; k < list.size(); ++k)
            EXPECT_EQ(list[k]->m_strText, expected[qsizetype(k)]) << k;
        EXPECT_FALSE(list.IsCompact());
    }
}

// A section of 10,000 tokens, each with a note reference and some with a
// suffix, annotations or commentary, stays compact while it is made,
// checked and written, and writes the same text as its token objects.
TEST(PBNGame, TenThousandAnnotatedTokensStayCompact)
{
    CPBNGame game;
    game.SetTag(TAG_PLAY, QStringLiteral("W"));
    constexpr int kCount = 10000;
    for (int k = 0; k < kCount; ++k) {
        // Each seventh token gets a text of its own and the others a common one, so that the
        // section mixes both kinds.
        game.AddToken(TAG_PLAY, k % 7 == 6 ? QStringLiteral("odd%1").arg(k) : QStringLiteral("SA"));
        ASSERT_TRUE(game.SetLastTokenNoteRef(TAG_PLAY, QString::number(k + 1)));
        if (k % 3 == 0) {
            // The symbol and its annotation number are set in one call, and the formatted text at
            // the end shows it as $12.
            ASSERT_TRUE(game.SetLastTokenSuffix(TAG_PLAY, u"?!", 12));
        }
        if (k % 5 == 0) {
            ASSERT_TRUE(game.AddTokenNag(TAG_PLAY, k, 140 - k % 11));
        }
        if (k % 11 == 0) {
            ASSERT_TRUE(game.AppendTokenCommentary(TAG_PLAY, QStringLiteral("c%1").arg(k), k % 2 == 0));
        }
    }
    // The last token has index 9,999, which 3 divides, so it already has a suffix and a second one
    // is refused. It also has a reference, so the next call is refused too.
    EXPECT_FALSE(game.SetLastTokenSuffix(TAG_PLAY, u"!", 7));
    EXPECT_FALSE(game.SetLastTokenNoteRef(TAG_PLAY, QStringLiteral("1")));
    const CPBNTokenList& tokens = game.GetTagRecord(TAG_PLAY)->m_tokens;
    EXPECT_TRUE(tokens.IsCompact());
    ASSERT_EQ(game.GetTokenCount(TAG_PLAY), kCount);
    // References run from 1 to 10,000, one more than the token index, so 10,000 is the last one
    // found and 10,001 is not used.
    EXPECT_TRUE(game.IsNoteReferenced(kCount, TAG_PLAY));
    EXPECT_FALSE(game.IsNoteReferenced(kCount + 1, TAG_PLAY));
    QString text;
    int note = 0;
    EXPECT_EQ(game.GetTokenWithNote(7777, TAG_PLAY, text, note), TAG_PLAY);
    EXPECT_EQ(note, 7778);
    // Since 9,999 is 909 times 11, this index is 9,999 itself, the last token with a commentary.
    EXPECT_EQ(game.GetTokenCommentary(TAG_PLAY, 9999 - 9999 % 11), QStringLiteral("c%1").arg(9999 - 9999 % 11));

    CPBNTable table;
    ASSERT_TRUE(table.Attach(&game, TAG_PLAY));
    const QString compactText = table.Format(0);
    const QString symbolText = table.Format(CPBNTable::FORMAT_SUFFIX_SYMBOLS);
    // Asked after both texts have been written: formatting has to read through the accessors of
    // the list and must not ask for token objects.
    EXPECT_TRUE(tokens.IsCompact());

    CPBNGame objects;
    objects.Copy(game, false);
    // Made on a copy, so that the same tokens exist in both forms and the two written texts can be
    // compared.
    ASSERT_NE(objects.GetToken(TAG_PLAY, 0, false), nullptr);   // makes the token objects
    EXPECT_FALSE(objects.GetTagRecord(TAG_PLAY)->m_tokens.IsCompact());
    for (int k = 0; k < kCount; k += 997)
        EXPECT_TRUE(*objects.GetToken(TAG_PLAY, k) == tokens.TokenAt(std::size_t(k))) << k;
    CPBNTable objectTable;
    ASSERT_TRUE(objectTable.Attach(&objects, TAG_PLAY));
    EXPECT_EQ(objectTable.Format(0), compactText);
    EXPECT_EQ(objectTable.Format(CPBNTable::FORMAT_SUFFIX_SYMBOLS), symbolText);
    // The token at index 9,990. Its text is "SA", as 9,990 modulo 7 is 1; its reference is 9,991;
    // 3 divides it, which gives $12; and 5 divides it, which gives 140 minus 9,990 modulo 11, or
    // 138.
    EXPECT_TRUE(compactText.contains(QStringLiteral("SA =9991= $12 $138")));
}

// A tag value is held in place up to its short length and as a string or a
// held text beyond it; whatever the form, it reads back as stored, through
// every change from one form to the other, copies and moves, and a value
// made from a view of itself.
TEST(TagValue, HoldsEveryLengthInEitherForm)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("7"),
        QStringLiteral("2024.01.01"),
        QStringLiteral("12345678901"),                       // the longest held in place
        QStringLiteral("123456789012"),                      // one unit more
        QStringLiteral("Ren\u00E9 \U0001F0A1 \u2660"),       // non-ASCII, a surrogate pair
        QStringLiteral("Hazlemere Trophy, second session"),
    };
    // The ways a value receives its text: assigned as a string, held from characters alone, or
    // held inside a longer text that is passed along as their owner.
    enum { kAssigned, kHeldCopy, kHeldInText };
    for (const int how : {kAssigned, kHeldCopy, kHeldInText}) {
        for (const QString& first : texts) {
            for (const QString& second : texts) {
                CTagValue value;
                // A kept text that the value's characters may lie in; it goes
                // before the value is read again.
                auto kept = std::make_unique<QString>(QStringLiteral("[Event \"") + first + QStringLiteral("\"]"));
                // The opening bracket, the word Event, a blank and the quote take eight
                // characters, so the value starts at offset 8.
                const QStringView inKept = QStringView(*kept).sliced(8, first.size());
                if (how == kAssigned)
                    value = first;
                else
                    value.Hold(how == kHeldCopy ? QStringView(first) : inKept,
                               how == kHeldInText ? kept.get() : nullptr);
                // The longer text is let go before the value is read. A value that only pointed
                // into it would now read freed memory.
                kept.reset();
                ASSERT_EQ(value, first) << first.toStdString();
                // Up to eleven units the value is kept in place however it arrived, so a short
                // text is never reported as held.
                EXPECT_EQ(value.IsShort(), first.size() <= CTagValue::kShortLength) << first.toStdString();
                EXPECT_EQ(value.IsHeld(), how != kAssigned && !value.IsShort()) << first.toStdString();
                EXPECT_EQ(value.toString(), first);
                const CTagValue copyOfFirst(value);
                EXPECT_EQ(copyOfFirst.toString(), first);
                value = QStringView(second);
                ASSERT_EQ(value.toString(), second) << first.toStdString() << " then " << second.toStdString();
                EXPECT_EQ(value.size(), second.size());
                EXPECT_EQ(value.isEmpty(), second.isEmpty());

                CTagValue copy(value);
                EXPECT_EQ(copy, value);
                CTagValue assigned;
                // Gives the target a text first, so that the assignment after it has to replace
                // one form with another and not just fill an empty value.
                assigned = first;
                assigned = copy;
                EXPECT_EQ(assigned, second);
                CTagValue moved(std::move(copy));
                EXPECT_EQ(moved, second);
                EXPECT_TRUE(copy.isEmpty());
                assigned = std::move(moved);
                EXPECT_EQ(assigned.View(), QStringView(second));

                // A view of the value itself, taken before it changes.
                value = value.View().sliced(std::min<qsizetype>(1, value.size()));
                EXPECT_EQ(value, QStringView(second).sliced(std::min<qsizetype>(1, second.size())));
                value.clear();
                EXPECT_TRUE(value.isEmpty() && value.IsShort());
            }
        }
    }
}

// A long value shares the string it was given; the board copies, clears and
// reads values of both forms alike.
TEST(TagValue, LongValueIsSharedAndBoardsCopyBothForms)
{
    const QString text = QStringLiteral("North American Bridge Championships");
    CTagValue value;
    value = text;
    // The same address means that the characters were not copied when the long text was assigned.
    EXPECT_EQ(value.View().data(), text.constData());

    CPBNGame game;
    game.SetTag(TAG_EVENT, text);
    game.SetTag(TAG_BOARD, QStringLiteral("17"));
    CPBNGame copy;
    copy.Copy(game, false);
    EXPECT_EQ(copy.GetTagValue(TAG_EVENT), text);
    EXPECT_EQ(copy.GetTagValue(TAG_BOARD), QStringLiteral("17"));
    EXPECT_EQ(std::as_const(copy).GetTagRecord(TAG_BOARD)->m_strValue, u"17");
    game.Clear();
    EXPECT_TRUE(game.GetTagValue(TAG_EVENT).isEmpty());
    EXPECT_EQ(copy.GetTagValue(TAG_EVENT), text);
}

// A slice of a text shares the characters where they lie in a string,
// outlives that string, and changes apart from it; otherwise it is a copy.
TEST(RareText, SliceSharesTheCharactersOfAStringAndChangesApart)
{
    QString loaded = QString::fromLatin1("[Event \"x\"]\r\n{a long comment}\r\n");
    CRareText inLoaded;
    // The comment starts at offset 14: eleven characters for the tag, two for the line break and
    // one for the brace. It is 14 characters long. Passing the string along names the owner whose
    // characters can be shared.
    inLoaded.Hold(QStringView(loaded).sliced(14, 14), &loaded);
    CRareText assigned(QString::fromLatin1("an assigned text"));
    CRareText following;
    // Held without an owner, so the text keeps characters of its own that belong to no string. A
    // slice of it can only be a copy.
    following.Hold(QStringLiteral("held after its block"));

    struct CCase
    {
        const char* name;
        const CRareText& text;
        qsizetype from, length;
        bool shares;
    };
    const CCase cases[] = {
        {"held in a loaded text, a part", inLoaded, 2, 4, true},
        {"held in a loaded text, all of it", inLoaded, 0, 14, true},
        {"a string of its own, a part", assigned, 3, 8, true},
        {"held after its block", following, 5, 5, false},
    };
    for (const CCase& c : cases) {
        const QStringView part = c.text.View().sliced(c.from, c.length);
        QString slice = c.text.Slice(part);
        EXPECT_EQ(slice, part) << c.name;
        // The address is read through constData, as access that may write would first give the
        // slice its own characters and hide the sharing.
        EXPECT_EQ(slice.constData() == static_cast<const void*>(part.data()), c.shares) << c.name;
        // Changed, the slice is a text of its own: the stored one stays.
        const QString before = c.text.View().toString();
        // The first change separates the slice from the text it shares with. If it did not, the
        // "!" and the "#" would be written into the stored text.
        slice.append(u'!');
        slice[0] = u'#';
        EXPECT_EQ(slice, u'#' + part.sliced(1).toString() + u'!') << c.name;
        EXPECT_EQ(c.text.View(), before) << c.name;
    }

    // A slice keeps the characters when everything else lets them go, and
    // grows in place from there.
    QString kept = inLoaded.Slice(inLoaded.View().sliced(2, 4));
    // Drops the loaded string and the text held in it, so that the slice alone keeps the
    // characters alive.
    loaded = QString();
    inLoaded.clear();
    EXPECT_EQ(kept, u"long");
    kept.append(QStringLiteral(" and more than the rest of the loaded text"));
    EXPECT_EQ(kept, QStringLiteral("long and more than the rest of the loaded text"));

    // A string that owns no characters is never shared.
    static const char16_t kRaw[] = u"raw text";
    // Such a string only refers to the array and does not own its characters. A slice sharing them
    // could outlive the array, so it has to be copied.
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(kRaw), 8);
    const QString copied = SharedSlice(raw, QStringView(raw).sliced(4));
    EXPECT_EQ(copied, u"text");
    EXPECT_NE(copied.constData(), raw.constData() + 4);
}

// A splice gives what a replace would, near the start, near the end, as
// it grows and shrinks the text, many times over; a copy taken before it
// keeps the text it had.
TEST(RareText, SpliceGivesWhatAReplaceGives)
{
    struct Case
    {
        const char* name;
        // Places near the end are counted from the end because the text changes length all the
        // time: one round of the eight cases makes it two characters shorter.
        qsizetype at;           // from the start; negative: from the end
        qsizetype removed;
        const char16_t* inserted;
    };
    const Case cases[] = {
        {"a key near the start", 3, 0, u"x"},
        {"a key at the very start", 0, 0, u"y"},
        {"a deletion near the start", 5, 2, u""},
        {"a longer text in place of a shorter near the start", 7, 1, u"abc\r\n"},
        {"a shorter text in place of a longer near the start", 2, 6, u"q"},
        {"a key near the end", -3, 0, u"z"},
        {"a deletion at the very end", -2, 2, u""},
        {"the same length", 10, 3, u"XYZ"},
    };
    QString text;
    // Two thousand lines give a text long enough for a place near the start and one near the end
    // to lie far apart.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 of the commentary\r\n").arg(i);
    CRareText rare(text);
    QString expected = text;
    for (int round = 0; round < 300; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Now and then a string shares the text's characters.
            const QString before = round % 7 == 0 ? rare.Text() : QString();
            const QString previous = expected;
            // Worked out before the replacement, as a place counted from the end would move once
            // the length has changed.
            const qsizetype at = c.at >= 0 ? c.at : expected.size() + c.at;
            const QString inserted = QString::fromUtf16(c.inserted);
            expected.replace(at, c.removed, inserted);
            rare.Splice(at, c.removed, inserted);
            ASSERT_EQ(rare.View(), QStringView(expected));
            // A string shared before the splice kept its characters.
            if (round % 7 == 0) {
                EXPECT_EQ(before, previous);
            }
        }
    }
    // Removes all characters and inserts none, so a splice over the whole text must leave it
    // empty.
    rare.Splice(0, rare.size(), u"");
    EXPECT_TRUE(rare.isEmpty());
}

// A held text reads in place, makes its string once (also when several
// threads ask at once), and copies, joins and assigns as any text.
TEST(RareText, HeldTextMakesItsStringOnceAndBehavesAsAnyText)
{
    const QString line = QStringLiteral("The \\S lead was ducked\r\nand the \\H ace won");
    CRareText held;
    held.Hold(line);
    EXPECT_EQ(held.View(), QStringView(line));
    // Held without an owner, so the characters were copied, and the value does not depend on the
    // string it came from.
    EXPECT_NE(held.View().data(), line.constData());
    EXPECT_EQ(held.size(), line.size());

    // Copied before its string is made: a held copy of its own.
    const CRareText copy = held;
    EXPECT_EQ(copy, held);
    EXPECT_NE(copy.View().utf16(), held.View().utf16());

    // Each thread writes to a slot of its own, and the slots are read only after all threads have
    // been joined, so the test adds no race to the one it provokes. Eight equal addresses show
    // that one string was made and kept for all.
    std::array<const QString*, 8> made {};
    std::vector<std::thread> askers;
    for (std::size_t t = 0; t < made.size(); ++t)
        askers.emplace_back([&, t] { made[t] = &held.Text(); });
    for (std::thread& asker : askers)
        asker.join();
    for (const QString* text : made) {
        EXPECT_EQ(text, made[0]);
        EXPECT_EQ(*text, line);
    }
    // Copied once made: the string is shared.
    const CRareText shared = held;
    EXPECT_EQ(shared.Text().constData(), held.Text().constData());

    // Joining keeps a held text held; its own text and a view of itself may
    // be given back to it.
    CRareText joined = copy;
    joined += QStringLiteral(".");
    EXPECT_EQ(joined.Text(), line + u'.');
    // Source and target are the same text, so the old characters may be dropped only after the new
    // ones are secured. The two calls further down do the same with views, first shortening the
    // text to "The " and then doubling it.
    joined = joined.Text();
    EXPECT_EQ(joined.Text(), line + u'.');
    joined.Hold(joined.View().first(4));
    EXPECT_EQ(joined.Text(), QStringLiteral("The "));
    joined += joined.View();
    EXPECT_EQ(joined.Text(), QStringLiteral("The The "));

    // Held where it lies in a text that owns its characters: shared with
    // it, and kept by the held text when the text's owner lets it go; a
    // copy shares it too. Characters of a text that owns none are copied.
    QString loaded = QString::fromLatin1("[Event \"x\"]\r\n{a comment}\r\n");
    CRareText inLoaded;
    // The comment starts after thirteen characters of tag and line break and one brace, hence 14,
    // and is nine characters long.
    inLoaded.Hold(QStringView(loaded).sliced(14, 9), &loaded);
    EXPECT_EQ(inLoaded.View().data(), loaded.constData() + 14);
    const CRareText copyInLoaded = inLoaded;
    EXPECT_EQ(copyInLoaded.View().data(), inLoaded.View().data());
    // The loaded string lets go of its characters. Both held texts must keep them alive between
    // them, although neither made a copy.
    loaded = QString();
    EXPECT_EQ(inLoaded.View(), u"a comment");
    EXPECT_EQ(copyInLoaded.Text(), QStringLiteral("a comment"));
    static const char16_t kRaw[] = u"raw text";
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(kRaw), 8);
    CRareText fromRaw;
    // An owner is named, but it does not own its characters either, so sharing them would not keep
    // them alive and they are copied.
    fromRaw.Hold(raw, &raw);
    EXPECT_NE(fromRaw.View().data(), raw.constData());
    EXPECT_EQ(fromRaw, raw);

    // After the move the source is empty and can be used again, and the target has the whole text.
    CRareText moved = std::move(joined);
    EXPECT_TRUE(joined.isEmpty());
    EXPECT_EQ(moved, u"The The ");
    // Holding an empty view clears the text, and Text still gives a valid empty string afterwards.
    moved.Hold(QStringView());
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(moved.Text().isEmpty());
}
