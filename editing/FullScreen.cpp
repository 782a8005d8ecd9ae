// View > Full Screen: the main window fills its screen with the current
// board alone, fitted to it, and the keys turn the boards over; leaving
// gives the window, its bars and the zoom back as they were.

#include "editing/EditingView.h"

#include "editing/CharMapDialog.h"

#include "document/FrameHost.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <climits>

namespace {

// What a key does in full screen.
enum class EFullScreenKey { None, Digit, Enter, Next, Previous, Leave };

// The X11 keysym of Break, which the Pause key sends with Ctrl held. Qt has
// no key of its own for it (the event's key is 0); the native key tells it.
constexpr quint32 kX11BreakKeysym = 0xFF6B;

// The event's key, with Break as Qt::Key_Cancel (the key Ctrl+Break is on
// other systems).
int FullScreenKeyOf(const QKeyEvent& event)
{
    if ((event.key() == 0 || event.key() == Qt::Key_unknown) && event.nativeVirtualKey() == kX11BreakKeysym)
        return Qt::Key_Cancel;
    return event.key();
}

EFullScreenKey ClassifyFullScreenKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? EFullScreenKey::None : EFullScreenKey::Digit;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return EFullScreenKey::Enter;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_N: return EFullScreenKey::Next;
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_P: return EFullScreenKey::Previous;
    case Qt::Key_Escape:
    case Qt::Key_Minus:
    case Qt::Key_Cancel: return EFullScreenKey::Leave;
    case Qt::Key_Pause: return modifiers.testFlag(Qt::ControlModifier) ? EFullScreenKey::Leave : EFullScreenKey::None;
    default: return EFullScreenKey::None;
    }
}

// While the view is in full screen, the keys typed in the frame go to the
// view before any shortcut sees them, and a resize of the view's window
// fits the board again.
class CFullScreenFilter : public QObject
{
public:
    CFullScreenFilter(CEditingView& view, QMainWindow& frame) : m_view(view), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize && watched == m_frame.centralWidget()) {
            // The window takes its full-screen size in a few steps (bars
            // hidden, the geometry, the window manager's answer): the board
            // is fitted once, to the size it ends at.
            if (!m_bRefitQueued) {
                m_bRefitQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_bRefitQueued = false;
                    if (m_view.IsFullScreen()) {
                        m_view.FitZoomToScreen(false);
                        m_view.OnUpdate(nullptr, 0, 0);
                    }
                });
            }
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A dialog or menu over the frame keeps its own keys.
        if (!widget || widget->window() != &m_frame || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // The key is the view's: no shortcut of the frame runs for it.
            if (ClassifyFullScreenKey(FullScreenKeyOf(*key), key->modifiers()) == EFullScreenKey::None)
                return false;
            key->accept();
            return true;
        }
        return m_view.OnFullScreenKey(FullScreenKeyOf(*key), key->modifiers());
    }

private:
    CEditingView& m_view;
    QMainWindow& m_frame;
    bool m_bRefitQueued = false;
};

} // namespace

void CEditingView::SetFrameWindow(QMainWindow* frame)
{
    m_pFrame = frame;
}

QMainWindow* CEditingView::GetFrameWindow() const
{
    return m_pFrame.data();
}

void CEditingView::OnViewFullScreen()
{
    QMainWindow* frame = m_pFrame.data();
    if (!frame)
        return;
    if (m_viewFlags & VF_FULL_SCREEN) {
        LeaveFullScreen();
        return;
    }
    CQuorvelDoc& doc = GetDocument();
    // The windows that would cover the board go away first.
    CFrameHost::Current().CloseBoardValidationReport();
    doc.m_dwDocFlags &= ~std::uint32_t(DF_VALIDATING_ALL);
    CFullScreenSaved& saved = m_fullScreen;
    // The Insert Character window would stand over the board: it comes back
    // when full screen ends.
    CCharMapDialog* charMap = GetCharMapDialog();
    saved.charMap = charMap && charMap->isVisible();
    if (saved.charMap)
        charMap->hide();
    doc.HideToolWindows();

    saved.scroll = m_sizeScroll;
    saved.states = frame->windowState();
    saved.geometry = frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry();
    saved.bars.clear();
    for (QWidget* bar : frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible())
            saved.bars.push_back(bar);
    }
    QStatusBar* status = frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (status && status->isVisible())
        saved.bars.push_back(status);
    QMenuBar* menu = frame->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    saved.menuBar = menu && menu->isVisible();
    for (QWidget* bar : saved.bars)
        bar->hide();
    if (menu)
        menu->hide();

    m_viewFlags |= VF_FULL_SCREEN;
    saved.zoom = m_nZoom;
    saved.fit = (m_viewFlags & VF_ZOOM_FIT) != 0;
    m_viewFlags &= ~std::uint32_t(VF_ZOOM_FIT);
    m_nZoom = 100;
    m_nTypedBoard = -1;
    // Last Viewed starts again from the boards shown in full screen.
    m_nLastPaintedBoard = m_nPrevPaintedBoard = -1;
    m_sizeScroll = CSize{};
    GetWindow().SetScrollSizes(CSize{}, CSize{}, CSize{});
    // The frame covers its screen also where no window manager does it for
    // a full-screen window.
    if (QScreen* screen = frame->screen())
        frame->setGeometry(screen->geometry());
    frame->showFullScreen();

    m_pKeyFilter = std::make_unique<CFullScreenFilter>(*this, *frame);
    qApp->installEventFilter(m_pKeyFilter.get());
    if (QWidget* central = frame->centralWidget())
        central->installEventFilter(m_pKeyFilter.get());

    GetWindow().BeginWaitCursor();
    FitZoomToScreen(false);
    OnUpdate(nullptr, 0, 0);
    GetWindow().EndWaitCursor();
    GetWindow().SetFocus();
}

void CEditingView::LeaveFullScreen()
{
    QMainWindow* frame = m_pFrame.data();
    m_viewFlags &= ~std::uint32_t(VF_FULL_SCREEN);
    // The filter may be the caller (Esc): it stops filtering now and goes
    // once its event is done.
    if (QObject* filter = m_pKeyFilter.release()) {
        qApp->removeEventFilter(filter);
        if (frame && frame->centralWidget())
            frame->centralWidget()->removeEventFilter(filter);
        filter->deleteLater();
    }
    m_nTypedBoard = -1;
    CFullScreenSaved& saved = m_fullScreen;
    m_nZoom = saved.zoom;
    if (saved.fit)
        m_viewFlags |= VF_ZOOM_FIT;
    if (frame) {
        frame->setWindowState(saved.states & ~Qt::WindowFullScreen);
        if (!(saved.states & (Qt::WindowMaximized | Qt::WindowMinimized)))
            frame->setGeometry(saved.geometry);
        frame->show();
        if (saved.menuBar) {
            if (QMenuBar* menu = frame->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
                menu->show();
        }
        for (QWidget* bar : saved.bars) {
            if (frame->isAncestorOf(bar))
                bar->show();
        }
    }
    saved.bars.clear();
    if (saved.charMap) {
        saved.charMap = false;
        if (CCharMapDialog* charMap = GetCharMapDialog())
            charMap->show();
    }
    GetDocument().InvalidateAllLayouts();
    m_sizeScroll = saved.scroll;
    if (saved.scroll.cx >= 0 && saved.scroll.cy >= 0)
        GetWindow().SetScrollSizes(saved.scroll, CSize{}, CSize{});
    OnUpdate(nullptr, 0, 0);
    if (m_viewFlags & VF_CURSOR_HIDDEN) {
        m_viewFlags &= ~std::uint32_t(VF_CURSOR_HIDDEN);
        GetWindow().ShowMouseCursor(true);
    }
}

bool CEditingView::OnFullScreenKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(m_viewFlags & VF_FULL_SCREEN))
        return false;
    m_viewFlags |= VF_KEY_HANDLED;
    CQuorvelDoc& doc = GetDocument();
    const EFullScreenKey action = ClassifyFullScreenKey(key, modifiers);
    if (action == EFullScreenKey::Digit) {
        // The number stops growing where an int ends: typing on never wraps
        // it round to a small or negative board.
        const int digit = key - Qt::Key_0;
        const int typed = std::max(m_nTypedBoard, 0);
        m_nTypedBoard = typed > (INT_MAX - digit) / 10 ? INT_MAX : typed * 10 + digit;
        return true;
    }
    const int typed = m_nTypedBoard;
    m_nTypedBoard = -1;
    switch (action) {
    case EFullScreenKey::Enter:
        if (typed < 0) {
            doc.OnNextBoard();
        } else if (doc.GetGameCount() > 0) {
            const int board = std::clamp(typed, 1, doc.GetGameCount());
            doc.SetCurrentBoard(board - 1, SCB_NAVIGATE);
        }
        return true;
    case EFullScreenKey::Next: doc.OnNextBoard(); return true;
    case EFullScreenKey::Previous: doc.OnPrevBoard(); return true;
    case EFullScreenKey::Leave: OnViewFullScreen(); return true;
    default: return false;
    }
}
