/*
 * Supplies printers by name, either PDF writers or the system's print queues, and converts between
 * document paper, QPageSize and page metrics in pixels. CSystemPrinterSource asks for the queues
 * anew on each call and passes the call to its PDF source while there are none, so its answers can
 * change between calls. The paper functions translate codes and tenths of a millimetre in both
 * directions. UpdatePrinterMetrics turns a page layout into pixels, or takes the virtual printer's
 * metrics when there is no device, and reports whether the result differs from before.
 */
#include "app/Printers.h"

#include <QtCore/QSize>
#include <QtGui/QPageLayout>
#include <QtGui/QPagedPaintDevice>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>
#include <climits>
#include <cmath>

const QString kPdfPrinterName = QStringLiteral("PDF file");

namespace {

// The code of a paper without a size code of its own: width and length say
// what it is.
constexpr int kCustomPaperCode = 256;

// The resolution of the PDF file printer: that of the virtual printer, so a
// document lays out the same on both.
constexpr int kPdfPrinterDpi = 600;

// Same paper: the same standard size, or the same custom dimensions.
bool SamePaper(const QPageSize& a, const QPageSize& b)
{
    // A standard size and a custom one are never the same here, as their ids differ; dimensions
    // are compared only between two custom sizes.
    if (a.id() != QPageSize::Custom || b.id() != QPageSize::Custom)
        return a.id() == b.id();
    return a.isEquivalentTo(b);
}

} // namespace

CPrinterSource::~CPrinterSource() = default;

// ---- PDF file printers ---------------------------------------------------------------

CPdfPrinterSource::CPdfPrinterSource(QStringList names, QList<QPageSize> papers)
    : m_names(std::move(names)), m_papers(std::move(papers))
{
}

std::unique_ptr<QPrinter> CPdfPrinterSource::MakePrinter(const QString& name)
{
    // An empty name is refused even if the list should hold one.
    if (name.isEmpty() || !m_names.contains(name))
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // Replaces the resolution that HighResolution mode picks by itself.
    printer->setResolution(kPdfPrinterDpi);
    printer->setColorMode(QPrinter::Color);
    // The first listed paper is also the printer's initial one, so the order of the list matters.
    printer->setPageSize(m_papers.isEmpty() ? QPageSize(QPageSize::Letter) : m_papers.front());
    printer->setPageOrientation(QPageLayout::Portrait);
    // A PDF page has no unprintable edge.
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer->setDocName(name);
    return printer;
}

QList<QPageSize> CPdfPrinterSource::GetPapers(const QString& name)
{
    // An unknown printer has no papers, whereas an empty m_papers on a known printer means that it
    // takes every paper.
    if (!m_names.contains(name))
        return {};
    if (!m_papers.isEmpty())
        return m_papers;
    // Only a selection to choose from: HasPaper still accepts valid sizes outside it.
    QList<QPageSize> papers;
    for (const QPageSize::PageSizeId id :
         {QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid, QPageSize::A3, QPageSize::A4,
          QPageSize::A5, QPageSize::B4, QPageSize::B5, QPageSize::JisB4, QPageSize::JisB5})
        papers.append(QPageSize(id));
    return papers;
}

bool CPdfPrinterSource::HasPaper(const QString& name, const QPageSize& size)
{
    if (!size.isValid() || !m_names.contains(name))
        return false;
    // Tested after the name and the validity, so "every paper" holds only for valid sizes on a
    // known printer.
    if (m_papers.isEmpty())
        return true;
    for (const QPageSize& paper : m_papers) {
        if (SamePaper(paper, size))
            return true;
    }
    return false;
}

// ---- The system's print queues ------------------------------------------------------------

bool CSystemPrinterSource::HasQueues()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QStringList CSystemPrinterSource::GetPrinterNames()
{
    // Asked once and kept, so the test for emptiness and the list returned agree even if a queue
    // disappears in between.
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    return queues.isEmpty() ? m_pdf.GetPrinterNames() : queues;
}

QString CSystemPrinterSource::GetDefaultPrinterName()
{
    if (!HasQueues())
        return m_pdf.GetDefaultPrinterName();
    // value(0) yields an empty name, not an access out of range, should the queues vanish after
    // the check above.
    const QString name = QPrinterInfo::defaultPrinterName();
    // Queues without a default: the first one serves.
    return name.isEmpty() ? QPrinterInfo::availablePrinterNames().value(0) : name;
}

std::unique_ptr<QPrinter> CSystemPrinterSource::MakePrinter(const QString& name)
{
    if (!HasQueues())
        return m_pdf.MakePrinter(name);
    // Once there is a queue, the PDF printer's name is looked up among the queues like any other
    // and normally gives null.
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QList<QPageSize> CSystemPrinterSource::GetPapers(const QString& name)
{
    if (!HasQueues())
        return m_pdf.GetPapers(name);
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return info.isNull() ? QList<QPageSize>() : info.supportedPageSizes();
}

bool CSystemPrinterSource::HasPaper(const QString& name, const QPageSize& size)
{
    if (!HasQueues())
        return m_pdf.HasPaper(name, size);
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull() || !size.isValid())
        return false;
    for (const QPageSize& paper : info.supportedPageSizes()) {
        if (SamePaper(paper, size))
            return true;
    }
    // Custom support helps custom sizes only: a standard size missing from the queue's list is
    // refused even if the queue takes custom paper.
    return size.id() == QPageSize::Custom && info.supportsCustomPageSizes();
}

// ---- Paper codes ---------------------------------------------------------------------------

QPageSize PageSizeFromPaperInfo(const CPaperInfo& paper)
{
    // Both sides must be given; one alone is ignored and the code decides. A width of 1000 and a
    // length of 1500 make a sheet of 100 by 150 mm, whatever the code says.
    if (paper.m_nWidth > 0 && paper.m_nLength > 0) {
        // Tenths of a millimetre; an exact custom size, so that it is
        // written back as it came.
        return QPageSize(QSizeF(paper.m_nWidth / 10.0, paper.m_nLength / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    }
    // The custom code names no size without its dimensions, so here it is as invalid as code 0.
    if (paper.m_nSize <= 0 || paper.m_nSize == kCustomPaperCode)
        return QPageSize();
    const QPageSize::PageSizeId id = QPageSize::id(paper.m_nSize);
    // Qt answers Custom for a code it doesn't know, which would otherwise pass for a real size.
    if (id == QPageSize::Custom)
        return QPageSize();
    return QPageSize(id);
}

CPaperInfo PaperInfoFromPageSize(const QPageSize& size)
{
    // All zeros is read back by PageSizeFromPaperInfo as an invalid size, so "no paper" survives
    // the way there and back.
    if (!size.isValid())
        return CPaperInfo{0, 0, 0};
    // Standard sizes can lack a code too; they fall through and are stored by their dimensions
    // like custom ones.
    const int code = size.id() == QPageSize::Custom ? 0 : QPageSize::windowsId(size.id());
    if (code > 0 && code != kCustomPaperCode)
        return CPaperInfo{code, 0, 0};
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Rounded because the product may fall just below a whole number: a cast alone would make
    // 1499.9999 into 1499.
    return CPaperInfo{kCustomPaperCode, int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))};
}

// ---- Page metrics --------------------------------------------------------------------------

bool UpdatePrinterMetrics(CPrinterMetrics& metrics, const QPagedPaintDevice* device, const CPaperInfo& paper,
                          bool landscape)
{
    // Paper and orientation count only in this branch; a real device brings both in its page
    // layout.
    if (!device) {
        const CPrinterMetrics before = metrics;
        metrics = MakeVirtualPrinterMetrics(paper.m_nSize, paper.m_nWidth, paper.m_nLength, landscape);
        return !(before == metrics);
    }
    return UpdatePrinterMetrics(metrics, device->pageLayout(), QSize(device->width(), device->height()),
                                device->logicalDpiX(), device->logicalDpiY());
}

bool UpdatePrinterMetrics(CPrinterMetrics& metrics, const QPageLayout& page, const QSize& printable,
                          int resolutionX, int resolutionY)
{
    const CPrinterMetrics before = metrics;
    // A resolution of zero or less would make every length zero, so 600 dpi stands in.
    metrics.dpiX = resolutionX > 0 ? resolutionX : 600;
    metrics.dpiY = resolutionY > 0 ? resolutionY : 600;
    // Millimetres, in which the paper sizes are defined exactly: the pixels
    // are those of the virtual printer for the same paper.
    const auto pixels = [](double millimetres, int dpi) {
        // For example, 210 mm at 600 dpi is 4960.63, rounded to 4961 pixels.
        const double value = std::round(millimetres * dpi / 25.4);
        // A negative, oversized or NaN value becomes 0, which the last steps treat as an unknown
        // sheet side.
        return value > 0 && value < INT_MAX ? int(value) : 0;
    };
    if (page.isValid()) {
        // Both rectangles already follow the orientation, so a landscape sheet is wider than high
        // without a swap here.
        const QRectF sheet = page.fullRect(QPageLayout::Millimeter);
        const QRectF paint = page.paintRect(QPageLayout::Millimeter);
        // The offset is the unprintable margin at the left: 5 mm at 600 dpi gives 118 pixels. Each
        // length is rounded on its own, so the parts may miss the full width by a pixel.
        metrics.physOffsetX = pixels(paint.left() - sheet.left(), metrics.dpiX);
        metrics.physOffsetY = pixels(paint.top() - sheet.top(), metrics.dpiY);
        metrics.physWidth = pixels(sheet.width(), metrics.dpiX);
        metrics.physHeight = pixels(sheet.height(), metrics.dpiY);
        metrics.printableWidth = pixels(paint.width(), metrics.dpiX);
        metrics.printableHeight = pixels(paint.height(), metrics.dpiY);
    } else {
        metrics.physOffsetX = metrics.physOffsetY = 0;
        metrics.physWidth = metrics.physHeight = 0;
        // A default QSize is -1 by -1; the clamp keeps negative sizes out of the metrics.
        metrics.printableWidth = std::max(printable.width(), 0);
        metrics.printableHeight = std::max(printable.height(), 0);
    }
    // A device that reports no paper is as large as it prints.
    if (metrics.physWidth <= 0)
        metrics.physWidth = metrics.printableWidth;
    // Tested apart from the width, so a single missing side is filled in without touching the
    // other.
    if (metrics.physHeight <= 0)
        metrics.physHeight = metrics.printableHeight;
    return !(before == metrics);
}
