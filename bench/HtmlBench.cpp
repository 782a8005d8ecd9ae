// The XHTML page writer against a trivial writer that pushes the same bytes
// through the same kind of CTextStore (UTF-8, memory), in the same run, over
// generated documents with a 30-row score table on every board:
// - WriteHtmlDocument / trivial writer at 1,000 boards (target: at most 3);
// - time per board at 10,000 boards / at 1,000 (target: at most 1.5);
// - the writer's throughput in MB/s.
// Usage: html_bench [boards...] (default 1000 10000).

#include "BenchGenerator.h"
#include "ScoreTableDocument.h"

#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/ScoreTables.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Reporter.h"
#include "publish/HtmlDocument.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

template <typename F>
double Best(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        run();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

QByteArray Bytes(const CTextStore& store)
{
    QByteArray bytes = store.GetBuffer();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

struct CResult
{
    double page = 0;
    double trivial = 0;
    qsizetype bytes = 0;
};

CResult Measure(const QString& path, int boards)
{
    CResult result;
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards)
        return result;
    CQuorvelView view(doc);
    view.OnInitialUpdate();
    CHtmlDocument writer(view);

    // The page is read back after the timing: copying it out is no part of
    // the writer's work (the trivial writer's store is not read either).
    CTextStore written;
    result.page = Best(3, [&] {
        CTextStore store;
        store.SetCodePage(65001);
        store.OpenMemory();
        writer.WriteHtmlDocument(store, nullptr, nullptr, 0);
        written = store;
    });
    const QByteArray page = Bytes(written);
    written = CTextStore();
    result.bytes = page.size();

    // The same text in the same pieces a writer hands over: one write per
    // line, each converted from UTF-16 as the page writer's are.
    std::vector<QString> lines;
    for (const QByteArray& line : page.split('\n'))
        lines.push_back(QString::fromUtf8(line) + u'\n');
    result.trivial = Best(3, [&] {
        CTextStore store;
        store.SetCodePage(65001);
        store.OpenMemory();
        for (const QString& line : lines)
            store.Write(line);
        store.Close();
    });
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    CEngines engines;
    ScopedEngineServices enginesScope(engines);

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {1000, 10000};

    QTemporaryDir dir;
    double firstPerBoard = 0;
    for (int boards : sizes) {
        const QString path = dir.filePath(QStringLiteral("html%1.pbn").arg(boards));
        if (!WriteScoreTableDocument(path, boards, 1, 2)) {
            std::fprintf(stderr, "cannot make the %d-board document\n", boards);
            return 1;
        }
        const CResult r = Measure(path, boards);
        if (r.bytes == 0) {
            std::fprintf(stderr, "no page for %d boards\n", boards);
            return 1;
        }
        const double perBoard = r.page / boards;
        if (firstPerBoard == 0)
            firstPerBoard = perBoard;
        std::printf("%6d boards: page %.3f s (%.1f MB, %.1f MB/s), trivial writer %.3f s, ratio %.2f (target <= 3), "
                    "per board %.1f us, against the first size %.2f (target <= 1.5)\n",
                    boards, r.page, double(r.bytes) / 1e6, double(r.bytes) / 1e6 / r.page, r.trivial,
                    r.page / r.trivial, perBoard * 1e6, perBoard / firstPerBoard);
    }
    return 0;
}
