// The idle main window under a real X server: the processor time the program
// and the X server use while nobody touches the window, against a bare Qt
// main window with a menu, a toolbar and a status bar in the same run (with
// a caret: the same window with a focused Qt line edit blinking). The
// program is measured on a generated document twice: as it starts, and with
// a caret blinking in a commentary (the view focused, as after a click).
// Beside the times: the paints of the view's window in the stretch, the
// largest area one paint covered, the main window's idle updates and the
// times the view itself drew the page ("view").
// Target: <= 1% of a core over 20 s, caret shown or not, and the view paints
// only the caret.
// Runs under the X server DISPLAY names, else under an Xvfb of its own.
// Usage: idle_bench [--boards n] [--seconds s]

#include "BenchDesktop.h"
#include "BenchMainWindow.h"

#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QPaintEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>

#include <cstdio>
#include <unistd.h>

namespace {

// Processor time of a process in seconds (user and system) from
// /proc/<pid>/stat; negative when it cannot be read.
double ProcCpuSeconds(qint64 pid)
{
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    // The fields after the command name, which may hold blanks, in brackets.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// The X server that serves DISPLAY: the one this run started, else an Xvfb
// or Xorg process with the display's name among its arguments; 0 when none
// is found.
qint64 FindXServer(const CBenchDesktop& desktop)
{
    if (desktop.XServerPid() > 0)
        return desktop.XServerPid();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return 0;
    const QByteArray name = display.left(display.indexOf('.') < 0 ? display.size() : display.indexOf('.'));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = file.readAll().split('\0');
        if (args.isEmpty())
            continue;
        const QByteArray program = args.front().mid(args.front().lastIndexOf('/') + 1);
        if (program != "Xvfb" && program != "Xorg" && program != "X")
            continue;
        if (args.contains(name))
            return pid;
    }
    return 0;
}

// Counts the paints of a window and the largest area one of them covered.
class CPaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_nPaints;
            const QRect rect = static_cast<QPaintEvent*>(event)->rect();
            m_nLargest = std::max<qint64>(m_nLargest, qint64(rect.width()) * rect.height());
        }
        return false;
    }
    int m_nPaints = 0;
    qint64 m_nLargest = 0;
};

struct CIdleFigures
{
    double cpu = 0;         // share of one core
    double server = 0;      // the X server's share of one core
    int paints = 0;
    qint64 largest = 0;
    int idleUpdates = 0;
    int viewPaints = 0;     // the view drew the page (not a kept caret blink)
};

// Runs the event loop for a settling second, then for the stretch, as the
// program's own loop runs it.
CIdleFigures MeasureIdle(double seconds, qint64 server, CPaintCounter* paints, const CMainFrame* frame,
                         const CViewWidget* view = nullptr)
{
    auto run = [](double s) {
        QEventLoop loop;
        QTimer::singleShot(int(s * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
    run(1.0);
    if (paints) {
        paints->m_nPaints = 0;
        paints->m_nLargest = 0;
    }
    const int updates = frame ? frame->IdleUpdateCount() : 0;
    const int viewPaints = view ? view->ViewPaintCount() : 0;
    const double cpu = ProcCpuSeconds(0);
    const double serverCpu = server > 0 ? ProcCpuSeconds(server) : 0;
    QElapsedTimer wall;
    wall.start();
    run(seconds);
    const double elapsed = wall.nsecsElapsed() / 1e9;
    CIdleFigures figures;
    figures.cpu = (ProcCpuSeconds(0) - cpu) / elapsed;
    figures.server = server > 0 ? (ProcCpuSeconds(server) - serverCpu) / elapsed : 0;
    if (paints) {
        figures.paints = paints->m_nPaints;
        figures.largest = paints->m_nLargest;
    }
    figures.idleUpdates = frame ? frame->IdleUpdateCount() - updates : 0;
    figures.viewPaints = view ? view->ViewPaintCount() - viewPaints : 0;
    return figures;
}

void PrintFigures(const char* what, const CIdleFigures& figures, const CIdleFigures& bare, double seconds)
{
    // A reference that used no measurable time gives no ratio.
    char ratio[16] = "-";
    if (bare.cpu > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", figures.cpu / bare.cpu);
    std::printf("%-22s %9.2f%% %9.2f%% %8s %8d %10.1f %12lld %10d %10d\n", what, figures.cpu * 100,
                figures.server * 100, ratio, figures.paints,
                figures.paints / seconds, static_cast<long long>(figures.largest), figures.idleUpdates,
                figures.viewPaints);
}

// The idle figures of the bare Qt main window, printed as a row: with its
// empty central widget, or with caret a focused line edit in its place, its
// cursor blinking, the window active.
CIdleFigures MeasureBareWindow(const char* what, bool caret, double seconds, qint64 server)
{
    QMainWindow window;
    QWidget* central = MakeBareMainWindow(window);
    if (caret) {
        central = new QLineEdit(QStringLiteral("A line of text with the caret in it"));
        window.setCentralWidget(central);
    }
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    if (caret) {
        ActivateBenchWindow(window);
        central->setFocus();
    }
    CPaintCounter paints;
    central->installEventFilter(&paints);
    const CIdleFigures figures = MeasureIdle(seconds, server, &paints, nullptr);
    PrintFigures(what, figures, figures, seconds);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Each line as it is printed, also when the run ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const CBenchDesktop desktop("idle_bench", CBenchDesktop::X11);
    const CBenchOptions options(argc, argv);
    const int boards = std::max(1, int(options.Number("boards", 1000)));
    const double seconds = std::max(1.0, options.Number("seconds", 20));
    const qint64 server = FindXServer(desktop);
    std::printf("platform %s, X server %s, %d boards, %.0f s idle\n", qPrintable(QGuiApplication::platformName()),
                server > 0 ? qPrintable(QString::number(server)) : "not found", boards, seconds);
    std::printf("%-22s %10s %10s %8s %8s %10s %12s %10s %10s\n", "window", "cpu", "X server", "ratio", "paints",
                "paints/s", "largest px", "updates", "view");

    // The reference: a bare main window with the same kinds of bars; and for
    // a blinking caret, the same window with Qt's line edit in the middle.
    const CIdleFigures bare = MeasureBareWindow("bare Qt main window", false, seconds, server);
    const CIdleFigures bareCaret = MeasureBareWindow("bare Qt, caret shown", true, seconds, server);

    CQuorvelApp app;
    CPaintWatch watch;
    if (!StartMainWindowOnGenerated(app, desktop, QStringLiteral("idle-%1.pbn").arg(boards), boards, 20261215, watch))
        return 1;
    const auto* mainFrame = dynamic_cast<const CMainFrame*>(app.GetMainWindow());
    // The start's watch goes: it sends each paint on again, which a counter
    // installed after it would count twice.
    app.GetViewWidget()->viewport()->removeEventFilter(&watch);
    CPaintCounter paints;
    app.GetViewWidget()->viewport()->installEventFilter(&paints);

    const CIdleFigures plain = MeasureIdle(seconds, server, &paints, mainFrame, app.GetViewWidget());
    PrintFigures("program, no caret", plain, bare, seconds);

    if (!ClickIntoCommentary(app)) {
        std::fprintf(stderr, "no click gave a caret\n");
        return 1;
    }
    const CIdleFigures caret = MeasureIdle(seconds, server, &paints, mainFrame, app.GetViewWidget());
    PrintFigures("program, caret shown", caret, bareCaret, seconds);
    const QRect caretRect = app.GetViewWidget()->GetCaretRect();
    std::printf("caret %dx%d = %d px\n", caretRect.width(), caretRect.height(), caretRect.width() * caretRect.height());

    app.GetViewWidget()->viewport()->removeEventFilter(&paints);
    app.ExitInstance();
    return 0;
}
