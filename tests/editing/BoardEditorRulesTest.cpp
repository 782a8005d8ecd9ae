// The board editor's proposals and text rules, without a window.

#include "editing/BoardEditorRules.h"

#include <QtCore/QString>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace BoardEditorRules;

namespace {

// The standard cycle of 16 boards: dealer letter and vulnerability.
const char* const kCycle[16] = {"N None", "E NS", "S EW", "W Both", "N NS", "E EW", "S Both", "W None",
                                "N EW",   "E Both", "S None", "W NS", "N Both", "E None", "S NS", "W EW"};

// Spells a proposal the way kCycle does: dealer 2 with vulnerability 2 gives "S EW". Both fields
// are used as unchecked indexes, so each must lie in 0 to 3.
QString Named(const CDealerVul& p)
{
    static const char* const vul[4] = {"None", "NS", "EW", "Both"};
    return QString(QChar("NESW"[p.dealer])) + QLatin1Char(' ') + QLatin1StringView(vul[p.vulnerability]);
}

} // namespace

TEST(BoardEditorRules, AutoDealerVulFollowsTheStandardCycle)
{
    // Two rounds of the cycle, so the wrap is covered too: board 17 has index (17 - 1) % 16 = 0
    // and must again give "N None".
    for (int board = 1; board <= 32; ++board)
        EXPECT_EQ(Named(AutoDealerVul(board)), QLatin1StringView(kCycle[(board - 1) % 16])) << board;
    // The largest numbers a file can hold keep to the cycle (no overflow).
    for (const std::int64_t board : {std::int64_t(INT_MAX), std::int64_t(INT_MAX) - 5, std::int64_t(1) << 40})
        EXPECT_EQ(Named(AutoDealerVul(board)), QLatin1StringView(kCycle[(board - 1) % 16])) << board;
}

TEST(BoardEditorRules, BoardNumberProposalAfterTheLabelBefore)
{
    // A partial deal keeps the number of the label before it, any other deal takes the next one.
    // Where a label holds two numbers the first counts, so "B.7 p.2" proposes 7 or 8, not 2 or 3.
    const struct {
        const char* label;
        bool partial;
        int proposal;
    } cases[] = {
        {"B.7 p.2", false, 8},
        {"B.7 p.2", true, 7},
        {"12", false, 13},
        {"12 (A)", true, 12},
        {"", false, 1},
        {"", true, 1},          // no number: the partial deal does not keep 0
        {"Board", false, 1},
        {"B.x", false, 1},
        {"B.2147483647 p.1", false, INT_MAX},   // saturates
        {"99999999999", false, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeBoardNumber(BoardNumberFromLabel(QString::fromLatin1(c.label)), c.partial), c.proposal)
            << c.label << " partial " << c.partial;
}

TEST(BoardEditorRules, FirstNumberOfTheBoardText)
{
    // Only the first run of digits counts, so "A12b3" gives 12 and not 123. Text without a digit
    // gives 0, and a number too large for an int stops at INT_MAX.
    EXPECT_EQ(FirstNumber(u"12"), 12);
    EXPECT_EQ(FirstNumber(u"A12b3"), 12);
    EXPECT_EQ(FirstNumber(u"none"), 0);
    EXPECT_EQ(FirstNumber(u"123456789012345"), INT_MAX);
    EXPECT_EQ(SaturatingIncrement(INT_MAX), INT_MAX);
    EXPECT_EQ(SaturatingIncrement(41), 42);
}

TEST(BoardEditorRules, ScoreValuesCompareFromNorthSouth)
{
    // Values are positive for North-South. A side written in the text wins over declarerEastWest,
    // so "ns620" stays 620 with East-West declaring. East-West flips the sign, which makes "EW
    // -100" plus 100. Oversized numbers end at INT_MAX or -INT_MAX, never INT_MIN, so the range is
    // the same for both sides.
    const struct {
        const char* text;
        bool declarerEastWest;
        int value;
    } cases[] = {
        {"NS 100", false, 100},
        {"EW -100", false, 100},    // the same score written from the other side
        {"EW 100", false, -100},
        {"ns620", true, 620},
        {"Ew +50", false, -50},
        {"100", false, 100},
        {"100", true, -100},        // a bare number is the declarer's side's
        {"-50", true, 50},
        {"", false, 0},
        {"NS", false, 0},
        {"NS 99999999999", false, INT_MAX},
        {"EW 99999999999", false, -INT_MAX},
        {"-99999999999", true, INT_MAX},
        {"  -7", false, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseScoreValue(QString::fromLatin1(c.text), c.declarerEastWest), c.value) << c.text;
}

TEST(BoardEditorRules, NoteReferencesAreSetApartFromTheirCall)
{
    // A space goes in only where a reference directly follows a call. None is added at the start
    // of the text, after an existing space, or between a reference and the next call: "=1=2H"
    // stays joined.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"1S=1= Pass", "1S =1= Pass"},
        {"1S =1= Pass", "1S =1= Pass"},
        {"=1= 1S", "=1= 1S"},
        {"1S=1=2H Pass=2=", "1S =1=2H Pass =2="},
        {"1S {a=b} 2S=2=", "1S {a=b} 2S=2="},     // nothing after a comment brace
        {"1S=1=\n2H=2=", "1S =1=\n2H =2="},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeparateNoteReferences(QString::fromLatin1(c.typed)), QString::fromLatin1(c.stored)) << c.typed;
}

TEST(BoardEditorRules, ShortHandsGetTheirMissingSuits)
{
    // Four suits need three dots, so "AK" gets three and "A.K" two. The last row has no dots but
    // is already 16 characters long, as many as 13 cards and three dots, and stays unchanged.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"AK", "AK..."},
        {"A.K", "A.K.."},
        {"A.K.Q.J", "A.K.Q.J"},
        {"A.K.Q.J.T", "A.K.Q.J.T"},     // four dots: nothing to add, and no endless loop
        {"AKQJT98765432...", "AKQJT98765432..."},
        {"AKQJT98765432AKQ", "AKQJT98765432AKQ"},
    };
    for (const auto& c : cases) {
        // CompleteSuits changes its argument in place, so each case works on its own copy.
        QString hand = QString::fromLatin1(c.typed);
        CompleteSuits(hand);
        EXPECT_EQ(hand, QString::fromLatin1(c.stored)) << c.typed;
    }
}
