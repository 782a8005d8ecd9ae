// Whole documents exported as PDF through the view, checked by the outside
// tools: real files of other programs and a fixture with Polish and Greek
// names, in several layout styles, papers and orientations, under each of
// the Debug menu's font choices; and a page rendered by poppler against the
// same page painted with QPainter.

#include "PrintTestSupport.h"
#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "pdf/PDFFont.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

namespace {

// Names outside Windows-1252 (Polish and Greek players at a club in Łódź)
// and Norwegian ones inside it.
const char kFixture[] =
    "% PBN 2.1\n"
    "% EXPORT\n"
    "[Event \"Puchar Łodzi\"]\n"
    "[Site \"Łódź\"]\n"
    "[Date \"2024.05.01\"]\n"
    "[Board \"1\"]\n"
    "[West \"Παπαδόπουλος\"]\n"
    "[North \"Łukasz Żółć\"]\n"
    "[East \"Åse Løvsland-Ærø\"]\n"
    "[South \"Małgorzata Wąs\"]\n"
    "[Dealer \"N\"]\n"
    "[Vulnerable \"None\"]\n"
    "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n"
    "[Declarer \"S\"]\n"
    "[Contract \"4S\"]\n"
    "[Result \"10\"]\n"
    "[Auction \"N\"]\n"
    "1S Pass 2S Pass\n"
    "4S Pass Pass Pass\n"
    "{Łódź: Żółć gra w Ελλάδα.}\n";

// Font choices on top of the settings' defaults (every face embedded from
// its file, as TrueType).
enum : std::uint32_t {
    SUBSTITUTE = 1,         // the standard faces written as the standard Type 1 fonts
    NO_EMBED = 2,
    NO_SUBSET = 4,
    OPENTYPE = 8,           // embedded as OpenType programs
};

struct CExportCase {
    const char* name;
    const char* file;       // in the test data; "" for the fixture
    int style;              // 0: the file's own
    int paper;              // 0: the file's own (letter), 9: A4
    bool landscape;
    std::uint32_t choices;
    QStringList texts;      // words pdftotext must find
    const char* size;       // pdfinfo's page size (a pattern)
};

const CExportCase kCases[] = {
    {"Schiphol", "pbn-real/Schiphol.pbn", 0, 0, false, 0, {"Westra", "Leufkens", "Podgor", "Kalish"}, "612 x 792"},
    {"RuterSubstituted", "pbn-real/ruter71.pbn", 0, 0, false, SUBSTITUTE, {"Klubbkveld", "Contract"}, "612 x 792"},
    {"RuterStyle4", "pbn-real/ruter71.pbn", 4, 0, false, 0, {"Klubbkveld"}, "612 x 792"},
    {"HazlemereStyle18", "pbn-real/Hazlemere_Trophy.pbn", 18, 0, false, 0, {}, "612 x 792"},
    {"WedIndividualA4", "pbn-real/Wed_Individual.pbn", 0, 9, false, NO_SUBSET, {}, "595(\\.\\d+)? x 84[12](\\.\\d+)?"},
    {"Correct10Landscape", "pbn-conformance/correct_10.pbn", 0, 0, true, 0, {}, "792 x 612"},
    {"Correct20", "pbn-conformance/correct_20.pbn", 1, 0, false, OPENTYPE, {}, "612 x 792"},
    {"Correct21NotEmbedded", "pbn-conformance/correct_21.pbn", 0, 0, false, NO_EMBED, {}, "612 x 792"},
    {"BigDealStyle18A4", "formats/big-deal.pbn", 18, 9, false, SUBSTITUTE, {}, "595(\\.\\d+)? x 84[12](\\.\\d+)?"},
    {"ClubLin", "lin/club-boards.lin", 0, 0, false, 0, {}, "612 x 792"},
    {"FixtureStyle1", "", 1, 0, false, 0, {"Żółć", "Παπαδόπουλος", "Łukasz", "Wąs", "Løvsland-Ærø", "Łodzi"}, "612 x 792"},
    {"FixtureStyle4Substituted", "", 4, 0, true, SUBSTITUTE, {"Żółć", "Παπαδόπουλος", "Małgorzata"}, "792 x 612"},
    {"FixtureStyle18NotEmbedded", "", 18, 9, false, NO_EMBED, {}, "595(\\.\\d+)? x 84[12](\\.\\d+)?"},
    {"FixtureOpenType", "", 1, 0, false, OPENTYPE | NO_SUBSET, {"Żółć", "Παπαδόπουλος"}, "612 x 792"},
};

class PdfExportTest : public ::testing::TestWithParam<CExportCase>
{
protected:
    // Opens the case's document and sets its layout; false when it cannot.
    bool Prepare(const CExportCase& c)
    {
        QString path;
        if (*c.file) {
            path = TestDataPath(QString::fromLatin1(c.file));
        } else {
            path = folder.filePath(QStringLiteral("fixture.pbn"));
            WriteAll(path, QByteArray(kFixture));
        }
        source = ReadAll(path);
        if (!doc.OnOpenDocument(path))
            return false;
        if (c.style != 0)
            doc.m_nLayoutKind = c.style;
        if (c.paper != 0)
            CPrinterHost::Current().SetPaperInfo(CPaperInfo{c.paper, 0, 0});
        CPrinterHost::Current().SetLandscape(c.landscape);
        view.OnInitialUpdate();
        view.m_viewFlags |= VF_NO_PDF_SUBSTITUTE | VF_EMBED_OPENTYPE;
        if (c.choices & SUBSTITUTE)
            view.m_viewFlags &= ~VF_NO_PDF_SUBSTITUTE;
        if (c.choices & NO_EMBED)
            view.m_viewFlags |= VF_NO_PDF_EMBED;
        if (c.choices & NO_SUBSET)
            view.m_viewFlags |= VF_NO_PDF_SUBSET;
        if (c.choices & OPENTYPE)
            view.m_viewFlags &= ~VF_EMBED_OPENTYPE;
        return true;
    }

    void TearDown() override
    {
        CPrinterHost::Current().RestoreStoredPaper();
        CPrinterHost::Current().SetLandscape(false);
    }

    QTemporaryDir folder;
    CDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
    QByteArray source;
};

// The font lines of pdffonts: name, type, encoding, emb, sub, uni.
struct CFontLine {
    QString name;
    QString type;
    bool embedded = false;
    bool subset = false;
};

std::vector<CFontLine> FontLines(const QString& listing)
{
    static const QRegularExpression line(QStringLiteral(
        "^(\\S+)\\s+(Type 1C?|Type 3|TrueType|TrueType \\(OT\\)|CID TrueType|CID TrueType \\(OT\\)|Type 1C \\(OT\\))\\s+"
        "(\\S+)\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    std::vector<CFontLine> fonts;
    for (const QString& text : listing.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (m.hasMatch())
            fonts.push_back({m.captured(1), m.captured(2), m.captured(4) == u"yes", m.captured(5) == u"yes"});
    }
    return fonts;
}

bool IsStandardName(const QString& name)
{
    static const QRegularExpression standard(
        QStringLiteral("^(Times-(Roman|Bold|Italic|BoldItalic)|Helvetica(-Bold|-Oblique|-BoldOblique)?|"
                       "Courier(-Bold|-Oblique|-BoldOblique)?|Symbol)$"));
    return standard.match(name).hasMatch();
}

TEST_P(PdfExportTest, TheOutsideToolsAcceptTheExport)
{
    const CExportCase& c = GetParam();
    ASSERT_TRUE(Prepare(c));
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    // Nothing but the layout's diagnostics may have been said.
    for (const auto& message : reporter.messages)
        EXPECT_TRUE(message.text.startsWith(QStringLiteral("Some of the output exceeded"))) << message.text.toStdString();

    const CToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();

    const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page size: +%1 pts").arg(QLatin1StringView(c.size)))))
        << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Producer: +Quorvel Version 6.0\\n")))) << info.out.toStdString();

    const CToolRun fontRun = RunTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_EQ(fontRun.exitCode, 0);
    // Embedded OpenType programs with TrueType outlines are named by what
    // their bytes are: poppler calls them TrueType and adds a warning that
    // the descriptor's OpenType entry does not match. Every other choice is
    // read without a word.
    if (!(c.choices & OPENTYPE) || (c.choices & NO_EMBED)) {
        EXPECT_TRUE(fontRun.err.isEmpty()) << fontRun.err.toStdString();
    }
    const std::vector<CFontLine> fonts = FontLines(fontRun.out);
    ASSERT_FALSE(fonts.empty()) << fontRun.out.toStdString();
    bool composite = false;
    for (const CFontLine& font : fonts) {
        SCOPED_TRACE(font.name.toStdString() + " " + font.type.toStdString());
        EXPECT_NE(font.type, QStringLiteral("Type 3"));
        if (IsStandardName(font.name)) {
            // Standard faces: only by substitution, and the Symbol face always.
            EXPECT_TRUE((c.choices & SUBSTITUTE) || font.name == u"Symbol");
            EXPECT_EQ(font.type, QStringLiteral("Type 1"));
            EXPECT_FALSE(font.embedded);
            continue;
        }
        EXPECT_EQ(font.embedded, !(c.choices & NO_EMBED));
        const bool tagged = QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(font.name).hasMatch();
        EXPECT_EQ(tagged, !(c.choices & (NO_EMBED | NO_SUBSET)));
        EXPECT_EQ(font.subset, tagged);
        if (font.type.startsWith(u"CID")) {
            composite = true;
            EXPECT_EQ(font.type, QStringLiteral("CID TrueType"));
        } else {
            EXPECT_EQ(font.type, QStringLiteral("TrueType"));
        }
    }
    // Text outside Windows-1252 needs a composite font.
    if (!*c.file && !(c.choices & NO_EMBED)) {
        EXPECT_TRUE(composite) << fontRun.out.toStdString();
    }
    // The standard faces appear when substituting.
    if (c.choices & SUBSTITUTE) {
        EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const CFontLine& f) {
            return IsStandardName(f.name) && f.name != u"Symbol";
        })) << fontRun.out.toStdString();
    }
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_EQ(bytes.contains("/FontFile3 "), !(c.choices & NO_EMBED) && (c.choices & OPENTYPE));

    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
    for (const QString& expected : c.texts)
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n" << text.left(3000).toStdString();
    // The four suit symbols of the diagrams and auctions come out as text.
    for (const char16_t suit : {u'\u2660', u'\u2665', u'\u2666', u'\u2663'})
        EXPECT_TRUE(text.contains(QChar(suit))) << int(suit) << " in\n" << text.left(2000).toStdString();
    // Nothing turns into a question mark the document does not hold.
    if (!source.contains('?')) {
        EXPECT_FALSE(text.contains(u'?')) << text.left(3000).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, PdfExportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CExportCase>& param) { return param.param.name; });

// The first page of a PDF as poppler draws it, at 150 dpi.
QImage PopplerFirstPage(const QString& pdf, const QString& prefix)
{
    EXPECT_EQ(RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix})
                  .exitCode,
              0);
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The first page as the view prints it for a PDF, painted with QPainter
// from the same font files at a quarter of the virtual printer's 600 dpi.
QImage PaintedFirstPage(CQuorvelView& view)
{
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    EXPECT_EQ(metrics.dpiX, 600);
    QImage painted(metrics.physWidth / 4, metrics.physHeight / 4, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.scale(0.25, 0.25);
        auto dc = CQVDC::ForPainter(painter, 600, 600);
        view.m_viewFlags |= VF_PDF_EXPORT;
        view.m_nOutputMode = CQuorvelView::OUTPUT_PRINTER;
        view.Paginate();
        CPrintInfo info;
        info.m_nCurPage = 1;
        view.PrintPage(*dc, info);
        view.m_viewFlags &= ~VF_PDF_EXPORT;
        view.m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
    }
    return painted;
}

// The first page as poppler draws it from the PDF, against the same page
// painted with QPainter from the same font files, at 150 dpi.
TEST(PdfExportPageTest, PopplerInksWhereThePainterDoes)
{
    struct Case {
        const char* file;
        int style;
    };
    // Pages without bid separators: those glyphs differ by output.
    const Case cases[] = {{"pbn-real/Schiphol.pbn", 1}, {"formats/big-deal.pbn", 4}, {"pbn-real/Hazlemere_Trophy.pbn", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CDocumentHost host;
        ScopedDocumentHost hostScope(host);
        CQuorvelDoc doc;
        CQuorvelView view(doc);
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QString::fromLatin1(c.file))));
        doc.m_nLayoutKind = c.style;
        view.OnInitialUpdate();
        // The very files layout measured, embedded.
        view.m_viewFlags = (view.m_viewFlags | VF_NO_PDF_SUBSTITUTE) & ~(VF_NO_PDF_EMBED | VF_NO_PDF_SUBSET);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
        CRecordingReporter reporter;
        ASSERT_TRUE(view.ExportPdf(pdf));
        const QImage rendered = PopplerFirstPage(pdf, folder.filePath(QStringLiteral("page")));
        const QImage painted = PaintedFirstPage(view);
        ASSERT_EQ(rendered.size(), painted.size());
        if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES")) {
            rendered.save(QStringLiteral("/tmp/pdfout-poppler-%1.png").arg(c.style));
            painted.save(QStringLiteral("/tmp/pdfout-painted-%1.png").arg(c.style));
        }
        EXPECT_GE(InkAgreement(rendered, painted), 0.99);
        EXPECT_GE(InkAgreement(painted, rendered), 0.99);
        // The page holds a board, not a blank sheet.
        int ink = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                ink += qGray(painted.pixel(x, y)) < 128;
        EXPECT_GT(ink, 2000);
    }
}

// A board with minus signs in its results line and score table: the PDF
// carries the minus sign of the printed page wherever the program writes
// one, and a right-aligned negative result ends where a positive one does
// (the width laid out is the width of the glyph drawn).
const char kMinusFixture[] =
    "% PBN 2.1\n"
    "% EXPORT\n"
    "[Event \"Minus\"]\n"
    "[Board \"1\"]\n"
    "[Dealer \"N\"]\n"
    "[Vulnerable \"None\"]\n"
    "[Declarer \"S\"]\n"
    "[Contract \"4S\"]\n"
    "[Result \"7\"]\n"
    "[Score \"NS -300\"]\n"
    "[ScoreTable \"Contract\\3L;Result\\2R\"]\n"
    "4S 7\n"
    "1S 13\n"
    "2H 6\n";

// The words pdftotext -bbox finds, with their right edges in points.
std::vector<std::pair<QString, double>> WordEnds(const QString& bbox)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    std::vector<std::pair<QString, double>> words;
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.emplace_back(m.captured(2), m.captured(1).toDouble());
    }
    return words;
}

TEST(PdfExportMinusTest, EveryMinusIsTheMinusSignAndEndsWhereItWasMeasured)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("minus.pbn"));
    WriteAll(source, QByteArray(kMinusFixture));
    ASSERT_TRUE(doc.OnOpenDocument(source));
    doc.m_nLayoutKind = 1;
    doc.GetGame(0)->m_dwFlags |= 0xFF;   // every section
    view.OnInitialUpdate();
    view.m_viewFlags = (view.m_viewFlags | VF_NO_PDF_SUBSTITUTE) & ~(VF_NO_PDF_EMBED | VF_NO_PDF_SUBSET);
    const QString pdf = folder.filePath(QStringLiteral("minus.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);

    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
    const QString minus(QChar(0x2212));
    for (const char* number : {"300", "3", "2"}) {
        const QString expected = minus + QLatin1StringView(number);
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n" << text.toStdString();
    }
    // No hyphen stands for a minus: the fixture writes none before a digit
    // that the program shows as it stands.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("-\\d")))) << text.toStdString();

    // The Result column is right-aligned: "7" (made with seven over) ends
    // where the two results down do.
    const CToolRun bbox = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_EQ(bbox.exitCode, 0) << bbox.err.toStdString();
    double down3 = -1;
    double down2 = -1;
    double made = -1;
    for (const auto& [word, right] : WordEnds(bbox.out)) {
        if (word == minus + QStringLiteral("3"))
            down3 = right;
        else if (word == minus + QStringLiteral("2"))
            down2 = right;
        else if (word == u"7")
            made = right;
    }
    ASSERT_GT(down3, 0) << bbox.out.toStdString();
    ASSERT_GT(down2, 0) << bbox.out.toStdString();
    ASSERT_GT(made, 0) << bbox.out.toStdString();
    EXPECT_NEAR(down3, made, 0.3);
    EXPECT_NEAR(down2, made, 0.3);
}

// The PDF without its creation date and the file identifier made from it,
// which differ from run to run.
QByteArray WithoutDate(QByteArray pdf)
{
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    static const QRegularExpression id(QStringLiteral("/ID \\[<[0-9A-Fa-f]*> <[0-9A-Fa-f]*>\\]"));
    return QString::fromLatin1(pdf)
        .replace(date, QStringLiteral("/CreationDate ()"))
        .replace(id, QStringLiteral("/ID []"))
        .toLatin1();
}

// A run without a window (a batch run) lets each board's text measurements
// and the play state its page made go once the page is out, and writes the
// same PDF again from what is left; a view with a window keeps them.
TEST(PdfExportBatchTest, PagesOutWithoutAWindowKeepNothingTheyBuilt)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "without a window" : "with a window");
        CDocumentHost host;
        ScopedDocumentHost hostScope(host);
        CQuorvelDoc doc;
        CQuorvelView view(doc);
        view.SetPagesOnDemand(batch);
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
        view.OnInitialUpdate();
        QTemporaryDir folder;
        QByteArray written[2];
        for (QByteArray& bytes : written) {
            const QString pdf = folder.filePath(QStringLiteral("boards.pdf"));
            CRecordingReporter reporter;
            ASSERT_TRUE(view.ExportPdf(pdf));
            bytes = WithoutDate(ReadAll(pdf));
        }
        ASSERT_FALSE(written[0].isEmpty());
        EXPECT_TRUE(written[0] == written[1]);
        int playStates = 0;
        int textStates = 0;
        for (int i = 0; i < doc.GetGameCount(); ++i) {
            CPBNGame& game = *doc.GetGame(i);
            playStates += game.m_pPlayState != nullptr;
            if (!game.HasLayouts())
                continue;
            textStates += game.EventLayout().m_pState != nullptr;
            textStates += game.DiagramLayout().m_pState != nullptr;
            for (CTextLayout& text : game.CommentaryLayouts())
                textStates += text.m_pState != nullptr;
            for (CTextLayout& text : game.AuctionNameLayouts())
                textStates += text.m_pState != nullptr;
        }
        if (batch) {
            EXPECT_EQ(playStates, 0);
            EXPECT_EQ(textStates, 0);
        } else {
            EXPECT_GT(playStates, 0);
            EXPECT_GT(textStates, 0);
        }
    }
}

} // namespace

// The hand record's title logo goes into the PDF as an image of its own
// size, composited over white (a transparent logo stays light, not black).
TEST(PdfExportLogoTest, TheTitleLogoIsAnImageOfThePdf)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
    doc.m_nLayoutKind = 18;
    view.OnInitialUpdate();
    view.m_logo = QImage(40, 30, QImage::Format_ARGB32);
    view.m_logo.fill(Qt::transparent);
    {
        QPainter painter(&view.m_logo);
        painter.fillRect(10, 10, 20, 10, QColor(200, 20, 20));
    }
    view.m_strLogoPath = QStringLiteral("/logos/club.png");
    view.Paginate();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("logo.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    const CToolRun list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    static const QRegularExpression row(QStringLiteral("^\\s*1\\s+\\d+\\s+image\\s+40\\s+30\\s"));
    int logos = 0;
    for (const QString& line : list.out.split(u'\n'))
        logos += row.match(line).hasMatch() ? 1 : 0;
    EXPECT_EQ(logos, 1) << list.out.toStdString();
    // The transparent corner comes out white.
    const QString prefix = folder.filePath(QStringLiteral("img"));
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                                    QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix})
                  .exitCode,
              0);
    const QImage extracted(prefix + QStringLiteral("-000.png"));
    ASSERT_EQ(extracted.size(), QSize(40, 30));
    EXPECT_EQ(QColor(extracted.pixel(0, 0)), QColor(Qt::white));
    EXPECT_GT(qRed(extracted.pixel(15, 15)), 150);
    EXPECT_LT(qGreen(extracted.pixel(15, 15)), 80);
}

namespace {

// Players and commentary in Latin, Arabic, Hebrew, Chinese and emoji, with
// invisible controls and a string escape in a name.
const char kScriptsFixture[] =
    "% PBN 2.1\n"
    "% EXPORT\n"
    "[Event \"Club night \xE4\xB8\xAD\xE6\x96\x87\"]\n"
    "[Site \"Here\"]\n"
    "[Date \"2024.05.01\"]\n"
    "[Board \"1\"]\n"
    "[West \"\\\"Bob\\\" Lee\"]\n"
    "[North \"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 Ali\"]\n"
    "[East \"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Dan\xE2\x80\xAE\"]\n"
    "[South \"\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xF0\x9F\x98\x80\"]\n"
    "[Dealer \"N\"]\n"
    "[Vulnerable \"None\"]\n"
    "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n"
    "{Lead: \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 "
    "\xF0\x9F\x8F\x86 done\x7F.}\n"
    "[Declarer \"S\"]\n"
    "[Contract \"4S\"]\n"
    "[Result \"10\"]\n"
    "[Auction \"N\"]\n"
    "1S Pass 2S Pass\n"
    "4S Pass Pass Pass\n";

} // namespace

// A board whose names and commentary mix scripts the document's faces lack:
// the PDF embeds the fallback fonts' subsets, every character extracts, and
// poppler inks the page where the painter does.
TEST(PdfExportScriptsTest, NamesAndCommentaryInEveryScriptPrint)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("scripts.pbn"));
    WriteAll(source, QByteArray(kScriptsFixture));
    ASSERT_TRUE(doc.OnOpenDocument(source));
    doc.m_nLayoutKind = 1;
    doc.GetGame(0)->m_dwFlags |= 0xFF;   // every section, the commentary too
    view.OnInitialUpdate();
    view.m_viewFlags = (view.m_viewFlags | VF_NO_PDF_SUBSTITUTE) & ~(VF_NO_PDF_EMBED | VF_NO_PDF_SUBSET);
    const QString pdf = folder.filePath(QStringLiteral("scripts.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    for (const auto& message : reporter.messages)
        EXPECT_TRUE(message.text.startsWith(QStringLiteral("Some of the output exceeded"))) << message.text.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);

    // A subset of a fallback font for each script the faces lack.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).out;
    for (const char32_t ch : {U'\u0633', U'\u4E2D', U'\U0001F600'}) {
        QStringList names;
        for (const char* face : {"Times New Roman", "Arial"}) {
            for (const int weight : {400, 700}) {
                if (const auto file = FallbackFontFile(QString::fromLatin1(face), weight, false, ch))
                    names.append(MakePdfFontName(*file));
            }
        }
        ASSERT_FALSE(names.isEmpty()) << int(ch);
        names.removeDuplicates();
        bool listed = false;
        for (const QString& name : names)
            listed = listed || fonts.contains(QRegularExpression(
                                   QStringLiteral("\\n[A-Z]{6}\\+%1\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")
                                       .arg(QRegularExpression::escape(name))));
        EXPECT_TRUE(listed) << names.join(u' ').toStdString() << " in\n" << fonts.toStdString();
    }

    // Every character of the names and the commentary, and no stand-ins.
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
    const QString expected = QString::fromUtf8("\"Bob\" Lee \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 Ali \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
                                               " \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xF0\x9F\x98\x80 \xD9\x85\xD8\xB1\xD8\xAD"
                                               "\xD8\xA8\xD8\xA7 \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x8F\x86");
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const qsizetype at = i;
        if (expected[i].isHighSurrogate())
            ++i;
        const QString ch = expected.sliced(at, i - at + 1);
        EXPECT_TRUE(text.contains(ch)) << ch.toStdString() << " in\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("\"Bob\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'\\'));
    for (const char16_t stray : {u'\u2022', u'\uFFFD', u'\u007F', u'\u202E', u'?'})
        EXPECT_FALSE(text.contains(QChar(stray))) << int(stray) << " in\n" << text.toStdString();

    // The page as poppler draws it and as the painter does, from the same
    // fallback files.
    const QImage rendered = PopplerFirstPage(pdf, folder.filePath(QStringLiteral("page")));
    const QImage painted = PaintedFirstPage(view);
    ASSERT_EQ(rendered.size(), painted.size());
    if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES")) {
        rendered.save(QStringLiteral("/tmp/scripts-poppler.png"));
        painted.save(QStringLiteral("/tmp/scripts-painted.png"));
    }
    EXPECT_GE(InkAgreement(rendered, painted), 0.98);
    EXPECT_GE(InkAgreement(painted, rendered), 0.98);
}

namespace {

// Hebrew and Arabic names, a Latin line with Hebrew in it and a Hebrew
// commentary.
const char kHebrewWord[] = "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA";     // "ivrit", five letters
const char kArabicWord[] = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF";             // four letters that join
const char kMixedLine[] = "Mixed abc \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 123";
const char kHebrewCommentary[] = "\xD7\x94\xD7\xA7\xD7\x9C\xD7\xA3 \xD7\xA9\xD7\x9C \xD7\x9E\xD7\xA2\xD7\xA8\xD7\x91";

QByteArray RightToLeftFixture()
{
    return QByteArray("% PBN 2.1\n[Event \"Club\"]\n[Board \"1\"]\n[West \"") + kHebrewWord + "\"]\n[North \""
        + kArabicWord + "\"]\n[East \"" + kMixedLine
        + "\"]\n[South \"Smith\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
          "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n{"
        + kHebrewCommentary
        + "}\n[Declarer \"S\"]\n[Contract \"4S\"]\n[Result \"10\"]\n[Auction \"N\"]\n1S Pass 2S Pass\n4S Pass Pass Pass\n";
}

// Arial at 48 points on a 96 dpi device.
bool InitLargeArial(CFontFace& face)
{
    CLogFont lf;
    lf.m_strFace = QStringLiteral("Arial");
    lf.m_nHeight = 480;
    return face.Init(lf, 96);
}

// A text drawn through the painter backend on a white picture at 48 points.
QImage PaintedText(CFontFace& face, const QString& text)
{
    QImage image(900, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const auto dc = CQVDC::ForPainter(painter, 96, 96);
    std::shared_ptr<CFontFace> selected(&face, [](CFontFace*) {});
    dc->SelectFont(selected);
    dc->TextOut(20, 20, text);
    return image;
}

// The number of 8-connected runs of dark ink in a picture.
int InkRuns(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int runs = 0;
    std::vector<QPoint> stack;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[static_cast<std::size_t>(y) * w + x] || !dark(x, y))
                continue;
            ++runs;
            stack.push_back(QPoint(x, y));
            seen[static_cast<std::size_t>(y) * w + x] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx;
                        const int ny = p.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[static_cast<std::size_t>(ny) * w + nx]
                            || !dark(nx, ny))
                            continue;
                        seen[static_cast<std::size_t>(ny) * w + nx] = 1;
                        stack.push_back(QPoint(nx, ny));
                    }
                }
            }
        }
    }
    return runs;
}

} // namespace

// A Hebrew word is drawn right to left: the picture equals the word's
// letters placed left to right in reverse, each glyph at its own advance.
TEST(RightToLeftTextTest, HebrewDrawsRightToLeft)
{
    CFontFace face;
    ASSERT_TRUE(InitLargeArial(face));
    const QString word = QString::fromUtf8(kHebrewWord);
    const QImage drawn = PaintedText(face, word);

    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        int x = 20;
        for (qsizetype i = word.size() - 1; i >= 0; --i) {
            const CFontFace::CGlyph glyph = face.GlyphOf(word[i].unicode());
            ASSERT_NE(glyph.m_nSource, CFontFace::SOURCE_NONE);
            QGlyphRun run;
            run.setRawFont(face.GetRawFont(glyph.m_nSource));
            run.setGlyphIndexes({glyph.m_nGlyph});
            run.setPositions({QPointF(x, 20 + face.GetTextMetrics().tmAscent)});
            painter.setPen(Qt::black);
            painter.drawGlyphRun(QPointF(0, 0), run);
            x += face.GetCharWidth(word[i].unicode());
        }
    }
    EXPECT_TRUE(drawn == expected);
    // Reversed in place only: the width is the letters' own.
    int sum = 0;
    for (const QChar ch : word)
        sum += face.GetCharWidth(ch.unicode());
    EXPECT_EQ(face.GetTextWidth(word), sum);
}

// An Arabic word's letters join: its ink is one connected run, as wide as
// layout measures it, where the letters one by one would stand apart.
TEST(RightToLeftTextTest, ArabicLettersJoin)
{
    CFontFace face;
    ASSERT_TRUE(InitLargeArial(face));
    const QString word = QString::fromUtf8(kArabicWord);
    const QImage joined = PaintedText(face, word);
    EXPECT_EQ(InkRuns(joined), 1);
    // Each letter alone (its isolated form) is a run of its own.
    QString apart;
    for (const QChar ch : word)
        apart += ch + QStringLiteral(" ");
    EXPECT_GE(InkRuns(PaintedText(face, apart)), 4);
    // The measured width is what is drawn: the ink ends within it.
    const int width = face.GetTextWidth(word);
    int right = 0;
    int left = joined.width();
    for (int y = 0; y < joined.height(); ++y) {
        for (int x = 0; x < joined.width(); ++x) {
            if (qGray(joined.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GE(left, 20 - 2);
    EXPECT_LE(right, 20 + width + 2);
    std::vector<int> advances(static_cast<std::size_t>(word.size()));
    face.GetAdvances(word, advances.data());
    int sum = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        EXPECT_EQ(advances[static_cast<std::size_t>(i)], face.GetCharWidthInContext(word, i)) << i;
        sum += advances[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(sum, width);
}

// A board with right-to-left names, a mixed line and a Hebrew commentary:
// the PDF's text extracts in the order it was written, and poppler inks the
// page where the painter does (the screen shows what prints).
TEST(RightToLeftTextTest, BoardExportsLogicalTextAndPrintsAsPainted)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("rtl.pbn"));
    WriteAll(source, RightToLeftFixture());
    ASSERT_TRUE(doc.OnOpenDocument(source));
    doc.m_nLayoutKind = 1;
    doc.GetGame(0)->m_dwFlags |= 0xFF;
    view.OnInitialUpdate();
    const QString pdf = folder.filePath(QStringLiteral("rtl.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(pdf));
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);
    // The extractor puts each right-to-left run back in the order it was
    // written, between embedding marks. The mixed line's number, shown
    // left of the Hebrew (its place in a left-to-right line), stays there;
    // South's name shares its line in the flowing text.
    const QString embedStart = QStringLiteral("\u202B");
    const QString embedEnd = QStringLiteral("\u202C");
    const QString hebrew = QString::fromUtf8(kHebrewWord);
    const QStringList lines = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out.split(u'\n');
    for (const QString& expected : {embedStart + hebrew + embedEnd, embedStart + QString::fromUtf8(kArabicWord) + embedEnd,
                                    embedStart + QString::fromUtf8(kHebrewCommentary) + embedEnd,
                                    QStringLiteral("Mixed abc 123 ") + embedStart + u' ' + hebrew + embedEnd + QStringLiteral("Smith")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " in\n" << lines.join(u'\n').toStdString();
    // In the order of the page's content the auction's names read as one
    // line, each name whole.
    const QStringList raw =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).out.split(u'\n');
    const QString names = embedStart + hebrew + embedEnd + u' ' + embedStart + QString::fromUtf8(kArabicWord) + embedEnd
        + QStringLiteral(" Mixed abc 123 ") + embedStart + hebrew + embedEnd + QStringLiteral(" Smith");
    EXPECT_TRUE(raw.contains(names)) << raw.join(u'\n').toStdString();

    const QImage rendered = PopplerFirstPage(pdf, folder.filePath(QStringLiteral("page")));
    const QImage painted = PaintedFirstPage(view);
    ASSERT_EQ(rendered.size(), painted.size());
    if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES")) {
        rendered.save(QStringLiteral("/tmp/rtl-poppler.png"));
        painted.save(QStringLiteral("/tmp/rtl-painted.png"));
    }
    EXPECT_GE(InkAgreement(rendered, painted), 0.98);
    EXPECT_GE(InkAgreement(painted, rendered), 0.98);
}
