// The layout context's slot and column answers for every layout style, the
// view's glyph and rank strings for every output, the drawing of suit and
// notrump tokens, and the model's questions answered through a real
// document and its view.

#include "FixtureFonts.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/DDA.h"
#include "model/PBNGame.h"
#include "model/Translate.h"
#include "model/TrickIterator.h"
#include "pdf/PDFDoc.h"
#include "view/DrawText.h"
#include "view/LayoutContext.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/SuitTokens.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using CPage = CQuorvelViewTypes::CPage;

CPage Page(std::array<int, 4> counts, std::vector<int> boards)
{
    CPage page;
    page.m_nColumnCounts = counts;
    page.m_boards = std::move(boards);
    return page;
}

// Restores the process's translations when a test ends.
struct CTranslationsScope
{
    ~CTranslationsScope() { CTranslate::GetTranslate().ClearTranslations(); }
};

} // namespace

// Every style: its columns, and per slot whether it starts and ends a column.
TEST(LayoutContext, StyleTable)
{
    struct Case {
        int style;
        std::array<int, 4> counts;
        int columns;
        const char* starts;     // one character per slot (and one past the last): 1 true, 0 false
        const char* lasts;
    };
    const Case cases[] = {
        {1, {1, 0, 0, 0}, 1, "10", "10"},
        {2, {1, 1, 0, 0}, 2, "110", "110"},
        {4, {2, 1, 0, 0}, 2, "1100", "0010"},       // three boards: columns {2, 1}
        {8, {3, 0, 0, 0}, 1, "1000", "0010"},
        {9, {2, 2, 0, 0}, 2, "10100", "01010"},
        {10, {2, 2, 1, 0}, 3, "101010", "010110"},
        {11, {1, 1, 1, 1}, 4, "11110", "11110"},
        {18, {2, 2, 2, 2}, 4, "110000000", "000000000"},
        {20, {2, 0, 0, 0}, 1, "100", "010"},
        {60, {2, 2, 0, 0}, 4, "00000", "00000"},
        {7, {2, 1, 0, 0}, 1, "0000", "0110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(GetLayoutColumns(c.style), c.columns);
        CLayoutContext layout;
        std::vector<int> boards;
        for (int i = 0; i < c.counts[0] + c.counts[1] + c.counts[2] + c.counts[3]; ++i)
            boards.push_back(i);
        const CPage page = Page(c.counts, boards);
        layout.SetPage(&page);
        ASSERT_EQ(layout.GetSlotCount(), static_cast<int>(boards.size()));
        for (int slot = 0; c.starts[slot]; ++slot) {
            EXPECT_EQ(layout.IsColumnStart(slot, c.style), c.starts[slot] == '1') << "slot " << slot;
            EXPECT_EQ(layout.IsLastInColumn(slot, c.style), c.lasts[slot] == '1') << "slot " << slot;
        }
        EXPECT_FALSE(layout.IsColumnStart(-1, c.style));
        EXPECT_FALSE(layout.IsLastInColumn(-1, c.style));
    }

    // Style 4 with three boards: slot 2 is in the second column.
    CLayoutContext layout;
    const CPage three = Page({2, 1, 0, 0}, {4, 5, 6});
    layout.SetPage(&three);
    EXPECT_EQ(layout.GetColumnOfSlot(0), 0);
    EXPECT_EQ(layout.GetColumnOfSlot(1), 0);
    EXPECT_EQ(layout.GetColumnOfSlot(2), 1);
    EXPECT_EQ(layout.GetColumnOfSlot(3), 0);
    EXPECT_EQ(layout.GetSlotBoard(2), 6);
    EXPECT_EQ(layout.GetSlotBoard(3), -1);
    EXPECT_EQ(layout.GetSlotData(0)->m_root.GetChildCount(), 9);

    // SetPage(null) leaves no slots.
    layout.SetPage(nullptr);
    EXPECT_EQ(layout.GetSlotCount(), 0);
    EXPECT_EQ(layout.m_nColumnCounts, (std::array<int, 4>{}));
    EXPECT_THROW(layout.GetCurrentBoardData(), CInvalidArgException);
}

// A slot whose board is gone gives no board; a print diagnostic of a
// deleted board names none.
TEST(LayoutContext, VanishedBoardsGiveNothing)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    doc.OnNewDocument();
    doc.NewGame();
    CLayoutContext layout;
    const CPage page = Page({3, 0, 0, 0}, {1, 5, -1});
    layout.SetPage(&page);
    EXPECT_EQ(layout.GetSlotGame(doc, 0), doc.GetGame(1));
    EXPECT_EQ(layout.GetSlotGame(doc, 1), nullptr);
    EXPECT_EQ(layout.GetSlotGame(doc, 2), nullptr);
    EXPECT_EQ(layout.GetSlotGame(doc, 3), nullptr);
    EXPECT_EQ(layout.GetSlotGame(doc, -1), nullptr);

    CQuorvelViewTypes::CPrintDiag diag;
    diag.m_nBoard = 1;
    EXPECT_EQ(diag.GetBoard(doc), doc.GetGame(1));
    doc.m_games.pop_back();
    EXPECT_EQ(diag.GetBoard(doc), nullptr);
}

namespace {

class GlyphTest : public ::testing::Test
{
protected:
    GlyphTest()
    {
        FixtureFonts();
        doc.OnNewDocument();
    }

    // Sets the glyph strings up for an output: 0 screen, 1 printer, 2 OLE,
    // 3 PDF, or -1 for the HTML writer (no layout).
    void Setup(int output)
    {
        if (output < 0) {
            view.SetupGlyphStrings(nullptr);
            return;
        }
        const int kind = output == 2 ? CDrawText::RENDER_OLE : output == 0 ? CDrawText::RENDER_SCREEN
                                                                          : CDrawText::RENDER_PRINTER;
        auto dc = CQVDC::ForMeasuring(output == 0 ? 96 : 600, output == 0 ? 96 : 600);
        if (output == 3)
            dc->AttachPdf(&pdf, 6600);
        CLayoutContext layout;
        view.PrepareLayout(&layout, dc.get(), kind);
        view.SetupGlyphStrings(&layout);
        layout.m_pDrawText->ReleaseDCs();
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
    CPDFDoc pdf;
};

} // namespace

TEST_F(GlyphTest, ModesAndSeparators)
{
    const QString none;
    const QString nbsp(QChar(0x00A0));
    const QString em(QChar(0x2014));
    struct Case {
        int output;
        int mode;
        QString dash, space, minus, times;
        QString separators[5];
    };
    const QString chars[5] = {QString(QChar(0x2060)), QString(QChar(0x200A)), QString(QChar(0x202F)), nbsp,
                              QStringLiteral(" ")};
    const Case cases[] = {
        {0, 0, em, nbsp, QString(QChar(0x2212)), QString(QChar(0xD7)), {chars[0], chars[1], chars[2], chars[3], chars[4]}},
        {2, 2, em, nbsp, QStringLiteral("-"), QString(QChar(0xD7)), {chars[0], chars[1], chars[2], chars[3], chars[4]}},
        {3, 2, em, nbsp, QString(QChar(0x2212)), QString(QChar(0xD7)), {chars[0], chars[1], chars[2], chars[3], chars[4]}},
        {-1, 3, QStringLiteral("&mdash;"), QStringLiteral("&nbsp;"), QStringLiteral("&minus;"), QStringLiteral("&times;"),
         {none, QStringLiteral("&#x200a;"), QStringLiteral("&thinsp;"), QStringLiteral("&nbsp;"), none}},
    };
    for (const Case& c : cases) {
        for (int separator = 0; separator < 5; ++separator) {
            SCOPED_TRACE(testing::Message() << "output " << c.output << " separator " << separator);
            doc.m_nBidCardSpacing = separator;
            Setup(c.output);
            EXPECT_EQ(view.GetGlyphMode(), c.mode);
            for (int font = 0; font < 6; ++font) {
                const CQuorvelView::CGlyphs& g = view.GetGlyphs(font);
                EXPECT_EQ(g.m_strDash[0], c.dash);
                EXPECT_EQ(g.m_strDash[1], c.dash);
                EXPECT_EQ(g.m_strNbsp, c.space);
                EXPECT_EQ(g.m_strMinus, c.minus);
                EXPECT_EQ(g.m_strTimes, c.times);
                EXPECT_EQ(g.m_strSeparator, c.separators[separator]);
            }
        }
    }
    // The HTML writer with a suit written as UTF-8: mode 1.
    doc.m_pHtmlOptions->m_nSuitRender[2] = HTML_SUIT_UTF8;
    const QString mode1[5] = {none, QString(QChar(0x200A)), QString(QChar(0x2009)), nbsp, none};
    for (int separator = 0; separator < 5; ++separator) {
        doc.m_nBidCardSpacing = separator;
        Setup(-1);
        EXPECT_EQ(view.GetGlyphMode(), 1);
        EXPECT_EQ(view.GetGlyphs(0).m_strDash[0], em);
        EXPECT_EQ(view.GetGlyphs(3).m_strMinus, QString(QChar(0x2212)));
        EXPECT_EQ(view.GetGlyphs(3).m_strSeparator, mode1[separator]) << separator;
    }
}

// A font without an em dash shows "--", one without the minus sign a hyphen,
// on screen, printer and PDF alike (a PDF is the printed page, paginated on
// the printer); OLE output always writes the em dash and the hyphen.
TEST_F(GlyphTest, DashAndMinusOfAFontWithoutThem)
{
    doc.m_fonts[0].SetFaceName(QStringLiteral("QV NoNbsp Sans"));
    struct Case {
        int output;
        const char16_t* dash;
        const char16_t* minus;
        const char16_t* otherMinus;     // font 3, which has both
    };
    for (const Case c : {Case{0, u"--", u"-", u"\u2212"}, Case{1, u"--", u"-", u"\u2212"},
                         Case{2, u"\u2014", u"-", u"-"}, Case{3, u"--", u"-", u"\u2212"}}) {
        Setup(c.output);
        EXPECT_EQ(view.GetGlyphs(0).m_strDash[0], QString::fromUtf16(c.dash)) << c.output;
        EXPECT_EQ(view.GetGlyphs(0).m_strMinus, QString::fromUtf16(c.minus)) << c.output;
        EXPECT_EQ(view.m_strFontDash[0], QStringLiteral("--")) << c.output;
        EXPECT_EQ(view.GetGlyphs(3).m_strDash[0], QString(QChar(0x2014))) << c.output;
        EXPECT_EQ(view.GetGlyphs(3).m_strMinus, QString::fromUtf16(c.otherMinus)) << c.output;
    }
    // The dash of font 0 counts as a glyph string.
    EXPECT_TRUE(view.MatchGlyphString(u"--"));
    EXPECT_FALSE(view.MatchGlyphString(u"\u2014"));
    // The hand-record layout measures its diagram glyphs in the hand-record font.
    doc.m_fonts[5].SetFaceName(QStringLiteral("QV NoNbsp Sans"));
    doc.m_nLayoutKind = 18;
    Setup(0);
    EXPECT_EQ(view.GetGlyphs(1).m_strDash[0], QStringLiteral("--"));
}

TEST_F(GlyphTest, RankStringsFollowTheTranslations)
{
    const CTranslationsScope restore;
    view.BuildRankStrings();
    const char* english[15] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "x", "?"};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(view.GetRankString(i), QString::fromLatin1(english[i])) << i;
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("J"), QStringLiteral("B"));
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("Q"), QStringLiteral("D"));
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("K"), QStringLiteral("R"));
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("A"), QStringLiteral("As"));
    // Reading translations tells the view through the host.
    CViewHost::Current().BuildRankStrings();
    EXPECT_EQ(view.GetRankString(9), QStringLiteral("B"));
    EXPECT_EQ(view.GetRankString(10), QStringLiteral("D"));
    EXPECT_EQ(view.GetRankString(11), QStringLiteral("R"));
    EXPECT_EQ(view.GetRankString(12), QStringLiteral("As"));
    EXPECT_TRUE(view.MatchGlyphString(u"B 5"));
    EXPECT_TRUE(view.MatchGlyphString(u"10 9"));
    EXPECT_TRUE(view.MatchGlyphString(u"x"));
    EXPECT_FALSE(view.MatchGlyphString(u"J 5"));
    EXPECT_FALSE(view.MatchGlyphString(u"T9"));
    EXPECT_FALSE(view.MatchGlyphString(u""));
}

TEST(SuitTokens, FindNotrumpToken)
{
    const CTranslationsScope restore;
    struct Case {
        const char16_t* text;
        int position;
        int result;
    };
    const Case cases[] = {
        {u"3NT", -1, 1},   {u"3 NT", -1, 2}, {u"NT", -1, -1},  {u"3NTX", -1, -1}, {u"3NT=", -1, 1},
        {u"8NT", -1, -1},  {u"A3NT", -1, -1}, {u"(3NT)", -1, 2}, {u" NT", -1, -1}, {u"x 3NT", -1, 3},
        {u"3NT", 1, 0},    {u"3NT", 0, -1},   {u"3NT", 3, -1},  {u"3NT", 9, -1},  {u"4S", -1, -1},
        {u"0NT", -1, 1},   {u"3nt", -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNotrumpToken(QString::fromUtf16(c.text), c.position), c.result) << QString::fromUtf16(c.text).toStdString() << " at " << c.position;
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("NT"), QStringLiteral("SA"));
    EXPECT_EQ(FindNotrumpToken(u"3SA", -1), 1);
    EXPECT_EQ(FindNotrumpToken(u"3NT", -1), -1);
}

namespace {

// Draws texts with tokens on the recording backend.
class SuitTokenTest : public GlyphTest
{
protected:
    SuitTokenTest()
    {
        auto dc = std::make_unique<CQVDC>(std::make_unique<CRecordingBackend>(96, 96));
        recording = static_cast<CRecordingBackend*>(&dc->GetBackend());
        output = std::move(dc);
        view.PrepareLayout(&layout, output.get(), CDrawText::RENDER_SCREEN);
        Font(3);
    }
    ~SuitTokenTest() override { layout.m_pDrawText->ReleaseDCs(); }

    void Font(int slot)
    {
        layout.m_pDrawText->SetFontSpec(&doc.m_fonts[static_cast<std::size_t>(slot)]);
        layout.m_pDrawText->ResetFonts();
    }
    int Width(const QString& text) { return layout.m_pDrawText->DrawPlacedText(false, text); }
    CSize Draw(const QString& text, int token, bool separators, bool draw = true)
    {
        recording->m_ops.clear();
        return view.ReplaceSuitTokens(*layout.m_pDrawText, draw ? &object : nullptr, CPoint{10, 20}, text, token,
                                      separators);
    }

    std::unique_ptr<CQVDC> output;
    CRecordingBackend* recording = nullptr;
    CLayoutContext layout;
    CBVObject object;
};

} // namespace

TEST_F(SuitTokenTest, SuitAndNotrumpTokens)
{
    const CTranslationsScope restore;
    view.SetupGlyphStrings(&layout);
    Font(3);
    // "4H": the level, then the heart symbol in its colour.
    CSize size = Draw(QStringLiteral("4H"), 1, true);
    ASSERT_EQ(recording->m_ops.size(), 2u);
    EXPECT_EQ(recording->m_ops[0].m_strText, QStringLiteral("4"));
    EXPECT_EQ(recording->m_ops[0].m_positions[0].x, 10);
    EXPECT_EQ(recording->m_ops[1].m_color, 0xFFu);      // hearts are red
    EXPECT_EQ(recording->m_ops[1].m_positions[0].x, 10 + Width(QStringLiteral("4")));
    EXPECT_GT(size.cx, Width(QStringLiteral("4")));
    EXPECT_GT(size.cy, 0);
    // Measuring draws nothing and gives the same size.
    EXPECT_EQ(Draw(QStringLiteral("4H"), 1, true, false), size);
    EXPECT_TRUE(recording->m_ops.empty());

    // Translated notrump: found by search and drawn as text, never as a suit
    // (the translated word may begin with a suit letter).
    CTranslate::GetTranslate().SetTranslation(QStringLiteral("NT"), QStringLiteral("SA"));
    size = Draw(QStringLiteral("3SA"), -1, true);
    ASSERT_EQ(recording->m_ops.size(), 2u);
    EXPECT_EQ(recording->m_ops[0].m_strText, QStringLiteral("3"));
    EXPECT_EQ(recording->m_ops[1].m_strText, QStringLiteral("SA"));
    EXPECT_EQ(recording->m_ops[1].m_color, 0u);
    EXPECT_EQ(size.cx, Width(QStringLiteral("3SA")));

    // No token, or a position past the text: the text as it stands.
    for (int token : {-1, 2, 40}) {
        size = Draw(QStringLiteral("4H"), token == -1 ? -1 : token, true);
        ASSERT_EQ(recording->m_ops.size(), 1u) << token;
        EXPECT_EQ(recording->m_ops[0].m_strText, QStringLiteral("4H"));
        EXPECT_EQ(size.cx, Width(QStringLiteral("4H")));
    }
}

// Each separator choice: a blank before the suit becomes the separator; a
// suit that starts a holding is followed by the separator before a rank,
// except with the plain space.
TEST_F(SuitTokenTest, EachSeparator)
{
    const char16_t chars[5] = {0x2060, 0x200A, 0x202F, 0x00A0, 0x0020};
    for (int choice = 0; choice < 5; ++choice) {
        SCOPED_TRACE(choice);
        doc.m_nBidCardSpacing = choice;
        view.SetupGlyphStrings(&layout);
        Font(3);
        const QString sep(QChar(chars[choice]));
        Draw(QStringLiteral("4 H"), 2, true);
        ASSERT_EQ(recording->m_ops.size(), 2u);
        EXPECT_EQ(recording->m_ops[1].m_positions[0].x, 10 + Width(QStringLiteral("4") + sep));
        // Without separators the blank stays.
        Draw(QStringLiteral("4 H"), 2, false);
        EXPECT_EQ(recording->m_ops[1].m_positions[0].x, 10 + Width(QStringLiteral("4 ")));

        // A holding: "S AK3".
        const CSize holding = Draw(QStringLiteral("S AK3"), 0, true);
        if (choice == 4) {
            // The plain space is kept as it stands.
            ASSERT_EQ(recording->m_ops.size(), 2u);
            EXPECT_EQ(recording->m_ops[1].m_strText, QStringLiteral(" AK3"));
        } else {
            ASSERT_EQ(recording->m_ops.size(), 3u);
            EXPECT_EQ(recording->m_ops[2].m_strText, QStringLiteral("AK3"));
            EXPECT_EQ(recording->m_ops[2].m_positions[0].x - recording->m_ops[1].m_positions[0].x,
                      Width(sep));
        }
        EXPECT_GT(holding.cx, 0);
        // Not a rank after the suit: no separator, the blank still skipped.
        Draw(QStringLiteral("S void"), 0, true);
        if (choice != 4) {
            ASSERT_EQ(recording->m_ops.size(), 2u);
            EXPECT_EQ(recording->m_ops[1].m_strText, QStringLiteral("void"));
        }
    }
}

TEST_F(SuitTokenTest, FixedPitchCentresTheSymbolInOneCell)
{
    Font(4);    // Courier New
    const CSize size = Draw(QStringLiteral("4S"), 1, false);
    ASSERT_EQ(recording->m_ops.size(), 2u);
    const int level = Width(QStringLiteral("4"));
    const int cell = Width(QStringLiteral("X"));
    const int symbol = view.PushDrawState(nullptr, *layout.m_pDrawText, 0).cx;
    EXPECT_EQ(size.cx, level + cell);
    EXPECT_EQ(recording->m_ops[1].m_positions[0].x, 10 + level + (cell - symbol) / 2);
    // In a proportional font the symbol takes its own width.
    Font(3);
    EXPECT_EQ(Draw(QStringLiteral("4S"), 1, false).cx,
              Width(QStringLiteral("4")) + view.PushDrawState(nullptr, *layout.m_pDrawText, 0).cx);
}

namespace {

// A board with a play record.
const char* const kBoard =
    "[Event \"Seams\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
    "[Deal \"N:AKQJ.AKQJ.AK.AKQ T987.T987.QJ.JT9 6543.6543.T9.876 2.2.8765432.5432\"]\r\n"
    "[Declarer \"S\"]\r\n[Contract \"1C\"]\r\n[Result \"7\"]\r\n"
    "[Play \"W\"]\r\nD8 DA DQ D9\r\nS2 SA ST S3\r\n*\r\n";

} // namespace

TEST(ViewModelSeams, AnsweredThroughTheDocumentAndItsView)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seams.pbn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBoard);
    }
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ScopedPBNGameHost gameHost(doc);
    CPBNGame& game = *doc.GetGame(0);

    // North makes exactly 4S, East and West take nine tricks in diamonds:
    // par is 5D doubled, two down.
    CDDA table;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            table.SetTricks(seat, strain, 6);
    table.SetTricks(0, 0, 10);
    table.SetTricks(1, 2, 9);
    table.SetTricks(3, 2, 9);
    // Without a view, and with one on the screen: the characters themselves.
    const QString before = game.GetParText(&table);
    CQuorvelView view(doc);
    const QString screen = game.GetParText(&table);
    EXPECT_EQ(screen, before);
    EXPECT_TRUE(screen.endsWith(QStringLiteral("Par\u00A0+300: EW\u00A05\\D\u00D7\u22122"))) << screen.toStdString();

    // PDF output writes the minus sign the printed page shows.
    CPDFDoc pdf;
    auto dc = CQVDC::ForMeasuring(600, 600);
    dc->AttachPdf(&pdf, 6600);
    CLayoutContext layout;
    view.PrepareLayout(&layout, dc.get(), CDrawText::RENDER_PRINTER);
    view.SetupGlyphStrings(&layout);
    EXPECT_EQ(view.GetMinusText(), QString(QChar(0x2212)));
    EXPECT_TRUE(game.GetParText(&table).endsWith(QStringLiteral("\u00D7\u22122")));
    layout.m_pDrawText->ReleaseDCs();

    // PBNPlay reaches the trick walk; Hide Played Cards the hand texts.
    CTrickIterator walk;
    walk.Begin(&game);
    EXPECT_FALSE(walk.m_bPBNPlay);
    doc.m_dwOptions |= QVO_PBNPLAY;
    walk.Begin(&game);
    EXPECT_TRUE(walk.m_bPBNPlay);
    game.ReparsePlay();
    EXPECT_EQ(game.GetHandText(0, 0, false), QStringLiteral("A K Q J"));
    doc.m_dwDocFlags |= DF_HIDE_PLAYED;
    EXPECT_EQ(game.GetHandText(0, 0, false), QStringLiteral("K Q J"));
    doc.m_dwOptions |= QVO_ZAREVAL;
    EXPECT_TRUE(doc.IsZarEvalOn());

    // Trick columns: four characters of the base font at the output's
    // resolution and zoom.
    struct Case {
        int points;
        int zoom;
        int width;
    };
    for (const Case c : {Case{12, 100, 64}, Case{12, 150, 96}, Case{9, 200, 96}}) {
        auto screenDc = CQVDC::ForMeasuring(96, 96);
        view.m_nZoom = c.zoom;
        CLayoutContext screenLayout;
        view.PrepareLayout(&screenLayout, screenDc.get(), CDrawText::RENDER_SCREEN);
        doc.m_fonts[1].Set(QString(), c.points, 0, 0);
        screenLayout.m_pDrawText->SetFontSpec(&doc.m_fonts[1]);
        CTrickIterator columns;
        columns.Begin(&game, &screenLayout);
        EXPECT_EQ(columns.m_nColumnWidths[0], c.width) << c.points << "pt at " << c.zoom;
        screenLayout.m_pDrawText->ReleaseDCs();
    }
}
