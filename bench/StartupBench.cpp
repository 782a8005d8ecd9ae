// The start as the user waits for it: from the exec of a new process to the
// first paint of the page in the main window, on generated documents of
// 1,000 and 10,000 boards, against a bare Qt main window (menu, toolbar,
// status bar) started the same way in the same run. The program is started
// through the same entry as the installed one (RunQuorvel) in a child
// process of this one; the child notes the system's monotonic clock when
// its first paint of the view is done. Medians of the runs, alternated.
// Targets: <= 1.5 x the bare window at 1,000 boards, <= 2.5 x at 10,000.
// Runs under the X server DISPLAY names, else under an Xvfb of its own.
// A child ends at its first paint without its exit steps, as a crashed
// session does: its recovery copy is removed before the next child starts,
// which would otherwise be offered it and wait for an answer. Before the
// runs of a document, one start of the program runs on a little past its
// first paint and ends the same way: what a start leaves for the next one
// (the printer's page) is there, as it is for a user's every start but the
// first. A child that
// has not painted within a minute is ended and the run fails.
// Usage: startup_bench [--runs n] [boards...]
// One child by hand (to profile it): startup_bench --write FILE BOARDS
// writes the document of that many boards, then, with DISPLAY and a
// scratch HOME set, startup_bench --child-program FILE (or --child-bare)
// starts as a run's child does and prints its first paint's clock.

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// In a child: the first paint of the watched window done, its time goes to
// standard output and the process ends at once.
class CFirstPaint : public QObject
{
public:
    explicit CFirstPaint(bool programView) : m_bProgramView(programView) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_bInside || !IsWatched(watched))
            return false;
        m_bInside = true;
        QCoreApplication::sendEvent(watched, event);
        std::printf("%lld\n", MonotonicNs());
        std::fflush(stdout);
        if (!g_bSettle)
            std::_Exit(0);
        // What waited for the first page runs before the end.
        QTimer::singleShot(kSettleMs, [] { std::_Exit(0); });
        return true;
    }

    static inline bool g_bSettle = false;
    static constexpr int kSettleMs = 500;

private:
    bool IsWatched(QObject* watched) const
    {
        if (m_bProgramView)
            return watched->parent() && dynamic_cast<CViewWidget*>(watched->parent())
                   && static_cast<CViewWidget*>(watched->parent())->viewport() == watched;
        return watched->objectName() == QLatin1String("BareCentral");
    }

    bool m_bProgramView;
    bool m_bInside = false;
};

// Set by the child's command line before the application object exists.
bool g_bWatchProgram = false;
bool g_bWatchBare = false;

void InstallFirstPaintWatch()
{
    if (g_bWatchProgram || g_bWatchBare)
        QCoreApplication::instance()->installEventFilter(new CFirstPaint(g_bWatchProgram));
}
Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintWatch)

int RunBare(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    MakeBareMainWindow(window);
    window.show();
    return application.exec();
}

constexpr long long kChildLimitMs = 60000;

// Runs this program as a child with the arguments; the seconds from the
// spawn to the child's first paint, negative on failure.
double TimeChild(const char* self, const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const long long start = MonotonicNs();
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    // The child's time, or the end of its output; a child that shows
    // anything in place of its page (a question nobody answers) is ended.
    std::string text;
    char buffer[256];
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        const long long waited = (MonotonicNs() - start) / 1000000;
        if (waited >= kChildLimitMs || poll(&ready, 1, int(kChildLimitMs - waited)) <= 0) {
            kill(pid, SIGKILL);
            text.clear();
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const long long painted = std::atoll(text.c_str());
    return painted > start ? double(painted - start) / 1e9 : -1;
}

// The generated document the runs open.
bool WriteDocument(const QString& path, int boards)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(GenerateDocument(boards, 20261215)) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each line as it is printed, also when the run ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare") == 0) {
        g_bWatchBare = true;
        return RunBare(1, argv);
    }
    if (argc >= 3 && (std::strcmp(argv[1], "--child-program") == 0 || std::strcmp(argv[1], "--child-settle") == 0)) {
        g_bWatchProgram = true;
        CFirstPaint::g_bSettle = std::strcmp(argv[1], "--child-settle") == 0;
        char* childArgv[] = {argv[0], argv[2], nullptr};
        return RunQuorvel(2, childArgv);
    }

    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return WriteDocument(QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3]))) ? 0 : 1;

    const CBenchOptions options(argc, argv);
    const int runs = std::max(1, int(options.Number("runs", 5)));
    const std::vector<int> sizes = options.Counts({1000, 10000});
    const CBenchXServer server;
    if (!server.Available()) {
        std::fprintf(stderr, "startup_bench needs an X server: DISPLAY or Xvfb\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A home of its own: no settings or recovery copies of the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const QString recoveryFolder = home.filePath(QStringLiteral(".local/state/Orvenna/Quorvel"));
    char resolved[4096];
    const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (length <= 0)
        return 1;
    resolved[length] = 0;

    // Data a build has just written (this program among it) goes to the
    // disk first: its write-back would otherwise fall in the first runs.
    ::sync();
    std::printf("%-8s %14s %14s %8s %8s\n", "boards", "program s", "bare Qt s", "ratio", "target");
    for (int boards : sizes) {
        const QString path = home.filePath(QStringLiteral("start-%1.pbn").arg(boards));
        if (!WriteDocument(path, boards))
            return 1;
        std::vector<double> program, bare;
        QDir(recoveryFolder).removeRecursively();
        if (TimeChild(resolved, {"--child-settle", path.toStdString()}) < 0) {
            std::fprintf(stderr, "a child did not paint\n");
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            const double b = TimeChild(resolved, {"--child-bare"});
            QDir(recoveryFolder).removeRecursively();
            const double p = TimeChild(resolved, {"--child-program", path.toStdString()});
            if (b < 0 || p < 0) {
                std::fprintf(stderr, "a child did not paint\n");
                return 1;
            }
            bare.push_back(b);
            program.push_back(p);
        }
        const double target = boards <= 1000 ? 1.5 : 2.5;
        const double ratio = Median(program) / Median(bare);
        std::printf("%-8d %14.3f %14.3f %8.2f %8.1f %s\n", boards, Median(program), Median(bare), ratio, target,
                    ratio <= target ? "met" : "missed");
    }
    return 0;
}
