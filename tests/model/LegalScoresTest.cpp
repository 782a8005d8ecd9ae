#include "model/LegalScores.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(LegalScores, SetsHoldMadeScoresAndPenaltiesByVulnerability)
{
    enum { M = CLegalScores::MadeNotVulnerable, P = CLegalScores::PenaltyNotVulnerable,
           MV = CLegalScores::MadeVulnerable, PV = CLegalScores::PenaltyVulnerable };
    struct {
        int score;
        bool inSet[4];   // made, penalty, made vulnerable, penalty vulnerable
    } const cases[] = {
        {0, {true, true, true, true}},
        {70, {true, false, true, false}},       // 1C made
        {90, {true, false, true, false}},       // 1NT made
        {430, {true, false, false, false}},     // 3NT+1
        {420, {true, false, false, false}},     // 4S made
        {630, {true, false, true, false}},      // 3NT+1 vulnerable; 1CXX+2
        {2980, {false, false, true, false}},    // 7NTXX vulnerable
        {2280, {true, false, true, false}},     // 7NTXX not vulnerable
        {160, {true, false, true, false}},      // 1SX made
        {50, {false, true, false, false}},      // one down
        {100, {false, true, false, true}},
        {300, {false, true, false, true}},      // 2 down X, 3 down vulnerable
        {800, {true, true, false, true}},       // 3NTXX; 4 down X; 3 down X vulnerable
        {7000, {false, true, false, true}},     // 13 down XX; 12 down XX vulnerable
        {7600, {false, false, false, true}},    // 13 down XX vulnerable
        {10, {false, false, false, false}},
        {60, {false, false, false, false}},
        {425, {false, false, false, false}},
        {7630, {false, false, false, false}},
        {7640, {false, false, false, false}},
        {-50, {false, false, false, false}},
        {INT_MAX, {false, false, false, false}},
    };
    CLegalScores::Build();
    CLegalScores::Build();
    for (const auto& c : cases)
        for (int set : {M, P, MV, PV})
            EXPECT_EQ(CLegalScores::Contains(set, c.score), c.inSet[set]) << c.score << " set " << set;
    EXPECT_FALSE(CLegalScores::Contains(4, 0));
    EXPECT_FALSE(CLegalScores::Contains(-1, 0));
}

TEST(LegalScores, ScoresForASideComeFromItsContractsOrTheOtherSidesPenalties)
{
    struct {
        int score;
        bool sideVulnerable;
        bool otherVulnerable;
        bool legal;
    } const cases[] = {
        {420, false, true, true},
        {-420, true, false, true},      // the other side made 4S not vulnerable
        {-420, false, true, false},
        {620, false, false, false},
        {620, true, false, true},
        {100, false, false, true},      // the other side two down
        {200, false, false, true},      // the other side 4 down
        {-200, true, false, true},
        {7600, false, true, true},      // the other side 13 down XX vulnerable
        {7600, true, false, false},
        {-7600, true, false, true},
        {-7600, false, true, false},
        {0, true, true, true},
        {425, false, false, false},
        {-425, false, false, false},
        {7640, true, true, false},
        {-7640, true, true, false},
        {INT_MIN, true, true, false},
        {INT_MAX, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLegalScores::IsLegalScore(c.score, c.sideVulnerable, c.otherVulnerable), c.legal)
            << c.score << " " << c.sideVulnerable << c.otherVulnerable;
}

} // namespace
