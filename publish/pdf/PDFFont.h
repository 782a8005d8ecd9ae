#pragma once
// One font resource of a PDF file: its dictionary, the widths of its
// single-byte codes and the codes (or, for a composite font, the glyphs)
// that text has shown. The output facade asks it for widths to place text
// exactly as layout measured it.

#include "publish/pdf/PDFDict.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <map>

// What the output facade knows of a font when it asks the document for a
// resource: the face as chosen and the file layout measured it with.
struct CPDFFontRequest
{
    bool operator==(const CPDFFontRequest&) const = default;

    QString m_strFaceName;      // the face as chosen ("Times New Roman")
    int m_nWeight = 400;
    bool m_bItalic = false;
    QString m_strPath;          // the font file measured
    int m_nIndex = 0;           // face index inside the file
    bool m_bSymbol = false;     // the Symbol face (written as the standard Symbol font)
    // A composite font (Type0, Identity-H, with a ToUnicode map) of the same
    // file, for text outside Windows-1252: shown by glyph number.
    bool m_bComposite = false;
};

class CPDFFont : public CPDFDict
{
public:
    explicit CPDFFont(CPDFDoc& doc);
    ~CPDFFont() override;

    // The advance of a single-byte text at a size, in the size's units:
    // floor(sum of size x width / 1000 + 0.5).
    virtual int GetTextWidth(int size, const std::uint8_t* bytes, int count) const;
    // The advance of each character, each rounded on its own.
    virtual void GetCharWidths(int* out, int size, const std::uint8_t* bytes, int count) const;
    // The width of a code in thousandths of the em: its table entry, or the
    // missing width when the entry is 0.
    int GetCodeWidth(std::uint8_t code) const;

    // A shown code (single-byte fonts) or glyph with its character
    // (composite fonts), for subsetting and the ToUnicode map.
    void MarkUsed(std::uint8_t code) { m_used[code] = 1; }
    void MarkGlyphUsed(std::uint16_t glyph, char32_t ch) { m_glyphs.emplace(glyph, ch); }
    const std::array<std::uint8_t, 256>& GetUsed() const { return m_used; }
    const std::map<std::uint16_t, char32_t>& GetGlyphsUsed() const { return m_glyphs; }

    bool IsComposite() const { return m_bComposite; }

    std::array<std::uint16_t, 256> m_widths{};  // thousandths of the em; 0 unknown
    int m_nMissingWidth = 0;
    bool m_bComposite = false;

private:
    std::array<std::uint8_t, 256> m_used{};
    std::map<std::uint16_t, char32_t> m_glyphs;
};
