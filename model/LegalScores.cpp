/*
 * Answers whether a score can occur from four bitsets, in which bit n stands for 10 * n points.
 * The first call of Sets(), through Build or a lookup, runs each contract and trick count through
 * CScore::Compute and files the result by its sign and the vulnerability. After that the sets are
 * const and lookups only test bits.
 */
#include "model/LegalScores.h"

#include "model/Score.h"

#include <array>
#include <bitset>
#include <utility>

namespace {

using ScoreSets = std::array<std::bitset<CLegalScores::kUnits>, CLegalScores::SetCount>;

// Drops a score that is negative, no multiple of 10 or at least 10 * kUnits, so the bit index
// stays in range.
void Mark(std::bitset<CLegalScores::kUnits>& set, int score)
{
    const int units = score / 10;
    if (score >= 0 && score % 10 == 0 && units < CLegalScores::kUnits)
        set.set(static_cast<std::size_t>(units));
}

// Every score of every contract, undoubled, doubled and redoubled, for every
// number of tricks, sorted into made and defeated by vulnerability.
ScoreSets BuildSets()
{
    ScoreSets sets;
    // The penalty sets get 0 only here, since the loop marks them with negated negative results,
    // which are above 0.
    for (auto& set : sets)
        set.set(0);
    for (int vulnerable = 0; vulnerable < 2; ++vulnerable) {
        auto& made = sets[vulnerable ? CLegalScores::MadeVulnerable : CLegalScores::MadeNotVulnerable];
        auto& penalty = sets[vulnerable ? CLegalScores::PenaltyVulnerable : CLegalScores::PenaltyNotVulnerable];
        for (int level = 1; level <= 7; ++level) {
            for (int strain = 0; strain < 5; ++strain) {
                for (int doubling = 0; doubling <= 2; ++doubling) {
                    CScore contract;
                    contract.m_nLevel = level;
                    contract.m_nStrain = strain;
                    contract.m_nDoubling = doubling;
                    contract.m_bHasLevel = true;
                    for (int tricks = 0; tricks <= 13; ++tricks) {
                        const int score = contract.Compute(vulnerable != 0, tricks);
                        if (score >= 0)
                            Mark(made, score);
                        else
                            Mark(penalty, -score);
                    }
                }
            }
        }
    }
    return sets;
}

const ScoreSets& Sets()
{
    // Built on first use; the initialisation of a local static is thread-safe.
    static const ScoreSets sets = BuildSets();
    return sets;
}

} // namespace

void CLegalScores::Build()
{
    Sets();
}

bool CLegalScores::Contains(int set, int score)
{
    // Without the remainder test the division would round 125 down to 12 and find it as 120.
    if (set < 0 || set >= SetCount || score < 0 || score % 10 != 0 || score / 10 >= kUnits)
        return false;
    return Sets()[static_cast<std::size_t>(set)].test(static_cast<std::size_t>(score / 10));
}

bool CLegalScores::IsLegalScore(int score, bool sideVulnerable, bool otherVulnerable)
{
    // Range first, so that the absolute value of any int is safe to take.
    if (score <= -10 * kUnits || score >= 10 * kUnits)
        return false;
    // For example, -100 with only the first side vulnerable becomes 100 with the flags swapped,
    // and is looked up in MadeNotVulnerable, then PenaltyVulnerable.
    if (score < 0) {
        score = -score;
        std::swap(sideVulnerable, otherVulnerable);
    }
    return Contains(sideVulnerable ? MadeVulnerable : MadeNotVulnerable, score)
        || Contains(otherVulnerable ? PenaltyVulnerable : PenaltyNotVulnerable, score);
}
