/*
 * Show fits the text, sizes and places the label, then starts the hide timer. The timer, a left
 * click and an empty text all end in Hide, so auto-deletion is handled in that one place. The
 * anchor must be set before Show, since the position is worked out there and the tip does not
 * follow the window afterwards.
 */
#include "widgets/Balloon.h"

#include "widgets/KitServices.h"

#include <QtGui/QMouseEvent>

CBalloon::CBalloon(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Balloon"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMargin(6);
    setMaximumWidth(400);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CBalloon::Hide);
}

void CBalloon::SetAnchor(QWidget* window, QPoint point)
{
    m_pAnchor = window;
    m_anchorPoint = point;
}

QString CBalloon::FitText(const QString& text)
{
    if (text.size() <= MAX_TEXT)
        return text;
    // One place is kept for the ellipsis, so the result stays within MAX_TEXT.
    qsizetype keep = MAX_TEXT - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    QString cut = text.left(keep);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        cut.truncate(space);
    return cut + QChar(0x2026);
}

QPoint CBalloon::TipPosition() const
{
    // The anchor is a QPointer, so a window destroyed in the meantime reads as null.
    QWidget* anchor = m_pAnchor;
    if (!anchor)
        return m_anchorPoint;
    if (anchor->isWindow())
        return anchor->frameGeometry().topLeft();
    return anchor->mapToGlobal(m_anchorPoint);
}

void CBalloon::Show(const QString& text)
{
    if (text.isEmpty()) {
        Hide();
        return;
    }
    setText(FitText(text));
    adjustSize();
    move(TipPosition());
    show();
    raise();
    Kit::PlaySound(Kit::ESound::Notification);
    // Starting a running timer restarts it, giving a new text its full delay; with no delay, a
    // timer left from an earlier Show must be stopped.
    if (m_nDelay != 0)
        m_timer.start(m_nDelay);
    else
        m_timer.stop();
}

void CBalloon::Hide()
{
    m_timer.stop();
    if (isVisible())
        hide();
    // Deletion is deferred because Hide can be running inside this object's own timer signal or
    // mouse handler.
    if (m_bAutoDelete)
        deleteLater();
}

void CBalloon::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Hide();
    else
        QLabel::mouseReleaseEvent(event);
}
