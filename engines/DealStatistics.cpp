/*
 * Measures how far a set of dealt boards strays from what random dealing would give and writes the
 * result as a text report. Deals are read from the document's games and tallied into bins by seat
 * or suit. Each set of bins is then compared with a table of probabilities by a chi-square test,
 * which pools thin bins, turns the sum into a probability p and puts p into words. CReportWriter
 * gathers the detailed text and a one-line summary per test side by side, and the report joins
 * them at the end.
 */
#include "engines/DealStatistics.h"

#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/Deal.h"
#include "model/PBNGame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// C(n, k) exactly; every value used here is far below 2^53.
std::uint64_t Binomial(int n, int k)
{
    // After step i the running product is C(n - k + i, i), a whole number, so each division is
    // exact. For C(5, 2) it goes 1, 1 * 4 / 1 = 4, 4 * 5 / 2 = 10. Multiplying must come before
    // dividing.
    std::uint64_t result = 1;
    for (int i = 1; i <= k; ++i)
        result = result * std::uint64_t(n - k + i) / std::uint64_t(i);
    return result;
}

std::array<double, 14> SuitLengthProbabilities()
{
    std::array<double, 14> p{};
    const double hands = double(Binomial(52, 13));
    // The chance of k cards in one suit: choose k of its 13 cards and the other 13 - k from the 39
    // outside it, over all 13-card hands.
    for (int k = 0; k <= 13; ++k)
        p[std::size_t(k)] = double(Binomial(13, k) * Binomial(39, 13 - k)) / hands;
    return p;
}

// Formats as printf does, in the C locale whatever locale is in force.
template <typename... Args>
QString Format(const char* format, Args... args)
{
    // The arguments go through C varargs, so their types and number must match the format, and a
    // QString must be passed by way of qUtf8Printable.
    return QString::asprintf(format, args...);
}

// Parses a deal and tells whether it is a valid complete deal: four hands
// of 13 named cards, 52 distinct cards in all.
bool ParseCompleteDeal(const QString& text, CDeal& deal)
{
    if (!deal.Parse(text))
        return false;
    // Holds, by suit, the cards of the hands already checked. Four hands of 13 cards with no
    // overlap make exactly 52 distinct cards, so no final count is needed.
    std::uint16_t seen[4] = {};
    for (const CCards& hand : deal.m_hands) {
        if (hand.m_nCards != 13)
            return false;
        for (int suit = 0; suit < 4; ++suit) {
            if (hand.m_nUnknown[suit] != 0 || (seen[suit] & hand.m_suits[suit]) != 0)
                return false;
            seen[suit] |= hand.m_suits[suit];
        }
    }
    return true;
}

// Accepts only 4-3-3-3, 4-4-3-2 and 5-3-3-2 for a 13-card hand: no suit shorter than 2 or longer
// than 5, and at most one doubleton, which rules out 5-4-2-2.
bool IsBalanced(const CCards& hand)
{
    int doubletons = 0;
    for (int suit = 0; suit < 4; ++suit) {
        const int length = hand.SuitLength(suit);
        if (length <= 1 || length >= 6)
            return false;
        if (length == 2)
            ++doubletons;
    }
    return doubletons <= 1;
}

// One test: its line after an indent, and a summary line for the report's
// head.
struct CReportWriter
{
    QString summary;
    QString body;

    void Test(const QString& caption, const QString& name, int n, std::span<const double> observed,
              std::span<const double> probability, const char* lineFormat)
    {
        // ComputeStatsChiSquare sets p, which the summary line below then uses, so it has to run
        // first. lineFormat must hold exactly one %s, for the finished line.
        double p = 1;
        const QString line = ComputeStatsChiSquare(p, n, observed, probability);
        body += Format(lineFormat, qUtf8Printable(line));
        const QString label = !caption.isEmpty() && !name.isEmpty() ? caption + u' ' + name : caption + name;
        summary += Format("%-24s %.3f, %s\r\n", qUtf8Printable(label), p, qUtf8Printable(ChiSquareVerdict(p)));
    }
};

const char* const kSuitNames[4] = {"Spade", "Heart", "Diamond", "Club"};

} // namespace

// Computed during static initialization, so initializers of globals in other source files must not
// count on it being filled.
const std::array<double, 14> kSuitLengthProbability = SuitLengthProbabilities();

// Each row gives the lengths in descending order, the number of ways to assign them to the suits
// (4-4-3-2 has 4! / 2! = 12) and the percentage of hands. HandPatternIndex relies on the
// descending order, and the row number is the bin index of the pattern counts.
const std::array<CHandPattern, 39> kHandPatterns = {{
    {{4, 4, 3, 2}, 12, 21.5512},  {{4, 3, 3, 3}, 4, 10.5361},   {{4, 4, 4, 1}, 4, 2.9932},
    {{5, 3, 3, 2}, 12, 15.5168},  {{5, 4, 3, 1}, 24, 12.9307},  {{5, 4, 2, 2}, 12, 10.5797},
    {{5, 5, 2, 1}, 12, 3.1739},   {{5, 4, 4, 0}, 12, 1.2433},   {{5, 5, 3, 0}, 12, 0.8952},
    {{6, 3, 2, 2}, 12, 5.6425},   {{6, 4, 2, 1}, 24, 4.7021},   {{6, 3, 3, 1}, 12, 3.4482},
    {{6, 4, 3, 0}, 24, 1.3262},   {{6, 5, 1, 1}, 12, 0.7053},   {{6, 5, 2, 0}, 24, 0.6511},
    {{6, 6, 1, 0}, 12, 0.0723},   {{7, 3, 2, 1}, 24, 1.8808},   {{7, 2, 2, 2}, 4, 0.5129},
    {{7, 4, 1, 1}, 12, 0.3918},   {{7, 4, 2, 0}, 24, 0.3617},   {{7, 3, 3, 0}, 12, 0.2652},
    {{7, 5, 1, 0}, 24, 0.1085},   {{7, 6, 0, 0}, 12, 0.0056},   {{8, 2, 2, 1}, 12, 0.1924},
    {{8, 3, 1, 1}, 12, 0.1176},   {{8, 3, 2, 0}, 24, 0.1085},   {{8, 4, 1, 0}, 24, 0.0452},
    {{8, 5, 0, 0}, 12, 0.0031},   {{9, 2, 1, 1}, 12, 0.0178},   {{9, 3, 1, 0}, 24, 0.0100},
    {{9, 2, 2, 0}, 12, 0.0082},   {{9, 4, 0, 0}, 12, 0.0010},   {{10, 2, 1, 0}, 24, 0.0011},
    {{10, 1, 1, 1}, 4, 0.0004},   {{10, 3, 0, 0}, 12, 0.00015}, {{11, 1, 1, 0}, 12, 0.00002},
    {{11, 2, 0, 0}, 12, 0.00001}, {{12, 1, 0, 0}, 12, 0.0000003}, {{13, 0, 0, 0}, 4, 0.0000000006},
}};

// Indexed by points, 0 to 37. The most a hand can hold is 37: four aces, kings and queens and one
// jack, 16 + 12 + 8 + 1.
const std::array<float, 38> kHcpPercent = {
    0.3639f, 0.7884f, 1.3561f, 2.4624f, 3.8454f, 5.1862f, 6.5541f, 8.0281f, 8.8922f, 9.3562f,
    9.4051f, 8.9447f, 8.0269f, 6.9143f, 5.6933f, 4.4237f, 3.3109f, 2.3617f, 1.6051f, 1.0362f,
    0.6435f, 0.3779f, 0.2100f, 0.1119f, 0.0559f, 0.0264f, 0.0117f, 0.0049f, 0.0019f, 0.0007f,
    0.0002f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f,
};

int HandPatternIndex(const int (&lengths)[4])
{
    // Sorting a copy makes the suits interchangeable: 2, 5, 1, 5 becomes 5-5-2-1 and matches that
    // row.
    int sorted[4] = {lengths[0], lengths[1], lengths[2], lengths[3]};
    std::sort(std::begin(sorted), std::end(sorted), [](int a, int b) { return a > b; });
    for (std::size_t i = 0; i < kHandPatterns.size(); ++i)
        if (std::equal(std::begin(sorted), std::end(sorted), kHandPatterns[i].lengths))
            return int(i);
    // Lengths that match no row, such as 0-0-0-0, also give 0, the index of 4-4-3-2, so the result
    // is a valid index whatever the input.
    return 0;
}

// Fills five groups of four values, by seat within each: mean points at 0, balanced hands at 4,
// voids at 8, singletons at 12 and suits of seven or more cards at 16. Boards without the
// QVF_SHOW_DIAGRAM flag or without a complete deal are left out.
void AccumulateDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats)
{
    stats.fill(0.0);
    int counted = 0;
    CDeal deal;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        const CPBNGame& game = *doc.GetGame(i);
        if (!(game.m_dwFlags & QVF_SHOW_DIAGRAM) || !ParseCompleteDeal(game.GetTagValue(TAG_DEAL), deal))
            continue;
        ++counted;
        for (int seat = 0; seat < 4; ++seat) {
            const CCards& hand = deal.m_hands[seat];
            stats[std::size_t(seat)] += hand.m_nHCP;
            if (IsBalanced(hand))
                stats[std::size_t(4 + seat)] += 1;
            // These count suits, not hands: a 7-6-0-0 hand adds two voids and one long suit.
            for (int suit = 0; suit < 4; ++suit) {
                const int length = hand.SuitLength(suit);
                if (length == 0)
                    stats[std::size_t(8 + seat)] += 1;
                else if (length == 1)
                    stats[std::size_t(12 + seat)] += 1;
                else if (length >= 7)
                    stats[std::size_t(16 + seat)] += 1;
            }
        }
    }
    // Only the points become a mean; the other sixteen values stay counts. With no board counted
    // everything stays 0 and the division is avoided.
    if (counted > 0)
        for (int seat = 0; seat < 4; ++seat)
            stats[std::size_t(seat)] /= counted;
}

double NormalProbability(double z)
{
    double x = 0;
    if (z != 0) {
        double y = std::fabs(z) / 2;
        // y is half of |z|, so from |z| = 6 on the chance counts as exactly 1, and the first
        // polynomial serves |z| below 2.
        if (y >= 3) {
            x = 1;
        } else if (y < 1) {
            const double w = y * y;
            x = ((((((((0.000124818987 * w - 0.001075204047) * w + 0.005198775019) * w - 0.019198292004) * w
                      + 0.059054035642) * w - 0.151968751364) * w + 0.319152932694) * w - 0.531923007300) * w
                 + 0.797884560593) * y * 2;
        } else {
            // This polynomial is centred on |z| = 4, where y becomes 0 and x is its constant term.
            y -= 2;
            x = (((((((((((((-0.000045255659 * y + 0.000152529290) * y - 0.000019538132) * y - 0.000676904986) * y
                          + 0.001390604284) * y - 0.000794620820) * y - 0.002034254874) * y + 0.006549791214) * y
                       - 0.010557625006) * y + 0.011630447319) * y - 0.009279453341) * y + 0.005353579108) * y
                  - 0.002141268741) * y + 0.000535310849) * y + 0.999936657524;
        }
    }
    return z > 0 ? (x + 1) / 2 : (1 - x) / 2;
}

// The chance that a chi-square variable with df degrees of freedom exceeds x. It starts from the
// closed form for df 1 or 2 and adds one term for every two further degrees. For x = 4 and df = 4,
// a is 2, the start is exp(-2) = 0.135, the one added term is 2 * 0.135, and the result is 0.406.
double ChiSquareProbability(double x, int df)
{
    // A test left with a single group has df 0 and ends here with p = 1.
    if (x <= 0 || df < 1)
        return 1;
    // exp of arguments below -20 counts as 0.
    const auto ex = [](double v) { return v < -20 ? 0.0 : std::exp(v); };
    const double a = x / 2;
    const bool even = df % 2 == 0;
    const double y = df > 1 ? ex(-a) : 0;
    // The tail for df 2 is exp(-x / 2); for df 1 it is both normal tails beyond the square root of
    // x.
    double s = even ? y : 2 * NormalProbability(-std::sqrt(x));
    if (df <= 2)
        return s;
    const double last = (df - 1) / 2.0;
    double z = even ? 1 : 0.5;
    // Here ex(-a) has already become 0, so the products below would vanish. Working with
    // logarithms keeps terms whose power outweighs the small exponential: with a = 25 and z = 20
    // the exponent is about -3, not -25.
    if (a > 20) {
        double e = even ? 0 : 0.5723649429247001;      // log of the square root of pi
        const double c = std::log(a);
        for (; z <= last; z += 1) {
            // e is the logarithm of the gamma function at z + 1, built up step by step; for even
            // df that is the log of z factorial.
            e += std::log(z);
            s += ex(c * z - a - e);
        }
        return s;
    }
    // e is the term without its factor exp(-a), which is common to all terms and multiplied in
    // once at the end through y.
    double e = even ? 1 : 0.5641895835477563 / std::sqrt(a);     // 1 / sqrt(pi)
    double c = 0;
    for (; z <= last; z += 1) {
        e *= a / z;
        c += e;
    }
    return c * y + s;
}

// Both ends are flagged, since a fit can also be closer than chance would make likely. The tests
// run from each extreme inward, so their order matters. A bound belongs to the milder verdict at
// the low end (0.01 is Suspect) and to the stronger one at the high end (0.95 is Suspiciously
// close); 0.1 up to but not including 0.9 is OK.
QString ChiSquareVerdict(double p)
{
    if (p < 0.01)
        return QStringLiteral("Reject");
    if (p < 0.05)
        return QStringLiteral("Suspect");
    if (p < 0.1)
        return QStringLiteral("Questionable");
    if (p >= 0.99)
        return QStringLiteral("Almost perfect");
    if (p >= 0.95)
        return QStringLiteral("Suspiciously close");
    if (p >= 0.9)
        return QStringLiteral("Questionably close");
    return QStringLiteral("OK");
}

QString ComputeStatsChiSquare(double& p, int n, std::span<const double> observed, std::span<const double> probability)
{
    const std::size_t count = std::min(observed.size(), probability.size());
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorting indexes leaves the caller's arrays alone, and the stable sort keeps bins of equal
    // expectation in their given order, so the grouping is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return n * probability[a] > n * probability[b];
    });

    struct CGroup {
        double expected = 0;
        double probability = 0;
        double observed = 0;
        void Add(const CGroup& other)
        {
            expected += other.expected;
            probability += other.probability;
            observed += other.observed;
        }
    };
    const auto term = [n](const CGroup& group) {
        const double expected = n * group.probability;
        return (group.observed - expected) * (group.observed - expected) / expected;
    };
    double chiSquare = 0;
    int groups = 0;
    CGroup closed;              // the last group closed
    bool haveClosed = false;
    CGroup gathering;
    for (std::size_t i : order) {
        gathering.Add({n * probability[i], probability[i], observed[i]});
        if (gathering.expected < 5)
            continue;
        // A closed group is held back for one round and added only when the next one closes,
        // because the last must still be open to the leftovers.
        if (haveClosed) {
            chiSquare += term(closed);
            ++groups;
        }
        closed = gathering;
        haveClosed = true;
        gathering = CGroup();
    }
    // The last closed group takes whatever was gathered after it.
    closed.Add(gathering);
    // When no group reached 5, closed now holds all the bins as one group. The check keeps term
    // from dividing by 0 when there are no bins or all probabilities are 0.
    if (closed.probability > 0) {
        chiSquare += term(closed);
        ++groups;
    }
    const int df = groups - 1;
    p = ChiSquareProbability(chiSquare, df);
    return Format("Chi-square(%d,N=%d)=%.3f, p=%.3f, %s", df, n, chiSquare, p, qUtf8Printable(ChiSquareVerdict(p)));
}

// Tallies every board first, then writes the blocks one after another, each ending in its test
// where it has one. Without boards the text is empty.
QString FormatDealSetStatistics(CQuorvelDoc& doc)
{
    const int n = doc.GetGameCount();
    if (n <= 0)
        return QString();

    // Counts over every board, whatever its deal holds.
    double lengths[4][14] = {};         // by suit
    double patterns[4][39] = {};        // by seat
    double hcp[4][38] = {};             // by seat
    double totalPoints[4] = {};         // by seat
    double kingPosition[4][4] = {};     // by suit
    CDeal deal;
    for (int i = 0; i < n; ++i) {
        // The result of Parse is not checked, so a board whose deal fails still enters the counts;
        // Reset starts each board afresh.
        deal.Reset();
        deal.Parse(doc.GetGame(i)->GetTagValue(TAG_DEAL));
        for (int seat = 0; seat < 4; ++seat) {
            const CCards& hand = deal.m_hands[seat];
            int seatLengths[4];
            for (int suit = 0; suit < 4; ++suit) {
                seatLengths[suit] = hand.SuitLength(suit);
                // A broken deal may hold more than a suit or a hand can: no bin.
                if (seatLengths[suit] >= 0 && seatLengths[suit] <= 13)
                    lengths[suit][seatLengths[suit]] += 1;
            }
            // Each board adds exactly one pattern per seat, so the bins of a seat total n.
            patterns[seat][HandPatternIndex(seatLengths)] += 1;
            if (hand.m_nHCP >= 0 && hand.m_nHCP <= 37)
                hcp[seat][hand.m_nHCP] += 1;
            totalPoints[seat] += hand.m_nHCP;
        }
        for (int suit = 0; suit < 4; ++suit) {
            int ace = -1;
            int king = -1;
            // Going down from seat 3 leaves the lowest seat in ace and king should a broken deal
            // hold the card twice; -1 means that no hand has it.
            for (int seat = 3; seat >= 0; --seat) {
                if (deal.m_hands[seat].HasCard(suit, 12))
                    ace = seat;
                if (deal.m_hands[seat].HasCard(suit, 11))
                    king = seat;
            }
            // The king's seat counted onward from the ace's, 0 for the same hand. The extra + 4 is
            // needed because % keeps the sign: ace in seat 3 and king in seat 0 give -3, then 1.
            if (ace >= 0 && king >= 0)
                kingPosition[suit][((king - ace) % 4 + 4) % 4] += 1;
        }
    }

    CReportWriter out;
    out.body = Format("Generator: %s\r\nDeal set statistics for %d boards\r\n\r\n"
                      "                     North    East   South    West   Total\r\n\r\n",
                      qUtf8Printable(doc.GetTagValue(TAG_GENERATOR, 0)), n);

    // The five deal statistics against their expected values.
    std::array<double, 20> stats{};
    doc.GetDealStatistics(stats);
    const char* const labels[5] = {"Mean HCP", "Balanced Hands", "Voids", "Singletons", "Long Suits (>6)"};
    const double perHand[5] = {10, kExpectedBalanced, kExpectedVoids, kExpectedSingletons, kExpectedLongSuits};
    for (int row = 0; row < 5; ++row) {
        // The values are laid out as five rows of four seats, in the order of the labels.
        const double* actual = &stats[std::size_t(row * 4)];
        // The first row is a mean per hand and does not grow with the number of boards; the other
        // rows are counts, so their chance per hand is multiplied by n.
        const double expected = row == 0 ? 10 : perHand[row] * n;
        const double total = actual[0] + actual[1] + actual[2] + actual[3];
        out.body += Format("%-18s %7.2f %7.2f %7.2f %7.2f %7.2f\r\n", labels[row], actual[0], actual[1], actual[2],
                           actual[3], total);
        out.body += Format("%-18s %7.2f %7.2f %7.2f %7.2f %7.2f\r\n", "  Expected", expected, expected, expected,
                           expected, 4 * expected);
        out.body += Format("%-18s %+7.2f %+7.2f %+7.2f %+7.2f %+7.2f\r\n", "  Difference", actual[0] - expected,
                           actual[1] - expected, actual[2] - expected, actual[3] - expected, total - 4 * expected);
        // A mean is not a count of trials, so the first row gets no test here; the point totals
        // are tested further down.
        if (row > 0) {
            const double probability[4] = {perHand[row], perHand[row], perHand[row], perHand[row]};
            out.Test(QString::fromLatin1(labels[row]), QString(), n, std::span<const double>(actual, 4), probability,
                     "  %s\r\n");
        }
        out.body += QStringLiteral("\r\n");
    }

    // Suit lengths.
    for (int suit = 0; suit < 4; ++suit) {
        out.body += Format("%ss:\r\n", kSuitNames[suit]);
        out.body += QStringLiteral("Suit Length Actual Expected Difference\r\n");
        for (int k = 0; k <= 13; ++k) {
            // Each suit's bins take in all four seats, so both the expectation and the test below
            // use 4 * n hands.
            const double expected = kSuitLengthProbability[std::size_t(k)] * 4 * n;
            out.body += Format("%11d %6.0f %8.2f %+10.2f\r\n", k, lengths[suit][k], expected, lengths[suit][k] - expected);
        }
        out.Test(QStringLiteral("Length:"), Format("%ss", kSuitNames[suit]), 4 * n, lengths[suit],
                 kSuitLengthProbability, "%s\r\n\r\n");
    }

    // Hand patterns, by seat and combined.
    double patternProbability[39];
    // The table holds percentages, while the test expects probabilities.
    for (std::size_t i = 0; i < kHandPatterns.size(); ++i)
        patternProbability[i] = kHandPatterns[i].percent / 100;
    const auto patternName = [](std::size_t i) {
        const int* l = kHandPatterns[i].lengths;
        return Format("%d-%d-%d-%d", l[0], l[1], l[2], l[3]);
    };
    for (int seat = 0; seat < 4; ++seat) {
        out.body += Format("%s Distribution:\r\n", kSeatNames[seat]);
        out.body += QStringLiteral("Distribution Actual Expected Difference\r\n");
        for (std::size_t i = 0; i < kHandPatterns.size(); ++i) {
            const double expected = patternProbability[i] * n;
            out.body += Format("%-12s %6.0f %8.2f %+10.2f\r\n", qUtf8Printable(patternName(i)), patterns[seat][i],
                               expected, patterns[seat][i] - expected);
        }
        out.Test(QStringLiteral("Distribution:"), QString::fromLatin1(kSeatNames[seat]), n, patterns[seat],
                 patternProbability, "%s\r\n\r\n");
    }
    out.body += QStringLiteral("Combined Distribution:\r\nDistribution Actual Expected Difference\r\n");
    double combined[39] = {};
    for (std::size_t i = 0; i < kHandPatterns.size(); ++i) {
        // Adding the seats makes 4 * n hands per test, so rarer patterns reach the expectation of
        // 5 that a group of their own needs.
        for (int seat = 0; seat < 4; ++seat)
            combined[i] += patterns[seat][i];
        const double expected = patternProbability[i] * 4 * n;
        out.body += Format("%-12s %6.0f %8.2f %s\r\n", qUtf8Printable(patternName(i)), combined[i], expected,
                           qUtf8Printable(Format("%+10.2f", combined[i] - expected)));
    }
    out.Test(QStringLiteral("Combined Distribution:"), QString(), 4 * n, combined, patternProbability, "%s\r\n\r\n");

    // High-card points.
    double hcpProbability[38];
    for (std::size_t k = 0; k < kHcpPercent.size(); ++k)
        hcpProbability[k] = double(kHcpPercent[k]) / 100;
    // At high points the expected counts are tiny; they are still printed one by one, and only the
    // test pools them.
    for (int seat = 0; seat < 4; ++seat) {
        out.body += Format("%s High Card Points\r\n", kSeatNames[seat]);
        out.body += QStringLiteral("HCP Actual Expected Difference\r\n");
        for (int k = 0; k <= 37; ++k) {
            const double expected = hcpProbability[k] * n;
            out.body += Format("%3d %6.0f %8.2f %+10.2f\r\n", k, hcp[seat][k], expected, hcp[seat][k] - expected);
        }
        out.Test(QStringLiteral("HCP:"), QString::fromLatin1(kSeatNames[seat]), n, hcp[seat], hcpProbability,
                 "%s\r\n\r\n");
    }
    out.body += QStringLiteral("Total HCP:\r\nHand  Actual Expected Difference\r\n");
    for (int seat = 0; seat < 4; ++seat)
        out.body += Format("%-5s %6.0f %8.0f %+10.0f\r\n", kSeatNames[seat], totalPoints[seat], 10.0 * n,
                           totalPoints[seat] - 10.0 * n);
    const double quarters[4] = {0.25, 0.25, 0.25, 0.25};
    // Here the single points are the trials: a deal has 40, so 10 boards give 400 and each seat is
    // expected to hold 100.
    out.Test(QStringLiteral("Total HCP"), QString(), 40 * n, totalPoints, quarters, "%s\r\n\r\n");

    // Where the king sits, seen from the ace.
    for (int suit = 0; suit < 4; ++suit) {
        out.body += Format("%s King Position Relative to Ace\r\n", kSuitNames[suit]);
        out.body += QStringLiteral("Pos Actual Expected Difference\r\n");
        // Position 0 is the ace's own hand, and 1 to 3 are the seats that follow it in seat order.
        for (int position = 0; position < 4; ++position)
            out.body += Format("%+3d %6.0f %8.2f %+10.2f\r\n", position, kingPosition[suit][position], n / 4.0,
                               kingPosition[suit][position] - n / 4.0);
        out.Test(QStringLiteral("King Position:"), Format("%ss", kSuitNames[suit]), n, kingPosition[suit], quarters,
                 "%s\r\n\r\n");
    }

    // The summary can only be joined now, since each test adds its line while the body is being
    // written.
    return QStringLiteral("Statistics Summary\r\n") + out.summary + QStringLiteral("\r\n") + out.body;
}
