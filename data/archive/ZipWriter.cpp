/*
 * Builds a one-entry zip archive in memory. MakeZipArchive deflates the data, takes the CRC of the
 * unpacked bytes, then appends the local header, the packed data, the central directory and the
 * end record to one buffer. Offsets and sizes are read from the buffer's length as it grows, so
 * the order of the appends is the file format itself.
 */
#include "data/archive/ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Zip numbers are little-endian, so the low byte goes first on every host: 0x0403 is written as 03
// 04.
void Put16(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

QByteArray RawDeflate(const QByteArray& data)
{
    z_stream stream{};
    // Negative window bits give raw deflate without zlib's header and checksum, as zip's method 8
    // expects.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound covers the worst case, so one deflate call with Z_FINISH can complete; any
    // result but Z_STREAM_END is a failure.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    // The stream is freed before the result is checked, so the throw below does not leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

} // namespace

QByteArray MakeZipArchive(const QString& entryName, const QByteArray& data)
{
    const QByteArray name = entryName.toLatin1();
    const QByteArray packed = RawDeflate(data);
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
    // 1 January 2020, 00:00: a fixed stamp keeps the build reproducible.
    const unsigned dosTime = 0;
    // Years since 1980 start at bit 9, the month at bit 5, the day at bit 0: 40 * 512 + 32 + 1 =
    // 0x5021.
    const unsigned dosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

    QByteArray out;
    // The local header and the directory record share this run of fields; a change here alters
    // both.
    auto commonFields = [&] {
        Put16(out, 20);         // version needed: 2.0 (deflate)
        Put16(out, 0);          // flags
        Put16(out, 8);          // method: deflate
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(packed.size()));
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put16(out, static_cast<unsigned>(name.size()));
        Put16(out, 0);          // extra field length
    };
    Put32(out, 0x04034B50);
    commonFields();
    out.append(name);
    out.append(packed);

    const std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x02014B50);
    Put16(out, 20);             // made by: version 2.0
    commonFields();
    Put16(out, 0);              // comment length
    Put16(out, 0);              // disk number
    Put16(out, 0);              // internal attributes
    Put32(out, 0);              // external attributes
    // Zero because the local header is the first thing in the buffer.
    Put32(out, 0);              // local header offset
    out.append(name);
    const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;

    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);
    return out;
}
