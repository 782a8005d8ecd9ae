// A GIB run in the main window, with an engine that never answers: the run
// shows its window and holds the main window (every command disabled, the
// board it bids untouchable), Esc or Stop ends it, and a board deleted or a
// window closed during the run ends the run before anything is freed under
// it. The tests run under AddressSanitizer, which reports a freed board or
// document the run would still reach for.

#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "widgets/DialogRunner.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "engines/GibBidPlay.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>

namespace {

// Hands each event of the objects it filters to a function.
class CEventRecorder : public QObject
{
public:
    explicit CEventRecorder(std::function<void(QObject*, QEvent*)> record) : m_record(std::move(record)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        m_record(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_record;
};

// The run's window while one shows.
QDialog* GibWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("GibDialog") && window->isVisible())
            return qobject_cast<QDialog*>(window);
    }
    return nullptr;
}

class GibInWindow : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(gib.isValid());
        file = dir.filePath(QStringLiteral("trophy.pbn"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // The engine: it tells where it runs and then waits forever, saying nothing.
        pidFile = gib.filePath(QStringLiteral("pid"));
        QFile engine(gib.filePath(QStringLiteral("Bridge")));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly));
        engine.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(pidFile).toUtf8());
        engine.close();
        engine.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("GibDirectory"), gib.path()));
        // No log window at the end of a run.
        SetGibLogging(false);
        app.SetWindowed(true);
        app.SetArguments({file});
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_GT(doc->GetGameCount(), 2);
    }
    void TearDown() override
    {
        app.ExitInstance();
        CAppTest::TearDown();
    }

    // The engine says these lines, then tells where it runs and waits.
    void WriteEngine(const QString& lines)
    {
        QFile engine(gib.filePath(QStringLiteral("Bridge")));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        engine.write(QStringLiteral("#!/bin/sh\nprintf '%1'\necho $$ > '%2'\nexec sleep 600\n").arg(lines, pidFile).toUtf8());
    }

    // Runs GIB Bid and Play on the current board; during the run, once its
    // window shows and the engine has started, act runs (from the events the
    // run pumps). A run still going after 20 s is stopped by the test.
    bool RunGib(const std::function<void(QDialog&)>& act)
    {
        return RunGibSteps([&act](QDialog& window) {
            act(window);
            return true;
        });
    }
    // The same with a step that runs at each poll until it returns true.
    bool RunGibSteps(const std::function<bool(QDialog&)>& step)
    {
        QFile::remove(pidFile);
        bool acted = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* window = GibWindow();
            if (!acted && window && QFile::exists(pidFile)) {
                acted = step(*window);
            } else if (clock.elapsed() > 20000) {
                // The engine goes, and the run with it.
                ADD_FAILURE() << "the run did not end";
                poll.stop();
                QFile pid(pidFile);
                if (pid.open(QIODevice::ReadOnly))
                    ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
            }
        });
        poll.start();
        frame->Commands().Execute(ID_GIB_BID_PLAY, ECommandSource::Menu);
        poll.stop();
        return acted;
    }

    // The engine's process is gone (killed and reaped).
    void ExpectEngineEnded()
    {
        QFile pid(pidFile);
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        const int id = pid.readAll().trimmed().toInt();
        ASSERT_GT(id, 0);
        EXPECT_EQ(::kill(id, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }

    // Every command of the main window is disabled, and none runs.
    void ExpectCommandsHeld()
    {
        CCommandTable& commands = frame->Commands();
        EXPECT_TRUE(frame->IsHeld());
        QStringList enabled;
        for (const auto& [id, action] : commands.Actions()) {
            commands.UpdateAction(id);
            if (action->isEnabled())
                enabled.append(QString::number(id));
        }
        EXPECT_TRUE(enabled.isEmpty()) << enabled.join(QLatin1Char(' ')).toStdString();
        const int count = doc->GetGameCount();
        EXPECT_FALSE(commands.Execute(CQuorvelDoc::ID_BOARD_DELETE, ECommandSource::Menu));
        EXPECT_FALSE(commands.Execute(ID_FILE_NEW, ECommandSource::Accelerator));
        EXPECT_EQ(doc->GetGameCount(), count);
        EXPECT_FALSE(frame->BoardSelector()->isEnabled());
    }

    QTemporaryDir dir;
    QTemporaryDir gib;
    QString file;
    QString pidFile;
    CMainFrame* frame = nullptr;
    CQuorvelDoc* doc = nullptr;
};

} // namespace

TEST_F(GibInWindow, TheRunHoldsTheWindowUntilEscOrStopEndsIt)
{
    const int count = doc->GetGameCount();
    const QString deal = doc->GetGame(0)->GetTagValue(TAG_DEAL);
    struct CCase
    {
        const char* name;
        std::function<void(QDialog&)> stop;
    };
    const CCase cases[] = {
        {"Esc", [](QDialog& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"Stop", [](QDialog& window) {
             auto* stop = window.findChild<QPushButton*>(QStringLiteral("GibStop"));
             ASSERT_NE(stop, nullptr);
             QTest::mouseClick(stop, Qt::LeftButton);
         }},
    };
    for (const CCase& c : cases) {
        bool shown = false;
        EXPECT_TRUE(RunGib([&](QDialog& window) {
            shown = true;
            EXPECT_EQ(window.windowTitle(), QStringLiteral("GIB"));
            EXPECT_EQ(window.findChild<QProgressBar*>(QStringLiteral("GibProgress"))->maximum(), 104);
            ExpectCommandsHeld();
            // The main window takes no input while the run's window shows.
            EXPECT_TRUE(window.isModal() || window.windowModality() != Qt::NonModal);
            c.stop(window);
        })) << c.name;
        EXPECT_TRUE(shown) << c.name;
        // The run has ended: its window is gone, the engine too, the main
        // window is free again and the board as it was.
        EXPECT_EQ(GibWindow(), nullptr) << c.name;
        ExpectEngineEnded();
        EXPECT_FALSE(frame->IsHeld()) << c.name;
        frame->Commands().UpdateAction(CQuorvelDoc::ID_BOARD_DELETE);
        EXPECT_TRUE(frame->Commands().Action(CQuorvelDoc::ID_BOARD_DELETE)->isEnabled()) << c.name;
        EXPECT_TRUE(frame->BoardSelector()->isEnabled()) << c.name;
        EXPECT_EQ(doc->GetGameCount(), count) << c.name;
        EXPECT_EQ(doc->GetGame(0)->GetTagValue(TAG_DEAL), deal) << c.name;
    }
}

TEST_F(GibInWindow, ABoardDeletedDuringTheRunEndsIt)
{
    const int count = doc->GetGameCount();
    const QString second = doc->GetGame(1)->GetTagValue(TAG_DEAL);
    // Whatever path deletes the board while the run pumps events (the
    // commands cannot: they are held), the run ends without touching it.
    EXPECT_TRUE(RunGib([&](QDialog&) { doc->OnBoardDelete(); }));
    EXPECT_EQ(GibWindow(), nullptr);
    ExpectEngineEnded();
    EXPECT_FALSE(frame->IsHeld());
    ASSERT_EQ(doc->GetGameCount(), count - 1);
    EXPECT_EQ(doc->GetGame(0)->GetTagValue(TAG_DEAL), second);
}

TEST_F(GibInWindow, ClosingTheWindowDuringTheRunStopsTheRunFirst)
{
    // The run wrote the dealer into the board: the close asks about saving.
    const ScopedDialogHook hook([](QDialog&) { return int(QMessageBox::No); });
    EXPECT_TRUE(RunGib([&](QDialog&) {
        // The close waits for the run, which stops.
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
    }));
    EXPECT_EQ(GibWindow(), nullptr);
    ExpectEngineEnded();
    EXPECT_FALSE(frame->IsHeld());
    // Then the window closes; the document is still there.
    QElapsedTimer clock;
    clock.start();
    while (frame->isVisible() && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(app.GetDocument(), doc);
}

// An engine older than 6.2 shows the update link, which opens the update
// address; 6.2.0 shows none.
TEST_F(GibInWindow, TheUpdateLinkShowsForAnEngineOlderThan62)
{
    QStringList opened;
    CQuorvelApp::SetOpenUrlHook([&opened](const QString& url) { opened.append(url); });
    for (const char* version : {"6.1.9", "6.2.0"}) {
        // The call after the version line shows on the progress bar: by then
        // the version has been read.
        WriteEngine(QStringLiteral("GIB version %1\\nI bid 1S\\n").arg(QLatin1String(version)));
        EXPECT_TRUE(RunGibSteps([&](QDialog& window) {
            if (window.findChild<QProgressBar*>(QStringLiteral("GibProgress"))->value() == 0)
                return false;
            auto* link = window.findChild<QLabel*>(QStringLiteral("GibUpdateLink"));
            EXPECT_NE(link, nullptr);
            if (link) {
                EXPECT_EQ(link->isVisible(), QByteArray(version) == "6.1.9") << version;
                EXPECT_TRUE(link->text().startsWith(QStringLiteral("GIB update recommended: <a href=\"")));
                if (link->isVisible())
                    emit link->linkActivated(link->text());
            }
            QTest::keyClick(&window, Qt::Key_Escape);
            return true;
        })) << version;
    }
    CQuorvelApp::SetOpenUrlHook({});
    EXPECT_EQ(opened, QStringList{QStringLiteral(QV_GIB_UPDATE_URL)});
}

// The window opens at the main window's top-left corner, kept within the
// screen's work area.
TEST_F(GibInWindow, TheWindowOpensAtTheMainWindowsCorner)
{
    const QRect area = frame->screen()->availableGeometry();
    for (const QPoint offset : {QPoint(120, 90), QPoint(-400, -300)}) {
        frame->move(area.topLeft() + offset);
        QCoreApplication::processEvents();
        const QPoint corner = frame->frameGeometry().topLeft();
        const QPoint expected(std::max(corner.x(), area.left()), std::max(corner.y(), area.top()));
        EXPECT_EQ(expected == corner, offset.x() > 0);
        EXPECT_TRUE(RunGib([&](QDialog& window) {
            EXPECT_EQ(window.frameGeometry().topLeft(), expected);
            QTest::keyClick(&window, Qt::Key_Escape);
        }));
    }
}

// While the run holds the main window, the pointer moved over the board
// view still reaches it as a mouse move at that point.
TEST_F(GibInWindow, ThePointerMovedOverTheViewReachesIt)
{
    QWidget* viewport = app.GetViewWidget()->viewport();
    const QPoint target(40, 30);
    ASSERT_TRUE(viewport->rect().contains(target));
    QList<QPoint> moves;
    CEventRecorder recorder([&moves](QObject*, QEvent* event) {
        if (event->type() == QEvent::MouseMove && !event->spontaneous())
            moves.append(static_cast<QMouseEvent*>(event)->position().toPoint());
    });
    viewport->installEventFilter(&recorder);
    QCursor::setPos(frame->mapToGlobal(QPoint(-50, -50)));
    int steps = 0;
    EXPECT_TRUE(RunGibSteps([&](QDialog& window) {
        if (++steps == 1) {
            // Off the view first: nothing.
            QCursor::setPos(viewport->mapToGlobal(QPoint(-5, -5)));
            return false;
        }
        if (steps == 30) {
            EXPECT_TRUE(moves.isEmpty());
            QCursor::setPos(viewport->mapToGlobal(target));
        }
        if (moves.isEmpty() && steps < 200)
            return false;
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    }));
    viewport->removeEventFilter(&recorder);
    EXPECT_EQ(moves, QList<QPoint>{target});
}
