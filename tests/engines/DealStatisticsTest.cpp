#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/DealStatistics.h"
#include "engines/Engines.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

// ---- Probabilities against an outside library -----------------------------

TEST(DealStatisticsProbability, NormalAndChiSquareAgreeWithGsl)
{
    for (int i = -800; i <= 800; ++i) {
        const double z = i / 100.0;
        EXPECT_NEAR(NormalProbability(z), gsl_cdf_ugaussian_P(z), 1e-7) << "z " << z;
    }
    for (int df = 1; df <= 60; ++df) {
        for (int i = 0; i <= 800; ++i) {
            const double x = i / 4.0;
            const double expected = x == 0 ? 1.0 : gsl_cdf_chisq_Q(x, df);
            ASSERT_NEAR(ChiSquareProbability(x, df), expected, 1e-7) << "x " << x << " df " << df;
        }
    }
    EXPECT_EQ(NormalProbability(0), 0.5);
    EXPECT_EQ(ChiSquareProbability(-1, 3), 1.0);
    EXPECT_EQ(ChiSquareProbability(5, 0), 1.0);
}

// ---- Stored tables against exact combinatorics ----------------------------

double Binomial(int n, int k)
{
    if (k < 0 || k > n)
        return 0;
    long double result = 1;
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i;
    return double(std::round(result));
}

// The probability of a hand pattern (its four lengths, any order), counting
// every assignment of the lengths to the suits.
double PatternProbability(std::array<int, 4> lengths)
{
    std::sort(lengths.begin(), lengths.end());
    double ways = 0;
    do {
        ways += 1;
    } while (std::next_permutation(lengths.begin(), lengths.end()));
    double hands = 1;
    for (int l : lengths)
        hands *= Binomial(13, l);
    return ways * hands / Binomial(52, 13);
}

TEST(DealStatisticsTables, StoredValuesMatchExactCombinatorics)
{
    const double all = Binomial(52, 13);
    double longSuit = 0;
    for (int k = 0; k <= 13; ++k) {
        const double exact = Binomial(13, k) * Binomial(39, 13 - k) / all;
        EXPECT_NEAR(kSuitLengthProbability[std::size_t(k)], exact, 1e-16 + exact * 1e-14) << k;
        if (k >= 7)
            longSuit += exact;
    }
    EXPECT_NEAR(kSuitLengthProbability[0], 0.012790948037576366, 1e-17);
    EXPECT_NEAR(kExpectedVoids, 4 * kSuitLengthProbability[0], 1e-15);
    EXPECT_NEAR(kExpectedSingletons, 4 * kSuitLengthProbability[1], 1e-15);
    EXPECT_NEAR(kExpectedLongSuits, 4 * longSuit, 1e-15);
    EXPECT_NEAR(kExpectedBalanced,
                PatternProbability({4, 3, 3, 3}) + PatternProbability({4, 4, 3, 2}) + PatternProbability({5, 3, 3, 2}),
                1e-15);

    // Every pattern of 13 cards in four suits, once, with its ways and its
    // percentage to the digits written.
    std::map<std::array<int, 4>, int> seen;
    double sum = 0;
    for (const CHandPattern& pattern : kHandPatterns) {
        const std::array<int, 4> l{pattern.lengths[0], pattern.lengths[1], pattern.lengths[2], pattern.lengths[3]};
        EXPECT_TRUE(std::is_sorted(l.rbegin(), l.rend()));
        EXPECT_EQ(l[0] + l[1] + l[2] + l[3], 13);
        EXPECT_EQ(++seen[l], 1);
        std::array<int, 4> permutation = l;
        std::sort(permutation.begin(), permutation.end());
        int ways = 0;
        do {
            ++ways;
        } while (std::next_permutation(permutation.begin(), permutation.end()));
        EXPECT_EQ(pattern.ways, ways);
        const double exact = PatternProbability(l) * 100;
        // Within a unit of the fourth decimal (7-2-2-2, 0.51295..., is
        // written 0.5129), or the leading digit for the rarest patterns.
        const double tolerance = exact >= 0.0005 ? 1e-4 : exact * 0.5;
        EXPECT_NEAR(pattern.percent, exact, tolerance) << l[0] << l[1] << l[2] << l[3];
        sum += exact;
    }
    EXPECT_EQ(seen.size(), 39u);
    EXPECT_NEAR(sum, 100, 1e-9);

    // High-card points: 4 aces, kings, queens and jacks among 36 others.
    std::array<double, 41> points{};
    for (int a = 0; a <= 4; ++a)
        for (int k = 0; k <= 4; ++k)
            for (int q = 0; q <= 4; ++q)
                for (int j = 0; j <= 4; ++j)
                    points[std::size_t(4 * a + 3 * k + 2 * q + j)] += Binomial(4, a) * Binomial(4, k) * Binomial(4, q)
                        * Binomial(4, j) * Binomial(36, 13 - a - k - q - j);
    for (int p = 0; p <= 37; ++p) {
        const double exact = points[std::size_t(p)] / all * 100;
        EXPECT_NEAR(kHcpPercent[std::size_t(p)], exact, 1.0001e-4) << p;
    }
}

// ---- The chi-square test -----------------------------------------------------

TEST(DealStatisticsChiSquare, PoolingAndVerdicts)
{
    double p = 0;
    const double quarters[4] = {0.25, 0.25, 0.25, 0.25};
    // Every category expects 5 or more: one group each.
    const double even[4] = {25, 25, 25, 25};
    EXPECT_EQ(ComputeStatsChiSquare(p, 100, even, quarters), QStringLiteral("Chi-square(3,N=100)=0.000, p=1.000, Almost perfect"));
    const double uneven[4] = {40, 20, 20, 20};
    EXPECT_EQ(ComputeStatsChiSquare(p, 100, uneven, quarters), QStringLiteral("Chi-square(3,N=100)=12.000, p=0.007, Reject"));
    EXPECT_NEAR(p, gsl_cdf_chisq_Q(12, 3), 1e-7);
    // Four categories expecting 2 each: one group, no degrees of freedom.
    const double few[4] = {5, 1, 1, 1};
    EXPECT_EQ(ComputeStatsChiSquare(p, 8, few, quarters), QStringLiteral("Chi-square(0,N=8)=0.000, p=1.000, Almost perfect"));
    // Highest expectation first; the small tail pools until it expects 5,
    // and the last group closed takes what follows it.
    const double probability[6] = {0.02, 0.5, 0.15, 0.3, 0.02, 0.01};
    const double observed[6] = {3, 45, 12, 35, 4, 1};
    // Groups: 50 | 30 | 15 | 2+2+1 (expects 5): 0.5 + 0.8333 + 0.6 + 1.8.
    EXPECT_EQ(ComputeStatsChiSquare(p, 100, observed, probability),
              QStringLiteral("Chi-square(3,N=100)=3.733, p=0.292, OK"));
    EXPECT_NEAR(p, gsl_cdf_chisq_Q(0.5 + 5.0 / 6 + 0.6 + 1.8, 3), 1e-7);
    const double tail[6] = {3, 45, 12, 35, 1, 1};   // the tail expects 5 only with the group before it
    const double tailProbability[6] = {0.02, 0.5, 0.15, 0.3, 0.01, 0.01};
    ComputeStatsChiSquare(p, 100, tail, tailProbability);
    // 50 | 30 | 15+2+1+1 (the last closed group takes the rest).
    EXPECT_NEAR(p, gsl_cdf_chisq_Q(0.5 + 5.0 / 6 + std::pow(17 - 19.0, 2) / 19, 2), 1e-7);

    const struct {
        double p;
        const char* verdict;
    } verdicts[] = {
        {0, "Reject"},       {0.0099, "Reject"},         {0.01, "Suspect"},
        {0.0499, "Suspect"}, {0.05, "Questionable"},     {0.0999, "Questionable"},
        {0.1, "OK"},         {0.8999, "OK"},             {0.9, "Questionably close"},
        {0.95, "Suspiciously close"}, {0.9899, "Suspiciously close"}, {0.99, "Almost perfect"}, {1, "Almost perfect"},
    };
    for (const auto& v : verdicts)
        EXPECT_EQ(ChiSquareVerdict(v.p), QLatin1String(v.verdict)) << v.p;
}

// ---- The document's statistics -----------------------------------------------

// Counts of one deal text made here, independently of the program's parser.
struct CHandCounts
{
    int lengths[4] = {};
    int points = 0;
};

std::array<CHandCounts, 4> CountDeal(const QString& deal)
{
    std::array<CHandCounts, 4> hands{};
    const int first = QStringLiteral("NESW").indexOf(deal.at(0));
    const QStringList texts = deal.mid(2).split(u' ');
    for (int h = 0; h < 4; ++h) {
        CHandCounts& counts = hands[std::size_t((first + h) % 4)];
        const QStringList suits = texts[h].split(u'.');
        for (int s = 0; s < 4; ++s) {
            counts.lengths[s] = int(suits[s].size());
            for (QChar c : suits[s])
                counts.points += c == u'A' ? 4 : c == u'K' ? 3 : c == u'Q' ? 2 : c == u'J' ? 1 : 0;
        }
    }
    return hands;
}

class DealStatisticsTest : public ::testing::Test
{
protected:
    DealStatisticsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~DealStatisticsTest() override { QFile::remove(CProfile::GetFilePath()); }

    // A document of boards with these deals (an extra text per board after it).
    void Load(const QStringList& deals, const QStringList& extras = {})
    {
        QString text = QStringLiteral("% PBN 2.1\r\n");
        for (int i = 0; i < deals.size(); ++i)
            text += QStringLiteral("\r\n[Generator \"Oracle\"]\r\n[Board \"%1\"]\r\n[Deal \"%2\"]\r\n%3")
                        .arg(QString::number(i + 1), deals[i], extras.value(i));
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(text, QStringLiteral("stats.pbn"));
        m_doc.SetModifiedFlag(false);
    }
    static QStringList OracleDeals()
    {
        const QString text = QString::fromLatin1(ReadWholeFile(TestDataPath(QStringLiteral("dd-oracle/list100.txt"))));
        QStringList deals;
        static const QRegularExpression line(QStringLiteral("^PBN \\d \\d \\d \\d \"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(text); it.hasNext();)
            deals.append(it.next().captured(1));
        return deals;
    }
    std::array<double, 20> Stats()
    {
        std::array<double, 20> stats{};
        m_doc.GetDealStatistics(stats);
        return stats;
    }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CEngines m_engines;
    ScopedEngineServices m_enginesScope{m_engines};
    CQuorvelDoc m_doc;
};

TEST_F(DealStatisticsTest, TheOracleDealsGiveTheCountsOfTheirTexts)
{
    const QStringList deals = OracleDeals();
    ASSERT_EQ(deals.size(), 100);
    Load(deals);
    ASSERT_EQ(m_doc.GetGameCount(), 100);
    std::array<double, 20> expected{};
    for (const QString& deal : deals) {
        const auto hands = CountDeal(deal);
        for (int seat = 0; seat < 4; ++seat) {
            const CHandCounts& hand = hands[std::size_t(seat)];
            expected[std::size_t(seat)] += hand.points / 100.0;
            int sorted[4] = {hand.lengths[0], hand.lengths[1], hand.lengths[2], hand.lengths[3]};
            std::sort(std::begin(sorted), std::end(sorted));
            const bool balanced = sorted[0] >= 2 && sorted[3] <= 5 && sorted[1] >= 3;
            expected[std::size_t(4 + seat)] += balanced;
            for (int l : hand.lengths) {
                expected[std::size_t(8 + seat)] += l == 0;
                expected[std::size_t(12 + seat)] += l == 1;
                expected[std::size_t(16 + seat)] += l >= 7;
            }
        }
    }
    const std::array<double, 20> stats = Stats();
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(stats[i], expected[i], 1e-9) << i;
    EXPECT_NE(m_doc.m_dwDocFlags & DF_STATS_CURRENT, 0u);

    // Kept until the boards change.
    m_doc.GetGame(0)->SetDeal(QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"));
    EXPECT_EQ(Stats(), stats);
    m_doc.SetModifiedFlag();
    EXPECT_NE(Stats(), stats);
}

TEST_F(DealStatisticsTest, OnlyValidCompleteShownDealsCount)
{
    // North 7-6-0-0: two voids, one long suit (the 6-card suit is not long),
    // not balanced; East 3-3-5-2 balanced; South 5-4-2-2 not balanced;
    // West 1-0-6-6.
    Load({QStringLiteral("N:AKQJ985.T98765.. 432.432.K5432.32 T7.AKQJ.QJ.AQJ54 6..AT9876.KT9876")});
    std::array<double, 20> stats = Stats();
    const std::array<double, 20> expected = {10, 3, 20, 7,  0, 1, 0, 0,  2, 0, 0, 1,  0, 0, 0, 1,  1, 0, 0, 0};
    EXPECT_EQ(stats, expected);

    const QStringList notCounted = {
        // A hand of 14 cards and one of 12: still 52 cards, 69 characters.
        QStringLiteral("N:AKQJT98765432.A.. .KQJT98765432.. ..AKQJT98765432. ...AKQJT98765432"),
        QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.3x"),
        QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 -"),
        QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ AKQJ.AKQ.AKQ.AKQ 765.876.876.7654 432.5432.5432.32"),
        QString(),
    };
    for (const QString& bad : notCounted) {
        Load({bad});
        stats = Stats();
        EXPECT_EQ(std::count(stats.begin(), stats.end(), 0.0), 20) << bad.toStdString();
    }
    // A hidden diagram does not count.
    Load({QStringLiteral("N:AKQJ985.T98765.. 432.432.K5432.32 T7.AKQJ.QJ.AQJ54 6..AT9876.KT9876")},
         {QStringLiteral("[QVFlags \"17\"]\r\n")});
    stats = Stats();
    EXPECT_EQ(std::count(stats.begin(), stats.end(), 0.0), 20);
}

// The report's tables, read back: the suit-length counts are those of the
// deal texts; the same report whatever the locale's decimal separator.
TEST_F(DealStatisticsTest, ViewStatsReportsInEveryLocale)
{
    const QStringList deals = OracleDeals();
    Load(deals);
    m_doc.OnViewStats();
    ASSERT_EQ(m_host.textDialogTitles, QStringList{QStringLiteral("Deal Set Statistics")});
    const QString report = m_host.textDialogTexts.value(0);
    static const QRegularExpression summary(QStringLiteral(
        "^Statistics Summary\r\nBalanced Hands {11}[01]\\.\\d{3}, "
        "(Reject|Suspect|Questionable|OK|Questionably close|Suspiciously close|Almost perfect)\r\nVoids "));
    EXPECT_TRUE(summary.match(report).hasMatch()) << report.left(200).toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nGenerator: Oracle\r\nDeal set statistics for 100 boards\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("Length: Spades           ")));
    EXPECT_TRUE(report.contains(QStringLiteral("King Position: Clubs     ")));
    EXPECT_EQ(report.count(QStringLiteral("Chi-square(")), 4 + 4 + 4 + 1 + 4 + 1 + 4);

    int spades[14] = {};
    for (const QString& deal : deals)
        for (const CHandCounts& hand : CountDeal(deal))
            ++spades[hand.lengths[0]];
    const qsizetype at = report.indexOf(QStringLiteral("Spades:\r\nSuit Length Actual Expected Difference\r\n"));
    ASSERT_GE(at, 0);
    const QStringList lines = report.mid(at).split(QStringLiteral("\r\n"));
    for (int k = 0; k <= 13; ++k) {
        const QStringList fields = lines[2 + k].split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(fields.size(), 4) << lines[2 + k].toStdString();
        EXPECT_EQ(fields[0].toInt(), k);
        EXPECT_EQ(fields[1].toInt(), spades[k]) << k;
    }

    CScopedCommaLocale comma;
    ASSERT_TRUE(comma.ok());
    EXPECT_EQ(QString::asprintf("%.2f", 1.5), QStringLiteral("1.50"));
    m_doc.SetModifiedFlag();
    m_doc.OnViewStats();
    ASSERT_EQ(m_host.textDialogTexts.size(), 2);
    EXPECT_EQ(m_host.textDialogTexts[1], report);
}

// Deals no hand can hold: a suit of more than 13 cards and a hand of more
// than 37 points count in no bin; the king's place is counted clockwise
// from the ace, never negative; boards without a deal count as empty hands.
TEST_F(DealStatisticsTest, ViewStatsBinsOfBrokenDeals)
{
    Load({QStringLiteral("N:AKQJT98765432xx.AKQJ.AKQJ.AKQJ - - -"),
          QStringLiteral("N:K2.AKQ.AKQ.AKQJ T98.JT9.JT9.T98 765.876.876.7654 AQJ43.5432.5432.32"), QString()});
    m_doc.OnViewStats();
    const QString report = m_host.textDialogTexts.value(0);
    ASSERT_FALSE(report.isEmpty());
    const auto table = [&](const QString& heading, int rows) {
        const qsizetype at = report.indexOf(heading);
        EXPECT_GE(at, 0) << heading.toStdString();
        std::vector<int> actual;
        const QStringList lines = report.mid(at).split(QStringLiteral("\r\n"));
        for (int r = 0; r < rows; ++r)
            actual.push_back(lines[2 + r].split(u' ', Qt::SkipEmptyParts).value(1).toInt());
        return actual;
    };
    const std::vector<int> spades = table(QStringLiteral("Spades:\r\n"), 14);
    // 12 hands; North's 15 spades of the first board in no bin.
    EXPECT_EQ(std::accumulate(spades.begin(), spades.end(), 0), 11);
    const std::vector<int> northHcp = table(QStringLiteral("North High Card Points\r\n"), 38);
    EXPECT_EQ(std::accumulate(northHcp.begin(), northHcp.end(), 0), 2);     // 40 points: no bin
    EXPECT_EQ(northHcp[0], 1);
    // Spade ace and king with North; then ace with West, king with North:
    // one seat clockwise.
    EXPECT_EQ(table(QStringLiteral("Spade King Position Relative to Ace\r\n"), 4), (std::vector<int>{1, 1, 0, 0}));
    // Empty hands and 3-3-3-3 match no pattern: counted under the first (4-4-3-2).
    EXPECT_EQ(table(QStringLiteral("East Distribution:\r\n"), 1).front(), 3);
}

} // namespace
