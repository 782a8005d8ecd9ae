// The All Boards window over a 10,000-board document (the seeded document
// of document_bench): the window made and its list filled and shown, then a
// sort by each column, ascending and descending, and back to document order.
// Target: each of them <= 0.3 s.
//
// Usage: allboards_bench [--boards n] [--runs n]

#include "BenchGenerator.h"

#include "app/dialogs/AllBoardsTool.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the times by value so that sorting leaves the caller's list alone. The worst run decides:
// 0.10, 0.20 and 0.35 s against 0.3 s give a median of 200 ms but MISSED. With an even count the
// median is the upper of the two middle values. The list must not be empty.
bool Report(const char* name, std::vector<double> seconds, double limit)
{
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const bool met = seconds.back() <= limit;
    std::printf("%-28s best %8.2f ms  median %8.2f ms  worst %8.2f ms  target <= %.0f ms  %s\n", name,
                seconds.front() * 1e3, median * 1e3, seconds.back() * 1e3, limit * 1e3, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the window is made on the offscreen platform, as
    // the other window benchmarks do, rather than aborting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test mode moves Qt's standard paths away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        // A missing option, or one without a value after it, gives the fallback. A value that is
        // no number or is below 1 becomes 1, so "--runs abc" means one run, not three. This keeps
        // the lists of times from being empty.
        return at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : fallback;
    };
    const int boards = option("--boards", 10000);
    const int runs = option("--runs", 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pbn"));
    double fileBytes = 0;
    if (!WriteGeneratedDocument(path, boards, &fileBytes))
        return 2;
    CStderrReporter reporter;
    ScopedReporter scope(reporter);
    CQuorvelDoc doc;
    // The count is compared as well, so that a document read only in part is not measured.
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
        std::fprintf(stderr, "reading failed\n");
        return 1;
    }
    std::printf("%d boards, %.1f MB file\n", boards, fileBytes / 1e6);
    bool allMet = true;

    // Opening: the frame, its list filled, shown and painted once.
    std::vector<double> open;
    std::unique_ptr<CQVFrameWnd> frame;
    for (int run = 0; run < runs; ++run) {
        // The previous frame is destroyed before the clock starts; otherwise the assignment below
        // would add its destruction to the time.
        frame.reset();
        const auto start = std::chrono::steady_clock::now();
        frame = std::make_unique<CQVFrameWnd>(doc);
        frame->show();
        // repaint() paints at once, so the painting falls inside the measured time, where update()
        // would only queue it.
        frame->Form().List().viewport()->repaint();
        QApplication::processEvents();
        open.push_back(Seconds(start));
    }
    // The &= does not short-circuit, so each later figure is still measured and printed after a
    // miss.
    allMet &= Report("open", open, 0.3);

    // The frame of the last opening run is used for the sorts; runs is at least 1, so there is
    // one.
    CAllBoardsFormView& form = frame->Form();
    for (int column = 0; column < AB_COLUMN_COUNT; ++column) {
        std::vector<double> ascending;
        std::vector<double> descending;
        for (int run = 0; run < runs; ++run) {
            // Going back to document order is not timed. It gives each pair of clicks the same
            // start: the first click on the column counts as ascending, the second as descending.
            form.OnCommand(CAllBoardsFormView::ID_DOCUMENT_ORDER);
            for (std::vector<double>* times : {&ascending, &descending}) {
                const auto start = std::chrono::steady_clock::now();
                form.OnColumnClick(column);
                form.List().viewport()->repaint();
                times->push_back(Seconds(start));
            }
        }
        const QByteArray title = QByteArray("sort ") + AllBoardsColumns()[static_cast<size_t>(column)].title;
        allMet &= Report((title + " ascending").constData(), ascending, 0.3);
        allMet &= Report((title + " descending").constData(), descending, 0.3);
    }
    std::vector<double> order;
    for (int run = 0; run < runs; ++run) {
        // Sorts by score first, outside the timing, so that the return to document order has rows
        // to move.
        form.OnColumnClick(AB_COL_SCORE);
        const auto start = std::chrono::steady_clock::now();
        form.OnCommand(CAllBoardsFormView::ID_DOCUMENT_ORDER);
        form.List().viewport()->repaint();
        order.push_back(Seconds(start));
    }
    allMet &= Report("in document order", order, 0.3);
    // Exit code 0 means each target was met and 1 that one was missed. A failed reading also gives
    // 1, and a document that could not be written gives 2.
    return allMet ? 0 : 1;
}
