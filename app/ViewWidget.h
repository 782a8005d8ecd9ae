#pragma once
// The window of the board view: a scroll area whose viewport the view paints
// with a QPainter at the screen's logical resolution, so that what it shows
// lies where layout put it at any device-pixel ratio and stays sharp. It
// gives the view its client area, scroll bars and wheel, invalidation, the
// caret, the focus, the seven cursors, the wait cursor and the view's
// timers; with the view's DebugPaint flag every painted area flashes
// inverted for two seconds, without holding up the program.

#include "view/Geometry.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractScrollArea>

#include <array>
#include <functional>
#include <map>
#include <memory>

class CEditingView;
class CQuorvelView;
class CViewWidgetWindow;
class QPainter;
class QTimer;

class CViewWidget : public QAbstractScrollArea
{
public:
    // Installs itself as the view's window; the view keeps a window without
    // a widget when this goes first.
    explicit CViewWidget(CQuorvelView& view, QWidget* parent = nullptr);
    ~CViewWidget() override;
    CViewWidget(const CViewWidget&) = delete;
    CViewWidget& operator=(const CViewWidget&) = delete;

    // The view shown; null once the view is gone.
    CQuorvelView* GetView() const { return m_pView; }

    // Paints the view's update area (viewport coordinates) with a painter on
    // the viewport or any device of the viewport's size.
    void PaintView(QPainter& painter, const QRect& update);
    // How many times the view has painted (PaintView).
    int ViewPaintCount() const { return m_nViewPaints; }

    // What the frame is told: status texts of the view ("Zoom=75%") and the
    // view's window timers when they fire (auto-scroll 1, hover 2, ...).
    std::function<void(const QString&)> m_onStatusText;
    std::function<void(int)> m_onTimer;

    // The state behind the window interface, for the frame and tests.
    CPoint GetScrollPosition() const;
    void ScrollToPosition(CPoint position);
    CSize GetScrollTotal() const { return m_total; }
    int GetCursorId() const { return m_nCursor; }
    const QCursor& GetCursorShape(int id) const;
    bool IsCaretShown() const { return m_bCaretShown; }
    QRect GetCaretRect() const;
    bool IsTimerRunning(int id) const;
    int GetWaitCursorDepth() const { return m_nWaitCursor; }
    // The area shown inverted by DebugPaint, empty when none.
    QRect GetDebugFlashRect() const { return m_rcFlash; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // ---- Keys and input methods of the in-place editor ----
    // Typed text and caret keys go to the editing view; Tab stays here.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;
    // ---- Mouse ----
    // The buttons, moves and the wheel go to the editing view in viewport
    // coordinates; Qt keeps sending moves here while a button is held.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // ---- Hover popups and context menus ----
    // The menu key opens the context menu; the pointer leaving the page
    // hides the hover popup.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // ---- Drag and drop ----
    // Drags over the viewport go to the editing view, which answers with the
    // effect of a drop there; a drop does it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CViewWidgetWindow;

    void SetScrollSizes(CSize total, CSize page, CSize line);
    void UpdateBars();
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    void SetCursorId(int id);
    void ShowMouseCursor(bool show);
    void BeginWaitCursor();
    void EndWaitCursor();
    void CreateSolidCaret(int width, int height);
    void ShowCaret(bool show);
    void SetCaretPos(CPoint position);
    void InvalidateCaret();
    // Asks for a paint of the area (viewport coordinates) whose page may
    // have changed.
    void InvalidatePage(const QRect& area);
    // Paints a blink of the caret: the page under it as kept, drawn by the
    // view only when the caret stands somewhere new.
    void PaintCaretBlink(QPainter& painter, const QRect& caret);
    void EndDebugFlash();
    // ---- Mouse ----
    // The view as the editing view that answers the mouse; null otherwise.
    CEditingView* GetEditingView() const;

    CQuorvelView* m_pView;
    CViewWidgetWindow* m_pWindow = nullptr;     // owned by the view
    CSize m_total;
    CSize m_line;
    std::array<QCursor, 7> m_cursors;
    int m_nCursor = 0;
    bool m_bMouseHidden = false;
    int m_nWaitCursor = 0;
    // Caret: its size and place (client coordinates), shown or not, and the
    // blink phase.
    QSize m_caretSize{1, 16};
    QPoint m_caretPos;
    bool m_bCaretShown = false;
    bool m_bCaretOn = true;
    QTimer* m_pCaretTimer = nullptr;
    // The page under the caret (without it) and where it lies; null when a
    // paint of the view since may have changed it.
    QImage m_caretBackground;
    QRect m_caretBackgroundRect;
    // Set by every request to paint the page; a paint that finds it clear
    // and covers only the caret is a blink.
    bool m_bPageDirty = true;
    int m_nViewPaints = 0;
    std::map<int, QTimer*> m_timers;
    // DebugPaint: the area shown inverted and the timer that ends it.
    QRect m_rcFlash;
    QTimer* m_pFlashTimer = nullptr;
    bool m_bFlashEnding = false;
};
