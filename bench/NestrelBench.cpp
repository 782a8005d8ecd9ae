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
// Both run a few times; the first and the best time, the share of reading
// and decoding, and the peak resident size above the process's baseline are
// reported. Targets: the filter within 1.3 times the reference's time; its
// peak RSS within 1.2 times the reference's; time per board at 100,000 boards
// within 1.2 times that at 10,000 (first runs: both sizes then pay for fresh
// memory; the best runs' ratio is shown beside the reference's).
//
// Usage: nestrel_bench [--boards n]   (without it: both sizes)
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
#include <utility>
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
    CCount count;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        count = library.handle ? RunFilter(library, path) : RunReference(path);
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        if (i == 0)
            first = seconds;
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
    std::printf("%.6f %ld %lld %lld %d %.6f %.6f\n", best, peakKb, count.units, count.characters, reset ? 1 : 0,
                bestLoad, first);
    return 0;
}

struct CSide
{
    double seconds = 0;         // the best run
    double loadSeconds = 0;     // its reading and decoding
    double firstSeconds = 0;    // the first run, on a heap that still has to grow
    double peakKb = 0;
    double units = 0;
    double characters = 0;
};

bool Measure(const QString& program, const QString& side, const QString& path, int runs, CSide& result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--run"), side, QStringLiteral("--file"), path, QStringLiteral("--runs"),
                          QString::number(runs)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 7)
        return false;
    result.seconds = v[0].toDouble();
    result.peakKb = v[1].toDouble();
    result.units = v[2].toDouble();
    result.characters = v[3].toDouble();
    result.loadSeconds = v[5].toDouble();
    result.firstSeconds = v[6].toDouble();
    if (v[4] != "1")
        std::printf("(%s: the peak RSS could not be reset)\n", qPrintable(side));
    return true;
}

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

    QTemporaryDir dir;
    std::vector<CSize> results;
    for (int boards : sizes) {
        CSize size;
        size.boards = boards;
        const QString path = dir.filePath(QStringLiteral("bench-%1.pbn").arg(boards));
        if (!WriteGeneratedDocument(path, boards, &size.bytes))
            return 2;
        const int runs = boards <= 10000 ? 5 : 3;
        // Alternating sides, so that neither gets a quieter machine.
        CSide reference;
        CSide filter;
        size.reference.seconds = size.filter.seconds = 1e300;
        size.reference.firstSeconds = size.filter.firstSeconds = 1e300;
        for (int round = 0; round < 2; ++round) {
            if (!Measure(app.applicationFilePath(), QStringLiteral("reference"), path, runs, reference)
                || !Measure(app.applicationFilePath(), QStringLiteral("filter"), path, runs, filter)) {
                std::fprintf(stderr, "the run with %d boards failed\n", boards);
                return 1;
            }
            for (auto [measured, kept] : {std::pair{&reference, &size.reference}, std::pair{&filter, &size.filter}}) {
                const double first = std::min(kept->firstSeconds, measured->firstSeconds);
                if (measured->seconds < kept->seconds)
                    *kept = *measured;
                kept->firstSeconds = first;
            }
        }
        results.push_back(size);
        QFile::remove(path);
    }

    std::printf("%7s %7s | %8s %8s %7s | %8s %8s %7s %7s %9s | %6s %6s | %8s %8s %6s | %9s %9s\n", "boards",
                "file MB", "ref 1st", "ref best", "load", "filt 1st", "filt best", "load", "MB/s", "chars/s",
                "x 1st", "x best", "ref RSS", "filt RSS", "RSS x", "us/bd 1st", "us/bd best");
    for (const CSize& s : results) {
        const double mb = s.bytes / 1e6;
        std::printf("%7d %7.1f | %8.3f %8.3f %7.3f | %8.3f %8.3f %7.3f %7.1f %9.3g | %6.2f %6.2f | %7.1fM %7.1fM "
                    "%6.2f | %9.2f %9.2f\n",
                    s.boards, mb, s.reference.firstSeconds, s.reference.seconds, s.reference.loadSeconds,
                    s.filter.firstSeconds, s.filter.seconds, s.filter.loadSeconds, mb / s.filter.seconds,
                    s.filter.characters / s.filter.seconds, s.filter.firstSeconds / s.reference.firstSeconds,
                    s.filter.seconds / s.reference.seconds, s.reference.peakKb / 1024, s.filter.peakKb / 1024,
                    s.filter.peakKb / s.reference.peakKb, s.filter.firstSeconds / s.boards * 1e6,
                    s.filter.seconds / s.boards * 1e6);
    }
    std::printf("(1st: the first run of a process; best: the best of its runs. Below 32 MiB a freed block stays\n"
                " in the C library's heap, so the best runs at 10,000 boards reuse pages the first run faulted in,\n"
                " which runs at 100,000 boards, whose blocks go back to the system, never can.)\n");

    bool ok = true;
    const auto check = [&ok](bool pass, const QString& what, double value) {
        std::printf("%-66s %8.2f  %s\n", qPrintable(what), value, pass ? "ok" : "MISSED");
        ok = ok && pass;
    };
    for (const CSize& s : results) {
        const QString n = QString::number(s.boards);
        check(s.filter.firstSeconds / s.reference.firstSeconds <= 1.3,
              n + " boards: filter / reference time, first runs (<= 1.3)",
              s.filter.firstSeconds / s.reference.firstSeconds);
        check(s.filter.seconds / s.reference.seconds <= 1.3, n + " boards: filter / reference time, best runs (<= 1.3)",
              s.filter.seconds / s.reference.seconds);
        check(s.filter.peakKb / s.reference.peakKb <= 1.2, n + " boards: filter / reference peak RSS (<= 1.2)",
              s.filter.peakKb / s.reference.peakKb);
    }
    if (results.size() > 1) {
        const CSize& small = results.front();
        const CSize& large = results.back();
        const auto growth = [&](double CSide::*field, const CSize& a, const CSize& b) {
            return (b.filter.*field / b.boards) / (a.filter.*field / a.boards);
        };
        check(growth(&CSide::firstSeconds, small, large) <= 1.2,
              QStringLiteral("filter time per board 100k / 10k, first runs (<= 1.2)"),
              growth(&CSide::firstSeconds, small, large));
        const double best = growth(&CSide::seconds, small, large);
        const double reference = (large.reference.seconds / large.boards) / (small.reference.seconds / small.boards);
        std::printf("%-66s %8.2f  (reference %.2f)\n", "filter time per board 100k / 10k, best runs", best, reference);
    }
    return ok ? 0 : 3;
}
