// Speed and memory of undo snapshots on a 10,000-board document (the seeded
// document of document_bench, about 28 MB):
//   kind 1 snapshot: the whole document written into a memory store, its
//                    time and the memory the kept snapshot holds (what the
//                    allocator handed out for it and has not taken back);
//   kind 1 undo:     Undo of a whole-document step (the opposite snapshot is
//                    written, the document reset and read back) and its Redo;
//   kind 2:          snapshot, Undo and Redo of a header-and-board step on the
//                    middle board.
// Targets: kind 1 snapshot < 0.3 s holding <= 2.1 times the file size, its
// Undo < 1 s; kind 2 snapshot, Undo and Redo < 20 ms each.
//
// Usage: undo_bench [--boards n] [--runs n] [--kind 1|2]

#include "BenchGenerator.h"

#include "document/QuorvelDoc.h"
#include "model/TextStore.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// The first run and the best and median of all runs, in seconds of wall
// time; and the median of the process's CPU time, which on a busy machine
// leaves out the time spent waiting for a core.
struct CTiming
{
    double first = 0;
    double best = 0;
    double median = 0;
    double cpuMedian = 0;
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs setup (not timed) and then the timed action, runs times.
template <typename S, typename F>
CTiming Time(int runs, S&& setup, F&& action)
{
    std::vector<double> seconds;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        setup(i);
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        action(i);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(CpuSeconds() - cpuStart);
    }
    CTiming timing;
    timing.first = seconds.front();
    timing.best = *std::min_element(seconds.begin(), seconds.end());
    timing.median = Median(seconds);
    timing.cpuMedian = Median(cpu);
    return timing;
}

template <typename F>
CTiming Time(int runs, F&& action)
{
    return Time(runs, [](int) {}, std::forward<F>(action));
}

bool Report(const char* name, const CTiming& t, double limit)
{
    const bool met = t.median < limit;
    std::printf("%-16s first %8.2f ms  best %8.2f ms  median %8.2f ms (cpu %8.2f ms)  target < %.0f ms  %s\n",
                name, t.first * 1e3, t.best * 1e3, t.median * 1e3, t.cpuMedian * 1e3, limit * 1e3,
                met ? "met" : "MISSED");
    return met;
}

// A change of the board that a step records.
void ChangeBoard(CQuorvelDoc& doc, int index, int round)
{
    CPBNGame& game = *doc.GetGame(index);
    game.SetCommentary(TAG_PLAY, game.GetCommentary(TAG_PLAY) + QStringLiteral(" Changed %1.").arg(round), false);
    doc.SetModifiedFlag();
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : fallback;
    };
    const int boards = option("--boards", 10000);
    const int runs = option("--runs", 5);
    const int only = args.contains(QLatin1String("--kind")) ? option("--kind", 0) : 0;   // 1 or 2: that kind alone

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pbn"));
    double fileBytes = 0;
    // The seed of document_bench's run of the same size.
    if (!WriteGeneratedDocument(path, boards, &fileBytes))
        return 2;

    CStderrReporter reporter;
    ScopedReporter scope(reporter);
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
        std::fprintf(stderr, "reading failed\n");
        return 1;
    }
    const int middle = boards / 2;
    doc.SetCurrentBoard(middle, SCB_SELECT);
    std::printf("%d boards, %.1f MB file\n", boards, fileBytes / 1e6);
    bool allMet = true;

    if (only != 2) {
    // Kind 1: the snapshot's time, then what one kept snapshot holds.
    allMet &= Report("kind 1 snapshot", Time(runs, [&](int) {
        CTextStore store;
        doc.MakeSnapshot(store, QStringLiteral("Whole"), CQuorvelDoc::SNAP_DOCUMENT, middle);
    }), 0.3);
    {
        // The timed snapshots above were freed: their pages are resident and
        // the text store keeps the last buffer as its thread's spare, which
        // the next snapshot takes, so neither the resident size nor the
        // allocator can show here what a kept one holds. A thread of its own
        // has no spare: there the allocator's count of what it handed out
        // is what the kept snapshot holds.
        const bool peakReset = ResetPeakRss();
        const long rssBefore = StatusKb("VmRSS");
        const double allocatedBefore = AllocatedBytes();
        CTextStore store;
        std::thread([&] { doc.MakeSnapshot(store, QStringLiteral("Whole"), CQuorvelDoc::SNAP_DOCUMENT, middle); })
            .join();
        const double kept = AllocatedBytes() - allocatedBefore;
        const double rssPeak = double(StatusKb("VmHWM") - rssBefore) * 1024;
        const QByteArray bytes = store.GetBuffer();
        const double held = double(bytes.capacity());
        const bool met = kept <= 2.1 * fileBytes;
        allMet &= met;
        std::printf("kind 1 memory    allocated %.1f MB kept (%.2fx), resident %.1f MB more at peak%s  "
                    "target <= 2.10x  %s\n",
                    kept / 1e6, kept / fileBytes, rssPeak / 1e6, peakReset ? "" : " (peak not reset)",
                    met ? "met" : "MISSED");
        std::printf("                 text %.1f MB (%.2fx), buffer allocated %.1f MB (%.2fx)\n",
                    double(bytes.size()) / 1e6, double(bytes.size()) / fileBytes, held / 1e6, held / fileBytes);
    }

    // Kind 1 Undo and Redo: each round takes a new step (not timed) and
    // undoes it; then the steps are redone one by one.
    {
        const CTiming undo = Time(runs, [&](int round) {
            CTextStore store;
            doc.MakeSnapshot(store, QStringLiteral("Whole"), CQuorvelDoc::SNAP_DOCUMENT, middle);
            doc.PushUndo(store);
            ChangeBoard(doc, middle, round);
        }, [&](int) { doc.OnEditUndo(); });
        allMet &= Report("kind 1 undo", undo, 1.0);
        // Only the last step is on the redo stack (a new step empties it).
        allMet &= Report("kind 1 redo", Time(runs, [&](int i) {
            if (i > 0)
                doc.OnEditUndo();
        }, [&](int) { doc.OnEditRedo(); }), 1.0);
        if (doc.GetGameCount() != boards)
            std::fprintf(stderr, "kind 1 undo lost boards\n");
    }

    }

    if (only != 1) {
    // Kind 2 on the middle board.
    doc.ClearUndoStacks();
    doc.SetCurrentBoard(middle, SCB_SELECT);
    allMet &= Report("kind 2 snapshot", Time(runs * 4, [&](int) {
        CTextStore store;
        doc.MakeSnapshot(store, QStringLiteral("Edit"), CQuorvelDoc::SNAP_BOARD, middle);
    }), 0.02);
    {
        for (int round = 0; round < runs * 4; ++round) {
            CTextStore store;
            doc.MakeSnapshot(store, QStringLiteral("Edit"), CQuorvelDoc::SNAP_BOARD, middle);
            doc.PushUndo(store);
            ChangeBoard(doc, middle, round);
        }
        allMet &= Report("kind 2 undo", Time(runs * 4, [&](int) { doc.OnEditUndo(); }), 0.02);
        allMet &= Report("kind 2 redo", Time(runs * 4, [&](int) { doc.OnEditRedo(); }), 0.02);
        if (doc.GetGameCount() != boards || doc.m_nCurGame != middle)
            std::fprintf(stderr, "kind 2 undo moved boards\n");
    }
    }
    std::printf(allMet ? "all targets met\n" : "some targets missed\n");
    return allMet ? 0 : 1;
}
