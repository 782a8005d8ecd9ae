#pragma once
// The codes of the messages the board checks give, by range: 1xx the Deal,
// 2xx the auction, 3xx the Contract, 4xx the Declarer, 501-509 the play,
// 521-524 the ScoreTable, 6xx note references, 7xx note texts, 8xx Result,
// Score and OptimumScore, 9xx information. A message's code is also the
// number of its help topic, so every code here has an entry in the help.

#include <algorithm>
#include <iterator>

inline constexpr int kValidationCodes[] = {
    // Deal
    101, 102, 103, 104, 105, 106, 107, 108,
    // Auction and Dealer
    201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
    // Contract, Declarer
    301, 302, 303, 401, 402,
    // Play
    501, 502, 503, 504, 505, 506, 507, 508, 509,
    // ScoreTable
    521, 522, 523, 524,
    // Note references and note texts
    601, 602, 603, 701, 702, 703, 704,
    // Result, Score, OptimumScore
    801, 802, 803, 821, 822, 823, 824, 825,
    // Information: after a failed check, and the board editor's summary
    901, 902, 999,
};

constexpr bool IsValidationCode(int code)
{
    return std::find(std::begin(kValidationCodes), std::end(kValidationCodes), code) != std::end(kValidationCodes);
}
