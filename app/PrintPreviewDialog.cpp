#include "app/PrintPreviewDialog.h"
#include "app/CommandTable.h"
#include "app/Help.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtGui/QActionGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Grey around the pages, and between them.
constexpr int kGap = 16;
const QColor kBackground(128, 128, 128);
const QColor kShadow(64, 64, 64);
// A page up to this many pixels is rendered whole and kept; a larger one
// (a high zoom) only in the part in sight, each time it is painted.
constexpr qint64 kWholePagePixels = 4096LL * 2048;
// The cache's bound beyond the pages in sight.
constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;

int ClampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX / 2));
}

// A 16-bit pixel as 32 bits, as painting it expands it.
QRgb Rgb16To32(quint16 pixel)
{
    const uint red = (pixel >> 11) & 0x1F;
    const uint green = (pixel >> 5) & 0x3F;
    const uint blue = pixel & 0x1F;
    return qRgb(int((red << 3) | (red >> 2)), int((green << 2) | (green >> 4)), int((blue << 3) | (blue >> 2)));
}

// The pixels of `image` (32 or 16 bits of colour a pixel) as indexes into a
// colour table; a null image when they have more than 256 colours.
template <typename Pixel>
QImage IndexColors(const QImage& image)
{
    // The colours met so far, in an open-addressed table of four times the
    // table's room; a key is never 0 (the top bit is set).
    constexpr int kSlots = 1024;
    std::array<quint32, kSlots> keys{};
    std::array<uchar, kSlots> indexes{};
    QList<QRgb> colors;
    colors.reserve(256);
    QImage compact(image.size(), QImage::Format_Indexed8);
    if (compact.isNull())
        return QImage();
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const Pixel*>(image.constScanLine(y));
        uchar* out = compact.scanLine(y);
        // Runs of one colour (the paper most of all) skip the look-up.
        quint32 last = 0;
        uchar lastIndex = 0;
        for (int x = 0; x < image.width(); ++x) {
            const quint32 key = quint32(in[x]) | 0xFF000000u;
            if (key != last) {
                quint32 slot = (key * 2654435761u) >> 22;
                while (keys[slot] != 0 && keys[slot] != key)
                    slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == 0) {
                    if (colors.size() == 256)
                        return QImage();
                    keys[slot] = key;
                    indexes[slot] = uchar(colors.size());
                    colors.append(sizeof(Pixel) == 2 ? Rgb16To32(quint16(in[x])) : QRgb(key));
                }
                last = key;
                lastIndex = indexes[slot];
            }
            out[x] = lastIndex;
        }
    }
    compact.setColorTable(colors);
    return compact;
}

// A drawn page in the fewest bytes that keep every pixel as drawn: a byte a
// pixel through a colour table when the page has no more than 256 colours,
// as pages of text (black and coloured, smoothed on white) have at the
// screen's 16 bits of colour; otherwise the image as it came.
QImage CompactPage(const QImage& image)
{
    QImage compact;
    if (image.format() == QImage::Format_RGB32)
        compact = IndexColors<QRgb>(image);
    else if (image.format() == QImage::Format_RGB16)
        compact = IndexColors<quint16>(image);
    return compact.isNull() ? image : compact;
}

} // namespace

// The scrolling column of pages: its geometry comes from the page size and
// the pages per row alone, so any page is placed without looking at the
// pages before it.
class CPreviewPageArea : public QAbstractScrollArea
{
public:
    explicit CPreviewPageArea(CPrintPreviewDialog& owner) : QAbstractScrollArea(&owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("pages"));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    int Rows() const
    {
        const int perRow = m_owner.m_nPerRow;
        return (m_owner.m_nPageCount + perRow - 1) / perRow;
    }
    int RowPitch() const { return m_owner.PageSize().height() + kGap; }
    QSize ContentSize() const
    {
        const QSize page = m_owner.PageSize();
        const int perRow = m_owner.m_nPerRow;
        return QSize(ClampToInt(qint64(perRow) * page.width() + qint64(perRow + 1) * kGap),
                     ClampToInt(qint64(Rows()) * RowPitch() + kGap));
    }
    // The scroll position that shows a row at the top, a gap above it.
    int RowTop(int row) const { return ClampToInt(qint64(row) * RowPitch()); }

    void UpdateScrollBars()
    {
        const QSize content = ContentSize();
        const QSize view = viewport()->size();
        verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
        verticalScrollBar()->setPageStep(view.height());
        verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
        horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
        horizontalScrollBar()->setPageStep(view.width());
        horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 20));
    }

    QRect PageRect(int page) const
    {
        const QSize size = m_owner.PageSize();
        const int perRow = m_owner.m_nPerRow;
        const int index = page - 1;
        const int row = index / perRow;
        const int column = index % perRow;
        const QSize content = ContentSize();
        const int left = std::max(0, (viewport()->width() - content.width()) / 2) - horizontalScrollBar()->value();
        const qint64 top = qint64(row) * RowPitch() + kGap - verticalScrollBar()->value();
        return QRect(left + kGap + column * (size.width() + kGap), int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
                     size.width(), size.height());
    }

    // The row under a line a quarter down the view.
    int RowInSight() const
    {
        const int probe = verticalScrollBar()->value() + viewport()->height() / 4;
        return std::clamp(probe / std::max(1, RowPitch()), 0, std::max(0, Rows() - 1));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const QRect area = event->rect();
        painter.fillRect(area, kBackground);
        if (m_owner.m_nPageCount <= 0)
            return;
        const QSize size = m_owner.PageSize();
        const int perRow = m_owner.m_nPerRow;
        const int pitch = std::max(1, RowPitch());
        const int scroll = verticalScrollBar()->value();
        const int firstRow = std::max(0, (scroll + area.top() - kGap) / pitch);
        const int lastRow = std::min(Rows() - 1, (scroll + area.bottom()) / pitch);
        const qreal ratio = devicePixelRatioF();
        const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
        const bool whole = qint64(pixels.width()) * pixels.height() <= kWholePagePixels;
        m_owner.m_nInSight = std::max(0, lastRow - firstRow + 1) * perRow;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < perRow; ++column) {
                const int page = row * perRow + column + 1;
                if (page > m_owner.m_nPageCount)
                    break;
                const QRect rect = PageRect(page);
                painter.fillRect(rect.translated(3, 3), kShadow);
                // A page whose shadow alone is in sight is not laid out.
                if (!rect.intersects(area))
                    continue;
                if (whole) {
                    painter.drawImage(rect.topLeft(), m_owner.CachedPage(page, pixels));
                } else {
                    // Only the part in sight, in the device's pixels.
                    const QRect part = rect.intersected(area).translated(-rect.topLeft());
                    const QRect devicePart(QPoint(int(part.left() * ratio), int(part.top() * ratio)),
                                           QSize(int(std::ceil(part.width() * ratio)),
                                                 int(std::ceil(part.height() * ratio))));
                    QImage image = m_owner.Render(page, pixels, devicePart);
                    image.setDevicePixelRatio(ratio);
                    painter.drawImage(rect.topLeft() + part.topLeft(), image);
                }
            }
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        m_owner.ApplyFit();
    }

    void scrollContentsBy(int /*dx*/, int /*dy*/) override
    {
        viewport()->update();
        m_owner.OnScrolled();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        if (event->modifiers() & Qt::ControlModifier) {
            if (event->angleDelta().y() > 0)
                m_owner.ZoomIn();
            else if (event->angleDelta().y() < 0)
                m_owner.ZoomOut();
            event->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(event);
    }

private:
    CPrintPreviewDialog& m_owner;
};

CPrintPreviewDialog::CPrintPreviewDialog(int pageCount, const QSizeF& paperInches, PageRenderer renderer,
                                         QWidget* parent)
    : QDialog(parent), m_nPageCount(std::max(pageCount, 0)), m_renderer(std::move(renderer))
{
    // A paper without a size is shown as a letter page.
    m_paperInches = paperInches.width() > 0 && paperInches.height() > 0 ? paperInches : QSizeF(8.5, 11);
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // F1: the entry of File > Print Preview.
    SetHelpContext(*this, CommandHelpContext(ID_FILE_PRINT_PREVIEW));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& text, const char* name, const QKeySequence& key, std::function<void()> run) {
        QAction* action = AddAction(text, name, key, std::move(run));
        toolBar->addAction(action);
        return action;
    };
    add(QStringLiteral("Print..."), "print", QKeySequence::Print, [this] {
        m_bPrintRequested = true;
        accept();
    });
    // Close comes first after Print: on a narrow screen the toolbar's end
    // goes into its overflow menu, Close never does.
    add(QStringLiteral("Close"), "close", QKeySequence(), [this] { reject(); });
    toolBar->addSeparator();
    add(QStringLiteral("First"), "firstPage", QKeySequence::MoveToStartOfDocument, [this] { FirstPage(); });
    add(QStringLiteral("Previous"), "previousPage", QKeySequence::MoveToPreviousPage, [this] { PreviousPage(); });
    m_pPageNumber = new QSpinBox(toolBar);
    m_pPageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pPageNumber->setRange(1, std::max(1, m_nPageCount));
    m_pPageNumber->setKeyboardTracking(false);
    m_pPageNumber->setToolTip(QStringLiteral("Page number"));
    toolBar->addWidget(m_pPageNumber);
    m_pPageCount = new QLabel(QStringLiteral(" of %1 ").arg(m_nPageCount), toolBar);
    m_pPageCount->setObjectName(QStringLiteral("pageCount"));
    toolBar->addWidget(m_pPageCount);
    add(QStringLiteral("Next"), "nextPage", QKeySequence::MoveToNextPage, [this] { NextPage(); });
    add(QStringLiteral("Last"), "lastPage", QKeySequence::MoveToEndOfDocument, [this] { LastPage(); });
    toolBar->addSeparator();
    auto* pages = new QActionGroup(this);
    pages->addAction(add(QStringLiteral("One Page"), "onePage", QKeySequence(), [this] { SetPagesPerRow(1); }));
    pages->addAction(add(QStringLiteral("Two Pages"), "twoPages", QKeySequence(), [this] { SetPagesPerRow(2); }));
    toolBar->addSeparator();
    add(QStringLiteral("Fit Width"), "fitWidth", QKeySequence(), [this] { SetFit(EFit::Width); });
    add(QStringLiteral("Fit Page"), "fitPage", QKeySequence(), [this] { SetFit(EFit::Page); });
    add(QStringLiteral("Zoom In"), "zoomIn", QKeySequence::ZoomIn, [this] { ZoomIn(); });
    add(QStringLiteral("Zoom Out"), "zoomOut", QKeySequence::ZoomOut, [this] { ZoomOut(); });
    m_pZoom = new QLabel(toolBar);
    m_pZoom->setObjectName(QStringLiteral("zoom"));
    m_pZoom->setMinimumWidth(m_pZoom->fontMetrics().horizontalAdvance(QStringLiteral(" 500% ")));
    m_pZoom->setAlignment(Qt::AlignCenter);
    toolBar->addWidget(m_pZoom);
    for (const char* name : {"onePage", "twoPages", "fitWidth", "fitPage"})
        GetAction(name)->setCheckable(true);

    m_pArea = new CPreviewPageArea(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_pArea, 1);

    connect(m_pPageNumber, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != m_nCurrent)
            SetCurrentPage(page);
    });

    // A page about as high as most of the screen, and the whole toolbar in
    // sight where the screen is wide enough.
    QSize size(std::max(860, toolBar->sizeHint().width() + 8), 1000);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    UpdateControls();
    m_pArea->setFocus();
}

CPrintPreviewDialog::~CPrintPreviewDialog() = default;

QAction* CPrintPreviewDialog::AddAction(const QString& text, const char* name, const QKeySequence& key,
                                        std::function<void()> run)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(action);
    return action;
}

QAction* CPrintPreviewDialog::GetAction(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QAbstractScrollArea* CPrintPreviewDialog::GetPageArea() const
{
    return m_pArea;
}

QRect CPrintPreviewDialog::PageRect(int page) const
{
    return m_pArea->PageRect(std::clamp(page, 1, std::max(1, m_nPageCount)));
}

QSize CPrintPreviewDialog::PageSize() const
{
    const double width = m_paperInches.width() * m_pArea->logicalDpiX() * m_dZoom;
    const double height = m_paperInches.height() * m_pArea->logicalDpiY() * m_dZoom;
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

void CPrintPreviewDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bShown) {
        m_bShown = true;
        ApplyFit();
    }
}

void CPrintPreviewDialog::SetCurrentPage(int page)
{
    m_nCurrent = std::clamp(page, 1, std::max(1, m_nPageCount));
    m_bScrolling = true;
    m_pArea->verticalScrollBar()->setValue(m_pArea->RowTop((m_nCurrent - 1) / m_nPerRow));
    m_bScrolling = false;
    UpdateControls();
}

void CPrintPreviewDialog::OnScrolled()
{
    if (m_bScrolling)
        return;
    const int row = m_pArea->RowInSight();
    // The current page stays while its row is the one in sight.
    if ((m_nCurrent - 1) / m_nPerRow != row)
        m_nCurrent = std::min(row * m_nPerRow + 1, std::max(1, m_nPageCount));
    UpdateControls();
}

void CPrintPreviewDialog::SetPagesPerRow(int pages)
{
    m_nPerRow = std::clamp(pages, 1, 2);
    if (m_fit != EFit::None)
        ApplyFit();
    else
        Relayout();
}

void CPrintPreviewDialog::SetFit(EFit fit)
{
    m_fit = fit;
    if (fit == EFit::None)
        UpdateControls();
    else
        ApplyFit();
}

void CPrintPreviewDialog::ApplyFit()
{
    if (m_fit == EFit::None) {
        Relayout();
        return;
    }
    const QSize view = m_pArea->viewport()->size();
    const double pageWidth = m_paperInches.width() * m_pArea->logicalDpiX();
    const double pageHeight = m_paperInches.height() * m_pArea->logicalDpiY();
    double zoom = (view.width() - (m_nPerRow + 1) * kGap) / (m_nPerRow * pageWidth);
    if (m_fit == EFit::Page)
        zoom = std::min(zoom, (view.height() - 2 * kGap) / pageHeight);
    m_dZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    Relayout();
}

void CPrintPreviewDialog::SetZoom(double zoom)
{
    m_fit = EFit::None;
    m_dZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    Relayout();
}

void CPrintPreviewDialog::ZoomIn()
{
    SetZoom(m_dZoom * 1.25);
}

void CPrintPreviewDialog::ZoomOut()
{
    SetZoom(m_dZoom / 1.25);
}

void CPrintPreviewDialog::Relayout()
{
    m_bScrolling = true;
    m_pArea->UpdateScrollBars();
    m_bScrolling = false;
    // The current page stays in sight at its row's top.
    SetCurrentPage(m_nCurrent);
    m_pArea->viewport()->update();
}

void CPrintPreviewDialog::UpdateControls()
{
    const bool first = m_nCurrent <= 1;
    const bool last = (m_nCurrent - 1) / m_nPerRow >= (std::max(1, m_nPageCount) - 1) / m_nPerRow;
    GetAction("firstPage")->setEnabled(!first);
    GetAction("previousPage")->setEnabled(!first);
    GetAction("nextPage")->setEnabled(!last);
    GetAction("lastPage")->setEnabled(!last);
    GetAction("zoomIn")->setEnabled(m_dZoom < kMaxZoom);
    GetAction("zoomOut")->setEnabled(m_dZoom > kMinZoom);
    GetAction("onePage")->setChecked(m_nPerRow == 1);
    GetAction("twoPages")->setChecked(m_nPerRow == 2);
    GetAction("fitWidth")->setChecked(m_fit == EFit::Width);
    GetAction("fitPage")->setChecked(m_fit == EFit::Page);
    {
        const QSignalBlocker block(m_pPageNumber);
        m_pPageNumber->setValue(m_nCurrent);
    }
    m_pZoom->setText(QStringLiteral("%1%").arg(std::lround(m_dZoom * 100)));
}

QImage CPrintPreviewDialog::Render(int page, const QSize& size, const QRect& part)
{
    m_rendered.push_back(page);
    QImage image = m_renderer ? m_renderer(page, size, part) : QImage();
    if (image.isNull()) {
        image = QImage(part.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    return image;
}

qint64 CPrintPreviewDialog::GetKeptBytes() const
{
    qint64 bytes = 0;
    for (const CCachedPage& cached : m_cache)
        bytes += cached.image.sizeInBytes();
    return bytes;
}

const QImage& CPrintPreviewDialog::CachedPage(int page, const QSize& size)
{
    // A new zoom makes every kept page the wrong size.
    if (size != m_cacheSize) {
        m_cache.clear();
        m_cacheSize = size;
    }
    auto found = std::find_if(m_cache.begin(), m_cache.end(), [page](const CCachedPage& c) { return c.page == page; });
    if (found != m_cache.end()) {
        m_cache.splice(m_cache.begin(), m_cache, found);
    } else {
        QImage image = CompactPage(Render(page, size, QRect(QPoint(0, 0), size)));
        image.setDevicePixelRatio(m_pArea->devicePixelRatioF());
        m_cache.push_front(CCachedPage{page, std::move(image)});
        // The least recently shown pages go first; the pages in sight stay.
        qint64 bytes = GetKeptBytes();
        const int keep = std::max(m_nInSight, 1);
        while (int(m_cache.size()) > keep && (int(m_cache.size()) > kCachedPages || bytes > kCacheBytes)) {
            bytes -= m_cache.back().image.sizeInBytes();
            m_cache.pop_back();
        }
    }
    return m_cache.front().image;
}
