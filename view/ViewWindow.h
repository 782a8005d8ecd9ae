#pragma once
// What the board view needs from the window that shows it: the client area,
// visibility, scrolling, invalidation, the caret, the focus, cursors, timers
// and a device to measure on. The view owns one; the main window's widget
// supplies a real one. The base class is a view without a window (batch
// runs, tests): its client is one page at 100 % on a 96 dpi screen, and
// every call that would change what a window shows does nothing.

#include "view/Geometry.h"
#include "view/QVDC.h"

#include <QtCore/QString>

#include <memory>

class CViewWindow
{
public:
    // The view's cursors: the system arrow, I-beam, hand and no-entry
    // cursors and the program's own three.
    enum : int {
        CURSOR_ARROW = 0,
        CURSOR_IBEAM = 1,
        CURSOR_HAND = 2,
        CURSOR_NO = 3,
        CURSOR_162 = 4,
        CURSOR_152 = 5,
        CURSOR_157 = 6,
        CURSOR_COUNT = 7,
    };

    CViewWindow() = default;
    virtual ~CViewWindow();
    CViewWindow(const CViewWindow&) = delete;
    CViewWindow& operator=(const CViewWindow&) = delete;

    // The client area in device pixels, origin at the top-left. Without a
    // window: the printer's physical page at the screen's resolution.
    virtual CRect GetClientRect();
    virtual bool IsVisible() { return false; }
    virtual bool IsInPlaceActive() { return false; }

    // Scrolling: the scroll position (device pixels), the sizes of the
    // scrolled area, scrolling to a position.
    virtual CPoint GetScrollPosition() { return CPoint{}; }
    virtual void SetScrollSizes(CSize /*total*/, CSize /*page*/, CSize /*line*/) {}
    virtual void ScrollToPosition(CPoint /*position*/) {}
    // Whether the window shows its horizontal (false) or vertical (true)
    // scroll bar; only an axis with a bar scrolls.
    virtual bool HasScrollBar(bool /*vertical*/) { return false; }

    // Invalidation: the whole client area, or a rectangle of it.
    virtual void Invalidate() {}
    virtual void InvalidateRect(const CRect& /*rect*/) {}
    // Paints a rectangle now, before returning (what was just typed shows
    // at once); a window that paints later only invalidates it.
    virtual void UpdateRect(const CRect& rect) { InvalidateRect(rect); }

    // The caret.
    virtual void CreateSolidCaret(int /*width*/, int /*height*/) {}
    virtual void ShowCaret(bool /*show*/) {}
    virtual void SetCaretPos(CPoint /*position*/) {}

    // The keyboard focus.
    virtual void SetFocus() {}
    virtual bool HasFocus() { return false; }

    // Cursors: the shape shown over the window, the mouse cursor shown or
    // hidden, and the wait cursor around long operations.
    virtual void SetCursor(int /*cursor*/) {}
    virtual void ShowMouseCursor(bool /*show*/) {}
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The small animated window shown while a search runs on this thread.
    virtual void ShowWaitWindow(bool /*show*/) {}

    // Timers on the window (auto-scroll 1, hover watchdog 2, recovery save 3).
    virtual void SetTimer(int /*id*/, int /*milliseconds*/) {}
    virtual void KillTimer(int /*id*/) {}

    // A short message on the frame's status bar ("Zoom=75%").
    virtual void SetStatusText(const QString& /*text*/) {}

    // A device of the window to measure on; null without a window (the view
    // then measures on a device of the screen's resolution).
    virtual std::unique_ptr<CQVDC> GetDC() { return nullptr; }
};
