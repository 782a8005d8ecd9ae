#include "platform/ZipFile.h"

#include <QtCore/QFile>

#include <zlib.h>

#include <climits>

namespace {

// The local file header's fields (little-endian).
constexpr qsizetype kHeaderSize = 30;
constexpr unsigned kMethodDeflate = 8;
constexpr unsigned kFlagDataDescriptor = 0x8;

unsigned Read16(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Read32(QByteArrayView bytes, qsizetype at)
{
    return static_cast<std::uint32_t>(Read16(bytes, at)) | static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16;
}

} // namespace

std::optional<QByteArray> CZipFile::ReadFirstEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kHeaderSize || size > kMaxArchiveSize)
        return std::nullopt;
    const QByteArray archive = file.read(size);
    if (archive.size() != size)
        return std::nullopt;
    return ReadFirstEntryData(archive);
}

std::optional<QByteArray> CZipFile::ReadFirstEntryData(QByteArrayView archive)
{
    if (archive.size() < kHeaderSize || archive.size() > kMaxArchiveSize)
        return std::nullopt;
    const unsigned flags = Read16(archive, 6);
    const unsigned method = Read16(archive, 8);
    const std::uint32_t crc = Read32(archive, 14);
    const std::uint32_t declared = Read32(archive, 22);
    const qsizetype dataStart = kHeaderSize + Read16(archive, 26) + Read16(archive, 28);
    if (method != kMethodDeflate || dataStart > archive.size())
        return std::nullopt;
    // Everything from the data to the end is offered to inflate, which stops
    // at the stream's end (the central directory follows it).
    const qsizetype inputSize = archive.size() - dataStart;
    if (declared == 0xFFFFFFFFu || declared > kMaxEntrySize || declared > inputSize * kMaxRatio)
        return std::nullopt;

    QByteArray out(static_cast<qsizetype>(declared), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + dataStart));
    stream.avail_in = static_cast<uInt>(inputSize);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(declared);
    const int result = inflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    inflateEnd(&stream);
    // A stream that ends before filling the declared size would leave the
    // tail unwritten; one that needs more room did not end.
    if (result != Z_STREAM_END || written != declared)
        return std::nullopt;
    // The CRC is checked where the header holds it (not deferred).
    if (!(flags & kFlagDataDescriptor)) {
        const uLong actual = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.constData()),
                                   static_cast<uInt>(out.size()));
        if (actual != crc)
            return std::nullopt;
    }
    return out;
}
