/*
 * Measures single-byte text from the font's width table, in the units of the size passed in.
 */
#include "publish/pdf/PDFFont.h"

#include <cmath>

CPDFFont::CPDFFont(CPDFDoc& doc) : CPDFDict(doc) {}

CPDFFont::~CPDFFont() = default;

int CPDFFont::GetCodeWidth(std::uint8_t code) const
{
    const int width = m_widths[code];
    return width != 0 ? width : m_nMissingWidth;
}

int CPDFFont::GetTextWidth(int size, const std::uint8_t* bytes, int count) const
{
    // Rounded once, at the end: two codes of width 333 at size 10 sum to 6.66 and give 7, where
    // GetCharWidths gives 3 and 3.
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(size) * GetCodeWidth(bytes[i]) / 1000.0;
    return static_cast<int>(std::floor(sum + 0.5));
}

void CPDFFont::GetCharWidths(int* out, int size, const std::uint8_t* bytes, int count) const
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int>(std::floor(static_cast<double>(size) * GetCodeWidth(bytes[i]) / 1000.0 + 0.5));
}
