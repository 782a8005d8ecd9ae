#pragma once
// What the benchmarks of the program's windows share: a desktop of their own
// (the offscreen platform, or an X server: the one DISPLAY names, else an
// Xvfb started for the run; a fresh home so that no settings of the user's
// are read), the options of their command lines, the bare Qt main window
// they are set against, the processor time used, the median of runs, the
// time from a key to its paint and a document host that counts beeps.

#include "document/DocumentHost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// An X server for the run: the one DISPLAY names, else an Xvfb of its own
// (1400 x 1000, 24 bits) on a display it picks itself, ended with the
// object. The benchmark's own process and its children use it; the
// server keeps running between clients (a child starting while it resets
// would lose its connection).
class CBenchXServer
{
public:
    CBenchXServer()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1000x24", "-nolisten", "tcp", "-noreset",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        extern char** environ;
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
    }
    ~CBenchXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CBenchXServer(const CBenchXServer&) = delete;
    CBenchXServer& operator=(const CBenchXServer&) = delete;

    // The server's process when this run started it, else 0.
    pid_t Pid() const { return m_pid; }
    bool Available() const { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

private:
    pid_t m_pid = 0;
};

// The command line: "--name value" options and the plain numbers between.
class CBenchOptions
{
public:
    CBenchOptions(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc)
                m_named.emplace_back(argv[i] + 2, argv[i + 1]), ++i;
            else
                m_numbers.push_back(std::atof(argv[i]));
        }
    }
    double Number(const char* name, double fallback) const
    {
        for (const auto& [key, value] : m_named) {
            if (key == name)
                return std::atof(value.c_str());
        }
        return fallback;
    }
    // The plain numbers as board counts, else the defaults.
    std::vector<int> Counts(std::vector<int> defaults) const
    {
        if (m_numbers.empty())
            return defaults;
        std::vector<int> counts;
        for (double number : m_numbers)
            counts.push_back(std::max(1, int(number)));
        return counts;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_named;
    std::vector<double> m_numbers;
};

// The reference the windows are set against: a bare Qt main window with the
// same kinds of bars as the program's (a menu, a toolbar of eight buttons, a
// status bar with an indicator) and an empty central widget that takes the
// focus, named BareCentral.
inline QWidget* MakeBareMainWindow(QMainWindow& window)
{
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    for (const char* name : {"New", "Open", "Save", "Cut", "Copy", "Paste", "Undo", "Redo"})
        bar->addAction(QString::fromLatin1(name));
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("CAP")));
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("BareCentral"));
    central->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(central);
    window.resize(1000, 800);
    return central;
}

class CBenchDesktop
{
public:
    enum EPlatform { Offscreen, X11 };
    // On the offscreen platform unless QT_QPA_PLATFORM names another; with
    // X11, under an X server (the one DISPLAY names, else one started here).
    explicit CBenchDesktop(const char* name, EPlatform platform = Offscreen) : m_name(name)
    {
        if (platform == X11) {
            m_pServer = std::make_unique<CBenchXServer>();
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && m_pServer->Available())
                qputenv("QT_QPA_PLATFORM", "xcb");
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", m_home.path().toLocal8Bit());
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            qunsetenv(variable);
        m_argv[0] = m_name.data();
        m_pApplication = std::make_unique<QApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    }
    ~CBenchDesktop() { m_pApplication.reset(); }
    // A file in the benchmark's home.
    QString FilePath(const QString& name) const { return m_home.filePath(name); }
    // The home, for child processes.
    QString Home() const { return m_home.path(); }
    // The X server this run started, 0 when none.
    pid_t XServerPid() const { return m_pServer ? m_pServer->Pid() : 0; }

private:
    // The server outlives the application that uses it.
    std::unique_ptr<CBenchXServer> m_pServer;
    QTemporaryDir m_home;
    QByteArray m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_pApplication;
};

// The board counts the command line names, else the defaults.
inline std::vector<int> BoardCounts(int argc, char** argv, std::vector<int> defaults)
{
    return CBenchOptions(argc, argv).Counts(std::move(defaults));
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The processor time the program's threads have used, in seconds: on a
// busy machine it shows the work itself where wall-clock times wander.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Notes when a window (the view's) has finished a paint.
class CPaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_bInside) {
            m_bInside = true;
            // The paint is done here, then counted.
            QCoreApplication::sendEvent(watched, event);
            m_bInside = false;
            ++m_nPaints;
            return true;
        }
        return false;
    }
    int m_nPaints = 0;
    bool m_bInside = false;
};

// Runs events until the watch has seen one more paint than it had; false
// when none came within the guard time.
inline bool WaitForPaint(CPaintWatch& watch, int before)
{
    QElapsedTimer guard;
    guard.start();
    while (watch.m_nPaints <= before && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.m_nPaints > before;
}

// The time from an action (a key typed) to the window's next paint, in
// milliseconds: the paint may come inside the action's handling, otherwise
// it is waited for. -1 when none came within the guard time.
inline double MillisecondsToPaint(CPaintWatch& watch, const std::function<void()>& action)
{
    const int before = watch.m_nPaints;
    QElapsedTimer timer;
    timer.start();
    action();
    if (watch.m_nPaints == before && !WaitForPaint(watch, before))
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// "met" or "MISSED", for a target's line.
inline const char* Met(bool met)
{
    return met ? "met" : "MISSED";
}

// The document host of a benchmark's documents: a beep is counted.
class CBenchHost : public CDocumentHost
{
public:
    void WarningBeep() override { ++beeps; }
    int beeps = 0;

private:
    ScopedDocumentHost m_scope{*this};
};
