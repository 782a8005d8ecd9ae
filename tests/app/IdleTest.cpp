/*
 * Drives the application's idle round, its event pump, a wait on a worker thread and its exit,
 * with small lambdas that record what ran. The idle tests register CountCall with a pointer to a
 * local counter, so the counts show which entries were called. Where a quit is tested, the event
 * is posted first, the pump or the wait runs, and only then is a CQuitCounter installed, so it
 * sees just the request that was posted again. The shared QCoreApplication must exist before these
 * tests start.
 */
#include "AppTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Counts the quit requests delivered to the application while installed.
class CQuitCounter : public QObject
{
public:
    CQuitCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~CQuitCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object also sees events bound for other objects, so the
        // receiver has to be compared as well as the type.
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            ++quits;
            // Swallowed here, so the application does not act on the quit and later tests can keep
            // using it.
            return true;
        }
        return false;
    }
    int quits = 0;
};

void CountCall(void* counter)
{
    ++*static_cast<int*>(counter);
}

} // namespace

using IdleTest = CAppTest;

TEST_F(IdleTest, CallbacksRunOnlyOnceTheSpellingCheckerExists)
{
    int calls = 0;
    int other = 0;
    // The same function and user data go in twice and both entries count: one round adds 2 to
    // calls and 1 to other.
    app.AddIdleCallback(CountCall, &calls);
    app.AddIdleCallback(CountCall, &other);
    app.AddIdleCallback(CountCall, &calls);
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(calls, 0);

    bool exists = true;
    int words = 2;
    int cleared = 0;
    app.m_spellHooks.exists = [&] { return exists; };
    // From 2, the first call leaves 1 and returns true, the second leaves 0 and returns false,
    // which ends the wish for more idle time.
    app.m_spellHooks.checkNextWord = [&] { return --words > 0; };
    app.m_spellHooks.clearQueue = [&] { ++cleared; };
    app.m_dwAppFlags |= AF_SPELLING;
    EXPECT_TRUE(app.OnIdle(0));     // a word was checked, more remain
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(other, 1);
    EXPECT_FALSE(app.OnIdle(1));

    // Every entry with that callback and user data goes.
    app.RemoveIdleCallback(CountCall, &calls);
    ASSERT_EQ(app.m_idleCallbacks.size(), 1u);
    EXPECT_EQ(app.m_idleCallbacks[0].userData, &other);

    // Spelling switched off: the queue is emptied, no more time asked.
    app.m_dwAppFlags &= ~AF_SPELLING;
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(cleared, 1);
}

TEST_F(IdleTest, AQuitRequestEndsThePumpAndIsPostedAgain)
{
    int idle = 0;
    app.m_spellHooks.exists = [] { return true; };
    app.AddIdleCallback(CountCall, &idle);

    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    EXPECT_FALSE(app.PumpPendingMessages());
    EXPECT_EQ(idle, 0);

    // The main loop still gets the request.
    CQuitCounter counter;
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.quits, 1);
}

TEST_F(IdleTest, ThePumpDispatchesWaitingEventsThenRunsIdleWork)
{
    int idle = 0;
    app.m_spellHooks.exists = [] { return true; };
    app.AddIdleCallback(CountCall, &idle);
    // Drains events left from earlier, since a leftover one would make the next pump run idle work
    // and spoil the count of 0.
    QCoreApplication::processEvents();

    EXPECT_TRUE(app.PumpPendingMessages());
    EXPECT_EQ(idle, 0);     // nothing was waiting

    bool ran = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });
    EXPECT_TRUE(app.PumpPendingMessages());
    EXPECT_TRUE(ran);
    EXPECT_EQ(idle, 1);
}

TEST(PumpedThread, WaitingKeepsEventsFlowingAndReturnsTheExitCode)
{
    bool ran = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });
    CPumpedThread thread;
    // The sleep keeps the thread busy while the wait runs. The timer fires only if that wait
    // dispatches events, so a plain join would leave ran false.
    thread.Start([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 7;
    });
    EXPECT_EQ(WaitForThreadPumping(thread), 7);
    EXPECT_TRUE(ran);
}

TEST(PumpedThread, AQuitWhileWaitingStillWaitsForTheThread)
{
    // Atomic because the worker thread writes it and the test thread reads it.
    std::atomic<bool> finished{false};
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    CPumpedThread thread;
    thread.Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
        return 3;
    });
    EXPECT_EQ(WaitForThreadPumping(thread), 3);
    EXPECT_TRUE(finished);
    CQuitCounter counter;
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.quits, 1);
}

TEST_F(IdleTest, ExitRunsItsStepsInOrderAndReturnsTheExitCode)
{
    std::vector<int> order;
    // The step is captured by value, as the loop variable changes before the hooks run.
    for (int step = 0; step < CQuorvelApp::EXIT_STEP_COUNT; ++step)
        app.m_exitHooks[static_cast<std::size_t>(step)] = [&order, step] { order.push_back(step); };
    QTemporaryDir dir;
    app.m_strRecoveryFile = dir.filePath(QStringLiteral("recovery.pbn"));
    {
        QFile file(app.m_strRecoveryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    app.m_nExitCode = 1;
    // The hooks do not stand in for the file's removal: with one set for every step, the recovery
    // file still has to go.
    EXPECT_EQ(app.ExitInstance(), 1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(QFile::exists(app.m_strRecoveryFile));
}

TEST_F(IdleTest, KeepingTheRecoveryFileSkipsItsSteps)
{
    bool mutexReleased = false;
    app.m_exitHooks[CQuorvelApp::EXIT_RECOVERY_MUTEX] = [&] { mutexReleased = true; };
    app.m_exitHooks[CQuorvelApp::EXIT_FONT_CACHE] = [] { throw std::runtime_error("font cache"); };
    QTemporaryDir dir;
    app.m_strRecoveryFile = dir.filePath(QStringLiteral("recovery.pbn"));
    {
        QFile file(app.m_strRecoveryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    app.m_dwAppFlags |= AF_KEEP_RECOVERY;
    // The exception from the font cache hook must not leave ExitInstance, nor change the exit
    // code.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(QFile::exists(app.m_strRecoveryFile));
    EXPECT_FALSE(mutexReleased);
}
