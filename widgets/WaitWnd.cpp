/*
 * Draws a spinner: a timer advances the frame number, from which the paint handler works out each
 * spoke's opacity.
 */
#include "widgets/WaitWnd.h"

#include <QtGui/QPainter>

namespace {
constexpr int kSize = 32;
constexpr int kFrames = 12;
constexpr int kFrameMs = 80;
} // namespace

CWaitWnd::CWaitWnd() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitWnd"));
    setWindowTitle(QStringLiteral("WaitWnd"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_nFrame = (m_nFrame + 1) % kFrames;
        update();
    });
}

void CWaitWnd::Create()
{
    setGeometry(10, 10, kSize, kSize);
    show();
    m_timer.start();
    // Paints the first frame at once; update() would wait for an event loop that the work does not
    // run.
    repaint();
}

void CWaitWnd::paintEvent(QPaintEvent*)
{
    // Twelve spokes round the centre; the bright one goes round.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kSize / 2.0, kSize / 2.0);
    for (int i = 0; i < kFrames; ++i) {
        // Steps since spoke i was the bright one; adding kFrames keeps the remainder from going
        // negative: frame 0, spoke 1 gives 11.
        const int age = (m_nFrame - i + kFrames) % kFrames;
        QColor color(0x20, 0x50, 0xA0);
        // Integer division: alpha falls from 255 at age 0 to 72 at age 11.
        color.setAlpha(255 - age * 200 / kFrames);
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / kFrames);
        painter.drawLine(QPointF(0, -7), QPointF(0, -13));
        painter.restore();
    }
}
