#pragma once
// Points, sizes and rectangles in device pixels. A rectangle holds its four
// edges; right and bottom lie just outside it, so its width is right - left.

#include <algorithm>
#include <climits>

struct CPoint
{
    bool operator==(const CPoint&) const = default;
    int x = 0;
    int y = 0;
};

struct CSize
{
    bool operator==(const CSize&) const = default;
    int cx = 0;
    int cy = 0;
};

struct CRect
{
    bool operator==(const CRect&) const = default;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Empty when it has no area.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetEmptyAt(int x, int y) { left = right = x; top = bottom = y; }
    // Grows this rectangle to include the other one.
    void Unite(const CRect& other)
    {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// value x multiplier / divisor, rounded to the nearest (halves away from
// zero) and kept inside int; 0 for a divisor of 0.
int MulDiv(int value, int multiplier, int divisor);
