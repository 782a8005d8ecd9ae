/*
 * Builds PDF font dictionaries in two stages, since the codes and glyphs a document uses are known
 * only at its end. Build picks the metrics file and makes either a simple font with one-byte codes
 * or a composite one addressed by glyph number, with an empty stream reserved for the font
 * program. The first WriteValue then completes the shared program, which merges the usage of its
 * fonts into one subset, and sets the names that depend on the result. A program that cannot be
 * embedded leads to a warning, and the font is written without it. The measuring methods work from
 * the same widths that go into the file.
 */
#include "pdf/PDFFont.h"

#include "platform/CodePage.h"
#include "platform/FontService.h"
#include "pdf/FontFile.h"
#include "pdf/PDFArray.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFStream.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Faces written as standard Type 1 fonts when the document substitutes:
// their files are metric-compatible with these.
struct CStandardFont {
    // Compared whole with the name Build puts together, so the style words must stand in its
    // order: Bold before Italic.
    const char16_t* windowsName;
    const char* pdfName;
};
constexpr CStandardFont kStandardFonts[] = {
    {u"Times New Roman", "Times-Roman"},
    {u"Times New Roman Bold", "Times-Bold"},
    {u"Times New Roman Italic", "Times-Italic"},
    {u"Times New Roman Bold Italic", "Times-BoldItalic"},
    {u"Arial", "Helvetica"},
    {u"Arial Bold", "Helvetica-Bold"},
    {u"Arial Italic", "Helvetica-Oblique"},
    {u"Arial Bold Italic", "Helvetica-BoldOblique"},
    {u"Courier New", "Courier"},
    {u"Courier New Bold", "Courier-Bold"},
    {u"Courier New Italic", "Courier-Oblique"},
    {u"Courier New Bold Italic", "Courier-BoldOblique"},
    {u"Symbol", "Symbol"},
};

const char* PermissionText(int permission)
{
    switch (permission) {
    case PDFFONT_PERMISSION_NONE: return "No embedding allowed, as per license";
    case PDFFONT_PERMISSION_READONLY: return "Read-only embedding allowed, as per license, but not implemented";
    case PDFFONT_PERMISSION_BITMAP: return "Bitmap-only embedding allowed, as per license, but not implemented";
    default: return "Could not obtain licensing information";
    }
}

// Font units to thousandths of the em.
int PerMille(int units, int unitsPerEm)
{
    // For example, 1024 units in an em of 2048 are 500.
    return ScaleFontUnits(units, 1000, unitsPerEm);
}

// The outline face name: the full name, with the style when the style is
// not Regular and the name does not already say it.
QString OutlineFaceName(const CFontFileMetrics& file)
{
    QString name = file.GetFullName().isEmpty() ? file.GetFamilyName() : file.GetFullName();
    const QString& style = file.GetStyleName();
    // "Arial" with the style "Bold" becomes "Arial Bold", while "Arial Bold" with the same style
    // stays as it is.
    if (!style.isEmpty() && style.compare(u"Regular", Qt::CaseInsensitive) != 0
        && !name.contains(style, Qt::CaseInsensitive))
        name += u' ' + style;
    return name;
}

void AppendHex4(QByteArray& out, unsigned value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += kHex[(value >> 12) & 15];
    out += kHex[(value >> 8) & 15];
    out += kHex[(value >> 4) & 15];
    out += kHex[value & 15];
}

// A character as UTF-16BE hexadecimal: a surrogate pair past the BMP.
void AppendUtf16Hex(QByteArray& out, char32_t ch)
{
    if (ch > 0xFFFF) {
        // U+1F600 leaves 0xF600 here; its upper ten bits are 0x3D and its lower ten 0x200, which
        // gives D83D DE00.
        const char32_t v = ch - 0x10000;
        AppendHex4(out, 0xD800 + (v >> 10));
        AppendHex4(out, 0xDC00 + (v & 0x3FF));
    } else {
        AppendHex4(out, ch);
    }
}

// Whether a file holds one font with TrueType outlines, the only kind the
// font reader embeds (not CFF outlines, Type 1 or collections).
bool IsTrueTypeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The length is given because the literal holds zero bytes. A file shorter than four bytes
    // compares unequal and counts as not TrueType.
    return head == QByteArrayView("\0\1\0\0", 4);
}

} // namespace

int PdfFontPermission(int fsType)
{
    // The bits are tested from the strictest down, so a font with several set gets the tightest
    // answer: 0x0006 gives NONE, not READONLY. A value with none of the three bits, such as 0 or
    // 0x0008, is allowed.
    if (fsType & 0x0002)
        return PDFFONT_PERMISSION_NONE;
    if (fsType & 0x0004)
        return PDFFONT_PERMISSION_READONLY;
    if (fsType & 0x0200)
        return PDFFONT_PERMISSION_BITMAP;
    return PDFFONT_PERMISSION_ALLOWED;
}

QString MakePdfFontName(const CFontFileMetrics& file, const QString& tag)
{
    QString face = file.GetFullName().isEmpty() ? file.GetFamilyName() : file.GetFullName();
    // A file without names still needs one: its PostScript name or its file name.
    if (face.trimmed().isEmpty())
        face = file.GetPostScriptName();
    if (face.trimmed().isEmpty())
        face = QFileInfo(file.GetPath()).completeBaseName();
    if (face.trimmed().isEmpty())
        face = QStringLiteral("Font");
    // The style is looked for in the face, not in the tagged name, so letters of the tag cannot
    // pass for it. With the tag "ABCDEF", the face "Times New Roman" and the style "Bold" the
    // result is "ABCDEF+TimesNewRoman,Bold".
    QString name = tag.isEmpty() ? face : tag + u'+' + face;
    const QString& style = file.GetStyleName();
    if (!style.isEmpty() && style.compare(u"Regular", Qt::CaseInsensitive) != 0
        && !face.contains(style, Qt::CaseInsensitive))
        name += u',' + style;
    name.remove(u' ');
    return name;
}

// ---- The shared program ----------------------------------------------------------------

CPDFFontProgram::CPDFFontProgram(CPDFDoc& doc, std::shared_ptr<const CFontFileMetrics> file, const QString& name)
    : m_doc(doc), m_pFile(std::move(file)), m_strName(name)
{
}

CPDFFontProgram::~CPDFFontProgram() = default;

// A font must be added before Complete runs, because the list is read there once. Adding the same
// font again changes nothing.
void CPDFFontProgram::AddUser(CPDFFont& font)
{
    if (std::find(m_users.begin(), m_users.end(), &font) == m_users.end())
        m_users.push_back(&font);
}

CPDFStream& CPDFFontProgram::GetStream()
{
    // Made on first request and given its object number while still empty, so that it can be
    // referred to before the subset is known. Complete needs this stream to exist: without it, it
    // reports failure.
    if (!m_pStream) {
        m_pStream = std::make_unique<CPDFStream>(m_doc);
        // Descriptors refer to it; the program keeps it.
        m_pStream->SetOwned(false);
        m_pStream->MakeIndirect();
    }
    return *m_pStream;
}

bool CPDFFontProgram::Complete()
{
    if (m_bComplete)
        return m_bEmbedded;
    // Set before the work starts, so that the fonts sharing this program get the first outcome and
    // a failed attempt is not repeated.
    m_bComplete = true;
    try {
        CFontFile font;
        // This way out leaves m_strFailure alone; CompleteProgram has a general text for an empty
        // one.
        if (!m_pStream || !font.Load(m_pFile->GetPath(), m_strName)) {
            m_pStream.reset();
            return false;
        }
        bool subset = m_doc.m_bSubsetFonts;
        if (subset) {
            // Simple fonts report character codes and composite fonts glyph numbers. Both sets go
            // to the subsetter together, since one program can serve fonts of both kinds.
            std::array<std::uint8_t, 256> used{};
            std::vector<std::uint16_t> glyphs;
            for (const CPDFFont* user : m_users) {
                if (user->IsComposite()) {
                    for (const auto& entry : user->GetGlyphsUsed())
                        glyphs.push_back(entry.first);
                } else {
                    for (std::size_t code = 0; code < used.size(); ++code)
                        used[code] |= user->GetUsed()[code];
                }
            }
            try {
                font.SubsetFont(used, glyphs);
            } catch (const CPDFException& e) {
                // A font the subsetter cannot handle goes in whole.
                if (e.m_nCode != PDFERR_FONT_SUBSET)
                    throw;
                // A whole font takes no subset tag, so NextSubsetTag is not called for it and its
                // name goes out without a prefix.
                subset = false;
            }
        }
        CPDFStream& stream = *m_pStream;
        font.Write(stream);
        bool trueTypeTables = true;
        for (const std::uint32_t tag : {FontTag("glyf"), FontTag("head"), FontTag("hhea"), FontTag("hmtx"),
                                        FontTag("loca"), FontTag("maxp")})
            trueTypeTables = trueTypeTables && font.FindTable(tag, false);
        // Chooses how the program is declared: as OpenType under FontFile3 when all six tables are
        // there and the document permits it, else as plain TrueType under FontFile2. The latter
        // needs Length1, which can be read only once font.Write has filled the stream.
        const bool openType = !m_doc.m_bOpenTypeAsTrueType && trueTypeTables;
        if (openType)
            stream.GetDict().SetName("Subtype", "OpenType");
        else
            stream.GetDict().SetInt("Length1", static_cast<int>(stream.GetLength()));
        for (CPDFFont* user : m_users) {
            CPDFDict* descriptor = user->GetDescriptor();
            if (!descriptor)
                ThrowPDFException(PDFERR_CREATE, m_strName);
            descriptor->Set(openType ? "FontFile3" : "FontFile2", &stream);
        }
        m_bEmbedded = true;
        if (subset)
            m_strTag = m_doc.NextSubsetTag();
    } catch (const CException& e) {
        // The error ends here, so one bad font does not stop the document. CompleteProgram passes
        // the text on as a warning.
        m_strFailure = e.GetErrorMessage();
        m_bEmbedded = false;
    }
    if (!m_bEmbedded)
        m_pStream.reset();   // its number becomes a free entry
    return m_bEmbedded;
}

// ---- The font ----------------------------------------------------------------------------

CPDFFont::CPDFFont(CPDFDoc& doc) : CPDFDict(doc) {}

CPDFFont::~CPDFFont() = default;

void CPDFFont::Warn(const QString& reason)
{
    // The key is the file and face rather than the name, so fonts requested under different names
    // but resolved to one face share it.
    const QString key = m_pFile ? m_pFile->GetPath() + u'|' + QString::number(m_pFile->GetFaceIndex()) : m_strFontName;
    m_pDoc->WarnFont(key, QStringLiteral("%1: Font was not embedded\r\n%2").arg(m_strFontName, reason));
}

void CPDFFont::Build(const CPDFFontRequest& request)
{
    m_request = request;
    m_bComposite = request.m_bComposite;
    QString face = request.m_strFaceName;
    m_bSymbolic = request.m_bSymbol || face.compare(u"symbol", Qt::CaseInsensitive) == 0;

    // The name the face is known by in messages and in the standard map.
    QString name = face;
    // "Arial" at weight 700 in italic becomes "Arial Bold Italic", the form used in
    // kStandardFonts. Weight 600 gives "Arial 600", which matches no entry there, and 0 or 400
    // adds nothing.
    if (request.m_nWeight == 700)
        name += QStringLiteral(" Bold");
    else if (request.m_nWeight != 0 && request.m_nWeight != 400)
        name += u' ' + QString::number(request.m_nWeight);
    if (request.m_bItalic)
        name += QStringLiteral(" Italic");
    m_strFontName = name;

    CFontMatch match;
    match.m_strPath = request.m_strPath;
    match.m_nIndex = request.m_nIndex;
    match.m_bSymbolEncoding = request.m_bSymbol;
    m_pFile = CFontFileMetrics::ForMatch(match);
    // The em size is the divisor for widths and metrics further on, so zero or less is refused
    // here.
    if (!m_pFile || m_pFile->GetUnitsPerEm() <= 0)
        ThrowPDFException(PDFERR_FONT_USE, m_strFontName);
    if (face.isEmpty())
        m_strFontName = OutlineFaceName(*m_pFile);

    try {
        if (m_bComposite)
            BuildComposite();
        else
            BuildSimple();
    } catch (...) {
        // Parts made so far may be gone: the font can no longer be written.
        m_pDescriptor = nullptr;
        // The descriptor pointer is the one tested later: with it cleared, WriteValue and the
        // shared program's Complete throw instead of following a pointer to a destroyed object.
        m_pCIDFont = nullptr;
        m_pW = nullptr;
        m_pToUnicode = nullptr;
        throw;
    }
}

void CPDFFont::BuildSimple()
{
    const CFontFileMetrics& file = *m_pFile;
    if (m_bSymbolic) {
        // The Symbol face is always the standard Symbol font: its built-in
        // encoding is the Symbol encoding layout measured with.
        m_strStandardName = QStringLiteral("Symbol");
    } else if (m_pDoc->m_bSubstituteFonts) {
        for (const CStandardFont& standard : kStandardFonts) {
            if (m_strFontName == QStringView(standard.windowsName)) {
                m_strStandardName = QString::fromLatin1(standard.pdfName);
                break;
            }
        }
    }
    if (!m_strStandardName.isEmpty()) {
        SetName("Type", "Font");
        SetName("Subtype", "Type1");
        SetName("BaseFont", m_strStandardName.toLatin1());
    }
    // Must follow the search above, which compares the requested name; from here on messages carry
    // the name found in the file.
    m_strFontName = OutlineFaceName(file);
    m_nPermission = PdfFontPermission(file.GetFsType());
    if (m_strStandardName.isEmpty()) {
        SetName("Type", "Font");
        SetName("Subtype", "TrueType");
    }

    // Codes 0-255 through Windows-1252 (or the Symbol encoding).
    auto charOf = [&](int code) -> char32_t {
        return m_bSymbolic ? static_cast<char32_t>(code) : Cp1252ToChar(static_cast<unsigned char>(code));
    };
    int first = -1;
    int last = -1;
    const auto& coverage = file.GetCoverage();
    for (std::size_t byte = 0; byte < coverage.size(); ++byte) {
        if (!coverage[byte])
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (coverage[byte] & (1u << bit)) {
                // The coverage is a bitmap with the lowest bit first: byte 4, bit 1 is character
                // 33.
                const int ch = static_cast<int>(byte * 8) + bit;
                if (first < 0)
                    first = ch;
                last = ch;
            }
        }
    }
    if (first < 0)
        ThrowPDFException(PDFERR_FONT_USE, m_strFontName);
    // Coverage can run past the one-byte codes, so both ends are capped: characters 32 to 8364
    // give codes 32 to 255. A face that starts above 255 still gets one entry, for code 255.
    const int firstChar = std::min(first, 255);
    const int lastChar = std::min(last, 255);
    SetInt("FirstChar", firstChar);
    SetInt("LastChar", lastChar);
    auto widths = std::make_unique<CPDFIntArray>(*m_pDoc);
    widths->MakeIndirect();
    for (int code = firstChar; code <= lastChar; ++code) {
        // The upper limit is what the 16-bit entries of m_widths can hold; the same number goes to
        // the file and to the table used for measuring.
        const int width = std::clamp(PerMille(file.CharAdvance(charOf(code)), file.GetUnitsPerEm()), 0, 65535);
        widths->Add(width);
        m_widths[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(width);
    }
    Set("Widths", std::move(widths));

    auto descriptor = BuildDescriptor(m_bSymbolic);

    // Standard fonts are left out because a PDF reader supplies them itself.
    if (m_pDoc->m_bEmbedFonts && m_strStandardName.isEmpty()) {
        if (m_nPermission == PDFFONT_PERMISSION_ALLOWED) {
            // AddUser lets the program find this font's used codes and descriptor later, and
            // GetStream reserves the object that Complete will fill.
            m_pProgram = &m_pDoc->GetFontProgram(m_request);
            m_pProgram->AddUser(*this);
            m_pProgram->GetStream();
        } else {
            Warn(QString::fromLatin1(PermissionText(m_nPermission)));
        }
    }
    Set("FontDescriptor", std::move(descriptor));
    // A symbolic font gets no Encoding entry, which leaves the reader to use the encoding built
    // into the font.
    if (!m_bSymbolic)
        SetName("Encoding", "WinAnsiEncoding");
}

std::unique_ptr<CPDFDict> CPDFFont::BuildDescriptor(bool symbolic)
{
    const CFontFileMetrics& file = *m_pFile;
    const int upem = file.GetUnitsPerEm();
    auto descriptor = std::make_unique<CPDFDict>(*m_pDoc);
    descriptor->MakeIndirect();
    descriptor->SetName("Type", "FontDescriptor");
    QString family = file.GetFamilyName();
    family.remove(u' ');
    descriptor->SetNameW("FontFamily", family);
    descriptor->SetInt("FontWeight", file.GetWeightClass());
    const int generic = file.GetGenericFamily();
    // Bits of the PDF Flags entry: 1 fixed pitch, 2 serif, 4 symbolic, 8 script, 32 nonsymbolic,
    // 64 italic. Exactly one of 4 and 32 is set. A nonsymbolic fixed-pitch italic face without the
    // serif or script bit gets 1 + 32 + 64 = 97.
    int flags = 0;
    if (file.IsFixedPitch())
        flags |= 1;
    if (generic == 1)
        flags |= 2;
    flags |= symbolic ? 4 : 32;
    if (generic == 4)
        flags |= 8;
    if (m_request.m_bItalic || file.IsItalic())
        flags |= 64;
    descriptor->SetInt("Flags", flags);
    const auto box = file.GetBBox();
    auto bbox = std::make_unique<CPDFIntArray>(*m_pDoc);
    for (const int value : box)
        bbox->Add(PerMille(value, upem));
    descriptor->Set("FontBBox", std::move(bbox));
    // PDF wants degrees and the metrics hold tenths of a degree: -120 is written as -12.
    descriptor->SetReal("ItalicAngle", file.GetItalicAngle() / 10.0);
    // Per 1000 units of the em, descent below the baseline negative; the
    // leading is the distance between baselines.
    descriptor->SetInt("Ascent", PerMille(file.GetAscent(), upem));
    descriptor->SetInt("Descent", -PerMille(file.GetDescent(), upem));
    descriptor->SetInt("Leading",
                       PerMille(file.GetAscent() + file.GetDescent() + file.GetExternalLeading(), upem));
    // Also kept in the font, so that GetCodeWidth measures a code without a width as a reader
    // would show it.
    m_nMissingWidth = std::max(0, PerMille(file.GetAverageWidth(), upem));
    descriptor->SetInt("MissingWidth", m_nMissingWidth);
    // A plain pointer outlives the move of the returned object into its dictionary. The font file
    // reference and FontName are added through it at writing time.
    m_pDescriptor = descriptor.get();
    return descriptor;
}

void CPDFFont::BuildComposite()
{
    m_nPermission = PdfFontPermission(m_pFile->GetFsType());
    m_strFontName = OutlineFaceName(*m_pFile);
    const bool trueType = IsTrueTypeFile(m_pFile->GetPath());
    if ((m_nPermission != PDFFONT_PERMISSION_ALLOWED || !trueType) && m_pDoc->m_bEmbedFonts) {
        // A face that may not or cannot be embedded shows its other
        // characters in DejaVu Sans, whose glyphs cover them and may be
        // embedded: glyph numbers without the program would show nothing.
        const CFontMatch stand = ResolveFontFace(QStringLiteral("DejaVu Sans"), m_request.m_nWeight, m_request.m_bItalic);
        auto file = CFontFileMetrics::ForMatch(stand);
        if (file && PdfFontPermission(file->GetFsType()) == PDFFONT_PERMISSION_ALLOWED
            && IsTrueTypeFile(file->GetPath())) {
            // Must come before m_pFile is replaced, since Warn takes its key from that file and
            // the warning concerns the face that was asked for.
            if (m_nPermission != PDFFONT_PERMISSION_ALLOWED)
                Warn(QString::fromLatin1(PermissionText(m_nPermission)));
            m_pFile = std::move(file);
            // From now on MapGlyph looks glyphs up by character, because glyph numbers of the
            // requested face mean nothing in this file.
            m_bSubstituteFile = true;
            m_nPermission = PDFFONT_PERMISSION_ALLOWED;
            // The request is redirected too; otherwise GetFontProgram below would be asked for the
            // program of the face just given up.
            m_request.m_strPath = m_pFile->GetPath();
            m_request.m_nIndex = m_pFile->GetFaceIndex();
        }
    }

    SetName("Type", "Font");
    SetName("Subtype", "Type0");
    // With this encoding and the Identity CIDToGIDMap below, a two-byte code in the text is the
    // glyph number itself. W, DW and ToUnicode are therefore all keyed by glyph number.
    SetName("Encoding", "Identity-H");

    auto cid = std::make_unique<CPDFDict>(*m_pDoc);
    cid->MakeIndirect();
    cid->SetName("Type", "Font");
    cid->SetName("Subtype", "CIDFontType2");
    auto info = std::make_unique<CPDFDict>(*m_pDoc);
    info->SetString("Registry", "Adobe");
    info->SetString("Ordering", "Identity");
    info->SetInt("Supplement", 0);
    cid->Set("CIDSystemInfo", std::move(info));
    cid->Set("FontDescriptor", BuildDescriptor(true));
    // The width of glyph 0 serves as the default for glyphs that W does not list.
    cid->SetInt("DW", GetGlyphWidth(0));
    auto w = std::make_unique<CPDFArray>(*m_pDoc);
    w->MakeIndirect();
    // Left empty for now, like the ToUnicode stream; FillComposite fills both once the shown
    // glyphs are known.
    m_pW = cid->Set("W", std::move(w));
    cid->SetName("CIDToGIDMap", "Identity");
    auto descendants = std::make_unique<CPDFArray>(*m_pDoc);
    m_pCIDFont = descendants->Add(std::move(cid));
    Set("DescendantFonts", std::move(descendants));
    auto toUnicode = std::make_unique<CPDFStream>(*m_pDoc);
    toUnicode->MakeIndirect();
    m_pToUnicode = Set("ToUnicode", std::move(toUnicode));

    if (m_pDoc->m_bEmbedFonts) {
        if (m_nPermission == PDFFONT_PERMISSION_ALLOWED) {
            m_pProgram = &m_pDoc->GetFontProgram(m_request);
            m_pProgram->AddUser(*this);
            m_pProgram->GetStream();
        } else {
            Warn(QString::fromLatin1(PermissionText(m_nPermission)));
        }
    }
}

QString CPDFFont::CompleteProgram()
{
    QString tag;
    if (m_pProgram) {
        // The tag exists only after Complete has run, so the name cannot be made earlier. After a
        // failure it stays empty and the font is named without a prefix.
        if (m_pProgram->Complete()) {
            tag = m_pProgram->GetTag();
        } else {
            const QString failure = m_pProgram->GetFailure();
            Warn(failure.isEmpty() ? QStringLiteral("Embedding attempt failed") : failure);
        }
    }
    return MakePdfFontName(*m_pFile, tag);
}

void CPDFFont::FillComposite()
{
    // W: runs of consecutive glyphs, each with its widths.
    std::uint32_t runStart = 0;
    CPDFIntArray* run = nullptr;
    std::uint32_t previous = 0;
    for (const auto& [glyph, text] : m_glyphs) {
        // Needs the glyphs in rising order: 5, 6 and 9 give 5 [w5 w6] 9 [w9]. The test for a null
        // run makes the first glyph open a run even when it is glyph 1, which would otherwise seem
        // to follow the initial 0.
        if (!run || glyph != previous + 1) {
            runStart = glyph;
            m_pW->Add(MakeInt(*m_pDoc, static_cast<int>(runStart)));
            run = m_pW->Add(std::make_unique<CPDFIntArray>(*m_pDoc));
        }
        run->Add(GetGlyphWidth(glyph));
        previous = glyph;
    }

    // ToUnicode: every shown glyph to its characters, at most 100 a block.
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u32string*>> entries;
    for (const auto& [glyph, text] : m_glyphs) {
        // Glyphs without text, or with a zero, a lone surrogate or a value past U+10FFFF, get no
        // ToUnicode entry. They keep their width in W and are still shown.
        const bool valid = !text.empty() && std::all_of(text.begin(), text.end(), [](char32_t ch) {
            return ch != 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
        });
        if (valid)
            entries.emplace_back(glyph, &text);
    }
    // A CMap allows no more than 100 entries in a bfchar block, so 250 glyphs are written as
    // blocks of 100, 100 and 50.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        cmap += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            AppendHex4(cmap, entries[k].first);
            cmap += "> <";
            // One glyph can stand for several characters: a ligature of f and i is written as
            // 00660069.
            for (const char32_t ch : *entries[k].second)
                AppendUtf16Hex(cmap, ch);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    m_pToUnicode->Write(cmap);
}

void CPDFFont::WriteValue(CPDFFile& file)
{
    if (!m_bCompleted) {
        // The steps below run once: a second FillComposite would append to W and ToUnicode again.
        m_bCompleted = true;
        if (!m_pFile || !m_pDescriptor)
            ThrowPDFException(PDFERR_FONT_USE, m_strFontName);
        const QString name = CompleteProgram();
        if (m_bComposite) {
            // The font, its descendant and the descriptor must carry the same name, subset tag
            // included.
            SetNameW("BaseFont", name);
            m_pCIDFont->SetNameW("BaseFont", name);
            m_pDescriptor->SetNameW("FontName", name);
            FillComposite();
        } else if (m_strStandardName.isEmpty()) {
            SetNameW("BaseFont", name);
            m_pDescriptor->SetNameW("FontName", name);
        } else {
            // The descriptor names the font the dictionary names.
            m_pDescriptor->SetNameW("FontName", m_strStandardName);
        }
    }
    CPDFDict::WriteValue(file);
}

int CPDFFont::GetCodeWidth(std::uint8_t code) const
{
    const int width = m_widths[code];
    // Zero means "no width", so a character whose own advance is 0 is also measured with the
    // missing width.
    return width != 0 ? width : m_nMissingWidth;
}

int CPDFFont::GetTextWidth(int size, const std::uint8_t* bytes, int count) const
{
    // The sum stays fractional and is rounded once at the end: three codes of width 556 at size 10
    // make 16.68, hence 17.
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(size) * GetCodeWidth(bytes[i]) / 1000.0;
    return static_cast<int>(std::floor(sum + 0.5));
}

// Each width is rounded by itself, so the sum of the results can differ from GetTextWidth: the
// same three codes give 6 each, 18 in all.
void CPDFFont::GetCharWidths(int* out, int size, const std::uint8_t* bytes, int count) const
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int>(std::floor(static_cast<double>(size) * GetCodeWidth(bytes[i]) / 1000.0 + 0.5));
}

std::uint16_t CPDFFont::MapGlyph(std::uint16_t glyph, char32_t ch) const
{
    // Callers need the mapped number for GetGlyphWidth as well, since that reads the substitute
    // file. Without a substitute the character is ignored.
    if (m_bSubstituteFile && m_pFile)
        return m_pFile->GlyphIndex(ch);
    return glyph;
}

int CPDFFont::GetGlyphWidth(std::uint16_t glyph) const
{
    if (!m_pFile)
        return 0;
    // A negative advance counts as 0, in the W array as well as in measuring.
    return std::max(0, PerMille(m_pFile->GlyphAdvance(glyph), m_pFile->GetUnitsPerEm()));
}
