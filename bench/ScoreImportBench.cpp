// Speed of the score import, each against its yardstick, in one run:
//   database: the club session (.bws, 297 results) imported into a new
//             document through the reader program, against mdb-export of
//             its two tables; target <= 1.5 times;
//   report:   a TS report of 1,000 boards with 40 result lines each imported
//             into a new document (no database beside it), against reading
//             its lines bare; target <= 3 times.
// Times are the best of the runs, wall clock (the reader and mdb-export are
// other processes).
//
// Usage: scoreimport_bench [--runs n] [--database path.bws]

#include "BenchGenerator.h"

#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/ScoreImport.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>


namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The best wall-clock time of the runs; cpu, when given, gets the best
// processor time of this process (steadier than the wall clock on a busy
// machine, but blind to other processes).
double Best(int runs, const std::function<void()>& setup, const std::function<void()>& action, double* cpu = nullptr)
{
    double best = 1e9;
    double bestCpu = 1e9;
    for (int i = 0; i < runs; ++i) {
        setup();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        action();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        bestCpu = std::min(bestCpu, ProcessCpuSeconds() - cpuStart);
    }
    if (cpu)
        *cpu = bestCpu;
    return best;
}

QByteArray BigReport(int boards, int rows)
{
    QByteArray text = "             Club Pairs Monday Aft Session March 2, 2026\r\n                       Section A\r\n\r\n";
    for (int b = 1; b <= boards; ++b) {
        text += "RESULTS OF BOARD " + QByteArray::number(b) + "\r\n\r\n   SCORES      MATCHPOINTS\r\n"
                "   N-S   E-W    N-S    E-W\r\n";
        for (int r = 1; r <= rows; ++r) {
            const bool ns = (r + b) % 3 != 0;
            QByteArray line(3, ' ');
            line += QByteArray(ns ? "420" : "").leftJustified(6, ' ');
            line += QByteArray(ns ? "" : "650").leftJustified(6, ' ');
            line += QByteArray::number(r % 39) + ".50  ";
            line += QByteArray::number(38 - r % 39).leftJustified(7, ' ');
            line += QByteArray::number(r) + "-Smith-Jones vs " + QByteArray::number(r + 40) + "-Brown-Green\r\n";
            text += line;
        }
        text += "------------------------------------------------------------\r\n\r\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    int runs = 5;
    QString database = BenchTestDataPath(QStringLiteral("bws/club-session.bws"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == u"--database")
            database = args[++i];
    }
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    CEngines engines;
    ScopedEngineServices enginesScope(engines);
    std::unique_ptr<CQuorvelDoc> doc;
    auto fresh = [&] {
        doc.reset();
        doc = std::make_unique<CQuorvelDoc>();
        doc->OnNewDocument();
    };

    // The database against mdb-export of its two tables.
    bool imported = false;
    const double importDb = Best(runs, fresh, [&] { imported = doc->ImportScoreData(database); });
    const int dbBoards = doc->GetGameCount();
    const double exportDb = Best(runs, [] {}, [&] {
        for (const char* table : {"ReceivedData", "PlayerNumbers"}) {
            QProcess process;
            process.start(QStringLiteral("mdb-export"), {database, QString::fromLatin1(table)});
            process.waitForFinished(-1);
            (void)process.readAllStandardOutput();
        }
    });

    // The report against its lines read bare.
    QTemporaryDir dir;
    const QString report = dir.path() + QStringLiteral("/big.txt");
    {
        QFile file(report);
        file.open(QIODevice::WriteOnly);
        file.write(BigReport(1000, 40));
    }
    bool reportImported = false;
    double importReportCpu = 0;
    const double importReport = Best(
        runs, fresh, [&] { reportImported = doc->ImportScoreData(report); }, &importReportCpu);
    const int reportBoards = doc->GetGameCount();
    qint64 lines = 0;
    double bareCpu = 0;
    const double bare = Best(runs, [] {}, [&] {
        QFile file(report);
        file.open(QIODevice::ReadOnly);
        lines = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            lines += !line.isEmpty();
        }
    }, &bareCpu);

    std::printf("database import:  %.4f s (%d boards, %s)\n", importDb, dbBoards, imported ? "ok" : "FAILED");
    std::printf("mdb-export x2:    %.4f s\n", exportDb);
    std::printf("ratio:            %.2f (target <= 1.5)\n", importDb / exportDb);
    std::printf("report import:    %.4f s (%d boards, %s)\n", importReport, reportBoards, reportImported ? "ok" : "FAILED");
    std::printf("bare line read:   %.4f s (%lld lines)\n", bare, static_cast<long long>(lines));
    std::printf("ratio:            %.2f (target <= 3)\n", importReport / bare);
    std::printf("processor time:   %.4f s import, %.4f s bare read, ratio %.2f\n", importReportCpu, bareCpu,
                importReportCpu / bareCpu);
    return imported && reportImported ? 0 : 1;
}
