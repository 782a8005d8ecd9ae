#pragma once
// Deal statistics: how the deals of a document compare with random dealing.
// The accumulator gives twenty per-seat figures (the hand-record page's
// statistics box and the XHTML statistics table show them); the Deal Set
// Statistics report adds chi-square goodness-of-fit tests of suit lengths,
// hand patterns, high-card points and king positions, each with a verdict.
// Every number is written the same in every locale.

#include <QtCore/QString>

#include <array>
#include <span>

class CQuorvelDoc;

// The twenty statistics, in this order: mean high-card points of N, E, S,
// W; balanced hands; void suits; singleton suits; suits of 7 or more cards
// (each by seat). Only boards whose Deal is a valid complete deal (52
// distinct cards) and whose diagram is shown count; the means divide by
// their number, the other figures are totals.
void AccumulateDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats);

// Expected values per hand: balanced, void suits, singleton suits, suits of
// 7 or more (mean high-card points: 10).
inline constexpr double kExpectedBalanced = 0.4760415242509414;
inline constexpr double kExpectedVoids = 0.05116379215030546;
inline constexpr double kExpectedSingletons = 0.32024743975561565;
inline constexpr double kExpectedLongSuits = 0.040321292389612136;

// The probability that a given suit has k cards in a 13-card hand, k 0 to 13.
extern const std::array<double, 14> kSuitLengthProbability;

// The 39 hand patterns: suit lengths in descending order, the number of ways
// the pattern falls on the suits, and the percentage of hands.
struct CHandPattern
{
    int lengths[4];
    int ways;
    double percent;
};
extern const std::array<CHandPattern, 39> kHandPatterns;
// The index of a hand's pattern from its four suit lengths (any order); 0
// when none matches.
int HandPatternIndex(const int (&lengths)[4]);

// The percentage of hands with 0 to 37 high-card points.
extern const std::array<float, 38> kHcpPercent;

// P(Z <= z) of the standard normal distribution (ACM Algorithm 209).
double NormalProbability(double z);
// The upper-tail probability of the chi-square distribution with df degrees
// of freedom at x (ACM Algorithm 299): 1 for x <= 0 or df < 1.
double ChiSquareProbability(double x, int df);

// The verdict on a test's p-value: "Reject", "Suspect", "Questionable",
// "OK", "Questionably close", "Suspiciously close" or "Almost perfect".
QString ChiSquareVerdict(double p);

// A chi-square goodness-of-fit test of observed counts against the
// probabilities of the categories, n observations in all. Categories with
// small expected counts are pooled (highest expected first) until each
// group expects at least 5. Returns the line
// "Chi-square(df,N=n)=x, p=p, verdict"; p gets the p-value.
QString ComputeStatsChiSquare(double& p, int n, std::span<const double> observed, std::span<const double> probability);

// The Deal Set Statistics report of the document's boards: the summary of
// every test, then the tables.
QString FormatDealSetStatistics(CQuorvelDoc& doc);
