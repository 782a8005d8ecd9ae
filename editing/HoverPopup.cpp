/*
 * Measures and paints a text in a floating window. SetText only stores the text and asks for a
 * repaint; the size follows at the next ShowAt. Measuring and painting share the display text, the
 * flags and the font, so the size computed fits what is drawn.
 */
#include "editing/HoverPopup.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

namespace {

// Line ends as the text holds them become the single break QPainter knows.
QString DisplayText(const QString& text)
{
    QString shown = text;
    // Pairs go first; the other way round each "\r\n" would turn into two breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

} // namespace

CHoverPopup::CHoverPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(QApplication::font());
    setObjectName(QStringLiteral("HoverPopup"));
}

void CHoverPopup::SetText(const QString& text)
{
    m_strText = text;
    update();
}

QSize CHoverPopup::SizeForText(const QString& text) const
{
    const QFontMetrics metrics(font());
    // No flag wraps words, so lines break only where the text does. An extent of 120 by 30 gives a
    // window of 122 by 32.
    const QRect extent = metrics.boundingRect(QRect(0, 0, 4000, 4000), kTextFlags, DisplayText(text));
    return QSize(extent.width() + 2 * kFrame, extent.height() + 2 * kFrame);
}

void CHoverPopup::ShowAt(const QPoint& globalTopLeft)
{
    setGeometry(QRect(globalTopLeft, SizeForText(m_strText)));
    if (!isVisible())
        show();
    update();
}

void CHoverPopup::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QPalette& colours = QApplication::palette();
    painter.fillRect(rect(), colours.color(QPalette::ToolTipBase));
    painter.setPen(colours.color(QPalette::ToolTipText));
    // The outline reaches one pixel beyond the rectangle's width and height; without the -1 its
    // right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(font());
    painter.drawText(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame), kTextFlags, DisplayText(m_strText));
}
