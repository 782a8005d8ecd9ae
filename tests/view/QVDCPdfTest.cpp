// The PDF side of the output facade against a fake document that records
// what it is asked: exact operators, locale-free numbers, the composite
// font for text outside Windows-1252, and a page that qpdf accepts.

#include "FixtureFonts.h"
#include "TestSupport.h"

#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFont.h"
#include "platform/CodePage.h"
#include "view/QVDC.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fonts get the widths of the file the request names, in thousandths of
// the em, as the PDF writer will take them from the same file.
class CFakePdfDoc : public CPDFDoc
{
public:
    // Chunks are joined with nothing between them, so the tests compare the exact bytes, newlines
    // included. Clearing content between steps leaves just the operators of the next step.
    void WriteContent(QByteArrayView text) override { content += text; }
    // Each call adds one entry to requests and one to fonts, so requests[i] describes the font
    // named F(i+1). When no metrics can be had for the file, the font is still added, which keeps
    // the two lists in step.
    QString AddFont(const CPDFFontRequest& request) override
    {
        requests.push_back(request);
        auto font = std::make_unique<CPDFFont>(*this);
        font->m_bComposite = request.m_bComposite;
        CFontMatch match;
        match.m_strPath = request.m_strPath;
        match.m_nIndex = request.m_nIndex;
        match.m_bSymbolEncoding = request.m_bSymbol;
        if (auto file = CFontFileMetrics::ForMatch(match)) {
            for (int code = 32; code < 256; ++code) {
                // A symbol font takes the code as the character itself; other fonts go through
                // Windows-1252, where for example code 0x80 is the euro sign U+20AC.
                const char16_t ch = request.m_bSymbol ? static_cast<char16_t>(code) : Cp1252ToChar(static_cast<unsigned char>(code));
                // Scales from the file's own units to 1000 per em: an advance of 1479 in an em of
                // 2048 comes to about 722.
                font->m_widths[static_cast<std::size_t>(code)] =
                    static_cast<std::uint16_t>(ScaleFontUnits(file->CharAdvance(ch), 1000, file->GetUnitsPerEm()));
            }
        }
        fonts.push_back(std::move(font));
        // The size is taken after the push, so names count from 1.
        return QStringLiteral("F%1").arg(fonts.size());
    }
    CPDFFont* FindFont(const QString& name) override
    {
        // Undoes the naming in AddFont: "F2" gives index 1. A name without a number after its
        // first letter converts to 0, becomes -1 and throws.
        const int index = name.mid(1).toInt() - 1;
        if (index < 0 || index >= static_cast<int>(fonts.size()))
            ThrowPDFException(PDFERR_CREATE, name);
        // The vector keeps ownership. The pointer stays good when more fonts are added, because
        // growing moves the unique_ptrs and not the fonts.
        return fonts[static_cast<std::size_t>(index)].get();
    }
    void AddImage(const QString& name, const QImage&) override { images.append(name); }

    QByteArray content;
    std::vector<CPDFFontRequest> requests;
    std::vector<std::unique_ptr<CPDFFont>> fonts;
    QStringList images;
};

// The height is in tenths of a point, so pixels are tenths x dpi / 720: 120 at 600 dpi is an em of
// 100. A failed Init marks the test as failed but still returns the face.
std::shared_ptr<CFontFace> Face(const QString& family, int tenths, int dpi, bool underline = false)
{
    CLogFont lf;
    lf.m_strFace = family;
    lf.m_nHeight = tenths;
    lf.m_bUnderline = underline;
    auto face = std::make_shared<CFontFace>();
    EXPECT_TRUE(face->Init(lf, dpi));
    return face;
}

// The device context holds the address of doc, so doc is declared first: members are destroyed in
// reverse order and the document outlives dc.
struct CPdfPage
{
    CPdfPage()
    {
        dc = CQVDC::ForMeasuring(600, 600);
        // The page height in device pixels, 11 inches at 600 dpi. PDF's y axis points up, so
        // device y comes out as 6600 - y in the expected operators.
        dc->AttachPdf(&doc, 6600);
        dc->BeginPdfPage();
        // Drops what the page start wrote, so that a test sees its own operators alone.
        doc.content.clear();
    }
    CFakePdfDoc doc;
    std::unique_ptr<CQVDC> dc;
};

} // namespace

TEST(QVDCPdfTest, PageStartScalesToPoints)
{
    CFakePdfDoc doc;
    auto dc = CQVDC::ForMeasuring(600, 600);
    dc->AttachPdf(&doc, 6600);
    dc->BeginPdfPage();
    // 72 points over 600 pixels per inch is 0.12 points per pixel.
    EXPECT_EQ(doc.content, QByteArray("0.12 0 0 0.12 0 0 cm\n"));
    EXPECT_EQ(dc->GetPageCount(), 1);
}

TEST(QVDCPdfTest, ColoursWidthsAndPathsOnlyWhenTheyChange)
{
    CScopedCommaLocale comma;   // numbers never follow the C library's locale
    CPdfPage page;
    CQVDC& dc = *page.dc;
    dc.FillSolidRect(CRect{0, 0, 100, 50}, MakeRGB(128, 0, 255));
    dc.FillSolidRect(CRect{0, 100, 10, 110}, MakeRGB(128, 0, 255));
    // 128 / 255 is 0.50196, written to three significant digits. The second fill has the same
    // colour, so no second rg appears. Rectangles start at their flipped top edge and have a
    // negative height.
    EXPECT_EQ(page.doc.content, QByteArray("0.502 0 1 rg\n0 6600 100 -50 re f\n0 6500 10 -10 re f\n"));

    page.doc.content.clear();
    dc.SelectPen(CPen{false, 0, 0});
    dc.MoveTo(10, 10);
    dc.LineTo(20, 10);
    dc.LineTo(20, 30);
    // Ends the path. Both segments share one m and one s, and the pen width comes after the last
    // point, just before the stroke.
    dc.FlushPdfPath();
    // A zero-width pen writes "1 w"; the path is stroked with "s".
    EXPECT_EQ(page.doc.content, QByteArray("10 6590 m\n20 6590 l\n20 6570 l\n1 w\ns\n"));

    page.doc.content.clear();
    dc.SelectPen(CPen{false, 1000, MakeRGB(255, 0, 0)});
    dc.SelectBrush(CBrush{true, 0});
    dc.Rectangle(CRect{0, 0, 10, 10});
    EXPECT_EQ(page.doc.content, QByteArray("1000 w\n1 0 0 RG\n0 6600 10 -10 re s\n"));

    page.doc.content.clear();
    const int level = dc.SaveDC();
    // The level was never saved. The attempt must throw without writing a Q, since the content
    // below holds a single q and Q pair.
    EXPECT_THROW(dc.RestoreDC(level + 1), CPDFException);
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(page.doc.content, QByteArray("q\nQ\n"));
}

TEST(QVDCPdfTest, PdfNumbersNeverUseExponents)
{
    struct Case { double value; int significant; const char* text; };
    // PDF has no exponent notation. Plain %g formatting at three digits would turn 1000 into 1e+03
    // and 0.00001234 into 1.23e-05. Whole digits are kept even beyond the count asked for, as in
    // 123457.
    const Case cases[] = {
        {1000, 3, "1000"}, {0.12, 4, "0.12"}, {128 / 255.0, 3, "0.502"}, {1, 3, "1"}, {0, 3, "0"},
        {0.00001234, 3, "0.0000123"}, {-2.5, 3, "-2.5"}, {123456.7, 3, "123457"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPdfReal(c.value, c.significant), QByteArray(c.text)) << c.value;
}

TEST(QVDCPdfTest, TextAtTheEmInDevicePixels)
{
    CPdfPage page;
    CQVDC& dc = *page.dc;
    // 9 pt superscript-sized text: em = round(63 x 600 / 720) = 53 pixels,
    // not a size rounded through whole points.
    dc.SelectFont(Face(QStringLiteral("Times New Roman"), 63, 600));
    dc.TextOut(100, 200, u"Hi");
    const int ascent = dc.GetFont()->GetTextMetrics().tmAscent;
    // With the default alignment y is the top of the text, so the baseline lies one ascent lower
    // before the flip.
    const QByteArray expected = "BT /F1 53 Tf\n100 " + QByteArray::number(6600 - (200 + ascent)) + " Td\n(Hi)Tj\nET\n";
    EXPECT_EQ(page.doc.content, expected);
    ASSERT_EQ(page.doc.requests.size(), 1u);
    EXPECT_EQ(page.doc.requests[0].m_strFaceName, QStringLiteral("Times New Roman"));
    EXPECT_FALSE(page.doc.requests[0].m_bComposite);
    EXPECT_EQ(page.doc.fonts[0]->GetUsed()[u'H'], 1);

    // Under one device pixel there is no text at all (no division by 0).
    page.doc.content.clear();
    // 1 x 96 / 720 is about 0.13 pixels, which rounds to an em of 0.
    dc.SelectFont(Face(QStringLiteral("Times New Roman"), 1, 96));
    dc.TextOut(0, 0, u"tiny");
    EXPECT_EQ(page.doc.content.indexOf("Tf"), -1);

    // Explicit advances that differ from the font's widths become TJ adjustments.
    page.doc.content.clear();
    dc.SelectFont(Face(QStringLiteral("Times New Roman"), 120, 600));
    // A gets 3 pixels more than its own width. In an em of 100 pixels that is 30 thousandths, and
    // TJ subtracts its numbers, so widening shows as -30.
    const int wide[2] = {dc.GetFont()->GetCharWidth(u'A') + 3, dc.GetFont()->GetCharWidth(u'B')};
    dc.SetTextAlign(TA_BASELINE);
    dc.ExtTextOut(0, 1000, u"AB", wide);
    EXPECT_TRUE(page.doc.content.contains("[(A)-30(B)]TJ\n")) << page.doc.content.toStdString();
}

TEST(QVDCPdfTest, UnderlineWithoutOutlineMetricsIsOneUnit)
{
    FixtureFonts();
    CPdfPage page;
    CQVDC& dc = *page.dc;
    dc.SetTextAlign(TA_BASELINE);
    dc.SelectFont(Face(QStringLiteral("GillSans Bridge"), 120, 600, true));
    dc.TextOut(10, 1000, u"[A");
    const int width = dc.GetFont()->GetCharWidth(u'[') + dc.GetFont()->GetCharWidth(u'A');
    // Underline 1 unit thick, 1 unit below the baseline plus half a unit.
    const QByteArray underline = "1 w\n10 " + QByteArray::number(6600 - 1001) + " m\n"
        + QByteArray::number(10 + width) + ' ' + QByteArray::number(6600 - 1001) + " l\ns\n";
    EXPECT_TRUE(page.doc.content.endsWith("ET\n" + underline)) << page.doc.content.toStdString();
}

TEST(QVDCPdfTest, TextOutsideWindows1252UsesTheCompositeFont)
{
    CPdfPage page;
    CQVDC& dc = *page.dc;
    dc.SetTextAlign(TA_BASELINE);
    auto face = Face(QStringLiteral("Times New Roman"), 120, 600);
    dc.SelectFont(face);
    // Splits into three runs: Ł, then "ód", which Windows-1252 can hold, then ź. Fonts are
    // numbered by first use, so here the composite font is F1.
    dc.TextOut(0, 1000, u"Łódź");
    const QByteArray& c = page.doc.content;
    ASSERT_EQ(page.doc.requests.size(), 2u);
    EXPECT_TRUE(page.doc.requests[0].m_bComposite);
    EXPECT_FALSE(page.doc.requests[1].m_bComposite);
    EXPECT_EQ(page.doc.requests[0].m_strPath, page.doc.requests[1].m_strPath);   // the same file
    // The composite font's strings hold glyph indices, not characters, each as four upper-case hex
    // digits: glyph 0x1A3 is 01A3.
    auto hex = [&](char16_t ch) {
        return QByteArray::number(face->GlyphIndex(ch), 16).toUpper().rightJustified(4, '0');
    };
    // Td appears once, because each Tj leaves the position where the next run begins. The literal
    // is broken after \xF3 since the d that follows is a hex digit and would be read as part of
    // the escape.
    const QByteArray expected = "BT /F1 100 Tf\n0 5600 Td\n<" + hex(u'Ł') + ">Tj\n/F2 100 Tf\n(\xF3" "d)Tj\n/F1 100 Tf\n<"
        + hex(u'ź') + ">Tj\nET\n";
    EXPECT_EQ(c, expected);
    EXPECT_EQ(c.indexOf('?'), -1);
    const auto& glyphs = page.doc.fonts[0]->GetGlyphsUsed();
    EXPECT_EQ(glyphs.at(face->GlyphIndex(u'Ł')), U"Ł");
    EXPECT_EQ(glyphs.at(face->GlyphIndex(u'ź')), U"ź");
}

// Each text goes out in the font of the face selected for it, however the
// faces alternate and whatever became of the faces before.
TEST(QVDCPdfTest, TextFollowsTheFaceSelected)
{
    CPdfPage page;
    CQVDC& dc = *page.dc;
    dc.SetTextAlign(TA_BASELINE);
    auto times = Face(QStringLiteral("Times New Roman"), 120, 600);
    auto arial = Face(QStringLiteral("Arial"), 120, 600);
    struct Case {
        std::shared_ptr<CFontFace> face;
        const char16_t* text;
        const char* shown;      // the operators between BT and ET
    };
    const Case cases[] = {
        {times, u"A", "/F1 100 Tf\n0 5600 Td\n(A)Tj\n"},
        {arial, u"B", "/F2 100 Tf\n0 5600 Td\n(B)Tj\n"},
        {times, u"C", "/F1 100 Tf\n0 5600 Td\n(C)Tj\n"},
        // Another face of the same file and size shares its font.
        {Face(QStringLiteral("Times New Roman"), 120, 600), u"D", "/F1 100 Tf\n0 5600 Td\n(D)Tj\n"},
        {Face(QStringLiteral("Arial"), 120, 600), u"E", "/F2 100 Tf\n0 5600 Td\n(E)Tj\n"},
    };
    for (const Case& c : cases) {
        page.doc.content.clear();
        dc.SelectFont(c.face);
        dc.TextOut(0, 1000, c.text);
        EXPECT_EQ(page.doc.content, "BT " + QByteArray(c.shown) + "ET\n") << c.shown;
    }
    // Faces gone and made anew, one at a time: the font follows the new face.
    for (int i = 0; i < 40; ++i) {
        const bool even = i % 2 == 0;
        page.doc.content.clear();
        // The test keeps no reference to this face, so a later one may be created at the same
        // address. A font remembered by address alone could then be the wrong one, and alternating
        // the families would show it.
        dc.SelectFont(Face(even ? QStringLiteral("Arial") : QStringLiteral("Times New Roman"), 120, 600));
        dc.TextOut(0, 1000, u"x");
        EXPECT_EQ(page.doc.content, QByteArray(even ? "BT /F2" : "BT /F1") + " 100 Tf\n0 5600 Td\n(x)Tj\nET\n") << i;
    }
    EXPECT_EQ(page.doc.requests.size(), 2u);   // each font made once
}

TEST(QVDCPdfTest, AWrappedPagePassesQpdf)
{
    CPdfPage page;
    CQVDC& dc = *page.dc;
    dc.BeginPdfPage();   // the page's scale to points stays in the content
    dc.FillSolidRect(CRect{600, 600, 1200, 900}, MakeRGB(0, 128, 0));
    dc.SelectFont(Face(QStringLiteral("Arial"), 110, 600));
    dc.SetTextColor(MakeRGB(255, 0, 0));
    // The text starts with Windows-1252 characters, so F1 is the simple font and F2 the composite
    // one, the reverse of the Łódź test. The page's resources below depend on this order.
    // Parentheses also delimit PDF strings, so "(1)" must survive that.
    dc.TextOut(600, 1200, u"Schiphol (1) Łódź");
    dc.SelectPen(CPen{false, 3, 0});
    dc.MoveTo(600, 1500);
    dc.LineTo(3000, 1500);
    dc.FlushPdfPath();
    const int level = dc.SaveDC();
    dc.RestoreDC(level);

    // A minimal file around the content: the fonts as a standard and a
    // composite font, the content as one stream.
    const QByteArray content = page.doc.content;
    QByteArray pdf = "%PDF-1.6\n";
    std::vector<qsizetype> offsets;
    // Objects are numbered by the order of the calls, and references such as "5 0 R" rely on it:
    // adding or moving a call means renumbering them. The offset is noted before the object is
    // appended, as the xref table needs its first byte.
    auto object = [&](const QByteArray& body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    object("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 6 0 R /F2 5 0 R >> >> >>");
    // The length counts the content alone, without the newline before endstream.
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    object("<< /Type /Font /Subtype /Type0 /BaseFont /LiberationSans /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LiberationSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>");
    object("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 700 /StemV 80 >>");
    const qsizetype xref = pdf.size();
    // One more than the objects, for entry 0, the head of the free list. Every entry must be
    // exactly 20 bytes, hence the zero padding and the space before each newline.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.pdf"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    // Closing flushes the file before another process reads it.
    out.close();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Also fails when qpdf cannot be started, so the test needs it on the path, and pdftotext
    // likewise.
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    // qpdf exits with 3 for mere warnings, so 0 rules those out as well.
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString() << qpdf.readAllStandardError().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // Checks just the part shown in the simple font: the composite font written above has no
    // ToUnicode map to turn its glyphs back into letters.
    EXPECT_TRUE(shown.contains(QStringLiteral("Schiphol (1)"))) << shown.toStdString();
}
