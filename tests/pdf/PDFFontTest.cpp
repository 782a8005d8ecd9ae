// PDF fonts from the files layout measures: embedding permissions, widths
// as FreeType reads them, standard and Symbol faces, and the composite twin
// that shares one subset program with its simple font. Files are checked by
// qpdf and poppler as well as by their own bytes.

#include "FontBuilder.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "platform/CodePage.h"
#include "platform/FontService.h"
#include "pdf/FontFile.h"
#include "pdf/PDFArray.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFont.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

namespace {

// OS/2 version 1 with the fields the font service reads.
QByteArray Os2Table(int fsType, int weight = 400)
{
    // Fields are appended in on-disk order, since the table has no keys, only offsets. fsType
    // lands at byte 8, after four 16-bit fields, and the whole comes to 86 bytes, the length of a
    // version 1 table. Adding or dropping a line shifts everything behind it.
    QByteArray t;
    AppendU16(t, 1);        // version
    // Tests expect this value back as /MissingWidth 520.
    AppendU16(t, 520);      // xAvgCharWidth
    AppendU16(t, static_cast<std::uint32_t>(weight));
    AppendU16(t, 5);        // usWidthClass
    AppendU16(t, static_cast<std::uint32_t>(fsType));
    for (int i = 0; i < 10; ++i)
        AppendU16(t, 0);    // sub- and superscript, strikeout
    AppendU16(t, 0);        // sFamilyClass
    t += QByteArray(10, '\0');  // panose
    t += QByteArray(16, '\0');  // unicode ranges
    t += "QVTS";
    AppendU16(t, 0x40);     // fsSelection: regular
    AppendU16(t, 0x20);     // first char
    AppendU16(t, 0xFFFF);   // last char
    AppendU16(t, 800);      // typo ascender
    // The field is signed but written as 16 raw bits, so -200 is stored as 65336 (0xFF38).
    AppendU16(t, static_cast<std::uint16_t>(-200));
    AppendU16(t, 0);        // typo line gap
    // The win pair, not the typo pair, is what the tests look for in the descriptor: 900 up, 300
    // down, and a leading of 900 + 300 = 1200.
    AppendU16(t, 900);      // win ascent
    AppendU16(t, 300);      // win descent
    AppendU32(t, 1);        // code pages
    AppendU32(t, 0);
    return t;
}

// A name table with family, style, full and PostScript names.
QByteArray NamesTable(const QString& family, const QString& style)
{
    // "Regular" is left out of the full name, so "QV Test" stays as it is, while the PostScript
    // name becomes "QVTest-Regular" once its space is removed.
    const QString full = style == u"Regular" ? family : family + u' ' + style;
    QString postscript = family + u'-' + style;
    postscript.remove(u' ');
    const std::vector<std::pair<int, QString>> names = {{1, family}, {2, style}, {4, full}, {6, postscript}};
    QByteArray storage;
    QByteArray t;
    AppendU16(t, 0);
    AppendU16(t, static_cast<std::uint32_t>(names.size()));
    // Offset of the string storage: a 6-byte header plus 12 bytes for each record, so 6 + 12 * 4 =
    // 54 for the four names.
    AppendU16(t, static_cast<std::uint32_t>(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (const QChar ch : text)
            AppendU16(utf16, ch.unicode());
        AppendU16(t, 3);
        AppendU16(t, 1);
        AppendU16(t, 0x409);
        AppendU16(t, static_cast<std::uint32_t>(id));
        AppendU16(t, static_cast<std::uint32_t>(utf16.size()));
        // The offset counts from the start of the storage, so it must be taken before this string
        // is appended. For "QV Test" the family sits at 0 and takes 14 bytes, the style follows at
        // 14 and the full name at 28.
        AppendU16(t, static_cast<std::uint32_t>(storage.size()));
        storage += utf16;
    }
    return t + storage;
}

// "QV Test": glyph 1 'A', 2 'B', 3 U+0141, 4 U+2660, 5 a composite of 1 and 2.
CFontBuilder TestFont(int fsType)
{
    // With glyph 0 the font has six glyphs. Tests rely on the advances 510 to 550 for glyphs 1 to
    // 5, on two characters lying past 255, and on 'D' having no glyph at all.
    auto builder = CFontBuilder::Basic({SimpleGlyph(10, 100), SimpleGlyph(20, 100), SimpleGlyph(30, 100),
                                        SimpleGlyph(40, 100), CompositeGlyph({{1}, {2}})},
                                       {{u'A', 1}, {u'B', 2}, {0x141, 3}, {0x2660, 4}, {u'C', 5}});
    builder.Set("OS/2", Os2Table(fsType));
    builder.Set("name", NamesTable(QStringLiteral("QV Test"), QStringLiteral("Regular")));
    return builder;
}

QString WriteFontFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller opens
    // the path. The open is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so checks that look for text in it fail
    // rather than crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exit code starts at -1, so a tool that never ran cannot pass for one that succeeded with 0.
struct CRun {
    int exitCode = -1;
    QByteArray out;
};

// Runs a command line tool to its end, waiting up to 60 seconds. A tool that is not installed,
// hangs or crashes records a failure and gives the default result, so the test goes on with exit
// code -1 and no output.
CRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    // Standard error is put after standard output. Callers that read binary data from the result,
    // such as the subset font, therefore have it at the front.
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

// Describes a simple, non-symbol font; a test that wants the composite or Symbol kind sets that
// flag on the result before adding it.
CPDFFontRequest Request(const QString& face, const QString& path, int weight = 400, bool italic = false)
{
    CPDFFontRequest request;
    request.m_strFaceName = face;
    request.m_strPath = path;
    request.m_nWeight = weight;
    request.m_bItalic = italic;
    return request;
}

// The file a face resolves to, as layout measures it.
QString FileOf(const QString& face, int weight = 400, bool italic = false)
{
    return ResolveFontFace(face, weight, italic).m_strPath;
}

// One document in a temporary folder, shown a few codes per font.
struct CDocFixture {
    CDocFixture()
    {
        // The members are declared so that the document is destroyed before the folder that holds
        // its file, and both before the reporter. Keep that order when adding fields.
        path = folder.filePath(QStringLiteral("fonts.pdf"));
        doc.Open(path, 8.5, 11);
        doc.NewPage();
    }
    // Adds the font and remembers its resource name, which Show needs for the Tf operator. Tests
    // keep the returned reference while adding more fonts.
    CPDFFont& Add(const CPDFFontRequest& request)
    {
        const QString name = doc.AddFont(request);
        CPDFFont* font = doc.FindFont(name);
        names[font] = name.toLatin1();
        return *font;
    }
    // Writes one line of text in a simple font. The current font of the document and the font
    // named by Tf are set separately and must agree: ShowText goes by the first, a viewer by the
    // second.
    void Show(CPDFFont& font, const char* text)
    {
        doc.m_pCurFont = &font;
        // Lowered before use, so the first line stands at 700 and the next at 680. Each BT resets
        // the text position, which makes the Td operands absolute.
        top -= 20;
        doc.WriteContent("BT /" + names[&font] + " 12 Tf 72 " + QByteArray::number(top) + " Td\n");
        doc.ShowText(reinterpret_cast<const std::uint8_t*>(text), static_cast<int>(std::strlen(text)), nullptr,
                     nullptr, 1);
        doc.WriteContent("ET\n");
    }
    // Closes the document, has qpdf check the file and returns its raw bytes for searching. Call
    // it once, after all text is shown. qpdf exits with a nonzero code for warnings as well as
    // errors, so either fails the test.
    QByteArray Finish()
    {
        EXPECT_TRUE(doc.Close());
        // Keeps a copy for a look by hand, as the temporary folder goes away with the fixture.
        // QFile::copy does not overwrite, so in a run with several documents the first one stays;
        // filter to one test to pick another.
        if (qEnvironmentVariableIsSet("QV_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("QV_KEEP_PDF"));
        const CRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        return ReadAll(path);
    }
    CRecordingReporter reporter;
    QTemporaryDir folder;
    QString path;
    CPDFDoc doc;
    std::map<CPDFFont*, QByteArray> names;
    int top = 720;
};

} // namespace

// One font is built for each permission value, so only fsType differs between cases. 0 and 8 are
// embedded silently; 2, 4 and 0x200 keep the font by name alone and give one warning that states
// the reason.
TEST(PDFFontTest, EmbeddingFollowsThePermissionTheFontDeclares)
{
    struct Case {
        int fsType;
        const char* message;   // null: embedded
    };
    const Case cases[] = {
        {0, nullptr},
        {0x0008, nullptr},
        {0x0002, "QV Test: Font was not embedded\r\nNo embedding allowed, as per license"},
        {0x0004, "QV Test: Font was not embedded\r\nRead-only embedding allowed, as per license, but not implemented"},
        {0x0200, "QV Test: Font was not embedded\r\nBitmap-only embedding allowed, as per license, but not implemented"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fsType);
        // A new fixture for each case gives each an empty message list and a first subset tag of
        // AAAAAA.
        CDocFixture f;
        const QString font = WriteFontFile(f.folder, QStringLiteral("test.ttf"), TestFont(c.fsType).Build());
        CPDFFont& simple = f.Add(Request(QStringLiteral("QV Test"), font));
        f.Show(simple, "AB");
        EXPECT_EQ(simple.GetPermission(), PdfFontPermission(c.fsType));
        const QByteArray pdf = f.Finish();
        if (!c.message) {
            EXPECT_TRUE(f.reporter.messages.empty());
            // The newline in the pattern pins the end of the name: the subset is called QVTest
            // after the requested face, not QVTest-Regular after the PostScript name.
            EXPECT_TRUE(pdf.contains("/BaseFont /AAAAAA+QVTest\n"));
            EXPECT_TRUE(pdf.contains("/FontName /AAAAAA+QVTest\n"));
            EXPECT_TRUE(pdf.contains("/FontFile3 "));
            EXPECT_TRUE(pdf.contains("/Subtype /OpenType"));
        } else {
            ASSERT_EQ(f.reporter.messages.size(), 1u);
            EXPECT_EQ(f.reporter.messages[0].text, QString::fromLatin1(c.message));
            // The type also carries button bits, so only the icon part is compared.
            EXPECT_EQ(f.reporter.messages[0].type & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(pdf.contains("/BaseFont /QVTest\n"));
            EXPECT_TRUE(pdf.contains("/FontName /QVTest\n"));
            // Without a digit the pattern covers FontFile, FontFile2 and FontFile3 together.
            EXPECT_FALSE(pdf.contains("/FontFile"));
        }
        // Per 1000 units of the em, descent negative, leading baseline to baseline.
        EXPECT_TRUE(pdf.contains("/Ascent 900\n/Descent -300\n/Leading 1200\n/MissingWidth 520\n")) << pdf.toStdString();
    }
}

// The font maps U+0141 and U+2660, which no single-byte code can reach by value, so LastChar is
// held at 255. Codes in the range that lack a glyph still get an entry.
TEST(PDFFontTest, CharactersPast255StopTheWidthsAt255)
{
    CDocFixture f;
    const QString font = WriteFontFile(f.folder, QStringLiteral("test.ttf"), TestFont(0).Build());
    CPDFFont& simple = f.Add(Request(QStringLiteral("QV Test"), font));
    EXPECT_EQ(simple.Lookup("FirstChar")->GetInt(), 65);
    EXPECT_EQ(simple.Lookup("LastChar")->GetInt(), 255);
    auto* widths = dynamic_cast<CPDFIntArray*>(simple.Lookup("Widths"));
    ASSERT_NE(widths, nullptr);
    // Both ends count: 255 - 65 + 1 = 191. The entry for a code is at code - FirstChar.
    ASSERT_EQ(widths->GetValues().size(), 191u);
    EXPECT_EQ(widths->GetValues()[0], 510);    // A, glyph 1
    EXPECT_EQ(widths->GetValues()[1], 520);    // B, glyph 2
    EXPECT_EQ(widths->GetValues()[2], 550);    // C, the composite
    EXPECT_EQ(widths->GetValues()[3], 500);    // D: the missing glyph's box
    // Widths of shown text at a size: per character, rounded on its own.
    int each[2] = {};
    // At size 10, A is 510 * 10 / 1000 = 5.1 and B is 5.2; both round to 5, and the text width is
    // their sum, 10.
    simple.GetCharWidths(each, 10, reinterpret_cast<const std::uint8_t*>("AB"), 2);
    EXPECT_EQ(each[0], 5);
    EXPECT_EQ(each[1], 5);
    EXPECT_EQ(simple.GetTextWidth(10, reinterpret_cast<const std::uint8_t*>("AB"), 2), 10);
    // A code without a width is measured with the missing width.
    EXPECT_EQ(simple.GetCodeWidth(0x10), 520);
    f.Finish();
}

// Opens the same file with FreeType directly and works out each width again, so the font code is
// measured against an independent reading. Needs a font installed that Times New Roman resolves
// to.
TEST(PDFFontTest, WidthsAreFreeTypesAdvancesThrough1252)
{
    CDocFixture f;
    // Set before the font is added, and with it the face takes the standard name Times-Roman.
    f.doc.m_bSubstituteFonts = true;
    const QString path = FileOf(QStringLiteral("Times New Roman"));
    ASSERT_FALSE(path.isEmpty());
    CPDFFont& font = f.Add(Request(QStringLiteral("Times New Roman"), path));
    EXPECT_EQ(font.GetStandardName(), QStringLiteral("Times-Roman"));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, QFile::encodeName(path).constData(), 0, &face), 0);
    const int first = font.Lookup("FirstChar")->GetInt();
    const int last = font.Lookup("LastChar")->GetInt();
    EXPECT_EQ(last, 255);
    const auto& widths = dynamic_cast<CPDFIntArray*>(font.Lookup("Widths"))->GetValues();
    // Fatal on purpose: the loop below indexes the widths by code - first.
    ASSERT_EQ(static_cast<int>(widths.size()), last - first + 1);
    for (int code = first; code <= last; ++code) {
        // Codes go through code page 1252 because 0x80 to 0x9F differ from Unicode: 0x80 is the
        // euro sign, U+20AC. A character the face lacks gives glyph 0, whose advance is then the
        // expected width.
        const FT_UInt glyph = FT_Get_Char_Index(face, Cp1252ToChar(static_cast<unsigned char>(code)));
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE returns the advance in font units, so no size has to be set on the
        // face.
        ASSERT_EQ(FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance), 0);
        // Adding half an em rounds to the nearest unit. With an em of 2048, an advance of 569 is
        // 277.8 and gives 278, where plain division would give 277.
        const long expected = (advance * 1000 + face->units_per_EM / 2) / face->units_per_EM;
        EXPECT_EQ(widths[static_cast<std::size_t>(code - first)], expected) << code;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    auto* descriptor = font.GetDescriptor();
    EXPECT_EQ(descriptor->Lookup("Ascent")->GetInt(), (os2->usWinAscent * 1000 + face->units_per_EM / 2) / face->units_per_EM);
    // Rounded first and negated after. With an em of 2048, a descent of 434 gives -212; negating
    // first would truncate toward zero and give -211.
    EXPECT_EQ(descriptor->Lookup("Descent")->GetInt(), -((os2->usWinDescent * 1000 + face->units_per_EM / 2) / face->units_per_EM));
    // The OS/2 pointer belongs to the face, so the descriptor checks come before this, and the
    // face is released before its library.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    f.Show(font, "Schiphol");
    const QByteArray pdf = f.Finish();
    // A standard face: never embedded, and the descriptor names what the
    // dictionary names.
    EXPECT_TRUE(pdf.contains("/Subtype /Type1\n/BaseFont /Times-Roman\n"));
    EXPECT_TRUE(pdf.contains("/FontName /Times-Roman\n"));
    EXPECT_TRUE(pdf.contains("/Encoding /WinAnsiEncoding\n"));
    EXPECT_FALSE(pdf.contains("/FontFile"));
}

// Three faces in one document, each taking its own route: bold italic Arial maps to a standard
// name, weight 600 has none and is embedded, and Symbol is standard but keeps its own encoding.
TEST(PDFFontTest, StandardFacesSymbolAndWeightsThatDoNotMap)
{
    CDocFixture f;
    f.doc.m_bSubstituteFonts = true;
    CPDFFont& boldItalic = f.Add(Request(QStringLiteral("Arial"), FileOf(QStringLiteral("Arial"), 700, true), 700, true));
    EXPECT_EQ(boldItalic.GetStandardName(), QStringLiteral("Helvetica-BoldOblique"));
    // 64 is the italic flag of a font descriptor; it is masked out because other flags may be set
    // beside it.
    EXPECT_EQ(boldItalic.GetDescriptor()->Lookup("Flags")->GetInt() & 64, 64);
    CPDFFont& semibold = f.Add(Request(QStringLiteral("Arial"), FileOf(QStringLiteral("Arial"), 600), 600));
    EXPECT_TRUE(semibold.GetStandardName().isEmpty());
    EXPECT_EQ(semibold.Lookup("Subtype")->GetBytes(), QByteArray("TrueType"));

    CPDFFontRequest symbol = Request(QStringLiteral("Symbol"), FileOf(QStringLiteral("Symbol")));
    symbol.m_bSymbol = true;
    ASSERT_FALSE(symbol.m_strPath.isEmpty());
    CPDFFont& suits = f.Add(symbol);
    EXPECT_EQ(suits.GetStandardName(), QStringLiteral("Symbol"));
    EXPECT_EQ(suits.Lookup("Encoding"), nullptr);
    // Exactly 4, the symbolic flag alone. A symbolic font goes with the missing Encoding entry
    // above: its codes are read through the font's built-in encoding.
    EXPECT_EQ(suits.GetDescriptor()->Lookup("Flags")->GetInt(), 4);
    CFontMatch match;
    match.m_strPath = symbol.m_strPath;
    // The metrics are opened with the symbol encoding so that codes 0xA7 to 0xAA find the suit
    // glyphs, as they do in the PDF font.
    match.m_bSymbolEncoding = true;
    const auto file = CFontFileMetrics::ForMatch(match);
    ASSERT_TRUE(file);
    for (const int code : {0xA7, 0xA8, 0xA9, 0xAA})
        EXPECT_EQ(suits.GetCodeWidth(static_cast<std::uint8_t>(code)),
                  ScaleFontUnits(file->CharAdvance(static_cast<char32_t>(code)), 1000, file->GetUnitsPerEm()));
    f.Show(suits, "\xA7\xA8\xA9\xAA");
    f.Show(boldItalic, "Board 1");
    f.Show(semibold, "Semi");
    const QByteArray pdf = f.Finish();
    EXPECT_TRUE(pdf.contains("/BaseFont /Symbol\n"));
    EXPECT_TRUE(pdf.contains("/FontName /Symbol\n"));
    EXPECT_TRUE(pdf.contains("/FontName /Helvetica-BoldOblique\n"));
    // Only the semibold face is embedded: a subset of its file.
    EXPECT_EQ(pdf.count("/FontFile3 "), 1);
    // The embedded subset carries the name of the face that Arial resolved to, so this check
    // expects Liberation Sans to be installed. The rest of the name is left open for a style
    // suffix.
    EXPECT_TRUE(QString::fromLatin1(pdf).contains(QRegularExpression(QStringLiteral("/BaseFont /AAAAAA\\+LiberationSans[^\\n]*\\n"))));
    EXPECT_TRUE(f.reporter.messages.empty());

    const CRun fonts = RunTool(QStringLiteral("pdffonts"), {f.path});
    const QString table = QString::fromUtf8(fonts.out);
    EXPECT_TRUE(table.contains(QRegularExpression(QStringLiteral("Symbol\\s+Type 1\\s+Symbol\\s+no"))))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QRegularExpression(QStringLiteral("Helvetica-BoldOblique\\s+Type 1\\s+WinAnsi\\s+no"))));
    // The two words after the encoding are the embedded and subset columns of pdffonts.
    EXPECT_TRUE(table.contains(QRegularExpression(QStringLiteral("AAAAAA\\+LiberationSans\\S*\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes"))));
    const CRun text = RunTool(QStringLiteral("pdftotext"), {f.path, QStringLiteral("-")});
    const QString shown = QString::fromUtf8(text.out);
    // Codes 0xA7 to 0xAA come back in order as club, diamond, heart and spade.
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2663\u2666\u2665\u2660"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Board 1")));
}

// The same face and path are added twice, once simple and once composite. Each shows different
// glyphs, and the single font program has to hold those of both.
TEST(PDFFontTest, CompositeTwinSharesOneSubsetWithItsSimpleFont)
{
    CDocFixture f;
    const QString font = WriteFontFile(f.folder, QStringLiteral("test.ttf"), TestFont(0).Build());
    CPDFFontRequest request = Request(QStringLiteral("QV Test"), font);
    CPDFFont& simple = f.Add(request);
    request.m_bComposite = true;
    CPDFFont& composite = f.Add(request);
    EXPECT_TRUE(composite.IsComposite());
    f.Show(simple, "A");
    f.doc.m_pCurFont = &composite;
    // F2 is the name of the second font added; Show is bypassed because it writes single-byte
    // codes. Height 500 stays clear of the line Show placed at 700.
    f.doc.WriteContent("BT /F2 12 Tf 72 500 Td\n");
    // Glyph 4 is shown twice for different characters. One glyph can have only one ToUnicode
    // entry, and the check further down expects the first character, U+1F0A1.
    const std::uint16_t glyphs[] = {3, 4, 4};
    const char32_t chars[] = {U'\u0141', U'\U0001F0A1', U'\u2660'};
    f.doc.ShowGlyphs(glyphs, chars, 3, nullptr, nullptr, 1);
    f.doc.WriteContent("ET\n");
    const QByteArray pdf = f.Finish();
    EXPECT_TRUE(f.reporter.messages.empty());

    // One program, referred to by both descriptors, tagged once.
    const QRegularExpression program(QStringLiteral("/FontFile3 (\\d+) 0 R"));
    QStringList numbers;
    for (const auto& m : program.globalMatch(QString::fromLatin1(pdf)))
        numbers << m.captured(1);
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_EQ(numbers[0], numbers[1]);
    EXPECT_EQ(pdf.count("/BaseFont /AAAAAA+QVTest\n"), 3);   // simple, Type0 and its CIDFont
    // A second subset in the document would be tagged AAAAAB.
    EXPECT_FALSE(pdf.contains("AAAAAB"));
    EXPECT_TRUE(pdf.contains("/Subtype /Type0\n"));
    EXPECT_TRUE(pdf.contains("/Encoding /Identity-H\n"));
    EXPECT_TRUE(pdf.contains("/Subtype /CIDFontType2\n"));
    EXPECT_TRUE(pdf.contains("/CIDToGIDMap /Identity\n"));
    // The width array starts at glyph 3 and lists 530 and 540; glyph 4 has one entry although it
    // was shown twice.
    EXPECT_TRUE(pdf.contains("[3 [530 540]]")) << pdf.toStdString();

    // The subset holds glyph 0, A, the composite's glyphs, not B.
    const CRun data = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-object=") + numbers[0],
                                                  QStringLiteral("--filtered-stream-data"), f.path});
    CFontFile subset;
    ASSERT_TRUE(subset.LoadData(data.out, QStringLiteral("subset")));
    // Still six: unused glyphs are emptied, not removed, so glyph numbers stay valid. Identity-H
    // text and the identity CIDToGIDMap depend on that.
    EXPECT_EQ(subset.GetGlyphCount(), 6);
    const CFontFile::CDirEntry* loca = subset.FindTable(FontTag("loca"), true);
    // Six glyphs need seven offsets, the last one marking the end; at two bytes each that is 14.
    ASSERT_GE(loca->m_nLength, 14u);
    std::vector<int> lengths;
    // The short loca format stores big-endian offsets divided by two, so the length of a glyph is
    // twice the difference between its entry and the next. Entries 5 and 12 would mean 14 bytes;
    // equal entries mean an empty glyph.
    for (int g = 0; g < 6; ++g)
        lengths.push_back(2 * ((loca->m_pData[2 * g + 2] << 8 | loca->m_pData[2 * g + 3])
                               - (loca->m_pData[2 * g] << 8 | loca->m_pData[2 * g + 1])));
    EXPECT_GT(lengths[0], 0);
    EXPECT_GT(lengths[1], 0);    // A
    EXPECT_EQ(lengths[2], 0);    // B, never shown
    EXPECT_GT(lengths[3], 0);    // the composite font's glyphs
    EXPECT_GT(lengths[4], 0);
    EXPECT_EQ(lengths[5], 0);    // C, never shown

    // The ToUnicode map: a surrogate pair past the BMP.
    const QString unpacked = f.folder.filePath(QStringLiteral("qdf.pdf"));
    // The QDF form leaves streams uncompressed, so the ToUnicode map can be searched as text.
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), f.path,
                                          unpacked}).exitCode, 0);
    const QByteArray qdf = ReadAll(unpacked);
    EXPECT_TRUE(qdf.contains("<0003> <0141>\n"));
    // U+1F0A1 less 0x10000 is 0xF0A1. Its upper ten bits, 0x3C, give D83C, and its lower ten,
    // 0xA1, give DCA1.
    EXPECT_TRUE(qdf.contains("<0004> <D83CDCA1>\n")) << qdf.toStdString();

    const CRun fonts = RunTool(QStringLiteral("pdffonts"), {f.path});
    EXPECT_TRUE(QString::fromUtf8(fonts.out).contains(QRegularExpression(QStringLiteral("AAAAAA\\+QVTest\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))))
        << fonts.out.toStdString();
    const CRun text = RunTool(QStringLiteral("pdftotext"), {f.path, QStringLiteral("-")});
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("\u0141\U0001F0A1"))) << text.out.toStdString();
}

// The document's own switches, tried on a font that permits embedding. Leaving the program out by
// choice is not a failure, so no case may warn.
TEST(PDFFontTest, DocumentChoicesForEmbeddingAndSubsetting)
{
    struct Case {
        bool embed;
        bool subset;
        bool trueType;
        const char* baseFont;
        const char* program;   // null: none
    };
    const Case cases[] = {
        {true, true, false, "/BaseFont /AAAAAA+QVTest\n", "/FontFile3 "},
        {true, true, true, "/BaseFont /AAAAAA+QVTest\n", "/FontFile2 "},
        {true, false, false, "/BaseFont /QVTest\n", "/FontFile3 "},
        {false, true, false, "/BaseFont /QVTest\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "none");
        CDocFixture f;
        // Set before the font is added, so that the choices are in place for everything the font
        // does.
        f.doc.m_bEmbedFonts = c.embed;
        f.doc.m_bSubsetFonts = c.subset;
        f.doc.m_bOpenTypeAsTrueType = c.trueType;
        const QString font = WriteFontFile(f.folder, QStringLiteral("test.ttf"), TestFont(0).Build());
        f.Show(f.Add(Request(QStringLiteral("QV Test"), font)), "AB");
        const QByteArray pdf = f.Finish();
        EXPECT_TRUE(pdf.contains(c.baseFont));
        EXPECT_TRUE(pdf.contains("/FontDescriptor "));
        if (c.program)
            EXPECT_TRUE(pdf.contains(c.program));
        else
            EXPECT_FALSE(pdf.contains("/FontFile"));
        // Length1 belongs to the FontFile2 form of the program, so it appears in the TrueType case
        // only.
        EXPECT_EQ(pdf.contains("/Length1 "), c.embed && c.trueType);
        EXPECT_TRUE(f.reporter.messages.empty());
    }

    // A post table the subsetter cannot rebuild: the whole font goes in,
    // untagged, without a warning.
    CDocFixture f;
    auto builder = TestFont(0);
    builder.Set("post", PostTable(0x00025000));
    const QString font = WriteFontFile(f.folder, QStringLiteral("post25.ttf"), builder.Build());
    f.Show(f.Add(Request(QStringLiteral("QV Test"), font)), "A");
    const QByteArray pdf = f.Finish();
    EXPECT_TRUE(pdf.contains("/BaseFont /QVTest\n"));
    EXPECT_TRUE(pdf.contains("/FontFile3 "));
    EXPECT_TRUE(f.reporter.messages.empty());
}

// A simple font can be left to a viewer by name, but composite text consists of glyph numbers that
// mean something only with their own font file. So the locked face keeps its name for simple text,
// and the composite font embeds another face.
TEST(PDFFontTest, AFaceThatMayNotBeEmbeddedShowsOtherTextInDejaVuSans)
{
    CDocFixture f;
    const QString font = WriteFontFile(f.folder, QStringLiteral("locked.ttf"), TestFont(0x0002).Build());
    CPDFFontRequest request = Request(QStringLiteral("QV Test"), font);
    CPDFFont& simple = f.Add(request);
    request.m_bComposite = true;
    CPDFFont& composite = f.Add(request);
    // The composite font draws from DejaVu Sans: its own glyph of the character.
    const auto dejaVu = CFontFileMetrics::ForMatch(ResolveFontFace(QStringLiteral("DejaVu Sans"), 400, false));
    ASSERT_TRUE(dejaVu);
    // Glyph 3 is a number in the locked file. MapGlyph looks the character up in the replacement
    // instead, and ShowGlyphs below must be given the mapped number.
    const std::uint16_t glyph = composite.MapGlyph(3, U'\u0141');
    EXPECT_EQ(glyph, dejaVu->GlyphIndex(U'\u0141'));
    EXPECT_EQ(composite.GetGlyphWidth(glyph),
              ScaleFontUnits(dejaVu->GlyphAdvance(glyph), 1000, dejaVu->GetUnitsPerEm()));
    f.Show(simple, "AB");
    f.doc.m_pCurFont = &composite;
    f.doc.WriteContent("BT /F2 12 Tf 72 500 Td\n");
    const std::uint16_t glyphs[] = {glyph};
    const char32_t chars[] = {U'\u0141'};
    f.doc.ShowGlyphs(glyphs, chars, 1, nullptr, nullptr, 1);
    f.doc.WriteContent("ET\n");
    f.Finish();
    // One warning for the face, however many of its fonts there are.
    ASSERT_EQ(f.reporter.messages.size(), 1u);
    EXPECT_TRUE(f.reporter.messages[0].text.endsWith(QStringLiteral("No embedding allowed, as per license")));
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {f.path}).out);
    // The leading newline ties the name to the start of a row, so a name with a subset prefix
    // cannot match.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\nQVTest\\s+TrueType\\s+WinAnsi\\s+no"))))
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\nAAAAAA\\+DejaVuSans\\S*\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))))
        << fonts.toStdString();
    const CRun text = RunTool(QStringLiteral("pdftotext"), {f.path, QStringLiteral("-")});
    const QString shown = QString::fromUtf8(text.out);
    EXPECT_TRUE(shown.contains(QStringLiteral("AB")) && shown.contains(QStringLiteral("\u0141"))) << text.out.toStdString();
}

TEST(PDFFontTest, SubsettingByGlyphsKeepsComponentsAndRefusesStrangers)
{
    CFontFile font;
    ASSERT_TRUE(font.LoadData(TestFont(0).Build(), QStringLiteral("QV Test")));
    const std::uint16_t glyphs[] = {5};
    font.SubsetGlyphs(glyphs);
    const auto& used = font.GetGlyphsUsed();
    ASSERT_EQ(used.size(), 6u);
    // Glyph 0 is kept without being asked for, 1 and 2 come in as components of the composite, and
    // 5 is the one requested; 3 and 4 are dropped.
    EXPECT_EQ(std::vector<int>(used.begin(), used.end()), (std::vector<int>{1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(font.GetGlyphCount(), 6);

    CFontFile other;
    ASSERT_TRUE(other.LoadData(TestFont(0).Build(), QStringLiteral("QV Test")));
    // Valid glyphs are 0 to 5, so 6 is the first one past the end.
    const std::uint16_t stranger[] = {6};
    try {
        other.SubsetGlyphs(stranger);
        ADD_FAILURE() << "a glyph past the font was kept";
    } catch (const CPDFException& e) {
        EXPECT_EQ(e.m_nCode, PDFERR_FONT_EMBED);
    }
}

TEST(PDFFontTest, AFaceWithoutTrueTypeOutlinesShowsOtherTextInDejaVuSans)
{
    CDocFixture f;
    const QString installed = FileOf(QStringLiteral("Nimbus Roman"));
    ASSERT_TRUE(installed.endsWith(QStringLiteral(".otf"))) << installed.toStdString();   // CFF outlines
    // A copy whose OS/2 allows embedding: only its outlines stand in the way.
    QByteArray bytes = ReadAll(installed);
    // OTTO marks an OpenType file with CFF outlines.
    ASSERT_TRUE(bytes.startsWith("OTTO"));
    const int tables = ReadU16At(bytes, 4);
    // The table directory starts at byte 12 with 16 bytes per record, and a record holds its
    // table's offset at byte 8. fsType is at byte 8 of OS/2, so writing 0 there lifts any
    // embedding limit and leaves the outlines as the only obstacle.
    for (int i = 0; i < tables; ++i) {
        if (bytes.mid(12 + 16 * i, 4) == "OS/2")
            PatchU16(bytes, ReadU32At(bytes, 12 + 16 * i + 8) + 8, 0);
    }
    const QString nimbus = WriteFontFile(f.folder, QStringLiteral("nimbus.otf"), bytes);
    CPDFFontRequest request = Request(QStringLiteral("Nimbus Roman"), nimbus);
    CPDFFont& simple = f.Add(request);
    request.m_bComposite = true;
    CPDFFont& composite = f.Add(request);
    const std::uint16_t glyph = composite.MapGlyph(1, U'\u0141');
    f.Show(simple, "AB");
    f.doc.m_pCurFont = &composite;
    f.doc.WriteContent("BT /F2 12 Tf 72 500 Td\n");
    const std::uint16_t glyphs[] = {glyph};
    const char32_t chars[] = {U'\u0141'};
    f.doc.ShowGlyphs(glyphs, chars, 1, nullptr, nullptr, 1);
    f.doc.WriteContent("ET\n");
    f.Finish();
    // The simple font goes in without its program, with one warning.
    ASSERT_EQ(f.reporter.messages.size(), 1u);
    // The ending differs from the licence messages, which shows that the permission check was
    // passed.
    EXPECT_TRUE(f.reporter.messages[0].text.endsWith(QStringLiteral("Embedding attempt failed")))
        << f.reporter.messages[0].text.toStdString();
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {f.path}).out);
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\nNimbusRoman\\S*\\s+TrueType\\s+WinAnsi\\s+no"))))
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\nAAAAAA\\+DejaVuSans\\S*\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))))
        << fonts.toStdString();
    const QString shown = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {f.path, QStringLiteral("-")}).out);
    EXPECT_TRUE(shown.contains(QStringLiteral("AB")) && shown.contains(QStringLiteral("\u0141"))) << shown.toStdString();
}

TEST(PDFFontTest, LongCompositeRunsExtractAsWritten)
{
    CDocFixture f;
    CFontMatch match = ResolveFontFace(QStringLiteral("DejaVu Sans"), 400, false);
    const auto file = CFontFileMetrics::ForMatch(match);
    ASSERT_TRUE(file);
    CPDFFontRequest request = Request(QStringLiteral("DejaVu Sans"), match.m_strPath);
    request.m_bComposite = true;
    CPDFFont& composite = f.Add(request);
    // 250 Cyrillic letters: several ToUnicode blocks and W runs with gaps.
    QString expected;
    std::vector<std::uint16_t> glyphs;
    std::vector<char32_t> chars;
    // Runs from U+0410 to U+0509. Characters the face lacks, combining marks and signs are
    // skipped, which leaves gaps in the run. The string, glyph and character lists grow together,
    // so one index means the same letter in all three.
    for (char32_t ch = 0x410; ch < 0x410 + 250; ++ch) {
        if (!file->Covers(ch) || QChar::category(ch) == QChar::Mark_NonSpacing || !QChar::isLetter(ch))
            continue;
        expected += QChar(static_cast<char16_t>(ch));
        glyphs.push_back(file->GlyphIndex(ch));
        chars.push_back(ch);
    }
    // A ToUnicode block holds at most 100 entries, so more than 150 glyphs are sure to need a
    // second one.
    ASSERT_GT(glyphs.size(), 150u);
    f.doc.m_pCurFont = &composite;
    // At 2 points even 250 letters of a full em take about 500 points, so the run fits on one line
    // and can be compared as one unbroken string.
    f.doc.WriteContent("BT /F1 2 Tf 20 500 Td\n");
    f.doc.ShowGlyphs(glyphs.data(), chars.data(), static_cast<int>(glyphs.size()), nullptr, nullptr, 1);
    f.doc.WriteContent("ET\n");
    f.Finish();
    const QString shown = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {f.path, QStringLiteral("-")}).out);
    EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
}
