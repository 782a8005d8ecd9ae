// Boards on the clipboard, over a generated 1,000-board document:
// - CreateDataSource of one board with its four formats rendered (target:
//   at most 50 ms);
// - Board Paste of all 1,000 boards against opening the same PBN text as a
//   file (target: at most 1.3).
// Each figure is the best of its runs, elapsed and in processor time.
// Runs offscreen; usage: clipboard_bench [boards] (default 1000).

#include "BenchGenerator.h"

#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "publish/HtmlDocument.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The best of runs, in elapsed time and in the processor time of this
// thread (which a loaded machine disturbs less).
struct CBest
{
    double wall = 1e300;
    double cpu = 1e300;
};

template <typename F>
CBest BestSeconds(int runs, F&& run, CBest best = {})
{
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        run();
        best.cpu = std::min(best.cpu, ThreadSeconds() - cpuStart);
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    const int boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.pbn"));
    if (!WriteGeneratedDocument(source, boards)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    auto doc = std::make_unique<CQuorvelDoc>();
    if (!doc->OnOpenDocument(source) || doc->GetGameCount() != boards) {
        std::fprintf(stderr, "cannot open the generated document\n");
        return 1;
    }
    CQuorvelView view(*doc);
    view.OnInitialUpdate();
    view.m_htmlCommands = MakeHtmlCommands([](const QString&) {});

    // One board, its four formats rendered as a copy puts them on the clipboard.
    qsizetype bytes = 0;
    const CBest one = BestSeconds(10, [&] {
        doc->GetGame(boards / 2)->m_measured[1].m_bValid = 0;
        std::unique_ptr<CQVDataSource> data = doc->CreateDataSource({doc->GetGame(boards / 2)}, true);
        data->RenderAll();
        bytes = 0;
        for (const QString& format : data->formats())
            bytes += data->data(format).size();
    });
    std::printf("CreateDataSource, one board, 4 formats: %.1f ms, processor %.1f ms (%lld bytes); target <= 50 ms: %s\n",
                one.wall * 1000, one.cpu * 1000, (long long)bytes, one.wall <= 0.05 ? "met" : "MISSED");
    // Where the time goes: each format rendered alone, as a drop target
    // asks for it.
    {
        std::unique_ptr<CQVDataSource> data = doc->CreateDataSource({doc->GetGame(boards / 2)}, true);
        for (const QString& format : data->formats()) {
            const CBest seconds = BestSeconds(5, [&] {
                doc->GetGame(boards / 2)->m_measured[1].m_bValid = 0;
                std::unique_ptr<CQVDataSource> fresh = doc->CreateDataSource({doc->GetGame(boards / 2)}, true);
                (void)fresh->data(format);
            });
            std::printf("  %-10s %.1f ms, processor %.1f ms\n", qPrintable(format), seconds.wall * 1000,
                        seconds.cpu * 1000);
        }
    }

    // Every board on the clipboard, then pasted into a new document, against
    // opening the clipboard's PBN text as a file.
    std::vector<CPBNGame*> all;
    for (int i = 0; i < boards; ++i)
        all.push_back(doc->GetGame(i));
    if (!doc->CopyBoardsToClipboard(all)) {
        std::fprintf(stderr, "copy failed\n");
        return 1;
    }
    const QByteArray pbn = QGuiApplication::clipboard()->mimeData()->data(QString::fromUtf16(kPbnMimeType));
    const QString copied = dir.filePath(QStringLiteral("copied.pbn"));
    {
        QFile file(copied);
        if (!file.open(QIODevice::WriteOnly) || file.write(pbn) != pbn.size())
            return 1;
    }
    CBest paste;
    CBest open;
    int pasted = 0;
    int opened = 0;
    // Interleaved, so that both see the same machine load.
    for (int run = 0; run < 9; ++run) {
        paste = BestSeconds(
            1,
            [&] {
                CQuorvelDoc target;
                target.OnNewDocument();
                target.OnBoardPaste();
                pasted = target.GetGameCount();
            },
            paste);
        open = BestSeconds(
            1,
            [&] {
                CQuorvelDoc target;
                target.OnOpenDocument(copied);
                opened = target.GetGameCount();
            },
            open);
    }
    std::printf("Board Paste of %d boards: %.1f ms; opening the text as a file (%d boards): %.1f ms; ratio %.2f "
                "(processor time: %.1f and %.1f ms, ratio %.2f); target <= 1.3: %s\n",
                pasted, paste.wall * 1000, opened, open.wall * 1000, paste.wall / open.wall, paste.cpu * 1000,
                open.cpu * 1000, paste.cpu / open.cpu, paste.wall / open.wall <= 1.3 ? "met" : "MISSED");
    return pasted == boards && opened == boards ? 0 : 1;
}
