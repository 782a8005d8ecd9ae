// Hand Parameters: the hand generator and its window, offscreen.

#include "editing/HandParDialog.h"

#include "DealTestSupport.h"
#include "TestSupport.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kAny = CHandGenerator::kAnyLength;

// Parses partial hands too, since most hands here hold fewer than 13 cards. The suits stand in the
// order spades, hearts, diamonds, clubs, split by dots, so "..AKQJ." is four diamonds. A failed
// parse is reported with EXPECT, because ASSERT returns without a value and cannot be used in a
// function that returns one.
CCards HandOf(const char* text)
{
    CCards hand;
    EXPECT_TRUE(hand.Parse(QString::fromLatin1(text), CCards::ParseAllowPartial)) << text;
    return hand;
}

// Sorting drops which suit is the long one, so 3-4-3-3 and 4-3-3-3 both compare equal to {3, 3, 3,
// 4}.
std::vector<int> SortedLengths(const CCards& hand)
{
    std::vector<int> lengths = {hand.SuitLength(0), hand.SuitLength(1), hand.SuitLength(2), hand.SuitLength(3)};
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

// Each suit is a mask of 13 ranks. Bits 9 to 12 are the jack, queen, king and ace, so anything
// left after the shift is an honour.
bool LowCardsOnly(const CCards& hand)
{
    for (int suit = 0; suit < 4; ++suit)
        if (hand.m_suits[suit] >> 9)
            return false;
    return true;
}

TEST(HandGenerator, WithoutOtherHandsEveryTargetIsMetAtFourThreeThreeThree)
{
    const CCards none[4];
    const CHandGenerator generator(none, 0);
    // The best 13 cards of a full pack are four aces, four kings, four queens and one jack: 16 +
    // 12 + 8 + 1 = 37.
    EXPECT_EQ(generator.MaxPoints(), 37);
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        // The source is never passed to the generator; it takes effect by existing, so it must
        // stay in scope while the hands are made.
        CSeededRandomSource random(seed);
        for (int points = 0; points <= 37; ++points) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", points " << points);
            // Lengths left open become 4-3-3-3; given ones are kept.
            const int open[4] = {kAny, kAny, kAny, kAny};
            const int given[4] = {3, 3, 4, 3};
            // Pointers to whole arrays keep the two requests apart by address, which the check for
            // four diamonds below relies on.
            for (const auto* lengths : {&open, &given}) {
                const CCards hand = generator.Generate(points, *lengths);
                ASSERT_EQ(hand.m_nHCP, points);
                ASSERT_EQ(SortedLengths(hand), (std::vector<int>{3, 3, 3, 4}));
                if (lengths == &given) {
                    ASSERT_EQ(hand.SuitLength(2), 4);
                }
                if (points == 0) {
                    ASSERT_TRUE(LowCardsOnly(hand)) << hand.Format().toStdString();
                }
            }
        }
    }
}

TEST(HandGenerator, LengthsAndTheOtherHandsBoundTheHand)
{
    CSeededRandomSource random(3);
    {
        // Spades 13: honours of other suits are set aside.
        const CCards none[4];
        const CHandGenerator generator(none, 1);
        // Thirteen spades include all four spade honours, so 4 + 3 + 2 + 1 = 10 is the one total
        // this shape can have.
        const int lengths[4] = {13, kAny, kAny, kAny};
        const CCards hand = generator.Generate(10, lengths);
        EXPECT_EQ(hand.SuitLength(0), 13);
        EXPECT_EQ(hand.m_nHCP, 10);
    }
    {
        // The others hold 11 clubs; spades, hearts and diamonds set to 3:
        // clubs take the 2 left, then the last 2 go to any suit with room.
        const CCards hands[4] = {HandOf("..AKQJ.AKQJT987"), CCards(), HandOf(".A..765"), CCards()};
        const CHandGenerator generator(hands, 1);
        EXPECT_EQ(generator.OthersLength(3), 11);
        // Seat 0 holds 10 points in diamonds and 10 in clubs, seat 2 the ace of hearts: 24. The 16
        // left sit in seven honours, which fit in one hand, so the maximum is 40 - 24.
        EXPECT_EQ(generator.OthersPoints(), 24);
        EXPECT_EQ(generator.MaxPoints(), 16);
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            CSeededRandomSource again(seed);
            // The arrays are completed in place. The 0 for clubs is no request, because its open
            // flag is set.
            int lengths[4] = {3, 3, 3, 0};
            const bool open[4] = {false, false, false, true};
            generator.CompleteLengths(lengths, open);
            EXPECT_EQ(lengths[3], 2);
            // 3 + 3 + 3 + 2 clubs is only 11 cards, so the last two must raise suits that were
            // given. A given length is therefore a lower bound here, not a fixed value.
            EXPECT_EQ(lengths[0] + lengths[1] + lengths[2], 11);
            EXPECT_TRUE(lengths[0] >= 3 && lengths[1] >= 3 && lengths[2] >= 3);
            EXPECT_LE(lengths[2], 13 - 4);
        }
    }
}

TEST(HandGenerator, LeavingChecksKeepTheLengthsWithinThirteenCards)
{
    const CCards hands[4] = {CCards(), HandOf("AKQJT9876..."), CCards(), HandOf(".AKQJ.AKQJ.AKQ")};
    const CHandGenerator generator(hands, 0);
    // Seat 1 holds 10 points in spades; seat 3 holds 10 + 10 + 9. The jack of clubs is the one
    // honour left.
    EXPECT_EQ(generator.MaxPoints(), 40 - 10 - 29 - 0);
    struct Case
    {
        int points;
        int lengths[4];
        int wantPoints;
        int wantLengths[4];
        bool changed;
    };
    // The wanted lengths follow from taking the suits in order, each cut to 13 less what the
    // others ask for at that moment. With 9 hearts and 9 diamonds, hearts drop to 13 - 9 = 4,
    // after which 9 diamonds fit. With 13 everywhere the first three fall to 0, and clubs stop at
    // 10 because seat 3 holds three. Open suits count as nothing.
    const std::vector<Case> cases = {
        {1, {2, 3, 4, 4}, 1, {2, 3, 4, 4}, false},
        {9, {kAny, kAny, kAny, kAny}, 1, {kAny, kAny, kAny, kAny}, true},
        // Spades: the others hold 9, so 4 at most.
        {0, {6, kAny, kAny, kAny}, 0, {4, kAny, kAny, kAny}, true},
        {0, {13, 13, 13, 13}, 0, {0, 0, 0, 10}, true},
        {0, {kAny, 9, 9, kAny}, 0, {kAny, 4, 9, kAny}, true},
    };
    for (const Case& c : cases) {
        // Normalize rewrites both arguments, so each case works on copies and its table row stays
        // as written.
        int points = c.points;
        int lengths[4] = {c.lengths[0], c.lengths[1], c.lengths[2], c.lengths[3]};
        EXPECT_EQ(generator.Normalize(points, lengths), c.changed);
        EXPECT_EQ(points, c.wantPoints);
        EXPECT_EQ(std::vector<int>(lengths, lengths + 4), std::vector<int>(c.wantLengths, c.wantLengths + 4));
    }

    // Whatever it is asked for, a hand holds at most 13 of the free cards.
    std::mt19937 engine(11);
    // The other three seats take 0 to 13 cards each, so at least 13 stay in the pack. Lengths run
    // from -1 to 13 and points from 0 to 40, and they go to Generate without Normalize, so many
    // requests cannot be met as asked.
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        CSeededRandomSource random(seed);
        CCards others[4];
        CCards pack;
        pack.FillPack();
        for (int seat = 1; seat < 4; ++seat)
            for (int k = int(engine() % 14); k > 0; --k) {
                const int card = pack.DrawRandomCard(-1, 0, 12);
                others[seat].AddCard(CardSuit(card), CardRank(card), false);
            }
        const CHandGenerator free(others, 0);
        int lengths[4];
        for (int& length : lengths)
            length = int(engine() % 15) - 1;
        const CCards hand = free.Generate(int(engine() % 41), lengths);
        ASSERT_LE(hand.m_nCards, 13);
        for (int suit = 0; suit < 4; ++suit)
            ASSERT_EQ(hand.m_suits[suit] & ~pack.m_suits[suit], 0);
    }
}

// ---- The window ----

class HandParWindow : public testing::Test
{
protected:
    // Declared before the services, so it outlives the callback that counts in it.
    int m_nBeeps = 0;
    Kit::CScopedServices m_services{Kit::CServices{[this] { ++m_nBeeps; }, {}, {}}};
    CPipFont m_pip;
    void SetUp() override { m_pip.SetDefault(); }
};

// Sends the event directly, so the edit has done its check by the time this returns, with no need
// for the window to be shown or to hold the focus.
void LeaveEdit(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

TEST_F(HandParWindow, ShowsTheSeatAndDealsOnOk)
{
    const CCards hands[4] = {HandOf("AKx.Q2.."), CCards(), CCards(), HandOf("...AKQJT98765")};
    int calls = 0;
    // The hook stands in for the user while the dialog runs, and what it returns is the dialog's
    // result. The buttons are found by object name: "1" accepts, "2" cancels.
    ScopedDialogHook hook([&](QDialog& dialog) {
        ++calls;
        auto& window = dynamic_cast<CHandParDialog&>(dialog);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Hand Parameters"));
        EXPECT_EQ(window.Points().Edit()->text(), QStringLiteral("9"));
        // Only the other seats limit the values: seat 3 has 10 points, which leaves 30, while seat
        // 0's own 9 do not count against it.
        EXPECT_EQ(window.Points().Maximum(), 30);
        const char* shown[4] = {"3", "2", "0", "0"};
        for (int suit = 0; suit < 4; ++suit)
            EXPECT_EQ(window.Length(suit).Edit()->text(), QString::fromLatin1(shown[suit]));
        // Clubs: the others hold 10, so 3 at most.
        EXPECT_EQ(window.Length(3).Maximum(), 3);
        window.Points().Edit()->setText(QStringLiteral("14"));
        window.Length(0).Edit()->setText(QStringLiteral("5"));
        // An emptied edit leaves the suit open, so the eight cards beside the five spades may fall
        // in any of the other suits.
        window.Length(1).Edit()->clear();
        window.Length(2).Edit()->clear();
        window.Length(3).Edit()->clear();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return window.result();
    });
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        CSeededRandomSource random(seed);
        QString text;
        ASSERT_TRUE(RunHandParameters(hands, 0, m_pip, nullptr, text));
        CCards hand;
        ASSERT_TRUE(hand.Parse(text)) << text.toStdString();
        EXPECT_EQ(hand.m_nCards, 13);
        EXPECT_EQ(hand.SuitLength(0), 5);
        EXPECT_EQ(hand.m_nHCP, 14);
        EXPECT_EQ(hand.m_suits[3] & hands[3].m_suits[3], 0);
    }
    EXPECT_EQ(calls, 20);

    // No seat: nothing runs.
    QString text = QStringLiteral("kept");
    // The call count staying at 20 shows that no dialog was opened for a missing seat.
    EXPECT_FALSE(RunHandParameters(hands, -1, m_pip, nullptr, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(calls, 20);

    // Cancel changes nothing.
    ScopedDialogHook cancel([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_FALSE(RunHandParameters(hands, 2, m_pip, nullptr, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST_F(HandParWindow, ValuesAboveTheirMaximumBeepAndAreClamped)
{
    const CCards hands[4] = {CCards(), HandOf("AKQJT9876..."), CCards(), CCards()};
    CHandParDialog window(hands, 0, m_pip);
    // An empty seat shows no lengths.
    for (int suit = 0; suit < 4; ++suit)
        EXPECT_TRUE(window.Length(suit).Edit()->text().isEmpty());
    // Seat 1 holds nine spades and 10 points, hence the limits of 4 spades here and 30 points
    // below.
    EXPECT_EQ(window.Length(0).Maximum(), 4);

    window.Length(0).Edit()->setText(QStringLiteral("7"));
    LeaveEdit(window.Length(0).Edit());
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_EQ(window.Length(0).Edit()->text(), QStringLiteral("4"));
    window.Points().Edit()->setText(QStringLiteral("40"));
    LeaveEdit(window.Points().Edit());
    EXPECT_EQ(m_nBeeps, 2);
    EXPECT_EQ(window.Points().Edit()->text(), QStringLiteral("30"));

    // The arrows step within the range and narrow the other suits.
    window.Length(1).Edit()->setText(QStringLiteral("8"));
    // With 4 spades set, hearts can reach 13 - 4 = 9. At 9 nothing is left for diamonds, and a
    // further step stays put.
    window.Length(1).Step(1);
    EXPECT_EQ(window.Length(1).Edit()->text(), QStringLiteral("9"));
    EXPECT_EQ(window.Length(2).Maximum(), 0);
    window.Length(1).Step(1);
    EXPECT_EQ(window.Length(1).Edit()->text(), QStringLiteral("9"));

    // OK checks the edit still being typed in: the hand never has more
    // than 13 cards.
    window.Length(2).Edit()->setText(QStringLiteral("13"));
    // The edit gets no focus-out event, so accept itself has to check the 13 typed here.
    window.Length(2).Edit()->setFocus();
    CSeededRandomSource random(5);
    window.accept();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Two beeps came from the edits left above and one from this check. The arrow step stopped at
    // the limit was silent.
    EXPECT_EQ(m_nBeeps, 3);
    EXPECT_EQ(window.Length(2).Edit()->text(), QStringLiteral("0"));
    CCards hand;
    ASSERT_TRUE(hand.Parse(window.HandText()));
    EXPECT_EQ(hand.m_nCards, 13);
    EXPECT_EQ(hand.SuitLength(0), 4);
    EXPECT_EQ(hand.SuitLength(1), 9);

    // However many edits hold too much, the lengths end within 13 cards.
    CHandParDialog again(hands, 0, m_pip);
    for (int suit = 0; suit < 4; ++suit)
        again.Length(suit).Edit()->setText(QStringLiteral("13"));
    again.accept();
    // The sum may be below 13, as the lengths are only cut down; the hand is still filled to 13
    // cards.
    int total = 0;
    for (int suit = 0; suit < 4; ++suit)
        total += again.Length(suit).Value();
    EXPECT_LE(total, 13);
    ASSERT_TRUE(hand.Parse(again.HandText()));
    EXPECT_EQ(hand.m_nCards, 13);
}

TEST_F(HandParWindow, SuitSymbolsInTheirColours)
{
    const CCards hands[4];
    CHandParDialog window(hands, 0, m_pip);
    window.show();
    // Pixels of each symbol that are clearly red, and that are dark.
    auto count = [&](int suit) {
        // Each symbol's object name is its control id, and the ids run on from the spade's in suit
        // order.
        auto* symbol = window.findChild<QWidget*>(QString::number(CHandParDialog::IDC_SPADE_SYMBOL + suit));
        EXPECT_NE(symbol, nullptr);
        const QImage image = symbol->grab().toImage();
        int red = 0;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits leave a gap, so the blended pixels at a symbol's edge mostly count as
                // neither, and no pixel counts as both.
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
                dark += c.red() < 90 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        return std::pair{red, dark};
    };
    for (int suit = 0; suit < 4; ++suit) {
        const auto [red, dark] = count(suit);
        const bool redSuit = suit == 1 || suit == 2;
        // Both counts are checked for each suit, so a heart with more than ten dark pixels fails
        // as surely as one without red. Up to ten stray pixels are tolerated.
        EXPECT_EQ(red > 10, redSuit) << suit;
        EXPECT_EQ(dark > 10, !redSuit) << suit;
    }
}

} // namespace
