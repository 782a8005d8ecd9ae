/*
 * Turns the view's current board into a bitmap and writes it to disk. Dialog texts become numbers
 * first (GetMargin, GetPpi); ComputeSizes then makes a CImageSizes from the board's extent in
 * printer pixels, the margin and the resolution, and its fits flag decides whether Render makes an
 * image at all. Save writes that image. Making the object completes partial layouts in the view,
 * so that measuring and drawing see the whole board. The file type travels as an index, so
 * kExtensions, FileFilter, EFormat and the format names in Save must keep one order.
 */
#include "publish/BoardImage.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QuorvelView.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImageWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Halves go up, as the sizes are rounded everywhere.
double RoundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\f' || ch == u'\v';
}

const char* const kExtensions[] = {"png", "bmp", "jpg"};

} // namespace

double CBoardImage::GetMargin(const QString& text, bool* valid)
{
    const auto result = [valid](double value, bool ok) {
        if (valid)
            *valid = ok;
        return ok ? value : 0.0;
    };
    if (text == u".")
        return result(0.0, true);
    // Blanks lead, an optional plus sign, the number, blanks only after it.
    qsizetype start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    if (start < text.size() && text[start] == u'+')
        ++start;
    qsizetype end = text.size();
    while (end > start && IsBlank(text[end - 1]))
        --end;
    // toLatin1 puts '?' for a character Latin-1 lacks, so such text is refused below.
    const QByteArray number = text.mid(start, end - start).toLatin1();
    if (number.isEmpty() || number.contains('?'))
        return result(0.0, false);
    double value = 0.0;
    const char* first = number.constData();
    const char* last = first + number.size();
    // from_chars takes no leading plus sign, hence the skip above, and knows no locale: "0,5"
    // stops at the comma and fails the ptr test.
    const auto [ptr, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || ptr != last)
        return result(0.0, false);
    // Not a number compares false both ways: refused with the infinities.
    return result(value, value >= 0.0 && value <= kMaxMargin);
}

int CBoardImage::GetPpi(const QString& text)
{
    const QByteArray digits = text.trimmed().toLatin1();
    int value = 0;
    // Stops at the first character that is no digit, so "300 ppi" gives 300. No digits, a number
    // too large for int, zero and negative numbers give 0.
    const auto [ptr, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    return error == std::errc() && value > 0 ? value : 0;
}

CImageSizes CBoardImage::ComputeSizes(CSize extent, CDpi printerDpi, double margin, int ppi)
{
    CImageSizes sizes;
    sizes.ppi = ppi;
    // An extent of 4800 at 600 dots per inch with a margin of 0.5 is 9 inches wide: tenthsX 90
    // and, at 96 ppi, pixelsX 864 and marginPixels 48. The divisor is at least 1, so a resolution
    // of 0 cannot divide by zero.
    const double width = 2 * margin + double(extent.cx) / std::max(printerDpi.x, 1);
    const double height = 2 * margin + double(extent.cy) / std::max(printerDpi.y, 1);
    sizes.tenthsX = int(RoundHalfUp(10 * width));
    sizes.tenthsY = int(RoundHalfUp(10 * height));
    sizes.marginPixels = int(RoundHalfUp(ppi * margin));
    const double pixelsX = RoundHalfUp(ppi * width);
    const double pixelsY = RoundHalfUp(ppi * height);
    // Checked in floating point before either becomes an integer.
    const double limit = double(std::numeric_limits<qint64>::max() / 4);
    sizes.pixelsX = qint64(std::min(pixelsX, limit));
    sizes.pixelsY = qint64(std::min(pixelsY, limit));
    // Four bytes a pixel, as in Render's Format_RGB32: 8192 by 8192 is exactly 256 MiB and still
    // fits.
    sizes.fits = pixelsX >= 1 && pixelsY >= 1 && pixelsX <= kMaxSide && pixelsY <= kMaxSide
                 && pixelsX * pixelsY * 4 <= double(kMaxBytes);
    return sizes;
}

int CBoardImage::ZoomFor(int ppi, int screenDpi)
{
    // 150 ppi on a 96 dpi screen gives 156 (156.25 cut). The 64-bit product keeps a large ppi from
    // overflowing int.
    return screenDpi > 0 ? int(qint64(ppi) * 100 / screenDpi) : 100;
}

bool CBoardImage::PreviewStretches(bool showAtPixelSize, int ppi, CDpi screen)
{
    return !showAtPixelSize && !(ppi == screen.x && ppi == screen.y);
}

QString CBoardImage::SuggestedFileName(const QString& documentPath, const QString& boardLabel)
{
    QString name = documentPath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(documentPath).completeBaseName();
    QString label;
    for (QChar ch : boardLabel) {
        if (!QStringView(u"<>:/\\|?*\"").contains(ch))
            label += ch;
    }
    // Comes after the characters are dropped, since that can bare a new ending: "3.?" becomes "3."
    // and then "3".
    while (!label.isEmpty() && (label.back() == u'.' || label.back() == u' '))
        label.chop(1);
    if (!label.isEmpty())
        name += u'-' + label;
    return name;
}

QString CBoardImage::FileFilter()
{
    return QStringLiteral("PNG Image (*.png)|*.png|Bitmap Image (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg||");
}

QString CBoardImage::FileExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

int CBoardImage::FilterIndexOf(const QString& path)
{
    const QString extension = FileExtension(path);
    for (int i = 0; i < 3; ++i) {
        if (extension.compare(QLatin1String(kExtensions[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

CBoardImage::CBoardImage(CQuorvelView& view)
    : m_view(view)
{
    m_view.CompletePartialLayouts();
}

CSize CBoardImage::BoardExtent()
{
    CQuorvelDoc& doc = m_view.GetDocument();
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return CSize{};
    CPBNGame::CMeasuredSize& cache = game->m_measured[0];
    if (cache.m_bValid)
        return CSize{cache.m_cx, cache.m_cy};
    return m_view.MeasureGame(*game, CDrawText::RENDER_PRINTER, doc.m_nCurGame);
}

CImageSizes CBoardImage::ComputeSizes(double margin, int ppi)
{
    return ComputeSizes(BoardExtent(), CPrinterHost::Current().GetPrinterDPI(), margin, ppi);
}

QImage CBoardImage::Render(const CImageSizes& sizes, bool antialias)
{
    if (!sizes.fits || !m_view.GetDocument().m_pCurGame)
        return QImage();
    // fits bounds both sides by kMaxSide, so the casts to int lose nothing.
    QImage image(int(sizes.pixelsX), int(sizes.pixelsY), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    m_view.RenderBoardToDCZoom(image, ZoomFor(sizes.ppi, m_view.m_nScreenDpiY), antialias, sizes.marginPixels,
                               sizes.marginPixels);
    // An inch is 0.0254 m: 300 ppi becomes 11811.
    const int dotsPerMeter = int(std::lround(sizes.ppi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QString CBoardImage::Save(const QImage& image, const QString& path, EFormat format)
{
    static const char* const kFormats[] = {"png", "bmp", "jpeg"};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The format is named here, so the path's extension has no say in what is written.
    QImageWriter writer(&file, kFormats[format]);
    if (!writer.write(image)) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
