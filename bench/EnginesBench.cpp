// Speed of the score-table split on the seeded document of document_bench
// with a 30-row score table on every board, its rows from three sections
// (A, B, C in turn, the first from A):
//   split:     Tools > Split Score Table Sections as the user runs it (the
//              whole-document undo snapshot, the split, the board sort);
//   snapshot:  the whole-document undo snapshot alone, of the same document
//              before the split (the reference, measured in the same run).
// Targets: the split within 2 times the snapshot; the split's time per board
// at 10,000 boards within 1.2 times its time per board at 1,000 (no board is
// searched for per row, and nothing grows with the document).
//
// Usage: engines_bench [--runs n]

#include "BenchGenerator.h"
#include "ScoreTableDocument.h"

#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/ScoreTables.h"
#include "model/TextStore.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The process's CPU time: on a busy machine it leaves out the time spent
// waiting for a core.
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

struct CResult
{
    double split = 0;
    double snapshot = 0;
    double splitCpu = 0;
    double snapshotCpu = 0;
};

CResult Measure(const QString& path, int boards, int runs)
{
    std::vector<double> split;
    std::vector<double> snapshot;
    std::vector<double> splitCpu;
    std::vector<double> snapshotCpu;
    for (int run = 0; run < runs; ++run) {
        CQuorvelDoc doc;
        if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
            std::fprintf(stderr, "reading failed\n");
            std::exit(2);
        }
        doc.SetCurrentBoard(boards / 2, SCB_SELECT);
        {
            const double cpu = CpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            CTextStore store;
            doc.MakeSnapshot(store, QStringLiteral("Whole"), CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);
            snapshot.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            snapshotCpu.push_back(CpuSeconds() - cpu);
        }
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        doc.OnSplitScoreSections();
        split.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        splitCpu.push_back(CpuSeconds() - cpu);
        if (doc.GetGameCount() != 3 * boards) {
            std::fprintf(stderr, "the split made %d boards of %d\n", doc.GetGameCount(), boards);
            std::exit(2);
        }
    }
    return {Median(split), Median(snapshot), Median(splitCpu), Median(snapshotCpu)};
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QLatin1String("--runs"));
    const int runs = at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 5;

    CStderrReporter reporter;
    ScopedReporter scope(reporter);
    CEngines engines;
    ScopedEngineServices enginesScope(engines);
    QTemporaryDir dir;

    bool allMet = true;
    double perBoard[2] = {};
    const int sizes[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
        const int boards = sizes[k];
        const QString path = dir.filePath(QStringLiteral("scores%1.pbn").arg(boards));
        if (!WriteScoreTableDocument(path, boards, 3, 3)) {
            std::fprintf(stderr, "writing the document failed\n");
            return 2;
        }
        const CResult result = Measure(path, boards, runs);
        // The verdicts go by processor time: the machine may be shared.
        const double ratio = result.splitCpu / result.snapshotCpu;
        const bool met = ratio <= 2.0;
        allMet &= met;
        perBoard[k] = result.splitCpu / boards;
        std::printf("%6d boards  split %8.2f ms (cpu %8.2f)  snapshot %8.2f ms (cpu %8.2f)  ratio (cpu) %.2f (wall %.2f)"
                    "  target <= 2.00  %s\n",
                    boards, result.split * 1e3, result.splitCpu * 1e3, result.snapshot * 1e3, result.snapshotCpu * 1e3,
                    ratio, result.split / result.snapshot, met ? "met" : "MISSED");
    }
    const double growth = perBoard[1] / perBoard[0];
    const bool met = growth <= 1.2;
    allMet &= met;
    std::printf("per board (cpu) 1,000: %.1f us  10,000: %.1f us  ratio %.2f  target <= 1.20  %s\n", perBoard[0] * 1e6,
                perBoard[1] * 1e6, growth, met ? "met" : "MISSED");
    std::printf(allMet ? "all targets met\n" : "some targets missed\n");
    return allMet ? 0 : 1;
}
