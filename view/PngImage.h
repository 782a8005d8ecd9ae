#pragma once
// A quick PNG encoder for opaque pictures: 8-bit RGB, no row filters, a fast
// deflate level. Board pictures are mostly white with thin text, which
// such rows compress about as well as the adaptive filters would, at a
// fraction of the time; the pixels read back are the image's exactly.

#include <QtCore/QByteArray>

class QImage;

// The image's colours as an RGB PNG (any alpha is dropped), with its dots
// per metre as the physical size when they are set. Empty for a null image.
QByteArray EncodeOpaquePng(const QImage& image);
