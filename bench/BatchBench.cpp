// The batch program at scale: every figure is a run of the program itself
// (`quorvel FILE /noui ...`) in a fresh process bound to one core, its
// processor time (user and system) and peak resident size taken from wait4.
// Rows (each pair measured in the same rounds, the order alternating between
// rounds; the medians are compared):
//   commentary: /save of one board with a 10 MB commentary against /save of
//               10 MB of ordinary boards: time and peak within 2 times;
//   html:       /html of one board with a 20 MB commentary against /save of
//               the same file: peak within 1.5 times, time within 2 times;
//   pdf:        /pdf of 10,000 real boards with score tables (ruter71.pbn
//               repeated): peak within 2 times /save's; processor time
//               within 2 times /html's;
//   pdf100k:    /pdf of 100,000 such boards: peak within 2 times /save's;
//               time per board (less the start-up run's) at 100,000 within
//               1.3 times that at 1,000; the memory the export holds per
//               board (peak at 100,000 less peak at 1,000, per board more)
//               is printed beside;
//   lin:        reading a LIN file (the club LIN file repeated) against
//               reading the PBN file the program saves of the same deals,
//               MB/s of each file (less the start-up run's time): at least
//               0.5 times;
//   random:     `/random 100000 /save` against Debian's dealer writing the
//               same number of PBN deals (`action printpbn`): processor time
//               within 1.2 times.
// The start-up run reads a one-board file. The machine's load average is
// printed before and after each row: figures from a loaded machine are
// compared as ratios from the same rounds.
//
// Usage: batch_bench [--runs n] [--cpu c] [rows...]
//   (rows: commentary html pdf pdf100k lin random; default: commentary html lin;
//   QV_PROGRAM names another build of the program to run)

#include "BenchGenerator.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct CRun
{
    double seconds = 0;   // processor time, user and system
    double peakMb = 0;    // peak resident size
};

int g_cpu = 0;
QString g_home;

// Runs the program (another one when named) with the arguments in a fresh
// process bound to the core; exits the benchmark when the run fails.
CRun RunProgram(const std::vector<QString>& arguments, const QByteArray& other = {})
{
    const QByteArray program = other.isEmpty() ? qgetenv("QV_PROGRAM") : other;
    std::vector<QByteArray> bytes {program.isEmpty() ? QByteArray(QV_PROGRAM_PATH) : program};
    for (const QString& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray home = g_home.toLocal8Bit();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(g_cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        // Settings, recovery files and caches go to a folder of the benchmark.
        setenv("HOME", home.constData(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").constData(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            unsetenv(name);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the run failed (status %d):", status);
        for (const QString& a : arguments)
            std::fprintf(stderr, " %s", qPrintable(a));
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    CRun run;
    run.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// Named runs measured together: each round runs every one of them, in the
// opposite order to the round before.
class CRounds
{
public:
    void Add(const std::string& name, std::vector<QString> arguments, const QByteArray& program = {})
    {
        m_names.push_back(name);
        m_arguments.push_back(std::move(arguments));
        m_programs.push_back(program);
    }

    void Run(int rounds)
    {
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t k = 0; k < m_names.size(); ++k) {
                const std::size_t i = r % 2 ? m_names.size() - 1 - k : k;
                const CRun run = RunProgram(m_arguments[i], m_programs[i]);
                m_seconds[m_names[i]].push_back(run.seconds);
                m_peak[m_names[i]].push_back(run.peakMb);
            }
        }
        for (const std::string& name : m_names)
            std::printf("  %-28s %8.3f s %9.1f MB peak\n", name.c_str(), Seconds(name), Peak(name));
    }

    double Seconds(const std::string& name) const { return MedianOf(m_seconds.at(name)); }
    double Peak(const std::string& name) const { return MedianOf(m_peak.at(name)); }

private:
    std::vector<std::string> m_names;
    std::vector<std::vector<QString>> m_arguments;
    std::vector<QByteArray> m_programs;
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::vector<double>> m_peak;
};

bool g_allMet = true;

// The load averages of the last 1, 5 and 15 minutes, as the kernel gives them.
void PrintLoad(const char* when)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QByteArray load = file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("unknown");
    const QList<QByteArray> fields = load.split(' ');
    if (fields.size() >= 3)
        load = fields[0] + ' ' + fields[1] + ' ' + fields[2];
    std::printf("  load average %s: %s\n", when, load.constData());
}

// One line of the results: the figure now, its target and whether it is met.
void Report(const char* what, double now, double target, bool atMost = true)
{
    const bool met = atMost ? now <= target : now >= target;
    g_allMet = g_allMet && met;
    std::printf("%-64s now %7.2f  target %s %5.2f  %s\n", what, now, atMost ? "<=" : ">=", target,
                met ? "met" : "MISSED");
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// ruter71.pbn's header once and its boards repeated until there are at least
// `boards`; the number written goes to *written.
QByteArray RepeatedRealBoards(const QByteArray& file, int boards, int* written)
{
    qsizetype body = 0;
    while (body < file.size() && file[body] == '%') {
        const qsizetype end = file.indexOf('\n', body);
        body = end < 0 ? file.size() : end + 1;
    }
    QByteArray boardsText = file.mid(body).trimmed();
    const int perCopy = int(boardsText.count("[Board "));
    const int copies = (boards + perCopy - 1) / perCopy;
    QByteArray out = file.left(body);
    out.reserve(out.size() + copies * (boardsText.size() + 4));
    for (int i = 0; i < copies; ++i) {
        out += boardsText;
        out += "\r\n\r\n";
    }
    *written = copies * perCopy;
    return out;
}

QString TestData()
{
    const QByteArray env = qgetenv("QV_TESTDATA");
    return env.isEmpty() ? QStringLiteral(QV_TESTDATA_DEFAULT) : QString::fromLocal8Bit(env);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    g_cpu = sched_getcpu() >= 0 ? sched_getcpu() : 0;
    std::vector<std::string> rows;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc)
            g_cpu = std::atoi(argv[++i]);
        else
            rows.emplace_back(argv[i]);
    }
    if (rows.empty())
        rows = {"commentary", "html", "lin"};
    const auto wanted = [&rows](const char* row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    g_home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(g_home + QStringLiteral("/runtime"));
    QFile::setPermissions(g_home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString out = path("out");
    std::printf("%d rounds, bound to core %d\n", rounds, g_cpu);

    // The start-up run: a one-board file read and nothing else.
    const QString tiny = path("tiny.pbn");
    if (!WriteGeneratedDocument(tiny, 1))
        return 2;

    if (wanted("commentary")) {
        const QString longer = path("commentary10.pbn");
        const QString ordinary = path("ordinary10.pbn");
        const QByteArray text = GenerateLongCommentary(10'000'000, 7);
        double perBoard = 0;
        if (!WriteBytes(longer, text) || !WriteGeneratedDocument(ordinary, 1000, &perBoard))
            return 2;
        const int boards = int(10e6 / (perBoard / 1000));
        if (!WriteGeneratedDocument(ordinary, boards))
            return 2;
        std::printf("commentary: one board with %.1f MB of commentary; %d ordinary boards, %.1f MB\n",
                    text.size() / 1e6, boards, QFileInfo(ordinary).size() / 1e6);
        CRounds r;
        r.Add("/save, long commentary", {longer, QStringLiteral("/noui"), QStringLiteral("/save"), out + ".pbn"});
        r.Add("/save, ordinary boards", {ordinary, QStringLiteral("/noui"), QStringLiteral("/save"), out + ".pbn"});
        r.Add("start-up", {tiny, QStringLiteral("/noui")});
        r.Run(rounds);
        Report("commentary: /save time, long commentary / ordinary boards",
               r.Seconds("/save, long commentary") / r.Seconds("/save, ordinary boards"), 2);
        Report("commentary: /save peak, long commentary / ordinary boards",
               r.Peak("/save, long commentary") / r.Peak("/save, ordinary boards"), 2);
        std::printf("  long commentary: %.2f s a MB, peak above start-up %.1f bytes a byte\n",
                    (r.Seconds("/save, long commentary") - r.Seconds("start-up")) / (text.size() / 1e6),
                    (r.Peak("/save, long commentary") - r.Peak("start-up")) * 1048576.0 / double(text.size()));
    }

    if (wanted("html")) {
        const QString longer = path("commentary20.pbn");
        const QByteArray text = GenerateLongCommentary(20'000'000, 11);
        if (!WriteBytes(longer, text))
            return 2;
        std::printf("html: one board with %.1f MB of commentary\n", text.size() / 1e6);
        CRounds r;
        r.Add("/html", {longer, QStringLiteral("/noui"), QStringLiteral("/html"), out + ".html"});
        r.Add("/save", {longer, QStringLiteral("/noui"), QStringLiteral("/save"), out + ".pbn"});
        r.Run(rounds);
        Report("html: /html peak / /save peak, 20 MB commentary", r.Peak("/html") / r.Peak("/save"), 1.5);
        Report("html: /html time / /save time, 20 MB commentary", r.Seconds("/html") / r.Seconds("/save"), 2);
    }

    const QString ruterPath = TestData() + QStringLiteral("/pbn-real/ruter71.pbn");
    if (wanted("pdf")) {
        int boards = 0;
        const QString real = path("real10k.pbn");
        if (!WriteBytes(real, RepeatedRealBoards(ReadBytes(ruterPath), 10000, &boards)))
            return 2;
        std::printf("pdf: %d real boards with score tables, %.1f MB\n", boards, QFileInfo(real).size() / 1e6);
        CRounds r;
        r.Add("/pdf", {real, QStringLiteral("/noui"), QStringLiteral("/pdf"), out + ".pdf"});
        r.Add("/save", {real, QStringLiteral("/noui"), QStringLiteral("/save"), out + ".pbn"});
        r.Add("/html", {real, QStringLiteral("/noui"), QStringLiteral("/html"), out + ".html"});
        PrintLoad("before");
        r.Run(rounds);
        PrintLoad("after");
        Report("pdf: /pdf peak / /save peak, 10,000 real boards", r.Peak("/pdf") / r.Peak("/save"), 2);
        Report("pdf: /pdf time / /html time, 10,000 real boards", r.Seconds("/pdf") / r.Seconds("/html"), 2);
    }

    if (wanted("pdf100k")) {
        int small = 0;
        int large = 0;
        const QString real1k = path("real1k.pbn");
        const QString real100k = path("real100k.pbn");
        const QByteArray ruter = ReadBytes(ruterPath);
        if (!WriteBytes(real1k, RepeatedRealBoards(ruter, 1000, &small))
            || !WriteBytes(real100k, RepeatedRealBoards(ruter, 100000, &large)))
            return 2;
        std::printf("pdf100k: %d and %d real boards with score tables, %.1f MB\n", small, large,
                    QFileInfo(real100k).size() / 1e6);
        CRounds r;
        r.Add("/pdf, 100k", {real100k, QStringLiteral("/noui"), QStringLiteral("/pdf"), out + ".pdf"});
        r.Add("/save, 100k", {real100k, QStringLiteral("/noui"), QStringLiteral("/save"), out + ".pbn"});
        r.Add("/pdf, 1k", {real1k, QStringLiteral("/noui"), QStringLiteral("/pdf"), out + ".pdf"});
        r.Add("start-up", {tiny, QStringLiteral("/noui")});
        PrintLoad("before");
        r.Run(rounds);
        PrintLoad("after");
        const double startup = r.Seconds("start-up");
        std::printf("  /pdf holds %.2f kB per board more (peak at %d boards less peak at %d)\n",
                    (r.Peak("/pdf, 100k") - r.Peak("/pdf, 1k")) * 1024.0 / (large - small), large, small);
        Report("pdf100k: /pdf peak / /save peak, 100,000 real boards", r.Peak("/pdf, 100k") / r.Peak("/save, 100k"),
               2);
        Report("pdf100k: /pdf time per board, 100,000 / 1,000",
               ((r.Seconds("/pdf, 100k") - startup) / large) / ((r.Seconds("/pdf, 1k") - startup) / small), 1.3);
    }

    if (wanted("lin")) {
        const QByteArray club = ReadBytes(TestData() + QStringLiteral("/lin/club-boards.lin"));
        QByteArray lin;
        const int copies = int(10'000'000 / club.size()) + 1;
        lin.reserve(qsizetype(copies) * (club.size() + 2));
        for (int i = 0; i < copies; ++i) {
            lin += club;
            if (!lin.endsWith('\n'))
                lin += "\r\n";
        }
        const QString linPath = path("boards.lin");
        const QString pbnPath = path("boards.pbn");
        if (!WriteBytes(linPath, lin))
            return 2;
        // The same deals as PBN, written by the program itself.
        RunProgram({linPath, QStringLiteral("/noui"), QStringLiteral("/save"), pbnPath});
        const double linMb = lin.size() / 1e6;
        const double pbnMb = QFileInfo(pbnPath).size() / 1e6;
        std::printf("lin: %.1f MB of LIN, %.1f MB of PBN of the same deals\n", linMb, pbnMb);
        CRounds r;
        r.Add("read LIN", {linPath, QStringLiteral("/noui")});
        r.Add("read PBN", {pbnPath, QStringLiteral("/noui")});
        r.Add("start-up", {tiny, QStringLiteral("/noui")});
        r.Run(rounds);
        const double startup = r.Seconds("start-up");
        const double linRate = linMb / std::max(1e-6, r.Seconds("read LIN") - startup);
        const double pbnRate = pbnMb / std::max(1e-6, r.Seconds("read PBN") - startup);
        std::printf("  LIN %.1f MB/s, PBN %.1f MB/s\n", linRate, pbnRate);
        Report("lin: LIN import MB/s / PBN read MB/s, same deals", linRate / pbnRate, 0.5, false);
    }
    if (wanted("random")) {
        const QByteArray dealer("/usr/games/dealer");
        if (!QFileInfo::exists(QString::fromLocal8Bit(dealer))) {
            std::printf("random: dealer is not installed (scripts/setup-debian.sh --bench)\n");
        } else {
            constexpr int kDeals = 100'000;
            const QString script = path("deals.dealer");
            if (!WriteBytes(script, QByteArray("produce ") + QByteArray::number(kDeals) + "\naction printpbn\n"))
                return 2;
            CRounds r;
            r.Add("/random /save", {QStringLiteral("/noui"), QStringLiteral("/random"), QString::number(kDeals),
                                    QStringLiteral("/save"), out + ".pbn"});
            r.Add("dealer", {QStringLiteral("-s"), QStringLiteral("1"), script}, dealer);
            r.Run(rounds);
            Report("random: /random 100000 /save time / dealer's, 100,000 PBN deals",
                   r.Seconds("/random /save") / r.Seconds("dealer"), 1.2);
        }
    }
    std::printf(g_allMet ? "all targets met\n" : "some targets missed\n");
    return 0;
}
