// The window of the question about running copies, offscreen, driven by
// mouse and keys: its buttons stand as Cancel, Try Again, Continue from left
// to right, Try Again is the default, and each answers its own way.

#include "uninstaller/QuestionBox.h"
#include "uninstaller/Uninstaller.h"

#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

QString Shown(const QPushButton* button)
{
    // text() returns a copy, so taking out the ampersand that marks a shortcut key leaves the
    // button itself unchanged: "&Cancel" would be compared as "Cancel".
    return button->text().remove(QLatin1Char('&'));
}

int LeftOf(const CRunningCopiesBox& box, int answer)
{
    const QPushButton* button = box.Button(answer);
    // The position is taken relative to the window, so that buttons can be compared even if they
    // sit in different parent widgets.
    return button->mapTo(box.Window(), QPoint(0, 0)).x();
}

} // namespace

TEST(UninstallQuestionBox, ButtonsStandAsCancelTryAgainContinue)
{
    CRunningCopiesBox box(RunningInstancesQuestion(2));
    box.Window()->show();
    // The positions compared below mean something only after the layout has run, which showing the
    // window brings about.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.Window()));
    EXPECT_EQ(box.Window()->windowTitle(), QStringLiteral("Uninstall - Quorvel"));
    EXPECT_EQ(Shown(box.Button(UNINSTALL_CANCEL)), QStringLiteral("Cancel"));
    EXPECT_EQ(Shown(box.Button(UNINSTALL_TRY_AGAIN)), QStringLiteral("Try Again"));
    EXPECT_EQ(Shown(box.Button(UNINSTALL_CONTINUE)), QStringLiteral("Continue"));
    EXPECT_LT(LeftOf(box, UNINSTALL_CANCEL), LeftOf(box, UNINSTALL_TRY_AGAIN));
    EXPECT_LT(LeftOf(box, UNINSTALL_TRY_AGAIN), LeftOf(box, UNINSTALL_CONTINUE));
    EXPECT_TRUE(box.Button(UNINSTALL_TRY_AGAIN)->isDefault());
    for (int answer : {UNINSTALL_CANCEL, UNINSTALL_CONTINUE})
        EXPECT_FALSE(box.Button(answer)->isDefault()) << answer;
}

TEST(UninstallQuestionBox, EachButtonAnswersAndClosesTheWindow)
{
    for (int answer : {UNINSTALL_CANCEL, UNINSTALL_TRY_AGAIN, UNINSTALL_CONTINUE}) {
        SCOPED_TRACE(answer);
        // Each answer needs a box of its own, since the click closes the window. No exec() loop
        // runs here, so the window must be hidden and the answer set by the time mouseClick
        // returns.
        CRunningCopiesBox box(RunningInstancesQuestion(1));
        box.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.Window()));
        QTest::mouseClick(box.Button(answer), Qt::LeftButton);
        EXPECT_FALSE(box.Window()->isVisible());
        EXPECT_EQ(box.Answer(), answer);
    }
    // Return takes the default, Escape cancels.
    const struct {
        Qt::Key key;
        int answer;
    } keys[] = {{Qt::Key_Return, UNINSTALL_TRY_AGAIN}, {Qt::Key_Escape, UNINSTALL_CANCEL}};
    for (const auto& k : keys) {
        CRunningCopiesBox box(RunningInstancesQuestion(3));
        box.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.Window()));
        // The key is sent to the window rather than to a button, so the window's own handling has
        // to pick the answer: Return must give UNINSTALL_TRY_AGAIN.
        QTest::keyClick(box.Window(), k.key);
        EXPECT_FALSE(box.Window()->isVisible()) << k.key;
        EXPECT_EQ(box.Answer(), k.answer) << k.key;
    }
}
