#include "editing/CompleteWord.h"

#include "editing/EditingView.h"

#include <QtGui/QMouseEvent>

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
    setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::Box);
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

void CWndCompleteWord::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && currentItem())
        m_view.AcceptCompletion();
}
