// The XHTML text and style helpers and the auction, notes, lead and play
// tables: exact fragments for the main cases, and every fragment of the
// option matrix and of hostile texts wrapped in an XHTML 1.0 page that
// xmllint validates against the DTD, offline.

#include "TestSupport.h"
#include "HtmlPageSupport.h"

#include "document/AppServices.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "publish/HtmlTables.h"
#include "publish/HtmlText.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <functional>

namespace {

const QByteArray kBoards = R"([Event "Fixture & <Co>"]
[Board "1"]
[West "Wö & <W>"]
[North "N\"q"]
[East ""]
[South ""]
[Dealer "S"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Declarer "S"]
[Contract "3NT"]
[Result "9"]
[Auction "S"]
1C { Strong & <artificial>\n\S x "q" 'a' } 1NT =1= X =2= XX AP
[Note "1:15-17 <b>balanced"]
[Note "2:Penalty & more"]
[Play "W"]
SK HA DJ CQ
S2 S3 S4 S5
[Event ""]
[Board "2"]
[Dealer "W"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Auction "W"]
Pass 1S Pass 4S
AP
[Note "1:one"]
[Note "2:two"]
[Note "4:four"]
[Play "N"]
DT =1= - - -
)";

class HtmlTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("boards.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBoards);
        file.close();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        view = std::make_unique<CQuorvelView>(doc);
        html = std::make_unique<CHtmlText>(*view);
        doc.m_pHtmlOptions->SetDefaults();
        SelectBoard(0);
        view->m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
        view->m_bColor[0] = true;
        CAppServices::Current().SetColor(COLOR_SPADE, 0);
        CAppServices::Current().SetColor(COLOR_HEART, 0x0000FF);
        CAppServices::Current().SetColor(COLOR_DIAMOND, 0x0080FF);     // orange, red in the low byte
        CAppServices::Current().SetColor(COLOR_CLUB, 0x008000);
        Prepare();
    }
    void SelectBoard(int index)
    {
        doc.m_nCurGame = index;
        doc.m_pCurGame = doc.GetGame(index);
    }
    // The glyph strings are set up for HTML before each board.
    void Prepare() { view->SetupGlyphStrings(nullptr); }
    CHtmlOptions& Options() { return *doc.m_pHtmlOptions; }
    QString Text(QStringView text, int mode, int slot = 1, const QString& style = QString(),
                 const QString& className = QString())
    {
        return CaptureStore([&](CTextStore& s) { html->WriteHtmlText(s, text, slot, mode, style, className); });
    }
    QString Suit(QStringView text, int position, int flags = 0)
    {
        return CaptureStore([&](CTextStore& s) { html->WriteHtmlSuitText(s, text, position, 1, flags); });
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    QTemporaryDir dir;
    CQuorvelDoc doc;
    std::unique_ptr<CQuorvelView> view;
    std::unique_ptr<CHtmlText> html;
};

} // namespace

// CSS fonts: NoFonts empties all but the forced card-table font; the size in
// whole points; the card table takes the hand font's size less one.
TEST_F(HtmlTextTest, CssFonts)
{
    doc.m_fonts[1].Set(QStringLiteral("Times New Roman"), 0, 700, 1);
    doc.m_fonts[1].SetFromLogFont(QString(), 0, 0, true, 96);
    const QString spec = html->CssFontSpec(1, -1, 400, false, false);
    EXPECT_TRUE(spec.startsWith(u"font: italic bold ")) << spec.toStdString();
    EXPECT_TRUE(spec.contains(u"'Times New Roman'")) << spec.toStdString();
    EXPECT_TRUE(spec.endsWith(u';')) << spec.toStdString();
    EXPECT_EQ(html->CssFontSpec(1, -1, 700, false, false).contains(u"bold"), false);
    EXPECT_TRUE(html->CssFontSpec(1, -1, 400, true, false).contains(u"Courier New")) << "fixed pitch";

    const QString table = html->CssFontSpec(2, -1, 400, false, false);
    const int handPoints = doc.m_fonts[1].GetSize() / 10;
    EXPECT_TRUE(table.contains(QStringLiteral(" %1pt ").arg(handPoints - 1))) << table.toStdString();

    Options().m_nFlags |= HTO_NOFONTS;
    EXPECT_EQ(html->CssFontSpec(1, -1, 400, false, false), QString());
    EXPECT_EQ(html->CssFontSpecScaled(true, false, 1, 2.0), QString());
    EXPECT_FALSE(html->CssFontSpec(2, -1, 400, false, true).isEmpty());
    EXPECT_EQ(html->GetHtmlFontPixels(), 16);       // 12 points at 96 dpi
}

// Cells and box tables over the style switches; every one valid.
TEST_F(HtmlTextTest, CellsAndBoxTables)
{
    Options().m_nFlags = HTO_MARKER | HTO_NOFONTS;
    EXPECT_EQ(CaptureStore([&](CTextStore& s) { html->WriteHtmlCell(s, HTC_LEFT | HTC_NOWRAP, 2); }),
              QStringLiteral("<td align=\"left\" nowrap=\"nowrap\" colspan=\"2\" "
                             "style=\"border-style: none; padding: 1px;\">"));
    EXPECT_EQ(CaptureStore([&](CTextStore& s) { html->WriteHtmlCell(s, HTC_NOHOUSE | HTC_OPEN, 1); }),
              QStringLiteral("<td style=\"\""));
    Options().m_nFlags = HTO_NOSTYLE | HTO_NOFONTS;
    EXPECT_EQ(CaptureStore([&](CTextStore& s) { html->WriteHtmlBoxTable(s, true); }),
              QStringLiteral("<table class=\"qvhd\" width=\"320\">\r\n<tr><td>"));
    for (std::uint32_t flags : {std::uint32_t(HTO_MARKER), 0u, std::uint32_t(HTO_NOSTYLE), std::uint32_t(HTO_NODIVSPAN | HTO_MARKER), std::uint32_t(HTO_NOFONTS)}) {
        Options().m_nFlags = flags;
        const QString box = CaptureStore([&](CTextStore& s) {
            html->WriteHtmlBoxTable(s, true);
            s.Write(QStringLiteral("x</td></tr></table>"));
        });
        EXPECT_EQ(ValidateXhtmlBody(box), QString()) << flags;
    }
}

// Suit glyphs: every render mode with and without colour under each style
// switch, with the symbol face; a suit in pre is never an img or font.
TEST_F(HtmlTextTest, SuitGlyphMatrix)
{
    EXPECT_EQ(html->GetHtmlSuitColor(0), QString()) << "black gives nothing";
    EXPECT_EQ(html->GetHtmlSuitColor(1), QStringLiteral("red"));
    EXPECT_EQ(html->GetHtmlSuitColor(2), QStringLiteral("#ff8000"));
    EXPECT_EQ(html->GetHtmlSuitColor(4), QString());

    Options().m_nFlags = HTO_MARKER;
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'h', 1, false), QStringLiteral("<span style=\"color: red\">&hearts;</span>"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'S', 1, false), QStringLiteral("&spades;"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'n', 1, true), QStringLiteral("<br/>"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'<', 1, true), QStringLiteral("&lt;"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'&', 1, true), QStringLiteral("&amp;"));
    Options().m_nFlags = HTO_NOSTYLE;
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'H', 1, false), QStringLiteral("<font color=\"red\">&hearts;</font>"));
    Options().m_nFlags = HTO_NODIVSPAN;
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'H', 1, false), QStringLiteral("<span style=\"color: red\">&hearts;</span>"));
    Options().m_nSuitRender = {HTML_SUIT_IMG, HTML_SUIT_IMG, HTML_SUIT_IMG, HTML_SUIT_IMG};
    Options().SetSuitImageSource(3, QStringLiteral("a&b\".gif"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'c', 1, false), QStringLiteral("<img src=\"a&amp;b&quot;.gif\" alt=\"C\" />"));
    EXPECT_EQ(html->GetHtmlSuitGlyph(u'c', 1, false, HTS_PRE).indexOf(u"<img"), -1);

    doc.m_fonts[1].Set(QStringLiteral("Arial"), 0, 0, 0);
    doc.m_fonts[1].SetFromLogFont(QString(), 0, 0, false, 96);
    const std::uint32_t flagSets[] = {HTO_MARKER, 0u, HTO_NOSTYLE, HTO_NODIVSPAN, HTO_NOSTYLE | HTO_NODIVSPAN};
    for (int render = 0; render < HTML_SUIT_MODES; ++render) {
        Options().m_nSuitRender = {render, render, render, render};
        Prepare();
        for (bool color : {true, false}) {
            view->m_bColor[0] = color;
            for (std::uint32_t flags : flagSets) {
                Options().m_nFlags = flags;
                for (const char* face : {"Arial", "GillSans Bridge"}) {
                    doc.m_fonts[1].SetFaceName(QString::fromLatin1(face));
                    QString body = QStringLiteral("<p>");
                    QString pre = QStringLiteral("<pre>");
                    for (QChar suit : QStringView(u"SHDC")) {
                        body += html->GetHtmlSuitGlyph(suit, 1, false);
                        const QString inPre = html->GetHtmlSuitGlyph(suit, 1, false, HTS_PRE);
                        EXPECT_EQ(inPre.indexOf(u"<img"), -1);
                        EXPECT_EQ(inPre.indexOf(u"<font"), -1);
                        pre += inPre;
                    }
                    if (render == HTML_SUIT_NATIVE && QString::fromLatin1(face) == u"GillSans Bridge") {
                        EXPECT_TRUE(body.contains(u']')) << body.toStdString();
                    }
                    if (render == HTML_SUIT_NATIVE && QString::fromLatin1(face) == u"Arial") {
                        EXPECT_TRUE(body.contains(u"pt Symbol")) << body.toStdString();
                    }
                    body += QStringLiteral("</p>") + pre + QStringLiteral("</pre>");
                    EXPECT_EQ(ValidateXhtmlBody(body), QString()) << render << color << flags << face;
                }
            }
        }
    }
}

// A native glyph keeps the size's tenths; CSS fonts truncate them.
TEST_F(HtmlTextTest, NativeGlyphKeepsHalfPoints)
{
    Options().m_nSuitRender = {HTML_SUIT_NATIVE, HTML_SUIT_NATIVE, HTML_SUIT_NATIVE, HTML_SUIT_NATIVE};
    Options().m_nFlags = HTO_MARKER;
    // 9.5 points: 19 pixels at 144 dpi.
    doc.m_fonts[1].SetFromLogFont(QStringLiteral("Arial"), -19, 400, false, 144);
    if (doc.m_fonts[1].GetSize() == 95) {
        EXPECT_TRUE(html->GetHtmlSuitGlyph(u'S', 1, false).contains(u"9.5pt"));
        EXPECT_TRUE(html->CssFontSpec(1, -1, 400, false, false).contains(u" 9pt "));
    } else {
        EXPECT_TRUE(html->GetHtmlSuitGlyph(u'S', 1, false)
                        .contains(QString::number(doc.m_fonts[1].GetSize() / 10.0) + QStringLiteral("pt")));
    }
}

// Bids, contracts and holdings with each separator choice.
TEST_F(HtmlTextTest, SuitTextsAndSeparators)
{
    Options().m_nFlags = HTO_MARKER;
    view->m_bColor[0] = false;
    const QString separators[5] = {QString(), QStringLiteral("&#x200a;"), QStringLiteral("&thinsp;"),
                                   QStringLiteral("&nbsp;"), QStringLiteral(" ")};
    for (int choice = 0; choice < 5; ++choice) {
        doc.m_nBidCardSpacing = choice;
        Prepare();
        const QString& sep = separators[choice];
        EXPECT_EQ(Suit(u"4S", 1), QStringLiteral("4") + sep + QStringLiteral("&spades;")) << choice;
        EXPECT_EQ(Suit(u"3NT", -1), QStringLiteral("3") + sep + QStringLiteral("NT")) << choice;
        EXPECT_EQ(Suit(u"3 NT", -1), QStringLiteral("3") + sep + QStringLiteral("NT")) << choice;
        EXPECT_EQ(Suit(u"S AKT2", 0), QStringLiteral("&spades;") + sep + QStringLiteral("AK102")) << choice;
        EXPECT_EQ(Suit(u"4S", 1, HTS_PLAINBLANK), QStringLiteral("4 &spades;")) << choice;
    }
    // Document text in a suit text is escaped once.
    EXPECT_EQ(Suit(u"a&b<c>\u0001", -1), QStringLiteral("a&amp;b&lt;c&gt; "));
    EXPECT_EQ(Suit(u"H-", 0), QStringLiteral("&hearts;-"));
}

// The notrump word is the translated one, in suit texts and commentary, in a
// page and outside one; a translation changed between pages is the next
// page's word.
TEST_F(HtmlTextTest, TranslatedNotrumpWordInAndAcrossPages)
{
    Options().m_nFlags = HTO_MARKER;
    doc.m_nBidCardSpacing = 3;
    Prepare();
    CTranslate& translate = CTranslate::GetTranslate();
    struct CRestore {
        ~CRestore() { CTranslate::GetTranslate().ClearTranslations(); }
    } restore;
    const struct {
        const char16_t* word;   // the translation, empty for none
        bool page;
    } cases[] = {
        {u"", false}, {u"SA", false}, {u"SA", true}, {u"", true}, {u"ST", true},
    };
    for (const auto& c : cases) {
        const QString word = QString::fromUtf16(c.word);
        const QString shown = word.isEmpty() ? QStringLiteral("NT") : word;
        SCOPED_TRACE(shown.toStdString() + (c.page ? " page" : ""));
        translate.ClearTranslations();
        if (!word.isEmpty())
            translate.SetTranslation(CTranslate::BuiltInPhrase(CTranslate::PHRASE_NOTRUMP), word);
        std::optional<CHtmlText::CPageScope> page;
        if (c.page)
            page.emplace(*html);
        // The separator goes before the word only where it is the notrump word.
        EXPECT_EQ(Suit(QStringLiteral("3") + shown, -1), QStringLiteral("3&nbsp;") + shown);
        EXPECT_EQ(Suit(u"3NT", -1), word.isEmpty() ? QStringLiteral("3&nbsp;NT") : QStringLiteral("3NT"));
        EXPECT_EQ(Text(QStringLiteral("then 3") + shown + QStringLiteral(" or 3NT"), HTT_NOLINEEND),
                  QStringLiteral("then 3&nbsp;") + shown
                      + (word.isEmpty() ? QStringLiteral(" or 3&nbsp;NT") : QStringLiteral(" or 3NT")));
    }
}

// Commentary: paragraphs, separators, links, escaping, balanced b/i/u tags,
// attribute modes; exact where the form matters, valid everywhere.
TEST_F(HtmlTextTest, CommentaryText)
{
    Options().m_nFlags = HTO_MARKER;
    view->m_bColor[0] = false;
    doc.m_nBidCardSpacing = 3;
    Prepare();
    EXPECT_EQ(Text(u"Bid 4\\S now", 0), QStringLiteral("Bid 4&nbsp;&spades; now\r\n"));
    EXPECT_EQ(Text(u"x\\S now", HTT_NOLINEEND), QStringLiteral("x&spades; now"));
    EXPECT_EQ(Text(u"\\SAK", HTT_NOLINEEND), QStringLiteral("&spades;&nbsp;AK"));
    EXPECT_EQ(Text(u"a & b", HTT_NOLINEEND), QStringLiteral("a &amp; b"));
    EXPECT_EQ(Text(u"a &amp; b", HTT_NOLINEEND | HTT_RAWAMP), QStringLiteral("a &amp; b"));
    EXPECT_EQ(Text(u"www.x.org", HTT_NOLINEEND), QStringLiteral("<a href=\"http://www.x.org\">www.x.org</a>"));
    EXPECT_EQ(Text(u"awww.x.org www.", HTT_NOLINEEND), QStringLiteral("awww.x.org www."));
    EXPECT_EQ(Text(u"see http://a.b/?x=1&y=2.", HTT_NOLINEEND),
              QStringLiteral("see <a href=\"http://a.b/?x=1&amp;y=2\">http://a.b/?x=1&amp;y=2</a>."));
    EXPECT_EQ(Text(u"<b>www.a.org</b>", HTT_NOLINEEND),
              QStringLiteral("<b><a href=\"http://www.a.org\">www.a.org</a></b>"));
    Options().m_nFlags |= HTO_NOHYPERLINKING;
    EXPECT_EQ(Text(u"www.x.org", HTT_NOLINEEND), QStringLiteral("www.x.org"));
    Options().m_nFlags = HTO_MARKER;
    // Tags: only b, i, u pass, balanced.
    EXPECT_EQ(Text(u"HCP < 10 <script>x</script> <B>bold", HTT_NOLINEEND),
              QStringLiteral("HCP &lt; 10 &lt;script&gt;x&lt;/script&gt; <b>bold</b>"));
    EXPECT_EQ(Text(u"<b>a<i>b</b>c</i></u>", HTT_NOLINEEND), QStringLiteral("<b>a<i>b</i></b><i>c</i>"));
    EXPECT_EQ(Text(u"<b>one\r\n\r\ntwo", HTT_PARAGRAPHS),
              QStringLiteral("<p>\r\n<b>one</b>\r\n</p><p>\r\n<b>two</b>\r\n</p>\r\n"));
    EXPECT_EQ(Text(u"\n\nx", HTT_PARAGRAPHS), QStringLiteral("<p>\r\n\r\n</p><p>\r\nx\r\n</p>\r\n"));
    EXPECT_EQ(Text(u"a\n\nb", 0), QStringLiteral("a<br/>\r\n<br/>\r\nb\r\n"));
    EXPECT_EQ(Text(u"a\\nb", HTT_NOLINEEND), QStringLiteral("a<br/>b"));
    // Attribute texts: no markup, quotes escaped, apostrophes dropped.
    EXPECT_EQ(Text(u"<b>\"it's\"</b> 4\\H & <x>\r\nnext", HTT_NOLINEEND | HTT_ATTRIBUTE),
              QStringLiteral("&quot;its&quot; 4&nbsp;\u2665 &amp; &lt;x&gt; next"));
    EXPECT_EQ(Text(u"a\\nb\r\nc\\\\d www.x.org", HTT_POPUP),
              QStringLiteral("a|b|c\\\\d www.x.org"));
    // Characters XML forbids.
    EXPECT_EQ(Text(QString::fromUtf16(u"a\u0001b\uFFFEc") + QChar(0xD800) + QStringLiteral("d"), HTT_NOLINEEND),
              QString::fromUtf16(u"a b\uFFFDc\uFFFDd"));
}

// A long commentary reaches the store a stretch at a time and reads as a
// short one does: every blank line a break after the words before it,
// wherever a stretch ends, in flowing text and in paragraphs.
TEST_F(HtmlTextTest, LongCommentaryTextWrittenInStretches)
{
    Options().m_nFlags = HTO_MARKER;
    Prepare();
    QString text;
    QString lines;
    QString paragraphs = QStringLiteral("<p>\r\n");
    for (int i = 0; text.size() < 400000; ++i) {
        // Words of every length put the blank lines at every offset.
        const QString words = QString(1 + i % 97, QLatin1Char('w')) + QStringLiteral(" & x");
        text += words + QStringLiteral("\n\n");
        lines += words.toHtmlEscaped() + QStringLiteral("<br/>\r\n<br/>\r\n");
        paragraphs += words.toHtmlEscaped() + QStringLiteral("\r\n</p><p>\r\n");
    }
    text += QStringLiteral("end");
    lines += QStringLiteral("end\r\n");
    paragraphs += QStringLiteral("end\r\n</p>\r\n");
    EXPECT_TRUE(Text(text, 0) == lines) << "line breaks";
    EXPECT_TRUE(Text(text, HTT_PARAGRAPHS) == paragraphs) << "paragraphs";
}

// A text that reaches the writer in pieces writes the bytes of the whole,
// wherever the pieces end: inside a tag, an escape, a web address, a
// no-trump word, a surrogate pair, a CR LF or a run of blank lines; with
// web addresses and runs of blanks longer than any piece.
TEST_F(HtmlTextTest, TextInPiecesWritesTheWholeTextsBytes)
{
    const QString longAddress = QStringLiteral("http://x.org/") + QString(300, QLatin1Char('p'));
    const QString text = QStringLiteral("<b>bold</b> <I>it</i><u>u</u> a<b x \\S\\HAK 4\\D 3NT 2 NT \\\\ \\< \\n\\nx ")
        + QString::fromUtf16(u"\U0001F0A1 \u00e9\u00a0\u4e2d ") + QStringLiteral("www.a.org/?q=1&r=2, mailto:m@x.org.")
        + QStringLiteral("\r\n\r\n\r\npara\n\nnext\r\nline ") + longAddress + QStringLiteral(" <i>")
        + QString(200, QLatin1Char(' ')) + QStringLiteral("\r\n") + QString(150, QLatin1Char('\n'))
        + QStringLiteral("tail ftp.end.org");
    struct CCase
    {
        const char* name;
        int mode;
        std::uint32_t flags;
    };
    const CCase cases[] = {
        {"flowing", 0, HTO_MARKER},
        {"paragraphs", HTT_PARAGRAPHS | HTT_LEFT, HTO_MARKER},
        {"paragraphs without styles", HTT_PARAGRAPHS | HTT_LEFT, HTO_NOSTYLE},
        {"pre", HTT_PRE, HTO_MARKER},
        {"no links", HTT_PARAGRAPHS, HTO_MARKER | HTO_NOHYPERLINKING},
        {"attribute", HTT_ATTRIBUTE | HTT_NOLINEEND, HTO_MARKER},
        {"popup", HTT_POPUP, HTO_MARKER},
    };
    for (const CCase& c : cases) {
        Options().m_nFlags = c.flags;
        Prepare();
        const QString whole = Text(text, c.mode);
        const auto inPieces = [&](const std::vector<qsizetype>& cuts) {
            return CaptureStore([&](CTextStore& s) {
                CHtmlTextWriter writer(*html, s, 1, c.mode);
                qsizetype at = 0;
                for (const qsizetype cut : cuts) {
                    writer.Write(QStringView(text).sliced(at, cut - at));
                    at = cut;
                }
                writer.Write(QStringView(text).sliced(at));
                writer.Finish();
            });
        };
        // One cut at every place, then pieces of every small size.
        for (qsizetype cut = 0; cut <= text.size(); ++cut)
            ASSERT_EQ(inPieces({cut}), whole) << c.name << ", cut at " << cut;
        for (const qsizetype size : {1, 2, 3, 5, 7, 13, 31, 63, 64, 65, 100, 257}) {
            std::vector<qsizetype> cuts;
            for (qsizetype at = size; at < text.size(); at += size)
                cuts.push_back(at);
            ASSERT_EQ(inPieces(cuts), whole) << c.name << ", pieces of " << size;
        }
    }
}

// Long commentary is scanned many characters at a time: every rule gives
// the same markup wherever its text stands in a long run of plain ones (a
// blank at every offset before it, a run after it), links of every prefix
// and case, words that only start like one, no-trump words, escapes, tags,
// line ends and characters outside ASCII among them.
TEST_F(HtmlTextTest, RulesHoldAtEveryPlaceOfALongText)
{
    const char16_t* const texts[] = {
        u"www.a.org", u"WWW.A.ORG/x", u"http://h.x/p?q=1&r=2.", u"HTTPS://s.x", u"mailto:m@x.org,", u"ftp://f.x",
        u"Ftp.f.x", u"file://f/g", u"NEWS://n.x", u"wwwx www", u"http:/ htt", u"mail ma mi", u"ftpx fi ft",
        u"news ne nx", u"xwww.y.org", u"2www.y.org", u"_www.y.org", u"\u00e9www.y.org", u"w\u00e9b h\u4e2d",
        u"h\U0001F0A1x", u"finesse then ht", u"3NT", u"2 NT", u"NT", u"4\\S", u"\\HAK", u"a & b > c \"d\"",
        u"<b>x</b> <i>y", u"x\r\ny", u"x\r\n\r\ny", u"x\n\n\n y", u"x\\ny", u"\ttab", u"nb\u00a0sp",
        u"\u00e9t\u00e9 \u4e2d", u"\\<b>", u"a<b", u"\u0001ctl",
    };
    const QString tail = QStringLiteral(" and so on to the end");
    for (const int mode : {int(HTT_NOLINEEND), int(HTT_NOLINEEND | HTT_PRE)}) {
        for (const char16_t* t : texts) {
            const QString text = QString::fromUtf16(t) + tail;
            const QString alone = Text(text, mode);
            for (int pad = 1; pad <= 24; ++pad) {
                const QString blanks(pad, u' ');
                ASSERT_EQ(Text(blanks + text, mode), blanks + alone)
                    << "mode " << mode << ", \"" << QString::fromUtf16(t).toStdString() << "\" after " << pad;
            }
        }
    }
}

// Every mode of the text writer on hostile texts, in each style: valid.
TEST_F(HtmlTextTest, HostileTextsValidate)
{
    const QString texts[] = {
        QStringLiteral("Tom & Jerry <3 > 2"),
        QStringLiteral("<b>bold\r\n\r\nacross <i>paragraphs"),
        QStringLiteral("</b>close first<u>unclosed"),
        QStringLiteral("<script>alert(1)</script><br><img src=x>"),
        QStringLiteral("ctl \x01\x02\x1f end \\"),
        QStringLiteral("go to www.a.com/?q=1&r=<b>2</b> now"),
        QStringLiteral("4\\S and 3NT\\n\\H AKT\\n\\D -\n\nNext <i>www.x.org\n\nmore</i>"),
        QStringLiteral("mailto:a@b.c\"><script> 'quote' \"dq\""),
        QString::fromUtf16(u"\uFFFF\uFFFE") + QChar(0xDC00) + QChar(0xD83D) + QChar(0xDE00),
    };
    const int modes[] = {0, 1, 3, 5, 8, 0xC9, 0x200, 0x100, 0x40};
    const std::uint32_t flagSets[] = {HTO_MARKER, HTO_NOSTYLE, HTO_NODIVSPAN | HTO_MARKER};
    for (std::uint32_t flags : flagSets) {
        Options().m_nFlags = flags;
        QString body;
        for (const QString& text : texts) {
            for (int mode : modes) {
                if (mode & HTT_PRE) {
                    body += QStringLiteral("<pre>") + Text(text, mode) + QStringLiteral("</pre>");
                    continue;
                }
                if (mode & HTT_RAWAMP)
                    continue;   // the caller vouches for the entities
                const bool block = (mode & (HTT_PARAGRAPHS | HTT_LEFT | HTT_CENTER)) != 0;
                body += block ? Text(text, mode, 1, QStringLiteral("color: \"x\""), QStringLiteral("c&d"))
                              : QStringLiteral("<p>") + Text(text, mode) + QStringLiteral("</p>");
            }
            body += QStringLiteral("<p title=\"") + Text(text, 0x28) + QStringLiteral("\" onmouseover=\"f('")
                + Text(text, 0x18) + QStringLiteral("')\">x</p>");
        }
        EXPECT_EQ(ValidateXhtmlBody(body), QString()) << flags;
    }
}

TEST_F(HtmlTextTest, VisibleLengthAndPadding)
{
    EXPECT_EQ(html->GetHtmlVisibleLength(u"4&nbsp;&spades;"), 3);
    EXPECT_EQ(html->PadHtmlText(QStringLiteral("&spades;1"), 4, 2), QStringLiteral("  &spades;1"));
    EXPECT_EQ(html->PadHtmlText(QStringLiteral("ab"), 4, 1), QStringLiteral("ab  "));
    EXPECT_EQ(html->PadHtmlText(QStringLiteral("abcde"), 4, 0), QStringLiteral("abcde"));
    Options().m_nSuitRender[2] = HTML_SUIT_UTF8;
    EXPECT_EQ(html->GetHtmlVisibleLength(u"4&nbsp;"), 7);
    int length = 0;
    QString anchor;
    EXPECT_TRUE(FindHtmlLink(u"ftp.x.org, then", 0, length, anchor));
    EXPECT_EQ(length, 9);
    EXPECT_EQ(anchor, QStringLiteral("<a href=\"ftp://ftp.x.org\">"));
    EXPECT_FALSE(FindHtmlLink(u"http://", 0, length, anchor));
    EXPECT_TRUE(FindHtmlLink(u"HTTPS://x\\ny", 0, length, anchor));
    EXPECT_EQ(length, 9);
}

// Auction with names, empty cells before South, translated calls, the
// commentary as a title, note references and the notes list.
TEST_F(HtmlTextTest, AuctionNotesLeadAndPlay)
{
    Options().m_nFlags = HTO_MARKER | HTO_NOFONTS;
    view->m_bColor[0] = false;
    doc.m_nBidCardSpacing = 4;
    Prepare();
    const CHtmlTables tables(*html);
    const QString auction = CaptureStore([&](CTextStore& s) { tables.WriteHtmlAuction(s); });
    EXPECT_TRUE(auction.contains(u"<i>W\u00F6 &amp; &lt;W&gt;</i>")) << auction.toStdString();
    // West, North and East are empty before South's first call.
    EXPECT_EQ(auction.count(QStringLiteral("&nbsp;</td>")), 3) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u"\r\ntitle=\" Strong &amp; &lt;artificial&gt; \u2660 x &quot;q&quot; a \"\r\n>1 &clubs;</td>")) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u">1 NT<sup>1</sup></td>")) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u">Dbl<sup>2</sup></td>")) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u">Rdbl</td>")) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u">All pass</td>")) << auction.toStdString();
    EXPECT_TRUE(auction.contains(u"<ol>\r\n<li>15-17 <b>balanced</b></li>\r\n<li>Penalty &amp; more</li>"))
        << auction.toStdString();

    const QString play = CaptureStore([&](CTextStore& s) { tables.WriteHtmlPlay(s); });
    EXPECT_TRUE(play.contains(u"<i>Trick</i>")) << play.toStdString();
    EXPECT_TRUE(play.contains(u">1. W</td>")) << play.toStdString();
    // The spade king wins the first trick against three discards; in the
    // second trick the followers show only their ranks.
    EXPECT_TRUE(play.contains(u"<span style=\"text-decoration: underline\">&spades; K</span></td>"))
        << play.toStdString();
    EXPECT_TRUE(play.contains(u">&hearts; A</td>")) << play.toStdString();
    EXPECT_TRUE(play.contains(u">3</td>")) << play.toStdString();
    const QString lead = CaptureStore([&](CTextStore& s) { tables.WriteHtmlLead(s); });
    doc.m_pCurGame->m_dwFlags &= ~QVF_SHOW_PLAY;
    const QString leadShown = CaptureStore([&](CTextStore& s) { tables.WriteHtmlLead(s); });
    EXPECT_EQ(lead, QString()) << "two tricks played with the play shown: no lead box";
    EXPECT_TRUE(leadShown.contains(u">Lead: &spades; K</td></tr>")) << leadShown.toStdString();
    EXPECT_EQ(ValidateXhtmlBody(auction + play + leadShown), QString());

    // Board 2: notes 1, 2, 4 as rows with their own numbers; West deals.
    SelectBoard(1);
    const QString auction2 = CaptureStore([&](CTextStore& s) { tables.WriteHtmlAuction(s); });
    EXPECT_EQ(auction2.count(QStringLiteral("&nbsp;</td>")), 0) << auction2.toStdString();
    EXPECT_EQ(auction2.indexOf(u"<ol>"), -1);
    const QString lead2 = CaptureStore([&](CTextStore& s) { tables.WriteHtmlLead(s); });
    EXPECT_TRUE(lead2.contains(u">Lead: &diams; 10<sup>1</sup></td></tr>")) << lead2.toStdString();
    EXPECT_TRUE(auction2.contains(u">1. one</td></tr>\r\n<tr><td>2. two</td></tr>\r\n<tr><td>4. four</td></tr>"))
        << auction2.toStdString();
    EXPECT_EQ(ValidateXhtmlBody(auction2 + lead2), QString());

    for (std::uint32_t flags : {0u, std::uint32_t(HTO_NOSTYLE), std::uint32_t(HTO_NODIVSPAN), std::uint32_t(HTO_MARKER)}) {
        Options().m_nFlags = flags;
        doc.m_dwOptions ^= QVO_PBNPLAY;
        for (int board : {0, 1}) {
            SelectBoard(board);
            const QString all = CaptureStore([&](CTextStore& s) {
                tables.WriteHtmlAuction(s);
                tables.WriteHtmlLead(s);
                tables.WriteHtmlPlay(s);
            });
            EXPECT_EQ(ValidateXhtmlBody(all), QString()) << flags << board;
        }
    }
}
