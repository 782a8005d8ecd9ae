// Pagination of generated documents in the flowing styles 9 and 60, on one
// core, against reading the same file in the same run:
// - cold (every board measured) against OnOpenDocument of the file;
// - the first pagination after opening the file (its text layouts made
//   anew, not kept from an earlier pagination) against the same reading;
// - again with every measurement valid, against cold;
// - after one board's edit, against that board's MeasureGame plus the
//   all-valid pass;
// - per board at 10,000 boards against 1,000 (no quadratic lookups).
// Target: style 9's cold pagination within 3 times the reading of the file.
// Times are processor time.
// With --scores every board also has a 30-row score table from three
// sections (the score-table document of the split benchmark).
// Usage: pagination_bench [--scores] [--layout n] [boards...] (default 1000
// 10000, styles 9 and 60; --layout picks a style, Qt takes --style).
//        pagination_bench --adding n [--layout n]: n boards added one by one
// after the first (default styles 1, 9, 18 and 60), the last 1,000 against the first.

#include "BenchGenerator.h"
#include "ScoreTableDocument.h"

#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "model/MeasuredSizes.h"
#include "model/PBNGame.h"
#include "platform/Reporter.h"
#include "view/DrawText.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <vector>

namespace {

// The process's processor time: on a shared machine it leaves out the time
// spent waiting for a core.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double Seconds(F&& run)
{
    const double start = CpuSeconds();
    run();
    return CpuSeconds() - start;
}

template <typename F>
double Best(int runs, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(run));
    return best;
}

struct CRow
{
    int boards;
    int style;
    double open;
    double cold;
    double first;
    double valid;
    double edit;
    double measureOne;
    int pages;
};

CRow RunOne(const QString& path, int boards, int style)
{
    CRow row{boards, style, 0, 0, 0, 0, 0, 0, 0};
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    std::unique_ptr<CQuorvelDoc> doc;
    // Only the reading is timed: the document read before is freed and the
    // new one made outside the timing. A first, untimed reading lets every
    // timed one find the process's heap grown, as the second style's do.
    doc = std::make_unique<CQuorvelDoc>();
    doc->OnOpenDocument(path);
    row.open = 1e300;
    for (int run = 0; run < 5; ++run) {
        doc.reset();
        doc = std::make_unique<CQuorvelDoc>();
        const double t = Seconds([&] {
            if (!doc->OnOpenDocument(path) || doc->GetGameCount() != boards)
                std::fprintf(stderr, "reading failed\n");
        });
        row.open = std::min(row.open, t);
    }
    doc->m_nLayoutKind = style;
    CQuorvelView view(*doc);
    // The first pagination makes every board's text layouts; the cold ones
    // after it measure every board again with those layouts kept.
    row.first = Seconds([&] {
        doc->ClearCachedLayoutSizes();
        view.Paginate();
    });
    row.cold = Best(3, [&] {
        doc->ClearCachedLayoutSizes();
        view.Paginate();
    });
    row.pages = static_cast<int>(view.GetPageList().m_pages.size());
    row.valid = Best(20, [&] { view.Paginate(); });
    const int edited = boards / 2;
    CPBNGame& game = *doc->GetGame(edited);
    row.edit = Best(20, [&] {
        DropMeasuredSizes(game);
        view.Paginate();
    });
    row.measureOne = Best(20, [&] { view.MeasureGame(game, CDrawText::RENDER_PRINTER, edited); });
    return row;
}

// Boards added one by one after the first board, as Generate Random Boards
// with Show each board adds them: the new board's tags, the values in force
// on it that its heading and label show, pagination and the board's page.
// Prints the time of the first and the last 1,000 boards; met when the last
// take at most twice the first (nothing grows with the document).
bool RunAdding(const QString& path, int count, int style)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() < 1)
        return false;
    doc.m_nLayoutKind = style;
    CQuorvelView view(doc);
    view.Paginate();
    const QString deal = doc.GetGame(0)->GetTagValue(TAG_DEAL);
    std::vector<double> stamps;
    stamps.reserve(std::size_t(count) + 1);
    qsizetype sink = 0;
    stamps.push_back(CpuSeconds());
    for (int i = 0; i < count; ++i) {
        int at = 1 + i;
        CPBNGame* game = doc.NewGame(&at);
        game->SetTagValue(TAG_BOARD, QString::number(i + 2), true);
        game->SetTagValue(TAG_DEALER, QStringLiteral("N"), true);
        game->SetTagValue(TAG_VULNERABLE, QStringLiteral("None"), true);
        game->SetTagValue(TAG_DEAL, deal, true);
        const int index = at - 1;
        for (int tag : {TAG_EVENT, TAG_SITE, TAG_DATE, TAG_BOARD, TAG_WEST, TAG_NORTH, TAG_EAST, TAG_SOUTH})
            sink += doc.GetTagValue(tag, index).size();
        view.Paginate();
        sink += view.FindPage(index);
        stamps.push_back(CpuSeconds());
    }
    const std::size_t n = stamps.size() - 1;
    const std::size_t block = std::min<std::size_t>(1000, n);
    const double first = stamps[block] - stamps[0];
    const double last = stamps[n] - stamps[n - block];
    std::printf("%8d %5d %10.3f %14.4f %14.4f %8.2f %8s   (%lld)\n", count, style, stamps[n] - stamps[0], first, last,
                last / first, last <= 2 * first ? "met" : "MISSED", static_cast<long long>(sink % 10));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);

    CEngines engines;
    ScopedEngineServices enginesScope(engines);
    bool scores = false;
    int adding = 0;
    std::vector<int> sizes;
    std::vector<int> styles;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scores") == 0)
            scores = true;
        else if (std::strcmp(argv[i], "--adding") == 0 && i + 1 < argc)
            adding = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc)
            styles.push_back(std::atoi(argv[++i]));
        else
            sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (sizes.empty())
        sizes = {1000, 10000};
    const bool stylesGiven = !styles.empty();
    if (!stylesGiven)
        styles = {9, 60};

    QTemporaryDir dir;
    if (adding > 0) {
        const QString path = dir.filePath(QStringLiteral("adding.pbn"));
        if (!WriteGeneratedDocument(path, 4))
            return 2;
        if (!stylesGiven)
            styles = {1, 9, 18, 60};
        std::printf("Boards added one by one after the first\n%8s %5s %10s %14s %14s %8s %8s\n", "boards", "style",
                    "total s", "first 1,000 s", "last 1,000 s", "ratio", "<= 2x");
        for (int style : styles) {
            if (!RunAdding(path, adding, style))
                return 2;
        }
        return 0;
    }
    std::vector<CRow> verdicts;
    std::printf("%8s %5s %6s %10s %10s %10s %10s %10s | %8s %8s %8s %10s\n", "boards", "style", "pages", "open s",
                "cold s", "valid s", "edit s", "measure1 s", "cold/open", "valid/cold", "edit/(m+v)", "us/board");
    for (int boards : sizes) {
        const QString path = dir.filePath(QStringLiteral("bench%1.pbn").arg(boards));
        if (scores) {
            if (!WriteScoreTableDocument(path, boards, 3, 3))
                return 2;
        } else if (!WriteGeneratedDocument(path, boards)) {
            return 2;
        }
        for (int style : styles) {
            const CRow r = RunOne(path, boards, style);
            std::printf("%8d %5d %6d %10.4f %10.4f %10.6f %10.6f %10.6f | %8.2f %8.4f %8.2f %10.1f\n", r.boards,
                        r.style, r.pages, r.open, r.cold, r.valid, r.edit, r.measureOne, r.cold / r.open,
                        r.valid / r.cold, r.edit / (r.measureOne + r.valid), r.cold / r.boards * 1e6);
            std::fflush(stdout);
            if (style == 9)
                verdicts.push_back(r);
        }
    }
    // Style 9's cold pagination within 3 times the reading of the file.
    bool allMet = true;
    for (const CRow& r : verdicts) {
        const bool met = r.cold / r.open <= 3.0;
        allMet = allMet && met;
        std::printf("style 9, %6d boards: cold pagination / opening the file  now %.2f  target <= 3.00  %s\n",
                    r.boards, r.cold / r.open, met ? "met" : "MISSED");
    }
    for (const CRow& r : verdicts)
        std::printf("style 9, %6d boards: first pagination after opening / opening the file  %.2f  (%.4f s)\n",
                    r.boards, r.first / r.open, r.first);
    return allMet ? 0 : 1;
}
