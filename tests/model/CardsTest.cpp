/*
 * Tests the letter and card-code lookups, the CCards hand and the random draws built on it. A hand
 * keeps one bit mask per suit together with derived counts and points, so most tests change a hand
 * and then call ExpectConsistent to see that the two still agree. Texts go in through Parse and
 * come back through Format, which makes states easy to write down. For random numbers a scripted
 * source takes the place of the system generator, so a test can choose the values and count the
 * draws; RandomInt finds it without being passed it, which is why these objects are created just
 * before the call.
 */
#include "model/Cards.h"

#include "TestSupport.h"
#include "platform/Exceptions.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The invariants every operation keeps: counts match the masks and the card
// count is the known cards plus the placeholders.
void ExpectConsistent(const CCards& hand)
{
    int cards = 0;
    int hcp = 0;
    for (int s = 0; s < 4; ++s) {
        // Bit r stands for rank r, from the two at 0 to the ace at 12; no bit above these thirteen
        // may be set.
        EXPECT_EQ(hand.m_suits[s] & ~0x1FFF, 0);
        EXPECT_EQ(hand.m_nSuitCount[s], std::popcount(unsigned(hand.m_suits[s])));
        // The suit count covers known cards only, so the placeholders have to be added separately.
        cards += hand.m_nSuitCount[s] + hand.m_nUnknown[s];
        // Ranks 9 to 12 are jack to ace, so r - 8 gives 1 to 4 points. Placeholders carry none.
        for (int r = 9; r <= 12; ++r)
            hcp += (hand.m_suits[s] >> r & 1) * (r - 8);
    }
    EXPECT_EQ(hand.m_nCards, cards);
    EXPECT_EQ(hand.m_nHCP, hcp);
}

} // namespace

TEST(Cards, LetterLookups)
{
    // A lower-case x and "?" are placeholders with codes of their own, -2 and -3, while a capital
    // X is simply no rank. S is both spades and South, so each lookup has to be asked separately.
    // The last two characters catch shortened codes: U+0141 cut to eight bits, or U+00C1 cut to
    // seven, would be 0x41, the letter A, and read as an ace.
    const struct {
        char16_t ch;
        int rank, suit, seat;
    } cases[] = {
        {u'2', 0, -1, -1}, {u'9', 7, -1, -1}, {u'T', 8, -1, -1}, {u't', 8, -1, -1},
        {u'J', 9, -1, -1}, {u'q', 10, -1, -1}, {u'K', 11, -1, -1}, {u'a', 12, -1, -1},
        {u'x', -2, -1, -1}, {u'X', -1, -1, -1}, {u'?', -3, -1, -1}, {u'\0', -1, -1, -1},
        {u'1', -1, -1, -1}, {u'S', -1, 0, 2}, {u's', -1, 0, 2}, {u'h', -1, 1, -1},
        {u'D', -1, 2, -1}, {u'c', -1, 3, -1}, {u'N', -1, -1, 0}, {u'e', -1, -1, 1},
        {u'W', -1, -1, 3}, {u'-', -1, -1, -1}, {u'\u00C1', -1, -1, -1}, {u'\u0141', -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankFromChar(c.ch), c.rank) << int(c.ch);
        EXPECT_EQ(RankFromChar(QChar(c.ch)), c.rank) << int(c.ch);
        EXPECT_EQ(SuitIndexFromChar(c.ch), c.suit) << int(c.ch);
        EXPECT_EQ(SeatIndexFromChar(c.ch), c.seat) << int(c.ch);
    }
}

TEST(Cards, CardCodesToTextAndBack)
{
    // Exactly two characters are needed, a suit and a known rank: the ten is T, so "s10" fails.
    // Placeholders name no particular card and give -1, and N is a seat, not a suit.
    const struct {
        const char16_t* text;
        int code;
    } parsed[] = {
        {u"SA", CardCode(0, 12)}, {u"s2", 0}, {u"CT", CardCode(3, 8)}, {u"hk", CardCode(1, 11)},
        {u"D9", CardCode(2, 7)}, {u"s10", -1}, {u"Sx", -1}, {u"S?", -1}, {u"XA", -1},
        {u"S", -1}, {u"", -1}, {u"NA", -1},
    };
    for (const auto& c : parsed)
        EXPECT_EQ(ParseCardCode(QStringView(c.text)), c.code) << QString::fromUtf16(c.text).toStdString();

    for (int code = 0; code < 52; ++code)
        EXPECT_EQ(ParseCardCode(CardCodeToString(code)), code);
    EXPECT_EQ(CardCodeToString(CardCode(0, 12)), QStringLiteral("SA"));
    EXPECT_EQ(CardCodeToString(CardCode(2, 8)), QStringLiteral("DT"));
    // The placeholder codes of RankFromChar have a text as well; other values outside 0 to 51 give
    // an empty string.
    EXPECT_EQ(CardCodeToString(-2), QStringLiteral("x"));
    EXPECT_EQ(CardCodeToString(-3), QStringLiteral("?"));
    EXPECT_TRUE(CardCodeToString(-1).isEmpty());
    EXPECT_TRUE(CardCodeToString(52).isEmpty());
    EXPECT_TRUE(CardCodeToString(-4).isEmpty());
}

TEST(Cards, SuitImageNames)
{
    EXPECT_EQ(SuitImageName(0), QString::fromLatin1(kWebsiteRoot) + QStringLiteral("suitimg/s.gif"));
    EXPECT_EQ(SuitImageName(3, QStringLiteral("http://example.org/")), QStringLiteral("http://example.org/suitimg/c.gif"));
    // An explicit null root is not replaced by the default, so the name stays relative.
    EXPECT_EQ(SuitImageName(1, QString()), QStringLiteral("suitimg/h.gif"));
    EXPECT_TRUE(SuitImageName(4).isEmpty());
    EXPECT_TRUE(SuitImageName(-1).isEmpty());
}

TEST(Cards, ParseHandTexts)
{
    // Accepts fewer than four suits, an empty text and a lone "-" for an empty hand. A fifth suit
    // remains an error.
    const int P = CCards::ParseAllowPartial;
    // Turns the placeholders x and "?" into error 6.
    const int U = CCards::ParseNoUnknown;
    // The first kind of error wins and the text collects that kind only. "AA1..." stops at the
    // duplicate with 3 and "SA", "A1A..." stays at 1 and "1", and "1A.B.KK.Z" lists "1 B Z"
    // without the second king. Error 2 is a wrong number of suits, and cards in a fifth suit are
    // not read: "....xA" leaves an empty hand.
    const struct {
        const char* text;
        int flags;
        int error;
        const char* errorText;
        // What the hand holds even after an error: "1A.B.KK.Z" keeps the ace and one king, 2 cards
        // with 7 points.
        int cards, hcp;
        const char* format;    // Format after parsing; null when not checked
        // Parse changes its argument: letters become capitals, also when it fails. An x stays
        // small, since X would no longer be a placeholder.
        const char* after;     // the caller's text afterwards
    } cases[] = {
        {"", P, 0, "", 0, 0, "...", ""},
        {"", 0, 2, "", 0, 0, nullptr, ""},
        {"AKQJT98765432...", 0, 0, "", 13, 10, "AKQJT98765432...", "AKQJT98765432..."},
        {"AKQ.T98.765.5432", 0, 0, "", 13, 9, "AKQ.T98.765.5432", "AKQ.T98.765.5432"},
        {"23.QJ.K.A", 0, 0, "", 6, 10, "32.QJ.K.A", "23.QJ.K.A"},
        {"AK.A.A.A.A", 0, 2, "", 5, 19, nullptr, "AK.A.A.A.A"},
        {"AK.A.A.A.A", P, 2, "", 5, 19, nullptr, "AK.A.A.A.A"},
        {"AA...", 0, 3, "SA", 1, 4, nullptr, "AA..."},
        {"A1...", 0, 1, "1", 1, 4, nullptr, "A1..."},
        {"AA1...", 0, 3, "SA", 1, 4, nullptr, "AA1..."},
        {"A1A...", 0, 1, "1", 1, 4, nullptr, "A1A..."},
        {"1A.B.KK.Z", 0, 1, "1 B Z", 2, 7, nullptr, "1A.B.KK.Z"},
        {"Kxx.x..", 0, 0, "", 4, 3, "Kxx.x..", "Kxx.x.."},
        {"K?.x..", 0, 0, "", 3, 3, "Kx.x..", "K?.x.."},
        {"K??...", U, 6, "? ?", 3, 3, nullptr, "K??..."},
        {"x1...", U, 6, "x", 1, 0, nullptr, "x1..."},
        {"KX...", 0, 1, "X", 1, 3, nullptr, "KX..."},
        {"akq.t98.765.5432", 0, 0, "", 13, 9, "AKQ.T98.765.5432", "AKQ.T98.765.5432"},
        {"ab.c..", 0, 1, "B C", 1, 4, nullptr, "AB.C.."},
        {"A K...", 0, 1, " ", 2, 7, nullptr, "A K..."},
        {"A\tK...", 0, 1, "\t", 2, 7, nullptr, "A\tK..."},
        {"AK.QJ", P, 0, "", 4, 10, "AK.QJ..", "AK.QJ"},
        {"AK.QJ", 0, 2, "", 4, 10, nullptr, "AK.QJ"},
        {"....xA", 0, 2, "", 0, 0, nullptr, "....xA"},
        {"-", P, 0, "", 0, 0, "...", "-"},
        {"-", 0, 1, "-", 0, 0, nullptr, "-"},
        {"-", P | U, 0, "", 0, 0, "...", "-"},
        {"--", P, 1, "- -", 0, 0, nullptr, "--"},
        {"-...", P, 1, "-", 0, 0, nullptr, "-..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        CCards hand;
        EXPECT_EQ(hand.Parse(text, c.flags), c.error == 0);
        EXPECT_EQ(hand.m_nError, c.error);
        EXPECT_EQ(hand.m_strError, QString::fromLatin1(c.errorText));
        EXPECT_EQ(hand.m_nCards, c.cards);
        EXPECT_EQ(hand.m_nHCP, c.hcp);
        if (c.format) {
            EXPECT_EQ(hand.Format(), QString::fromLatin1(c.format));
        }
        EXPECT_EQ(text, QString::fromLatin1(c.after));
        // Also for the rejected texts: a failed parse may leave a partly filled hand, but not one
        // whose counts are off.
        ExpectConsistent(hand);
    }
}

TEST(Cards, ParseResetsAndCountsPlaceholdersBySuit)
{
    CCards hand;
    // Leaves an ace, an error code and an error text behind, which the next parse must clear.
    ASSERT_FALSE(hand.Parse(QStringLiteral("AA..."), 0));
    ASSERT_TRUE(hand.Parse(QStringLiteral("Kxx.?..x"), 0));
    EXPECT_EQ(hand.m_nError, 0);
    EXPECT_TRUE(hand.m_strError.isEmpty());
    EXPECT_EQ(hand.m_nUnknown[0], 2);
    EXPECT_EQ(hand.m_nUnknown[1], 1);
    EXPECT_EQ(hand.m_nUnknown[2], 0);
    EXPECT_EQ(hand.m_nUnknown[3], 1);
    EXPECT_EQ(hand.m_nSuitCount[0], 1);
    // One known king plus four placeholders.
    EXPECT_EQ(hand.m_nCards, 5);
}

TEST(Cards, ParseReportsACharacterOutsideTheBmpWhole)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x82\xA1");    // U+1F0A1, two UTF-16 units
    CCards hand;
    EXPECT_FALSE(hand.Parse(QStringLiteral("A") + face + QStringLiteral("..."), 0));
    EXPECT_EQ(hand.m_nError, CCards::ErrorBadChar);
    // Both halves of the surrogate pair belong together. Taken one by one they would be two broken
    // characters with a blank between them.
    EXPECT_EQ(hand.m_strError, face);
}

TEST(Cards, AddRemoveAndPack)
{
    CCards hand;
    ASSERT_TRUE(hand.Parse(QStringLiteral("xx.x.."), 0));
    // With true as the last argument the new card takes the place of a placeholder in its own
    // suit, if there is one.
    EXPECT_TRUE(hand.AddCard(0, 12, true));     // replaces one "x"
    // A card already held is refused, even though an "x" is still there to be replaced.
    EXPECT_FALSE(hand.AddCard(0, 12, true));
    EXPECT_TRUE(hand.AddCard(1, 11, false));    // placeholder stays
    EXPECT_TRUE(hand.AddCard(2, 0, true));      // no placeholder in diamonds
    EXPECT_EQ(hand.Format(), QStringLiteral("Ax.Kx.2."));
    EXPECT_EQ(hand.m_nHCP, 7);
    ExpectConsistent(hand);
    EXPECT_FALSE(hand.AddCard(4, 0, false));
    EXPECT_FALSE(hand.AddCard(0, 13, false));
    EXPECT_FALSE(hand.AddCard(-1, 0, false));

    EXPECT_TRUE(hand.RemoveCard(1, 11));
    // The heart placeholder is still in the hand, but it does not pass for the king.
    EXPECT_FALSE(hand.RemoveCard(1, 11));
    EXPECT_FALSE(hand.RemoveCard(7, 3));
    EXPECT_EQ(hand.m_nHCP, 4);
    ExpectConsistent(hand);

    CCards pack;
    pack.FillPack();
    ExpectConsistent(pack);
    EXPECT_EQ(pack.Format(), QStringLiteral("AKQJT98765432.AKQJT98765432.AKQJT98765432.AKQJT98765432"));
    EXPECT_EQ(pack.Evaluate(CCards::EvalHCP), 40);
}

TEST(Cards, NextCardRemoveAndAddCards)
{
    CCards hand;
    ASSERT_TRUE(hand.Parse(QStringLiteral("A2.x.KT.3"), 0));
    std::vector<int> order;
    // -1 both starts the walk and ends it. Suits come in order from spades, each from the highest
    // card down, and the heart placeholder is passed over.
    for (int code = hand.NextCard(-1); code >= 0; code = hand.NextCard(code))
        order.push_back(code);
    EXPECT_EQ(order, (std::vector<int>{CardCode(0, 12), CardCode(0, 0), CardCode(2, 11), CardCode(2, 8), CardCode(3, 1)}));
    EXPECT_EQ(hand.NextCard(CardCode(3, 1)), -1);
    EXPECT_EQ(hand.NextCard(-2), -1);
    EXPECT_EQ(hand.NextCard(52), -1);
    EXPECT_EQ(CCards().NextCard(-1), -1);

    CCards pack;
    pack.FillPack();
    EXPECT_TRUE(pack.Remove(hand));    // placeholders are not cards to remove
    // 52 less the five known cards; the ace and the king take 7 of the 40 points.
    EXPECT_EQ(pack.m_nCards, 47);
    EXPECT_EQ(pack.m_nHCP, 33);
    EXPECT_FALSE(pack.Remove(hand));    // none held any more
    ExpectConsistent(pack);

    CCards other;
    ASSERT_TRUE(other.Parse(QStringLiteral("AK...Q3"), 0));
    CCards mixed = pack;
    // The result is false as soon as one card is missing, but the cards that were there are gone:
    // 47 - 2 = 45.
    EXPECT_FALSE(mixed.Remove(other));    // SK and CQ go, SA and C3 were missing
    EXPECT_EQ(mixed.m_nCards, 45);
    mixed.AddCards(hand);
    mixed.AddCards(other);
    // The first hand brings 5 cards, making 50. From the second only SK and CQ are new; SA and C3
    // are already there and do not count twice.
    EXPECT_EQ(mixed.m_nCards, 52);
    // Adding cards does not carry over the heart placeholder of the first hand.
    EXPECT_EQ(mixed.m_nUnknown[1], 0);
    ExpectConsistent(mixed);
}

TEST(Cards, EvaluateMethods)
{
    using C = CCards;
    // The values follow from the rows. Length adds a point for each card beyond four in a suit: 16
    // + 3 + 1 = 20 for 7-5-1-0. Shortage adds 3, 2 or 1 for a void, singleton or doubleton,
    // support 5, 3 or 1. Controls count an ace as 2 and a king as 1. Zar adds points, controls,
    // the two longest suits and the longest less the shortest: 16 + 4 + 12 + 7 = 39.
    const struct {
        const char* hand;
        int method;
        // Quick tricks and losers are counted in halves to stay whole numbers: AK is 4, meaning
        // two tricks, and Q32 is 5, meaning two and a half losers.
        int value;
    } cases[] = {
        // One long suit and three voids.
        {"AKQJT98765432...", C::EvalHCP, 10},
        {"AKQJT98765432...", C::EvalLength, 19},
        {"AKQJT98765432...", C::EvalShortage, 19},
        {"AKQJT98765432...", C::EvalSupport, 25},
        {"AKQJT98765432...", C::EvalZar, 39},
        {"AKQJT98765432...", C::EvalControls, 3},
        {"AKQJT98765432...", C::EvalQuickTricks, 4},
        {"AKQJT98765432...", C::EvalLosers, 0},
        // Balanced, no short suit.
        {"AKQ.T98.765.5432", C::EvalLength, 9},
        {"AKQ.T98.765.5432", C::EvalShortage, 9},
        {"AKQ.T98.765.5432", C::EvalZar, 20},
        {"AKQ.T98.765.5432", C::EvalLosers, 18},
        // Tens score nothing anywhere.
        {"T987.T987.T98.T9", C::EvalHCP, 0},
        {"T987.T987.T98.T9", C::EvalShortage, 1},
        {"T987.T987.T98.T9", C::EvalSupport, 1},
        {"T987.T987.T98.T9", C::EvalZar, 10},
        {"T987.T987.T98.T9", C::EvalControls, 0},
        {"T987.T987.T98.T9", C::EvalQuickTricks, 0},
        {"T987.T987.T98.T9", C::EvalLosers, 22},
        // 7-5-1-0.
        {"AKQJT98.KQJT9.2.", C::EvalHCP, 16},
        {"AKQJT98.KQJT9.2.", C::EvalLength, 20},
        {"AKQJT98.KQJT9.2.", C::EvalShortage, 21},
        {"AKQJT98.KQJT9.2.", C::EvalSupport, 24},
        {"AKQJT98.KQJT9.2.", C::EvalZar, 39},
        {"AKQJT98.KQJT9.2.", C::EvalControls, 4},
        {"AKQJT98.KQJT9.2.", C::EvalQuickTricks, 6},
        {"AKQJT98.KQJT9.2.", C::EvalLosers, 4},
        // Placeholders count towards lengths.
        {"xxxx.xxx.xxx.xxx", C::EvalZar, 8},
        {"xxxxxx.xxx.xxx.x", C::EvalLength, 2},
        {"xxxxxx.xxx.xxx.x", C::EvalSupport, 3},
        // Quick tricks, one suit at a time.
        {"K2...", C::EvalQuickTricks, 1},
        {"Kx...", C::EvalQuickTricks, 1},
        {"K...", C::EvalQuickTricks, 0},
        {"AK...", C::EvalQuickTricks, 4},
        {"AKQ...", C::EvalQuickTricks, 4},
        {"AQ2...", C::EvalQuickTricks, 3},
        {"AJ...", C::EvalQuickTricks, 2},
        {"KQ...", C::EvalQuickTricks, 2},
        {"QJ2...", C::EvalQuickTricks, 0},
        {"A.A.A.A", C::EvalQuickTricks, 8},
        // Losers, one suit at a time.
        {"...", C::EvalLosers, 0},
        {"2...", C::EvalLosers, 2},
        {"5432...", C::EvalLosers, 6},
        {"Q...", C::EvalLosers, 2},
        {"Q2...", C::EvalLosers, 4},
        {"Q32...", C::EvalLosers, 5},
        {"Qxx...", C::EvalLosers, 5},
        {"QJ2...", C::EvalLosers, 4},
        {"QT2...", C::EvalLosers, 4},
        {"Q5432...", C::EvalLosers, 5},
        {"K...", C::EvalLosers, 2},
        {"K2...", C::EvalLosers, 2},
        {"K32...", C::EvalLosers, 4},
        {"KQ...", C::EvalLosers, 2},
        {"KQ2...", C::EvalLosers, 2},
        {"A...", C::EvalLosers, 0},
        {"A2...", C::EvalLosers, 2},
        {"A32...", C::EvalLosers, 4},
        {"AQ...", C::EvalLosers, 0},
        {"AQ2...", C::EvalLosers, 2},
        {"AK2...", C::EvalLosers, 2},
        {"AKQ2...", C::EvalLosers, 0},
        // Unknown methods.
        {"AKQ.T98.765.5432", 8, 0},
        {"AKQ.T98.765.5432", -1, 0},
    };
    for (const auto& c : cases) {
        CCards hand;
        ASSERT_TRUE(hand.Parse(QString::fromLatin1(c.hand), CCards::ParseAllowPartial)) << c.hand;
        EXPECT_EQ(hand.Evaluate(c.method), c.value) << c.hand << " method " << c.method;
    }
}

TEST(Cards, RandomIntRejectsValuesAtOrAboveTheBound)
{
    const struct {
        int n;
        // The lowest bit is dropped, so "<< 1" writes down the 31-bit value that RandomInt will
        // see.
        std::vector<std::uint32_t> bits;    // drawn values, before the shift
        // A value is used only below the largest multiple of n within 2^31, then taken modulo n,
        // so that no remainder is favoured. For INT_MAX that multiple is INT_MAX itself: the first
        // two draws both shift to 2147483647 and are rejected, and 10 gives 5.
        int result;
        int draws;
    } cases[] = {
        // 3 * floor(2^31 / 3) = 2147483646: that value is drawn again.
        {3, {2147483646u << 1, 2147483645u << 1}, 2147483645 % 3, 2},
        {3, {0xFFFFFFFFu, 7u << 1}, 1, 2},
        // Powers of two use the whole 31-bit range.
        {4, {0xFFFFFFFFu}, 3, 1},
        {1 << 30, {0xFFFFFFFFu}, (1 << 30) - 1, 1},
        {1 << 30, {0x80000001u}, 0, 1},
        {INT_MAX, {0xFFFFFFFFu, 0xFFFFFFFEu, 10u}, 5, 3},
        {1, {0xFFFFFFFFu}, 0, 1},
        {10, {0x12345679u}, 0x12345679u / 2 % 10, 1},
    };
    for (const auto& c : cases) {
        // A new source for each case starts the count of draws at zero.
        CScriptedRandomSource source(c.bits);
        EXPECT_EQ(RandomInt(c.n), c.result) << c.n;
        EXPECT_EQ(source.calls, c.draws) << c.n;
    }
}

TEST(Cards, RandomIntOfNoRangeDrawsNothing)
{
    // An empty script fails on the first draw, so any attempt to draw would also show up as a
    // message.
    CScriptedRandomSource source;
    CRecordingReporter reporter;
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-7), 0);
    EXPECT_EQ(RandomInt(INT_MIN), 0);
    EXPECT_EQ(source.calls, 0);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST(Cards, RandomIntFailureTellsTheUserAndCancels)
{
    CRecordingReporter reporter;
    CScriptedRandomSource source({0xFFFFFFFFu});    // rejected for n = 3, then the failure
    // The second part of an entry is the error number. It is reached only because the first value,
    // 2147483647 after the shift, is too high for n = 3.
    source.script.push_back({0, EIO});
    EXPECT_THROW(RandomInt(3), CUserException);
    // The user is told before the exception leaves RandomInt, and just once.
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Pseudorandom number generator error: ") + GetSystemErrorText(EIO));
    EXPECT_EQ(reporter.messages[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(reporter.messages[0].type & MB_TYPEMASK, unsigned(MB_OK));
    EXPECT_EQ(source.calls, 2);
}

TEST(Cards, DrawRandomCardTakesTheChosenCardOfTheRange)
{
    CCards pack;
    pack.FillPack();
    {
        // Hearts J..A are the candidates in order J, Q, K, A; 2 picks the king.
        CScriptedRandomSource source({2u << 1});
        EXPECT_EQ(pack.DrawRandomCard(1, 9, 12), CardCode(1, 11));
    }
    EXPECT_FALSE(pack.HasCard(1, 11));
    EXPECT_EQ(pack.m_nCards, 51);
    // 40 less the 3 points of the king.
    EXPECT_EQ(pack.m_nHCP, 37);
    ExpectConsistent(pack);
    {
        // Every suit: the aces in suit order; index 3 is the club ace.
        CScriptedRandomSource source({3u << 1});
        EXPECT_EQ(pack.DrawRandomCard(-1, 12, 12), CardCode(3, 12));
    }
    {
        // Ranks beyond 0-12 are clamped: thirteen diamonds, 12 picks the ace.
        CScriptedRandomSource source({12u << 1});
        EXPECT_EQ(pack.DrawRandomCard(2, -5, 40), CardCode(2, 12));
    }

    // Without candidates there must be no draw, which this empty script would turn into an
    // exception.
    CScriptedRandomSource none;
    // Kept to show that an unsuccessful draw changes nothing in the hand.
    const CCards before = pack;
    EXPECT_EQ(pack.DrawRandomCard(2, 6, 5), -1);    // empty range
    EXPECT_EQ(pack.DrawRandomCard(1, 11, 11), -1);  // king already drawn
    EXPECT_EQ(pack.DrawRandomCard(4, 0, 12), -1);
    EXPECT_EQ(CCards().DrawRandomCard(-1, 0, 12), -1);
    EXPECT_EQ(none.calls, 0);
    EXPECT_EQ(pack.Format(), before.Format());
    EXPECT_EQ(pack.m_nCards, before.m_nCards);
}

TEST(Cards, DrawRandomCardEmptiesTheRangeAndNothingElse)
{
    // The system generator: whatever it picks stays inside the range.
    CCards pack;
    pack.FillPack();
    // Ranks 2 to 7 are the spades from four to nine, six cards, so six draws must use up the range
    // without a repeat.
    for (int i = 0; i < 6; ++i) {
        const int code = pack.DrawRandomCard(0, 2, 7);
        // Stops here on -1, since the suit and rank of no card mean nothing.
        ASSERT_GE(code, 0);
        EXPECT_EQ(CardSuit(code), 0);
        EXPECT_GE(CardRank(code), 2);
        EXPECT_LE(CardRank(code), 7);
    }
    EXPECT_EQ(pack.DrawRandomCard(0, 2, 7), -1);
    EXPECT_EQ(pack.Format(), QStringLiteral("AKQJT32.AKQJT98765432.AKQJT98765432.AKQJT98765432"));
    ExpectConsistent(pack);
}

TEST(Cards, DrawRandomCardLeavesTheHandWhenTheGeneratorFails)
{
    CRecordingReporter reporter;
    CScriptedRandomSource source;    // fails at once
    CCards pack;
    pack.FillPack();
    EXPECT_THROW(pack.DrawRandomCard(-1, 0, 12), CUserException);
    // The number is drawn before a card is taken out, so the exception leaves the pack whole.
    EXPECT_EQ(pack.m_nCards, 52);
    // The message comes from RandomInt; the draw passes the exception on without adding a second
    // one.
    EXPECT_EQ(reporter.messages.size(), 1u);
}
