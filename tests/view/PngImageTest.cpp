// The quick PNG encoder of board pictures: what the PNG decoder reads back
// is the picture, pixel for pixel, with its physical size.

#include "view/PngImage.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

// Colours that change along both axes, a red and a green band, text-like
// grey edges: every byte value occurs in every channel.
QImage Picture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 13 + x * 3) & 0xFF, (x ^ y) & 0xFF));
    {
        QPainter painter(&image);
        painter.fillRect(0, height / 3, width, 2, QColor(255, 0, 0));
        painter.fillRect(0, height / 2, width, 3, QColor(0, 128, 0));
    }
    return image.convertToFormat(format);
}

} // namespace

TEST(PngImage, DecodesToThePictureWithItsSize)
{
    const struct {
        int width;
        int height;
        QImage::Format format;
        int dotsPerMeter;
    } cases[] = {
        {1, 1, QImage::Format_RGB32, 7559},         // 192 dpi
        {37, 5, QImage::Format_RGB32, 3780},        // odd width
        {300, 700, QImage::Format_RGB32, 7559},     // many image chunks
        {64, 9, QImage::Format_ARGB32, 2835},       // opaque, with an alpha channel
        {33, 17, QImage::Format_RGB888, 7559},      // converted first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        QImage picture = Picture(c.width, c.height, c.format);
        picture.setDotsPerMeterX(c.dotsPerMeter);
        picture.setDotsPerMeterY(c.dotsPerMeter + 1);
        const QByteArray png = EncodeOpaquePng(picture);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
        EXPECT_FALSE(decoded.hasAlphaChannel());
        EXPECT_EQ(decoded.dotsPerMeterX(), c.dotsPerMeter);
        EXPECT_EQ(decoded.dotsPerMeterY(), c.dotsPerMeter + 1);
        const QImage want = picture.convertToFormat(QImage::Format_RGB32);
        const QImage got = decoded.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                differing += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
    EXPECT_TRUE(EncodeOpaquePng(QImage()).isEmpty());
}
