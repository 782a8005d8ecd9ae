#pragma once
// The character metrics of one created font: the file fontconfig resolved,
// read through the font service and scaled to the font's em in device
// pixels. Widths of the characters 32-255 are computed when the face is
// made, others once when first asked for; a coverage bitmap tells which
// characters the file has.

#include "platform/FontService.h"
#include "platform/TextShaper.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QRawFont;

// The description of a created font (what the platform's logical font
// record holds).
struct CLogFont
{
    bool operator==(const CLogFont&) const = default;

    QString m_strFace;
    int m_nHeight = 0;          // tenths of a point, zoom and superscript applied
    int m_nWeight = 400;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bNoAntialias = false;
};

// The text metrics of a font in device pixels.
struct CTextMetrics
{
    bool operator==(const CTextMetrics&) const = default;

    int tmHeight = 0;           // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
};

// The outline metrics of a font, the part the program uses (device pixels
// unless said otherwise).
struct COutlineTextMetrics
{
    int otmEMSquare = 0;                // font units per em
    int otmsUnderscorePosition = -1;    // above the baseline; negative below
    int otmsUnderscoreSize = 1;
    int otmfsType = 0;                  // embedding permission bits
    int otmItalicAngle = 0;             // tenths of a degree
    QString otmpFamilyName;
    QString otmpFaceName;
    QString otmpStyleName;
    QString otmpFullName;
};

class CFontFace
{
public:
    CFontFace();
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // Makes the face of a font: the file's metrics scaled to the em the
    // height gives at the device's vertical resolution. False when the face
    // resolves to no readable file (error says why).
    bool Init(const CLogFont& font, int dpiY, QString* error = nullptr);
    // The same from a match already made (a substituted face is used as is).
    bool Init(const CLogFont& font, const CFontMatch& match, int dpiY, QString* error = nullptr);

    // The advance of a character in device pixels. A character the file
    // lacks has the advance of the fallback font that shows it (see
    // GlyphOf), or, when no installed font has it, the width of the file's
    // missing-glyph box; an invisible control has none.
    int GetCharWidth(char32_t ch)
    {
        if (ch >= 32 && ch < 256)
            return m_widths[ch - 32];
        return GetOtherWidth(ch);
    }
    // The advances of a text's characters added up, in device pixels; a
    // surrogate pair counts as its one character.
    int GetTextWidth(QStringView text)
    {
        int width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char32_t ch = CodePointAt(text, i);
            // Letters of a joining script take the width of their forms.
            if (ch >= 0x0600 && IsJoiningChar(ch))
                return GetShapedTextWidth(text);
            width += GetCharWidth(ch);
        }
        return width;
    }
    // The advances of a text's UTF-16 units (a surrogate pair's on its first
    // half, 0 on its second): each character's own, but the letters of a
    // joining script have those of the forms they take in their word, as
    // drawing shows them (a ligature's on its first letter, 0 on the rest).
    void GetAdvances(QStringView text, int* advances);
    // The advance of the character at UTF-16 index i as GetAdvances gives it.
    int GetCharWidthInContext(QStringView text, qsizetype i);

    // A word of joining letters from one source, shaped: its glyphs in
    // visual order with advances and offsets in device pixels (clusters
    // are UTF-16 indices in the word), and the advance of each UTF-16 unit.
    struct CShapedWord
    {
        int m_nSource = SOURCE_NONE;
        std::vector<CShapedGlyph> m_glyphs;
        std::vector<int> m_advances;
        int m_nWidth = 0;
    };
    // The word of joining letters around UTF-16 index i, [first, end), and
    // its source; an empty range when the character at i is none (or the
    // face is the Symbol face, whose codes are no letters).
    std::pair<qsizetype, qsizetype> JoiningWordAt(QStringView text, qsizetype i, int* source);
    const CShapedWord& ShapeWord(QStringView word, int source);
    // The character at i, advancing i past the low half of a surrogate pair.
    static char32_t CodePointAt(QStringView text, qsizetype& i)
    {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            return QChar::surrogateToUcs4(ch, text[++i].unicode());
        return ch;
    }
    bool Covers(char32_t ch) const
    {
        return ch <= 0xFFFF && (m_coverage[ch >> 3] & (1u << (ch & 7))) != 0;
    }
    void ClearCoverage(char32_t ch);
    // The glyph of a character in the face's own file; 0 when it lacks it.
    std::uint16_t GlyphIndex(char32_t ch) const { return m_pFile->GlyphIndex(ch); }

    // Where a character's glyph comes from: SOURCE_OWN for the face's own
    // file, 1, 2, ... for the fallback files, SOURCE_NONE when nothing is
    // drawn (an invisible control, or a character no usable font has).
    // The Symbol face's codes are its own, whatever they are.
    enum : int { SOURCE_NONE = -1, SOURCE_OWN = 0 };
    struct CGlyph
    {
        int m_nSource = SOURCE_NONE;
        std::uint16_t m_nGlyph = 0;
    };
    CGlyph GlyphOf(char32_t ch);
    // The file of a source (SOURCE_OWN or a fallback).
    const std::shared_ptr<const CFontFileMetrics>& GetSourceFile(int source) const;

    const CLogFont& GetLogFont() const { return m_lf; }
    const CFontMatch& GetMatch() const { return m_match; }
    const std::shared_ptr<const CFontFileMetrics>& GetFile() const { return m_pFile; }
    // The em in device pixels (the PDF text size; 0 draws nothing).
    int GetEm() const { return m_nEm; }
    int GetDpiY() const { return m_nDpiY; }
    const CTextMetrics& GetTextMetrics() const { return m_tm; }
    // Underline offset below the baseline and thickness, in device pixels;
    // 1 and 1 when the file gives none.
    int GetUnderlineOffset() const { return m_nUnderlineOffset; }
    int GetUnderlineThickness() const { return m_nUnderlineThickness; }
    COutlineTextMetrics GetOutlineTextMetrics() const;
    // The glyphs of a source's file at the em, for drawing (made on first use).
    const QRawFont& GetRawFont(int source = SOURCE_OWN);

private:
    bool Build(QString* error);
    int GetShapedTextWidth(QStringView text);
    // The source a joining letter is drawn from; SOURCE_NONE for anything else.
    int JoiningSource(char32_t ch);
    int GetOtherWidth(char32_t ch);
    // The fallback source of a character the own file lacks; SOURCE_NONE
    // when no usable font has it.
    int FallbackSource(char32_t ch);
    int WidthOfMissing(char32_t ch);

    CLogFont m_lf;
    CFontMatch m_match;
    std::shared_ptr<const CFontFileMetrics> m_pFile;
    int m_nEm = 0;
    int m_nDpiY = 96;
    CTextMetrics m_tm;
    int m_nUnderlineOffset = 1;
    int m_nUnderlineThickness = 1;
    std::array<int, 224> m_widths{};           // characters 32-255
    std::unordered_map<char32_t, int> m_otherWidths;
    std::vector<std::uint8_t> m_coverage;      // 8192 bytes, U+0000-U+FFFF
    std::unique_ptr<QRawFont> m_pRawFont;
    struct CFallback
    {
        std::shared_ptr<const CFontFileMetrics> m_pFile;
        std::unique_ptr<QRawFont> m_pRawFont;
    };
    std::vector<CFallback> m_fallbacks;                 // source n is m_fallbacks[n - 1]
    std::unordered_map<char32_t, int> m_fallbackOf;     // characters asked for: their source
    // Words shaped lately, by source and text: layout asks for each letter
    // of a word in turn.
    std::unordered_map<QString, CShapedWord> m_shapedWords;
};
