/*
 * Collects what PDF objects write as byte arrays that tests can compare, and unpacks zlib data.
 * Both object helpers hand a lambda to one capture routine, which runs it on a file over a memory
 * buffer.
 */
#include "PdfTestSupport.h"

#include "pdf/PDFFile.h"
#include "pdf/PDFObject.h"

#include <QtCore/QBuffer>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

template <class Fn>
QByteArray Capture(Fn write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CPDFFile file(buffer);
    write(file);
    // Closing comes before the return because bytes may still sit in the file's own buffer.
    file.Close();
    return bytes;
}

} // namespace

QByteArray ValueBytes(CPDFObject& object)
{
    return Capture([&](CPDFFile& file) { object.WriteValue(file); });
}

QByteArray IndirectBytes(CPDFObject& object)
{
    return Capture([&](CPDFFile& file) { object.WriteIndirect(file); });
}

QByteArray Inflate(const QByteArray& data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        ADD_FAILURE() << "inflateInit";
        return {};
    }
    QByteArray out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // Data cut short ends the loop too: once inflate can make no progress it returns an error
    // instead of Z_OK.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        // The chunk size less the room left is what this round produced.
        out.append(chunk, static_cast<qsizetype>(sizeof(chunk) - stream.avail_out));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        ADD_FAILURE() << "inflate failed: " << result;
        return {};
    }
    return out;
}
