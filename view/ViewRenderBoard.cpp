// One board rendered alone: the extent and drawing of a board's OLE item and
// the picture of the current board at a zoom (board images, the clipboard's
// picture). Each borrows the view's zoom, fit state, current board, flags and
// output mode, and gives them back however the rendering ends.

#include "view/QuorvelView.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/PngImage.h"
#include "view/QVDC.h"
#include "view/ViewBorrow.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

#include <memory>

namespace {

// Gives back one bit of a flag word when the scope ends.
class CRestoreBit
{
public:
    CRestoreBit(std::uint32_t& flags, std::uint32_t bit) : m_flags(flags), m_nBit(bit), m_bWasSet((flags & bit) != 0) {}
    ~CRestoreBit() { m_flags = m_bWasSet ? (m_flags | m_nBit) : (m_flags & ~m_nBit); }
    CRestoreBit(const CRestoreBit&) = delete;
    CRestoreBit& operator=(const CRestoreBit&) = delete;

private:
    std::uint32_t& m_flags;
    std::uint32_t m_nBit;
    bool m_bWasSet;
};

// A layout made for one rendering, its devices let go before it goes.
struct CLayoutDeleter
{
    void operator()(CLayoutContext* layout) const
    {
        if (layout->m_pDrawText)
            layout->m_pDrawText->ReleaseDCs();
        delete layout;
    }
};
using CLayoutPtr = std::unique_ptr<CLayoutContext, CLayoutDeleter>;

int IndexOfGame(const CQuorvelDoc& doc, const CPBNGame& game)
{
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        if (doc.GetGame(i) == &game)
            return i;
    }
    return -1;
}

} // namespace

CSize CQuorvelView::GetServerItemExtent(CPBNGame& game)
{
    CPBNGame::CMeasuredSize& cache = game.m_measured[1];
    if (!cache.m_bValid) {
        const CSize measured = MeasureGame(game, CDrawText::RENDER_SCREEN, IndexOfGame(m_doc, game));
        cache.m_cx = measured.cx;
        cache.m_cy = measured.cy;
        cache.m_bValid = 1;
    }
    // A quarter inch wider than the board measured.
    return CSize{cache.m_cx + MulDiv(m_nScreenDpiX, 250, 1000), cache.m_cy};
}

CSize CQuorvelView::DrawServerItem(CQVDC& dc, CPBNGame& game)
{
    CSize himetric;
    {
        CBorrowBoard board(m_doc);
        board.Set(IndexOfGame(m_doc, game));
        const CRestoreValue<int> zoom(m_nZoom, 100);
        const CRestoreBit fit(m_viewFlags, VF_ZOOM_FIT);
        m_viewFlags &= ~VF_ZOOM_FIT;

        const CSize size = GetServerItemExtent(game);
        himetric = CSize{MulDiv(size.cx, 2540, m_nScreenDpiX), MulDiv(size.cy, 2540, m_nScreenDpiY)};
        const CLayoutPtr layout(PrepareLayout(nullptr, &dc, CDrawText::RENDER_OLE));
        LayoutPage(*layout, 0);
    }
    // Measuring the item changed state the screen layout shares.
    RecalcLayout();
    return himetric;
}

void CQuorvelView::RenderBoardToDCZoom(QImage& image, int zoom, bool antialias, int marginX, int marginY)
{
    CPBNGame* game = m_doc.m_pCurGame;
    if (game)
        ClearMeasuredSizes(*game);
    {
        const CRestoreValue<std::uint32_t> flags(m_viewFlags);
        const CRestoreValue<int> mode(m_nOutputMode, static_cast<int>(OUTPUT_CLIPBOARD));
        // The picture is laid out as a screen of the picture's own
        // resolution seen at 100%: fonts are made at that resolution, so that
        // their lines are as tall as the printer's measure of the board. A
        // 96-dpi font scaled up would round each line taller and run the board
        // past the picture's bottom margin.
        const int dpiX = std::max(1, MulDiv(m_nScreenDpiX, zoom, 100));
        const int dpiY = std::max(1, MulDiv(m_nScreenDpiY, zoom, 100));
        const CRestoreValue<int> savedZoom(m_nZoom, 100);
        const CRestoreValue<int> screenX(m_nScreenDpiX, dpiX);
        const CRestoreValue<int> screenY(m_nScreenDpiY, dpiY);
        // The current board is read, never changed; it is kept all the same,
        // so that a renderer that moves it cannot leave it moved.
        const CBorrowBoard board(m_doc);
        m_viewFlags = (m_viewFlags | VF_PICTURE) & ~VF_ZOOM_FIT;

        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialias);
        painter.setRenderHint(QPainter::TextAntialiasing, antialias);
        const std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, m_nScreenDpiX, m_nScreenDpiY);
        const CLayoutPtr layout(PrepareLayout(nullptr, dc.get(), CDrawText::RENDER_PICTURE));
        layout->m_rcDevicePage = CRect{0, 0, image.width(), image.height()};
        layout->m_rcMargins = CRect{marginX, marginY, marginX, marginY};
        layout->m_pDrawText->SetNonAntialiased(!antialias);
        LayoutPage(*layout, 0);
    }
    if (game && m_doc.m_pCurGame == game)
        ClearMeasuredSizes(*game);
    RecalcLayout();
}

void CQuorvelView::RenderServerItemPicture(CPBNGame& game, int dpi, QByteArray& png, CSize& himetric)
{
    // The board is drawn at the screen's size and scaled to the picture's
    // resolution, so that it breaks its lines as it does on the screen.
    const CSize pixels = GetServerItemExtent(game);
    QImage image(std::max(MulDiv(pixels.cx, dpi, m_nScreenDpiX), 1), std::max(MulDiv(pixels.cy, dpi, m_nScreenDpiY), 1),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.scale(double(dpi) / m_nScreenDpiX, double(dpi) / m_nScreenDpiY);
        const std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, m_nScreenDpiX, m_nScreenDpiY);
        himetric = DrawServerItem(*dc, game);
    }
    // The picture's physical size is the item's extent.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A picture on the clipboard is made at every copy: the quick encoder
    // keeps the copy within a blink.
    png = EncodeOpaquePng(image);
}

CQuorvelView::CRenderState CQuorvelView::SaveRenderState()
{
    const CRenderState saved{m_viewFlags, m_nOutputMode};
    m_viewFlags |= VF_PICTURE;
    m_nOutputMode = OUTPUT_CLIPBOARD;
    return saved;
}

void CQuorvelView::RestoreRenderState(const CRenderState& saved)
{
    m_viewFlags = saved.m_viewFlags;
    m_nOutputMode = saved.m_nOutputMode;
}

bool CQuorvelView::RenderForClipboard(const std::function<bool()>& render)
{
    bool result = false;
    try {
        // The render state and the current board come back however render ends.
        struct CRestoreRender
        {
            CQuorvelView& view;
            CRenderState saved;
            ~CRestoreRender() { view.RestoreRenderState(saved); }
        } state{*this, SaveRenderState()};
        const CBorrowBoard board(m_doc);
        result = render();
    } catch (...) {
        RecalcLayout();
        throw;
    }
    RecalcLayout();
    return result;
}
