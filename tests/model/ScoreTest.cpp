/*
 * Checks CScore and the call-text helpers against fixed tables of expected results. A contract
 * text goes through Parse first, which fills in level, strain and doubling; the caller then adds a
 * declarer where one matters, and Compute, the text getters or IsPossibleScore work from that
 * state. Strains are numbered S, H, D, C, N from 0 to 4, seats N, E, S, W from 0 to 3, and sides 0
 * for North-South and 1 for East-West. The last test runs the same path over the contracts of the
 * solver's deal list.
 */
#include "model/PBNGame.h"
#include "model/Score.h"
#include "DdOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

TEST(Score, DenominationAndStrainOfCallTexts)
{
    // Either case of a letter is accepted, and -1 means no denomination. T alone is not one,
    // although NT is a valid contract ending.
    struct {
        char16_t ch;
        int strain;
    } const letters[] = {{u'S', 0}, {u'h', 1}, {u'D', 2}, {u'c', 3}, {u'N', 4}, {u'n', 4},
                         {u'T', -1}, {u'x', -1}, {u'P', -1}, {0, -1}, {u'\u00e9', -1}, {u'4', -1}};
    for (const auto& c : letters)
        EXPECT_EQ(DenominationFromChar(c.ch), c.strain) << int(c.ch);

    // A pass gives -1, but a text with no suit letter in it gives 4, the same as notrump: "", "X"
    // and "7" cannot be told from "NT" by this value. P counts as a pass only without a level
    // before it, so "5P" gives 4 too.
    struct {
        const char* text;
        int strain;
    } const calls[] = {{"4S", 0}, {"NT", 4}, {"Pass", -1}, {"", 4}, {"X", 4}, {"4h", 1}, {"p", -1},
                       {"7", 4}, {"c", 3}, {"3NT", 4}, {"1?", 4}, {"pass", -1}, {"5P", 4}};
    for (const auto& c : calls)
        EXPECT_EQ(StrainFromCallText(QString::fromUtf8(c.text)), c.strain) << c.text;
}

TEST(Score, ParsesContracts)
{
    // Code 0 accepts the text, 301 refuses its form, and 302 refuses a missing level that the
    // caller did not allow. A refused text still leaves what was read: "8S" returns 301 with level
    // 8 but with the level flag off.
    struct {
        const char* text;
        bool allowMissingLevel;
        int code;
        bool hasLevel;
        int level;
        int strain;
        int doubling;
    } const cases[] = {
        {"3nt", false, 0, true, 3, 4, 0},
        {"3N", false, 0, true, 3, 4, 0},
        {"3ntx", false, 0, true, 3, 4, 1},
        {"7Nxx", false, 0, true, 7, 4, 2},
        {"4sX", false, 0, true, 4, 0, 1},
        {"1C", false, 0, true, 1, 3, 0},
        {"2dXX", false, 0, true, 2, 2, 2},
        {"", false, 0, false, 0, 0, 0},
        {"Pass", false, 0, false, 0, 0, 0},
        {"p", false, 0, false, 0, 0, 0},
        {"NP", false, 0, false, 0, 0, 0},
        {"N P", false, 0, false, 0, 0, 0},
        {"8S", false, 301, false, 8, 0, 0},
        {"0S", false, 301, false, 0, 0, 0},
        {"3T", false, 301, false, 3, 0, 0},
        {"3NTXXX", false, 301, false, 3, 4, 2},
        {"3S X", false, 301, false, 3, 0, 0},
        {"3NTT", false, 301, false, 3, 4, 0},
        {"3", false, 301, false, 3, 0, 0},
        {"X", true, 301, false, 0, 0, 0},
        {"S", false, 302, false, 0, 0, 0},
        {"S", true, 0, false, 0, 0, 0},
        {"nt", true, 0, false, 0, 4, 0},
        {"SX", true, 301, false, 0, 0, 1},
        {"SX", false, 302, false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        CScore score;
        // Stale values from an earlier contract: Parse has to replace them, so that "Pass" ends
        // with level 0, no doubling and no level flag.
        score.m_nLevel = 5;
        score.m_nDoubling = 1;
        score.m_bHasLevel = true;
        EXPECT_EQ(score.Parse(QString::fromUtf8(c.text), c.allowMissingLevel), c.code) << c.text;
        EXPECT_EQ(score.m_bHasLevel, c.hasLevel) << c.text;
        EXPECT_EQ(score.m_nLevel, c.level) << c.text;
        // Strain and doubling are compared for accepted texts only; in the other rows those two
        // columns are not checked.
        if (c.code == 0) {
            EXPECT_EQ(score.m_nStrain, c.strain) << c.text;
            EXPECT_EQ(score.m_nDoubling, c.doubling) << c.text;
        }
    }
}

// Duplicate scores from the laws' scoring table.
struct ScoreCase {
    const char* contract;
    bool vulnerable;
    // Tricks taken by declarer in total, 0 to 13, not the number over or under the contract.
    int tricks;
    // Seen from the declaring side, so a defeated contract is negative.
    int score;
};

// Two rows worked through: 1NTXX vulnerable with 13 tricks is 40 x 4 = 160 for the contract, 500
// for game, 100 for making it redoubled and 6 overtricks at 400, which is 3160. 4SX not vulnerable
// with 6 tricks is four down: 100 + 200 + 200 + 300 = 800, so -800.
const ScoreCase kScores[] = {
    // Part scores and games, undoubled.
    {"1C", false, 7, 70}, {"1D", true, 7, 70}, {"1H", false, 7, 80}, {"1NT", false, 7, 90},
    {"2C", false, 10, 130}, {"1NT", false, 9, 150}, {"2S", true, 8, 110}, {"3D", false, 9, 110},
    {"3NT", false, 9, 400}, {"3NT", true, 9, 600}, {"3NT", false, 10, 430}, {"3NT", true, 13, 720},
    {"4S", false, 10, 420}, {"4S", true, 10, 620}, {"4H", true, 11, 650}, {"5C", false, 11, 400},
    {"5D", true, 11, 600}, {"4C", false, 10, 130}, {"2NT", false, 8, 120},
    // Slams.
    {"6H", false, 12, 980}, {"6H", true, 12, 1430}, {"6NT", false, 12, 990}, {"6NT", true, 13, 1470},
    {"6C", true, 12, 1370}, {"7NT", false, 13, 1520}, {"7NT", true, 13, 2220}, {"7S", true, 13, 2210},
    {"7C", false, 13, 1440},
    // Doubled and redoubled, made.
    {"1SX", false, 7, 160}, {"1SX", true, 7, 160}, {"2SX", false, 8, 470}, {"2HX", true, 9, 870},
    {"1CX", false, 8, 240}, {"1CX", true, 8, 340}, {"1NTX", false, 7, 180}, {"3NTX", false, 9, 550},
    {"3NTX", true, 9, 750}, {"4SX", false, 10, 590}, {"4SX", true, 10, 790}, {"5DX", true, 11, 750},
    {"1CXX", false, 7, 230}, {"1SXX", false, 7, 520}, {"1SXX", true, 8, 1120}, {"2DXX", false, 8, 560},
    {"6SXX", true, 12, 2070}, {"7NTXX", false, 13, 2280}, {"7NTXX", true, 13, 2980},
    {"1NTXX", true, 13, 3160}, {"1NTXX", false, 13, 1760},
    // Defeated.
    {"4S", false, 8, -100}, {"4S", true, 8, -200}, {"3NT", true, 6, -300}, {"7NT", false, 0, -650},
    {"7NT", true, 0, -1300}, {"1SX", false, 6, -100}, {"1SX", true, 6, -200}, {"4SX", false, 8, -300},
    {"4SX", false, 7, -500}, {"4SX", true, 7, -800}, {"4SX", false, 6, -800}, {"4SX", true, 6, -1100},
    {"4SXX", true, 8, -1000}, {"4SXX", false, 8, -600}, {"4SXX", false, 6, -1600},
    {"7NTX", false, 0, -3500}, {"7NTX", true, 0, -3800}, {"7NTXX", false, 0, -7000},
    {"7NTXX", true, 0, -7600},
};

// Adds nothing to the base; it gives the parameterized test its name and its row type.
class ScoreTable : public testing::TestWithParam<ScoreCase>
{
};

TEST_P(ScoreTable, MatchesTheDuplicateScoringTable)
{
    const ScoreCase& c = GetParam();
    CScore score;
    // Stops here on a refused text, as the scores below would then say nothing about the contract.
    ASSERT_EQ(score.Parse(QString::fromUtf8(c.contract), false), 0);
    // Compute returns the score and also keeps it in the object with the trick count and the
    // computed flag, so both ways of reading it are compared.
    EXPECT_EQ(score.Compute(c.vulnerable, c.tricks), c.score);
    EXPECT_EQ(score.m_nScore, c.score);
    EXPECT_EQ(score.m_nTricks, c.tricks);
    EXPECT_TRUE(score.m_bComputed);
}

// Each row becomes a test of its own, so one wrong score does not hide the others.
INSTANTIATE_TEST_SUITE_P(Contracts, ScoreTable, testing::ValuesIn(kScores));

TEST(Score, PassedOutAndOutOfRangeInputsScoreSafely)
{
    // With no level flag the score is 0 whatever the vulnerability, and the given trick count is
    // kept as it is.
    CScore passed;
    ASSERT_EQ(passed.Parse(u"Pass", false), 0);
    EXPECT_EQ(passed.Compute(true, 9), 0);
    EXPECT_TRUE(passed.m_bComputed);
    EXPECT_EQ(passed.m_nTricks, 9);

    // A caller's level 0 with the level flag is a passed-out board.
    CScore zero;
    zero.m_bHasLevel = true;
    EXPECT_EQ(zero.Compute(false, 9), 0);
    // Unlike the parsed pass above, this path stores 6 tricks in place of the 9 passed in.
    EXPECT_EQ(zero.m_nTricks, 6);

    // Trick counts from a file can be anything: no overflow, no score past
    // what 0 or 13 tricks give.
    CScore game;
    ASSERT_EQ(game.Parse(u"4SXX", false), 0);
    EXPECT_EQ(game.Compute(true, 2147483647), game.Compute(true, 13));
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(game.Compute(true, -2147483647 - 1), game.Compute(true, 0));

    CScore bad;
    bad.m_bHasLevel = true;
    // Multiplying a level this large by the trick value would overflow an int; the expected answer
    // is 0.
    bad.m_nLevel = 1000000000;
    EXPECT_EQ(bad.Compute(true, 13), 0);
}

TEST(Score, ResultAndContractTexts)
{
    CScore score;
    ASSERT_EQ(score.Parse(u"4S", false), 0);
    // A defeat is counted from the tricks needed, 10 for 4S, so 8 is down 2. A made contract is
    // counted from the book of 6 instead, so 11 tricks read "made 5", not one over.
    EXPECT_EQ(score.GetResultText(8), QStringLiteral("down 2"));
    EXPECT_EQ(score.GetResultText(10), QStringLiteral("made 4"));
    EXPECT_EQ(score.GetResultText(11), QStringLiteral("made 5"));
    ASSERT_EQ(score.Parse(u"S", true), 0);
    // Without a level there is nothing to go down from: 5 tricks are 5 - 6 = -1.
    EXPECT_EQ(score.GetResultText(5), QStringLiteral("made -1"));

    const QChar nbsp(0x00A0);
    const QChar times(0x00D7);
    CScore contract;
    ASSERT_EQ(contract.Parse(u"4SX", false), 0);
    // The seat set has one bit for each seat. Declarer 0 is North and bit 2 adds South, so the
    // side is written "NS"; with an empty set only the declarer's own seat is written. The suit
    // stays a backslash escape, and each doubling adds one times sign.
    contract.m_nDeclarer = 0;
    contract.m_nSeatSet = 1 << 2;
    EXPECT_EQ(contract.GetContractText(), QStringLiteral("NS") + nbsp + QStringLiteral("4\\S") + times);
    ASSERT_EQ(contract.Parse(u"3NTXX", false), 0);
    contract.m_nDeclarer = 3;
    contract.m_nSeatSet = 1 << 1;
    EXPECT_EQ(contract.GetContractText(), QStringLiteral("EW") + nbsp + QStringLiteral("3N") + times + times);
    ASSERT_EQ(contract.Parse(u"7c", false), 0);
    contract.m_nDeclarer = 2;
    contract.m_nSeatSet = 0;
    EXPECT_EQ(contract.GetContractText(), QStringLiteral("S") + nbsp + QStringLiteral("7\\C"));
    ASSERT_EQ(contract.Parse(u"Pass", false), 0);
    // With no declarer the seat part is empty, but the no-break space before the contract stays.
    contract.m_nDeclarer = -1;
    EXPECT_EQ(contract.GetContractText(), nbsp + QStringLiteral("Pass"));
}

TEST(Score, PossibleScoresFollowTheDeclaringSidesVulnerability)
{
    // The score is seen from the given side. North's 4S not vulnerable can give 420 or 450 to side
    // 0, and its defeat by two gives 100 to side 1 and -100 to side 0; 430 matches no trick count.
    struct {
        const char* contract;
        int declarer;
        const char* vulnerable;
        int score;
        int side;
        bool possible;
    } const cases[] = {
        {"4S", 0, "None", -420, 1, true},
        {"4S", 0, "None", 430, 1, false},
        {"4S", 0, "None", 420, 0, true},
        {"4S", 0, "None", 450, 0, true},
        {"4S", 0, "None", 620, 0, false},
        {"4S", 0, "NS", 620, 0, true},
        {"4S", 0, "EW", 620, 0, false},
        {"4S", 0, "None", 100, 1, true},
        {"4S", 0, "None", -100, 0, true},
        {"4S", 0, "None", 100, 0, false},
        {"3NT", 1, "Both", 630, 1, true},
        {"3NT", 1, "None", 430, 1, true},
        {"3NT", 1, "None", 420, 1, false},
        {"3NT", 1, "None", 425, 1, false},
        {"4SX", 2, "All", -1100, 0, true},
        {"4SX", 2, "All", 1100, 1, true},
    };
    for (const auto& c : cases) {
        CPBNGame board;
        // IsPossibleScore takes the vulnerability from the board's tag, where "All" and "Both"
        // both make the declaring side vulnerable.
        board.SetTag(TAG_VULNERABLE, QString::fromUtf8(c.vulnerable));
        CScore score;
        ASSERT_EQ(score.Parse(QString::fromUtf8(c.contract), false), 0);
        score.m_nDeclarer = c.declarer;
        EXPECT_EQ(score.IsPossibleScore(c.score, c.side, &board), c.possible)
            << c.contract << " " << c.vulnerable << " " << c.score << " side " << c.side;
    }

    // Without a declarer no side's score can be matched; a passed-out board
    // still scores 0.
    CPBNGame board;
    CScore noDeclarer;
    ASSERT_EQ(noDeclarer.Parse(u"4S", false), 0);
    EXPECT_FALSE(noDeclarer.IsPossibleScore(420, 0, &board));
    EXPECT_FALSE(noDeclarer.IsPossibleScore(-420, 1, &board));
    ASSERT_EQ(noDeclarer.Parse(u"Pass", false), 0);
    EXPECT_TRUE(noDeclarer.IsPossibleScore(0, 1, &board));
    EXPECT_FALSE(noDeclarer.IsPossibleScore(50, 1, &board));
}

// The par results of the solver's deal list: each par contract scored at the
// deal's vulnerability gives the stated score for North-South.
TEST(Score, ParContractsOfTheSolverListScoreAsStated)
{
    // Captures the level, the denomination, one star for each doubling, the declaring side or
    // seat, and a signed trick difference that may be absent.
    const QRegularExpression contractPattern(QStringLiteral("^([1-7])([SHDCN])(\\**)-(NS|EW|[NESW])([+-]\\d+)?$"));
    int checked = 0;
    for (const CDdOracleDeal& deal : DdOracleDeals()) {
        const QStringList& fields = deal.par2;
        ASSERT_GE(fields.size(), 2) << "line " << deal.line;
        const int vulnerability = deal.vul;
        // The first field is the par score for North-South; the fields after it are contracts that
        // each have to reach it.
        const int expected = fields[0].toInt();
        // Vulnerability codes: 0 none, 1 both, 2 NS, 3 EW.
        const bool nsVulnerable = vulnerability == 1 || vulnerability == 2;
        const bool ewVulnerable = vulnerability == 1 || vulnerability == 3;
        for (qsizetype k = 1; k < fields.size(); ++k) {
            const auto m = contractPattern.match(fields[k]);
            ASSERT_TRUE(m.hasMatch()) << qPrintable(fields[k]);
            const int level = m.captured(1).toInt();
            // Rebuilds the form Parse reads. "4S*-EW-1" becomes "4SX", with 4 + 6 - 1 = 9 tricks.
            const QString contractText = m.captured(1) + m.captured(2) + QString(m.captured(3).size(), u'X');
            const bool ew = m.captured(4) == u"EW" || m.captured(4) == u"E" || m.captured(4) == u"W";
            const int tricks = level + 6 + (m.captured(5).isEmpty() ? 0 : m.captured(5).toInt());
            CScore score;
            ASSERT_EQ(score.Parse(contractText, false), 0) << qPrintable(contractText);
            const int declarerScore = score.Compute(ew ? ewVulnerable : nsVulnerable, tricks);
            // Compute scores for the declaring side, so an East-West result changes sign: one down
            // doubled and not vulnerable is -100 for them and 100 for North-South.
            EXPECT_EQ(ew ? -declarerScore : declarerScore, expected) << "line " << deal.line;
            ++checked;
        }
    }
    // Keeps the test from passing on an empty or nearly empty deal list.
    EXPECT_GE(checked, 100);
}

} // namespace
