/*
 * These tests check how a board reads its Deal and Vulnerable tags, finds card holders, counts
 * cards, and reports faults in the hands. Each test writes raw tag text into a CPBNGame and
 * queries the board, so malformed text reaches the readers just as it would from a file. Hands are
 * indexed by seat, 0 to 3 for North, East, South and West, whichever seat the text starts with.
 * The deal check works on hands split beforehand, and its findings are compared with a CValReport
 * item by item.
 */
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/ValReport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <tuple>
#include <vector>

namespace {

// Suits run spades, hearts, diamonds, clubs, split by points, and hands run clockwise from the
// seat before the colon. Each hand here holds 13 cards, North 4+3+3+3 for instance, and no card
// occurs twice, so the faulty deals below can be made from it with small edits.
const char* const kFullDeal = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432";

// Stores the text as it stands, with no check that it reads as a deal. A second call on the same
// board replaces the earlier Deal.
CPBNGame* BoardWithDeal(CPBNGame& game, const char* deal)
{
    game.SetTag(TAG_DEAL, QString::fromLatin1(deal));
    return &game;
}

// One expected report item. In the tables below a wrong or repeated card and a hand that is too
// long have severity 3, while a short hand and a bad suit total have severity 2.
struct CMessage
{
    int code;
    int severity;
    const char* text;
};

// Turns the report into plain tuples so that one comparison covers the number, the order and the
// content of its items.
std::vector<std::tuple<int, int, QString>> Items(const CValReport& report)
{
    std::vector<std::tuple<int, int, QString>> items;
    for (const auto& item : report.m_items)
        items.emplace_back(item.m_nCode, item.m_nSeverity, item.m_strText);
    return items;
}

} // namespace

// The text starts with East, so its four hands belong to seats 1, 2, 3 and then, wrapping round,
// 0. North's hand is written last and partly in lower case but comes back first and in capitals.
// Its 37 points are 10 for AKQJ and 9 for each of the three AKQ suits.
TEST(PBNGameDeal, HandsInSeatOrder)
{
    CPBNGame game;
    BoardWithDeal(game, "E:T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432 akqj.AKQ.AKQ.AKQ");
    QString hands[4];
    ASSERT_TRUE(game.GetHandsText(hands));
    EXPECT_EQ(hands[0], QStringLiteral("AKQJ.AKQ.AKQ.AKQ"));
    EXPECT_EQ(hands[1], QStringLiteral("T98.JT9.JT9.JT98"));
    EXPECT_EQ(hands[3], QStringLiteral("432.432.5432.432"));
    CCards cards[4];
    ASSERT_TRUE(game.GetHands(cards));
    EXPECT_EQ(cards[0].m_nHCP, 37);
    EXPECT_EQ(cards[2].m_nCards, 13);

    // A Deal that does not split gives false and the hands read so far.
    BoardWithDeal(game, "S:AKQ... QJx...");
    EXPECT_FALSE(game.GetHandsText(hands));
    EXPECT_EQ(hands[2], QStringLiteral("AKQ..."));
    EXPECT_FALSE(game.GetHands(cards));
    // West's QJx counts as three cards: the spot card is included although its rank is not known.
    EXPECT_EQ(cards[3].m_nCards, 3);
}

TEST(PBNGameDeal, CardHolders)
{
    CPBNGame game;
    BoardWithDeal(game, "W:432.432.5432.432 AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765");
    const std::pair<const char*, int> cases[] = {
        {"SA", 0}, {"CT", 1}, {"D5", 3}, {"h8", 2}, {"S", -1}, {"SAK", -1}, {"Sx", -1}, {"ZZ", -1}, {"", -1},
    };
    for (const auto& [card, seat] : cases)
        EXPECT_EQ(game.FindCardHolderByText(QString::fromLatin1(card)), seat) << card;
    // Ranks count up from 0 for the two to 12 for the ace, so (0, 12) is the spade ace. A suit of
    // 4 or a rank of 13 is out of range and gives the same -1 as a card that nobody holds, such as
    // the queen, rank 10, in the last deal.
    EXPECT_EQ(game.FindCardHolder(0, 12), 0);
    EXPECT_EQ(game.FindCardHolder(4, 0), -1);
    EXPECT_EQ(game.FindCardHolder(0, 13), -1);
    EXPECT_EQ(game.FindCardHolder(-1, 0), -1);
    BoardWithDeal(game, "N:AK... ... ... ...");
    EXPECT_EQ(game.FindCardHolder(0, 10), -1);
}

// A count of 0 does not mean an empty deal. "n:AK..." has text that cannot be read as a deal, so
// it counts no cards yet is not empty, while "N:" or bare points and blanks are empty. Unknown
// cards are counted: AKx and Q? make 5.
TEST(PBNGameDeal, CountsAndEmptyDeals)
{
    const std::tuple<const char*, int, bool> cases[] = {
        {kFullDeal, 52, false},
        {"N:AKx... Q?... ... ...", 5, false},
        {"S:... ... ... ...", 0, true},
        {"N:", 0, true},
        {"", 0, true},
        {"N: . . .  ", 0, true},
        {"n:AK... ... ... ...", 0, false},      // the seat letter must be upper case
        {"N AK... ... ... ...", 0, false},      // and followed by a colon
        {"X:AK... ... ... ...", 0, false},
        {"N:akXt... ... ... ...", 3, false},    // "X" is not a card, lower-case ranks are
    };
    for (const auto& [deal, count, empty] : cases) {
        CPBNGame game;
        BoardWithDeal(game, deal);
        EXPECT_EQ(game.CountDealCards(), count) << deal;
        EXPECT_EQ(game.IsDealEmpty(), empty) << deal;
        // The free function works on the text alone and has to agree with the board's own answer.
        EXPECT_EQ(IsEmptyDealText(QString::fromLatin1(deal)), empty) << deal;
    }
}

// Partial depends on the cards, the Hidden seats, the diagram flag and the score table together.
// Hiding three seats makes even a full deal partial, but hiding two does not. A board with a score
// table is not partial, even when it holds just three cards.
TEST(PBNGameDeal, PartialDeals)
{
    struct Case {
        const char* name;
        const char* deal;
        const char* hidden;
        bool diagramShown;
        bool scoreTable;
        bool partial;
    };
    const Case cases[] = {
        {"full deal", kFullDeal, "", true, false, false},
        {"some cards", "N:AKQ... ... ... ...", "", true, false, true},
        {"no cards", "", "", true, false, false},
        {"score table wins", "N:AKQ... ... ... ...", "", true, true, false},
        {"only North shown", kFullDeal, "ESW", true, false, true},
        {"North and West shown", kFullDeal, "ES", true, false, false},
        {"hidden letters are upper case", kFullDeal, "esw", true, false, false},
        {"diagram hidden, no deal", "", "", false, false, true},
        {"diagram hidden, full deal", kFullDeal, "", false, false, false},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        BoardWithDeal(game, c.deal);
        game.SetTag(TAG_HIDDEN, QString::fromLatin1(c.hidden));
        // The two cases without a deal differ only in this flag: the board is partial when the
        // diagram is hidden and not when it is shown.
        if (!c.diagramShown)
            game.m_dwFlags &= ~QVF_SHOW_DIAGRAM;
        if (c.scoreTable) {
            game.SetTag(TAG_SCORETABLE, QStringLiteral("Score_NS"));
            game.AddToken(TAG_SCORETABLE, QStringLiteral("100"));
        }
        EXPECT_EQ(game.IsPartialDeal(), c.partial) << c.name;
    }
}

// Side 0 is North-South and side 1 East-West; 2 is no side and gives false. Blanks around the word
// are ignored when it is read, but the last check makes sure the tag keeps its text exactly as
// written. An unknown word makes neither side vulnerable.
TEST(PBNGameDeal, Vulnerability)
{
    const std::tuple<const char*, bool, bool> cases[] = {
        {"None", false, false}, {"-", false, false}, {"Love", false, false}, {"NS", true, false},
        {"ns", true, false},    {"EW", false, true}, {"All", true, true},    {"both", true, true},
        {"N-S ", true, false},  {" E-W", false, true}, {"EW ", false, true}, {"", false, false},
        {"NSEW", false, false}, {"N_S", false, false},
        // Letters in any case; nothing but the words themselves.
        {"nS", true, false},    {"e-W", false, true}, {" BOTH ", true, true}, {"aLL", true, true},
        {"N-S-", false, false}, {"Al l", false, false}, {"\xef\xbc\xae\xef\xbc\xb3", false, false},
    };
    for (const auto& [value, ns, ew] : cases) {
        CPBNGame game;
        // One value contains bytes outside ASCII, so the text has to be read as UTF-8 here.
        game.SetTag(TAG_VULNERABLE, QString::fromUtf8(value));
        EXPECT_EQ(game.IsVulnerable(0), ns) << value;
        EXPECT_EQ(game.IsVulnerable(1), ew) << value;
        EXPECT_FALSE(game.IsVulnerable(2));
        EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), QString::fromUtf8(value));
    }
}

// A real file pads every Vulnerable value with a blank; each board's
// vulnerability must still follow the standard 16-board cycle.
TEST(PBNGameDeal, VulnerabilityOfARealFile)
{
    // By (board - 1) mod 16: 0 none, 1 NS, 2 EW, 3 both.
    const int cycle[16] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};
    const QString text = QString::fromUtf8(ReadWholeFile(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
    // The multiline option lets ^ match at each line start, not just at the start of the file. The
    // second group takes everything between the quotes, so the padding blank reaches the board.
    static const QRegularExpression tag(QStringLiteral("^\\[(Board|Vulnerable) \"([^\"]*)\"\\]"),
                                        QRegularExpression::MultilineOption);
    int boardNumber = 0;
    int checked = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1) == QLatin1String("Board")) {
            // The number is kept for the Vulnerable line that follows, so the file must give Board
            // before Vulnerable.
            boardNumber = match.captured(2).toInt();
            continue;
        }
        // toInt gives 0 for text that is not a number, and 0 would make the index below negative.
        ASSERT_GT(boardNumber, 0);
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, match.captured(2));
        // Board 20 gives 19 % 16 = 3, and entry 3 of the cycle is 3: both sides vulnerable.
        const int expected = cycle[(boardNumber - 1) % 16];
        EXPECT_EQ(game.IsVulnerable(0), expected == 1 || expected == 3) << boardNumber;
        EXPECT_EQ(game.IsVulnerable(1), expected == 2 || expected == 3) << boardNumber;
        ++checked;
    }
    // Without this count the test would also pass if the pattern matched nothing.
    EXPECT_EQ(checked, 30);
}

// The deal check's messages and results, with and without a report.
TEST(PBNGameDeal, CheckDealMessages)
{
    struct Case {
        const char* name;
        const char* deal;
        int flags;
        int result;             // with a report
        int resultSilent;       // without one
        std::vector<CMessage> messages;
    };
    // The faults are built to isolate messages. In "ace twice" South's ace replaces the seven, so
    // each hand and the spade suit still total 13 and only the duplicate is reported. In "fourteen
    // and twelve" the five of spades moves from South to North, which leaves the suit total right.
    // "Unequal hands" has sizes 3, 3, 2 and 2 and gives result 5 without a message.
    const Case cases[] = {
        {"full deal", kFullDeal, 0, 0, 0, {}},
        {"no deal", "", 0, 0, 0, {}},
        {"empty hands", "N:... ... ... ...", 0, 0, 0, {}},
        {"ace twice", "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 A65.8765.876.765 432.432.5432.432", 0, 5, 5,
         {{107, 3, "Duplicate card: SA is in North and South"}}},
        {"bad character", "N:AKQJ.AKQ.AKQ.AK1 T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432", 0, 5, 1,
         {{102, 3, "Incorrect card character(s): 1 in North hand"},
          {106, 2, "North has only 12 cards"},
          {108, 2, "Bad distribution: Clubs are 2-4-3-3 (total of 12)"}}},
        {"five suits", "N:AKQJ.AKQ.AKQ.AKQ. T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432", 0, 2, 2,
         {{103, 3, "North does not have exactly four suits"}}},
        {"duplicate in a hand", "N:AKQJ.AKQ.AKQ.AKK T98.JT9.JT9.JT98 765.8765.876.765 432.432.5432.432", 0, 5, 3,
         {{104, 3, "Duplicate card(s): CK in North hand"},
          {106, 2, "North has only 12 cards"},
          {108, 2, "Bad distribution: Clubs are 2-4-3-3 (total of 12)"}}},
        {"fourteen and twelve", "N:AKQJ5.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 76.8765.876.765 432.432.5432.432", 0, 4, 4,
         {{106, 3, "North has 14 cards"}, {106, 2, "South has only 12 cards"}}},
        {"one card", "N:A... ... ... ...", 0, 5, 4,
         {{106, 2, "North has only 1 card"},
          {106, 2, "East has 0 cards"},
          {106, 2, "South has 0 cards"},
          {106, 2, "West has 0 cards"},
          {108, 2, "Bad distribution: Spades are 1-0-0-0 (total of 1)"},
          {108, 2, "Bad distribution: Hearts are 0-0-0-0 (total of 0)"},
          {108, 2, "Bad distribution: Diamonds are 0-0-0-0 (total of 0)"},
          {108, 2, "Bad distribution: Clubs are 0-0-0-0 (total of 0)"}}},
        {"partial allowed", "N:AKx... QJ?... T9... 87...", DEAL_CHECK_PARTIAL, 0, 0, {}},
        {"unequal hands", "N:AKx... QJ?... T9... 87...", DEAL_CHECK_PARTIAL | DEAL_CHECK_EQUAL_SIZES, 5, 5, {}},
        {"unknown cards refused", "N:AKx... QJ... T9... 87...", DEAL_CHECK_PARTIAL | static_cast<int>(CCards::ParseNoUnknown), 6, 6,
         {{102, 3, "Incorrect card character(s): x in North hand"}}},
        {"too many spades", "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.8765.876.765 5432.432.5432.432", 0, 5, 4,
         {{106, 3, "West has 14 cards"}, {107, 3, "Duplicate card: S5 is in South and West"},
          {108, 2, "Bad distribution: Spades are 4-3-3-4 (total of 14)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBNGame game;
        BoardWithDeal(game, c.deal);
        QString hands[4];
        game.GetHandsText(hands);
        CValReport report;
        EXPECT_EQ(game.CheckDeal(hands, c.flags, &report), c.result);
        std::vector<std::tuple<int, int, QString>> expected;
        for (const CMessage& m : c.messages)
            expected.emplace_back(m.code, m.severity, QString::fromUtf8(m.text));
        EXPECT_EQ(Items(report), expected);
        // The same hands without a report. Where several faults are present the result can differ:
        // the bad character gives 1 here, but 5 when the report also collects the short hand and
        // the club total.
        EXPECT_EQ(game.CheckDeal(hands, c.flags, nullptr), c.resultSilent);
    }
}

// Two hands are not enough for a split. Unlike GetHandsText, which keeps the hands read so far,
// this leaves all four empty and quotes the tag in its message.
TEST(PBNGameDeal, DealThatDoesNotSplit)
{
    CPBNGame game;
    BoardWithDeal(game, "N:AKQ... QJx...");
    QString hands[4];
    CValReport report;
    EXPECT_FALSE(game.SplitDealForCheck(hands, &report));
    for (const QString& hand : hands)
        EXPECT_TRUE(hand.isEmpty());
    EXPECT_EQ(Items(report), (std::vector<std::tuple<int, int, QString>>{
                                 {101, 3, QStringLiteral("Incorrect 'Deal' tag (N:AKQ... QJx...)")}}));

    // The old message must go first, since the report is then shared by three deals and has to end
    // up empty. An empty Deal and a bare "N:" count as split.
    report.RemoveAll();
    for (const char* deal : {"", "N:", kFullDeal}) {
        BoardWithDeal(game, deal);
        EXPECT_TRUE(game.SplitDealForCheck(hands, &report)) << deal;
    }
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(hands[0], QStringLiteral("AKQJ.AKQ.AKQ.AKQ"));
}
