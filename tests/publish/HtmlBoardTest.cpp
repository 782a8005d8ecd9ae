// The XHTML board writer and the score tables: exact fragments where the
// markup matters, and every board of rich and hostile fixtures and of the
// outside test files, over the layout kinds and option switches, wrapped in
// an XHTML 1.0 page that xmllint validates against the DTD, offline.

#include "TestSupport.h"
#include "HtmlPageSupport.h"

#include "document/AppServices.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "publish/HtmlBoard.h"
#include "view/QuorvelView.h"
#include "view/TextLayoutState.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray kSpec =
    R"(Section\1L;PairId_NS\2R;PairId_EW\2R;Contract\4L;Declarer\1L;Lead\2L;Result\2R;Score_NS\5R;Score_EW\5R;MP_NS\4R;MP_EW\4R;Names_NS;Names_EW)";

// Board 1: everything a normal board shows. Board 2: only South visible,
// hostile texts set by the test. Board 3: a recap board. Board 4: nothing
// shown but an empty Play section.
const QByteArray kBoards = R"([Event "Club & <Co> -- night"]
[Site "Here"]
[Board "1"]
[West "O'Neil & <W>"]
[North "N\"q"]
[East "E"]
[South "S"]
[Dealer "N"]
[Vulnerable "All"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Declarer "S"]
[Contract "4SX"]
[Result "8"]
[Score "NS -200"]
[Auction "N"]
1D { Strong & <artificial>\n\S x "q" 'a' } 1S =1= X =2= 4S
X AP
[Note "1:5+ <b>spades"]
[Note "2:Penalty & more"]
[Play "E"]
SK HA DJ CQ
S2 S3 S4 S5
[ScoreTable ")" + kSpec + R"("]
A  1  2 4S   N HT 8  -    100  2  6 "Smith & Jones" "Brown <Green>"
A  3  4 -    S -  10 620  -    8  0 - -
A  5  6 Pass - -  -  Pass -    4  4 - -
A  7  8 3NT  E SA 9  -    400  0  8 - -
A  9 10 2H   W D2 8  1100 -    6  2 - -
[Event ""]
[Board "2--"]
[Dealer "S"]
[Vulnerable "None"]
[Hidden "NEW"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Contract "3NT"]
[Declarer "S"]
[Result "9"]
[Event ""]
[Board "3"]
[Dealer "E"]
[Vulnerable "NS"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Event ""]
[Board "4"]
[Play "N"]
)";

// The commentary texts of the hostile board: ampersands, raw "<", control
// characters, bold across a paragraph break, an unclosed tag, an address
// with "&", and suits and a line break in the middle.
const QString kHostile = QStringLiteral("A & B < C > D \x01\x02 e\tf <b>bold\r\n\r\nstill</b> <i>open "
                                        "http://x.org/?a=1&b=<2> 4\\S and \\n done \\");

class HtmlBoardTest : public ::testing::Test
{
protected:
    void SetUp() override { Open(kBoards); }

    void Open(const QByteArray& text)
    {
        const QString path = dir.filePath(QStringLiteral("boards.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        OpenPath(path);
    }
    void OpenPath(const QString& path)
    {
        board.reset();
        view.reset();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        view = std::make_unique<CQuorvelView>(doc);
        board = std::make_unique<CHtmlBoard>(*view);
        doc.m_pHtmlOptions->SetDefaults();
        doc.BuildBoardLabels(false, false);
        doc.BuildBoardLabels(true, false);
        view->m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
        CAppServices::Current().SetColor(COLOR_HEART, 0x0000FF);
    }
    void Select(int index)
    {
        doc.m_nCurGame = index;
        doc.m_pCurGame = doc.GetGame(index);
    }
    CPBNGame& Game(int index) { return *doc.GetGame(index); }
    void SetCommentary(int index, int group, const QString& text)
    {
        CPBNGame& game = Game(index);
        game.SetCommentary(game.FindCommentaryTag(group), text, false);
    }
    // One board's fragment.
    QString Board(int index, int flags = 0)
    {
        Select(index);
        return CaptureStore([&](CTextStore& s) { board->WriteHtmlBoard(s, flags); });
    }
    // Every board as the page places them: inside the hand-record grid's
    // cells, as rows of the curtain-card table, or one after the other.
    QString AllBoards(int flags = 0)
    {
        board->ResetBoardsWritten();
        const int kind = doc.m_nLayoutKind;
        return CaptureStore([&](CTextStore& s) {
            if (kind == 60)
                s.Write(QStringLiteral("<table class=\"qvcc\">\r\n"));
            else if (kind == 18)
                s.Write(QStringLiteral("<table><tr>"));
            bool any = false;
            for (int i = 0; i < doc.GetGameCount(); ++i) {
                Select(i);
                if (kind == 18) {
                    s.Write(QStringLiteral("<td>"));
                    board->WriteHtmlBoard(s, flags);
                    s.Write(QStringLiteral("</td>"));
                    any = true;
                } else {
                    any = board->WriteHtmlBoard(s, flags) || any;
                }
            }
            if (kind == 60) {
                if (!any)
                    s.Write(QStringLiteral("<tr><td></td></tr>"));
                s.Write(QStringLiteral("</table>\r\n"));
            } else if (kind == 18) {
                if (doc.GetGameCount() == 0)
                    s.Write(QStringLiteral("<td></td>"));
                s.Write(QStringLiteral("</tr></table>"));
            }
        });
    }
    CHtmlOptions& Options() { return *doc.m_pHtmlOptions; }
    void ShowAll()
    {
        for (int i = 0; i < doc.GetGameCount(); ++i)
            Game(i).m_dwFlags |= 0xFF;
    }
    void MakeHostile()
    {
        ShowAll();
        for (int group = 0; group < 4; ++group)
            SetCommentary(1, group, kHostile);
        Game(1).m_strLabel = QStringLiteral("2--");
        SetCommentary(2, 3, QStringLiteral("Recap & <b>scores</b>\r\n  1  2 <x>"));
        Game(2).m_dwFlags |= 0x400 | QVF_PRE_FINAL_COMMENTARY;
        SetCommentary(0, 2, QStringLiteral("Auction: 1\\D then 4\\S."));
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    QTemporaryDir dir;
    CQuorvelDoc doc;
    std::unique_ptr<CQuorvelView> view;
    std::unique_ptr<CHtmlBoard> board;
};

} // namespace

// Marks: the board comment keeps no "--", the anchor is a name token, the
// first board gets no rule and later ones do unless NoHR; a board without
// visible content writes nothing.
TEST_F(HtmlBoardTest, MarksRulesAndVisibility)
{
    Game(1).m_strLabel = QStringLiteral("a--b-");
    Game(1).m_strAnchorName = QStringLiteral("a b<");
    board->ResetBoardsWritten();
    const QString first = Board(0);
    EXPECT_FALSE(first.startsWith(u"<hr/>")) << first.toStdString();
    const QString second = Board(1);
    EXPECT_TRUE(second.startsWith(u"<hr/>\r\n<!-- BOARD a- -b-  -->\r\n<a name=\"a_b_\"></a>\r\n"))
        << second.left(200).toStdString();
    Options().m_nFlags |= HTO_NOHR;
    EXPECT_FALSE(Board(1).contains(u"<hr/>"));

    Game(3).m_dwFlags = QVF_SHOW_PLAY;
    Select(3);
    const int before = board->GetBoardsWritten();
    EXPECT_EQ(CaptureStore([&](CTextStore& s) { EXPECT_FALSE(board->WriteHtmlBoard(s, 0)); }), QString());
    EXPECT_EQ(board->GetBoardsWritten(), before);
}

// Only South visible with labels: the labels move into the West cell, the
// first row's label cell stays empty and the centre holds the card table;
// no other seat's hand appears.
TEST_F(HtmlBoardTest, OnlySouthVisibleMovesLabels)
{
    doc.m_nShowBoardLabels = 1;
    const QString html = Board(1);
    EXPECT_TRUE(html.contains(u"nowrap=\"nowrap\" style=\"margin-right: 1em; border-style: none; padding: 1px;\"></td>"))
        << html.toStdString();
    const qsizetype west = html.indexOf(u"<td style=\"padding-top: 0; padding-bottom: 0\">");
    ASSERT_GE(west, 0);
    EXPECT_TRUE(html.mid(west).contains(QRegularExpression(QStringLiteral("^[^\\r]*South Deals"))))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u"class=\"qvct\""));
    EXPECT_EQ(html.count(u"<table class=\"qvhand\""), 1);
    EXPECT_EQ(ValidateXhtmlBody(html), QString());
}

// Popup handlers: on by default, gone with NoDHTML and with write flag 1;
// the evaluation text cannot break out of the attribute or the script string.
TEST_F(HtmlBoardTest, PopupHandlers)
{
    const struct
    {
        std::uint32_t options;
        int flags;
        bool popups;
    } cases[] = {{HTO_MARKER, 0, true}, {HTO_MARKER | HTO_NODHTML, 0, false}, {HTO_MARKER, HWF_SINGLE_BOARD, false}};
    for (const auto& c : cases) {
        Options().m_nFlags = c.options;
        const QString html = Board(0, c.flags);
        EXPECT_EQ(html.contains(u"onmouseover=\"QuorvelShowPopup(this,'"), c.popups) << c.options << " " << c.flags;
        EXPECT_EQ(ValidateXhtmlBody(html), QString());
    }
    Select(0);
    const QString popup = CaptureStore([&](CTextStore& s) { board->WritePopupHandlers(s, 0, 3); });
    const QRegularExpression call(QStringLiteral("^\\r\\nonmouseover=\"QuorvelShowPopup\\(this,'[^'\"<&]*',3\\)\""
                                                 "\\r\\nonmouseout=\"QuorvelHidePopup\\(\\)\"\\r\\n$"));
    EXPECT_TRUE(call.match(popup).hasMatch()) << popup.toStdString();
}

// Texts the view formats with its HTML glyph strings are escaped once:
// the doubled contract keeps "&times;" and the result its dash, never
// "&amp;times;"; document text in names and notes is escaped.
TEST_F(HtmlBoardTest, EscapedExactlyOnce)
{
    ShowAll();
    const QString html = Board(0);
    EXPECT_TRUE(html.contains(u"&times;")) << html.toStdString();
    EXPECT_FALSE(html.contains(u"&amp;times;"));
    EXPECT_FALSE(html.contains(u"&amp;mdash;"));
    EXPECT_FALSE(html.contains(u"&amp;minus;"));
    EXPECT_FALSE(html.contains(u"&amp;amp;"));
    EXPECT_TRUE(html.contains(u"O'Neil &amp; &lt;W&gt;"));
    EXPECT_TRUE(html.contains(u"Smith &amp; Jones"));
    EXPECT_TRUE(html.contains(u"Brown &lt;Green&gt;"));
    // A name's string escape reads as the page shows it.
    EXPECT_TRUE(html.contains(u"<i>N\"q</i>")) << html.toStdString();
    EXPECT_FALSE(html.contains(u"N\\\"q"));
    EXPECT_EQ(ValidateXhtmlBody(html), QString());
}

// DEL, C1 controls and the bidirectional controls draw as nothing on
// paper, and are left out of the page too: in commentary and in names.
TEST_F(HtmlBoardTest, InvisibleControlsAreLeftOut)
{
    ShowAll();
    const QString controls = QStringLiteral("\u007F\u0080\u0085\u009F\u200E\u200F\u202A\u202B\u202C\u202D\u202E"
                                            "\u2066\u2067\u2068\u2069\u061C");
    SetCommentary(0, 0, QStringLiteral("Op\u202Eening\u007F le\u0085ad\u2066 here"));
    Game(0).SetTagValue(TAG_EAST, QStringLiteral("\u202EEve\u0081 Ng\u2069"), true);
    const QString html = Board(0);
    EXPECT_TRUE(html.contains(u"Opening lead here")) << html.toStdString();
    EXPECT_TRUE(html.contains(u"<i>Eve Ng</i>")) << html.toStdString();
    for (const QChar ch : controls)
        EXPECT_FALSE(html.contains(ch)) << int(ch.unicode());
    EXPECT_EQ(ValidateXhtmlBody(html), QString());
}

// The score table: five rows, the first, third and fifth shaded, headers
// over column pairs; the fixed-pitch form's Scores header is three blanks,
// SCORES and blanks up to twelve characters.
TEST_F(HtmlBoardTest, ScoreTableForms)
{
    Select(0);
    CHtmlTables tables(board->GetText());
    const QString table = CaptureStore([&](CTextStore& s) { tables.WriteHtmlScoreTable(s); });
    EXPECT_EQ(table.count(u"<tr style=\"background-color:"), 3) << table.toStdString();
    EXPECT_EQ(table.count(u"<tr"), 2 + 5);
    EXPECT_TRUE(table.contains(u"<th align=\"right\" colspan=\"2\" style=\"width: 12ex\">Scores</th>"))
        << table.toStdString();
    EXPECT_EQ(ValidateXhtmlBody(table), QString());

    doc.m_dwOptions |= QVO_STFIXEDPITCH;
    const QString pre = CaptureStore([&](CTextStore& s) { tables.WriteHtmlScoreTable(s); });
    EXPECT_TRUE(pre.startsWith(u"<pre class=\"qvst\"")) << pre.toStdString();
    EXPECT_TRUE(pre.contains(u"   SCORES     ")) << pre.toStdString();
    EXPECT_FALSE(pre.contains(u"<img")) << "no images inside pre";
    EXPECT_EQ(pre.count(u"\r\n"), 1 + 2 + 5 + 1);
    EXPECT_EQ(ValidateXhtmlBody(pre), QString());

    // Images as suits: still none inside pre.
    Options().m_nSuitRender = {HTML_SUIT_IMG, HTML_SUIT_IMG, HTML_SUIT_IMG, HTML_SUIT_IMG};
    view->SetupGlyphStrings(nullptr);
    const QString imagePre = CaptureStore([&](CTextStore& s) { tables.WriteHtmlScoreTable(s); });
    EXPECT_FALSE(imagePre.contains(u"<img")) << imagePre.toStdString();
    EXPECT_EQ(ValidateXhtmlBody(imagePre), QString());
}

// Float: the divs form beside its commentaries; a preformatted commentary
// turns it into the table form even with divs allowed. A page's recap id
// is written once.
TEST_F(HtmlBoardTest, FloatFormsAndRecapId)
{
    MakeHostile();
    doc.m_dwOptions |= QVO_FLOAT;
    const QString divs = Board(0);
    EXPECT_TRUE(divs.contains(u"<div style=\"float: left; ")) << divs.toStdString();
    EXPECT_TRUE(divs.contains(u"<div style=\"clear: left;\"></div>"));
    Game(0).m_dwFlags |= QVF_PRE_AUCTION_COMMENTARY;
    const QString table = Board(0);
    EXPECT_FALSE(table.contains(u"float: left")) << table.toStdString();
    EXPECT_TRUE(table.contains(u"<table><tr><td valign=\"top\">"));
    EXPECT_TRUE(table.contains(u"</td><td valign=\"top\">"));

    Game(1).m_dwFlags |= 0x400 | QVF_PRE_FINAL_COMMENTARY;
    board->ResetBoardsWritten();
    const QString page = AllBoards();
    EXPECT_EQ(page.count(u"id=\"qvrecap\""), 1);
    EXPECT_EQ(ValidateXhtmlBody(page), QString());
}

// Every layout kind and option switch over rich and hostile boards: each
// page of boards validates, and no control character, "--" in a comment or
// lone "<" reaches the output.
TEST_F(HtmlBoardTest, OptionMatrixValidates)
{
    MakeHostile();
    const std::uint32_t switches[] = {HTO_MARKER, 0, HTO_NOSTYLE, HTO_NODIVSPAN | HTO_MARKER, HTO_NOFONTS | HTO_MARKER,
                                      HTO_NODHTML | HTO_NOHYPERLINKING};
    const int kinds[] = {1, 18, 60};
    const std::uint32_t docOptions[] = {0, QVO_FLOAT, QVO_FLOAT | QVO_PREALL | QVO_STFIXEDPITCH, QVO_SHOWHCP | QVO_CENTER};
    int variant = 0;
    for (const int kind : kinds) {
        for (const std::uint32_t flags : switches) {
            for (const std::uint32_t options : docOptions) {
                doc.m_nLayoutKind = kind;
                Options().m_nFlags = flags;
                doc.m_dwOptions = options | QVO_STBORDER | QVO_STSHADE;
                const int render = variant++ % HTML_SUIT_MODES;
                Options().m_nSuitRender = {render, render, render, (render + 1) % HTML_SUIT_MODES};
                Game(0).m_dwFlags ^= 0x800;     // the play state shown on every other page
                const QString page = AllBoards();
                EXPECT_EQ(ValidateXhtmlBody(page), QString()) << "kind " << kind << " flags " << flags << " options "
                                                         << options;
                EXPECT_FALSE(page.contains(QChar(1)));
                EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("<!--(?:(?!-->).)*--(?!>)"))));
            }
        }
    }
}

// Hostile commentary texts in every text-writer mode a board uses.
TEST_F(HtmlBoardTest, HostileCommentarySections)
{
    MakeHostile();
    Select(1);
    for (const int section : {1, 3, 5, 8}) {
        for (const bool pre : {false, true}) {
            if (pre)
                Game(1).m_dwFlags |= QVF_PRE_EVENT_COMMENTARY << (section == 1 ? 0 : section == 3 ? 1 : section == 5 ? 2 : 3);
            const QString html = CaptureStore([&](CTextStore& s) { EXPECT_TRUE(board->WriteHtmlCommentary(s, section)); });
            EXPECT_TRUE(html.contains(u"A &amp; B &lt; C")) << html.toStdString();
            EXPECT_TRUE(html.contains(u"<a href=\"http://x.org/?a=1&amp;b=\">")) << html.toStdString();
            EXPECT_EQ(ValidateXhtmlBody(html), QString()) << section << " " << pre;
        }
    }
}

// A commentary is written from its stored text: a field laid out earlier
// (here one the view keeps for another printer and never lays out again)
// neither holds back a changed text nor is laid out for the page.
TEST_F(HtmlBoardTest, CommentaryIsWrittenFromItsStoredText)
{
    Select(1);
    CPBNGame& game = Game(1);
    game.m_dwFlags |= QVF_SHOW_FINAL_COMMENTARY;
    const int tag = game.FindCommentaryTag(3);
    game.SetCommentary(tag, QStringLiteral("The first text"), false);
    CTextLayout& field = game.CommentaryLayouts()[3];
    view->RefreshCommentaryField(field);
    CTextLayoutState& state = CTextLayoutState::Of(field);
    ASSERT_FALSE(state.m_chars.empty());
    state.m_strPrinterName = QStringLiteral("1");
    game.SetCommentary(tag, QStringLiteral("The <b>second</b> text \\S"), false);
    const std::size_t records = state.m_chars.size();
    const QString html = CaptureStore([&](CTextStore& s) { EXPECT_TRUE(board->WriteHtmlCommentary(s, 8)); });
    EXPECT_TRUE(html.contains(u"The <b>second</b> text ")) << html.toStdString();
    EXPECT_FALSE(html.contains(u"first")) << html.toStdString();
    EXPECT_EQ(state.m_chars.size(), records);
    EXPECT_EQ(state.m_strPrinterName, QStringLiteral("1"));
}

// The outside files, every board in every layout kind.
TEST_F(HtmlBoardTest, OutsideFilesValidate)
{
    QStringList files;
    for (const QString& folder : {QStringLiteral("pbn-conformance"), QStringLiteral("pbn-real")}) {
        const QDir dir(TestDataPath(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.pbn")}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn")) << TestDataPath(QStringLiteral("lin/club-boards.lin"));
    ASSERT_GE(files.size(), 14);
    for (const QString& path : files) {
        OpenPath(path);
        // The layout kinds with the defaults, then floating boards with
        // points and fixed-pitch score tables, without styles.
        const struct
        {
            int kind;
            std::uint32_t options;
            std::uint32_t html;
        } variants[] = {{1, QVO_CENTER, HTO_MARKER},
                        {18, QVO_CENTER, HTO_MARKER},
                        {60, QVO_CENTER, HTO_MARKER},
                        {1, QVO_FLOAT | QVO_SHOWHCP | QVO_STFIXEDPITCH, HTO_NOSTYLE}};
        for (const auto& v : variants) {
            doc.m_nLayoutKind = v.kind;
            doc.m_dwOptions = v.options;
            Options().m_nFlags = v.html;
            const QString page = AllBoards();
            EXPECT_EQ(ValidateXhtmlBody(page), QString()) << path.toStdString() << " kind " << v.kind;
        }
    }
}

// Labels follow the deal (automatic: on for a complete deal and in the hand
// record, off for a partial deal elsewhere); a single-suit deal writes its
// holding bare without pips, one row with one pip, four with all pips, and
// a hidden seat of the curtain cards one line break.
TEST_F(HtmlBoardTest, DiagramEdgeCases)
{
    const QString full = Game(2).GetTagValue(TAG_DEAL);
    const QString partial = QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ - - -");
    const struct
    {
        const QString& deal;
        int kind;
        bool labels;
    } labelCases[] = {{full, 1, true}, {partial, 1, false}, {partial, 18, true}};
    for (const auto& c : labelCases) {
        Game(2).SetTagValue(TAG_DEAL, c.deal, true);
        doc.m_nLayoutKind = c.kind;
        const QString html = Board(2);
        EXPECT_EQ(html.contains(u"East Deals") || html.contains(u"E Deals"), c.labels) << c.kind << html.toStdString();
        EXPECT_EQ(ValidateXhtmlBody(QStringLiteral("<table><tr><td>") + html + QStringLiteral("</td></tr></table>")),
                  QString());
    }

    doc.m_nLayoutKind = 1;
    Game(2).SetTagValue(TAG_DEAL, QStringLiteral("N:AKQ... JT9... 876... 5432..."), true);
    Game(2).m_dwState &= ~std::uint32_t(GS_SINGLE_SUIT);
    const struct
    {
        std::uint32_t flags;
        int tables;
        int rows;
    } suitCases[] = {{0, 0, 0}, {0x10000, 1, 1}, {0x20000, 1, 4}};
    for (const auto& c : suitCases) {
        Game(2).m_dwFlags = (Game(2).m_dwFlags & ~0x30000u) | c.flags;
        Select(2);
        const QString hand = CaptureStore([&](CTextStore& s) { board->WriteHtmlHand(s, 0); });
        EXPECT_EQ(hand.count(u"<table"), c.tables) << hand.toStdString();
        EXPECT_EQ(hand.count(u"<tr"), c.rows) << hand.toStdString();
        EXPECT_TRUE(hand.contains(u"A K Q")) << hand.toStdString();
        if (c.flags == 0) {
            EXPECT_EQ(hand, QStringLiteral("A K Q"));
        }
    }

    Game(2).m_dwFlags &= ~0x30000u;
    Game(2).SetTagValue(TAG_HIDDEN, QStringLiteral("E"), true);
    doc.m_nLayoutKind = 60;
    const QString row = Board(2);
    EXPECT_EQ(row.count(u"<br/></td>"), 1) << row.toStdString();
    EXPECT_FALSE(row.contains(u"<br/><br/><br/><br/></td>"));
    EXPECT_EQ(ValidateXhtmlBody(QStringLiteral("<table>") + row + QStringLiteral("</table>")), QString());
}
