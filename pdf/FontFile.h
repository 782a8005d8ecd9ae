#pragma once
// One TrueType font held in memory table by table: character-to-glyph lookup
// through its Windows character map, and, for PDF embedding, a subset that
// keeps every glyph number but empties the glyphs a document does not use,
// written out as a complete font file. Font files come from anywhere, so every
// offset and length is checked; problems are CPDFException 4, 5 or 6 with the
// font name as text.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CPDFStream;

// A table tag from its four characters.
constexpr std::uint32_t FontTag(const char (&tag)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24
        | static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
}

class CFontFile
{
public:
    // One encoding record of the character map.
    struct CCMapDesc {
        std::uint16_t m_nPlatform = 0;
        std::uint16_t m_nEncoding = 0;
        const std::uint8_t* m_pData = nullptr; // the subtable inside the loaded cmap
        std::size_t m_nSize = 0;               // bytes from the subtable to the end of cmap
        std::uint16_t m_nFormat = 0;
        QByteArray m_rebuilt;                  // the subtable as subsetting rebuilt it
        std::uint16_t m_nRebuiltLength = 0;
    };

    // One table; a table of length 0 has no data.
    struct CDirEntry {
        std::uint32_t m_nTag = 0;
        std::uint32_t m_nLength = 0;
        const std::uint8_t* m_pData = nullptr; // inside the file, or m_owned once replaced
        QByteArray m_owned;
        bool m_bReplaced = false;
    };

    CFontFile();
    ~CFontFile();

    CFontFile(const CFontFile&) = delete;
    CFontFile& operator=(const CFontFile&) = delete;

    void Clear();
    // Reads a TrueType font file (as fontconfig resolves it); name is kept for
    // the exception texts. False for a file that is no usable TrueType font.
    bool Load(const QString& path, const QString& name);
    bool LoadData(QByteArray data, const QString& name);

    bool IsLoaded() const { return m_bLoaded; }
    const QString& GetName() const { return m_strName; }
    int GetGlyphCount() const { return m_nGlyphs; }
    // The table directory in tag order, ended by the sentinel entry.
    const std::vector<CDirEntry>& GetDirectory() const { return m_Dir; }
    const std::vector<CCMapDesc>& GetCMaps() const { return m_CMaps; }
    // 0, or 0xF000 when lookups go through a symbol character map.
    std::uint32_t GetCodeOffset() const { return m_nCodeOffset; }
    // One byte per glyph: set for the glyphs the last subset kept.
    const std::vector<std::uint8_t>& GetGlyphsUsed() const { return m_GlyphUsed; }

    // Binary search by tag; a missing table with required set is code 6.
    const CDirEntry* FindTable(std::uint32_t tag, bool required) const;
    // Reads the encoding records of cmap and picks the Windows (platform 3,
    // format 4) subtable for lookups.
    void ReadCmap();
    // The glyph of a character code (the code offset already added).
    std::uint16_t GlyphIndex(std::uint32_t code) const;
    // The outline of one glyph in glyf (needs the loca format SubsetFont reads).
    std::span<const std::uint8_t> GetGlyph(std::uint32_t index) const;

    // Keeps the glyphs of the character codes set in used (a PDF font's
    // 256-entry table of shown codes) and their components; everything else
    // of glyf is emptied and cmap and post are rebuilt. The font is left
    // unchanged when this throws.
    // Glyphs given by number (a composite font's) are kept as well, with
    // their components; a glyph number beyond the font is code 4.
    void SubsetFont(std::span<const std::uint8_t, 256> used, std::span<const std::uint16_t> glyphs = {});
    // Keeps only the glyphs given (and glyph 0); the character map keeps no
    // characters. For a font shown by glyph number alone.
    void SubsetGlyphs(std::span<const std::uint16_t> glyphs);
    // Marks the components of a composite glyph as used.
    void AddComposite(std::uint32_t index);

    // The complete font file, checksums recomputed.
    QByteArray GetFileData() const;
    // Writes the font file into a PDF stream; its length is the program length.
    void Write(CPDFStream& stream) const;

private:
    [[noreturn]] void Fail(int code) const;
    bool ParseDirectory();
    // The rebuilt post table, or an empty array when it stays as it is.
    QByteArray SubsetPost() const;
    QByteArray RebuildCmapSubtable(const CCMapDesc& desc, const std::vector<std::uint16_t>& segments) const;
    void Replace(std::uint32_t tag, QByteArray data);

    std::vector<CCMapDesc> m_CMaps;
    bool m_bLoaded = false;
    std::vector<CDirEntry> m_Dir;
    QString m_strName;
    int m_nGlyphs = 0;
    int m_nLookup = -1; // index into m_CMaps
    std::uint32_t m_nCodeOffset = 0;
    const CDirEntry* m_pGlyf = nullptr;
    const CDirEntry* m_pLoca = nullptr;
    int m_nLocaFormat = -1;
    std::vector<std::uint8_t> m_GlyphUsed;
    std::vector<std::uint32_t> m_Pending; // used glyphs whose components are still to be marked

    QByteArray m_file; // the font file; unchanged tables point into it
};
