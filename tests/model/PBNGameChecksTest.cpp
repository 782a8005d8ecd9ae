/*
 * Runs the checks of a CPBNGame board and compares the report they fill with the exact messages
 * expected. Most tests work from a table of cases: Build turns a short description into a board
 * around one fixed full deal, a check writes into a CValReport, and ItemsOf and Expected bring
 * both sides into the same tuple form. A case therefore fails on a wrong code, severity, wording
 * or order as well as on a wrong return value. A report gathers entries until RemoveAll, so tests
 * that go on with the same report after messages were written clear it first.
 */
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/ValReport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// North holds the top four of every suit, East the next three or four, and so on.
const char* const kFullDeal = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432";

using Items = std::vector<std::tuple<int, int, QString>>;

// One report entry as a case table spells it. The text is compared in full, so a change of wording
// in the checks has to be repeated in the tables.
struct CMessage
{
    int code;
    // In the tables 3 stands with deals that cannot be split, hold a card twice or give a hand too
    // many cards, 2 with the other errors, a hand that is too short included, and 1 with the
    // information lines.
    int severity;
    const char* text;
};

// Copies the entries in report order without sorting, so comparing the result with Expected also
// tests the order in which the checks ran.
Items ItemsOf(const CValReport& report)
{
    Items items;
    for (const auto& item : report.m_items)
        items.emplace_back(item.m_nCode, item.m_nSeverity, item.m_strText);
    return items;
}

// Builds the same tuples as ItemsOf from the literals of a case. An empty list gives an empty
// vector, which then demands a report without entries.
Items Expected(const std::vector<CMessage>& messages)
{
    Items items;
    for (const CMessage& m : messages)
        items.emplace_back(m.code, m.severity, QString::fromUtf8(m.text));
    return items;
}

// A board described by its tag values, the tokens of its sections and the
// note lines of its sections.
struct CBoardSpec
{
    // Set after the defaults of Build, so an entry for Deal, Dealer or Vulnerable replaces the
    // default one.
    std::vector<std::pair<int, const char*>> tags;
    std::vector<const char*> auction;       // calls from the dealer (North)
    // Null leaves out the Play section, and the cards in play are then ignored.
    const char* playSeat = nullptr;         // first seat of the Play section
    // Four cards make a trick, and a column belongs to a seat, not to the order of play. With
    // playSeat "E" the cards ST S5 S2 SA are those of East, South, West and North; North wins, yet
    // the next four still begin with East's S9 and end with North's SK.
    std::vector<const char*> play;
    std::vector<std::pair<int, const char*>> notes;     // section and note line
    // Note references: section, token index, reference text.
    std::vector<std::tuple<int, int, const char*>> refs;
};

// Fills a fresh game in the order its parts depend on each other: default tags, the tags of the
// case, sections, notes, references, and last the derived state. It returns void because
// ASSERT_TRUE may only stand in such a function.
void Build(CPBNGame& game, const CBoardSpec& spec)
{
    // The defaults make a full deal with dealer North and nobody vulnerable, so a case names just
    // what it changes. The expected scores rely on this: 4S making ten tricks is 420 here and
    // would be 620 for a vulnerable side.
    game.SetTagValue(TAG_DEAL, QString::fromLatin1(kFullDeal), true);
    game.SetTagValue(TAG_DEALER, QStringLiteral("N"), true);
    game.SetTagValue(TAG_VULNERABLE, QStringLiteral("None"), true);
    for (const auto& [tag, value] : spec.tags)
        game.SetTagValue(tag, QString::fromUtf8(value), true);
    // Without calls no Auction section is created at all, so such a board has no declarer that
    // could be taken from the bidding.
    if (!spec.auction.empty()) {
        game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
        for (const char* call : spec.auction)
            game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
    }
    if (spec.playSeat) {
        game.SetTagValue(TAG_PLAY, QString::fromLatin1(spec.playSeat), true);
        for (const char* card : spec.play)
            game.AddToken(TAG_PLAY, QString::fromLatin1(card));
    }
    for (const auto& [section, line] : spec.notes)
        game.AddNoteLine(section, QString::fromUtf8(line));
    // A reference names its token by index within the section, so the auction and play tokens have
    // to be there already.
    for (const auto& [section, token, ref] : spec.refs)
        ASSERT_TRUE(game.SetTokenNoteRef(section, token, QString::fromLatin1(ref)));
    // As the reader leaves a board: contract derived, play parsed.
    game.DeriveContract();
    game.ReparsePlay();
}

// North, the dealer, is first to bid spades for the side and so declares 4S, in agreement with the
// Contract and Declarer tags of the clean board.
const std::vector<const char*> kAuction4S = {"1S", "Pass", "4S", "Pass", "Pass", "Pass"};

} // namespace

// Every board check through Validate: the messages in order with their codes
// and severities, and whether the board passed.
TEST(PBNGameChecks, ValidateMessages)
{
    // One board with the verdict and the full report expected from Validate. In this table a board
    // passes exactly when its message list is empty.
    struct Case
    {
        const char* name;
        CBoardSpec spec;
        bool passed;
        std::vector<CMessage> messages;
    };
    // Scores follow from the contract: 4S not vulnerable with ten tricks is 4 x 30 + 300 = 420 for
    // NS and -420 for EW, and eight tricks are two down, 2 x 50 = 100 lost. With the tricks
    // unknown any result of the contract will do, so 450 for eleven tricks passes while 400 does
    // not. A Result is also held against the play: 1 is too low once the declaring side has won
    // two tricks, and 13 is too high once it has lost one.
    const Case cases[] = {
        {"clean board",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "NS 420"}}, kAuction4S},
         true,
         {}},
        {"no deal at all", {{{TAG_DEAL, ""}}}, true, {}},
        {"deal that does not split",
         {{{TAG_DEAL, "N:AKQ... QJx..."}}},
         false,
         {{101, 3, "Incorrect 'Deal' tag (N:AKQ... QJx...)"}}},
        // A hand too many beside one too few fails the board, not only the report.
        {"fourteen and twelve",
         {{{TAG_DEAL, "N:AKQJ5.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 76.8765.876.765 432.432.5432.432"}}},
         false,
         {{106, 3, "North has 14 cards"}, {106, 2, "South has only 12 cards"}}},
        {"card in two hands",
         {{{TAG_DEAL, "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 A65.8765.876.765 432.432.5432.432"}}},
         false,
         {{107, 3, "Duplicate card: SA is in North and South"}}},
        {"contract not a contract", {{{TAG_CONTRACT, "8S"}}}, false, {{301, 2, "Incorrect 'Contract' tag (8S)"}}},
        {"contract without level", {{{TAG_CONTRACT, "S"}}}, false, {{302, 2, "Incomplete 'Contract' tag (S)"}}},
        {"declarer word", {{{TAG_DECLARER, "North"}}}, false, {{401, 2, "Incorrect 'Declarer' tag (North)"}}},
        {"declarer lower case", {{{TAG_DECLARER, "s"}}}, true, {}},
        {"result too high", {{{TAG_RESULT, "14"}}}, false, {{801, 2, "Incorrect 'Result' tag (14)"}}},
        {"result with trailing text",
         {{{TAG_RESULT, "9 tricks"}}},
         false,
         {{801, 2, "Incorrect 'Result' tag (9 tricks)"}}},
        {"result without declarer",
         {{{TAG_RESULT, "9"}}},
         false,
         {{802, 2, "'Result' tag is 9 but declarer is not known"}}},
        {"result below the tricks won",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "1"}},
          {},
          "E",
          {"ST", "S5", "S2", "SA", "S9", "S6", "S3", "SK"}},
         false,
         {{803, 2, "'Result' tag is 1 but tricks won by NS are 2"},
          {902, 1, "(Information only) Tricks Won NS=2 EW=0"}}},
        {"result above the tricks left",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "W"}, {TAG_RESULT, "13"}}, {}, "N", {"SA", "ST", "S5", "S2"}},
         false,
         {{803, 2, "'Result' tag is 13 but tricks lost by EW are 1"},
          {902, 1, "(Information only) Tricks Won NS=1 EW=0"}}},
        {"score for the other side",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "EW 420"}}},
         false,
         {{823, 2,
           "'Score' tag: Incorrect score (EW 420) for contract '4S N' made 4. Correct score is 'EW -420'."}}},
        {"score for a contract going down",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "8"}, {TAG_SCORE, "NS -50"}}},
         false,
         {{823, 2,
           "'Score' tag: Incorrect score (NS -50) for contract '4S N' down 2. Correct score is 'NS -100'."}}},
        {"score impossible for the contract, tricks unknown",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_SCORE, "NS 400"}}},
         false,
         {{823, 2, "'Score' tag: Incorrect score (NS 400) for contract '4S N'"}}},
        {"score possible for the contract, tricks unknown",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_SCORE, "NS 450 EW -450"}}},
         true,
         {}},
        {"side without score",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "NS"}}},
         false,
         {{824, 2, "'Score' tag: Numeric score value missing"}}},
        {"side named twice",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "NS 420 NS 420"}}},
         false,
         {{821, 2, "'Score' tag: Incorrect token ('NS')"}}},
        {"score, side and score",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "420 ew -420"}}},
         true,
         {}},
        {"tokens without blanks",
         {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "10"}, {TAG_SCORE, "NS+420EW-420"}}},
         true,
         {}},
        {"tokens out of place",
         {{{TAG_SCORE, "NS NS 420 420 EW"}}},
         false,
         {{821, 2, "'Score' tag: Incorrect token ('NS')"},
          {821, 2, "'Score' tag: Incorrect token ('420')"},
          {824, 2, "'Score' tag: Numeric score value missing"}}},
        {"words and lone signs",
         {{{TAG_SCORE, "NS 420 N-S + -x"}}},
         false,
         {{821, 2, "'Score' tag: Incorrect token ('N-S')"},
          {821, 2, "'Score' tag: Incorrect token ('+')"},
          {821, 2, "'Score' tag: Incorrect token ('-x')"}}},
        {"score no contract gives", {{{TAG_SCORE, "NS 425"}}}, false, {{822, 2, "'Score' tag: Incorrect score (NS 425)"}}},
        {"zero score", {{{TAG_SCORE, "NS 0"}}}, true, {}},
        {"huge score saturates",
         {{{TAG_SCORE, "99999999999999999999"}}},
         false,
         {{822, 2, "'Score' tag: Incorrect score (99999999999999999999)"}}},
        // Without a Declarer the auction names the declarer: East, whose
        // side the bare 420 belongs to.
        {"bare score for the auction's declarer",
         {{{TAG_CONTRACT, "4S"}, {TAG_RESULT, "10"}, {TAG_SCORE, "420"}},
          {"Pass", "1S", "Pass", "4S", "Pass", "Pass", "Pass"}},
         true,
         {}},
        {"bare score wrong for the auction's declarer",
         {{{TAG_CONTRACT, "4S"}, {TAG_RESULT, "10"}, {TAG_SCORE, "-420"}},
          {"Pass", "1S", "Pass", "4S", "Pass", "Pass", "Pass"}},
         false,
         {{823, 2,
           "'Score' tag: Incorrect score (-420) for contract '4S E' made 4. Correct score is 'EW +420'."},
          {901, 1, "(Information only) Contract=4S by E"}}},
        // Nobody named: a bare score is NS's.
        {"bare score without any declarer", {{{TAG_SCORE, "-420"}}}, true, {}},
        {"optimum score differs",
         {{{TAG_DOUBLEDUMMYTRICKS, "6a6666a6666666666666"}, {TAG_OPTIMUMSCORE, "NS 400"}}},
         false,
         {{825, 2, "'OptimumScore' tag: Tag value 'NS 400' differs from computed value 'NS 420'"}}},
        {"optimum score from the other side",
         {{{TAG_DOUBLEDUMMYTRICKS, "6a6666a6666666666666"}, {TAG_OPTIMUMSCORE, "EW -420"}}},
         true,
         {}},
        {"optimum score that does not read",
         {{{TAG_DOUBLEDUMMYTRICKS, "6a6666a6666666666666"}, {TAG_OPTIMUMSCORE, "ns 420"}}},
         false,
         {{825, 2, "'OptimumScore' tag: Tag value 'ns 420' differs from computed value 'NS 420'"}}},
        // Without a double-dummy table there is no par to compare with.
        {"optimum score without table", {{{TAG_OPTIMUMSCORE, "NS 400"}}}, true, {}},
        {"information lines last",
         {{{TAG_CONTRACT, "4SX"}, {TAG_DECLARER, "N"}, {TAG_RESULT, "14"}},
          {"1S", "X", "4S", "X", "Pass", "Pass", "Pass"},
          "E",
          {"ST", "S5", "S2", "SA"}},
         false,
         {{801, 2, "Incorrect 'Result' tag (14)"},
          {901, 1, "(Information only) Contract=4Sx by N"},
          {902, 1, "(Information only) Tricks Won NS=1 EW=0"}}},
        {"several steps fail",
         {{{TAG_CONTRACT, "9NT"}, {TAG_DECLARER, "Q"}, {TAG_RESULT, "x"}, {TAG_SCORE, "xx"}}},
         false,
         {{301, 2, "Incorrect 'Contract' tag (9NT)"},
          {401, 2, "Incorrect 'Declarer' tag (Q)"},
          {801, 2, "Incorrect 'Result' tag (x)"},
          {821, 2, "'Score' tag: Incorrect token ('xx')"}}},
    };
    // Each case gets its own game and report, so no tag or message carries over to the next one.
    // The trace puts the name of the case into a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        Build(game, c.spec);
        // This report dies at the end of the loop body while the play state belongs to the game,
        // so Validate must not leave a pointer to it behind; the last check of the loop tests
        // that.
        CValReport report;
        // The second argument tells whether a partial deal is allowed. With false a short hand
        // counts as an error, as in the case where South has only 12 cards.
        EXPECT_EQ(game.Validate(report, false), c.passed);
        EXPECT_EQ(ItemsOf(report), Expected(c.messages));
        // The report is detached from the play state afterwards.
        EXPECT_EQ(game.GetPlayState()->m_pReport, nullptr);
    }
}

// Validation reads the tags and leaves them as they are, an OptimumScore
// that cannot be checked included.
TEST(PBNGameChecks, ValidateKeepsTags)
{
    CPBNGame game;
    // There is no double-dummy table here, so the OptimumScore has no par to be compared with, and
    // 425 is a score that no contract gives.
    Build(game, {{{TAG_OPTIMUMSCORE, "NS 400"}, {TAG_SCORE, "NS 425"}}});
    CValReport report;
    // The Score alone makes the board fail, since an OptimumScore without a table is passed over.
    EXPECT_FALSE(game.Validate(report, false));
    EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 400"));
    EXPECT_EQ(game.GetTagValue(TAG_SCORE), QStringLiteral("NS 425"));

    // A partial deal passes when it is allowed.
    CPBNGame partial;
    // Each hand shows just two spades, and the contract is a strain without a level, which is an
    // error on a full deal.
    Build(partial, {{{TAG_DEAL, "N:AK... QJ... T9... 87..."}, {TAG_CONTRACT, "S"}}});
    // The report still holds the message about the score of the first board, which would spoil the
    // test for an empty report below.
    report.RemoveAll();
    EXPECT_TRUE(partial.Validate(report, true));
    EXPECT_TRUE(report.IsEmpty());
}

// Calls the two checks directly to pin down what they return. CheckDeclarer gives the seat as 0 to
// 3 from North clockwise, DECLARER_ABSENT for an empty text and -1 for a bad one. CheckContract
// gives 0 for a good contract and otherwise the code of its message.
TEST(PBNGameChecks, DeclarerAndContract)
{
    CPBNGame game;
    Build(game, {});
    CValReport report;
    EXPECT_EQ(game.CheckDeclarer(&report, QString()), CPBNGame::DECLARER_ABSENT);
    EXPECT_EQ(game.CheckDeclarer(&report, QStringLiteral("N")), 0);
    EXPECT_EQ(game.CheckDeclarer(&report, QStringLiteral("w")), 3);
    EXPECT_TRUE(report.IsEmpty());
    // A null report drops the message but not the verdict. The list expected below therefore holds
    // the entry for "X" and none for "NS".
    EXPECT_EQ(game.CheckDeclarer(nullptr, QStringLiteral("NS")), -1);
    EXPECT_EQ(game.CheckDeclarer(&report, QStringLiteral("X")), -1);
    EXPECT_EQ(ItemsOf(report), Expected({{401, 2, "Incorrect 'Declarer' tag (X)"}}));

    report.RemoveAll();
    // Letter case does not matter, and a doubled contract and a passed-out board both count as
    // complete.
    EXPECT_EQ(game.CheckContract(&report, QStringLiteral("3ntx")), 0);
    EXPECT_EQ(game.CheckContract(&report, QStringLiteral("Pass")), 0);
    // The board still has its full deal, so a strain without a level is incomplete. The same text
    // is accepted further down once the Deal is partial.
    EXPECT_EQ(game.CheckContract(nullptr, QStringLiteral("S")), 302);
    EXPECT_TRUE(report.IsEmpty());

    // A strain alone is a contract where the Deal shows only some cards.
    game.SetTagValue(TAG_DEAL, QStringLiteral("N:AK... QJ... T9... 87..."), true);
    EXPECT_EQ(game.CheckContract(&report, QStringLiteral("S")), 0);
    // The exception for partial deals covers the bare strain only. With a double added, the text
    // is a wrong contract (301) rather than an incomplete one (302).
    EXPECT_EQ(game.CheckContract(&report, QStringLiteral("SX")), 301);
    EXPECT_EQ(ItemsOf(report), Expected({{301, 2, "Incorrect 'Contract' tag (SX)"}}));
}

// Tests the score check on plain numbers, without the parsing of a Score tag. The result is 0 for
// a possible score, 823 for one that does not fit the known contract and declarer, and 822 for one
// that is not in the table of legal scores.
TEST(PBNGameChecks, ScoreValue)
{
    struct Case
    {
        // Signed as seen from the side below: -420 for side 1 is the same result as 420 for side
        // 0.
        int score;
        // 0 is NS and 1 is EW.
        int side;
        const char* contract;
        // Seat number from 0 for North to 3 for West, or -1 when nobody is known to declare. The
        // contract is then left aside and only the legal scores count.
        int declarer;
        // -1 means unknown, and the score then has to match some result of the contract.
        int tricks;
        // Enters through the Vulnerable tag of the board, not as an argument of the check.
        const char* vulnerable;
        int code;
    };
    // 4S with ten tricks is 120 + 500 = 620 when NS are vulnerable and 120 + 300 = 420 when they
    // are not, so 420 fails in the fourth row. 430 lies between the 420 and 450 of ten and eleven
    // tricks. Without a contract, 620 is legal only with a vulnerable side, and -620 for EW is
    // then the same score. INT_MIN has no positive counterpart in an int, so that row also covers
    // a value whose sign cannot simply be turned.
    const Case cases[] = {
        {420, 0, "4S", 0, -1, "None", 0},
        {-420, 1, "4S", 2, -1, "None", 0},
        {620, 0, "4S", 0, 10, "NS", 0},
        {420, 0, "4S", 0, 10, "NS", 823},
        {-100, 0, "4S", 0, 8, "None", 0},
        {100, 1, "4S", 0, 8, "None", 0},
        {430, 0, "4S", 0, -1, "None", 823},
        {0, 0, "Pass", 0, -1, "None", 0},
        {50, 0, "Pass", 0, -1, "None", 823},
        // Without a contract or declarer: the table of legal scores.
        {420, 0, "", -1, -1, "None", 0},
        {420, 0, "4S", -1, -1, "None", 0},
        {620, 0, "", -1, -1, "None", 822},
        {620, 0, "", -1, -1, "NS", 0},
        {-620, 1, "", -1, -1, "NS", 0},
        {425, 0, "", -1, -1, "None", 822},
        {7640, 0, "", -1, -1, "None", 822},
        {INT_MAX, 0, "", -1, -1, "None", 822},
        {INT_MIN, 0, "", -1, -1, "None", 822},
        {0, 1, "", -1, -1, "Both", 0},
        // A contract that does not parse counts as none.
        {420, 0, "8S", 0, 10, "None", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " side " << c.side << " " << c.contract << " by " << c.declarer
                                        << " tricks " << c.tricks << " " << c.vulnerable);
        CPBNGame game;
        Build(game, {{{TAG_VULNERABLE, c.vulnerable}}});
        EXPECT_EQ(game.CheckScoreValue(c.score, c.side, QString::fromLatin1(c.contract), c.declarer, c.tricks), c.code);
    }
}

// Checks the cells of a score table against their columns and against the board. A message names
// the row, counted from 1, and the column.
TEST(PBNGameChecks, ScoreTable)
{
    // Ten columns, so the cells are cut into rows of ten.
    const char* const kSpec = "PairId_NS;PairId_EW;Contract;Declarer;Lead;Result;Score_NS;Score_EW;MP_NS;MP_EW";
    struct Case
    {
        const char* name;
        // The cells of all rows in one run; the eleventh begins row 2.
        std::vector<const char*> cells;
        std::vector<CMessage> messages;
    };
    // A "-" stands for a cell without a value and is accepted in each column where a case uses it.
    // A lead is looked up in the hand to the declarer's left: with North declaring, East holds ST
    // but not SA. Where the contract and declarer cells are themselves wrong, each bad cell gets
    // its 521 and no follow-up message about lead or score. In the incomplete row, the fifth cell
    // of row 2 is still a Lead: West declares, North leads, and HJ lies with East. The five cells
    // that are absent draw no message.
    const Case cases[] = {
        {"good row", {"1", "2", "4S", "N", "ST", "10", "420", "-", "8.5", "3.5"}, {}},
        {"lead not held by the leader",
         {"A1", "B2", "4S", "N", "SA", "10", "420", "-", "8", "0"},
         {{524, 2, "Score Table: Row 1, Column 'Lead': The opening leader (E) does not hold the lead card (SA)"}}},
        {"words for scores", {"1", "2", "-", "-", "-", "-", "AVE+", "ave-", "-", "-"}, {}},
        {"pass and average", {"1", "2", "Pass", "-", "-", "-", "Pass", "AVE", "-", "-"}, {}},
        {"score wrong for the contract",
         {"1", "2", "4S", "N", "-", "10", "425", "420", "-", "-"},
         {{523, 2,
           "Score Table: Row 1, Column 'Score_NS': Incorrect score (425) for contract '4S N' made 4. Correct score "
           "is 'NS +420'."},
          {523, 2,
           "Score Table: Row 1, Column 'Score_EW': Incorrect score (420) for contract '4S N' made 4. Correct score "
           "is 'NS +420'."}}},
        {"score no contract gives",
         {"1", "2", "-", "-", "-", "-", "425", "-", "-", "-"},
         {{522, 2, "Score Table: Row 1, Column 'Score_NS': Incorrect score (425)"}}},
        {"cells of the wrong form",
         {"0", "a1", "8S", "NS", "S1", "14", "4x", "+", "-1", "x"},
         {{521, 2, "Score Table: Row 1, Column 'PairId_NS': Incorrect value ('0')"},
          {521, 2, "Score Table: Row 1, Column 'PairId_EW': Incorrect value ('a1')"},
          {521, 2, "Score Table: Row 1, Column 'Contract': Incorrect value ('8S')"},
          {521, 2, "Score Table: Row 1, Column 'Declarer': Incorrect value ('NS')"},
          {521, 2, "Score Table: Row 1, Column 'Lead': Incorrect value ('S1')"},
          {521, 2, "Score Table: Row 1, Column 'Result': Incorrect value ('14')"},
          {521, 2, "Score Table: Row 1, Column 'Score_NS': Incorrect value ('4x')"},
          {521, 2, "Score Table: Row 1, Column 'Score_EW': Incorrect value ('+')"},
          {521, 2, "Score Table: Row 1, Column 'MP_NS': Incorrect value ('-1')"},
          {521, 2, "Score Table: Row 1, Column 'MP_EW': Incorrect value ('x')"}}},
        {"second row, incomplete",
         {"1", "2", "3NT", "S", "H4", "9", "400", "-", "1", "1", "3", "4", "1NT", "W", "HJ"},
         {{524, 2, "Score Table: Row 2, Column 'Lead': The opening leader (N) does not hold the lead card (HJ)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        Build(game, {});
        game.SetTagValue(TAG_SCORETABLE, QString::fromLatin1(kSpec), true);
        for (const char* cell : c.cells)
            game.AddToken(TAG_SCORETABLE, QString::fromLatin1(cell));
        CValReport report;
        // Any message of the table makes the check return false.
        EXPECT_EQ(game.CheckScoreTable(&report), c.messages.empty());
        EXPECT_EQ(ItemsOf(report), Expected(c.messages));
        // Run again without a report: the verdict must not depend on whether somebody collects the
        // messages.
        EXPECT_EQ(game.CheckScoreTable(nullptr), c.messages.empty());
    }
}

// A table without a column specification is one column wide and has no
// column to check; so is one without cells.
TEST(PBNGameChecks, ScoreTableWithoutColumns)
{
    // The first call below finds no score table on the board, the second one finds cells but no
    // column names.
    CPBNGame game;
    Build(game, {});
    CValReport report;
    EXPECT_TRUE(game.CheckScoreTable(&report));
    game.SetTagValue(TAG_SCORETABLE, QString(), true);
    // "x" is refused under MP_EW in the ScoreTable test, but with no named column there is no rule
    // to hold it against.
    for (const char* cell : {"1", "x", "SA"})
        game.AddToken(TAG_SCORETABLE, QString::fromLatin1(cell));
    EXPECT_TRUE(game.CheckScoreTable(&report));
    EXPECT_TRUE(report.IsEmpty());
}

// Tests both directions of the link between tokens and notes: references must be positive numbers,
// appear in turn and have a note, and notes must be numbered in turn and be referenced.
TEST(PBNGameChecks, NotesAndReferences)
{
    struct Case
    {
        const char* name;
        // Also decides the tokens used below and the section name at the head of the messages.
        int section;
        std::vector<const char*> refs;      // references of the first tokens, in order
        std::vector<const char*> notes;     // note lines as read
        std::vector<CMessage> messages;
    };
    const Case cases[] = {
        {"in order", TAG_AUCTION, {"1", "2"}, {"1:one", "2:two"}, {}},
        {"number skipped and not defined",
         TAG_AUCTION,
         {"1", "3"},
         {"1:one"},
         {{602, 2, "Auction section: Expecting note number 2, found number 3"},
          {603, 2, "Auction section: Note number 3 is referenced but not defined"}}},
        {"not a positive number",
         TAG_PLAY,
         {"0", "x1"},
         {},
         {{601, 2, "Play section: The note reference =0= is not a positive integer"},
          {601, 2, "Play section: The note reference =x1= is not a positive integer"}}},
        {"note numbered out of turn",
         TAG_AUCTION,
         {"1"},
         {"1:one", "3:three"},
         {{702, 2, "Auction notes: Line 2: Expecting note number 2, found number 3"},
          {704, 2, "Auction notes: Line 2: Note number (3) is not referenced"}}},
        {"continuation lines count",
         TAG_PLAY,
         {"1"},
         {"1:one", "more", "still more", "2:two"},
         {{704, 2, "Play notes: Line 4: Note number (2) is not referenced"}}},
        {"no colon", TAG_AUCTION, {"1"}, {"1 one"}, {{703, 2, "Auction notes: Line 1: Note number (1) not followed by a colon"}}},
        {"blank before the colon", TAG_AUCTION, {"1"}, {"1 : one"}, {}},
        {"no number",
         TAG_AUCTION,
         {},
         {"one"},
         {{701, 2, "Auction notes: Line 1: Does not begin with a valid note number"}}},
        {"reference with leading zero", TAG_AUCTION, {"01"}, {"1:one"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        Build(game, {});
        game.SetTagValue(c.section, QStringLiteral("N"), true);
        // Four tokens are enough for each case, as none sets more than two references.
        const std::vector<const char*> tokens = c.section == TAG_AUCTION
            ? std::vector<const char*>{"1S", "Pass", "2S", "Pass"}
            : std::vector<const char*>{"ST", "S5", "S2", "SA"};
        for (const char* token : tokens)
            game.AddToken(c.section, QString::fromLatin1(token));
        // The tokens must exist before a reference can be attached to them by index.
        for (std::size_t i = 0; i < c.refs.size(); ++i)
            game.SetTokenNoteRef(c.section, static_cast<int>(i), QString::fromLatin1(c.refs[i]));
        for (const char* line : c.notes)
            game.AddNoteLine(c.section, QString::fromLatin1(line));
        CValReport report;
        // Both results are stored before they are combined. Written directly into one &&
        // expression, a failure of the first check would skip the second and lose its messages.
        const bool references = game.CheckNotes(&report, c.section);
        const bool texts = game.CheckNoteText(&report, c.section);
        EXPECT_EQ(references && texts, c.messages.empty());
        EXPECT_EQ(ItemsOf(report), Expected(c.messages));
    }
}

// The board editor checks its own note entries without references: the
// messages carry no section head.
TEST(PBNGameChecks, NoteLinesWithoutReferences)
{
    // One entry is checked per call, and the caller carries the line and note numbers from one
    // call to the next.
    CPBNGame game;
    Build(game, {});
    CValReport report;
    int line = 0;
    int note = 0;
    // The text holds a backslash and an n, the stored form of a line break, so this entry covers
    // two lines and leaves line at 2 and note at 1.
    EXPECT_TRUE(game.CheckNoteLines(QStringLiteral("1: a\\nb"), &report, TAG_AUCTION, line, note, false));
    EXPECT_FALSE(game.CheckNoteLines(QStringLiteral("x"), &report, TAG_AUCTION, line, note, false));
    EXPECT_FALSE(game.CheckNoteLines(QStringLiteral("5:"), &report, TAG_AUCTION, line, note, false));
    // Two lines from the first entry and one from each of the others make 4. "x" has no number and
    // leaves note at 1; "5:" moves it to the expected 2, not to the 5 that was found, so one wrong
    // number does not upset the notes after it.
    EXPECT_EQ(line, 4);
    EXPECT_EQ(note, 2);
    EXPECT_EQ(ItemsOf(report), Expected({{701, 2, "Line 3: Does not begin with a valid note number"},
                                         {702, 2, "Line 4: Expecting note number 2, found number 5"}}));
    // Huge numbers saturate instead of wrapping.
    report.RemoveAll();
    EXPECT_FALSE(game.CheckNoteLines(QStringLiteral("99999999999999999999:"), &report, TAG_AUCTION, line, note, false));
    EXPECT_EQ(ItemsOf(report),
              Expected({{702, 2, "Line 5: Expecting note number 3, found number 2147483647"}}));
}

// Tests the way from edited text to stored note entries, and below the way back through
// GetSectionText.
TEST(PBNGameChecks, SplitNoteEntries)
{
    struct Case
    {
        const char* text;
        // In stored form, where a line break is written as backslash and n and a quote as
        // backslash and quote.
        std::vector<const char*> entries;
    };
    // CR, LF and the pair CR LF each end one line. In the third case "more" joins note 1, its
    // trailing blanks are dropped, and "2:b" opens a new entry. Lines ahead of the first note stay
    // entries of their own, as "x" and "y" do, while "z" after "1:a" is joined to it. An empty
    // line inside a note is kept as a line break at its end.
    const Case cases[] = {
        {"", {}},
        {"1:a\r\n2:b\r\n", {"1:a", "2:b"}},
        {"1:a\nmore  \r2:b", {"1:a\\nmore", "2:b"}},
        {"x\ny\n1:a\nz", {"x", "y", "1:a\\nz"}},
        {"0:a\n1 :b\n1:c", {"0:a", "1 :b", "1:c"}},
        {"1:say \"hi\"\r\n\r\n2:b", {"1:say \\\"hi\\\"\\n", "2:b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<QString> entries;
        CPBNGame::SplitNoteEntries(entries, QString::fromLatin1(c.text));
        std::vector<QString> expected;
        for (const char* entry : c.entries)
            expected.push_back(QString::fromLatin1(entry));
        EXPECT_EQ(entries, expected);
    }

    CPBNGame game;
    Build(game, {});
    game.SetTagValue(TAG_PLAY, QStringLiteral("E"), true);
    // Notes are added in stored form, with the quotes escaped, and must come back as plain quotes.
    game.AddNoteLine(TAG_PLAY, QStringLiteral("1:say \\\"hi\\\""));
    game.AddNoteLine(TAG_PLAY, QStringLiteral("more"));
    // A backslash before another letter is no escape here and has to survive unchanged.
    game.AddNoteLine(TAG_PLAY, QStringLiteral("2:\\S"));
    // Each line of the text ends with CR LF, the last one included.
    EXPECT_EQ(game.GetSectionText(TAG_PLAY), QStringLiteral("1:say \"hi\"\r\nmore\r\n2:\\S\r\n"));
    EXPECT_EQ(game.GetSectionText(TAG_AUCTION), QString());
}

// The deal step of the checks beyond the basic cases: partial deals still
// refuse oversized hands, and placeholders count in the distribution.
TEST(PBNGameChecks, CheckDealMore)
{
    struct Case
    {
        const char* name;
        const char* deal;
        // 0 asks for a complete deal; DEAL_CHECK_PARTIAL allows hands that are short of cards.
        int flags;
        // The number CheckDeal itself returns, which differs from the message codes: 4 goes with
        // the 106 of the first case and 5 with the 108 of the second.
        int result;
        std::vector<CMessage> messages;
    };
    // North has thirteen spades and the ace of hearts, 14 cards, which no partial deal can
    // explain. In the second deal West holds x432 in spades and only 432 in diamonds: each hand
    // still has 13 cards, so the mistake shows only in the suit totals, 4+3+3+4 = 14 spades and
    // 3+3+3+3 = 12 diamonds.
    const Case cases[] = {
        {"partial deal with fourteen cards",
         "N:AKQJT98765432.A ... ... ...",
         DEAL_CHECK_PARTIAL,
         4,
         {{106, 3, "North has 14 cards"}}},
        {"placeholders over thirteen",
         "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 x432.432.432.432",
         0,
         5,
         {{108, 2, "Bad distribution: Spades are 4-3-3-4 (total of 14)"},
          {108, 2, "Bad distribution: Diamonds are 3-3-3-3 (total of 12)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        // The deal step needs the Deal tag alone, so the board is not set up through Build.
        game.SetTag(TAG_DEAL, QString::fromLatin1(c.deal));
        // CheckDeal works on the four hand texts it is handed, so they are taken from the tag
        // first.
        QString hands[4];
        game.GetHandsText(hands);
        CValReport report;
        EXPECT_EQ(game.CheckDeal(hands, c.flags, &report), c.result);
        EXPECT_EQ(ItemsOf(report), Expected(c.messages));
    }
}

TEST(PBNGameChecks, PlayValidity)
{
    CPBNGame game;
    // One complete trick, each card held by the seat of its column, from East's ST to North's SA.
    Build(game, {{{TAG_CONTRACT, "4S"}, {TAG_DECLARER, "N"}}, {}, "E", {"ST", "S5", "S2", "SA"}});
    EXPECT_TRUE(game.IsPlayValid());
    // East does not hold the ace of hearts.
    game.AddToken(TAG_PLAY, QStringLiteral("HA"));
    // The fifth token falls into East's column again, but HA is in North's hand. The new token
    // counts although the test does not call ReparsePlay after adding it.
    EXPECT_FALSE(game.IsPlayValid());
    // As after Validate, no report may stay attached to the play state, here after a play that was
    // refused.
    EXPECT_EQ(game.GetPlayState()->m_pReport, nullptr);
}
