/*
 * Paints a text as the program's markup inside a frame. The setters store their value and ask for
 * a repaint, and paintEvent fills the background and calls Render. Render also serves TextSize, so
 * measuring and painting share one layout path. Each call builds its own drawing context and
 * layout, and no size is kept between calls.
 */
#include "widgets/QVStatic.h"

#include "document/FontSpec.h"
#include "model/TextLayout.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"

#include <QtGui/QFontInfo>
#include <QtGui/QPainter>

CQVStatic::CQVStatic(QWidget* parent) : QFrame(parent)
{
}

void CQVStatic::setText(const QString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    update();
}

void CQVStatic::SetCentred(bool on)
{
    m_bCentred = on;
    update();
}

void CQVStatic::SetRightAligned(bool on)
{
    m_bRight = on;
    update();
}

QSize CQVStatic::TextSize() const
{
    // The area is as wide as a widget can be, so that the width does not break lines.
    return Render(nullptr, QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QSize CQVStatic::Render(QPainter* painter, const QRect& area) const
{
    // The control's font as a font choice of the program's drawing context.
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const QFontInfo info(font());
    CFontSpec spec;
    // Sizes are rounded to whole points and kept at 1 or more: 8.25 becomes 8.
    spec.Set(info.family(), std::max(1, qRound(info.pointSizeF())), info.bold() ? 700 : 400,
             info.italic() ? CFontSpec::STYLE_ITALIC : 0);
    CDrawText dc;
    if (painter)
        dc.SetOutputDC(CQVDC::ForPainter(*painter, dpiX, dpiY).release(), true);
    else
        dc.SetOutputDC(CQVDC::ForMeasuring(dpiX, dpiY).release(), true);
    dc.SetReferenceDC(CQVDC::ForMeasuring(dpiX, dpiY));
    dc.SetFontSpec(&spec);
    dc.m_nAvailableWidth = area.width();

    CTextLayout layout;
    CTextLayoutState& state = CTextLayoutState::Of(layout);
    state.m_env.m_strTextFace = info.family();
    state.m_env.m_bTextSymbolFace = IsSymbolFontName(info.family());
    state.m_bFixedCells = info.fixedPitch();
    state.SetText(&dc, m_strText, 0, false, 0, 0);

    // Measured first, then drawn where it belongs.
    dc.PushOutput(false);
    const CTextLayoutState::CDrawSize size = state.Draw(dc, 0, 0, true);
    dc.PopOutput();
    if (painter) {
        int x = area.left();
        int y = area.top();
        // Right alignment wins over centring and stays at the top. In an area 200 wide, a text of
        // 60 starts 140 in when right-aligned and 70 when centred; a wider text starts at the left
        // edge.
        if (m_bRight) {
            x += std::max(0, area.width() - size.cx);
        } else if (m_bCentred) {
            x += std::max(0, (area.width() - size.cx) / 2);
            y += std::max(0, (area.height() - size.cy) / 2);
        }
        state.Draw(dc, x, y, true);
    }
    dc.ReleaseDCs();
    return QSize(size.cx, size.cy);
}

void CQVStatic::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Leaves out the frame just drawn, so the fill does not cover it.
    const QRect area = contentsRect();
    painter.fillRect(area, palette().color(backgroundRole()));
    if (!m_strText.isEmpty())
        Render(&painter, area);
}
