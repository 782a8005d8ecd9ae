/*
 * Paints the three severity marks with QPainter into small transparent pixmaps and hands them out
 * as icons, which are painted once and then shared by later calls.
 */
#include "widgets/SeverityIcons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

namespace {

QPixmap Draw(int severity)
{
    constexpr int kSize = 16;
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's pixels are undefined, so they are cleared before anything is blended over
    // them.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    switch (severity) {
    case 1:     // a blue disc with an "i"
        p.setPen(QPen(QColor(0x1A, 0x4F, 0xA0), 1));
        p.setBrush(QColor(0x2F, 0x74, 0xD0));
        // The half-pixel inset centres the 1-pixel pen on 0.5 and 15.5, so the outline covers 0 to
        // 16 and isn't clipped.
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case 2: {   // a yellow triangle with "!"
        QPainterPath triangle;
        triangle.moveTo(8, 0.8);
        triangle.lineTo(15.4, 14.8);
        triangle.lineTo(0.6, 14.8);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x8A, 0x6A, 0x00), 1));
        p.setBrush(QColor(0xF5, 0xC4, 0x1A));
        p.drawPath(triangle);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 3, kSize, 12), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case 3:     // a red disc with a white cross
        p.setPen(QPen(QColor(0x90, 0x10, 0x10), 1));
        p.setBrush(QColor(0xD0, 0x20, 0x20));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QIcon SeverityIcon(int severity)
{
    if (severity < 1 || severity > 3)
        return QIcon();
    // Painted on the first valid call, not at program start, because a QPixmap needs a running
    // QGuiApplication; severity 1 is at index 0.
    static const QIcon icons[3] = {QIcon(Draw(1)), QIcon(Draw(2)), QIcon(Draw(3))};
    return icons[severity - 1];
}
