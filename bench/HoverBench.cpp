// The board view's hover popup over a document of 1,000 boards, as a user
// meets it: the pointer moves onto a hand and the hand's evaluation shows
// beside it. Each move goes to the view's window as a mouse-move event and
// is timed until the popup stands shown with its text. Target: median
// <= 50 ms. The reference, measured in the same run, is a move onto the
// page's empty margin (the same hit test, nothing to show).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: hover_bench [boards] (default 1000)

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "editing/HoverPopup.h"
#include "platform/Reporter.h"
#include "view/BVObject.h"

#include <QtGui/QMouseEvent>

#include <cstdio>

namespace {

// A point where the hit test finds a hand of the current board, and its seat.
bool FindHandPoint(CEditingView& view, CViewWidget& widget, int seat, QPoint& client)
{
    const CQuorvelViewTypes::CBoardData* data = view.GetBoardData();
    if (!data)
        return false;
    std::vector<const CBVObject*> stack{&data->m_root};
    const CPoint scroll = widget.GetScrollPosition();
    while (!stack.empty()) {
        const CBVObject* object = stack.back();
        stack.pop_back();
        if (object->m_nId == CBVObject::ID_HAND && object->GetIndexInParent() == seat) {
            const CRect& r = object->m_rect;
            for (int y = r.top + 1; y < r.bottom; y += 2) {
                for (int x = r.left + 1; x < r.right; x += 2) {
                    CEditingView::CHitInfo hit;
                    client = QPoint(x - scroll.x, y - scroll.y);
                    const int kind = view.HitTest(hit, client.x(), client.y());
                    if (kind == CBVObject::ID_HAND || kind == CBVObject::ID_CARD)
                        return true;
                }
            }
        }
        for (int i = 0; i < object->GetChildCount(); ++i)
            stack.push_back(&object->GetChild(i));
    }
    return false;
}

void Move(QWidget& viewport, const QPoint& point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(viewport.mapToGlobal(point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewport, &move);
}

} // namespace

int main(int argc, char** argv)
{
    CBenchDesktop desktop("hover_bench");
    const int boards = BoardCounts(argc, argv, {1000}).front();
    CQuietReporter reporter;
    const ScopedReporter reporterScope(reporter);
    const QString path = desktop.FilePath(QStringLiteral("hover.pbn"));
    if (!WriteGeneratedDocument(path, boards)) {
        std::fprintf(stderr, "cannot write the document\n");
        return 1;
    }
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
        std::fprintf(stderr, "cannot open the document\n");
        return 1;
    }
    doc.m_nLayoutKind = 1;
    doc.SetCurrentBoard(boards / 2, SCB_SELECT);
    CEditingView view(doc);
    CViewWidget widget(view);
    widget.resize(900, 1000);
    widget.show();
    view.OnInitialUpdate();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        widget.viewport()->grab();
    }

    QPoint north, south;
    if (!FindHandPoint(view, widget, 0, north) || !FindHandPoint(view, widget, 2, south)) {
        std::fprintf(stderr, "no hand on the page\n");
        return 1;
    }
    const QPoint margin(2, 2);
    QWidget& viewport = *widget.viewport();
    std::vector<double> hands, empty;
    for (int step = 0; step < 400; ++step) {
        const QPoint& hand = step % 2 ? south : north;
        QElapsedTimer timer;
        timer.start();
        Move(viewport, hand);
        if (!view.IsHoverPopupShown() || view.GetHoverPopup().GetText().isEmpty()) {
            std::fprintf(stderr, "no popup over the hand\n");
            return 1;
        }
        hands.push_back(timer.nsecsElapsed() / 1e6);
        // Off the hands the popup goes; this move is the reference.
        timer.restart();
        Move(viewport, margin);
        empty.push_back(timer.nsecsElapsed() / 1e6);
        if (view.IsHoverPopupShown()) {
            std::fprintf(stderr, "the popup stayed over the margin\n");
            return 1;
        }
        QCoreApplication::processEvents();
    }
    const double now = Median(hands);
    const double reference = Median(empty);
    const double target = 50.0;
    std::printf("boards: %d\n", boards);
    std::printf("move onto a hand to its popup shown: median %.3f ms (target <= %.0f ms): %s\n", now, target,
                now <= target ? "met" : "NOT met");
    std::printf("reference, a move onto the empty margin: median %.3f ms; ratio %.1fx\n", reference,
                reference > 0 ? now / reference : 0.0);
    return now <= target ? 0 : 2;
}
