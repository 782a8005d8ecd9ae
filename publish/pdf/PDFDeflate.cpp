/*
 * Compresses a block with a single deflate call into a buffer sized beforehand by deflateBound, so
 * no output loop is needed. A local guard releases the zlib state when an error is thrown; on
 * success the function does it itself. The test hook is global and stays in force until set to
 * null.
 */
#include "publish/pdf/PDFDeflate.h"

#include "publish/pdf/PDFException.h"

#include <limits>
#include <zlib.h>

namespace {

PdfDeflateCall g_deflateCall = nullptr;

} // namespace

void SetPdfDeflateCallForTesting(PdfDeflateCall call)
{
    g_deflateCall = call;
}

QByteArray DeflatePdfData(QByteArrayView data)
{
    const auto size = static_cast<std::size_t>(data.size());
    // zlib counts input and output in uInt, so the casts below would cut a larger size.
    if (size > std::numeric_limits<uInt>::max())
        ThrowPDFException(PDFERR_STREAM_SIZE);

    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        ThrowPDFException(PDFERR_COMPRESSION);
    // deflateEnd runs on every path, also when the buffer cannot be had.
    struct End {
        z_stream* s;
        bool done = false;
        ~End()
        {
            if (!done)
                deflateEnd(s);
        }
    } end{&stream};

    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(size));
    if (bound > std::numeric_limits<uInt>::max() || bound > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        ThrowPDFException(PDFERR_STREAM_SIZE);
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(bound);
    const int result = g_deflateCall ? g_deflateCall(&stream, Z_FINISH) : deflate(&stream, Z_FINISH);
    // Z_OK would mean the stream is still unfinished, so only Z_STREAM_END counts as success.
    if (result != Z_STREAM_END)
        ThrowPDFException(PDFERR_COMPRESSION);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    // Set before deflateEnd, or a throw on its failure would make the guard end the stream a
    // second time.
    end.done = true;
    if (deflateEnd(&stream) != Z_OK)
        ThrowPDFException(PDFERR_COMPRESSION);
    return out;
}
