#pragma once
// The one source of font files and font metrics. fontconfig resolves a face
// (family, weight, italic) to a font file; FreeType reads the file's design
// metrics once, unhinted and without kerning. Everything that measures or
// draws text (the view, the PDF fonts, board images) scales these design
// values by the same integer rules, so every output breaks lines alike.
//
// A loaded file keeps no FreeType object: its advances, character map and
// table values are copied out at load, so nothing needs FreeType afterwards
// and no static destructor ever touches it.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// True when fontconfig binds the family strongly: the family itself is
// installed, or a metric-compatible alias stands in for it (Times New Roman
// is Liberation Serif, Symbol is Standard Symbols PS). A weak generic
// fallback does not count.
bool FontFaceResolves(const QString& family);

// The font file fontconfig gives a face.
struct CFontMatch
{
    QString m_strPath;          // empty when fontconfig gave nothing at all
    int m_nIndex = 0;           // face index inside a collection
    QString m_strFamily;        // the family of the file found
    bool m_bResolved = false;   // bound strongly (see FontFaceResolves)
    // The face is the Symbol face: character codes 0-255 are the Symbol
    // encoding and glyphs are found by its glyph names.
    bool m_bSymbolEncoding = false;
};

// Resolves a face at a weight (400 normal, 700 bold) and slant. Answers are
// cached per request for the life of the process.
CFontMatch ResolveFontFace(const QString& family, int weight, bool italic);

// Characters that draw as nothing in every output: DEL, the C1 controls and
// the bidirectional marks, embeddings, overrides and isolates. Text keeps
// them; they take no room and show no glyph.
bool IsInvisibleControl(char32_t ch);

// The glyph name of a code of the Symbol encoding; null for an unused code.
const char* SymbolEncodingGlyphName(int code);

// The design metrics of one font file, in font units.
class CFontFileMetrics
{
public:
    // Loads a font file. Null with a reason in error when FreeType cannot
    // read it or it has no scalable outlines.
    static std::shared_ptr<const CFontFileMetrics> Load(const QString& path, int index, bool symbolEncoding,
                                                          QString* error = nullptr);
    // The loaded file of a match, shared process-wide (loaded once per file).
    static std::shared_ptr<const CFontFileMetrics> ForMatch(const CFontMatch& match, QString* error = nullptr);
    // Forgets the shared files; files still in use stay alive with their users.
    static void FreeCache();

    const QString& GetPath() const { return m_strPath; }
    int GetFaceIndex() const { return m_nIndex; }
    const QString& GetFamilyName() const { return m_strFamily; }
    const QString& GetStyleName() const { return m_strStyle; }
    const QString& GetFullName() const { return m_strFullName; }
    const QString& GetPostScriptName() const { return m_strPostScript; }
    bool IsSymbolEncoding() const { return m_bSymbolEncoding; }
    // Lookups go through a (3,0) symbol character map: code c is 0xF000 + c.
    bool HasSymbolCmap() const { return m_bSymbolCmap; }

    int GetUnitsPerEm() const { return m_nUnitsPerEm; }
    // Ascent and descent (both positive) from the OS/2 Windows values, else hhea.
    int GetAscent() const { return m_nAscent; }
    int GetDescent() const { return m_nDescent; }
    // max(0, lineGap - (winAscent + winDescent - (ascender - descender))).
    int GetExternalLeading() const { return m_nExternalLeading; }
    // From post; HasUnderline is false when the table gives none.
    bool HasUnderline() const { return m_bHasUnderline; }
    int GetUnderlinePosition() const { return m_nUnderlinePosition; }
    int GetUnderlineThickness() const { return m_nUnderlineThickness; }
    int GetAverageWidth() const { return m_nAvgWidth; }
    int GetWeightClass() const { return m_nWeightClass; }
    bool IsItalic() const { return m_bItalic; }
    bool IsFixedPitch() const { return m_bFixedPitch; }
    int GetItalicAngle() const { return m_nItalicAngle; }   // tenths of a degree
    std::array<int, 4> GetBBox() const { return m_bbox; }   // xMin, yMin, xMax, yMax
    // OS/2 fsType (embedding permission), PANOSE family kind and the high
    // byte of sFamilyClass; 0 without an OS/2 table.
    int GetFsType() const { return m_nFsType; }
    bool HasOS2() const { return m_bHasOS2; }
    int GetPanoseFamily() const { return m_panose[0]; }
    int GetPanoseSerif() const { return m_panose[1]; }
    int GetFamilyClass() const { return m_nFamilyClass; }
    // The generic family of the face (1 serif, 2 sans-serif, 3 monospace,
    // 4 cursive, 5 fantasy, 0 unknown): fixed pitch first, then PANOSE, then
    // the family class.
    int GetGenericFamily() const;

    int GetGlyphCount() const { return static_cast<int>(m_advances.size()); }
    // The glyph of a character (a Symbol-encoding code for Symbol faces);
    // 0 when the face lacks it. Characters above U+FFFF are not mapped.
    std::uint16_t GlyphIndex(char32_t ch) const;
    bool Covers(char32_t ch) const;
    // The advance in font units; an uncovered character has the advance of
    // glyph 0 (the face's missing-glyph box).
    int GlyphAdvance(std::uint32_t glyph) const;
    int CharAdvance(char32_t ch) const { return GlyphAdvance(GlyphIndex(ch)); }
    // One bit per code point U+0000-U+FFFF: bit (c & 7) of byte c / 8.
    const std::vector<std::uint8_t>& GetCoverage() const { return m_coverage; }

private:
    QString m_strPath;
    int m_nIndex = 0;
    QString m_strFamily;
    QString m_strStyle;
    QString m_strFullName;
    QString m_strPostScript;
    bool m_bSymbolEncoding = false;
    bool m_bSymbolCmap = false;
    int m_nUnitsPerEm = 1000;
    int m_nAscent = 0;
    int m_nDescent = 0;
    int m_nExternalLeading = 0;
    bool m_bHasUnderline = false;
    int m_nUnderlinePosition = 0;
    int m_nUnderlineThickness = 0;
    int m_nAvgWidth = 0;
    int m_nWeightClass = 400;
    bool m_bItalic = false;
    bool m_bFixedPitch = false;
    int m_nItalicAngle = 0;
    std::array<int, 4> m_bbox{};
    bool m_bHasOS2 = false;
    int m_nFsType = 0;
    std::array<int, 10> m_panose{};
    int m_nFamilyClass = 0;
    std::vector<std::uint16_t> m_advances;     // by glyph
    std::vector<std::uint16_t> m_glyphOfChar;  // U+0000-U+FFFF (Symbol codes 0-255 for Symbol faces)
    // Characters past U+FFFF that the face maps, ascending.
    std::vector<std::pair<char32_t, std::uint16_t>> m_glyphOfSupplementary;
    std::vector<std::uint8_t> m_coverage;      // 8192 bytes
};

// ---- Font files read ahead ----
// A font file a process used: its metrics (ForMatch), and with m_bDrawn its
// bytes too (FontFileBytes), as the screen draws with the whole file.
struct CFontFileUse
{
    QString m_strPath;
    int m_nIndex = 0;
    bool m_bSymbolEncoding = false;
    bool m_bDrawn = false;
    bool operator==(const CFontFileUse&) const = default;
};

// The font files this process has loaded so far, in the order of their
// first use.
std::vector<CFontFileUse> FontFilesUsed();

// Loads the metrics of the files, and reads those drawn, on a thread of its
// own, so that a start that will need them finds them made. ForMatch and
// FontFileBytes take what it made the first time they are asked for a file
// it was given (waiting for it if need be); a file it could not load is
// loaded by them as usual, which reports any error. A read ahead started
// before and not yet taken is joined and kept first.
void PreloadFontFiles(std::vector<CFontFileUse> files);

// The whole bytes of a font file, read once per process and shared by every
// face drawn with it; empty when the file cannot be read.
QByteArray FontFileBytes(const QString& path);

// The font file that shows a character a face's own file lacks: the first
// font in fontconfig's fallback order for the face (family, weight, slant)
// that has the character and that every output can use: scalable TrueType
// outlines in a file of one font whose licence allows embedding, so that
// layout measures, the screen draws and the PDF embeds the same glyph.
// Null when no installed font qualifies. Answers are cached per face and
// character for the life of the process (emptied by FreeCache).
std::shared_ptr<const CFontFileMetrics> FallbackFontFile(const QString& family, int weight, bool italic, char32_t ch);

// Scaling rules shared by every output.
// The em in device pixels of a font of size tenths of a point at a zoom on
// a device of dpi pixels per inch: the height h = tenths x zoom truncated,
// em = round(h x dpi / 720). Non-finite or non-positive zooms count as 1.
int FontEmPixels(int tenths, double zoom, int dpi);
// round(units x em / unitsPerEm), halves away from zero.
int ScaleFontUnits(int units, int em, int unitsPerEm);
