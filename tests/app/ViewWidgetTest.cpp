// The view's widget: what it shows is the view's own painting, at the scroll
// position, at any device-pixel ratio; scrolling, the wheel, resizing,
// cursors, timers and DebugPaint's flash.

#include "ActivateWindow.h"
#include "AppTestSupport.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "view/ViewDocumentHost.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/BVObject.h"
#include "model/TextLayout.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

namespace {

class CCountingHost : public CDocumentHost
{
public:
    void ScheduleRecoverySave() override { ++recoverySchedules; }
    int recoverySchedules = 0;

private:
    ScopedDocumentHost m_scope{*this};
};

// Runs the event loop for a while.
void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage Grab(CViewWidget& widget)
{
    return widget.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels that are neither the page's white nor the
// workspace around it (a light grey) in an image: the ink.
QRect InkBounds(const QImage& image, double scale = 1.0)
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qGray(p) > 160)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(int(left / scale), int(top / scale)), QPoint(int(right / scale), int(bottom / scale)));
}

class ViewWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
        widget.resize(520, 420);
        widget.show();
        view.OnInitialUpdate();
        Settle();
    }

    // Paints until the scroll bars stop changing the client area.
    void Settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            Grab(widget);
        }
    }

    // The view's own painting of the client area at the scroll position.
    QImage Reference(QSize size, CPoint scroll, qreal ratio = 1.0)
    {
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.translate(-scroll.x, -scroll.y);
        {
            const std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, view.m_nScreenDpiX, view.m_nScreenDpiY);
            view.OnPaint(*dc, CRect{0, 0, size.width(), size.height()});
        }
        painter.end();
        return image;
    }

    CCountingHost host;
    CQuorvelDoc doc;
    CQuorvelView view{doc};
    CViewWidget widget{view};
};

// The board editor, recorded instead of shown.
class CEditorHost : public CViewDocumentHost
{
public:
    bool RunBoardEditor(CQuorvelDoc&, CPBNGame*) override
    {
        ++editorRuns;
        return false;
    }
    int editorRuns = 0;

private:
    ScopedDocumentHost m_scope{*this};
};

// A point of the window over a part of a slot's board: its kind where the
// view's hit test says so; null when none.
QPoint FindPart(CEditingView& view, CViewWidget& widget, int slot, int kind)
{
    const CRect area = view.GetScreenLayout().GetSlotData(slot)->m_root.m_rect;
    const CPoint scroll = widget.GetScrollPosition();
    const QRect client = widget.viewport()->rect();
    for (int y = area.top; y < area.bottom; y += 2) {
        for (int x = area.left; x < area.right; x += 2) {
            const QPoint at(x - scroll.x, y - scroll.y);
            CEditingView::CHitInfo hit;
            if (client.contains(at) && view.HitTest(hit, at.x(), at.y()) == kind && hit.m_nSlot == slot)
                return at;
        }
    }
    return QPoint();
}

} // namespace

// The mouse reaches the editing view: a click on another board makes it
// current, the next click on its event opens the board editor.
TEST(ViewWidgetMouse, AClickOnAnotherBoardMakesItCurrentThenActs)
{
    CEditorHost host;
    CQuorvelDoc doc;
    CEditingView view(doc);
    CViewWidget widget(view);
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
    doc.m_nLayoutKind = 4;
    widget.resize(1000, 1200);
    widget.show();
    view.OnInitialUpdate();
    QApplication::processEvents();
    ASSERT_EQ(doc.m_nCurGame, 0);
    ASSERT_GE(view.GetScreenLayout().GetSlotCount(), 2);

    const QPoint other = FindPart(view, widget, 1, 0);
    ASSERT_FALSE(other.isNull());
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(doc.m_nCurGame, view.GetScreenLayout().GetSlotBoard(1));
    EXPECT_EQ(host.editorRuns, 0);
    QApplication::processEvents();
    const QPoint event = FindPart(view, widget, 1, 0);
    ASSERT_FALSE(event.isNull());
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, event);
    EXPECT_EQ(host.editorRuns, 1);
    EXPECT_EQ(doc.m_nCurGame, view.GetScreenLayout().GetSlotBoard(1));
}

// Counts a window's paints and the area they covered.
class CPaintLog : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted = painted.united(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }
    int paints = 0;
    QRect painted;
};

// A view over a real file with the caret put into its final commentary by
// a click, as a user does.
class ViewWidgetCaret : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
        widget.resize(800, 1000);
        Activate(widget);
        view.OnInitialUpdate();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            Grab(widget);
        }
        const CBVObject& section = view.GetSectionObject(SECTION_FINAL_COMMENTARY);
        ASSERT_FALSE(section.m_rect.IsEmpty());
        const CPoint scroll = widget.GetScrollPosition();
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, {},
                          QPoint(section.m_rect.left + 2 - scroll.x, section.m_rect.top + 3 - scroll.y));
        Wait(100);
        ASSERT_TRUE(widget.hasFocus());
        ASSERT_TRUE(widget.IsCaretShown());
    }

    // The time between blinks.
    static int BlinkTime()
    {
        return QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500;
    }

    // What the window shows of an area of the viewport: the pixels the
    // platform holds for it, as painted, not painted anew.
    QImage Shown(const QRect& area)
    {
        const QPoint at = widget.viewport()->mapTo(&widget, area.topLeft());
        return widget.screen()
            ->grabWindow(widget.winId(), at.x(), at.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The view's own painting of an area of the viewport.
    QImage Page(const QRect& area)
    {
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        widget.PaintView(painter, area);
        painter.end();
        return image;
    }

    CCountingHost host;
    CQuorvelDoc doc;
    CEditingView view{doc};
    CViewWidget widget{view};
};

// A caret blinking in a commentary repaints its own rectangle at each blink
// and nothing else: a paint that shows the caret does not ask for the next.
TEST_F(ViewWidgetCaret, AShownCaretPaintsOnlyItsBlinks)
{
    CPaintLog log;
    widget.viewport()->installEventFilter(&log);
    Wait(BlinkTime() * 3 + BlinkTime() / 2);
    widget.viewport()->removeEventFilter(&log);
    // Three blinks, give or take one; each only the caret.
    EXPECT_GE(log.paints, 2);
    EXPECT_LE(log.paints, 4);
    EXPECT_TRUE(widget.GetCaretRect().contains(log.painted)) << log.painted.width() << "x" << log.painted.height();
}

// A blink shows the page under the caret as it was and the caret inverted
// over it, without the view painting the page again: the view draws the
// page under the caret once for the place it stands, not at every blink.
TEST_F(ViewWidgetCaret, ABlinkShowsThePageUnderTheCaretWithoutTheViewPainting)
{
    const QRect caret = widget.GetCaretRect();
    const QImage page = Page(caret);
    QImage inverted = page;
    inverted.invertPixels();

    CPaintLog log;
    widget.viewport()->installEventFilter(&log);
    const int viewPaints = widget.ViewPaintCount();
    int seen = 0, on = 0, off = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < BlinkTime() * 4 + BlinkTime() / 2) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (log.paints == seen)
            continue;
        seen = log.paints;
        const QImage shown = Shown(caret);
        if (shown == page)
            ++off;
        else if (shown == inverted)
            ++on;
        else
            ADD_FAILURE() << "blink " << seen << " shows neither the page nor the caret over it";
    }
    widget.viewport()->removeEventFilter(&log);
    EXPECT_GE(on, 1);
    EXPECT_GE(off, 1);
    EXPECT_EQ(widget.GetCaretRect(), caret);
    // The page under the caret drawn once at most, for four blinks.
    EXPECT_LE(widget.ViewPaintCount() - viewPaints, 1);
}

TEST_F(ViewWidget, ShowsTheViewsPaintingAtEveryScrollPosition)
{
    ASSERT_GT(widget.GetScrollTotal().cy, widget.viewport()->height()) << "the page is taller than the window";
    const QSize size = widget.viewport()->size();
    const CPoint positions[] = {{0, 0}, {0, 150}, {37, 311}};
    // The whole page once, unscrolled, as the view paints it.
    const CSize total = widget.GetScrollTotal();
    const QImage page = Reference(QSize(std::max(total.cx, size.width()), std::max(total.cy, size.height())), {0, 0});
    for (const CPoint& position : positions) {
        widget.ScrollToPosition(position);
        const CPoint scroll = widget.GetScrollPosition();
        const QImage shown = Grab(widget);
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(shown, Reference(size, scroll)) << scroll.x << "," << scroll.y;
        // The window shows the part of the page at its scroll position.
        EXPECT_EQ(shown, page.copy(scroll.x, scroll.y, size.width(), size.height())) << scroll.x << "," << scroll.y;
        EXPECT_FALSE(InkBounds(shown).isEmpty());
    }
}

TEST_F(ViewWidget, AtPixelRatioTwoTheInkLiesAsAtOneAndIsSharper)
{
    const QSize size = widget.viewport()->size();
    const QImage one = Grab(widget);
    QImage two(size * 2, QImage::Format_RGB32);
    two.setDevicePixelRatio(2);
    two.fill(Qt::magenta);
    widget.viewport()->render(&two);
    const QRect inkOne = InkBounds(one);
    const QRect inkTwo = InkBounds(two, 2.0);
    ASSERT_FALSE(inkOne.isEmpty());
    EXPECT_LE(std::abs(inkOne.left() - inkTwo.left()), 1);
    EXPECT_LE(std::abs(inkOne.top() - inkTwo.top()), 1);
    EXPECT_LE(std::abs(inkOne.right() - inkTwo.right()), 1);
    EXPECT_LE(std::abs(inkOne.bottom() - inkTwo.bottom()), 1);
    // Drawn at the finer resolution, not the coarse picture enlarged: many
    // 2x2 blocks are not one colour.
    int mixed = 0;
    for (int y = 0; y + 1 < two.height(); y += 2)
        for (int x = 0; x + 1 < two.width(); x += 2) {
            const QRgb a = two.pixel(x, y);
            if (two.pixel(x + 1, y) != a || two.pixel(x, y + 1) != a || two.pixel(x + 1, y + 1) != a)
                ++mixed;
        }
    EXPECT_GT(mixed, 200);
    // And it is the view's painting at that ratio.
    EXPECT_EQ(two, Reference(size, widget.GetScrollPosition(), 2.0));
}

TEST_F(ViewWidget, ScrollRectIntoView)
{
    const QSize client = widget.viewport()->size();
    struct CCase
    {
        const char* name;
        CPoint start;
        CRect rect;             // page coordinates
        CPoint expected;
        int notes;              // recovery saves armed
    };
    const int h = client.height();
    const CCase cases[] = {
        {"AlreadyShown", {0, 100}, {10, 120, 50, 140}, {0, 100}, 0},
        {"BelowTheWindow", {0, 0}, {10, h + 40, 50, h + 60}, {0, 60}, 1},
        {"AboveTheWindow", {0, 300}, {10, 100, 50, 140}, {0, 100}, 1},
        {"TallerThanTheWindowTopWins", {0, 0}, {10, 200, 50, 200 + 2 * h}, {0, 200}, 1},
    };
    for (const CCase& c : cases) {
        widget.ScrollToPosition(c.start);
        view.NoteScrollPosition();
        const int before = host.recoverySchedules;
        view.ScrollRectIntoView(c.rect);
        const CPoint now = widget.GetScrollPosition();
        EXPECT_EQ(now.y, c.expected.y) << c.name;
        EXPECT_EQ(now.x, c.expected.x) << c.name;
        EXPECT_EQ(host.recoverySchedules - before, c.notes) << c.name;
    }
}

TEST_F(ViewWidget, WheelScrollsAndNotesTheNewPosition)
{
    widget.ScrollToPosition({0, 0});
    view.NoteScrollPosition();
    const int before = host.recoverySchedules;
    const QPointF at(50, 50);
    QWheelEvent down(at, widget.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget.viewport(), &down);
    EXPECT_GT(widget.GetScrollPosition().y, 0);
    EXPECT_EQ(host.recoverySchedules, before + 1);
    // At the top, scrolling up moves nothing and notes nothing.
    widget.ScrollToPosition({0, 0});
    view.NoteScrollPosition();
    const int atTop = host.recoverySchedules;
    QWheelEvent up(at, widget.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget.viewport(), &up);
    EXPECT_EQ(widget.GetScrollPosition().y, 0);
    EXPECT_EQ(host.recoverySchedules, atTop);
}

TEST_F(ViewWidget, ResizingMakesTheLayoutAgainForTheNewClientArea)
{
    view.m_viewFlags |= VF_LAYOUT_VALID;
    view.m_viewFlags &= ~std::uint32_t(VF_RESIZED);
    // A shown widget is resized at once; the next paint lays out again.
    widget.resize(700, 300);
    EXPECT_TRUE(view.m_viewFlags & VF_RESIZED);
    EXPECT_FALSE(view.m_viewFlags & VF_LAYOUT_VALID);
    const CRect client = view.GetWindow().GetClientRect();
    EXPECT_EQ(client.Width(), widget.viewport()->width());
    EXPECT_EQ(client.Height(), widget.viewport()->height());
    Settle();
    EXPECT_EQ(Grab(widget), Reference(widget.viewport()->size(), widget.GetScrollPosition()));
}

TEST_F(ViewWidget, CursorsWaitCursorAndTimers)
{
    CViewWindow& window = view.GetWindow();
    // Seven cursors, each its own shape.
    std::vector<QCursor> shapes;
    for (int id = 0; id < CViewWindow::CURSOR_COUNT; ++id) {
        window.SetCursor(id);
        EXPECT_EQ(widget.GetCursorId(), id);
        shapes.push_back(widget.viewport()->cursor());
    }
    for (int a = 0; a < CViewWindow::CURSOR_COUNT; ++a)
        for (int b = a + 1; b < CViewWindow::CURSOR_COUNT; ++b) {
            const bool same = shapes[a].shape() == shapes[b].shape() && shapes[a].shape() != Qt::BitmapCursor;
            const bool samePixmap = shapes[a].shape() == Qt::BitmapCursor && shapes[b].shape() == Qt::BitmapCursor
                && shapes[a].pixmap().toImage() == shapes[b].pixmap().toImage();
            EXPECT_FALSE(same || samePixmap) << a << " " << b;
        }
    window.ShowMouseCursor(false);
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::BlankCursor);
    window.ShowMouseCursor(true);
    EXPECT_EQ(widget.viewport()->cursor().shape(), Qt::BitmapCursor);

    // Nested wait cursors end in order.
    window.BeginWaitCursor();
    window.BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.EndWaitCursor();
    window.EndWaitCursor();
    window.EndWaitCursor();     // one too many does nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Timers fire with their ids until killed.
    std::vector<int> fired;
    widget.m_onTimer = [&](int id) { fired.push_back(id); };
    window.SetTimer(1, 5);
    window.SetTimer(2, 5);
    Wait(60);
    window.KillTimer(1);
    EXPECT_FALSE(widget.IsTimerRunning(1));
    EXPECT_TRUE(widget.IsTimerRunning(2));
    window.KillTimer(2);
    EXPECT_GE(std::count(fired.begin(), fired.end(), 1), 2);
    EXPECT_GE(std::count(fired.begin(), fired.end(), 2), 2);
    const std::size_t after = fired.size();
    Wait(30);
    EXPECT_EQ(fired.size(), after);
}

TEST_F(ViewWidget, DebugPaintFlashesWithoutHoldingThePaintUp)
{
    const QImage normal = Grab(widget);
    view.m_viewFlags |= VF_DEBUG_PAINT;
    const QImage flashed = Grab(widget);
    // The painted area shows inverted, and the paint returned at once: the
    // flash is still on.
    ASSERT_FALSE(widget.GetDebugFlashRect().isEmpty());
    QImage inverted = normal;
    inverted.invertPixels();
    EXPECT_EQ(flashed, inverted);
    view.m_viewFlags &= ~std::uint32_t(VF_DEBUG_PAINT);
    Wait(2300);
    EXPECT_TRUE(widget.GetDebugFlashRect().isEmpty());
    EXPECT_EQ(Grab(widget), normal);
}

TEST_F(ViewWidget, TheViewOutlivesItsWidget)
{
    {
        CViewWidget second(view);
        EXPECT_EQ(&view.GetWindow(), &view.GetWindow());
    }
    // Without a widget the view has a window that shows nothing.
    EXPECT_FALSE(view.GetWindow().IsVisible());
    view.OnUpdate(nullptr, 0, 0);
}
