// The view commands in the main window over 1,000 boards, as a user meets
// them: a View > Zoom choice to the page painted at the new zoom, and F11 to
// the board painted full screen (and F11 again to the page painted back),
// each against painting the window once in the same run. Target: each
// <= 300 ms (median). F11 is timed to the last paint of the view once the
// window has settled (no paint for a quarter second), and also set against
// one page's layout: the page laid out anew and painted, and against the
// same change made to a bare Qt main window (bars hidden, full screen).
// Runs under the X server DISPLAY names, else under an Xvfb of its own.
// Usage: viewcommands_bench [boards] (default 1000).

#include "BenchMainWindow.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kTargetMs = 300;

// Milliseconds from an action to the next paint of the viewport; settled,
// to the view's last paint before a quiet quarter second: what the user
// waits for until the window stands still.
bool TimeToPaint(CPaintWatch& watch, const std::function<void()>& action, std::vector<double>& times,
                 bool settled = false)
{
    const int before = watch.m_nPaints;
    QElapsedTimer timer;
    timer.start();
    action();
    if (!WaitForPaint(watch, before))
        return false;
    qint64 last = timer.nsecsElapsed();
    if (settled) {
        int seen = watch.m_nPaints;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 250) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (watch.m_nPaints != seen) {
                seen = watch.m_nPaints;
                last = timer.nsecsElapsed();
                quiet.restart();
            }
        }
    }
    times.push_back(last / 1e6);
    return true;
}

// One timed step of a round: what it is called in a failure, what it does,
// where its times go and whether it waits for the window to settle.
struct CTimedStep
{
    const char* name;
    std::function<void()> action;
    std::vector<double>* times;
    bool settled;
};

// Runs the steps in turn; the name of the first that painted nothing, else
// nullptr.
const char* RunSteps(CPaintWatch& watch, const std::vector<CTimedStep>& steps)
{
    for (const CTimedStep& step : steps) {
        if (!TimeToPaint(watch, step.action, *step.times, step.settled))
            return step.name;
    }
    return nullptr;
}

// F11 into full screen and out again on window: the key in, then the
// window made the active one (the offscreen platform does not hand the
// full-screen window the focus back by itself) and the key out; the settled
// times to enter and leave.
std::vector<CTimedStep> FullScreenSteps(QWidget& window, std::vector<double>& enter, std::vector<double>& leave)
{
    return {
        {"F11 into full screen", [&window] { QTest::keyClick(&window, Qt::Key_F11); }, &enter, true},
        {"F11 out of full screen",
         [&window] {
             QApplication::setActiveWindow(&window);
             QTest::keyClick(&window, Qt::Key_F11);
         },
         &leave, true},
    };
}

void Report(const char* name, const std::vector<double>& times, double reference, double bare = 0)
{
    const double now = Median(times);
    char bareRatio[16] = "-";
    if (bare > 0)
        std::snprintf(bareRatio, sizeof bareRatio, "%.2f", now / bare);
    std::printf("%-22s %10.2f %10.2f %8.2f %10s %10.0f %6s\n", name, now, reference,
                reference > 0 ? now / reference : 0.0, bareRatio, kTargetMs, now <= kTargetMs ? "yes" : "no");
}

// F11 on a bare Qt main window with the same kinds of bars: the bars hidden
// and the window made to cover its screen, then all given back. What the
// window system and Qt take for the same change of the window, without the
// program's work; the settled times in, then out.
void MeasureBareFullScreen(std::vector<double>& enter, std::vector<double>& leave, int runs)
{
    QMainWindow window;
    QWidget* central = MakeBareMainWindow(window);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    ActivateBenchWindow(window);
    QRect saved;
    auto* key = new QShortcut(QKeySequence(Qt::Key_F11), &window);
    QObject::connect(key, &QShortcut::activated, &window, [&] {
        const bool full = !window.isFullScreen();
        for (QWidget* bar : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QToolBar*>(bar) || qobject_cast<QStatusBar*>(bar) || qobject_cast<QMenuBar*>(bar))
                bar->setVisible(!full);
        }
        if (full) {
            saved = window.geometry();
            window.setGeometry(window.screen()->geometry());
            window.showFullScreen();
        } else {
            window.setWindowState(Qt::WindowNoState);
            window.setGeometry(saved);
            window.show();
        }
    });
    CPaintWatch watch;
    central->installEventFilter(&watch);
    const std::vector<CTimedStep> steps = FullScreenSteps(window, enter, leave);
    for (int run = 0; run < runs; ++run) {
        if (RunSteps(watch, steps))
            break;
    }
    central->removeEventFilter(&watch);
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("viewcommands_bench", CBenchDesktop::X11);
    const int boards = BoardCounts(argc, argv, {1000}).front();

    std::vector<double> bareEnterTimes, bareLeaveTimes;
    MeasureBareFullScreen(bareEnterTimes, bareLeaveTimes, 12);

    CQuorvelApp app;
    CPaintWatch watch;
    if (!StartMainWindowOnGenerated(app, desktop, QStringLiteral("bench-%1.pbn").arg(boards), boards, 20261214, watch))
        return 1;
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    QWidget* viewport = app.GetViewWidget()->viewport();
    if (!frame || !view) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    app.GetDocument()->SetCurrentBoard(boards / 2, SCB_SELECT);
    (void)WaitForPaint(watch, watch.m_nPaints);

    CCommandTable& commands = frame->Commands();
    const int zooms[] = {CEditingView::ID_ZOOM_75, CEditingView::ID_ZOOM_200, CEditingView::ID_ZOOM_50,
                         CEditingView::ID_ZOOM_100};
    std::vector<double> zoomTimes, enterTimes, leaveTimes, repaints, pageLayouts;
    int run = 0;
    std::vector<CTimedStep> steps = {
        {"a repaint", [&] { viewport->update(); }, &repaints, false},
        {"a page's layout",
         [&] {
             view->m_viewFlags &= ~std::uint32_t(VF_LAYOUT_VALID);
             viewport->update();
         },
         &pageLayouts, false},
        {"a zoom choice", [&] { commands.Execute(zooms[run % 4], ECommandSource::Menu); }, &zoomTimes, false},
    };
    for (CTimedStep& step : FullScreenSteps(*frame, enterTimes, leaveTimes))
        steps.push_back(std::move(step));
    for (; run < 12; ++run) {
        const char* failed = RunSteps(watch, steps);
        if (!failed && view->IsFullScreen())
            failed = "F11 out of full screen";
        if (failed) {
            std::fprintf(stderr, "%s painted nothing (round %d)\n", failed, run);
            return 1;
        }
    }
    viewport->removeEventFilter(&watch);

    const double repaint = Median(repaints);
    const double pageLayout = Median(pageLayouts);
    std::printf("%d boards on %s, median of %zu runs; reference: one repaint of the window (%.2f ms), one page laid "
                "out and painted (%.2f ms)\n",
                boards, qPrintable(QGuiApplication::platformName()), zoomTimes.size(), repaint, pageLayout);
    std::printf("F11 on a bare Qt main window: %.2f ms in, %.2f ms out (the \"bare\" ratio)\n", Median(bareEnterTimes),
                Median(bareLeaveTimes));
    std::printf("%-22s %10s %10s %8s %10s %10s %6s\n", "step", "now ms", "ref ms", "ratio", "bare", "target ms", "met");
    Report("zoom to painted", zoomTimes, repaint);
    Report("F11 to settled", enterTimes, pageLayout, Median(bareEnterTimes));
    Report("F11 back to settled", leaveTimes, pageLayout, Median(bareLeaveTimes));
    app.ExitInstance();
    return 0;
}
