// Boards on the clipboard, over a generated 1,000-board document:
// - CreateDataSource of one board with its four formats rendered (target:
//   at most 50 ms);
// - Board Paste of all 1,000 boards against opening the same PBN text as a
//   file (target: at most 1.3).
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

template <typename F>
double BestSeconds(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
    const double one = BestSeconds(10, [&] {
        doc->GetGame(boards / 2)->m_measured[1].m_bValid = 0;
        std::unique_ptr<CQVDataSource> data = doc->CreateDataSource({doc->GetGame(boards / 2)}, true);
        data->RenderAll();
        bytes = 0;
        for (const QString& format : data->formats())
            bytes += data->data(format).size();
    });
    std::printf("CreateDataSource, one board, 4 formats: %.1f ms (%lld bytes)\n", one * 1000, (long long)bytes);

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
    double paste = 1e300;
    double open = 1e300;
    int pasted = 0;
    int opened = 0;
    // Interleaved, so that both see the same machine load.
    for (int run = 0; run < 5; ++run) {
        paste = std::min(paste, BestSeconds(1, [&] {
            CQuorvelDoc target;
            target.OnNewDocument();
            target.OnBoardPaste();
            pasted = target.GetGameCount();
        }));
        open = std::min(open, BestSeconds(1, [&] {
            CQuorvelDoc target;
            target.OnOpenDocument(copied);
            opened = target.GetGameCount();
        }));
    }
    std::printf("Board Paste of %d boards: %.1f ms; opening the text as a file (%d boards): %.1f ms; ratio %.2f\n",
                pasted, paste * 1000, opened, open * 1000, paste / open);
    return pasted == boards && opened == boards ? 0 : 1;
}
