/*
 * Compresses byte blocks with zlib, each in a single call into a buffer sized beforehand for the
 * worst case. The deflater sets up its zlib state on the first block and resets it for later ones;
 * the free function uses a temporary deflater for one block.
 */
#include "pdf/PDFDeflate.h"

#include "pdf/PDFException.h"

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
    CPdfDeflater deflater;
    QByteArray out;
    deflater.Deflate(data, out);
    return out;
}

CPdfDeflater::CPdfDeflater()
    : m_pStream(new z_stream{})
{
}

CPdfDeflater::~CPdfDeflater()
{
    if (m_bReady)
        deflateEnd(m_pStream);
    delete m_pStream;
}

void CPdfDeflater::Deflate(QByteArrayView data, QByteArray& out)
{
    const auto size = static_cast<std::size_t>(data.size());
    if (size > std::numeric_limits<uInt>::max())
        ThrowPDFException(PDFERR_STREAM_SIZE);

    z_stream& stream = *m_pStream;
    if (m_bReady) {
        // A state that cannot be reset is released and marked unready, so the block below builds a
        // new one.
        if (deflateReset(&stream) != Z_OK) {
            deflateEnd(&stream);
            m_bReady = false;
        }
    }
    if (!m_bReady) {
        // Zeroed allocator fields make zlib use its default memory functions.
        stream = z_stream{};
        if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            ThrowPDFException(PDFERR_COMPRESSION);
        m_bReady = true;
    }

    // Asked after the set-up, since the bound depends on the stream's parameters. With that much
    // room, one Z_FINISH call can complete the stream.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(size));
    if (bound > std::numeric_limits<uInt>::max() || bound > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        ThrowPDFException(PDFERR_STREAM_SIZE);
    // Grown, never shrunk: the buffer's memory serves the next stream.
    out.resize(static_cast<qsizetype>(bound));

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(bound);
    const int result = g_deflateCall ? g_deflateCall(&stream, Z_FINISH) : deflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END) {
        out.truncate(0);
        ThrowPDFException(PDFERR_COMPRESSION);
    }
    out.truncate(static_cast<qsizetype>(stream.total_out));
}
