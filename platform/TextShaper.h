#pragma once
// Right-to-left and joining scripts: the order a line's characters are seen
// in (the Unicode bidirectional algorithm, through FriBidi) and the glyphs a
// joining script's letters take in their word (HarfBuzz, on the bytes of
// the font file layout measures). Text without such characters never comes
// here: it is measured and drawn character by character as it always was.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>
#include <vector>

class CFontFileMetrics;

// True for a character of a right-to-left script (Hebrew, Arabic, Syriac,
// Thaana, N'Ko and the rest of their blocks, their presentation forms and
// the supplementary right-to-left blocks).
constexpr bool IsRightToLeftChar(char32_t ch)
{
    return (ch >= 0x0590 && ch <= 0x08FF) || (ch >= 0xFB1D && ch <= 0xFDFF) || (ch >= 0xFE70 && ch <= 0xFEFF)
        || (ch >= 0x10800 && ch <= 0x10FFF) || (ch >= 0x1E800 && ch <= 0x1EFFF);
}

// True for a character whose glyph depends on its neighbours: the joining
// scripts (Arabic with its supplements and presentation forms, Syriac,
// N'Ko, Mandaic, Mongolian).
constexpr bool IsJoiningChar(char32_t ch)
{
    return (ch >= 0x0600 && ch <= 0x07FF) || (ch >= 0x0840 && ch <= 0x08FF) || (ch >= 0xFB50 && ch <= 0xFDFF)
        || (ch >= 0xFE70 && ch <= 0xFEFF) || (ch >= 0x1800 && ch <= 0x18AF);
}

// True when a text holds a character that needs the bidirectional
// algorithm or shaping (controls that draw as nothing do not count). Stops
// at the first one; UTF-16 code units below U+0590 are passed at once.
bool NeedsComplexLayout(QStringView text);

// The visual order of a line: for each place from left to right, the
// UTF-16 index of the character shown there (a surrogate pair is one
// place, at its first half), and for each UTF-16 index its embedding level
// (odd: right to left). The paragraph direction is that of the first strong
// character (left to right when there is none). A character shown mirrored
// (a bracket in right-to-left text) gives its mirror in mirrored.
struct CBidiLine
{
    std::vector<qsizetype> m_visual;        // places, left to right
    std::vector<std::uint8_t> m_levels;     // per UTF-16 index
    std::vector<char32_t> m_mirrored;       // per UTF-16 index; 0 when shown as it is
    bool m_bRightToLeft = false;            // the paragraph direction
};
CBidiLine AnalyseBidi(QStringView text);

// The glyphs a font file shows a text in: one script run of one direction,
// shaped without kerning (layout never kerns). Glyphs come in visual order
// (right to left text: the last character's first); advances and offsets in
// font units; each glyph's cluster is the UTF-16 index in text of the first
// character it shows.
struct CShapedGlyph
{
    std::uint32_t m_nGlyph = 0;
    int m_nAdvance = 0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    qsizetype m_nCluster = 0;
};
// Empty when the file cannot be read.
std::vector<CShapedGlyph> ShapeText(const CFontFileMetrics& file, QStringView text, bool rightToLeft);
