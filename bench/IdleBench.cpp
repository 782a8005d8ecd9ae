// The idle main window under a real X server: the processor time the program
// and the X server use while nobody touches the window, against a bare Qt
// main window with a menu, a toolbar and a status bar in the same run. The
// program is measured on a generated document twice: as it starts, and with
// a caret blinking in a commentary (the view focused, as after a click).
// Beside the times: the view's paints in the stretch, the largest area one
// paint covered and the main window's idle updates.
// Target: <= 1% of a core over 20 s, caret shown or not, and the view paints
// only the caret.
// Run it under an X server: xvfb-run -a -s "-screen 0 1400x1000x24" idle_bench
// Usage: idle_bench [--boards n] [--seconds s]

#include "BenchDesktop.h"
#include "BenchGenerator.h"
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
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <cstdio>
#include <cstring>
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

// The X server that serves DISPLAY: an Xvfb or Xorg process with the
// display's name among its arguments; 0 when none is found.
qint64 FindXServer()
{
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
};

// Runs the event loop for a settling second, then for the stretch, as the
// program's own loop runs it.
CIdleFigures MeasureIdle(double seconds, qint64 server, CPaintCounter* paints, const CMainFrame* frame)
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
    return figures;
}

void PrintFigures(const char* what, const CIdleFigures& figures, const CIdleFigures& bare, double seconds)
{
    std::printf("%-22s %9.2f%% %9.2f%% %8.2f %8d %10.1f %12lld %10d\n", what, figures.cpu * 100, figures.server * 100,
                bare.cpu > 0 ? figures.cpu / bare.cpu : 0.0, figures.paints, figures.paints / seconds,
                static_cast<long long>(figures.largest), figures.idleUpdates);
}

} // namespace

int main(int argc, char** argv)
{
    // Each line as it is printed, also when the run ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const CBenchDesktop desktop("idle_bench");
    int boards = 1000;
    double seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--boards") == 0)
            boards = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1.0, std::atof(argv[i + 1]));
    }
    const qint64 server = FindXServer();
    std::printf("platform %s, X server %s, %d boards, %.0f s idle\n", qPrintable(QGuiApplication::platformName()),
                server > 0 ? qPrintable(QString::number(server)) : "not found", boards, seconds);
    std::printf("%-22s %10s %10s %8s %8s %10s %12s %10s\n", "window", "cpu", "X server", "ratio", "paints",
                "paints/s", "largest px", "updates");

    // The reference: a bare main window with the same kinds of bars.
    CIdleFigures bare;
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
        QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
        for (const char* name : {"New", "Open", "Save", "Cut", "Copy", "Paste", "Undo", "Redo"})
            bar->addAction(QString::fromLatin1(name));
        window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("CAP")));
        auto* central = new QWidget;
        central->setFocusPolicy(Qt::StrongFocus);
        window.setCentralWidget(central);
        window.resize(1000, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        CPaintCounter paints;
        central->installEventFilter(&paints);
        bare = MeasureIdle(seconds, server, &paints, nullptr);
        PrintFigures("bare Qt main window", bare, bare, seconds);
    }

    const QString path = desktop.FilePath(QStringLiteral("idle-%1.pbn").arg(boards));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(GenerateDocument(boards, 20261215));
    }
    CQuorvelApp app;
    CPaintWatch watch;
    if (!StartMainWindow(app, path, watch))
        return 1;
    QWidget* frame = app.GetMainWindow();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    (void)QTest::qWaitForWindowActive(frame);
    const auto* mainFrame = dynamic_cast<const CMainFrame*>(frame);
    CPaintCounter paints;
    app.GetViewWidget()->viewport()->installEventFilter(&paints);

    const CIdleFigures plain = MeasureIdle(seconds, server, &paints, mainFrame);
    PrintFigures("program, no caret", plain, bare, seconds);

    if (!ClickIntoCommentary(app)) {
        std::fprintf(stderr, "no click gave a caret\n");
        return 1;
    }
    const CIdleFigures caret = MeasureIdle(seconds, server, &paints, mainFrame);
    PrintFigures("program, caret shown", caret, bare, seconds);
    const QRect caretRect = app.GetViewWidget()->GetCaretRect();
    std::printf("caret %dx%d = %d px\n", caretRect.width(), caretRect.height(), caretRect.width() * caretRect.height());

    app.GetViewWidget()->viewport()->removeEventFilter(&paints);
    app.GetViewWidget()->viewport()->removeEventFilter(&watch);
    app.ExitInstance();
    return 0;
}
