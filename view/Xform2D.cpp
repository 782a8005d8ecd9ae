/*
 * Coordinates pass through the forward matrix in single precision, then have 0.5 added and are
 * rounded down by SaturateToInt. The inverse is cached in the object: Set only marks it stale, and
 * InverseMapRect recomputes it on demand. Code that writes the forward fields directly must clear
 * m_bInverseValid itself, or the old inverse stays in use. Greying is separate from the matrix:
 * MakeGrayImage sends each pixel through ToGrayscale.
 */
#include "view/Xform2D.h"

#include <QtGui/QImage>

#include <cmath>

// Rounds to nearest with halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. A zero
// divisor gives 0.
int MulDiv(int value, int multiplier, int divisor)
{
    if (divisor == 0)
        return 0;
    // The product of two ints is exact in 64 bits.
    const std::int64_t product = static_cast<std::int64_t>(value) * multiplier;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    const std::int64_t absRem = remainder < 0 ? -remainder : remainder;
    // Widened before negating, because the negative of INT_MIN does not fit in an int.
    const std::int64_t absDiv = divisor < 0 ? -static_cast<std::int64_t>(divisor) : divisor;
    if (remainder != 0 && 2 * absRem >= absDiv)
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return static_cast<int>(std::clamp<std::int64_t>(quotient, INT_MIN, INT_MAX));
}

int SaturateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // Floor, unlike a plain cast, rounds the same way on both sides of zero: with the callers' 0.5
    // added, -2.5 becomes -2 and 2.5 becomes 3.
    const float down = std::floor(value);
    // 2^31 is exactly representable; anything at or beyond it saturates.
    if (down >= 2147483648.0f)
        return INT_MAX;
    if (down < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(down);
}

void CXform2D::Set(float a, float b, float c, float d, float e, float f)
{
    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    m_e = e;
    m_f = f;
    m_bInverseValid = 0;
}

CPoint CXform2D::MapPoint(CPoint point) const
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    // Float sums depend on their order, so regrouping these steps can move a result near a
    // rounding boundary by one pixel.
    float tx = m_c * y;
    tx = tx + m_a * x;
    tx = tx + m_e;
    tx = tx + 0.5f;
    float ty = m_b * x;
    ty = ty + m_d * y;
    ty = ty + m_f;
    ty = ty + 0.5f;
    return CPoint{SaturateToInt(tx), SaturateToInt(ty)};
}

// The result is not normalised: with m_d = -1, top 0 and bottom 10 become 0 and -10.
CRect CXform2D::MapRect(const CRect& rect) const
{
    const CPoint tl = MapPoint(CPoint{rect.left, rect.top});
    const CPoint br = MapPoint(CPoint{rect.right, rect.bottom});
    return CRect{tl.x, tl.y, br.x, br.y};
}

bool CXform2D::ComputeInverse()
{
    // Set even when the inversion fails, so a singular matrix is not retried on each call;
    // m_bSingular carries the outcome.
    m_bInverseValid = 1;
    const float det = m_d * m_a - m_c * m_b;
    m_bSingular = true;
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float ia = m_d / det;
    const float ib = -m_b / det;
    const float ic = -m_c / det;
    const float id = m_a / det;
    // The offset is undone in inverse scale: for a = d = 2 and e = 10, ia is 0.5 and ie is -5, so
    // 30 maps back to 10.
    const float ie = ia * -m_e - ic * m_f;
    const float iff = ib * -m_e - id * m_f;
    for (float v : {ia, ib, ic, id, ie, iff}) {
        if (!std::isfinite(v))
            return false;
    }
    m_ia = ia;
    m_ib = ib;
    m_ic = ic;
    m_id = id;
    m_ie = ie;
    m_if = iff;
    m_bSingular = false;
    return true;
}

CRect CXform2D::InverseMapRect(const CRect& rect)
{
    if (!m_bInverseValid)
        ComputeInverse();
    if (m_bSingular)
        return CRect{};
    CXform2D inverse;
    inverse.Set(m_ia, m_ib, m_ic, m_id, m_ie, m_if);
    return inverse.MapRect(rect);
}

CSize CXform2D::ScaleSize(CSize size) const
{
    return CSize{SaturateToInt(std::fabs(m_a) * static_cast<float>(size.cx) + 0.5f),
                 SaturateToInt(std::fabs(m_d) * static_cast<float>(size.cy) + 0.5f)};
}

// The weights apply to linearised channels, so pure red (255, 0, 0) gives grey 126.
std::uint32_t ToGrayscale(std::uint32_t color)
{
    const double r = std::pow(GetRValue(color), 2.2);
    const double g = std::pow(GetGValue(color), 2.2);
    const double b = std::pow(GetBValue(color), 2.2);
    const double y = std::pow(0.2126 * r + 0.7152 * g + 0.0722 * b, 1.0 / 2.2);
    const int grey = std::clamp(static_cast<int>(y), 0, 255);
    return MakeRGB(grey, grey, grey);
}

void MakeGrayImage(QImage& destination, const QImage& source)
{
    if (source.isNull()) {
        destination = QImage();
        return;
    }
    const bool alpha = source.hasAlphaChannel();
    // Both formats store one QRgb per pixel, which the scan line cast below relies on.
    QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const std::uint32_t grey = ToGrayscale(MakeRGB(qRed(p), qGreen(p), qBlue(p)));
            const int g = GetRValue(grey);
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    destination = image;
}
