#pragma once
// What the benchmarks of the program's windows share: a desktop of their own
// (the offscreen platform unless QT_QPA_PLATFORM names another, a fresh home
// so that no settings of the user's are read), the processor time used, and
// the median of runs.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

class CBenchDesktop
{
public:
    explicit CBenchDesktop(const char* name) : m_name(name)
    {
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
    // A file in the benchmark's home.
    QString FilePath(const QString& name) const { return m_home.filePath(name); }

private:
    QTemporaryDir m_home;
    QByteArray m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_pApplication;
};

// The board counts the command line names, else the defaults.
inline std::vector<int> BoardCounts(int argc, char** argv, std::vector<int> defaults)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    return counts.empty() ? defaults : counts;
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
