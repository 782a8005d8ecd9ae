#pragma once
// Deflate for PDF streams: zlib format, level 9, 15-bit window, memory level 8,
// default strategy, in one call that must finish the stream.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

struct z_stream_s;

// The compressed bytes; any zlib failure throws CPDFException code 8.
QByteArray DeflatePdfData(QByteArrayView data);

// Test seam: zlib's deflate() is called through this (null restores zlib's).
using PdfDeflateCall = int (*)(z_stream_s* stream, int flush);
void SetPdfDeflateCallForTesting(PdfDeflateCall call);
