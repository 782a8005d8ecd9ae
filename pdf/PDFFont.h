#pragma once
// One font resource of a PDF file: its dictionary, the widths of its
// single-byte codes and the codes (or, for a composite font, the glyphs)
// that text has shown. The output facade asks it for widths to place text
// exactly as layout measured it.
//
// Everything a font says of itself (names, embedding permission, metrics,
// widths) comes from the file the font service measured for layout; the
// embedded program is that file's bytes. A simple font and its composite
// twin (Type0, Identity-H, for text outside Windows-1252) share one
// program: one subset holding the glyphs of both.

#include "pdf/PDFDict.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFontFileMetrics;
class CPDFArray;
class CPDFFont;
class CPDFStream;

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

// Embedding permissions, from the font's fsType.
enum : int {
    PDFFONT_PERMISSION_UNKNOWN = 0,
    PDFFONT_PERMISSION_NONE = 1,
    PDFFONT_PERMISSION_READONLY = 2,
    PDFFONT_PERMISSION_BITMAP = 3,
    PDFFONT_PERMISSION_ALLOWED = 4,
};

// The permission an fsType gives: bit 0x0002 none, else 0x0004 read-only,
// else 0x0200 bitmap only, else embedding allowed.
int PdfFontPermission(int fsType);

// The PDF name of a font file's face: the full name, after the subset tag
// and "+" when there is one, then ",Style" unless the style is Regular or
// already in the name; blanks removed ("AAAAAA+LiberationSerifBold").
QString MakePdfFontName(const CFontFileMetrics& file, const QString& tag = QString());

// The program of one font file, shared by the fonts made from it. It is
// completed once, when the first of its fonts is written: subset to the
// codes and glyphs all of them showed, written into one stream that their
// descriptors refer to.
class CPDFFontProgram
{
public:
    CPDFFontProgram(CPDFDoc& doc, std::shared_ptr<const CFontFileMetrics> file, const QString& name);
    ~CPDFFontProgram();
    CPDFFontProgram(const CPDFFontProgram&) = delete;
    CPDFFontProgram& operator=(const CPDFFontProgram&) = delete;

    const std::shared_ptr<const CFontFileMetrics>& GetFile() const { return m_pFile; }
    // A font that embeds this program; its shown codes or glyphs count.
    void AddUser(CPDFFont& font);
    // The stream every user's descriptor refers to (made indirect at once).
    CPDFStream& GetStream();

    // Subsets (when the document subsets), writes the program and gives
    // the users' descriptors FontFile2 or FontFile3. Runs once; false when
    // the font could not be embedded (GetFailure says why, or is empty).
    bool Complete();
    bool IsComplete() const { return m_bComplete; }
    bool IsEmbedded() const { return m_bEmbedded; }
    // The subset tag, empty when the whole font went in.
    const QString& GetTag() const { return m_strTag; }
    const QString& GetFailure() const { return m_strFailure; }
    // The "was not embedded" warning is given once per file.
    bool m_bWarned = false;

private:
    CPDFDoc& m_doc;
    std::shared_ptr<const CFontFileMetrics> m_pFile;
    QString m_strName;
    std::unique_ptr<CPDFStream> m_pStream;
    std::vector<CPDFFont*> m_users;
    bool m_bComplete = false;
    bool m_bEmbedded = false;
    QString m_strTag;
    QString m_strFailure;
};

class CPDFFont : public CPDFDict
{
public:
    explicit CPDFFont(CPDFDoc& doc);
    ~CPDFFont() override;

    // Fills the dictionary from the face and its measured file. Throws
    // code 3 with the font name when the file cannot be read or has no
    // character widths.
    void Build(const CPDFFontRequest& request);
    // Completes the font (program, subset tag, names; for a composite font
    // W and ToUnicode) and writes the dictionary.
    void WriteValue(CPDFFile& file) override;

    // The advance of a single-byte text at a size, in the size's units:
    // floor(sum of size x width / 1000 + 0.5).
    virtual int GetTextWidth(int size, const std::uint8_t* bytes, int count) const;
    // The advance of each character, each rounded on its own.
    virtual void GetCharWidths(int* out, int size, const std::uint8_t* bytes, int count) const;
    // The width of a code in thousandths of the em: its table entry, or the
    // missing width when the entry is 0.
    int GetCodeWidth(std::uint8_t code) const;

    // Composite fonts: the glyph of this font's file that shows a character
    // measured as glyph in the layout's file (the same glyph unless the
    // font stands in with another file), and a glyph's width in
    // thousandths of the em.
    std::uint16_t MapGlyph(std::uint16_t glyph, char32_t ch) const;
    int GetGlyphWidth(std::uint16_t glyph) const;

    // A shown code (single-byte fonts) or glyph with its character
    // (composite fonts), for subsetting and the ToUnicode map. A glyph
    // keeps the text it was first shown for; 0 maps it to nothing.
    void MarkUsed(std::uint8_t code) { m_used[code] = 1; }
    void MarkGlyphUsed(std::uint16_t glyph, char32_t ch)
    {
        m_glyphs.try_emplace(glyph, ch ? std::u32string(1, ch) : std::u32string());
    }
    // A glyph that shows several characters at once (a ligature of a
    // joining script): it maps back to all of them, in their order.
    void MarkGlyphUsed(std::uint16_t glyph, std::u32string_view text) { m_glyphs.try_emplace(glyph, text); }
    const std::array<std::uint8_t, 256>& GetUsed() const { return m_used; }
    const std::map<std::uint16_t, std::u32string>& GetGlyphsUsed() const { return m_glyphs; }

    bool IsComposite() const { return m_bComposite; }
    bool IsSymbolic() const { return m_bSymbolic; }
    // The font name in messages ("Liberation Serif Bold").
    const QString& GetFontName() const { return m_strFontName; }
    // The standard Type 1 font written in place of the file, or empty.
    const QString& GetStandardName() const { return m_strStandardName; }
    int GetPermission() const { return m_nPermission; }
    const std::shared_ptr<const CFontFileMetrics>& GetFile() const { return m_pFile; }
    CPDFDict* GetDescriptor() const { return m_pDescriptor; }

    std::array<std::uint16_t, 256> m_widths{};  // thousandths of the em; 0 unknown
    int m_nMissingWidth = 0;
    bool m_bComposite = false;

private:
    std::unique_ptr<CPDFDict> BuildDescriptor(bool symbolic);
    void BuildSimple();
    void BuildComposite();
    // Completes the program and names the font; the warning when the font
    // should have been embedded and was not.
    QString CompleteProgram();
    void FillComposite();
    void Warn(const QString& reason);

    CPDFFontRequest m_request;
    QString m_strFontName;
    QString m_strStandardName;
    std::shared_ptr<const CFontFileMetrics> m_pFile;
    CPDFFontProgram* m_pProgram = nullptr;      // the document's, when embedding
    CPDFDict* m_pDescriptor = nullptr;          // owned by this font (or its CIDFont)
    CPDFDict* m_pCIDFont = nullptr;             // composite: the descendant font
    CPDFArray* m_pW = nullptr;                  // composite: the glyph widths
    CPDFStream* m_pToUnicode = nullptr;         // composite
    bool m_bSymbolic = false;
    bool m_bSubstituteFile = false;             // composite drawn with a stand-in file
    bool m_bCompleted = false;
    int m_nPermission = PDFFONT_PERMISSION_UNKNOWN;
    std::array<std::uint8_t, 256> m_used{};
    std::map<std::uint16_t, std::u32string> m_glyphs;
};
