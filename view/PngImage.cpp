/*
 * Turns a picture into PNG bytes in memory. The pixels are deflated row by row into one buffer
 * sized for the worst case, and that buffer is then cut into IDAT chunks between the header and
 * the end chunk. AppendChunk frames each chunk with its length and checksum, and CDeflater
 * releases the zlib state on both normal and throwing exits. Failures of zlib and oversized
 * pictures are thrown as std::bad_alloc.
 */
#include "view/PngImage.h"

#include <QtGui/QImage>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Deflate level: 3 gives the size of the usual level 6 on board pictures at
// half its time.
constexpr int kDeflateLevel = 3;
// Image data is split into chunks of this size, as most writers do.
constexpr qsizetype kIdatChunk = 8192;

// PNG stores numbers with the high byte first: 258 becomes 0, 0, 1, 2 on any machine.
void AppendUInt32(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// The length counts the data alone, while the checksum covers the four type bytes and the data,
// hence size + 4. An empty chunk still takes 12 bytes.
void AppendChunk(QByteArray& out, const char type[4], const char* data, qsizetype size)
{
    AppendUInt32(out, std::uint32_t(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(size + 4));
    AppendUInt32(out, std::uint32_t(crc));
}

// Ends the deflate stream however the encoding ends.
struct CDeflater
{
    z_stream stream{};
    // Set once deflateInit has succeeded, so deflateEnd is not run on a stream that was not set
    // up.
    bool open = false;
    ~CDeflater()
    {
        if (open)
            deflateEnd(&stream);
    }
};

} // namespace

QByteArray EncodeOpaquePng(const QImage& source)
{
    if (source.isNull())
        return QByteArray();
    // Both formats hold a pixel as one 32-bit QRgb, which is how the loop reads a scan line; other
    // formats are converted first.
    const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const qsizetype rowBytes = qsizetype(width) * 3 + 1;   // the filter byte, then the pixels

    CDeflater deflater;
    if (deflateInit(&deflater.stream, kDeflateLevel) != Z_OK)
        throw std::bad_alloc();
    deflater.open = true;
    // With room for deflateBound bytes the output cannot run out, so the loop needs no refilling.
    // The limit keeps the size within an int.
    const uLong bound = deflateBound(&deflater.stream, uLong(rowBytes) * uLong(height));
    if (bound > uLong(INT_MAX))
        throw std::bad_alloc();
    QByteArray compressed(qsizetype(bound), Qt::Uninitialized);
    deflater.stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    deflater.stream.avail_out = uInt(compressed.size());

    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = row.data();
        *out++ = 0;     // no filter
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            *out++ = static_cast<unsigned char>(qRed(pixel));
            *out++ = static_cast<unsigned char>(qGreen(pixel));
            *out++ = static_cast<unsigned char>(qBlue(pixel));
        }
        deflater.stream.next_in = row.data();
        deflater.stream.avail_in = uInt(rowBytes);
        // The whole row is taken in by this call, so the same row buffer can be filled again for
        // the next line.
        if (deflate(&deflater.stream, Z_NO_FLUSH) != Z_OK)
            throw std::bad_alloc();
    }
    // Z_STREAM_END says the stream is complete; another answer would mean truncated data.
    if (deflate(&deflater.stream, Z_FINISH) != Z_STREAM_END)
        throw std::bad_alloc();
    compressed.truncate(compressed.size() - qsizetype(deflater.stream.avail_out));

    QByteArray png;
    // 12 bytes for each full IDAT chunk, and 128 for the signature, the other chunks and a last
    // short IDAT.
    png.reserve(compressed.size() + compressed.size() / kIdatChunk * 12 + 128);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendUInt32(header, std::uint32_t(width));
    AppendUInt32(header, std::uint32_t(height));
    header.append(char(8));     // bits per sample
    header.append(char(2));     // RGB
    header.append(3, char(0));  // deflate, adaptive filtering, no interlace
    AppendChunk(png, "IHDR", header.constData(), header.size());
    // Written before the image data, where PNG requires pHYs to be.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray physical;
        AppendUInt32(physical, std::uint32_t(image.dotsPerMeterX()));
        AppendUInt32(physical, std::uint32_t(image.dotsPerMeterY()));
        physical.append(char(1));   // the unit is the metre
        AppendChunk(png, "pHYs", physical.constData(), physical.size());
    }
    for (qsizetype at = 0; at < compressed.size(); at += kIdatChunk)
        AppendChunk(png, "IDAT", compressed.constData() + at, std::min(kIdatChunk, compressed.size() - at));
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}
