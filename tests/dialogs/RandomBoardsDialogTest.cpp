// The Generate Random Boards window: what it refuses, the date that may be
// absent, the choices it remembers only on Generate, Cancel before and
// during the dealing, and the window's loop over the command.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "app/dialogs/DatePicker.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "document/PageLayout.h"
#include "document/QuorvelDoc.h"
#include "engines/ChildProcess.h"
#include "platform/Profile.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Works the window the way a user would: a case fills in fields, clicks button 1 (Generate) or 2
// (Cancel), then reads the result, the window's members and the stored settings. Most cases go
// through Run, which puts a hook in place of the window's own loop. The dealing case installs its
// own hook and calls OnGenerateRandomBoards, and the quit case uses no hook, so the real loop
// runs. Settings under kSection outlive a window, so they are cleared before each case.
const QString kSection = QStringLiteral("RandomBoardsDialog");

// Child widgets carry their control number as object name, so 1 is looked up as "1". A missing
// control, or one of another type, gives null, and most callers dereference the result at once.
template <class T>
T* Control(QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

class RandomBoardsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every case starts from the defaults.
        CProfile::DeleteSection(kSection);
    }

    // Runs the window's loop; the action works it as a user would and the
    // loop ends with the window's own result (or cancelled when none).
    int Run(CRandomBoardsWindow& window, const std::function<void(CRandomBoardsWindow&)>& action)
    {
        // The first callback answers other dialogs that come up: each is a test failure, answered
        // Rejected so that the case can go on. The second takes the place of the window's loop.
        const ScopedDialogHook hook(
            [](QDialog& dialog) {
                ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            },
            [&](QWidget& shown) {
                EXPECT_EQ(&shown, static_cast<QWidget*>(&window));
                // Shown as the loop shows it: laid out, clickable.
                shown.show();
                action(window);
                // A window still waiting is reported as 2, the value Cancel gives as well. A case
                // that must tell the two apart has to look at GetResult inside its action.
                return window.GetResult() == CRandomBoardsWindow::RESULT_WAITING ? 2 : window.GetResult();
            });
        return window.RunModeless(QStringLiteral("Generator: test"));
    }
    void ClickGenerate(CRandomBoardsWindow& window) { QTest::mouseClick(Control<QPushButton>(window, 1), Qt::LeftButton); }

    // Members are built in this order and destroyed in reverse, so the host and the reporter exist
    // before the document and outlive it.
    CFakeDocumentHost m_host;
    CRecordingReporter m_reporter;
    CQuorvelDoc m_doc;
};

TEST_F(RandomBoardsWindow, CountsOutsideTheRangeAreRefusedWithTheFieldFocused)
{
    // The upper bound for the first board follows from the count: with 1000 boards it is
    // 2147483647 - 1000 + 1 = 2147482648. The last case takes exactly that value, and the fourth,
    // 2147483000, lies above it.
    struct CCase
    {
        // Both fields are text, not numbers, so that input such as "12x" can be typed.
        const char* count;
        const char* first;
        const char* message;    // null: taken
        // The control expected to hold the focus after a refusal; 0 in the accepted cases, where
        // it is not read.
        int focused;
    };
    // The last board's number has to fit too: 2147483000 + 1000 - 1 does not.
    const CCase cases[] = {
        {"0", "1", "Please enter an integer between 1 and 20000.", CRandomBoardsWindow::IDC_NUM_BOARDS},
        {"20001", "1", "Please enter an integer between 1 and 20000.", CRandomBoardsWindow::IDC_NUM_BOARDS},
        {"12x", "1", "Please enter an integer.", CRandomBoardsWindow::IDC_NUM_BOARDS},
        {"1000", "2147483000", "Please enter an integer between 1 and 2147482648.", CRandomBoardsWindow::IDC_FIRST_BOARD},
        {"1", "0", "Please enter an integer between 1 and 2147483647.", CRandomBoardsWindow::IDC_FIRST_BOARD},
        {"20000", "1", nullptr, 0},
        {"1000", "2147482648", nullptr, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " from " + c.first);
        // The reporter belongs to the fixture and lives through the whole loop, so the messages of
        // the previous case must go before this one is counted.
        m_reporter.messages.clear();
        CRandomBoardsWindow window(m_doc, nullptr);
        const int result = Run(window, [&](CRandomBoardsWindow& w) {
            w.NumBoardsEdit().setText(QString::fromLatin1(c.count));
            w.FirstBoardEdit().setText(QString::fromLatin1(c.first));
            ClickGenerate(w);
            if (c.message) {
                // Refused: the window still waits, its controls usable.
                EXPECT_EQ(w.GetResult(), CRandomBoardsWindow::RESULT_WAITING);
                // QWidget::focusWidget gives the child that last took the focus within this
                // window, so the check does not depend on the desktop making the window active.
                EXPECT_EQ(w.focusWidget(), Control<QWidget>(w, c.focused));
                EXPECT_TRUE(Control<QPushButton>(w, 1)->isEnabled());
            }
        });
        if (c.message) {
            // Stops the test here when the count differs, since the next line indexes the first
            // message.
            ASSERT_EQ(m_reporter.messages.size(), 1u);
            EXPECT_EQ(m_reporter.messages[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(result, 2);
            continue;
        }
        EXPECT_TRUE(m_reporter.messages.empty());
        EXPECT_EQ(result, 1);
        EXPECT_EQ(window.m_nNumBoards, QByteArray(c.count).toInt());
        EXPECT_EQ(window.m_nFirstBoard, QByteArray(c.first).toInt());
        // Only Cancel stays usable while the boards are dealt.
        EXPECT_FALSE(Control<QPushButton>(window, 1)->isEnabled());
        EXPECT_FALSE(window.NumBoardsEdit().isEnabled());
        EXPECT_TRUE(Control<QPushButton>(window, 2)->isEnabled());
    }
}

TEST_F(RandomBoardsWindow, NoDateStaysNoneUnlessTicked)
{
    // The document must start without a date too; 0 stands for none.
    ASSERT_EQ(m_doc.m_titles.m_tDate, 0);
    {
        CRandomBoardsWindow window(m_doc, nullptr);
        window.m_titles.m_tDate = 0;
        EXPECT_EQ(Run(window, [&](CRandomBoardsWindow& w) {
                      // Today is offered, without the tick.
                      EXPECT_FALSE(w.DatePicker().IsTicked());
                      EXPECT_EQ(w.DatePicker().DateEdit().date(), QDate::currentDate());
                      ClickGenerate(w);
                  }),
                  1);
        EXPECT_EQ(window.m_titles.m_tDate, 0);
    }
    CRandomBoardsWindow window(m_doc, nullptr);
    window.m_titles.m_tDate = 0;
    Run(window, [&](CRandomBoardsWindow& w) {
        w.DatePicker().TickBox().setChecked(true);
        w.DatePicker().DateEdit().setDate(QDate(2026, 3, 1));
        ClickGenerate(w);
    });
    // Midnight of the chosen day in local time, worked out here the same way, so the expected
    // value holds in any time zone.
    EXPECT_EQ(window.m_titles.m_tDate, QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toSecsSinceEpoch());
}

TEST_F(RandomBoardsWindow, WhatIsAlreadySoCannotBeAskedFor)
{
    // A hand-record document has no hand-record layout to switch to; the
    // cloaked view is not a command of the board view yet.
    m_doc.m_nLayoutKind = LAYOUT_HAND_RECORD;
    CRandomBoardsWindow window(m_doc, nullptr);
    Run(window, [&](CRandomBoardsWindow& w) {
        EXPECT_FALSE(Control<QCheckBox>(w, CRandomBoardsWindow::IDC_HR_LAYOUT)->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(w, CRandomBoardsWindow::IDC_SET_CLOAKED)->isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(w, CRandomBoardsWindow::IDC_SHOW_EACH_BOARD)->isEnabled());
    });
    // The layout changes before the second window is built, so that window meets the new kind from
    // its start.
    m_doc.m_nLayoutKind = LAYOUT_ONE;
    CRandomBoardsWindow other(m_doc, nullptr);
    Run(other, [&](CRandomBoardsWindow& w) {
        EXPECT_TRUE(Control<QCheckBox>(w, CRandomBoardsWindow::IDC_HR_LAYOUT)->isEnabled());
    });
}

TEST_F(RandomBoardsWindow, OnlyGenerateRemembersTheChoices)
{
    CProfile::WriteInt(kSection, QStringLiteral("NumBoards"), 12);
    CProfile::WriteInt(kSection, QStringLiteral("ShowEachBoard"), 0);
    {
        CRandomBoardsWindow window(m_doc, nullptr);
        const int result = Run(window, [&](CRandomBoardsWindow& w) {
            EXPECT_EQ(w.NumBoardsEdit().text(), QStringLiteral("12"));
            EXPECT_FALSE(Control<QCheckBox>(w, CRandomBoardsWindow::IDC_SHOW_EACH_BOARD)->isChecked());
            // Both edits differ from the stored 12 and 0, so a Cancel that saved them would show
            // below as 50 and 1.
            w.NumBoardsEdit().setText(QStringLiteral("50"));
            Control<QCheckBox>(w, CRandomBoardsWindow::IDC_SHOW_EACH_BOARD)->setChecked(true);
            QTest::mouseClick(Control<QPushButton>(w, 2), Qt::LeftButton);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(window.m_bKeepRunning.load(), 0);
    }
    // The fallbacks 36 and 1 differ from the expected 12 and 0, so a lost entry fails the check
    // instead of passing by default.
    EXPECT_EQ(CProfile::GetInt(kSection, QStringLiteral("NumBoards"), 36), 12);
    EXPECT_EQ(CProfile::GetInt(kSection, QStringLiteral("ShowEachBoard"), 1), 0);

    // The same edits again, ended by Generate this time, so the button is the only difference
    // between the two halves.
    CRandomBoardsWindow window(m_doc, nullptr);
    Run(window, [&](CRandomBoardsWindow& w) {
        w.NumBoardsEdit().setText(QStringLiteral("50"));
        Control<QCheckBox>(w, CRandomBoardsWindow::IDC_SHOW_EACH_BOARD)->setChecked(true);
        ClickGenerate(w);
    });
    EXPECT_EQ(CProfile::GetInt(kSection, QStringLiteral("NumBoards"), 36), 50);
    EXPECT_EQ(CProfile::GetInt(kSection, QStringLiteral("ShowEachBoard"), 0), 1);
}

TEST_F(RandomBoardsWindow, CancelDuringTheDealingStopsItAfterTheCurrentBoard)
{
    CRandomBoardsWindow window(m_doc, nullptr);
    int pumps = 0;
    // The Cancel button is clicked while the third board is being made.
    CChildProcess::SetPumpHook([&] {
        // Counts the calls and clicks on the third one only. The document then ends with 2 games,
        // not the 10 asked for.
        if (++pumps == 3)
            QTest::mouseClick(Control<QPushButton>(window, 2), Qt::LeftButton);
        return true;
    });
    // Returns the result of the Generate click, so OnGenerateRandomBoards goes on to deal. The
    // window is shown first, which gives the final isVisible check its meaning: something had to
    // hide it.
    const ScopedDialogHook hook({}, [&](QWidget&) {
        window.show();
        window.NumBoardsEdit().setText(QStringLiteral("10"));
        Control<QCheckBox>(window, CRandomBoardsWindow::IDC_SHOW_EACH_BOARD)->setChecked(false);
        ClickGenerate(window);
        return window.GetResult();
    });
    OnGenerateRandomBoards(m_doc, window);
    // The hook holds references to the local counter and window, so it must be taken out before
    // they go out of scope.
    CChildProcess::SetPumpHook({});
    EXPECT_EQ(m_doc.GetGameCount(), 2);
    // The dealt boards share a single undo entry.
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(window.m_bKeepRunning.load(), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RandomBoardsWindow, AQuitWhileWaitingEndsTheWaitAndStillReachesTheMainLoop)
{
    CRandomBoardsWindow window(m_doc, nullptr);
    // Without a hook the window runs its own loop; the quit request (what
    // the main loop's quit sends) comes inside it.
    QTimer::singleShot(0, qApp, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    int quits = 0;
    // Counts the quit events and swallows them by returning true; otherwise the application would
    // act on the quit in the middle of the test run.
    struct CQuitCounter : QObject
    {
        int& count;
        explicit CQuitCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Quit)
                ++count;
            return event->type() == QEvent::Quit;
        }
    } counter(quits);
    EXPECT_EQ(window.RunModeless(QStringLiteral("Generator: test")), 2);
    EXPECT_EQ(window.m_bKeepRunning.load(), 0);
    // The request was posted again for the main loop (caught here).
    qApp->installEventFilter(&counter);
    // Delivers what is waiting in the queue without starting a loop. The filter goes in only after
    // RunModeless has returned, so the first quit is not counted and exactly one is expected.
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(quits, 1);
}

} // namespace
