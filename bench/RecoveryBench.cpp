// The recovery save as a typist meets it: the pause when the timer fires a
// few seconds after a change and this session's copy of the document is
// written (the document into a memory store with its state line, the store
// into a file beside the copy that then replaces it). Documents of 1,000
// and 10,000 generated boards (about 2 kB each).
// Target: <= 50 ms at 1,000 boards.
//
// Usage: recovery_bench [--boards n] [--runs n]

#include "BenchGenerator.h"

#include "app/AppDocumentHost.h"
#include "app/QuorvelApp.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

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

bool RunSize(int boards, int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pbn"));
    double bytes = 0;
    if (!WriteGeneratedDocument(path, boards, &bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    CQuorvelApp app;
    app.m_dwAppFlags = AF_NO_UI;
    CAppDocumentHost host(app);
    ScopedDocumentHost scope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    app.m_recovery.SetFolder(dir.filePath(QStringLiteral("state")));
    app.m_nRecoverySave = 5000;
    app.InitRecoveryFile();
    if (app.m_strRecoveryFile.isEmpty() || !app.OpenDocumentFile(path)) {
        std::fprintf(stderr, "no session copy or document\n");
        return false;
    }
    CQuorvelDoc* doc = app.GetDocument();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        // A change, as typing makes one: the state differs from the last copy.
        doc->SetModifiedFlag(true);
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!app.SaveRecoveryFile(false)) {
            std::fprintf(stderr, "the save failed\n");
            return false;
        }
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(CpuSeconds() - cpuStart);
    }
    const qint64 copyBytes = QFileInfo(app.m_strRecoveryFile).size();
    std::printf("%6d boards (%.1f MB, copy %.1f MB): recovery save first %.1f ms, best %.1f ms, median %.1f ms "
                "(CPU median %.1f ms)\n",
                boards, bytes / 1e6, double(copyBytes) / 1e6, wall.front() * 1e3,
                *std::min_element(wall.begin(), wall.end()) * 1e3, Median(wall) * 1e3, Median(cpu) * 1e3);
    app.ExitInstance();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication application(argc, argv);
    std::vector<int> sizes{1000, 10000};
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--boards") == 0)
            sizes = {std::atoi(argv[i + 1])};
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    for (const int boards : sizes) {
        if (!RunSize(boards, runs))
            return 1;
    }
    return 0;
}
