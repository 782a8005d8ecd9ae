#include "app/ViewWidget.h"

#include "app/CommandTable.h"
#include "app/Help.h"
#include "editing/EditingView.h"

#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewWindow.h"
#include "widgets/DropMenu.h"
#include "widgets/WaitWnd.h"

#include <QtGui/QBitmap>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QPixmap>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>

// The view's window: every call goes to the widget while it exists; once it
// is gone the view is answered as by a window that shows nothing.
class CViewWidgetWindow : public CViewWindow
{
public:
    explicit CViewWidgetWindow(CViewWidget& widget) : m_pWidget(&widget) {}
    ~CViewWidgetWindow() override
    {
        if (m_pWidget) {
            m_pWidget->m_pView = nullptr;
            m_pWidget->m_pWindow = nullptr;
        }
    }

    CRect GetClientRect() override
    {
        if (!m_pWidget)
            return CViewWindow::GetClientRect();
        const QRect r = m_pWidget->viewport()->rect();
        return CRect{0, 0, r.width(), r.height()};
    }
    bool IsVisible() override { return m_pWidget && m_pWidget->isVisible(); }
    void ShowWaitWindow(bool show) override
    {
        m_pWait.reset();
        if (show) {
            m_pWait = std::make_unique<CWaitWnd>();
            m_pWait->Create();
        }
    }
    CPoint GetScrollPosition() override { return m_pWidget ? m_pWidget->GetScrollPosition() : CPoint{}; }
    void SetScrollSizes(CSize total, CSize page, CSize line) override
    {
        if (m_pWidget)
            m_pWidget->SetScrollSizes(total, page, line);
    }
    void ScrollToPosition(CPoint position) override
    {
        if (m_pWidget)
            m_pWidget->ScrollToPosition(position);
    }
    bool HasScrollBar(bool vertical) override
    {
        if (!m_pWidget)
            return false;
        const QScrollBar* bar = vertical ? m_pWidget->verticalScrollBar() : m_pWidget->horizontalScrollBar();
        return bar->maximum() > bar->minimum();
    }
    void Invalidate() override
    {
        if (m_pWidget)
            m_pWidget->InvalidatePage(m_pWidget->viewport()->rect());
    }
    void InvalidateRect(const CRect& rect) override
    {
        if (m_pWidget && !rect.IsEmpty())
            m_pWidget->InvalidatePage(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    }
    void UpdateRect(const CRect& rect) override
    {
        if (m_pWidget && !rect.IsEmpty()) {
            m_pWidget->m_bPageDirty = true;
            m_pWidget->viewport()->repaint(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
        }
    }
    void CreateSolidCaret(int width, int height) override
    {
        if (m_pWidget)
            m_pWidget->CreateSolidCaret(width, height);
    }
    void ShowCaret(bool show) override
    {
        if (m_pWidget)
            m_pWidget->ShowCaret(show);
    }
    void SetCaretPos(CPoint position) override
    {
        if (m_pWidget)
            m_pWidget->SetCaretPos(position);
    }
    void SetFocus() override
    {
        if (m_pWidget)
            m_pWidget->setFocus(Qt::OtherFocusReason);
    }
    bool HasFocus() override { return m_pWidget && m_pWidget->hasFocus(); }
    void SetCursor(int cursor) override
    {
        if (m_pWidget)
            m_pWidget->SetCursorId(cursor);
    }
    void ShowMouseCursor(bool show) override
    {
        if (m_pWidget)
            m_pWidget->ShowMouseCursor(show);
    }
    void BeginWaitCursor() override
    {
        if (m_pWidget)
            m_pWidget->BeginWaitCursor();
    }
    void EndWaitCursor() override
    {
        if (m_pWidget)
            m_pWidget->EndWaitCursor();
    }
    void SetTimer(int id, int milliseconds) override
    {
        if (m_pWidget)
            m_pWidget->SetTimer(id, milliseconds);
    }
    void KillTimer(int id) override
    {
        if (m_pWidget)
            m_pWidget->KillTimer(id);
    }
    void SetStatusText(const QString& text) override
    {
        if (m_pWidget && m_pWidget->m_onStatusText)
            m_pWidget->m_onStatusText(text);
    }
    std::unique_ptr<CQVDC> GetDC() override
    {
        if (!m_pWidget || !m_pWidget->m_pView)
            return nullptr;
        // Layout measures with the font files' own metrics: a measuring
        // device at the screen's logical resolution measures as the painter
        // draws.
        const CQuorvelView& view = *m_pWidget->m_pView;
        return CQVDC::ForMeasuring(view.m_nScreenDpiX, view.m_nScreenDpiY);
    }

    QPointer<CViewWidget> m_pWidget;
    std::unique_ptr<CWaitWnd> m_pWait;
};

namespace {

// The program's own cursors, drawn at start: 162 a small arrow (over a
// show/hide marker), 152 an arrow with a small dotted box (over parts that
// open an editor or a dialog), 157 an arrow with a card (a card being moved).
QCursor MakeProgramCursor(int id)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool small = id == CViewWindow::CURSOR_162;
    const int h = small ? 11 : 16;
    const QPoint arrow[] = {{0, 0}, {0, h}, {h / 4, h * 3 / 4}, {h / 2 - 1, h + 2}, {h / 2 + 1, h + 1},
                            {h / 3 + 1, h * 3 / 4 - 1}, {h * 3 / 4, h * 3 / 4 - 1}};
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, static_cast<int>(std::size(arrow)));
    if (id == CViewWindow::CURSOR_152) {
        QPen dotted(Qt::black);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::white);
        p.drawRect(16, 18, 12, 9);
    } else if (id == CViewWindow::CURSOR_157) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(15, 14, 10, 14);
        p.setPen(Qt::red);
        p.drawText(QRect(15, 14, 10, 14), Qt::AlignCenter, QString(QChar(0x2665)));
    }
    p.end();
    return QCursor(pixmap, 0, 0);
}

} // namespace

CViewWidget::CViewWidget(CQuorvelView& view, QWidget* parent)
    : QAbstractScrollArea(parent), m_pView(&view)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view paints every pixel of the area it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);

    m_cursors[CViewWindow::CURSOR_ARROW] = QCursor(Qt::ArrowCursor);
    m_cursors[CViewWindow::CURSOR_IBEAM] = QCursor(Qt::IBeamCursor);
    m_cursors[CViewWindow::CURSOR_HAND] = QCursor(Qt::PointingHandCursor);
    m_cursors[CViewWindow::CURSOR_NO] = QCursor(Qt::ForbiddenCursor);
    for (int id : {CViewWindow::CURSOR_162, CViewWindow::CURSOR_152, CViewWindow::CURSOR_157})
        m_cursors[static_cast<std::size_t>(id)] = MakeProgramCursor(id);
    viewport()->setCursor(m_cursors[0]);

    m_pCaretTimer = new QTimer(this);
    const int flash = QApplication::cursorFlashTime();
    m_pCaretTimer->setInterval(flash > 0 ? flash / 2 : 500);
    QObject::connect(m_pCaretTimer, &QTimer::timeout, this, [this] {
        // A blink changes the caret's pixels and nothing else: the paint it
        // asks for shows the page under the caret as it was kept.
        m_bCaretOn = !m_bCaretOn;
        viewport()->update(GetCaretRect());
    });
    m_pFlashTimer = new QTimer(this);
    m_pFlashTimer->setSingleShot(true);
    QObject::connect(m_pFlashTimer, &QTimer::timeout, this, [this] { EndDebugFlash(); });

    // ---- Drag and drop ----
    viewport()->setAcceptDrops(true);

    // ---- Mouse ----
    // Help on the view: the part of the page clicked in context-help mode,
    // and F1 as the view's state asks.
    SetHelpProvider(*this, [this](const QPoint* globalPosition) -> unsigned {
        CEditingView* editing = GetEditingView();
        if (!editing)
            return 0;
        if (!globalPosition)
            return editing->OnHelp();
        return editing->OnHelpHitTest(viewport()->mapFromGlobal(*globalPosition));
    });

    auto window = std::make_unique<CViewWidgetWindow>(*this);
    m_pWindow = window.get();
    view.SetWindow(std::move(window));
    // ---- Spelling and characters ----
    // The editing view's dialogs and its word list belong to this window.
    if (auto* editing = dynamic_cast<CEditingView*>(&view))
        editing->m_pWidget = this;
}

CViewWidget::~CViewWidget()
{
    while (m_nWaitCursor > 0)
        EndWaitCursor();
    // ---- Spelling and characters ----
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView); editing && editing->m_pWidget == this)
        editing->m_pWidget = nullptr;
    // The view goes on without a window.
    if (m_pView && m_pWindow && &m_pView->GetWindow() == m_pWindow) {
        m_pWindow->m_pWidget = nullptr;
        m_pView->SetWindow(nullptr);
    }
}

// ---- Painting ----

void CViewWidget::PaintView(QPainter& painter, const QRect& update)
{
    ++m_nViewPaints;
    if (!m_pView) {
        painter.fillRect(update, palette().color(QPalette::Window));
        return;
    }
    const CPoint scroll = GetScrollPosition();
    painter.save();
    // The view draws in page coordinates; the viewport shows them from the
    // scroll position on.
    painter.translate(-scroll.x, -scroll.y);
    {
        const std::unique_ptr<CQVDC> dc =
            CQVDC::ForPainter(painter, m_pView->m_nScreenDpiX, m_pView->m_nScreenDpiY);
        m_pView->OnPaint(*dc, CRect{update.left(), update.top(), update.right() + 1, update.bottom() + 1});
    }
    painter.restore();
}

void CViewWidget::PaintCaretBlink(QPainter& painter, const QRect& caret)
{
    // The page under the caret, drawn once for the place where the caret
    // stands; each blink after that shows it again without the view.
    if (m_caretBackgroundRect != caret || m_caretBackground.isNull()) {
        const qreal ratio = viewport()->devicePixelRatioF();
        m_caretBackground = QImage(caret.size() * ratio, QImage::Format_RGB32);
        m_caretBackground.setDevicePixelRatio(ratio);
        QPainter page(&m_caretBackground);
        page.translate(-caret.topLeft());
        PaintView(page, caret);
        page.end();
        m_caretBackgroundRect = caret;
    }
    painter.drawImage(caret.topLeft(), m_caretBackground);
}

void CViewWidget::InvalidatePage(const QRect& area)
{
    m_bPageDirty = true;
    viewport()->update(area);
}

void CViewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect update = event->rect();
    const QRect caret = GetCaretRect();
    // Only the caret's rectangle with no change to the page asked for: a
    // blink. DebugPaint shows every paint of the view, so it always paints.
    const bool blink = !m_bPageDirty && m_bCaretShown && event->region() == QRegion(caret) && m_pView
                       && !(m_pView->m_viewFlags & VF_DEBUG_PAINT);
    m_bPageDirty = false;
    if (blink) {
        PaintCaretBlink(painter, caret);
    } else {
        PaintView(painter, update);
        // What the view painted may differ from the page kept under the caret.
        if (event->region().intersects(m_caretBackgroundRect))
            m_caretBackground = QImage();
    }
    if (m_bCaretShown && m_bCaretOn && hasFocus()) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(GetCaretRect(), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // ---- Drag and drop ----
    // The drop caret and the cards of a card drag, inverted over the page.
    if (CEditingView* editing = GetEditingView())
        editing->PaintDragFeedback(painter);
    // DebugPaint: what was just painted shows inverted until the flash ends.
    if (!blink && m_pView && (m_pView->m_viewFlags & VF_DEBUG_PAINT) && !m_bFlashEnding) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(update, Qt::white);
        m_rcFlash = m_rcFlash.united(update);
        m_pFlashTimer->start(2000);
    }
}

void CViewWidget::EndDebugFlash()
{
    const QRect area = m_rcFlash;
    m_rcFlash = QRect();
    if (area.isEmpty())
        return;
    m_bFlashEnding = true;
    m_bPageDirty = true;
    viewport()->repaint(area);
    m_bFlashEnding = false;
}

// ---- Size and scrolling ----

void CViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_pView) {
        // The layout is made again for the new client area.
        m_pView->m_viewFlags |= VF_RESIZED;
        m_pView->m_viewFlags &= ~std::uint32_t(VF_LAYOUT_VALID);
    }
    UpdateBars();
    InvalidatePage(viewport()->rect());
}

CPoint CViewWidget::GetScrollPosition() const
{
    return CPoint{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CViewWidget::ScrollToPosition(CPoint position)
{
    horizontalScrollBar()->setValue(position.x);
    verticalScrollBar()->setValue(position.y);
}

void CViewWidget::SetScrollSizes(CSize total, CSize /*page*/, CSize line)
{
    m_total = CSize{std::max(total.cx, 0), std::max(total.cy, 0)};
    m_line = line;
    UpdateBars();
}

void CViewWidget::UpdateBars()
{
    const QSize area = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, m_total.cx - area.width()));
    v->setRange(0, std::max(0, m_total.cy - area.height()));
    // A page is the window; a line a tenth of it, or what the view asked.
    h->setPageStep(std::max(1, area.width()));
    v->setPageStep(std::max(1, area.height()));
    h->setSingleStep(m_line.cx > 0 ? m_line.cx : std::max(1, area.width() / 10));
    v->setSingleStep(m_line.cy > 0 ? m_line.cy : std::max(1, area.height() / 10));
}

void CViewWidget::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    InvalidatePage(viewport()->rect());
    // A scroll that really moved is noted for the recovery save.
    if (m_pView)
        m_pView->NoteScrollPosition();
    // The caret moves with the text it stands in.
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView))
        editing->UpdateCaret();
}

// ---- Focus and caret ----

void CViewWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_bCaretShown) {
        m_bCaretOn = true;
        m_pCaretTimer->start();
        InvalidateCaret();
    }
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView))
        editing->OnSetFocus();
}

void CViewWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_pCaretTimer->stop();
    InvalidateCaret();
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView))
        editing->OnKillFocus(false);
}

// ---- Keys and input methods ----

namespace {

// Runs a command as its accelerator would; false without a command table.
bool RunCommandKey(int id)
{
    CCommandTable* table = CCommandTable::Current();
    if (!table)
        return false;
    table->Execute(id, ECommandSource::Accelerator);
    return true;
}

} // namespace

void CViewWidget::keyPressEvent(QKeyEvent* event)
{
    auto* editing = dynamic_cast<CEditingView*>(m_pView);
    if (!editing) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    // Alt types nothing; AltGr (the group switch) types its character.
    const bool commandKey = ctrl || ((modifiers & Qt::AltModifier) && !(modifiers & Qt::GroupSwitchModifier));
    const int key = event->key();
    event->accept();
    // ---- Spelling and characters ----
    // The Complete Word list's keys, and Alt with keypad digits.
    if (editing->CompletionKeyDown(key, modifiers) || editing->AltNumpadKeyDown(key, modifiers))
        return;
    // ---- Hover popups and context menus ----
    // The menu key opens the context menu at the cursor (the key taken here
    // brings no context-menu event of its own).
    if (key == Qt::Key_Menu && !commandKey) {
        editing->OnContextMenu(QPoint(-1, -1));
        return;
    }
    // The text editor's other clipboard keys.
    if (key == Qt::Key_Delete && shift && !ctrl) {
        if (!RunCommandKey(CEditingView::ID_EDIT_CUT))
            editing->OnEditCut(QStringLiteral("Cut"));
        return;
    }
    if (key == Qt::Key_Insert && (ctrl != shift)) {
        if (ctrl) {
            if (!RunCommandKey(CEditingView::ID_EDIT_COPY))
                editing->OnEditCopy();
        } else if (!RunCommandKey(CEditingView::ID_EDIT_PASTE)) {
            editing->OnEditPaste();
        }
        return;
    }
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Outside editable text the arrows scroll the page.
        if (!editing->CanEditSection()) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        editing->OnKeyDown(key, modifiers, event->isAutoRepeat());
        return;
    case Qt::Key_Delete:
        if (!modifiers && !RunCommandKey(CEditingView::ID_EDIT_DELETE))
            editing->OnEditDelete(QStringLiteral("Delete"));
        return;
    case Qt::Key_Backspace:
        if (!commandKey)
            editing->OnChar(QString(QChar(8)));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commandKey)
            editing->OnChar(QString(QChar(13)));
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (commandKey || text.isEmpty() || text.front().unicode() < 32 || text.front().unicode() == 127) {
        event->ignore();
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    editing->OnChar(text);
}

void CViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView))
        editing->OnKeyUp(event->key(), event->modifiers());
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CViewWidget::inputMethodEvent(QInputMethodEvent* event)
{
    // Dead keys and compose sequences arrive as a committed string.
    auto* editing = dynamic_cast<CEditingView*>(m_pView);
    if (editing && !event->commitString().isEmpty())
        editing->OnChar(event->commitString());
    event->accept();
}

QVariant CViewWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* editing = dynamic_cast<CEditingView*>(m_pView);
    switch (query) {
    case Qt::ImEnabled:
        return editing && editing->CanEditSection();
    case Qt::ImCursorRectangle: {
        // The caret, in the coordinates of this widget.
        const QRect caret = m_bCaretShown ? GetCaretRect() : QRect();
        return QVariant(caret.translated(viewport()->geometry().topLeft()));
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

bool CViewWidget::focusNextPrevChild(bool /*next*/)
{
    // Tab is a key of the editor, not a move to the next control.
    return false;
}

QRect CViewWidget::GetCaretRect() const
{
    return QRect(m_caretPos, m_caretSize);
}

void CViewWidget::InvalidateCaret()
{
    InvalidatePage(GetCaretRect());
}

void CViewWidget::CreateSolidCaret(int width, int height)
{
    const QSize size(std::max(width, 1), std::max(height, 1));
    if (size == m_caretSize)
        return;
    InvalidateCaret();
    m_caretSize = size;
    InvalidateCaret();
}

void CViewWidget::ShowCaret(bool show)
{
    if (show == m_bCaretShown)
        return;
    m_bCaretShown = show;
    m_bCaretOn = true;
    if (show && hasFocus())
        m_pCaretTimer->start();
    else
        m_pCaretTimer->stop();
    InvalidateCaret();
}

void CViewWidget::SetCaretPos(CPoint position)
{
    // The view places the caret at each paint: where it stays, nothing is
    // painted again (a paint that asked for the next would never end).
    const QPoint point(position.x, position.y);
    if (point == m_caretPos)
        return;
    InvalidateCaret();
    m_caretPos = point;
    // A moved caret shows at once and blinks from there.
    m_bCaretOn = true;
    if (m_pCaretTimer->isActive())
        m_pCaretTimer->start();
    InvalidateCaret();
}

// ---- Cursors ----

const QCursor& CViewWidget::GetCursorShape(int id) const
{
    return m_cursors[static_cast<std::size_t>(std::clamp(id, 0, static_cast<int>(m_cursors.size()) - 1))];
}

void CViewWidget::SetCursorId(int id)
{
    if (id < 0 || id >= static_cast<int>(m_cursors.size()))
        id = CViewWindow::CURSOR_ARROW;
    m_nCursor = id;
    if (!m_bMouseHidden)
        viewport()->setCursor(m_cursors[static_cast<std::size_t>(id)]);
}

void CViewWidget::ShowMouseCursor(bool show)
{
    m_bMouseHidden = !show;
    viewport()->setCursor(show ? m_cursors[static_cast<std::size_t>(m_nCursor)] : QCursor(Qt::BlankCursor));
}

void CViewWidget::BeginWaitCursor()
{
    ++m_nWaitCursor;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CViewWidget::EndWaitCursor()
{
    if (m_nWaitCursor <= 0)
        return;
    --m_nWaitCursor;
    QGuiApplication::restoreOverrideCursor();
}

// ---- Timers ----

void CViewWidget::SetTimer(int id, int milliseconds)
{
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_onTimer)
                m_onTimer(id);
        });
    }
    timer->start(std::max(milliseconds, 0));
}

void CViewWidget::KillTimer(int id)
{
    const auto it = m_timers.find(id);
    if (it != m_timers.end() && it->second)
        it->second->stop();
}

bool CViewWidget::IsTimerRunning(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->isActive();
}

// ---- Mouse ----

CEditingView* CViewWidget::GetEditingView() const
{
    return dynamic_cast<CEditingView*>(m_pView);
}

void CViewWidget::mousePressEvent(QMouseEvent* event)
{
    CEditingView* view = GetEditingView();
    if (!view) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        view->OnLButtonDown(event->modifiers(), point);
    else if (event->button() == Qt::MiddleButton)
        view->OnMButtonDown(event->modifiers(), point);
    else if (event->button() == Qt::RightButton)
        view->OnRButtonDown(event->modifiers(), point);
    else
        QAbstractScrollArea::mousePressEvent(event);
}

void CViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    CEditingView* view = GetEditingView();
    if (view && event->button() == Qt::LeftButton)
        view->OnLButtonUp(event->modifiers(), event->position().toPoint());
    else if (view && event->button() == Qt::RightButton)
        view->OnRButtonUp(event->modifiers(), event->position().toPoint());
    else
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void CViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    CEditingView* view = GetEditingView();
    if (view && event->button() == Qt::LeftButton)
        view->OnLButtonDblClk(event->modifiers(), event->position().toPoint());
    else
        QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (CEditingView* view = GetEditingView())
        view->OnMouseMove(event->modifiers(), event->position().toPoint());
    else
        QAbstractScrollArea::mouseMoveEvent(event);
}

void CViewWidget::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
    if (CEditingView* view = GetEditingView())
        view->OnMouseWheel(event->modifiers(), event->position().toPoint());
}

// ---- Hover popups and context menus ----

void CViewWidget::contextMenuEvent(QContextMenuEvent* event)
{
    CEditingView* view = GetEditingView();
    if (!view) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    // The menu of a mouse click opens at the right button's release (some
    // platforms ask at the press); the menu key opens it at the cursor.
    if (event->reason() != QContextMenuEvent::Mouse)
        view->OnContextMenu(QPoint(-1, -1));
    event->accept();
}

bool CViewWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        if (CEditingView* view = GetEditingView())
            view->OnMouseLeave();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Drag and drop ----

namespace {

// Tells the drag what a drop here would do.
void AnswerDrag(QDropEvent* event, int effect)
{
    if (effect > 0) {
        event->setDropAction(ActionOfEffect(effect));
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace

void CViewWidget::dragEnterEvent(QDragEnterEvent* event)
{
    CEditingView* view = GetEditingView();
    if (!view || !event->mimeData()) {
        event->ignore();
        return;
    }
    const int effect = view->OnDragEnter(event->mimeData(), event->buttons(), event->modifiers(),
                                         event->position().toPoint(), EffectsOfActions(event->possibleActions()));
    // The drag stays with the window even where it cannot drop yet: the
    // moves that follow answer point by point.
    event->setDropAction(effect > 0 ? ActionOfEffect(effect) : Qt::IgnoreAction);
    event->accept();
}

void CViewWidget::dragMoveEvent(QDragMoveEvent* event)
{
    CEditingView* view = GetEditingView();
    if (!view) {
        event->ignore();
        return;
    }
    AnswerDrag(event, view->OnDragOver(event->mimeData(), event->modifiers(), event->position().toPoint(),
                                       EffectsOfActions(event->possibleActions())));
}

void CViewWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (CEditingView* view = GetEditingView())
        view->OnDragLeave();
    event->accept();
}

void CViewWidget::dropEvent(QDropEvent* event)
{
    CEditingView* view = GetEditingView();
    if (!view) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const int allowed = EffectsOfActions(event->possibleActions());
    // The effect the last move showed is the default.
    const int proposed = view->GetLastDragEffect();
    int effect = view->OnDropEx(event->mimeData(), proposed, allowed, point);
    if (effect == -1)
        effect = view->OnDrop(event->mimeData(), proposed, point) ? proposed : 0;
    AnswerDrag(event, effect);
}
