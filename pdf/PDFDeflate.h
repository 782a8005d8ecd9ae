#pragma once
// Deflate for PDF streams: zlib format, level 9, 15-bit window, memory level 8,
// default strategy, in one call that must finish the stream.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

struct z_stream_s;

// The compressed bytes; any zlib failure throws CPDFException code 8.
QByteArray DeflatePdfData(QByteArrayView data);

// A deflater for many streams: zlib's state (some 256 kB) is made once and
// reset between streams, which gives the same bytes as a new one, and the
// output goes to a buffer whose memory is kept.
class CPdfDeflater
{
public:
    CPdfDeflater();
    ~CPdfDeflater();
    CPdfDeflater(const CPdfDeflater&) = delete;
    CPdfDeflater& operator=(const CPdfDeflater&) = delete;

    // The compressed bytes of data into out, replacing what it held; any
    // zlib failure throws CPDFException code 8.
    void Deflate(QByteArrayView data, QByteArray& out);

private:
    z_stream_s* m_pStream = nullptr;
    bool m_bReady = false;
};

// Test seam: zlib's deflate() is called through this (null restores zlib's).
using PdfDeflateCall = int (*)(z_stream_s* stream, int flush);
void SetPdfDeflateCallForTesting(PdfDeflateCall call);
