/*
 * Checks the arithmetic of the 2D transform and of the conversion to grey against numbers worked
 * out by hand. The transform tests begin with plain mapping, go on to the inverse and end with
 * values no int can hold, where results saturate or come out empty instead of overflowing. The
 * colour tests then compare single colours and whole images with the same luminance formula. No
 * test depends on another.
 */
#include "view/Xform2D.h"

#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Xform2DTest, IdentityMapsEveryPointToItself)
{
    const CXform2D identity;
    for (int x : {-100000, -1, 0, 1, 7, 4096, 1000000})
        for (int y : {-3, 0, 5, 123456})
            EXPECT_EQ(identity.MapPoint(CPoint{x, y}), (CPoint{x, y}));
}

TEST(Xform2DTest, PageFlipAndScale)
{
    CXform2D flip;
    // Turns a page of height 6600 upside down: y' = 6600 - y, so 100 becomes 6500.
    flip.Set(1, 0, 0, -1, 0, 6600);
    EXPECT_EQ(flip.MapPoint(CPoint{10, 100}), (CPoint{10, 6500}));
    // The corners are mapped one by one and not put in order again, so after a flip the top (6600)
    // is larger than the bottom (6400).
    EXPECT_EQ(flip.MapRect(CRect{0, 0, 100, 200}), (CRect{0, 6600, 100, 6400}));
    // ScaleSize ignores the sign of the scale.
    EXPECT_EQ(flip.ScaleSize(CSize{30, 40}), (CSize{30, 40}));
    CXform2D zoom;
    zoom.Set(-1.5f, 0, 0, 0.16f, 3, 4);
    // 3 * 1.5 = 4.5 rounds up to 5, and 100 * 0.16 = 16. The offsets 3 and 4 play no part in a
    // size.
    EXPECT_EQ(zoom.ScaleSize(CSize{3, 100}), (CSize{5, 16}));
    // x' = floor(-1.5 * 3 + 3 + 0.5) = -1
    EXPECT_EQ(zoom.MapPoint(CPoint{3, 0}), (CPoint{-1, 4}));
}

TEST(Xform2DTest, InverseRoundTripsAndSingularGivesEmpty)
{
    CXform2D xf;
    xf.Set(0.16f, 0, 0, 0.16f, 20, 30);
    const CRect device = xf.MapRect(CRect{0, 0, 6000, 6000});
    // 6000 * 0.16 = 960, moved by 20 across and 30 down.
    EXPECT_EQ(device, (CRect{20, 30, 980, 990}));
    EXPECT_EQ(xf.InverseMapRect(device), (CRect{0, 0, 6000, 6000}));
    EXPECT_EQ(xf.m_bInverseValid, 1);

    CXform2D singular;
    singular.Set(0, 0, 0, 0, 5, 5);
    // Without an inverse the answer is an empty rectangle.
    EXPECT_EQ(singular.InverseMapRect(CRect{1, 2, 3, 4}), CRect{});
}

TEST(Xform2DTest, NonFiniteAndHugeValuesSaturate)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CXform2D xf;
    xf.Set(inf, 0, 0, nan, 0, 0);
    // Infinity stops at the largest int, and a value that is not a number becomes 0.
    EXPECT_EQ(xf.MapPoint(CPoint{1, 1}), (CPoint{INT_MAX, 0}));
    xf.Set(1e30f, 0, 0, -1e30f, 0, 0);
    EXPECT_EQ(xf.MapPoint(CPoint{1, 1}), (CPoint{INT_MAX, INT_MIN}));
    EXPECT_EQ(xf.ScaleSize(CSize{INT_MAX, INT_MAX}), (CSize{INT_MAX, INT_MAX}));
    // A tiny determinant whose inverse overflows counts as singular.
    xf.Set(1e-30f, 0, 0, 1e-30f, 0, 0);
    EXPECT_EQ(xf.InverseMapRect(CRect{1, 1, 2, 2}), CRect{});
}

TEST(ColorTest, GrayscaleOfLuminance)
{
    struct Case { std::uint32_t color; int grey; };
    const Case cases[] = {
        {MakeRGB(0, 0, 0), 0},
        {MakeRGB(255, 255, 255), 255},
        {MakeRGB(255, 0, 0), static_cast<int>(std::pow(0.2126 * std::pow(255.0, 2.2), 1 / 2.2))},
        {MakeRGB(0, 255, 0), static_cast<int>(std::pow(0.7152 * std::pow(255.0, 2.2), 1 / 2.2))},
        {MakeRGB(0, 0, 255), static_cast<int>(std::pow(0.0722 * std::pow(255.0, 2.2), 1 / 2.2))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToGrayscale(c.color), MakeRGB(c.grey, c.grey, c.grey)) << c.color;
    // The formula gives about 126.15 for pure red, and the fraction is dropped.
    EXPECT_EQ(ToGrayscale(MakeRGB(255, 0, 0)), MakeRGB(126, 126, 126));
}

TEST(ColorTest, GrayImageKeepsAlphaAndSize)
{
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(qRgba(255, 0, 0, 77));
    source.setPixel(1, 1, qRgba(0, 0, 255, 255));
    QImage grey;
    MakeGrayImage(grey, source);
    ASSERT_EQ(grey.size(), source.size());
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 77);
    EXPECT_EQ(qRed(grey.pixel(0, 0)), 126);
    EXPECT_EQ(qGreen(grey.pixel(0, 0)), 126);
    EXPECT_EQ(qAlpha(grey.pixel(1, 1)), 255);
    EXPECT_EQ(qBlue(grey.pixel(1, 1)), qRed(grey.pixel(1, 1)));

    QImage opaque(2, 2, QImage::Format_RGB888);
    opaque.fill(QColor(0, 255, 0));
    MakeGrayImage(grey, opaque);
    // The target still holds the earlier picture with alpha, so its format has to follow the new
    // source.
    EXPECT_FALSE(grey.hasAlphaChannel());
    EXPECT_EQ(qRed(grey.pixel(0, 0)), static_cast<int>(std::pow(0.7152 * std::pow(255.0, 2.2), 1 / 2.2)));
}
