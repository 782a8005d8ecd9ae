// The board editor's deal checks and autofill, without the window.

#include "editing/EditorDeal.h"

#include "DealTestSupport.h"
#include "TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Items = std::vector<std::tuple<int, int, QString>>;

// Flattens a report to plain tuples, so one EXPECT_EQ compares code, severity and wording of every
// item, and also their number and order. A surplus item fails a case just as a missing one does.
Items ItemsOf(const CValReport& report)
{
    Items items;
    for (const auto& item : report.m_items)
        items.emplace_back(item.m_nCode, item.m_nSeverity, item.m_strText);
    return items;
}

// The full message for code 103. It names East, so only cases that check seat 1 can expect it.
const QString kLongSuitCountText = QStringLiteral(
    "East does not have exactly four suits.\r\n\r\nSpecify the suits in the order:\r\nspades, hearts, diamonds, "
    "clubs\r\nand separate each suit with a period (\".\").\r\n\r\nNothing before or after a period indicates a void.");

// The return value and the report are separate results: CheckHand returns whether the text could
// be read, while a wrong card count is reported with the return value still true. A hand of 12
// cards therefore parses and yet leaves an item and a control to focus.
TEST(EditorDeal, CheckHandParsesReportsAndNamesTheHandEdit)
{
    struct Case
    {
        int seat;
        const char* text;
        // With partial set, a short hand is no longer reported and fewer than four suits are
        // accepted. A fourteenth card or a fifth suit is still reported.
        bool partial;
        bool parses;
        Items items;
        // The control is 1008 plus the seat, so West, seat 3, gives 1011. It stays 0 when there is
        // nothing to report.
        int focus;
    };
    // Code 106 covers both wrong counts and differs by severity: 2 for too few cards, 3 for too
    // many. The texts that do not parse give 102, 103 or 104, each with severity 3.
    const std::vector<Case> cases = {
        {0, "AKQJ.AKQ.AKQ.AKQ", false, true, {}, 0},
        {0, "AKQJ.AKQ.AKQ.AK", false, true, {{106, 2, QStringLiteral("North has only 12 cards")}}, 1008},
        {0, "AKQJ.AKQ.AKQ.AK", true, true, {}, 0},
        {2, "AKQJ.AKQ.AKQ.AKQ2", true, true, {{106, 3, QStringLiteral("South has 14 cards")}}, 1010},
        {3, "A...", false, true, {{106, 2, QStringLiteral("West has only 1 card")}}, 1011},
        {3, "...", false, true, {{106, 2, QStringLiteral("West has 0 cards")}}, 1011},
        {1, "AK.Q", true, true, {}, 0},
        {1, "AK.Q", false, false, {{103, 3, kLongSuitCountText}}, 1009},
        {1, "A.K.Q.J.T", true, false, {{103, 3, kLongSuitCountText}}, 1009},
        {2, "AZ.K1.Q.J", false, false, {{102, 3, QStringLiteral("Incorrect card character(s): Z 1 in South hand")}},
         1010},
        {0, "AKA.Q.J.T", false, false, {{104, 3, QStringLiteral("Duplicate card(s): SA in North hand")}}, 1008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CEditorDeal deal;
        CEditorReport report;
        // A local that can be changed, because CheckHand writes the upper-cased text back into it.
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(deal.CheckHand(&report, c.seat, text, c.partial), c.parses);
        EXPECT_EQ(ItemsOf(report), c.items);
        EXPECT_EQ(report.m_nFocusControl, c.focus);
    }

    // Lower case is taken and upper-cased; "x" counts in its suit.
    CEditorDeal deal;
    QString text = QStringLiteral("akxx.q742.9xx.t3");
    // The report may be null when only the parsed hand is wanted. The suits count 4, 4, 3 and 2
    // cards with the placeholders, which makes 13, and A, K and Q give 4 + 3 + 2 = 9 points.
    ASSERT_TRUE(deal.CheckHand(nullptr, 0, text, false));
    EXPECT_EQ(text, QStringLiteral("AKxx.Q742.9xx.T3"));
    const CCards& north = deal.m_hands[0];
    EXPECT_EQ(north.m_nCards, 13);
    EXPECT_EQ(north.m_nUnknown[0], 2);
    EXPECT_EQ(north.m_nUnknown[2], 2);
    EXPECT_EQ(north.m_nHCP, 9);
}

// ValidateHands reads all four texts first and then compares the hands with each other. Short and
// empty hands are accepted here without an item, as with the partial flag of CheckHand.
TEST(EditorDeal, ValidateHandsChecksTheCardsBetweenTheHands)
{
    struct Case
    {
        const char* hands[4];
        // Not to be derived from the severities: the 14 spades have severity 2 and stop the deal,
        // while the hand of 14 cards has severity 3 and lets it pass with no control to focus.
        bool passes;
        Items items;
        int focus;
    };
    // In the spade case each hand is acceptable by itself. Only the sum over the hands, 13 named
    // cards and East's "x", goes past the 13 spades there are.
    const std::vector<Case> cases = {
        // The same card in North and South: North is the hand to go back to.
        {{"A...", "", "A...", ""}, false, {{107, 3, QStringLiteral("Duplicate card: SA is in North and South")}}, 1008},
        {{"", "K.2..", "", "K..."}, false, {{107, 3, QStringLiteral("Duplicate card: SK is in East and West")}}, 1009},
        // Fourteen spades over the hands.
        {{"AKQJT98765432...", "x", "", ""},
         false,
         {{108, 2, QStringLiteral("Bad distribution: Spades are 13-1-0-0 (total of 14)")}},
         1008},
        // A hand of 14 cards is reported but may still be completed.
        {{"AKQJT98765432.A..", "", "", ""}, true, {{106, 3, QStringLiteral("North has 14 cards")}}, 0},
        // A hand that does not parse stops the checks: South is not looked at.
        {{"", "AK.Q.J.T.9", "ZZ", ""}, false, {{103, 3, kLongSuitCountText}}, 1009},
        {{"AKQJ.AKQ.AKQ.AKQ", "", "", ""}, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hands[0]);
        CEditorDeal deal;
        CEditorReport report;
        QString texts[4];
        for (int seat = 0; seat < 4; ++seat)
            texts[seat] = QString::fromLatin1(c.hands[seat]);
        EXPECT_EQ(deal.ValidateHands(texts, report), c.passes);
        EXPECT_EQ(ItemsOf(report), c.items);
        EXPECT_EQ(report.m_nFocusControl, c.focus);
    }

    // The pack holds what no hand names.
    CEditorDeal deal;
    CEditorReport report;
    QString texts[4] = {QStringLiteral("AKQJ.AKQ.AKQ.AKx"), QStringLiteral("T9..."), {}, {}};
    ASSERT_TRUE(deal.ValidateHands(texts, report));
    // North names 12 cards and East 2. North's "x" takes nothing out of the pack, because it is
    // not yet known which club it stands for, so the club two is still there.
    EXPECT_EQ(deal.m_pack.m_nCards, 52 - 14);
    EXPECT_FALSE(deal.m_pack.HasCard(0, 12));
    EXPECT_FALSE(deal.m_pack.HasCard(0, 7));
    EXPECT_TRUE(deal.m_pack.HasCard(3, 0));
    // North's named cards are worth 10 + 9 + 9 + 7 = 35 of the 40 points. The pack keeps the queen
    // and jack of clubs and the jacks of the two red suits, which make 5.
    EXPECT_EQ(deal.m_pack.m_nHCP, 40 - 35);
}

TEST(EditorDeal, FillLastHandAndAutofillButtons)
{
    // These four hands split the 52 cards without overlap, so each one is exactly what the other
    // three leave over. The expected fills depend on that; changing a card in one means changing
    // another.
    const QString n = QStringLiteral("AKQJ.AKQ.AKQ.AKQ");
    const QString e = QStringLiteral("T98.JT9.JT9.JT98");
    const QString s = QStringLiteral("765.8765.876.765");
    const QString w = QStringLiteral("432.432.5432.432");
    struct Case
    {
        QString texts[4];
        int seat;
        QString filled;
    };
    // In the refused cases South has an unnamed card, then only 10 cards, then repeats North so
    // that 39 cards are only 26 different ones. In the last one two hands are empty and the rest
    // cannot be divided.
    const std::vector<Case> cases = {
        {{n, e, s, {}}, 3, w},
        {{{}, e, s, w}, 0, n},
        // Only an empty edit is filled.
        {{n, e, s, w}, 3, {}},
        // The three others must be whole hands holding 39 different cards.
        {{n, e, QStringLiteral("765.8765.876.76x"), {}}, 3, {}},
        {{n, e, QStringLiteral("765.8765.876"), {}}, 3, {}},
        {{n, e, n, {}}, 3, {}},
        {{n, {}, s, {}}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seat);
        // There is no report here: a refusal shows only as an empty string, which is also the
        // answer when the edit for that seat already has text.
        EXPECT_EQ(CEditorDeal::FillLastHand(c.texts, c.seat), c.filled);
    }

    struct ButtonCase
    {
        QString texts[4];
        bool enabled;
    };
    // The button is off only for the deal in which all four hands are whole and named. A
    // placeholder in either case, or a text with a repeated card that does not parse, leaves it
    // on.
    const std::vector<ButtonCase> buttons = {
        {{n, e, s, w}, false},
        {{n, e, s, {}}, true},
        {{n, e, s, QStringLiteral("432.432.5432.43x")}, true},
        {{n, e, s, QStringLiteral("432.432.5432.43X")}, true},
        {{n, e, s, QStringLiteral("432.432.5432.43?")}, true},
        {{n, e, s, QStringLiteral("432.432.5432.4322")}, true},
    };
    for (const ButtonCase& c : buttons)
        EXPECT_EQ(CEditorDeal::IsAutofillEnabled(c.texts), c.enabled) << c.texts[3].toStdString();
}

TEST(EditorDeal, AutofillOfACompleteDealDrawsNothing)
{
    CSeededRandomSource random(1);
    CEditorDeal deal;
    CEditorReport report;
    QString texts[4] = {QStringLiteral("AKQJ.AKQ.AKQ.AKQ"), QStringLiteral("T98.JT9.JT9.JT98"),
                        QStringLiteral("765.8765.876.765"), QStringLiteral("432.432.5432.432")};
    // Both modes run on the same deal object and the same texts, so a second call must not be
    // affected by what the first left behind.
    for (bool balanced : {false, true}) {
        const CAutofillResult result = deal.AutofillDeal(texts, balanced, report);
        // m_nDrawn is 0 for a complete deal and for a refused one alike. Callers need m_bChecked
        // to tell the two apart.
        EXPECT_TRUE(result.m_bChecked);
        EXPECT_EQ(result.m_nDrawn, 0);
    }

    // A refused deal deals nothing.
    QString bad[4] = {QStringLiteral("A..."), QStringLiteral("A..."), {}, {}};
    const CAutofillResult refused = deal.AutofillDeal(bad, false, report);
    EXPECT_FALSE(refused.m_bChecked);
    EXPECT_EQ(refused.m_nDrawn, 0);
    EXPECT_EQ(report.m_nFocusControl, 1008);
}

// Each honour of a suit goes to the weakest hand still short in it: here
// South, with no points against ten, takes the first three honours dealt.
TEST(EditorDeal, BalancedGivesTheHonoursToTheWeakestHand)
{
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        CSeededRandomSource random(seed);
        CEditorDeal deal;
        CEditorReport report;
        // The typed hands hold 43 cards and leave the nine clubs from the ace down to the six.
        // East, South and West each need three of them; East and West have ten points each from
        // their honours, South none.
        QString texts[4] = {QStringLiteral("AKQJT98765432..."), QStringLiteral(".AKQJT98765.."),
                            QStringLiteral(".432.8765432."), QStringLiteral("..AKQJT9.5432")};
        const CAutofillResult result = deal.AutofillDeal(texts, true, report);
        ASSERT_TRUE(result.m_bChecked);
        EXPECT_EQ(result.m_nDrawn, 9);
        EXPECT_TRUE(result.m_strHands[2].startsWith(QStringLiteral(".432.8765432.")));
        // The mask 0x1F00 covers ranks 8 to 12, ten to ace, so no club of South's may be a spot
        // card. Even after taking ace and king South has only 7 points against 10, and so is still
        // the weakest when the third honour is dealt.
        EXPECT_EQ(deal.m_hands[2].m_suits[3] & ~0x1F00, 0) << result.m_strHands[2].toStdString();
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(deal.m_hands[seat].m_nCards, 13);
    }
}

// With North full and the others void, the first allotment of each suit
// goes to the void hands only; a hand typed with 14 cards takes no more.
TEST(EditorDeal, AutofillLeavesFullHandsAlone)
{
    for (bool balanced : {false, true}) {
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            CSeededRandomSource random(seed);
            CEditorDeal deal;
            CEditorReport report;
            // North has 14 cards, which ValidateHands reports but lets pass. That leaves 38 cards
            // for three hands with 39 places.
            QString texts[4] = {QStringLiteral("AKQJ.AKQ.AKQ.AKQ2"), {}, {}, {}};
            const CAutofillResult result = deal.AutofillDeal(texts, balanced, report);
            ASSERT_TRUE(result.m_bChecked);
            EXPECT_EQ(result.m_strHands[0], texts[0]);
            EXPECT_EQ(result.m_nDrawn, 38);
            EXPECT_EQ(deal.m_hands[1].m_nCards + deal.m_hands[2].m_nCards + deal.m_hands[3].m_nCards, 38);
            // At most 13 rather than exactly 13: with 38 cards for 39 places, one of the three
            // hands must end with 12, and the random source decides which.
            for (int seat = 1; seat < 4; ++seat)
                EXPECT_LE(deal.m_hands[seat].m_nCards, 13);
            EXPECT_EQ(deal.m_pack.m_nCards, 0);
        }
    }
}

TEST(EditorDeal, AutofillLogRecordsTheHandsAsTypedAndAsDealt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("QVAutofillLog.txt"));
    bool enabled = false;
    // The lambda captures path and enabled by reference, so setting enabled later switches logging
    // on without registering the source again. The path is filled in even when the answer is no.
    SetAutofillLogSource([&](QString& logPath) {
        logPath = path;
        return enabled;
    });
    CSeededRandomSource random(7);
    const QString typed[4] = {QStringLiteral("akq.x.."), {}, {}, QStringLiteral("2...")};

    CEditorDeal deal;
    CEditorReport report;
    // AutofillDeal takes an array it may change, so each run gets its own copy and typed keeps the
    // original lower-case text for the comparison with the log.
    QString texts[4] = {typed[0], typed[1], typed[2], typed[3]};
    ASSERT_TRUE(deal.AutofillDeal(texts, false, report).m_bChecked);
    EXPECT_FALSE(QFile::exists(path));

    enabled = true;
    for (bool balanced : {true, false}) {
        QString again[4] = {typed[0], typed[1], typed[2], typed[3]};
        const CAutofillResult result = deal.AutofillDeal(again, balanced, report);
        // Four cards are named, the three spades and West's two, and 52 - 4 = 48. The card that
        // replaces the "x" is therefore counted as drawn, although the "x" already filled a place
        // in the hand.
        ASSERT_EQ(result.m_nDrawn, 48);
    }
    // The source must be taken away before path and enabled go out of scope, since the lambda
    // refers to both.
    SetAutofillLogSource({});

    const QStringList lines = QString::fromUtf8(ReadWholeFile(path)).split(u'\n');
    // A run writes ten lines: a heading, four hands as typed, an empty line and four hands as
    // dealt. The second run is appended to the first, and the newline at the very end gives split
    // one more, empty, piece.
    ASSERT_EQ(lines.size(), 2 * 10 + 1);
    for (int run = 0; run < 2; ++run) {
        const int at = run * 10;
        EXPECT_TRUE(lines[at].startsWith(QStringLiteral("---------------- "))) << lines[at].toStdString();
        EXPECT_TRUE(lines[at].endsWith(run == 0 ? QStringLiteral(" Balanced") : QStringLiteral(" Random")));
        // The fixed start and end of the heading are together shorter than this, so something must
        // stand between them.
        EXPECT_GT(lines[at].size(), 30);
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(lines[at + 1 + seat], typed[seat]);
        EXPECT_TRUE(lines[at + 5].isEmpty());
        for (int seat = 0; seat < 4; ++seat) {
            CCards hand;
            EXPECT_TRUE(hand.Parse(lines[at + 6 + seat])) << lines[at + 6 + seat].toStdString();
            EXPECT_EQ(hand.m_nCards, 13);
        }
    }
    EXPECT_TRUE(lines.last().isEmpty());
}

} // namespace

namespace {

// A valid partial deal: a random deal of which each hand keeps 0 to 13 of
// its cards, some of them typed as "x" or "?".
struct CPartialDeal
{
    QString texts[4];
    // Only the cards typed by rank; those turned into placeholders are counted by seat and suit in
    // the array below. Together they give the length each suit must keep.
    CCards named[4];
    int placeholders[4][4] = {};
};

// The deal is valid by construction: each seat takes its cards from its own 13 of the shuffled
// pack, so no card appears twice and no suit exceeds 13, placeholders included.
CPartialDeal RandomPartialDeal(std::mt19937& engine)
{
    std::vector<int> cards(52);
    for (int card = 0; card < 52; ++card)
        cards[std::size_t(card)] = card;
    // The engine gives the same numbers everywhere, but how std::shuffle uses them is left to the
    // standard library. A failing seed is sure to give the same deal again only with the same
    // library.
    std::shuffle(cards.begin(), cards.end(), engine);
    CPartialDeal deal;
    for (int seat = 0; seat < 4; ++seat) {
        const int kept = int(engine() % 14);
        QString suits[4];
        int unknown[4] = {};
        for (int k = 0; k < kept; ++k) {
            const int card = cards[std::size_t(seat * 13 + k)];
            // Three cards in ten become placeholders. The card itself is then forgotten, and
            // autofill may put any free card of that suit in its place.
            const unsigned roll = engine() % 10;
            if (roll < 3) {
                ++unknown[CardSuit(card)];
                ++deal.placeholders[seat][CardSuit(card)];
            } else {
                deal.named[seat].AddCard(CardSuit(card), CardRank(card), false);
            }
        }
        for (int suit = 0; suit < 4; ++suit) {
            CCards one;
            one.m_suits[suit] = deal.named[seat].m_suits[suit];
            // Formatting a hand that has just this suit and cutting out its part gives the ranks
            // in the program's own notation, to which the placeholders can be appended.
            const QString ranks = one.Format().section(u'.', suit, suit);
            QString placeholders;
            for (int k = 0; k < unknown[suit]; ++k)
                placeholders += engine() % 3 == 0 ? u'?' : u'x';
            suits[suit] = ranks + placeholders;
        }
        deal.texts[seat] = QStringList(std::begin(suits), std::end(suits)).join(u'.');
    }
    return deal;
}

// Whether every named card of part is also in hand. Only the suit masks are compared, so
// placeholders play no role and extra cards in hand do no harm.
bool Holds(const CCards& hand, const CCards& part)
{
    for (int suit = 0; suit < 4; ++suit)
        if ((hand.m_suits[suit] & part.m_suits[suit]) != part.m_suits[suit])
            return false;
    return true;
}

TEST(EditorDealSeeds, AutofillCompletesEveryValidPartialDeal)
{
    for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 engine(seed);
        CSeededRandomSource random(seed);
        const CPartialDeal partial = RandomPartialDeal(engine);

        // Spot cards: each placeholder becomes a card of its suit, a two to
        // nine while the suit's low cards last.
        {
            CEditorDeal deal;
            CEditorReport report;
            QString texts[4] = {partial.texts[0], partial.texts[1], partial.texts[2], partial.texts[3]};
            // This call must come first: it fills the hands and the pack that ReplaceSpotCards
            // then works on.
            ASSERT_TRUE(deal.ValidateHands(texts, report)) << partial.texts[0].toStdString();
            // Counted before the replacement, which uses up cards of the pack. Ranks 0 to 7 are
            // the two to the nine.
            int lowsFree[4] = {};
            for (int suit = 0; suit < 4; ++suit)
                for (int rank = 0; rank <= 7; ++rank)
                    lowsFree[suit] += deal.m_pack.HasCard(suit, rank) ? 1 : 0;
            int placeholders[4] = {};
            for (int seat = 0; seat < 4; ++seat)
                for (int suit = 0; suit < 4; ++suit)
                    placeholders[suit] += partial.placeholders[seat][suit];
            deal.ReplaceSpotCards();
            int high[4] = {};
            for (int seat = 0; seat < 4; ++seat) {
                const CCards& hand = deal.m_hands[seat];
                ASSERT_TRUE(Holds(hand, partial.named[seat]));
                for (int suit = 0; suit < 4; ++suit) {
                    EXPECT_EQ(hand.m_nUnknown[suit], 0);
                    ASSERT_EQ(hand.m_nSuitCount[suit],
                              partial.named[seat].m_nSuitCount[suit] + partial.placeholders[seat][suit]);
                    // Looks for honours that were not typed, which can only have come from a
                    // placeholder.
                    for (int rank = 8; rank <= 12; ++rank)
                        if (hand.HasCard(suit, rank) && !partial.named[seat].HasCard(suit, rank))
                            ++high[suit];
                }
            }
            // Summed over all four hands because they draw on one pack. With three placeholders in
            // a suit and two low cards free, exactly one must have become an honour: max(0, 3 - 2)
            // = 1.
            for (int suit = 0; suit < 4; ++suit)
                EXPECT_EQ(high[suit], std::max(0, placeholders[suit] - lowsFree[suit])) << "suit " << suit;
        }

        // Random and Balanced: four hands of 13 of the 52 cards, the named
        // cards where they were.
        for (bool balanced : {false, true}) {
            // A new deal for each mode, since the one above has already had its placeholders
            // replaced.
            CEditorDeal deal;
            CEditorReport report;
            QString texts[4] = {partial.texts[0], partial.texts[1], partial.texts[2], partial.texts[3]};
            const CAutofillResult result = deal.AutofillDeal(texts, balanced, report);
            ASSERT_TRUE(result.m_bChecked);
            CCards all;
            for (int seat = 0; seat < 4; ++seat) {
                CCards hand;
                // When nothing was drawn the typed texts are already the complete deal, and they
                // are read instead of the result's hands.
                ASSERT_TRUE(hand.Parse(result.m_nDrawn > 0 ? result.m_strHands[seat] : texts[seat],
                                       CCards::ParseNoUnknown));
                ASSERT_EQ(hand.m_nCards, 13) << balanced;
                ASSERT_TRUE(Holds(hand, partial.named[seat]));
                all.AddCards(hand);
            }
            ASSERT_EQ(all.m_nCards, 52);
        }

        // Balanced of an empty deal: every hand 4-3-3-3.
        {
            CEditorDeal deal;
            CEditorReport report;
            QString texts[4];
            const CAutofillResult result = deal.AutofillDeal(texts, true, report);
            ASSERT_EQ(result.m_nDrawn, 52);
            for (const CCards& hand : deal.m_hands) {
                // Thirteen cards of a suit over four hands are three each and one over, so each
                // hand gets one suit of four. Which suit that is varies with the seed, hence the
                // sorting before the comparison.
                int lengths[4] = {hand.SuitLength(0), hand.SuitLength(1), hand.SuitLength(2), hand.SuitLength(3)};
                std::sort(std::begin(lengths), std::end(lengths));
                ASSERT_EQ(std::vector<int>(std::begin(lengths), std::end(lengths)), (std::vector<int>{3, 3, 3, 4}));
            }
        }
    }
}

} // namespace
