#pragma once
// The 2-D transform from layout (printer) pixels to a device, and from device
// pixels to PDF user space; the grey conversion of colours and images.

#include "view/Geometry.h"

#include <cstdint>

class QImage;

// x' = a*x + c*y + e, y' = b*x + d*y + f, in single precision as a world
// transform is. Results saturate into int: no non-finite or out-of-range
// value is ever converted.
struct CXform2D
{
    CPoint MapPoint(CPoint point) const;
    CPoint TransformPoint(CPoint point) const { return MapPoint(point); }
    // Maps the two corners independently.
    CRect MapRect(const CRect& rect) const;
    // Maps both corners through the inverse, computing it when it is not
    // valid. A transform without an inverse gives an empty rectangle.
    CRect InverseMapRect(const CRect& rect);
    // det = d*a - c*b; the inverse matrix and offset. False (and an unusable
    // inverse) when the matrix is singular or the inverse not finite.
    bool ComputeInverse();
    // floor(|a| * width + 0.5), floor(|d| * height + 0.5).
    CSize ScaleSize(CSize size) const;
    // Sets the forward values; the inverse becomes invalid.
    void Set(float a, float b, float c, float d, float e, float f);

    float m_a = 1, m_b = 0, m_c = 0, m_d = 1, m_e = 0, m_f = 0;
    float m_ia = 1, m_ib = 0, m_ic = 0, m_id = 1, m_ie = 0, m_if = 0;
    int m_bInverseValid = 0;
    bool m_bSingular = false;
};

// A float rounded down into int, saturating; NaN gives 0.
int SaturateToInt(float value);

// Colours are RGB values with red in the low byte (as the colour table holds them).
constexpr std::uint32_t MakeRGB(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8
        | static_cast<std::uint32_t>(b & 0xFF) << 16;
}
constexpr int GetRValue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }

// The grey of the colour's luminance: g = (0.2126 R^2.2 + 0.7152 G^2.2 +
// 0.0722 B^2.2)^(1/2.2), truncated to 0-255, as (g, g, g).
std::uint32_t ToGrayscale(std::uint32_t color);
// The source in grey, pixel by pixel, of the same size; alpha is kept.
void MakeGrayImage(QImage& destination, const QImage& source);
