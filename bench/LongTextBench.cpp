// A long commentary in the board view, against a short one and against
// boards of the same bytes, measured in the same run:
//  - a key typed in the commentary after the deal, on its first page (at
//    most 2,000 characters in, the rest of the text after it), to its
//    paint, at 5 kB, 50 kB, 500 kB and 5 MB of commentary (target: 5 MB
//    within 2x of 5 kB);
//  - the first page of a document whose one board holds a 5 MB commentary
//    painted, from the open, against the first page of a document of about
//    5 MB of boards (target: within 1.5x).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: longtext_bench [commentary bytes ...] (default 5000 50000 500000 5000000)

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "view/TextLayoutState.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A document open in a shown view, from the open to its first page painted.
struct CShownDocument
{
    CQuorvelDoc doc;
    std::unique_ptr<CEditingView> view;
    std::unique_ptr<CViewWidget> widget;
    CPaintWatch watch;
    double firstPageSeconds = 0;

    bool Open(const QString& path)
    {
        QElapsedTimer timer;
        timer.start();
        if (!doc.OnOpenDocument(path) || doc.GetGameCount() < 1)
            return false;
        view = std::make_unique<CEditingView>(doc);
        widget = std::make_unique<CViewWidget>(*view);
        widget->resize(900, 1000);
        widget->viewport()->installEventFilter(&watch);
        widget->show();
        view->OnInitialUpdate();
        doc.SetCurrentBoard(0, SCB_NAVIGATE);
        view->OnUpdate(nullptr, 0, 0);
        if (watch.m_nPaints == 0 && !WaitForPaint(watch, 0))
            return false;
        firstPageSeconds = timer.nsecsElapsed() / 1e9;
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return true;
    }
    ~CShownDocument()
    {
        if (widget)
            widget->viewport()->removeEventFilter(&watch);
    }
};

// The median time of a key typed in the longest commentary
// of the current board, to its paint, in milliseconds.
double KeyInMiddle(CShownDocument& shown, int keys)
{
    CEditingView& view = *shown.view;
    int section = -1;
    qsizetype longest = -1;
    for (const int s : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY,
                        SECTION_FINAL_COMMENTARY}) {
        CTextLayout* layout = view.GetCommentary(s, -1);
        if (layout && layout->m_strText.size() > longest) {
            longest = layout->m_strText.size();
            section = s;
        }
    }
    shown.widget->setFocus();
    view.OnSetFocus();
    std::int64_t clock = 0;
    view.m_clock = [&clock] { return clock; };
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        CTextLayout* layout = view.GetCommentary(section, -1);
        // Within the first page (the page shows the text's start only), with
        // nearly all of a long text after the caret.
        const int at = static_cast<int>(std::min<std::size_t>(CTextLayoutState::Of(*layout).m_chars.size() / 2, 2000));
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = selection.m_nCaret = selection.m_nOrigin = at;
        view.SelectText(selection, CEditingView::UNHIDE_NONE);
        QApplication::processEvents();
        clock += 10;   // each key its own undo step, as after a pause
        const double time = MillisecondsToPaint(shown.watch, [&] { QTest::keyClick(shown.widget.get(), Qt::Key_X); });
        if (time < 0) {
            std::fprintf(stderr, "a typed key painted nothing\n");
            std::exit(1);
        }
        times.push_back(time);
    }
    return Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("longtext_bench");
    std::vector<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {5'000, 50'000, 500'000, 5'000'000};
    CBenchHost host;

    std::vector<double> keys;
    double firstPage = 0;
    qint64 firstPageBytes = 0;
    for (const qint64 size : sizes) {
        const QString path = desktop.FilePath(QStringLiteral("long%1.pbn").arg(size));
        const QByteArray text = GenerateLongCommentary(size, 7);
        if (!WriteFile(path, text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        CShownDocument shown;
        if (!shown.Open(path)) {
            std::fprintf(stderr, "cannot show %s\n", qPrintable(path));
            return 1;
        }
        const int count = size >= 1'000'000 ? 7 : 21;
        keys.push_back(KeyInMiddle(shown, count));
        std::printf("commentary %8lld bytes: first page %7.3f s, key on the first page to painted %8.2f ms\n",
                    static_cast<long long>(size), shown.firstPageSeconds, keys.back());
        std::fflush(stdout);
        firstPage = shown.firstPageSeconds;
        firstPageBytes = text.size();
    }

    // Boards of about the bytes of the last document.
    const QByteArray one = GenerateDocument(100, 20240601u + 100);
    const int boards = std::max<qint64>(1, firstPageBytes * 100 / one.size());
    const QString boardsPath = desktop.FilePath(QStringLiteral("boards.pbn"));
    double boardBytes = 0;
    if (!WriteGeneratedDocument(boardsPath, boards, &boardBytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(boardsPath));
        return 1;
    }
    CShownDocument shownBoards;
    if (!shownBoards.Open(boardsPath)) {
        std::fprintf(stderr, "cannot show %s\n", qPrintable(boardsPath));
        return 1;
    }
    const double boardsPage = shownBoards.firstPageSeconds;
    std::printf("%d boards, %.0f bytes: first page %7.3f s\n", boards, boardBytes, boardsPage);

    const double keyRatio = keys.front() > 0 ? keys.back() / keys.front() : 0;
    const double pageRatio = boardsPage > 0 ? firstPage / boardsPage : 0;
    std::printf("key, %lld bytes against %lld bytes: ratio %6.2f  target <= 2     %s\n",
                static_cast<long long>(sizes.back()), static_cast<long long>(sizes.front()), keyRatio,
                Met(keyRatio <= 2));
    std::printf("first page, one long commentary against boards of its bytes: ratio %6.2f  target <= 1.5  %s\n",
                pageRatio, Met(pageRatio <= 1.5));
    std::printf("beeps: %d\n", host.beeps);
    return 0;
}
