#include "editing/CompleteWord.h"

#include "editing/EditingView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QScrollBar>

#include <algorithm>

CWndCompleteWord::CWndCompleteWord(CEditingView& view, QWidget* owner)
    : QListWidget(owner), m_view(view)
{
    setObjectName(QString::number(IDC_LIST));
    setWindowTitle(QStringLiteral("Complete Word"));
    // A pop-up of its own that the window manager never activates: the
    // focus stays in the view, which keeps the caret and the typing.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The arrow over the words and the scroll bars, whatever the frame
    // under the mouse shows.
    setCursor(Qt::ArrowCursor);
    viewport()->setCursor(Qt::ArrowCursor);
    verticalScrollBar()->setCursor(Qt::ArrowCursor);
    horizontalScrollBar()->setCursor(Qt::ArrowCursor);
    // The raised frame is the sizing border; the mouse over it shows the
    // resize cursors.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(kSizingBorder);
    setMouseTracking(true);
    // Always room for the scroll bar and a line of text.
    setMinimumSize(2 * kSizingBorder + verticalScrollBar()->sizeHint().width() + 24, 2 * kSizingBorder + 24);
    resize(200, 150);
}

void CWndCompleteWord::SetListFont(const QFont& font)
{
    setFont(font);
}

void CWndCompleteWord::SetTranslucent(bool translucent)
{
    if (translucent == m_bTranslucent)
        return;
    m_bTranslucent = translucent;
    setWindowOpacity(translucent ? kTranslucentAlpha / 255.0 : 1.0);
    if (!translucent)
        update();
}

Qt::Edges CWndCompleteWord::SizingEdges(const QPoint& pos) const
{
    Qt::Edges edges;
    if (!rect().contains(pos))
        return edges;
    const int border = frameWidth();
    if (pos.x() < border)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= width() - border)
        edges |= Qt::RightEdge;
    if (pos.y() < border)
        edges |= Qt::TopEdge;
    else if (pos.y() >= height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

namespace {

Qt::CursorShape SizingCursor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : vertical ? Qt::SizeVerCursor : Qt::ArrowCursor;
}

} // namespace

// The mouse over the frame (the viewport's own events never come here).
bool CWndCompleteWord::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = SizingEdges(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !edges)
            break;
        // The window system resizes where it can; otherwise the moves
        // below do.
        QWindow* window = windowHandle();
        if (window && window->startSystemResize(edges))
            return true;
        m_sizing = edges;
        m_sizingStart = mouse->globalPosition().toPoint();
        m_sizingGeometry = geometry();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_sizing) {
            setCursor(SizingCursor(SizingEdges(mouse->position().toPoint())));
            break;
        }
        const QPoint moved = mouse->globalPosition().toPoint() - m_sizingStart;
        QRect r = m_sizingGeometry;
        const QSize least = minimumSize();
        if (m_sizing & Qt::LeftEdge)
            r.setLeft(std::min(r.left() + moved.x(), r.right() + 1 - least.width()));
        if (m_sizing & Qt::RightEdge)
            r.setRight(std::max(r.right() + moved.x(), r.left() - 1 + least.width()));
        if (m_sizing & Qt::TopEdge)
            r.setTop(std::min(r.top() + moved.y(), r.bottom() + 1 - least.height()));
        if (m_sizing & Qt::BottomEdge)
            r.setBottom(std::max(r.bottom() + moved.y(), r.top() - 1 + least.height()));
        setGeometry(r);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_sizing)
            break;
        m_sizing = {};
        return true;
    case QEvent::Leave:
        if (!m_sizing)
            setCursor(Qt::ArrowCursor);
        break;
    default:
        break;
    }
    return QListWidget::event(event);
}

void CWndCompleteWord::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && currentItem())
        m_view.AcceptCompletion();
}
