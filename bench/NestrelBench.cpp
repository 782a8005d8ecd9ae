// Speed and memory of the search filter against the plain cost of reading a
// PBN file.
//
// The document generator writes files of 10,000 and 100,000 boards (about
// 20 and 200 MB). Each measurement runs in a process of its own, bound to one
// core:
//   reference: the file read into memory, decoded by DecodeFileText and
//              split by CLex to the end;
//   filter:    libnestrel.so, loaded with dlopen as an indexer loads it:
//              IPersistFile::Load, Init, then every chunk through GetText
//              with a buffer of 4,096 characters.
// Each side runs in several fresh processes per size (9 at 10,000 boards, 5
// at 100,000, or --processes n at both). The sizes are measured in the same
// rounds, not one after the other, so that both see the same machine; the
// sizes and the two sides take the lead in turn. A process runs the side a
// few times and reports its first run (on memory it has not touched yet:
// what an indexer that starts a process per file pays, at both sizes), its
// best run, the share of reading and decoding in that run, and its peak
// resident size above its baseline.
//
// The figures: the median of the first runs of all processes, of their
// processor times and of the peaks (the count and the range of the filter's
// first runs are printed beside: no sample is dropped), and the best run of
// all. Targets: the filter within 1.3 times the reference's time; its peak
// RSS within 1.2 times the reference's; time per board at 100,000 boards
// within 1.2 times that at 10,000, from the medians of the first runs'
// processor time (this thread's, page faults and the kernel's copying of the
// file included): on a machine with more runnable processes than cores the
// wall clock of a process bound to one core also counts its turns in the
// queue, which is not the filter's work. The wall-clock quotient is printed
// beside, with the load. A first run at 10,000 boards lasts about a tenth of
// a second, so one run that the machine disturbed would decide that quotient
// alone; the median of several processes does not let it. The best runs'
// quotient is shown beside the reference's.
//
// Usage: nestrel_bench [--boards n] [--processes n]   (without --boards: both sizes)
//        nestrel_bench --boards n --write file   (writes the document, for profiling)
//        nestrel_bench --run reference|filter --file file [--runs n]   (one side, one process)

#include "BenchGenerator.h"

#include "model/FileCharset.h"
#include "model/Lex.h"
#include "searchfilter/NestrelCom.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <sched.h>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BindToOneCore()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// What one run counted, so that the work cannot be optimised away and the
// two sides can be compared.
struct CCount
{
    long long units = 0;        // tokens, or chunks
    long long characters = 0;   // text characters (decoded text, or chunk text)
    double loadSeconds = 0;     // reading and decoding, before the tokens or chunks
    bool ok = true;
};

CCount RunReference(const QString& path)
{
    CCount count;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        count.ok = false;
        return count;
    }
    const auto start = std::chrono::steady_clock::now();
    QString text;
    {
        const QByteArray bytes = file.readAll();
        text = DecodeFileText(bytes, path);
    }
    count.loadSeconds = Seconds(std::chrono::steady_clock::now() - start);
    count.characters = text.size();
    CLex lex(CLex::modePbn, text);
    while (lex.GetToken() != CLex::kindEnd)
        ++count.units;
    return count;
}

struct CFilterLibrary
{
    void* handle = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
};

CCount RunFilter(const CFilterLibrary& library, const QString& path)
{
    CCount count;
    IClassFactory* factory = nullptr;
    IPersistFile* file = nullptr;
    IFilter* filter = nullptr;
    if (library.getClassObject(CLSID_NestrelFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK
        || factory->CreateInstance(nullptr, IID_IPersistFile, reinterpret_cast<void**>(&file)) != S_OK) {
        count.ok = false;
        return count;
    }
    factory->Release();
    const auto start = std::chrono::steady_clock::now();
    count.ok = file->Load(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ) == S_OK
        && file->QueryInterface(IID_IFilter, reinterpret_cast<void**>(&filter)) == S_OK;
    file->Release();
    count.loadSeconds = Seconds(std::chrono::steady_clock::now() - start);
    if (!count.ok)
        return count;
    ULONG flags = 0;
    filter->Init(IFILTER_INIT_INDEXING_ONLY, 0, nullptr, &flags);
    std::vector<WCHAR> buffer(4096);
    STAT_CHUNK stat{};
    HRESULT hr;
    while ((hr = filter->GetChunk(&stat)) == S_OK) {
        ++count.units;
        for (;;) {
            ULONG size = ULONG(buffer.size());
            const HRESULT text = filter->GetText(&size, buffer.data());
            if (FAILED(text))
                break;
            count.characters += size;
            if (text == FILTER_S_LAST_TEXT)
                break;
        }
    }
    count.ok = hr == FILTER_E_END_OF_CHUNKS;
    filter->Release();
    return count;
}

// One side at one size, in this process: prints seconds, peak kB above the
// baseline, units and characters.
int RunOne(const QString& side, const QString& path, int runs)
{
    BindToOneCore();
    CFilterLibrary library;
    if (side == QLatin1String("filter")) {
        library.handle = dlopen(QV_NESTREL_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library.handle)
            library.getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(library.handle, "DllGetClassObject"));
        if (!library.getClassObject) {
            std::fprintf(stderr, "cannot load %s\n", QV_NESTREL_PATH);
            return 2;
        }
    }
    const long baselineKb = StatusKb("VmRSS");
    const bool reset = ResetPeakRss();
    double best = 1e300;
    double bestLoad = 0;
    double first = 0;
    double firstCpu = 0;
    CCount count;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        count = library.handle ? RunFilter(library, path) : RunReference(path);
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        if (i == 0) {
            first = seconds;
            firstCpu = ThreadSeconds() - cpuStart;
        }
        if (seconds < best) {
            best = seconds;
            bestLoad = count.loadSeconds;
        }
        if (!count.ok) {
            std::fprintf(stderr, "the %s run failed\n", qPrintable(side));
            return 2;
        }
    }
    const long peakKb = StatusKb("VmHWM") - baselineKb;
    std::printf("%.6f %ld %lld %lld %d %.6f %.6f %.6f\n", best, peakKb, count.units, count.characters, reset ? 1 : 0,
                bestLoad, first, firstCpu);
    return 0;
}

// The system's load averages over 1, 5 and 15 minutes.
QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

// What one process measured: its first run, its best run and the peak.
struct CSample
{
    double firstSeconds = 0;    // the first run, on memory the process had not yet touched
    double firstCpuSeconds = 0; // its processor time, page faults and the kernel's copying included
    double seconds = 0;         // the best of its runs
    double loadSeconds = 0;     // the best run's reading and decoding
    double peakKb = 0;
    double units = 0;
    double characters = 0;
};

bool Measure(const QString& program, const QString& side, const QString& path, int runs, CSample& result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--run"), side, QStringLiteral("--file"), path, QStringLiteral("--runs"),
                          QString::number(runs)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 8)
        return false;
    result.seconds = v[0].toDouble();
    result.peakKb = v[1].toDouble();
    result.units = v[2].toDouble();
    result.characters = v[3].toDouble();
    result.loadSeconds = v[5].toDouble();
    result.firstSeconds = v[6].toDouble();
    result.firstCpuSeconds = v[7].toDouble();
    if (v[4] != "1")
        std::printf("(%s: the peak RSS could not be reset)\n", qPrintable(side));
    return true;
}

// One side at one size over all its processes: the medians of the first runs
// and of the peaks, every first run counted; the best run of all.
struct CSide
{
    std::vector<CSample> samples;

    std::vector<double> Values(double CSample::*field) const
    {
        std::vector<double> values;
        for (const CSample& s : samples)
            values.push_back(s.*field);
        return values;
    }
    double FirstSeconds() const { return MedianOf(Values(&CSample::firstSeconds)); }
    double FirstCpuSeconds() const { return MedianOf(Values(&CSample::firstCpuSeconds)); }
    double FirstLeast() const { return std::min_element(samples.begin(), samples.end(), ByFirst)->firstSeconds; }
    double FirstMost() const { return std::max_element(samples.begin(), samples.end(), ByFirst)->firstSeconds; }
    double PeakKb() const { return MedianOf(Values(&CSample::peakKb)); }
    const CSample& Best() const
    {
        return *std::min_element(samples.begin(), samples.end(),
                                 [](const CSample& a, const CSample& b) { return a.seconds < b.seconds; });
    }

private:
    static bool ByFirst(const CSample& a, const CSample& b) { return a.firstSeconds < b.firstSeconds; }
};

struct CSize
{
    int boards = 0;
    double bytes = 0;
    CSide reference;
    CSide filter;
};

} // namespace
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    if (!option("--run").isEmpty())
        return RunOne(option("--run"), option("--file"), std::max(1, option("--runs").toInt()));

    std::vector<int> sizes = {10000, 100000};
    if (!option("--boards").isEmpty())
        sizes = {option("--boards").toInt()};

    if (!option("--write").isEmpty() && sizes.size() == 1)
        return WriteGeneratedDocument(option("--write"), sizes.front()) ? 0 : 2;

    // Both documents are written first and measured in the same rounds: on a
    // shared machine the speed of a core wanders by half over some seconds,
    // which sizes measured one after the other would show as a difference
    // per board. A round measures each size, the sizes and the sides each
    // taking the lead in every other round. The small size takes part in
    // every round, a large one in every other (9 and 5 processes): a first
    // run of 10,000 boards is short, so one disturbed run weighs more there.
    QTemporaryDir dir;
    std::vector<CSize> results(sizes.size());
    std::vector<QString> paths;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        results[i].boards = sizes[i];
        paths.push_back(dir.filePath(QStringLiteral("bench-%1.pbn").arg(sizes[i])));
        if (!WriteGeneratedDocument(paths[i], sizes[i], &results[i].bytes))
            return 2;
    }
    const bool fixedCount = !option("--processes").isEmpty();
    const int rounds = fixedCount ? std::max(1, option("--processes").toInt()) : 9;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < results.size(); ++k) {
            const std::size_t i = round % 2 == 0 ? k : results.size() - 1 - k;
            CSize& size = results[i];
            const bool small = size.boards <= 10000;
            if (!small && !fixedCount && round % 2 != 0)
                continue;
            const int runs = small ? 3 : 2;
            CSample reference;
            CSample filter;
            const auto measure = [&](bool ofReference) {
                return ofReference ? Measure(app.applicationFilePath(), QStringLiteral("reference"), paths[i], runs,
                                             reference)
                                   : Measure(app.applicationFilePath(), QStringLiteral("filter"), paths[i], runs, filter);
            };
            const bool referenceFirst = round % 2 == 0;
            if (!measure(referenceFirst) || !measure(!referenceFirst)) {
                std::fprintf(stderr, "the run with %d boards failed\n", size.boards);
                return 1;
            }
            size.reference.samples.push_back(reference);
            size.filter.samples.push_back(filter);
        }
    }
    for (const QString& path : paths)
        QFile::remove(path);

    std::printf("%7s %7s %4s | %8s %8s %7s | %8s %15s %8s %8s %7s %7s %9s | %6s %6s | %8s %8s %6s | %9s %9s\n", "boards",
                "file MB", "proc", "ref 1st", "ref best", "load", "filt 1st", "filt 1st range", "filt cpu", "filt best", "load",
                "MB/s", "chars/s", "x 1st", "x best", "ref RSS", "filt RSS", "RSS x", "us/bd 1st", "us/bd best");
    for (const CSize& s : results) {
        const double mb = s.bytes / 1e6;
        const CSample& referenceBest = s.reference.Best();
        const CSample& filterBest = s.filter.Best();
        std::printf("%7d %7.1f %4zu | %8.3f %8.3f %7.3f | %8.3f %7.3f-%-7.3f %8.3f %8.3f %7.3f %7.1f %9.3g | %6.2f %6.2f | "
                    "%7.1fM %7.1fM %6.2f | %9.2f %9.2f\n",
                    s.boards, mb, s.filter.samples.size(), s.reference.FirstSeconds(), referenceBest.seconds,
                    referenceBest.loadSeconds, s.filter.FirstSeconds(), s.filter.FirstLeast(), s.filter.FirstMost(),
                    s.filter.FirstCpuSeconds(),
                    filterBest.seconds, filterBest.loadSeconds, mb / filterBest.seconds,
                    filterBest.characters / filterBest.seconds, s.filter.FirstSeconds() / s.reference.FirstSeconds(),
                    filterBest.seconds / referenceBest.seconds, s.reference.PeakKb() / 1024, s.filter.PeakKb() / 1024,
                    s.filter.PeakKb() / s.reference.PeakKb(), s.filter.FirstSeconds() / s.boards * 1e6,
                    filterBest.seconds / s.boards * 1e6);
    }
    std::printf("(proc: fresh processes per side; 1st, cpu and RSS: the medians of their first runs' times and\n"
                " processor times and of their peaks, every process counted, the range of the filter's first runs\n"
                " beside; best: the best run of them all.\n"
                " Below 32 MiB a freed block stays in the C library's heap, so the best runs at 10,000 boards\n"
                " reuse pages the first run faulted in, which runs at 100,000 boards, whose blocks go back to the\n"
                " system, never can.)\n");

    bool ok = true;
    const auto check = [&ok](bool pass, const QString& what, double value) {
        std::printf("%-70s %8.2f  %s\n", qPrintable(what), value, pass ? "ok" : "MISSED");
        ok = ok && pass;
    };
    for (const CSize& s : results) {
        const QString n = QString::number(s.boards);
        const double first = s.filter.FirstSeconds() / s.reference.FirstSeconds();
        const double best = s.filter.Best().seconds / s.reference.Best().seconds;
        const double peak = s.filter.PeakKb() / s.reference.PeakKb();
        check(first <= 1.3, n + " boards: filter / reference time, first runs' medians (<= 1.3)", first);
        check(best <= 1.3, n + " boards: filter / reference time, best runs (<= 1.3)", best);
        check(peak <= 1.2, n + " boards: filter / reference peak RSS, medians (<= 1.2)", peak);
    }
    if (results.size() > 1) {
        const CSize& small = results.front();
        const CSize& large = results.back();
        const auto perBoard = [](double seconds, const CSize& s) { return seconds / s.boards; };
        const double cpu =
            perBoard(large.filter.FirstCpuSeconds(), large) / perBoard(small.filter.FirstCpuSeconds(), small);
        check(cpu <= 1.2,
              QStringLiteral("filter processor time per board 100k / 10k, first runs' medians of %1 and %2 (<= 1.2)")
                  .arg(large.filter.samples.size())
                  .arg(small.filter.samples.size()),
              cpu);
        const double first = perBoard(large.filter.FirstSeconds(), large) / perBoard(small.filter.FirstSeconds(), small);
        std::printf("%-70s %8.2f  (load %s)\n", "filter time per board 100k / 10k, first runs' medians", first,
                    qPrintable(LoadAverage()));
        const double best = perBoard(large.filter.Best().seconds, large) / perBoard(small.filter.Best().seconds, small);
        const double reference =
            perBoard(large.reference.Best().seconds, large) / perBoard(small.reference.Best().seconds, small);
        std::printf("%-70s %8.2f  (reference %.2f)\n", "filter time per board 100k / 10k, best runs", best, reference);
    }
    return ok ? 0 : 3;
}
