// The header directives: every directive read into the document's records
// and written back, the order of the header, quoted values with their
// continuation lines, and whole headers through a write and a read.

#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/HeaderDirectives.h"
#include "document/PBNReader.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "model/TextHelpers.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "platform/CodePage.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Local midnight of a day, as the title date holds it.
std::int64_t LocalMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch();
}

class HeaderDirectivesTest : public ::testing::Test
{
protected:
    HeaderDirectivesTest()
    {
        CTranslate::GetTranslate().ClearTranslations();
        m_doc.m_dwDocFlags |= DF_PARSE_ALERTS;
    }
    ~HeaderDirectivesTest() override { CTranslate::GetTranslate().ClearTranslations(); }

    // Reads text as a file is read (the text lives as long as the fixture).
    int Read(const QString& text, int mode = PBN_READ_FILE)
    {
        m_texts.push_back(text);
        return m_doc.ReadPbn(m_texts.back(), nullptr, mode);
    }

    // The header as written into a UTF-8 memory store.
    QString Header(bool omitKeptLines = false, const QString* recoveryState = nullptr)
    {
        CTextStore store;
        store.SetCodePage(CP_UTF8);
        store.OpenMemory();
        m_doc.WriteHeader(store, omitKeptLines, recoveryState, -1);
        store.Close();
        return Decode(store);
    }
    QStringList HeaderLines() { return Lines(Header()); }

    static QString Decode(const CTextStore& store)
    {
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return QString::fromUtf8(bytes);
    }
    static QStringList Lines(const QString& text)
    {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    int Alerts() const { return static_cast<int>(m_reporter.messages.size()); }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CFixedWriterClock m_clock;
    CQuorvelDoc m_doc;
    std::vector<QString> m_texts;
};

// The name of a header line: what follows "%" and blanks, up to a blank;
// "Content-type:" loses its colon.
QString DirectiveName(const QString& line)
{
    qsizetype start = 1;
    while (start < line.size() && line[start] == u' ')
        ++start;
    qsizetype end = line.indexOf(u' ', start);
    QString name = line.mid(start, end < 0 ? -1 : end - start);
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

// Every record a header carries, as comparable lines.
QStringList Records(CQuorvelDoc& doc)
{
    CPrinterHost& printer = CPrinterHost::Current();
    CAppServices& services = CAppServices::Current();
    QStringList r;
    r << QStringLiteral("options %1").arg(doc.m_dwOptions, 0, 16)
      << QStringLiteral("landscape %1").arg(int(printer.IsLandscape()))
      << QStringLiteral("spacing %1 kind %2 event %3 indent %4")
             .arg(doc.m_nBidCardSpacing)
             .arg(doc.m_nLayoutKind)
             .arg(doc.m_nEventSpacing)
             .arg(doc.m_nParaIndent)
      << QStringLiteral("margins %1 %2 %3 %4 gutters %5 %6")
             .arg(doc.m_rcMargins.left)
             .arg(doc.m_rcMargins.top)
             .arg(doc.m_rcMargins.right)
             .arg(doc.m_rcMargins.bottom)
             .arg(doc.m_nGutterWidth)
             .arg(doc.m_nGutterHeight)
      << QStringLiteral("show %1 %2").arg(doc.m_nShowBoardLabels).arg(doc.m_nShowCardTable);
    for (int i = COLOR_SPADE; i < COLOR_COUNT; ++i)
        r << QStringLiteral("color %1 %2").arg(i).arg(services.GetColor(i), 6, 16, QLatin1Char('0'));
    for (const CFontSpec& font : doc.m_fonts)
        r << QStringLiteral("font %1 %2 size %3").arg(font.m_strKey, font.Format()).arg(font.GetSize());
    r << QStringLiteral("pip %1").arg(doc.m_pipFont.Format());
    const CHandRecordTitles& t = doc.m_titles;
    r << QStringLiteral("titles '%1' '%2' %3 '%4' '%5' logo '%6'")
             .arg(t.m_strSite, t.m_strEvent)
             .arg(t.m_tDate)
             .arg(t.m_strSetId, t.m_strSetIdPrefix, doc.m_strTitleLogo);
    r << QStringLiteral("title box %1 '%2'").arg(doc.m_bTitleBoxCenter).arg(doc.m_strTitleBoxText)
      << QStringLiteral("last page %1 '%2'").arg(doc.m_bLastPageCenter).arg(doc.m_strLastPageText);
    r << QStringLiteral("footer flags %1").arg(doc.m_pageFooter.m_dwFlags);
    for (const QString& text : doc.m_pageFooter.m_strTexts)
        r << QStringLiteral("footer '%1'").arg(text);
    const CPaperInfo paper = printer.GetPaperInfo();
    r << QStringLiteral("paper %1 %2 %3").arg(paper.m_nSize).arg(paper.m_nWidth).arg(paper.m_nLength);
    for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i)
        r << QStringLiteral("translate %1 '%2'").arg(i).arg(CTranslate::GetTranslate().GetTranslation(i));
    const CHtmlOptions& html = *doc.m_pHtmlOptions;
    r << QStringLiteral("html %1 %2 %3 %4 %5 '%6' %7 %8 %9")
             .arg(html.m_nFlags, 0, 16)
             .arg(html.m_nSuitRender[0])
             .arg(html.m_nSuitRender[1])
             .arg(html.m_nSuitRender[2])
             .arg(html.m_nSuitRender[3])
             .arg(html.m_strBoilerplate)
             .arg(html.m_nWidthDiagram)
             .arg(html.m_nWidthLabels)
             .arg(html.m_dNavBarHeight);
    for (const QString& source : html.m_strSuitImgSrc)
        r << QStringLiteral("html image '%1'").arg(source);
    for (const QString& line : doc.m_unknownHeaderLines)
        r << QStringLiteral("kept '%1'").arg(line);
    return r;
}

// Gives every value the header carries something other than its default.
void SetEveryValue(CQuorvelDoc& doc)
{
    CPrinterHost& printer = CPrinterHost::Current();
    CAppServices& services = CAppServices::Current();
    // Every option bit that has a keyword.
    doc.m_dwOptions = 0x3FFBFF;
    printer.SetLandscape(true);
    doc.m_nBidCardSpacing = 4;
    doc.m_nLayoutKind = 10;
    for (int i = COLOR_SPADE; i < COLOR_COUNT; ++i)
        services.SetColor(i, 0x010203u * std::uint32_t(i));
    doc.m_nEventSpacing = 6;
    const char* fonts[] = {
        "\"Georgia\",18,700,1", "\"Verdana\",9,300,0", "\"Tahoma\",8,400,1",
        "\"Garamond\",13,400,0", "\"Consolas\",11,700,0", "\"Calibri\",16,600,1",
    };
    for (int i = 0; i < CFontSpec::SLOT_COUNT; ++i)
        ASSERT_TRUE(doc.m_fonts[std::size_t(i)].Parse(QString::fromLatin1(fonts[i])));
    doc.m_nGutterWidth = 125;
    doc.m_nGutterHeight = 375;
    ASSERT_TRUE(ParseDate(doc.m_titles.m_tDate, u"2024.03.01"));
    doc.m_titles.m_strEvent = QStringLiteral("Spring \"Cup\" \\ Pairs");
    doc.m_strTitleLogo = QStringLiteral("club logo.png");
    doc.m_titles.m_strSetId = QStringLiteral("QV-2024-1061-0007");
    doc.m_titles.m_strSetIdPrefix = QStringLiteral("QV");
    doc.m_titles.m_strSite = QStringLiteral("Caf\u00e9 \u4e2d");
    CHtmlOptions& html = *doc.m_pHtmlOptions;
    html.m_nFlags |= HTO_NAVBAR | HTO_SHOWSTATS | HTO_NOHR;
    html.m_nSuitRender = {HTML_SUIT_IMG, HTML_SUIT_NATIVE, HTML_SUIT_UTF8, HTML_SUIT_IMG};
    html.m_strSuitImgSrc[0] = QStringLiteral("img/s.png");
    html.m_strSuitImgSrc[3] = QStringLiteral("img/c.png");
    html.m_strBoilerplate = QStringLiteral("site/bp.htm");
    html.m_nWidthDiagram = 12;
    html.m_nWidthLabels = 3;
    html.m_dNavBarHeight = 1.25;
    doc.m_strLastPageText = QString(90, u'x') + QStringLiteral(" \"quoted\" back\\slash\\nnext line");
    doc.m_bLastPageCenter = 1;
    doc.m_rcMargins = CInchRect{0, 250, 500, 750};
    doc.m_pageFooter.SetText(0, 0, QStringLiteral("&d"));
    doc.m_pageFooter.SetText(1, 2, QStringLiteral("Page \"&p\""));
    doc.m_pageFooter.SetText(2, 1, QStringLiteral("First\\npage"));
    doc.m_pageFooter.m_dwFlags = 3;
    printer.SetPaperInfo(CPaperInfo{9, 2100, 2970});
    doc.m_nParaIndent = 300;
    doc.m_pipFont = CPipFont::GetBuiltIn(3);
    doc.m_nShowBoardLabels = 1;
    doc.m_nShowCardTable = 0;
    doc.m_strTitleBoxText = QString(200, u'y');
    doc.m_bTitleBoxCenter = 1;
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("Board %"), QStringLiteral("Donne \"%\""));
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("Pass"), QStringLiteral("Passe"));
    doc.m_unknownHeaderLines = QStringList{QStringLiteral("%Generator other 1.0"), QStringLiteral("% a remark")};
}

} // namespace

// A new document writes its defaults, line by line.
TEST_F(HeaderDirectivesTest, NewDocumentHeader)
{
    const QStringList expected = {
        "% PBN 2.1",
        "% EXPORT",
        "%Content-type: text/x-pbn; charset=UTF-8",
        "%Creator: Quorvel Version 6.0",
        "%Created: Sat Mar  1 12:00:00 2025 +0000",
        "%QVOptions Center STBorder STShade",
        "%BidAndCardSpacing Thin",
        "%BoardsPerPage 1",
        "%CardTableColors #008000,#ffffff,#aaaaaa",
        "%EventSpacing 0",
        "%Font:CardTable \"Arial\",11,400,0",
        "%Font:Commentary \"Times New Roman\",12,400,0",
        "%Font:Diagram \"Times New Roman\",12,400,0",
        "%Font:Event \"Times New Roman\",12,400,0",
        "%Font:FixedPitch \"Courier New\",10,400,0",
        "%Font:HandRecord \"Arial\",11,400,0",
        "%GutterSize 500,500",
        "%HRTitleDate 0",
        "%HRTitleEvent \"\"",
        "%HRTitleSetID \"\"",
        "%HRTitleSetIDPrefix \"\"",
        "%HRTitleSite \"\"",
        "HTML",
        "%Margins 1000,1000,1000,1000",
        "%PaperSize 1,0,0",
        "%ParaIndent 0",
        "%PipColors #000000,#ff0000,#ff0000,#000000",
        "%PipFont \"Symbol\",\"Symbol\",2,0xAA,0xA9,0xA8,0xA7",
        "%ScoreTableColors #e6e6e6,#000000",
        "%ShowBoardLabels 2",
        "%ShowCardTable 2",
    };
    QStringList lines = HeaderLines();
    // The HTML lines belong to the HTML options' own tests.
    const qsizetype html = lines.indexOf(QStringLiteral("%HRTitleSite \"\"")) + 1;
    while (html < lines.size() && lines[html].startsWith(QStringLiteral("%Html")))
        lines.removeAt(html);
    lines.insert(html, QStringLiteral("HTML"));
    EXPECT_EQ(lines, expected);
}

// Each directive line, read as a file's header, sets its record; written
// back, the header holds the line given (or, with a leading "!", holds no
// line that begins so).
TEST_F(HeaderDirectivesTest, EveryDirectiveReadAndWritten)
{
    using Check = std::function<void(CQuorvelDoc&)>;
    struct Case {
        const char* lines;
        Check check;
        int alerts;
        const char* written;
    };
    CPrinterHost& printer = CPrinterHost::Current();
    CAppServices& services = CAppServices::Current();
    const auto fontIs = [](int slot, const char* text) {
        return [slot, text](CQuorvelDoc& d) {
            EXPECT_EQ(d.m_fonts[std::size_t(slot)].Format(), QString::fromLatin1(text));
        };
    };
    const Case cases[] = {
        // Options: the line replaces the word; unknown words alert, the
        // others still count; a word outside the code page is unknown.
        {"%QVOptions", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, 0u); }, 0, "%QVOptions"},
        {"%QVOptions ZarEval Center\tPBNPlay  NoHRStats",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_CENTER | QVO_PBNPLAY | QVO_ZAREVAL | QVO_NOHRSTATS)); },
         0, "%QVOptions Center NoHRStats PBNPlay ZarEval"},
        {"%QVOptions Float Bogus center Caf\u00e9\u4e2d STSortSxScore",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_FLOAT | QVO_STSORTSXSCORE)); }, 1,
         "%QVOptions Float STSortSxScore"},
        {"%QVOptions Landscape",
         [&printer](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_LANDSCAPE));
             EXPECT_TRUE(printer.IsLandscape());
         },
         0, "%QVOptions Landscape"},
        // Spacing names match exactly; the older name reads the same.
        {"%BidAndCardSpacing Full", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nBidCardSpacing, 3); }, 0,
         "%BidAndCardSpacing Full"},
        {"%BidAndCardSpacing full", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nBidCardSpacing, 2); }, 0,
         "%BidAndCardSpacing Thin"},
        {"%CallAndCardSpacing None", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nBidCardSpacing, 0); }, 0,
         "%BidAndCardSpacing None"},
        // Boards per page: "fit," n is 7 + n; unknown kinds are 1.
        {"%BoardsPerPage fit,2", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nLayoutKind, 9); }, 0, "%BoardsPerPage fit,2"},
        {"%BoardsPerPage 3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nLayoutKind, 1); }, 0, "%BoardsPerPage 1"},
        {"%BoardsPerPage 18", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nLayoutKind, 18); }, 0, "%BoardsPerPage 18"},
        {"%BoardsPerPage 60", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nLayoutKind, 60); }, 0, "%BoardsPerPage 60"},
        {"%BoardsPerPage fit,5", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nLayoutKind, 1); }, 0, "%BoardsPerPage 1"},
        // Colours are RRGGBB in the file and red-low in the table; a short,
        // long or broken list keeps the colours before the fault, silently.
        {"%CardTableColors #102030, #405060,#AbCdEf",
         [&services](CQuorvelDoc&) {
             EXPECT_EQ(services.GetColor(COLOR_CARD_TABLE_FILL), 0x302010u);
             EXPECT_EQ(services.GetColor(COLOR_CARD_TABLE_TEXT), 0x605040u);
             EXPECT_EQ(services.GetColor(COLOR_CARD_TABLE_BORDER), 0xEFCDABu);
         },
         0, "%CardTableColors #102030,#405060,#abcdef"},
        {"%PipColors #0000ff",
         [&services](CQuorvelDoc&) {
             EXPECT_EQ(services.GetColor(COLOR_SPADE), 0xFF0000u);
             EXPECT_EQ(services.GetColor(COLOR_HEART), GetDefaultColor(COLOR_HEART));
         },
         0, "%PipColors #0000ff,#ff0000,#ff0000,#000000"},
        {"%PipColors #000001,#000002,#000003,#000004,#000005",
         [&services](CQuorvelDoc&) { EXPECT_EQ(services.GetColor(COLOR_CLUB), 0x040000u); }, 0,
         "%PipColors #000001,#000002,#000003,#000004"},
        {"%ScoreTableColors #123456,#zz0000",
         [&services](CQuorvelDoc&) {
             EXPECT_EQ(services.GetColor(COLOR_SCORE_SHADE_BACK), 0x563412u);
             EXPECT_EQ(services.GetColor(COLOR_SCORE_SHADE_TEXT), GetDefaultColor(COLOR_SCORE_SHADE_TEXT));
         },
         0, "%ScoreTableColors #123456,#000000"},
        // Event spacing is points: above 100 inches it alerts and is 0; a
        // number has no sign.
        {"%EventSpacing 12", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nEventSpacing, 12); }, 0, "%EventSpacing 12"},
        {"%EventSpacing 7201", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nEventSpacing, 0); }, 1, "%EventSpacing 0"},
        {"%EventSpacing -3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nEventSpacing, 0); }, 0, "%EventSpacing 0"},
        // Fonts: the old misspelt slot name is taken; no colon, an unknown
        // slot or a text that does not parse alert and change nothing.
        {"%Font:Event \"Arial\",14,700,1", fontIs(CFontSpec::SLOT_EVENT, "\"Arial\",14,700,1"), 0,
         "%Font:Event \"Arial\",14,700,1"},
        {"%Font:Commenatry \"Garamond\",9,400,0", fontIs(CFontSpec::SLOT_COMMENTARY, "\"Garamond\",9,400,0"), 0,
         "%Font:Commentary \"Garamond\",9,400,0"},
        {"%Font Event \"Arial\",14,700,0", fontIs(CFontSpec::SLOT_EVENT, "\"Times New Roman\",12,400,0"), 1,
         "%Font:Event \"Times New Roman\",12,400,0"},
        {"%Font:Headline \"Arial\",14,700,0", fontIs(CFontSpec::SLOT_EVENT, "\"Times New Roman\",12,400,0"), 1,
         "!%Font:Headline"},
        {"%Font:Diagram \"Arial\",300,400,0", fontIs(CFontSpec::SLOT_DIAGRAM, "\"Times New Roman\",12,400,0"), 1,
         "%Font:Diagram \"Times New Roman\",12,400,0"},
        // Geometry: 0 stands, a negative value is 0, above 100 inches or a
        // wrong count alerts and gives the default; margins are not checked
        // against the paper.
        {"%GutterSize 250,0",
         [](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_nGutterWidth, 250);
             EXPECT_EQ(d.m_nGutterHeight, 0);
         },
         0, "%GutterSize 250,0"},
        {"%GutterSize -5, 300", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nGutterWidth, 0); }, 0, "%GutterSize 0,300"},
        {"%GutterSize 100001,5", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nGutterHeight, 500); }, 1, "%GutterSize 500,500"},
        {"%GutterSize 7", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nGutterWidth, 500); }, 1, "%GutterSize 500,500"},
        {"%Margins 0,0,0,0", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_rcMargins, (CInchRect{0, 0, 0, 0})); }, 0,
         "%Margins 0,0,0,0"},
        {"%Margins 1,2,3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_rcMargins, (CInchRect{1000, 1000, 1000, 1000})); }, 1,
         "%Margins 1000,1000,1000,1000"},
        {"%Margins -1,2,3,4", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_rcMargins, (CInchRect{0, 2, 3, 4})); }, 0,
         "%Margins 0,2,3,4"},
        {"%Margins 100000,90000,90000,90000",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_rcMargins, (CInchRect{100000, 90000, 90000, 90000})); }, 0,
         "%Margins 100000,90000,90000,90000"},
        {"%Margins 5,5,5,200000", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_rcMargins.left, 1000); }, 1,
         "%Margins 1000,1000,1000,1000"},
        {"%ParaIndent 250", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nParaIndent, 250); }, 0, "%ParaIndent 250"},
        {"%ParaIndent 100001", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nParaIndent, 0); }, 1, "%ParaIndent 0"},
        {"%PaperSize 9,2100,2970",
         [&printer](CQuorvelDoc&) { EXPECT_EQ(printer.GetPaperInfo(), (CPaperInfo{9, 2100, 2970})); }, 0,
         "%PaperSize 9,2100,2970"},
        {"%PaperSize 9,2100", [&printer](CQuorvelDoc&) { EXPECT_EQ(printer.GetPaperInfo(), CPaperInfo()); }, 1,
         "%PaperSize 1,0,0"},
        {"%PaperSize 0,300000,2970", [&printer](CQuorvelDoc&) { EXPECT_EQ(printer.GetPaperInfo(), CPaperInfo()); }, 1,
         "%PaperSize 1,0,0"},
        // Title date: year.month.day after any "#"; 0 or nothing clears it.
        {"%HRTitleDate 2024.3.1",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, LocalMidnight(2024, 3, 1)); }, 0,
         "%HRTitleDate 2024.03.01"},
        {"%HRTitleDate ##2024.12.31",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, LocalMidnight(2024, 12, 31)); }, 0,
         "%HRTitleDate 2024.12.31"},
        {"%HRTitleDate 2024.3.1\r\n%HRTitleDate 0", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, 0); }, 0,
         "%HRTitleDate 0"},
        {"%HRTitleDate 2024.3.1\r\n%HRTitleDate", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, 0); }, 0,
         "%HRTitleDate 0"},
        {"%HRTitleDate 1899.1.1", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, 0); }, 1, "%HRTitleDate 0"},
        {"%HRTitleDate 2024.13.1", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_tDate, 0); }, 1, "%HRTitleDate 0"},
        // Quoted values: a backslash makes the next character literal.
        {"%HRTitleEvent \"Club \\\"Cup\\\" \\\\ night\"",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_strEvent, QStringLiteral("Club \"Cup\" \\ night")); }, 0,
         "%HRTitleEvent \"Club \\\"Cup\\\" \\\\ night\""},
        {"%HRTitleSite \"Hall\"", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_strSite, QStringLiteral("Hall")); }, 0,
         "%HRTitleSite \"Hall\""},
        {"%HRTitleSetID \"QV-1\"", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_strSetId, QStringLiteral("QV-1")); },
         0, "%HRTitleSetID \"QV-1\""},
        {"%HRTitleSetIDPrefix \"AB\"",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_titles.m_strSetIdPrefix, QStringLiteral("AB")); }, 0,
         "%HRTitleSetIDPrefix \"AB\""},
        {"%HRTitleLogo \"logo.png\"", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_strTitleLogo, QStringLiteral("logo.png")); },
         0, "%HRTitleLogo \"logo.png\""},
        {"%HRTitleLogo \"\"", [](CQuorvelDoc& d) { EXPECT_TRUE(d.m_strTitleLogo.isEmpty()); }, 0, "!%HRTitleLogo"},
        // Footers: kind and position 0-2; beyond is dropped silently.
        {"%PageFooter:2,1 \"Page &p of &P\"",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_pageFooter.GetText(2, 1), QStringLiteral("Page &p of &P")); }, 0,
         "%PageFooter:2,1 \"Page &p of &P\""},
        {"%PageFooter:3,0 \"x\"\r\n%PageFooter:0,3 \"y\"",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_pageFooter, CPageFooterData()); }, 0, "!%PageFooter"},
        {"%PageFooterFlags 3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_pageFooter.m_dwFlags, 3u); }, 0,
         "%PageFooterFlags 3"},
        {"%PageFooterFlags 0", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_pageFooter.m_dwFlags, 0u); }, 0,
         "!%PageFooterFlags"},
        {"%PipFont \"Cards\",\"Cards\",0,0x73,0x68,0x64,0x63",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_pipFont, CPipFont::GetBuiltIn(1)); }, 0,
         "%PipFont \"Cards\",\"Cards\",0,0x73,0x68,0x64,0x63"},
        // Show values 0-2; another number gives 2 with an alert.
        {"%ShowBoardLabels 0", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nShowBoardLabels, 0); }, 0, "%ShowBoardLabels 0"},
        {"%ShowCardTable 1\r\n%ShowCardTable 3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_nShowCardTable, 2); }, 1,
         "%ShowCardTable 2"},
        // Page texts: the lines of one text join; the centring follows.
        {"%TitleBoxText \"Welcome\\\\nto the club\"\r\n%TitleBoxTextCenter 1",
         [](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_strTitleBoxText, QStringLiteral("Welcome\\nto the club"));
             EXPECT_EQ(d.m_bTitleBoxCenter, 1);
         },
         0, "%TitleBoxText \"Welcome\\\\nto the club\""},
        {"%TitleBoxText \"x\"\r\n%TitleBoxTextCenter 7", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_bTitleBoxCenter, 1); }, 0,
         "%TitleBoxTextCenter 1"},
        {"%LastPageText \"Thanks \"\r\n%LastPageText \"for playing\"\r\n%LastPageTextCenter 0",
         [](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_strLastPageText, QStringLiteral("Thanks for playing"));
             EXPECT_EQ(d.m_bLastPageCenter, 0);
         },
         0, "%LastPageTextCenter 0"},
        // Translations: the phrase as read, the translation unescaped; a
        // missing string is empty (which removes nothing here).
        {"%Translate \"Board %\" \"Donne \\\"%\\\"\"",
         [](CQuorvelDoc&) {
             EXPECT_EQ(CTranslate::GetTranslate().GetTranslation(CTranslate::PHRASE_BOARD),
                       QStringLiteral("Donne \"%\""));
         },
         0, "%Translate \"Board %\" \"Donne \\\"%\\\"\""},
        {"%Translate \"Pass\"",
         [](CQuorvelDoc&) { EXPECT_FALSE(CTranslate::GetTranslate().HasTranslations()); }, 0, "!%Translate"},
        // Either token may stand without quotes.
        {"%Translate North Nord",
         [](CQuorvelDoc&) {
             EXPECT_EQ(CTranslate::GetTranslate().GetTranslation(CTranslate::PHRASE_NORTH), QStringLiteral("Nord"));
         },
         0, "%Translate \"North\" \"Nord\""},
        {"%Translate\tPass \"Passe \\\"x\\\"\"\r\n%Translate \"South\" S\\\\ud",
         [](CQuorvelDoc&) {
             EXPECT_EQ(CTranslate::GetTranslate().GetTranslation(CTranslate::PHRASE_PASS), QStringLiteral("Passe \"x\""));
             EXPECT_EQ(CTranslate::GetTranslate().GetTranslation(CTranslate::PHRASE_NORTH + 2), QStringLiteral("S\\ud"));
         },
         0, "%Translate \"South\" \"S\\\\ud\""},
        // HTML options take their own lines; one they do not know is
        // dropped without a word and not kept.
        {"%HtmlOptions NavBar",
         [](CQuorvelDoc& d) { EXPECT_TRUE(d.m_pHtmlOptions->m_nFlags & HTO_NAVBAR); }, 0, "%HtmlOptions NavBar"},
        {"%HtmlNonsense 1", [](CQuorvelDoc& d) { EXPECT_TRUE(d.m_unknownHeaderLines.isEmpty()); }, 0,
         "!%HtmlNonsense"},
        // The recovery state is read, and written only when given.
        {"%RecoveryState 1,2,3", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_strRecoveryState, QStringLiteral("1,2,3")); },
         0, "!%RecoveryState"},
        // The standard lines are written anew, once; other lines are kept.
        {"%Created: yesterday\r\n%Creator: someone",
         [](CQuorvelDoc& d) { EXPECT_TRUE(d.m_unknownHeaderLines.isEmpty()); }, 0, "%Creator: Quorvel Version 6.0"},
        {"%Generator  other\t1.0 ", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_unknownHeaderLines.size(), 1); }, 0,
         "%Generator  other\t1.0 "},
        {"%HRTitleColour \"red\"", [](CQuorvelDoc& d) { EXPECT_EQ(d.m_unknownHeaderLines.size(), 1); }, 0,
         "%HRTitleColour \"red\""},

        // Older directives: read, never written.
        {"%PageOrientation 1",
         [&printer](CQuorvelDoc& d) {
             EXPECT_TRUE(d.m_dwOptions & QVO_LANDSCAPE);
             EXPECT_TRUE(printer.IsLandscape());
         },
         0, "!%PageOrientation"},
        {"%GutterLines 2",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions & (QVO_GUTTERH | QVO_GUTTERV), std::uint32_t(QVO_GUTTERV)); },
         0, "%QVOptions Center GutterV STBorder STShade"},
        {"%GutterLines 3\r\n%PlayFormat 1\r\n%PageHeader 1\r\n%UseCardTableFontSize 1",
         [](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_CENTER | QVO_GUTTERH | QVO_GUTTERV | QVO_PBNPLAY | QVO_PAGEHEADER
                                                    | QVO_TABLEFONTSIZE | QVO_STBORDER | QVO_STSHADE));
         },
         0, "!%PlayFormat"},
        // Center seen without Float clears Float; without the preformatted
        // directive it sets PreAll.
        {"%QVOptions Center Float\r\n%Center 1",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_CENTER | QVO_FLOAT)); }, 0, "!%Center"},
        {"%Float 1\r\n%Center 0",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions & (QVO_CENTER | QVO_FLOAT | QVO_PREALL), std::uint32_t(QVO_FLOAT | QVO_PREALL)); },
         0, "!%Float"},
        {"%Float 1\r\n%Center 1\r\n%AllCommentaryPreformatted 0\r\n%ShowHCP 1\r\n%JustifyText 1",
         [](CQuorvelDoc& d) {
             EXPECT_EQ(d.m_dwOptions & (QVO_CENTER | QVO_FLOAT | QVO_PREALL | QVO_SHOWHCP | QVO_JUSTIFY),
                       std::uint32_t(QVO_CENTER | QVO_FLOAT | QVO_SHOWHCP | QVO_JUSTIFY));
         },
         0, "%QVOptions Center Float Justify ShowHCP STBorder STShade"},
        {"%ScoreTable Border MPSort",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_CENTER | QVO_STBORDER | QVO_STSORTMP)); }, 0,
         "%QVOptions Center STBorder STSortMP"},
        {"%QVOptions STSortSxScore STFixedPitch\r\n%ScoreTable Shade Sideways",
         [](CQuorvelDoc& d) { EXPECT_EQ(d.m_dwOptions, std::uint32_t(QVO_STSHADE)); }, 1, "!%ScoreTable "},
        {"%FontFace Verdana\r\n%FontSize 14\r\n%FontWeight 700\r\n%FontSize 0\r\n%FontWeight 0",
         fontIs(CFontSpec::SLOT_DIAGRAM, "\"Verdana\",14,700,0"), 0, "%Font:Diagram \"Verdana\",14,700,0"},
        {"%CommentaryFontSize 9\r\n%CommentaryFontFace Garamond",
         fontIs(CFontSpec::SLOT_COMMENTARY, "\"Garamond\",9,400,0"), 0, "%Font:Commentary \"Garamond\",9,400,0"},
        // A face with a double quote could not be saved in the quoted form.
        {"%CommentaryFontSize 9\r\n%CommentaryFontFace Garamond\r\n%CommentaryFontFace Odd \"Face\"",
         fontIs(CFontSpec::SLOT_COMMENTARY, "\"Garamond\",9,400,0"), 1, "%Font:Commentary \"Garamond\",9,400,0"},
        {"%EventFontWeight 700\r\n%EventFontFace Tahoma\r\n%EventFontSize 500",
         fontIs(CFontSpec::SLOT_EVENT, "\"Tahoma\",12,700,0"), 1, "!%EventFont"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        m_doc.DeleteContents();
        m_reporter.messages.clear();
        Read(QString::fromUtf8(c.lines) + QStringLiteral("\r\n"));
        c.check(m_doc);
        EXPECT_EQ(Alerts(), c.alerts);
        const QStringList lines = HeaderLines();
        const QString written = QString::fromUtf8(c.written);
        if (written.startsWith(u'!')) {
            for (const QString& line : lines)
                EXPECT_FALSE(line.startsWith(written.mid(1))) << line.toStdString();
        } else {
            EXPECT_TRUE(lines.contains(written)) << Header().toStdString();
        }
    }
}

// The older option directives mark the document modified when they change
// a bit, as the older font sizes do; every other directive assigns quietly.
TEST_F(HeaderDirectivesTest, OlderDirectivesMarkTheDocumentModified)
{
    struct Case {
        const char* line;
        bool modifies;
    };
    const Case cases[] = {
        {"%PlayFormat 1", true},
        {"%PlayFormat 0", false},
        {"%Center 0", true},
        {"%PageOrientation 1", true},
        {"%FontSize 20", true},
        {"%FontSize 12", false},
        {"%FontFace Verdana", false},
        {"%QVOptions PBNPlay Landscape", false},
        {"%Margins 1,2,3,4", false},
        {"%Font:Event \"Arial\",20,700,0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_doc.DeleteContents();
        const int count = m_doc.m_nModCount;
        Read(QString::fromLatin1(c.line) + QStringLiteral("\r\n"));
        EXPECT_EQ(m_doc.m_nModCount != count, c.modifies);
    }
}

// The legacy PipNoHide switch shows the played cards of every board read.
TEST_F(HeaderDirectivesTest, PipNoHideReachesEveryBoard)
{
    EXPECT_EQ(Read(QStringLiteral("%PipNoHide 1\r\n[Board \"1\"]\r\n[QVFlags \"1001f\"]\r\n\r\n[Board \"2\"]\r\n")), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_doc.GetGame(i)->m_dwFlags & 0x30000u, 0x20000u) << i;
    }
}

// A layout file carries no titles of its own, but its logo; directives
// between boards are applied as in the header; modes 3 and 7 skip them.
TEST_F(HeaderDirectivesTest, ModesDecideWhichDirectivesApply)
{
    Read(QStringLiteral("%HRTitleSite \"Hall\"\r\n%HRTitleDate 2024.1.2\r\n%HRTitleLogo \"a.png\"\r\n%EventSpacing 4\r\n"),
         PBN_READ_LAYOUT);
    EXPECT_TRUE(m_doc.m_titles.m_strSite.isEmpty());
    EXPECT_EQ(m_doc.m_titles.m_tDate, 0);
    EXPECT_EQ(m_doc.m_strTitleLogo, QStringLiteral("a.png"));
    EXPECT_EQ(m_doc.m_nEventSpacing, 4);

    m_doc.DeleteContents();
    Read(QStringLiteral("[Board \"1\"]\r\n\r\n%EventSpacing 5\r\n[Board \"2\"]\r\n"));
    EXPECT_EQ(m_doc.m_nEventSpacing, 5);

    for (int mode : {PBN_READ_INSERT, PBN_READ_SECONDARY}) {
        m_doc.DeleteContents();
        Read(QStringLiteral("%EventSpacing 6\r\n%Margins 1,1,1,1\r\n[Board \"1\"]\r\n"), mode);
        EXPECT_EQ(m_doc.m_nEventSpacing, 0) << mode;
        EXPECT_EQ(m_doc.m_rcMargins.left, 1000) << mode;
    }
}

// Without title directives an opened file takes its titles from the first
// board; one title directive (not the logo) keeps the board's tags out.
TEST_F(HeaderDirectivesTest, TitlesComeFromTheFirstBoardOnlyWithoutTitleDirectives)
{
    const QString board = QStringLiteral("[Event \"Spring Cup Set QV-2024-1061-0007\"]\r\n[Site \"Hall\"]\r\n"
                                         "[Date \"2024.03.01\"]\r\n[Board \"1\"]\r\n");
    Read(QStringLiteral("%HRTitleLogo \"a.png\"\r\n") + board);
    EXPECT_EQ(m_doc.m_titles.m_strEvent, QStringLiteral("Spring Cup"));
    EXPECT_EQ(m_doc.m_titles.m_strSetId, QStringLiteral("QV-2024-1061-0007"));
    EXPECT_EQ(m_doc.m_titles.m_strSetIdPrefix, QStringLiteral("QV"));
    EXPECT_EQ(m_doc.m_titles.m_strSite, QStringLiteral("Hall"));
    EXPECT_EQ(m_doc.m_titles.m_tDate, LocalMidnight(2024, 3, 1));

    m_doc.DeleteContents();
    Read(QStringLiteral("%HRTitleSite \"\"\r\n") + board);
    EXPECT_EQ(m_doc.m_titles, CHandRecordTitles());
}

// The header's lines come in their fixed order.
TEST_F(HeaderDirectivesTest, WriteHeaderOrder)
{
    SetEveryValue(m_doc);
    const QString recovery = QStringLiteral("state");
    QStringList names;
    for (const QString& line : Lines(Header(false, &recovery))) {
        const QString name = DirectiveName(line);
        // The HTML options' lines (their order is their own) count as one.
        if (name.startsWith(QStringLiteral("Html"))) {
            if (names.last() != QStringLiteral("Html"))
                names << QStringLiteral("Html");
            continue;
        }
        names << name;
    }
    const QStringList expected = {
        "PBN", "EXPORT", "Content-type", "Creator", "Created", "RecoveryState", "QVOptions", "BidAndCardSpacing",
        "BoardsPerPage", "CardTableColors", "EventSpacing", "Font:CardTable", "Font:Commentary", "Font:Diagram",
        "Font:Event", "Font:FixedPitch", "Font:HandRecord", "GutterSize", "HRTitleDate", "HRTitleEvent",
        "HRTitleLogo", "HRTitleSetID", "HRTitleSetIDPrefix", "HRTitleSite", "Html", "LastPageText", "LastPageText",
        "LastPageTextCenter", "Margins", "PageFooter:0,0", "PageFooter:1,2", "PageFooter:2,1", "PageFooterFlags",
        "PaperSize", "ParaIndent", "PipColors", "PipFont", "ScoreTableColors", "ShowBoardLabels", "ShowCardTable",
        "TitleBoxText", "TitleBoxText", "TitleBoxText", "TitleBoxText", "TitleBoxTextCenter", "Translate",
        "Translate", "Generator", "a",
    };
    EXPECT_EQ(names, expected);

    // Every option keyword in table order; the kept lines can be left out.
    EXPECT_TRUE(Header().contains(QStringLiteral(
        "%QVOptions Center Float GutterH GutterV Justify Landscape NoHRStats PageHeader PBNPlay PreAll ShowHCP "
        "STBorder STFixedPitch STShade STSortMP STSortPair STSortScore STSortSection STSortSxScore TableFontSize "
        "ZarEval\r\n")));
    const QString omitted = Header(true);
    EXPECT_FALSE(omitted.contains(QStringLiteral("%Generator")));
    EXPECT_TRUE(omitted.endsWith(QStringLiteral("%Translate \"Pass\" \"Passe\"\r\n")));
}

// A header with every value off its default reads back into the same
// records, and writes the same bytes again; so does a whole file through
// save, open and save.
TEST_F(HeaderDirectivesTest, EveryValueSurvivesWriteAndRead)
{
    SetEveryValue(m_doc);
    const QStringList before = Records(m_doc);
    const QString first = Header();

    m_doc.DeleteContents();
    ASSERT_NE(Records(m_doc), before);
    Read(first);
    EXPECT_EQ(Records(m_doc), before);
    EXPECT_EQ(Header(), first);
    EXPECT_EQ(m_doc.m_nModCount, 0);

    // Through files: the second save gives the first one's bytes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    m_doc.NewGame()->SetTagValue(TAG_BOARD, QStringLiteral("1"), true);
    ASSERT_TRUE(m_doc.SaveFile(dir.filePath(QStringLiteral("a.pbn"))));
    m_doc.DeleteContents();
    ASSERT_TRUE(m_doc.OnOpenDocument(dir.filePath(QStringLiteral("a.pbn"))));
    EXPECT_EQ(Records(m_doc), before);
    ASSERT_TRUE(m_doc.SaveFile(dir.filePath(QStringLiteral("b.pbn"))));
    const QByteArray a = ReadWholeFile(dir.filePath(QStringLiteral("a.pbn")));
    EXPECT_EQ(ReadWholeFile(dir.filePath(QStringLiteral("b.pbn"))), a);
    // The site is not Windows-1252: the file went out as UTF-8.
    EXPECT_TRUE(a.contains("charset=UTF-8\r\n"));
    EXPECT_EQ(a.count("%Created"), 1);
}

// An older file's header, opened and saved, is written in today's form;
// saved again after opening that, it stays byte for byte.
TEST_F(HeaderDirectivesTest, OlderHeaderSettlesAfterOneSave)
{
    Read(QStringLiteral("% PBN 1.0\r\n%Creator: Other\r\n%Generator 7\r\n%PageOrientation 1\r\n%GutterLines 1\r\n"
                        "%FontFace Arial\r\n%FontSize 9\r\n%CallAndCardSpacing Full\r\n%ScoreTable Border PairSort\r\n"
                        "%Center 1\r\n%TitleBoxText \"A\"\r\n%TitleBoxText \"B\"\r\n\r\n[Board \"1\"]\r\n"));
    const QString first = Header();
    EXPECT_TRUE(first.contains(QStringLiteral(
        "%QVOptions Center GutterH Landscape PreAll STBorder STSortPair\r\n%BidAndCardSpacing Full\r\n")));
    EXPECT_TRUE(first.contains(QStringLiteral("%Font:Diagram \"Arial\",9,400,0\r\n")));
    EXPECT_TRUE(first.contains(QStringLiteral("%TitleBoxText \"AB\"\r\n%TitleBoxTextCenter 0\r\n")));
    EXPECT_TRUE(first.endsWith(QStringLiteral("%Generator 7\r\n")));

    m_doc.DeleteContents();
    Read(first);
    EXPECT_EQ(Header(), first);
}

// Quoted values: escapes, and continuation lines within the column limit
// that always advance and never split an escape or a surrogate pair.
TEST_F(HeaderDirectivesTest, WriteStringDirectiveContinuationLines)
{
    const QString a62(62, u'a');
    const QString card = QString::fromUtf16(u"\U0001F0A1");
    struct Case {
        QString name;
        QString text;
        int limit;
        QStringList lines;
    };
    const auto line = [](const QString& name, const QString& value) -> QString {
        return u'%' + name + QStringLiteral(" \"") + value + u'"';
    };
    const QString box = QStringLiteral("TitleBoxText");
    const Case cases[] = {
        // "%TitleBoxText \"" takes 15 of the 78 columns: 63 are left.
        {box, QString(100, u'a'), 78, {line(box, QString(63, u'a')), line(box, QString(37, u'a'))}},
        {box, QString(63, u'a'), 78, {line(box, QString(63, u'a'))}},
        {box, QString(78, u'w') + QStringLiteral(" word"), 78,
         {line(box, QString(63, u'w')), line(box, QString(15, u'w') + QStringLiteral(" word"))}},
        // An escape needs two columns before the last one.
        {box, QString(61, u'a') + QStringLiteral("\"b"), 78,
         {line(box, QString(61, u'a') + QStringLiteral("\\\"")), line(box, QStringLiteral("b"))}},
        {box, a62 + QStringLiteral("\"b"), 78, {line(box, a62), line(box, QStringLiteral("\\\"b"))}},
        {box, a62 + QStringLiteral("\\"), 78, {line(box, a62), line(box, QStringLiteral("\\\\"))}},
        {box, a62 + card, 78, {line(box, a62), line(box, card)}},
        // A limit narrower than the name still writes a character a line.
        {box, QStringLiteral("abc"), 10, {line(box, QStringLiteral("a")), line(box, QStringLiteral("b")),
                                          line(box, QStringLiteral("c"))}},
        // No limit: one line, however long.
        {QStringLiteral("HRTitleSite"), QString(300, u's'), kNoColumnLimit,
         {line(QStringLiteral("HRTitleSite"), QString(300, u's'))}},
        {QStringLiteral("HRTitleSite"), QString(), kNoColumnLimit, {line(QStringLiteral("HRTitleSite"), QString())}},
        // A line break never ends the line: it goes out as backslash and n.
        {QStringLiteral("PageFooter:0,1"), QStringLiteral("one\r\ntwo\nthree"), kNoColumnLimit,
         {line(QStringLiteral("PageFooter:0,1"), QStringLiteral("one\\\\ntwo\\\\nthree"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CTextStore store;
        store.SetCodePage(CP_UTF8);
        store.OpenMemory();
        WriteStringDirective(store, c.name, c.text, c.limit);
        store.Close();
        const QString written = Decode(store);
        EXPECT_EQ(Lines(written), c.lines);
        if (c.name == box) {
            // The reader joins the lines into the text again.
            m_doc.DeleteContents();
            Read(written);
            EXPECT_EQ(m_doc.m_strTitleBoxText, c.text);
        }
    }
}

// A page text of 100 characters goes out on two lines of the directive.
TEST_F(HeaderDirectivesTest, LongPageTextsWrapInTheHeader)
{
    m_doc.m_strTitleBoxText = QString(100, u't');
    m_doc.m_strLastPageText = QString(70, u'l');
    const QString header = Header();
    EXPECT_TRUE(header.contains(QStringLiteral("%TitleBoxText \"") + QString(63, u't') + QStringLiteral("\"\r\n")
                                + QStringLiteral("%TitleBoxText \"") + QString(37, u't') + QStringLiteral("\"\r\n")
                                + QStringLiteral("%TitleBoxTextCenter 0\r\n")));
    // "%LastPageText \"" takes 15 columns as well.
    EXPECT_TRUE(header.contains(QStringLiteral("%LastPageText \"") + QString(63, u'l') + QStringLiteral("\"\r\n")
                                + QStringLiteral("%LastPageText \"") + QString(7, u'l') + QStringLiteral("\"\r\n")));
}

// Numbers are written and read the same whatever the C library's locale.
TEST_F(HeaderDirectivesTest, NumbersIgnoreTheLocale)
{
    SetEveryValue(m_doc);
    const QString plain = Header();
    {
        CScopedCommaLocale comma;
        EXPECT_EQ(Header(), plain);
        m_doc.DeleteContents();
        Read(plain);
        EXPECT_EQ(Header(), plain);
    }
}

// After a read both saved page layouts exist: the current kind's holds what
// the directives set, the other its defaults.
TEST_F(HeaderDirectivesTest, ReadingFillsTheSavedPageLayouts)
{
    Read(QStringLiteral("%QVOptions GutterH Landscape\r\n%BoardsPerPage 18\r\n%Margins 0,1,2,3\r\n"
                        "%GutterSize 10,20\r\n"));
    EXPECT_EQ(m_doc.GetPageLayoutSlot(), int(LAYOUT_SLOT_HAND_RECORD));
    const CPageLayoutSettings* handRecord = m_doc.GetSavedPageLayout(LAYOUT_SLOT_HAND_RECORD);
    ASSERT_NE(handRecord, nullptr);
    EXPECT_EQ(*handRecord, (CPageLayoutSettings{0, 1, 2, 3, LAYOUT_HAND_RECORD, 10, 20, 1, 0, 1}));
    const CPageLayoutSettings* normal = m_doc.GetSavedPageLayout(LAYOUT_SLOT_NORMAL);
    ASSERT_NE(normal, nullptr);
    CPageLayoutSettings expected;
    expected.SetNormalDefaults();
    EXPECT_EQ(*normal, expected);
    EXPECT_EQ(expected, (CPageLayoutSettings{1000, 1000, 1000, 1000, 1, 500, 500, 0, 0, 0}));
    EXPECT_EQ(m_doc.GetSavedPageLayout(2), nullptr);

    // The hand-record defaults: at least a quarter inch, both gutter lines.
    CPageLayoutSettings defaults;
    defaults.SetHandRecordDefaults(300, 400, 100, 500, 0, 250);
    EXPECT_EQ(defaults, (CPageLayoutSettings{250, 500, 250, 250, LAYOUT_HAND_RECORD, 300, 400, 1, 1, 0}));
}
