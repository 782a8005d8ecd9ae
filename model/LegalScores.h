#pragma once
// The sets of every score a duplicate contract can give, built once for the
// whole process and shared by all documents: made contracts and penalties,
// each for a declaring side not vulnerable and vulnerable.

class CLegalScores
{
public:
    enum : int {
        MadeNotVulnerable = 0,
        PenaltyNotVulnerable = 1,
        MadeVulnerable = 2,
        PenaltyVulnerable = 3,
        SetCount = 4,
    };

    // Scores are held in units of 10 points below this many units.
    static constexpr int kUnits = 764;

    // Fills the sets; any later call finds them built. Lookups build them
    // on first use as well.
    static void Build();

    // Whether the set holds the score (in points, not negative; 0 is in
    // every set). Scores that are not multiples of 10, or out of range, are
    // in no set.
    static bool Contains(int set, int score);

    // The lookup of the board check for a score stated for one side: a
    // negative score counts as its absolute value for the other side; the
    // score must come from the side's made contracts or from the other
    // side's penalties, each at that side's vulnerability.
    static bool IsLegalScore(int score, bool sideVulnerable, bool otherVulnerable);
};
