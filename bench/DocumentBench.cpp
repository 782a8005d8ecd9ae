// Speed and memory of opening and saving PBN documents.
//
// A seeded generator writes documents of 1k, 10k and 100k boards, each board
// with a full deal, an auction with a note and an annotation, the play of all
// thirteen tricks, a double-dummy table (DoubleDummyTricks and the
// OptimumResultTable), an optimum score, a few other tags and four pieces of
// commentary (about 2 kB per board). A process of its own writes each file;
// then several fresh processes, each bound to one core, measure it:
//   read:    opening the file into a new document (file read, decoding,
//            reader), the first time (the process's first work: the heap
//            still grows) and at best; the document read before is freed
//            before the clock starts (that is closing it, not reading);
//   write:   the document written by WriteDocumentSafe into a memory store;
//   save:    the same saved to a file beside it;
//   rewrite: the write when one character outside Windows-1252 in the last
//            board forces the whole document to be written again as UTF-8;
//   inherit: the Event in force on every board of a document whose boards
//            after the first each repeat it with "#", asked board by board.
// The generator does not run in the measuring process: the memory it frees
// would make the first read of a small file a warm one, and the pages it hands
// back may cost more to take again than any others.
// Every figure is the median over the processes; a time per board at 100k
// over that at 1k is the median of the ratios of processes run one after
// the other.
//   system:  the first read's system time (the kernel's work for it: above
//            all the fresh pages of all the memory the document takes, and
//            the file's reading); the rest of its time is the program's own.
//            The best read's is printed too. The kernel of the machine
//            this was written on splits a process's time into its own and
//            the system's by the 250 Hz tick, so a read of 1k boards (10 to
//            40 ms) has its share of each only to 10 to 20% in one process;
//            the median over the processes is steadier.
// Targets: read >= 100 MB/s, the first read's own work too; write >= 200
// MB/s; time per board at 100k within 1.2 times that at 1k, the first read's
// own work too; peak RSS above the start-up
// baseline <= 20 times the file size; rewrite <= 2 times the plain write;
// inherit per board at 100k within 4 times that at 1k (linear: the boards
// of the large document no longer fit the caches, but a walk back over
// every board would make it about 100 times).
// Why the first read is held to its own work: a first read has to take all
// the memory the document needs from the system, which hands out every page
// cleared. What that costs is the machine's, not the program's, and on a
// virtual machine it varies from run to run by 10 times and more: fresh
// pages of a new mapping touched once took 190 to 480 MB/s on the machine
// this was written on, memset on them afterwards 13 to 19 GB/s. A document
// holds 3 to 4 bytes a file byte (the decoded text alone is 2), so at 300
// MB/s the fresh pages alone hold a first read near 100 MB/s. The first
// read with its system time is printed beside, without a target.
// What grows from 1k to 100k boards is the memory's, not the program's
// work. Counted by cachegrind (with a 32 MB last-level cache), a read takes
// the same instructions a board at every size and every time: 97.8
// thousand at 1k (the first read 97.9), 97.0 at 100k; and the same 583 to
// 585 first-level data misses a board. Last-level misses a board: 32 in a
// second read at 1k, 111 in a first one (all its memory is fresh), 237 in
// any read at 100k, whose document (680 MB) fits no cache. And at 100k no
// read is warm as to memory: the decoded text (400 MB, one block) and the
// reader's 2 MB regions go back to the system when the document is freed,
// so each read takes them fresh again, where at 1k the heap keeps the
// text's block and the regions are few. So
// the best read's system time is printed, with its own work: on the
// machine this was written on the system time was 0 to 4% of the best read
// at 1k and 9 to 16% at 100k, and the own work grew 0.89 to 0.95 times.
//
// Usage: document_bench [--boards n] [--runs k]
//   (without --boards: all three sizes; k measuring processes a size, 5)

#include "BenchGenerator.h"

#include "document/QuorvelDoc.h"
#include "model/TextStore.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

// Processor time of this process: the machine may be shared, and time spent
// waiting for the core is not the program's.
double ProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// System time of this process.
double SystemSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}

// The first run (cold: the heap still has to grow) and the best of all runs,
// each with the system time it took.
struct CTiming
{
    double first = 0;
    double best = 1e300;
    double firstSystem = 0;
    double bestSystem = 0;
};

// Times run `runs` times; prepare, before each run, is not timed.
template <typename P, typename F>
CTiming Time(int runs, P&& prepare, F&& run)
{
    CTiming timing;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double start = ProcessSeconds();
        const double systemStart = SystemSeconds();
        run();
        const double seconds = ProcessSeconds() - start;
        const double system = SystemSeconds() - systemStart;
        if (i == 0) {
            timing.first = seconds;
            timing.firstSystem = system;
        }
        if (seconds < timing.best) {
            timing.best = seconds;
            timing.bestSystem = system;
        }
    }
    return timing;
}

template <typename F>
CTiming Time(int runs, F&& run)
{
    return Time(runs, [] {}, std::forward<F>(run));
}

// The figures of one size, as a measuring process prints them on one line.
struct CFigures
{
    int boards = 0;
    double bytes = 0;
    double readCold = 0;    // seconds
    double readWarm = 0;
    double write = 0;
    double save = 0;
    double rewrite = 0;
    double inherit = 0;
    double peakKb = 0;      // above the start-up baseline
    double readPeakKb = 0;  // the same, once the file is read
    int rewriteCodePage = 0;
    double readSystem = 0;      // the first read's system time
    double readOwn = 0;     // the first read's own work: its time less its system time
    double readWarmSystem = 0;  // the best read's system time
    double readWarmOwn = 0;     // the best read's own work
};

// Measures the document at path, which has `boards` boards, in this process.
int MeasureOneSize(int boards, const QString& path, long baselineKb)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);

    CFigures f;
    f.boards = boards;
    f.bytes = double(QFileInfo(path).size());
    const QString saved = path + QStringLiteral(".saved");
    const int runs = boards <= 1000 ? 10 : boards <= 10000 ? 4 : 3;

    CStderrReporter reporter;
    ScopedReporter scope(reporter);
    // One document at a time: a second one would read as a secondary document.
    // The document read before goes before the clock starts: freeing it is
    // closing that document, not reading this one.
    std::unique_ptr<CQuorvelDoc> doc;
    const CTiming read = Time(
        runs, [&] { doc.reset(); },
        [&] {
            doc = std::make_unique<CQuorvelDoc>();
            if (!doc->OnOpenDocument(path) || doc->GetGameCount() != boards)
                std::fprintf(stderr, "reading failed\n");
        });
    f.readSystem = read.firstSystem;
    f.readCold = read.first;
    f.readWarm = read.best;
    f.readWarmSystem = read.bestSystem;
    f.readPeakKb = double(StatusKb("VmHWM") - baselineKb);

    f.write = Time(runs, [&] {
        CTextStore store;
        doc->WriteDocumentSafe(store);
    }).best;
    f.save = Time(runs, [&] {
        if (!doc->SaveFile(saved))
            std::fprintf(stderr, "saving failed\n");
    }).best;
    QFile::remove(saved);

    // One spade symbol at the end of the last board's final commentary.
    CPBNGame& last = *doc->GetGame(boards - 1);
    last.SetCommentary(TAG_PLAY, last.GetCommentary(TAG_PLAY) + QStringLiteral(" \u2660"), false);
    f.rewrite = Time(runs, [&] {
        CTextStore store;
        doc->WriteDocumentSafe(store);
        f.rewriteCodePage = store.GetCodePage();
    }).best;
    doc.reset();
    f.peakKb = double(StatusKb("VmHWM") - baselineKb);

    CQuorvelDoc repeats;
    for (int i = 0; i < boards; ++i)
        repeats.NewGame()->SetTagValue(TAG_EVENT, i == 0 ? QStringLiteral("Club Pairs") : QStringLiteral("#"), true);
    f.inherit = Time(runs, [&] {
        // One change before the walk: nothing found before it may be kept.
        repeats.GetGame(0)->SetTagValue(TAG_EVENT, QStringLiteral("Club Pairs"), true);
        for (int i = 0; i < boards; ++i)
            if (repeats.GetTagValue(TAG_EVENT, i).size() != 10)
                std::fprintf(stderr, "wrong inherited value\n");
    }).best;

    std::printf("%d %.0f %.6f %.6f %.6f %.6f %.6f %.0f %.0f %d %.6f %.6f %.6f\n", f.boards, f.bytes, f.readCold,
                f.readWarm, f.write, f.save, f.rewrite, f.peakKb, f.readPeakKb, f.rewriteCodePage, f.inherit, f.readSystem,
                f.readWarmSystem);
    return 0;
}

// Runs this program again with the arguments; its standard output, or an
// empty list when it failed.
QList<QByteArray> RunChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split(' ');
}

// The figures of one measuring process, or nothing when it failed.
std::optional<CFigures> ParseFigures(const QList<QByteArray>& v)
{
    if (v.size() != 13)
        return std::nullopt;
    CFigures f;
    f.boards = v[0].toInt();
    f.bytes = v[1].toDouble();
    f.readCold = v[2].toDouble();
    f.readWarm = v[3].toDouble();
    f.write = v[4].toDouble();
    f.save = v[5].toDouble();
    f.rewrite = v[6].toDouble();
    f.peakKb = v[7].toDouble();
    f.readPeakKb = v[8].toDouble();
    f.rewriteCodePage = v[9].toInt();
    f.inherit = v[10].toDouble();
    f.readSystem = v[11].toDouble();
    f.readOwn = std::max(1e-9, f.readCold - f.readSystem);
    f.readWarmSystem = v[12].toDouble();
    f.readWarmOwn = std::max(1e-9, f.readWarm - f.readWarmSystem);
    return f;
}

// The median of every figure over the processes that measured one size.
CFigures Median(const std::vector<CFigures>& runs)
{
    CFigures m = runs.front();
    for (double CFigures::*field : {&CFigures::readCold, &CFigures::readWarm, &CFigures::write, &CFigures::save,
                                    &CFigures::rewrite, &CFigures::inherit, &CFigures::peakKb,
                                    &CFigures::readPeakKb, &CFigures::readSystem, &CFigures::readOwn,
                                    &CFigures::readWarmSystem, &CFigures::readWarmOwn}) {
        std::vector<double> values;
        for (const CFigures& f : runs)
            values.push_back(f.*field);
        m.*field = MedianOf(std::move(values));
    }
    for (const CFigures& f : runs)
        if (f.rewriteCodePage != 65001)
            m.rewriteCodePage = f.rewriteCodePage;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const long baselineKb = StatusKb("VmRSS");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication app(argc, argv);

    const QStringList args = app.arguments();
    const auto option = [&args](const char* name) -> QString {
        const qsizetype at = args.indexOf(QLatin1StringView(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    // The two kinds of child: one writes a file, one measures it.
    if (const qsizetype at = args.indexOf(QStringLiteral("--generate")); at >= 0 && at + 2 < args.size())
        return WriteGeneratedDocument(args[at + 2], args[at + 1].toInt()) ? 0 : 2;
    if (const qsizetype at = args.indexOf(QStringLiteral("--measure")); at >= 0 && at + 2 < args.size())
        return MeasureOneSize(args[at + 1].toInt(), args[at + 2], baselineKb);

    std::vector<int> sizes {1000, 10000, 100000};
    if (const QString boards = option("--boards"); !boards.isEmpty())
        sizes = {boards.toInt()};
    const QString runsText = option("--runs");
    const int runs = runsText.isEmpty() ? 5 : std::max(1, runsText.toInt());
    for (int boards : sizes)
        if (boards < 1) {
            std::fprintf(stderr, "--boards needs a number of boards above 0\n");
            return 1;
        }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder for the files: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    // Every file is written first; then each round measures every size once,
    // so that a slower spell of the machine falls on all sizes alike.
    std::vector<QString> paths;
    for (int boards : sizes) {
        paths.push_back(dir.filePath(QStringLiteral("bench-%1.pbn").arg(boards)));
        if (RunChild({QStringLiteral("--generate"), QString::number(boards), paths.back()}).isEmpty()) {
            std::fprintf(stderr, "writing the file of %d boards failed\n", boards);
            return 1;
        }
    }
    std::vector<std::vector<CFigures>> measured(sizes.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::optional<CFigures> f =
                ParseFigures(RunChild({QStringLiteral("--measure"), QString::number(sizes[i]), paths[i]}));
            if (!f) {
                std::fprintf(stderr, "the run with %d boards failed\n", sizes[i]);
                return 1;
            }
            measured[i].push_back(*f);
        }
    }
    std::vector<CFigures> figures;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        figures.push_back(Median(measured[i]));
        if (figures.back().rewriteCodePage != 65001)
            std::printf("(%d boards: the rewrite did not end in UTF-8)\n", sizes[i]);
    }

    std::printf("medians of %d processes a size\n", runs);
    std::printf("%7s %8s | %8s %8s %8s | %8s %8s | %8s %8s | %7s %7s | %8s %8s %8s | %6s %6s | %8s\n", "boards",
                "file MB", "read s", "MB/s", "warm s", "sys s", "own MB/s", "write s", "MB/s", "save s", "rewrite",
                "rd us/bd", "warm", "wr us/bd", "RSS x", "read", "# ns/bd");
    for (const CFigures& f : figures) {
        const double mb = f.bytes / 1e6;
        std::printf(
            "%7d %8.2f | %8.4f %8.1f %8.4f | %8.4f %8.1f | %8.4f %8.1f | %7.3f %6.2fx | %8.2f %8.2f %8.2f | %5.1fx "
            "%5.1fx | %8.1f\n",
            f.boards, mb, f.readCold, mb / f.readCold, f.readWarm, f.readSystem, mb / f.readOwn, f.write, mb / f.write,
            f.save, f.rewrite / f.write,
            f.readCold / f.boards * 1e6, f.readWarm / f.boards * 1e6, f.write / f.boards * 1e6,
            f.peakKb * 1024.0 / f.bytes, f.readPeakKb * 1024.0 / f.bytes, f.inherit / f.boards * 1e9);
    }
    for (const std::vector<CFigures>& runsOfSize : measured) {
        std::printf("%7d first read MB/s of each process:", runsOfSize.front().boards);
        for (const CFigures& f : runsOfSize)
            std::printf(" %.1f", f.bytes / 1e6 / f.readCold);
        std::printf("\n");
    }

    bool ok = true;
    auto check = [&ok](bool pass, const QString& what, double value) {
        std::printf("%-64s %8.2f  %s\n", qPrintable(what), value, pass ? "ok" : "MISSED");
        ok = ok && pass;
    };
    for (const CFigures& f : figures) {
        const QString n = QString::number(f.boards);
        const double mb = f.bytes / 1e6;
        std::printf("%-64s %8.2f  (system time %.0f%%)\n",
                    qPrintable(n + " boards: read MB/s, first read with its system time"), mb / f.readCold,
                    100.0 * f.readSystem / f.readCold);
        check(mb / f.readOwn >= 100, n + " boards: read MB/s, first read's own work (>= 100)", mb / f.readOwn);
        check(mb / f.readWarm >= 100, n + " boards: read MB/s, best read (>= 100)", mb / f.readWarm);
        std::printf("%-64s %8.2f  (system time %.0f%%)\n", qPrintable(n + " boards: read MB/s, best read's own work"),
                    mb / f.readWarmOwn, 100.0 * f.readWarmSystem / f.readWarm);
        check(mb / f.write >= 200, n + " boards: write MB/s (>= 200)", mb / f.write);
        check(f.peakKb * 1024.0 / f.bytes <= 20, n + " boards: peak RSS above baseline / file size (<= 20)",
              f.peakKb * 1024.0 / f.bytes);
        check(f.rewrite / f.write <= 2, n + " boards: UTF-8 rewrite / plain write (<= 2)", f.rewrite / f.write);
    }
    if (figures.size() < 2)
        return ok ? 0 : 3;
    // The growth is the median of the ratios of the same round.
    const std::vector<CFigures>& small = measured.front();
    const std::vector<CFigures>& large = measured.back();
    const auto growth = [&](double CFigures::*field) {
        std::vector<double> ratios;
        for (int r = 0; r < runs; ++r)
            ratios.push_back((large[r].*field / large[r].boards) / (small[r].*field / small[r].boards));
        return MedianOf(std::move(ratios));
    };
    std::printf("%-64s %8.2f\n", "time per board 100k / 1k, first read with its system time",
                growth(&CFigures::readCold));
    check(growth(&CFigures::readOwn) <= 1.2, QStringLiteral("time per board 100k / 1k, first read's own work (<= 1.2)"),
          growth(&CFigures::readOwn));
    check(growth(&CFigures::readWarm) <= 1.2, QStringLiteral("time per board 100k / 1k, best read (<= 1.2)"),
          growth(&CFigures::readWarm));
    std::printf("%-64s %8.2f\n", "time per board 100k / 1k, best read's own work", growth(&CFigures::readWarmOwn));
    check(growth(&CFigures::write) <= 1.2, QStringLiteral("time per board 100k / 1k, write (<= 1.2)"),
          growth(&CFigures::write));
    check(growth(&CFigures::inherit) <= 4, QStringLiteral("time per board 100k / 1k, \"#\" inherited values (<= 4)"),
          growth(&CFigures::inherit));
    return ok ? 0 : 3;
}
