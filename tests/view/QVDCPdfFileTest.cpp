// Whole PDF files drawn through the output facade into the real document
// writer, checked by qpdf and poppler: standard faces unembedded, embedded
// subsets of the files layout measured, composite fonts for text outside
// Windows-1252, the suits through the Symbol face, an image, and pages
// that render.

#include "TestSupport.h"

#include "pdf/PDFDoc.h"
#include "pdf/PDFFont.h"
#include "view/QVDC.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct CToolRun {
    int exitCode = -1;
    QString out;
};

CToolRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError())};
}

std::shared_ptr<CFontFace> Face(const QString& family, int tenths, int weight = 400, bool italic = false)
{
    CLogFont lf;
    lf.m_strFace = family;
    lf.m_nHeight = tenths;
    lf.m_nWeight = weight;
    lf.m_bItalic = italic;
    auto face = std::make_shared<CFontFace>();
    EXPECT_TRUE(face->Init(lf, 600));
    return face;
}

struct CChoices {
    bool embed = true;
    bool subset = true;
    bool substitute = true;
    bool openTypeAsTrueType = false;
};

// Every kind of text, a line and a logo, in 600 dpi device pixels.
void DrawSampleContent(CQVDC& dc)
{
    dc.SetTextAlign(TA_BASELINE);
    dc.SelectFont(Face(QStringLiteral("Times New Roman"), 140));
    dc.TextOut(600, 700, u"Board 1 Schiphol (Dealer North)");
    dc.TextOut(600, 900, u"Łódź Ελλάδα");
    dc.SelectFont(Face(QStringLiteral("Arial"), 120, 700));
    dc.TextOut(600, 1100, u"North ÅØæø");
    dc.SelectFont(Face(QStringLiteral("Courier New"), 100));
    dc.TextOut(600, 1300, u"3NT by South");
    dc.SelectFont(Face(QStringLiteral("DejaVu Sans"), 120));
    dc.TextOut(600, 1500, u"Contract 4\u2660 Kraków");
    dc.SelectFont(Face(QStringLiteral("Symbol"), 120));
    dc.TextOut(600, 1700, u"\u00AA\u00A9\u00A8\u00A7");
    dc.SelectPen(CPen{false, 4, 0});
    dc.MoveTo(600, 1800);
    dc.LineTo(4000, 1800);
    dc.FlushPdfPath();
    QImage logo(64, 32, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            logo.setPixel(x, y, qRgba(0, 0, 160, 255));
    dc.DrawImage(QStringLiteral("/logos/club.png"), logo, CRect{600, 2000, 1240, 2320});
    dc.FlushPdfPath();
}

// A letter page at 600 dpi with what draw puts on it.
void DrawPdfPage(const QString& path, const CChoices& choices, const std::function<void(CQVDC&)>& draw)
{
    CPDFDoc doc;
    doc.m_bEmbedFonts = choices.embed;
    doc.m_bSubsetFonts = choices.subset;
    doc.m_bSubstituteFonts = choices.substitute;
    doc.m_bOpenTypeAsTrueType = choices.openTypeAsTrueType;
    doc.Open(path, 8.5, 11);
    doc.SetInfo("Creator", QStringLiteral("Quorvel Version 6.0"));
    doc.SetInfo("Producer", QStringLiteral("Quorvel Version 6.0"));
    {
        auto dc = CQVDC::ForMeasuring(600, 600);
        dc->AttachPdf(&doc, 6600);
        doc.NewPage();
        dc->BeginPdfPage();
        draw(*dc);
    }
    ASSERT_TRUE(doc.Close());
}

// A letter page at 600 dpi with the sample content.
void DrawSamplePage(const QString& path, const CChoices& choices)
{
    DrawPdfPage(path, choices, DrawSampleContent);
}

// The share of one mask's ink that has ink of the other within one pixel.
double InkAgreement(const QImage& a, const QImage& b)
{
    auto ink = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    long total = 0;
    long matched = 0;
    for (int y = 1; y + 1 < a.height(); ++y) {
        for (int x = 1; x + 1 < a.width(); ++x) {
            if (!ink(a, x, y))
                continue;
            ++total;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = ink(b, x + dx, y + dy);
            matched += found;
        }
    }
    return total ? static_cast<double>(matched) / total : 0.0;
}

} // namespace

TEST(QVDCPdfFileTest, DefaultExportUsesStandardFacesAndEmbedsTheRest)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sample.pdf"));
    DrawSamplePage(path, CChoices{});
    EXPECT_TRUE(reporter.messages.empty());

    const CToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.out.contains(QStringLiteral("612 x 792 pts"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Quorvel Version 6.0")));

    const QString fonts = RunTool(QStringLiteral("pdffonts"), {path}).out;
    auto has = [&](const char* pattern) {
        return fonts.contains(QRegularExpression(QString::fromLatin1(pattern)));
    };
    EXPECT_TRUE(has("\\nTimes-Roman\\s+Type 1\\s+WinAnsi\\s+no\\s+no")) << fonts.toStdString();
    EXPECT_TRUE(has("\\nHelvetica-Bold\\s+Type 1\\s+WinAnsi\\s+no\\s+no"));
    EXPECT_TRUE(has("\\nCourier\\s+Type 1\\s+WinAnsi\\s+no\\s+no"));
    EXPECT_TRUE(has("\\nSymbol\\s+Type 1\\s+Symbol\\s+no\\s+no"));
    EXPECT_TRUE(has("\\n[A-Z]{6}\\+DejaVuSans\\S*\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes")) << fonts.toStdString();
    EXPECT_TRUE(has("\\n[A-Z]{6}\\+DejaVuSans\\S*\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"));
    EXPECT_TRUE(has("\\n[A-Z]{6}\\+LiberationSerif\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"));
    EXPECT_FALSE(fonts.contains(QStringLiteral("Type 3")));

    const QString text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
    for (const QString& expected : {QStringLiteral("Board 1 Schiphol (Dealer North)"), QStringLiteral("Łódź Ελλάδα"),
                                    QStringLiteral("North ÅØæø"), QStringLiteral("3NT by South"),
                                    QStringLiteral("Contract 4\u2660 Kraków"), QStringLiteral("\u2660\u2665\u2666\u2663")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(u'?'));

    const CToolRun images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(images.out.contains(QRegularExpression(QStringLiteral("image\\s+64\\s+32\\s+rgb"))))
        << images.out.toStdString();

    // The page renders, with ink where the text and the logo are.
    const QString prefix = folder.filePath(QStringLiteral("page"));
    const CToolRun render = RunTool(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), path, prefix});
    ASSERT_EQ(render.exitCode, 0) << render.out.toStdString();
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_EQ(page.size(), QSize(425, 550));
    // The logo's opaque half at (600..920, 2000..2320) device pixels is blue,
    // its transparent half white.
    EXPECT_EQ(page.pixelColor(63, 180), QColor(0, 0, 160));
    EXPECT_EQ(page.pixelColor(90, 180), QColor(Qt::white));
    int ink = 0;
    for (int y = 40; y < 150; ++y)
        for (int x = 40; x < 300; ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 500);
}

TEST(QVDCPdfFileTest, DebugChoicesEmbedSubstituteAndTrueType)
{
    struct Case {
        CChoices choices;
        const char* times;      // the pdffonts line of Times New Roman
        bool anyEmbedded;
    };
    const Case cases[] = {
        {{true, true, false, false}, "\\n[A-Z]{6}\\+LiberationSerif\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes", true},
        {{true, true, false, true}, "\\n[A-Z]{6}\\+LiberationSerif\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes", true},
        {{true, false, false, false}, "\\nLiberationSerif\\s+TrueType\\s+WinAnsi\\s+yes\\s+no", true},
        {{false, true, true, false}, "\\nTimes-Roman\\s+Type 1\\s+WinAnsi\\s+no\\s+no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        CRecordingReporter reporter;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("sample.pdf"));
        DrawSamplePage(path, c.choices);
        EXPECT_TRUE(reporter.messages.empty());
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
        const QString fonts = RunTool(QStringLiteral("pdffonts"), {path}).out;
        EXPECT_TRUE(fonts.contains(QRegularExpression(QString::fromLatin1(c.times)))) << fonts.toStdString();
        EXPECT_EQ(fonts.contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+0"))),
                  c.anyEmbedded)
            << fonts.toStdString();
        // TrueType programs as such draw no warning from poppler.
        if (c.choices.openTypeAsTrueType || !c.choices.embed) {
            EXPECT_FALSE(fonts.contains(QStringLiteral("Mismatch"))) << fonts.toStdString();
        }
        const QByteArray pdf = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        EXPECT_EQ(pdf.contains("/FontFile2 "), c.choices.embed && c.choices.openTypeAsTrueType);
        EXPECT_EQ(pdf.contains("/FontFile3 "), c.choices.embed && !c.choices.openTypeAsTrueType);
        const QString text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
        EXPECT_TRUE(text.contains(QStringLiteral("Łódź Ελλάδα"))) << text.toStdString();
    }
}

TEST(QVDCPdfFileTest, EmbeddedPageInksWhereThePainterDoes)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sample.pdf"));
    CChoices choices;
    choices.substitute = false;   // the very files layout measured, embedded
    DrawSamplePage(path, choices);
    const QString prefix = folder.filePath(QStringLiteral("page"));
    ASSERT_EQ(RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), path, prefix})
                  .exitCode,
              0);
    const QImage rendered = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), QSize(1275, 1650));

    QImage painted(1275, 1650, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.scale(0.25, 0.25);
        auto dc = CQVDC::ForPainter(painter, 600, 600);
        DrawSampleContent(*dc);
    }
    EXPECT_GE(InkAgreement(rendered, painted), 0.99);
    EXPECT_GE(InkAgreement(painted, rendered), 0.99);
}

TEST(QVDCPdfFileTest, ACharacterPastTheBmpIsOneGlyphWithItsText)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cards.pdf"));
    CPDFDoc doc;
    doc.Open(path, 8.5, 11);
    {
        auto dc = CQVDC::ForMeasuring(600, 600);
        dc->AttachPdf(&doc, 6600);
        doc.NewPage();
        dc->BeginPdfPage();
        dc->SetTextAlign(TA_BASELINE);
        dc->SelectFont(Face(QStringLiteral("DejaVu Sans"), 120));
        dc->TextOut(600, 700, u"Lead \U0001F0A1 \u0141");
    }
    ASSERT_TRUE(doc.Close());
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
    const QString text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
    EXPECT_TRUE(text.contains(QStringLiteral("Lead \U0001F0A1 \u0141"))) << text.toStdString();
}

namespace {

// Texts in scripts the Latin faces lack, each on a line of its own, and
// where each stands (600 dpi device pixels).
struct CScriptLine {
    const char* name;
    QString text;
    bool fallback;      // drawn from a font other than the face's own file
    bool rightToLeft;   // shown from the right end of its room to the left
};

const CScriptLine kScriptLines[] = {
    {"Latin", QStringLiteral("Board 12"), false, false},
    {"Arabic", QStringLiteral("\u0633\u0644\u0627\u0645"), true, true},
    {"Hebrew", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), false, true},
    {"CJK", QStringLiteral("\u4E2D\u6587\u5B57"), true, false},
    {"Emoji", QStringLiteral("\U0001F600\U0001F3C6"), true, false},
};

constexpr int kScriptLeft = 600;

int ScriptBaseline(std::size_t line)
{
    return 900 + static_cast<int>(line) * 500;
}

void DrawScriptLines(CQVDC& dc, const std::shared_ptr<CFontFace>& face)
{
    dc.SetTextAlign(TA_BASELINE);
    dc.SelectFont(face);
    for (std::size_t i = 0; i < std::size(kScriptLines); ++i)
        dc.TextOut(kScriptLeft, ScriptBaseline(i), kScriptLines[i].text);
}

// The dark pixels of an image inside a rectangle.
int InkIn(const QImage& image, const QRect& rect)
{
    int ink = 0;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

QImage RenderFirstPage(const QString& pdf, const QString& prefix)
{
    const CToolRun render = RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"),
                                                                 QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                                 pdf, prefix});
    EXPECT_EQ(render.exitCode, 0) << render.out.toStdString();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Characters the face lacks are measured, drawn and embedded from the font
// fontconfig falls back to for them: every one is inked on the page, in
// the PDF as on the painter, and its text extracts.
TEST(QVDCPdfFileTest, CharactersTheFaceLacksComeFromTheirFallbackFonts)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scripts.pdf"));
    const auto face = Face(QStringLiteral("Times New Roman"), 200);
    // Each fallback text has an installed font to come from.
    QStringList fallbackNames;
    for (const CScriptLine& line : kScriptLines) {
        SCOPED_TRACE(line.name);
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            const char32_t ch = CFontFace::CodePointAt(line.text, i);
            const CFontFace::CGlyph glyph = face->GlyphOf(ch);
            EXPECT_NE(glyph.m_nGlyph, 0) << int(ch);
            EXPECT_EQ(glyph.m_nSource != CFontFace::SOURCE_OWN, line.fallback) << int(ch);
            if (glyph.m_nSource > CFontFace::SOURCE_OWN) {
                const auto& file = face->GetSourceFile(glyph.m_nSource);
                fallbackNames.append(MakePdfFontName(*file));
                // Layout measures the glyph it draws.
                EXPECT_EQ(face->GetCharWidth(ch),
                          ScaleFontUnits(file->CharAdvance(ch), face->GetEm(), file->GetUnitsPerEm()));
            }
        }
    }
    fallbackNames.removeDuplicates();
    EXPECT_GE(fallbackNames.size(), 2) << fallbackNames.join(u' ').toStdString();

    CChoices choices;
    choices.substitute = false;
    DrawPdfPage(path, choices, [&](CQVDC& dc) { DrawScriptLines(dc, face); });
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);

    // Every fallback file is embedded as a composite subset with its
    // Unicode map.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {path}).out;
    for (const QString& name : fallbackNames) {
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\n[A-Z]{6}\\+%1\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")
                                                          .arg(QRegularExpression::escape(name)))))
            << name.toStdString() << " in\n" << fonts.toStdString();
    }

    // Every character comes back as itself.
    const QString text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
    for (const CScriptLine& line : kScriptLines) {
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            const qsizetype at = i;
            CFontFace::CodePointAt(line.text, i);
            const QString ch = line.text.sliced(at, i - at + 1);
            EXPECT_TRUE(text.contains(ch)) << line.name << " " << ch.toStdString() << " in\n" << text.toStdString();
        }
        // A right-to-left word comes back whole in the order it was
        // written (the Arabic one through its lam-alef ligature), inside
        // the embedding marks the extractor sets around it.
        if (line.rightToLeft) {
            const QString word = QStringLiteral("\u202B") + line.text + QStringLiteral("\u202C");
            EXPECT_TRUE(text.split(u'\n').contains(word)) << line.name << " in\n" << text.toStdString();
        }
    }

    // Ink where each character stands, on poppler's page and on the painter's.
    const QImage rendered = RenderFirstPage(path, folder.filePath(QStringLiteral("page")));
    ASSERT_EQ(rendered.size(), QSize(1275, 1650));
    QImage painted(1275, 1650, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.scale(0.25, 0.25);
        auto dc = CQVDC::ForPainter(painter, 600, 600);
        DrawScriptLines(*dc, face);
    }
    const CTextMetrics& tm = face->GetTextMetrics();
    for (std::size_t i = 0; i < std::size(kScriptLines); ++i) {
        const CScriptLine& line = kScriptLines[i];
        // Each character's room as layout measures it in its word (the
        // letters of a ligature: all of it on the first); a right-to-left
        // line fills its room from the right.
        std::vector<int> advances(static_cast<std::size_t>(line.text.size()));
        face->GetAdvances(line.text, advances.data());
        int x = kScriptLeft;
        if (line.rightToLeft)
            x += face->GetTextWidth(line.text);
        for (qsizetype k = 0; k < line.text.size(); ++k) {
            const qsizetype at = k;
            const char32_t ch = CFontFace::CodePointAt(line.text, k);
            const int width = advances[static_cast<std::size_t>(at)];
            const int left = line.rightToLeft ? x - width : x;
            x += line.rightToLeft ? -width : width;
            if (ch == u' ' || width == 0)
                continue;
            // The character's cell, a quarter of the size at 150 dpi.
            const QRect cell(QPoint(left / 4, (ScriptBaseline(i) - tm.tmAscent) / 4),
                             QPoint((left + width) / 4 - 1, (ScriptBaseline(i) + tm.tmDescent) / 4));
            SCOPED_TRACE(std::string(line.name) + " character " + std::to_string(k));
            EXPECT_GT(InkIn(rendered, cell), 20);
            EXPECT_GT(InkIn(painted, cell), 20);
        }
    }
    EXPECT_GE(InkAgreement(rendered, painted), 0.97);
    EXPECT_GE(InkAgreement(painted, rendered), 0.97);
}

// DEL, C1 controls and the bidirectional controls take no room and show
// nothing: a text holding them draws exactly as the text without them,
// and only its visible characters extract.
TEST(QVDCPdfFileTest, InvisibleControlsDrawAsNothing)
{
    CRecordingReporter reporter;
    QTemporaryDir folder;
    const auto face = Face(QStringLiteral("Times New Roman"), 200);
    const QString plain = QStringLiteral("North: Bob Lee");
    const QString controlled = QStringLiteral("\u202ENorth\u007F: \u0085Bob\u0081 \u2067Lee\u2069\u200F\u061C");
    EXPECT_EQ(face->GetTextWidth(controlled), face->GetTextWidth(plain));
    for (const char16_t ch : {u'\u007F', u'\u0080', u'\u0081', u'\u009F', u'\u202A', u'\u202E', u'\u2066', u'\u2069',
                              u'\u200E', u'\u061C'}) {
        EXPECT_EQ(face->GetCharWidth(ch), 0) << int(ch);
        EXPECT_EQ(face->GlyphOf(ch).m_nSource, CFontFace::SOURCE_NONE) << int(ch);
    }

    EXPECT_EQ(face->GlyphOf(U'\U0010FFFD').m_nSource, CFontFace::SOURCE_NONE);
    EXPECT_GT(face->GetCharWidth(U'\U0010FFFD'), 0);
    QImage pages[2];
    QString texts[2];
    for (int k = 0; k < 2; ++k) {
        const QString path = folder.filePath(QStringLiteral("controls%1.pdf").arg(k));
        CChoices choices;
        choices.substitute = false;
        DrawPdfPage(path, choices, [&](CQVDC& dc) {
            dc.SetTextAlign(TA_BASELINE);
            dc.SelectFont(face);
            dc.TextOut(600, 900, k == 0 ? plain : controlled);
            // At the current point: a control, and a character no font has
            // (its room kept, nothing drawn), each at the start of a run
            // that carries on the text before it.
            dc.SetTextAlign(TA_BASELINE | TA_UPDATECP);
            dc.MoveTo(600, 1400);
            dc.TextOut(0, 0, k == 0 ? QStringLiteral("Lead") : QStringLiteral("Lead\u202E"));
            dc.TextOut(0, 0, k == 0 ? QStringLiteral("s") : QStringLiteral("\u2066s"));
            if (k == 0)
                dc.MoveTo(dc.GetCurrentPosition().x + face->GetCharWidth(U'\U0010FFFD'), 1400);
            dc.TextOut(0, 0, k == 0 ? QStringLiteral("to") : QStringLiteral("\U0010FFFDto"));
            dc.FlushPdfPath();
        });
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
        texts[k] = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
        pages[k] = RenderFirstPage(path, folder.filePath(QStringLiteral("controls%1").arg(k)));
    }
    EXPECT_GE(InkAgreement(pages[0], pages[1]), 0.995);
    EXPECT_GE(InkAgreement(pages[1], pages[0]), 0.995);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("North: Bob Lee"))) << texts[1].toStdString();
    EXPECT_TRUE(reporter.messages.empty());

    // The painter draws nothing for them either.
    QImage painted[2];
    for (int k = 0; k < 2; ++k) {
        painted[k] = QImage(600, 200, QImage::Format_RGB32);
        painted[k].fill(Qt::white);
        QPainter painter(&painted[k]);
        auto dc = CQVDC::ForPainter(painter, 600, 600);
        dc->SetTextAlign(TA_BASELINE);
        dc->SelectFont(face);
        dc->TextOut(10, 150, k == 0 ? plain : controlled);
    }
    EXPECT_EQ(painted[0], painted[1]);
}
