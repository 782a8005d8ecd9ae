// Text dragged over the board view of the main window: one drag-move step
// (the hit test, the character under the point, the drop caret moved and
// the page repainted where it changed) over a grid of points of the window,
// at 1,000 boards, against a plain mouse move over the same points in the
// same run. Target: the median of the steps that moved the caret <= 5 ms.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: dragdrop_bench [boards...] (default 1000).

#include "BenchMainWindow.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times one event sent to the viewport and what it leaves to paint.
double TimeStep(QWidget* viewport, QEvent& event)
{
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(viewport, &event);
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("dragdrop_bench");
    const std::vector<int> sizes = BoardCounts(argc, argv, {1000});
    std::printf("%-8s %8s %16s %16s %16s %8s\n", "boards", "steps", "drag-over ms", "worst ms", "mouse-move ms",
                "ratio");
    bool met = true;
    for (int boards : sizes) {
        const QString path = desktop.FilePath(QStringLiteral("bench-%1.pbn").arg(boards));
        if (!WriteGeneratedDocument(path, boards))
            return 1;
        CPaintWatch watch;
        CQuorvelApp app;
        if (!StartMainWindow(app, path, watch))
            return 1;
        QWidget* viewport = app.GetViewWidget()->viewport();
        // A grid over the window, row by row, as a drag sweeps it.
        std::vector<QPoint> points;
        const QSize size = viewport->size();
        for (int y = 20; y < size.height() - 20; y += 12) {
            for (int x = 20; x < size.width() - 20; x += 24)
                points.push_back(QPoint(x, y));
        }
        QMimeData data;
        data.setText(QStringLiteral("dragged words"));
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(points.front(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        const int paintsBefore = watch.m_nPaints;
        // Every step, and those that moved the drop caret and so painted.
        std::vector<double> steps;
        std::vector<double> caretSteps;
        steps.reserve(points.size());
        for (const QPoint& point : points) {
            QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
            const int before = watch.m_nPaints;
            steps.push_back(TimeStep(viewport, move));
            if (watch.m_nPaints > before)
                caretSteps.push_back(steps.back());
        }
        const int paints = watch.m_nPaints - paintsBefore;
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        QCoreApplication::processEvents();

        // The reference: the mouse moved over the same points, no button held.
        std::vector<double> moves;
        moves.reserve(points.size());
        for (const QPoint& point : points) {
            QMouseEvent move(QEvent::MouseMove, QPointF(point), viewport->mapToGlobal(QPointF(point)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            moves.push_back(TimeStep(viewport, move));
        }

        const double reference = Median(moves);
        std::printf("%-8d %8zu %16.3f %16.3f %16.3f %8.2f\n", boards, steps.size(), Median(steps),
                    *std::max_element(steps.begin(), steps.end()), reference,
                    reference > 0 ? Median(steps) / reference : 0.0);
        // The target holds for the steps that repainted the caret.
        const double median = Median(caretSteps);
        const double worst = caretSteps.empty() ? 0 : *std::max_element(caretSteps.begin(), caretSteps.end());
        std::printf("%-8s %8zu %16.3f %16.3f %16s %8.2f   (steps that moved the drop caret, %d paints)\n", "",
                    caretSteps.size(), median, worst, "", reference > 0 ? median / reference : 0.0, paints);
        if (paints == 0) {
            std::fprintf(stderr, "the drag passed over no commentary\n");
            met = false;
        }
        if (median > 5.0)
            met = false;
        std::printf("drag-over step at %d boards: now %.3f ms, target <= 5 ms: %s\n", boards, median,
                    median <= 5.0 ? "met" : "MISSED");
        app.GetDocument()->SetModifiedFlag(false);
        app.ExitInstance();
    }
    return met ? 0 : 1;
}
