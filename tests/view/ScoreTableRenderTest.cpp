// The results line, the score-table cells and names, the score table drawn
// on the recording backend (alignment, spanned headers, shaded rows, frame,
// fixed pitch) and the double-dummy block.

#include "GlyphInk.h"
#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/DocumentHost.h"
#include "document/FontSpec.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "engines/ScoreTables.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/SpellQueue.h"
#include "view/TextLayoutState.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Op = CRecordingBackend::COp;

constexpr char16_t kMinus = 0x2212;

class ScoreTableRenderTest : public ::testing::Test
{
protected:
    ScoreTableRenderTest() { doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS); }

    void Open(const QByteArray& pbn, int board = 0)
    {
        const QString path = dir.filePath(QStringLiteral("fixture.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pbn);
        file.close();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.m_nCurGame = board;
        doc.m_pCurGame = doc.GetGame(board);
        ASSERT_NE(doc.m_pCurGame, nullptr);
        view = std::make_unique<CQuorvelView>(doc);
    }

    // One slot drawn on the recording backend at 600 dpi, printer kind.
    void Prepare(int kind = CDrawText::RENDER_PRINTER, int dpi = 600)
    {
        lc = std::make_unique<CLayoutContext>();
        CQuorvelViewTypes::CPage page;
        page.m_nColumnCounts = {1, 0, 0, 0};
        page.m_boards = {doc.m_nCurGame};
        lc->SetPage(&page);
        lc->m_nCurrentSlot = 0;
        CBVObject& root = lc->GetSlotData(0)->m_root;
        root.SetChildCount(9);
        root.m_pOwner = doc.m_pCurGame;
        root.GetChild(SECTION_DIAGRAM).Init(&root, 0, 0, CBVObject::ID_DIAGRAM, "Diagram", 6);
        lc->m_pDrawText = std::make_unique<CDrawText>();
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        rec = backend.get();
        dt().SetOutputDC(new CQVDC(std::move(backend)), true);
        dt().SetReferenceDC(CQVDC::ForMeasuring(600, 600));
        dt().SetPipFont(&doc.m_pipFont);
        dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_DIAGRAM]);
        dt().m_nRenderKind = kind;
        dt().m_nAvailableWidth = 4000;
        lc->m_ptDeviceTopLeft = CPoint{0, 0};
        lc->m_ptDeviceBottomRight = CPoint{dpi * 15 / 2, dpi * 10};
        view->SetupGlyphStrings(lc.get());
    }

    CDrawText& dt() { return *lc->m_pDrawText; }

    std::vector<Op> Ops(Op::Kind kind) const
    {
        std::vector<Op> ops;
        for (const Op& op : rec->m_ops)
            if (op.m_kind == kind)
                ops.push_back(op);
        return ops;
    }
    // Every text op whose characters are the text.
    std::vector<Op> FindTexts(const QString& text) const
    {
        std::vector<Op> ops;
        for (const Op& op : rec->m_ops)
            if (op.m_kind == Op::Text && op.m_strText == text)
                ops.push_back(op);
        return ops;
    }
    // Left and right ends of a drawn text in the table font.
    int Left(const Op& op) const { return op.m_positions.front().x; }
    int Baseline(const Op& op) const { return op.m_positions.front().y; }

    CSize Layout(int x = 300, int y = 200)
    {
        CSize size;
        view->LayoutScoreTable(size, *lc, x, y);
        return size;
    }

    CViewDocumentHost host;
    ScopedDocumentHost scope{host};
    QTemporaryDir dir;
    CQuorvelDoc doc;
    std::unique_ptr<CQuorvelView> view;
    std::unique_ptr<CLayoutContext> lc;
    CRecordingBackend* rec = nullptr;
};

const QByteArray kSpec = R"(Section\1L;PairId_NS\2R;PairId_EW\2R;Contract\4L;Declarer\1L;Lead\2L;Result\2R;Score_NS\5R;Score_EW\5R;MP_NS\4R;MP_EW\4R;Names_NS;Names_EW)";

// Five rows: the second has no contract but a declarer and a result (they
// must not borrow the first row's level); the third is passed out.
const QByteArray kTableBoard = R"([Event "Fixture"]
[Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[Contract "4S"]
[Declarer "N"]
[Result "8"]
[Score "NS -100"]
[ScoreTable ")" + kSpec + R"("]
A  1  2 4S   N HT 8  -    100  2  6 "Smith & Jones" "Brown & Green"
A  3  4 -    S -  10 620  -    8  0 - -
A  5  6 Pass - -  -  Pass -    4  4 - -
A  7  8 3NT  E SA 9  -    400  0  8 - -
A  9 10 2H   W D2 8  1100 -    6  2 - -
)";

} // namespace

// ---- Texts ----

TEST_F(ScoreTableRenderTest, ResultLineCases)
{
    Open(kTableBoard);
    Prepare();
    const QString minus = view->GetGlyphs(CFontSpec::SLOT_DIAGRAM).m_strMinus;
    const QString dash = view->GetGlyphs(CFontSpec::SLOT_DIAGRAM).m_strDash[0];
    ASSERT_EQ(minus, QString(QChar(kMinus)));
    struct Case {
        const char* result;
        const char* contract;
        const char* score;
        QString text;
    };
    const Case cases[] = {
        {"8", "3NT", "", QStringLiteral("Down 1")},
        {"10", "3NT", "", QStringLiteral("Made 4")},
        {"5", "", "", QStringLiteral("Took 5 tricks")},
        {"1", "", "", QStringLiteral("Took 1 trick")},
        {"9", "", "", QStringLiteral("Made 3")},
        {"10", "4S", "NS 620", QStringLiteral("Made 4 ") + dash + QStringLiteral(" NS +620")},
        {"", "", "-100", minus + QStringLiteral("100")},
        {"", "", "EW 50", QStringLiteral("EW +50")},
        {"", "", "NS +90 EW -90", QStringLiteral("NS +90 EW -90")},
        // Not a number of tricks: no result, whatever the digits say.
        {"14", "3NT", "", QString()},
        {"99999999999999999999", "3NT", "", QString()},
        {"?", "3NT", "", QString()},
    };
    CPBNGame& game = *doc.m_pCurGame;
    for (const Case& c : cases) {
        game.SetTag(TAG_RESULT, QString::fromLatin1(c.result));
        game.SetTag(TAG_CONTRACT, QString::fromLatin1(c.contract));
        game.SetTag(TAG_SCORE, QString::fromLatin1(c.score));
        QString text;
        view->FormatResultLine(text);
        EXPECT_EQ(text, c.text) << c.result << " " << c.contract << " " << c.score;
    }
}

TEST_F(ScoreTableRenderTest, CellsNamesAndTheRowLevel)
{
    Open(kTableBoard);
    Prepare();
    const QString minus = view->GetGlyphs(CFontSpec::SLOT_COMMENTARY).m_strMinus;
    CPBNTable table;
    CQuorvelView::CScoreColumnMap map;
    ASSERT_TRUE(view->LoadScoreTable(table, map));
    EXPECT_EQ(CQuorvelView::GetScoreTableRowCount(table), 5);
    EXPECT_EQ(map.m_nPos[STC_CONTRACT], 3);
    EXPECT_TRUE(map.m_bHasData[STC_NAMES_NS]);

    auto column = [](int known) {
        for (const CQuorvelView::CScoreTableColumn* c = CQuorvelView::GetScoreTableColumns(); c->m_nColumn != STC_COUNT;
             ++c)
            if (c->m_nColumn == known)
                return *c;
        return CQuorvelView::CScoreTableColumn{};
    };
    struct Case {
        int row;
        int column;
        QString text;
        int suitPos;
    };
    const Case cases[] = {
        {0, STC_CONTRACT, QStringLiteral("4 S"), 2},
        {0, STC_DECLARER, QStringLiteral("N"), -1},
        {0, STC_LEAD, QStringLiteral("H 10"), 0},
        {0, STC_RESULT, minus + QStringLiteral("2"), -1},
        {0, STC_SCORE_EW, QStringLiteral("100"), -1},
        {0, STC_SCORE_NS, QString(), -1},
        // No contract in this row: no declarer and no result number, even
        // right after a row at the four level.
        {1, STC_DECLARER, QString(), -1},
        {1, STC_RESULT, QString(), -1},
        {2, STC_CONTRACT, QStringLiteral("Pass"), -1},
        {2, STC_DECLARER, QString(), -1},
        {3, STC_CONTRACT, QStringLiteral("3 NT"), -1},
        {3, STC_RESULT, QStringLiteral("3"), -1},
        {4, STC_SCORE_NS, QStringLiteral("1100"), -1},
    };
    for (const Case& c : cases) {
        // The level the caller passes in is the previous cell's: a row takes
        // its own.
        int level = 7;
        QString text;
        const int suitPos = view->FormatScoreTableCell(text, CFontSpec::SLOT_COMMENTARY, table, c.row, column(c.column),
                                                       map, level);
        EXPECT_EQ(text, c.text) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(suitPos, c.suitPos) << "row " << c.row << " column " << c.column;
    }
    // Cells walked along the rows as a renderer does.
    int level = 0;
    QString text;
    view->FormatScoreTableCell(text, 3, table, 0, column(STC_CONTRACT), map, level);
    EXPECT_EQ(level, 4);
    view->FormatScoreTableCell(text, 3, table, 1, column(STC_RESULT), map, level);
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(text.isEmpty());

    // Names: pair numbers and names; section letters when the tables span
    // several sections.
    view->m_bScoreSections = false;
    view->FormatScoreTableNames(text, table, map, 0, false);
    EXPECT_EQ(text, QStringLiteral("1-Smith & Jones vs 2-Brown & Green"));
    view->FormatScoreTableCell(text, 3, table, 0, column(STC_PAIRID_NS), map, level);
    EXPECT_EQ(text, QStringLiteral("1-Smith & Jones vs 2-Brown & Green"));
    view->m_bScoreSections = true;
    view->FormatScoreTableNames(text, table, map, 1, true);
    EXPECT_EQ(text, QStringLiteral(" A3 vs A4"));

    // Result numbers: made, down, level 0, no number.
    EXPECT_EQ(view->FormatResultNumber(3, u"10", 4), QStringLiteral("4"));
    EXPECT_EQ(view->FormatResultNumber(3, u"13", 4), QStringLiteral("7"));
    EXPECT_EQ(view->FormatResultNumber(3, u"0", 7), minus + QStringLiteral("13"));
    EXPECT_EQ(view->FormatResultNumber(3, u"9", 0), QString());
    EXPECT_EQ(view->FormatResultNumber(3, u"-", 3), QString());
    EXPECT_EQ(view->FormatResultNumber(3, u"99999999999999999999", 3).left(1), QStringLiteral("2"));
}

TEST_F(ScoreTableRenderTest, ColumnsFromTheEffectiveSpecificationWithOrderMarks)
{
    // The second board inherits the first's specification; order marks do
    // not hide the known names.
    const QByteArray pbn = R"([Board "1"]
[ScoreTable "Section\1L;+PairId_NS\2R;Contract\4L;Result\2R;-Score_NS\5R"]
A 1 4S 10 420
[Board "2"]
[ScoreTable "#"]
A 3 2H 8 200
)";
    Open(pbn, 1);
    Prepare();
    CPBNTable table;
    CQuorvelView::CScoreColumnMap map;
    ASSERT_TRUE(view->LoadScoreTable(table, map));
    EXPECT_EQ(map.m_nPos[STC_PAIRID_NS], 1);
    EXPECT_EQ(map.m_nPos[STC_SCORE_NS], 4);
    EXPECT_EQ(map.m_nPos[STC_SCORE_EW], -1);
    EXPECT_EQ(CQuorvelView::FindScoreTableColumn(STC_SCORE_EW, map), STC_SCORE_NS);
    EXPECT_EQ(CQuorvelView::FindScoreTableColumn(STC_MP_NS, map), -1);
    EXPECT_EQ(CQuorvelView::FindScoreTableColumn(STC_PAIRID_EW, map), -1);
    EXPECT_EQ(doc.m_pCurGame->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    EXPECT_TRUE(view->HasScoreTable());

    CSize size = Layout();
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(FindTexts(QStringLiteral("200")).size(), 1u);
    EXPECT_EQ(FindTexts(QStringLiteral("Matchpoints")).size(), 0u);
    EXPECT_EQ(FindTexts(QStringLiteral("E-W")).size(), 1u);
}

// ---- Drawing ----

TEST_F(ScoreTableRenderTest, AlignmentSpannedHeadersShadingAndFrame)
{
    Open(kTableBoard);
    Prepare();
    const int x = 300;
    const int y = 200;
    const CSize size = Layout(x, y);
    ASSERT_GT(size.cx, 0);
    // Measured below in the table's font.
    dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
    const int line = dt().GetLineY(1) - dt().GetLineY(0);
    EXPECT_EQ(size.cy, 7 * line);

    // Left-aligned contracts start together; right-aligned scores end together.
    ASSERT_FALSE(FindTexts(QStringLiteral("Pass")).empty());
    const int contractLeft = Left(FindTexts(QStringLiteral("Pass")).front());
    const std::vector<Op> h = FindTexts(QStringLiteral("Contract"));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(Left(h.front()), x);
    EXPECT_EQ(contractLeft, x);
    auto rightEnd = [&](const Op& op) {
        return Left(op) + dt().GetTextExtent(op.m_strText, -1, 0).cx;
    };
    const std::vector<Op> s620 = FindTexts(QStringLiteral("620"));
    const std::vector<Op> s1100 = FindTexts(QStringLiteral("1100"));
    ASSERT_EQ(s620.size(), 1u);
    ASSERT_EQ(s1100.size(), 1u);
    EXPECT_EQ(rightEnd(s620.front()), rightEnd(s1100.front()));
    EXPECT_LT(Left(s1100.front()), Left(s620.front()));

    // "Scores" is centred from the left of its "N-S" to the end of the E-W
    // column, on the line above them; headers are bold.
    const std::vector<Op> scores = FindTexts(QStringLiteral("Scores"));
    const std::vector<Op> ns = FindTexts(QStringLiteral("N-S"));
    const std::vector<Op> ew = FindTexts(QStringLiteral("E-W"));
    ASSERT_EQ(scores.size(), 1u);
    ASSERT_EQ(ns.size(), 2u);
    ASSERT_EQ(ew.size(), 2u);
    const int bold = CDrawText::STYLE_BOLD;
    const int nsLeft = Left(ns[0]);
    const int ewRight = Left(ew[0]) + dt().GetTextExtent(u"E-W", -1, bold).cx;
    const int scoresWidth = dt().GetTextExtent(u"Scores", -1, bold).cx;
    EXPECT_NEAR(Left(scores[0]) + scoresWidth / 2.0, (nsLeft + ewRight) / 2.0, 1.0);
    EXPECT_EQ(Baseline(ns[0]) - Baseline(scores[0]), line);
    // The E-W header and its cells end at the column's right edge.
    EXPECT_EQ(ewRight, rightEnd(FindTexts(QStringLiteral("100")).front()));

    // Rows 1, 3 and 5 are shaded, one line high, across the table; their
    // text takes the shade text colour.
    const std::vector<Op> fills = Ops(Op::Fill);
    ASSERT_EQ(fills.size(), 3u);
    const int firstRowTop = y + 2 * line;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        EXPECT_EQ(fills[i].m_rect.top, firstRowTop + static_cast<int>(i) * 2 * line);
        EXPECT_EQ(fills[i].m_rect.Height(), line);
        EXPECT_EQ(fills[i].m_rect.left, x);
        EXPECT_EQ(fills[i].m_rect.right, x + size.cx);
        EXPECT_EQ(fills[i].m_color, GetDefaultColor(COLOR_SCORE_SHADE_BACK));
    }

    // The frame: a black pen one pixel wide on paper, 4 screen pixels wider
    // on each side, a screen pixel lower.
    const std::vector<Op> frames = Ops(Op::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    const Op& frame = frames.front();
    EXPECT_TRUE(frame.m_brush.m_bNull);
    EXPECT_EQ(frame.m_pen.m_nWidth, 1);
    EXPECT_EQ(frame.m_pen.m_color, 0u);
    EXPECT_EQ(frame.m_rect.left, x - 25);
    EXPECT_EQ(frame.m_rect.right, x + size.cx + 25);
    EXPECT_EQ(frame.m_rect.top, y);
    EXPECT_EQ(frame.m_rect.bottom, y + size.cy + 6);

    // Every text lies inside the frame.
    for (const Op& op : Ops(Op::Text)) {
        EXPECT_GE(Left(op), frame.m_rect.left) << op.m_strText.toStdString();
        EXPECT_LE(Baseline(op), frame.m_rect.bottom) << op.m_strText.toStdString();
    }
}

TEST_F(ScoreTableRenderTest, ShadeTextColourOptionsAndFixedPitch)
{
    Open(kTableBoard);
    CAppServices services;
    ScopedAppServices scopedServices(services);
    services.SetColor(COLOR_SCORE_SHADE_TEXT, 0x0000FF);
    Prepare();
    Layout();
    // 620 stands in the second row (plain), 1100 in the fifth (shaded).
    ASSERT_EQ(FindTexts(QStringLiteral("620")).size(), 1u);
    EXPECT_EQ(FindTexts(QStringLiteral("620")).front().m_color, 0u);
    EXPECT_EQ(FindTexts(QStringLiteral("1100")).front().m_color, 0x0000FFu);
    EXPECT_EQ(FindTexts(QStringLiteral("Contract")).front().m_color, 0u);

    // Without STShade and STBorder: no fill, no frame. STFixedPitch: upper-
    // case headers in the fixed-pitch face, not bold.
    doc.m_dwOptions &= ~std::uint32_t(QVO_STSHADE | QVO_STBORDER);
    doc.m_dwOptions |= QVO_STFIXEDPITCH;
    rec->m_ops.clear();
    Layout();
    EXPECT_TRUE(Ops(Op::Fill).empty());
    EXPECT_TRUE(Ops(Op::Rectangle).empty());
    EXPECT_TRUE(FindTexts(QStringLiteral("Contract")).empty());
    ASSERT_EQ(FindTexts(QStringLiteral("CONTRACT")).size(), 1u);
    ASSERT_EQ(FindTexts(QStringLiteral("MATCHPOINTS")).size(), 1u);
    const Op header = FindTexts(QStringLiteral("CONTRACT")).front();
    const Op cell = FindTexts(QStringLiteral("1100")).front();
    EXPECT_EQ(header.m_strFace, cell.m_strFace);
    EXPECT_EQ(header.m_nEm, cell.m_nEm);
    // The base font is given back.
    EXPECT_EQ(dt().GetFontSpec(), &doc.m_fonts[CFontSpec::SLOT_DIAGRAM]);
}

TEST_F(ScoreTableRenderTest, NoTableNoOutput)
{
    const QByteArray pbn = R"([Board "1"]
[Result "9"]
)";
    Open(pbn);
    Prepare();
    EXPECT_FALSE(view->HasScoreTable());
    const CSize size = Layout();
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    EXPECT_TRUE(rec->m_ops.empty());
}

// ---- The double-dummy block ----

TEST_F(ScoreTableRenderTest, DdaBlockWrapsAndIsCutAtThreeLinesInTheHandRecord)
{
    // A table with many makeable contracts gives a long text.
    const QByteArray pbn = R"([Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[DoubleDummyTricks "9a87b5689a7b68a9b7c8"]
)";
    Open(pbn);
    const QString par = doc.m_pCurGame->GetParText();
    ASSERT_FALSE(par.isEmpty());

    // Lines by their baselines; returns the count.
    auto lineCount = [&]() {
        std::set<int> baselines;
        for (const Op& op : Ops(Op::Text))
            baselines.insert(Baseline(op));
        return static_cast<int>(baselines.size());
    };

    Prepare();
    dt().m_nAvailableWidth = 700;     // a little over an inch
    CSize size;
    view->LayoutDdaTable(size, true, *lc, 100, 100);
    const int free = lineCount();
    EXPECT_GT(free, 3);
    const int line = dt().GetLineY(1) - dt().GetLineY(0);
    // One line above the text, one below it.
    EXPECT_EQ(size.cy, (free + 2) * line);

    // The DDA object: child 6 of the Diagram section.
    CBVObject& diagram = lc->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM);
    ASSERT_GE(diagram.GetChildCount(), 7);
    {
        const CBVObject& block = diagram.GetChild(6);
        EXPECT_EQ(block.m_nId, CBVObject::ID_DDA);
        EXPECT_STREQ(block.m_pszType, "DDA");
        EXPECT_EQ(block.m_rect.top, 100);
        EXPECT_EQ(block.m_rect.Height(), size.cy);
    }

    // The hand-record style: three lines at most, the last ending in an
    // ellipsis, starting at y itself.
    doc.m_nLayoutKind = 18;
    Prepare();
    dt().m_nAvailableWidth = 700;
    view->LayoutDdaTable(size, true, *lc, 100, 100);
    EXPECT_EQ(lineCount(), 3);
    QString all;
    int top = INT_MAX;
    for (const Op& op : Ops(Op::Text)) {
        all += op.m_strText;
        top = std::min(top, Baseline(op));
    }
    EXPECT_TRUE(all.contains(QChar(0x2026))) << all.toStdString();
    const int hrLine = dt().GetLineY(1) - dt().GetLineY(0);
    EXPECT_LT(top, 100 + hrLine);
    EXPECT_EQ(lc->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).GetChild(6).m_rect.Height(), size.cy);
    EXPECT_EQ(doc.m_pCurGame->DiagramLayout().m_strText, par);

    // Measuring draws nothing; a board without a table draws nothing.
    rec->m_ops.clear();
    view->LayoutDdaTable(size, false, *lc, 100, 100);
    EXPECT_TRUE(Ops(Op::Text).empty());
    EXPECT_GT(size.cy, 0);
    doc.m_pCurGame->SetDoubleDummy(nullptr);
    ASSERT_TRUE(doc.m_pCurGame->GetParText().isEmpty());
    view->LayoutDdaTable(size, true, *lc, 100, 100);
    EXPECT_TRUE(Ops(Op::Text).empty());
    EXPECT_EQ(size.cy, 0);
}

// Laid out again after an edit of what the par is made from, the block shows
// the board's new par text, never the one of its earlier layout.
TEST_F(ScoreTableRenderTest, DdaBlockFollowsEditsOfItsInputs)
{
    struct Case {
        const char* name;
        int tag;
        const char* value;
    };
    const Case cases[] = {
        {"vulnerability", TAG_VULNERABLE, "All"},
        {"vulnerability back", TAG_VULNERABLE, "None"},
        {"other table", TAG_DOUBLEDUMMYTRICKS, "5555555555555555cccc"},
        {"padded table", TAG_DOUBLEDUMMYTRICKS, " 9a87b5689a7b68a9b7c8 "},
        {"incomplete table", TAG_DOUBLEDUMMYTRICKS, "9a87b"},
    };
    const QByteArray pbn = R"([Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[DoubleDummyTricks "9a87b5689a7b68a9b7c8"]
)";
    Open(pbn);
    CSize size;
    Prepare();
    view->LayoutDdaTable(size, false, *lc, 100, 100);
    QString before = doc.m_pCurGame->DiagramLayout().m_strText;
    ASSERT_FALSE(before.isEmpty());
    for (const Case& c : cases) {
        doc.m_pCurGame->SetTagValue(c.tag, QString::fromLatin1(c.value), true);
        const QString expected = doc.m_pCurGame->GetParText();
        view->LayoutDdaTable(size, false, *lc, 100, 100);
        EXPECT_EQ(doc.m_pCurGame->DiagramLayout().m_strText, expected) << c.name;
        EXPECT_EQ(size.cy == 0, expected.isEmpty()) << c.name;
        if (c.tag == TAG_VULNERABLE) {
            EXPECT_NE(expected, before) << c.name;
        }
        before = expected;
    }
}

// The par line is the program's own text: laid out on the screen with
// spelling switched on, it is neither checked nor queued for checking.
TEST_F(ScoreTableRenderTest, DdaBlockIsNotSpellChecked)
{
    class CRejectAll : public CSpellChecker
    {
    public:
        bool CheckWord(QStringView) override { ++calls; return false; }
        int calls = 0;
    };
    const QByteArray pbn = R"([Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[DoubleDummyTricks "9a87b5689a7b68a9b7c8"]
)";
    for (const bool withChecker : {false, true}) {
        SCOPED_TRACE(withChecker ? "checker" : "queued");
        Open(pbn);
        CRejectAll checker;
        CSpellQueue queue;
        queue.SetSpellingSwitch([] { return true; });
        if (withChecker)
            queue.SetChecker(&checker);
        CSpellQueue* const before = CSpellQueue::SetCurrent(&queue);
        Prepare(CDrawText::RENDER_SCREEN, 96);
        CSize size;
        view->LayoutDdaTable(size, true, *lc, 10, 10);
        CTextLayout& text = doc.m_pCurGame->DiagramLayout();
        EXPECT_FALSE(text.m_strText.isEmpty());
        EXPECT_FALSE(queue.Contains(text));
        EXPECT_EQ(checker.calls, 0);
        EXPECT_EQ(CTextLayoutState::Of(text).m_nMisspelled, 0);
        CSpellQueue::SetCurrent(before);
    }
}

// Files other programs wrote: every score table of ruter71.pbn draws its
// rows inside its frame, with every other row shaded; correct_20.pbn's
// board with "#" shows the inherited columns under their order marks.
TEST_F(ScoreTableRenderTest, RealFilesDrawInsideTheirFrames)
{
    const QString ruter = TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"));
    QFile file(ruter);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ruter.toStdString();
    Open(file.readAll());
    int tables = 0;
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        doc.m_nCurGame = b;
        doc.m_pCurGame = doc.GetGame(b);
        if (!view->HasScoreTable())
            continue;
        ++tables;
        Prepare();
        CPBNTable table;
        CQuorvelView::CScoreColumnMap map;
        ASSERT_TRUE(view->LoadScoreTable(table, map));
        const int rows = CQuorvelView::GetScoreTableRowCount(table);
        const CSize size = Layout(300, 200);
        ASSERT_GT(size.cx, 0) << "board " << b;
        const std::vector<Op> frames = Ops(Op::Rectangle);
        ASSERT_EQ(frames.size(), 1u) << "board " << b;
        const CRect frame = frames.front().m_rect;
        EXPECT_EQ(static_cast<int>(Ops(Op::Fill).size()), (rows + 1) / 2) << "board " << b;
        dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
        for (const Op& op : Ops(Op::Text)) {
            const int right = Left(op) + dt().GetTextExtent(op.m_strText, -1, CDrawText::STYLE_BOLD).cx;
            EXPECT_GE(Left(op), frame.left) << "board " << b << " " << op.m_strText.toStdString();
            EXPECT_LE(right, frame.right) << "board " << b << " " << op.m_strText.toStdString();
            EXPECT_LT(Baseline(op), frame.bottom) << "board " << b;
        }
        EXPECT_FALSE(FindTexts(QStringLiteral("Scores")).empty()) << "board " << b;
    }
    EXPECT_EQ(tables, 21);

    const QString correct = TestDataPath(QStringLiteral("pbn-conformance/correct_20.pbn"));
    QFile conformance(correct);
    ASSERT_TRUE(conformance.open(QIODevice::ReadOnly));
    Open(conformance.readAll());
    int inherited = 0;
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        CPBNGame* game = doc.GetGame(b);
        if (game->GetTagValue(TAG_SCORETABLE) != u"#" || game->GetTokenCount(TAG_SCORETABLE) == 0)
            continue;
        ++inherited;
        doc.m_nCurGame = b;
        doc.m_pCurGame = game;
        Prepare();
        Layout();
        EXPECT_EQ(FindTexts(QStringLiteral("Scores")).size(), 1u) << "board " << b;
        EXPECT_EQ(FindTexts(QStringLiteral("500")).size(), 1u) << "board " << b;
        EXPECT_EQ(game->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    }
    EXPECT_GE(inherited, 1);
}

// In every score table of the outside files, at the whole page's width and
// in the columns of three and four boards to a page, on paper and on the
// screen: no two cells of a row, and no two headers of a line, come closer
// than a blank of the table's font, from the ink of one to the start of the
// next one's text (a right-aligned score and the pairs after it, "By" and
// "Lead").
TEST_F(ScoreTableRenderTest, CellsAndHeadersOfALineKeepABlankApart)
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    files += TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    // A text of a line with its ink; the runs of one cell (a suit symbol and
    // the texts it stands next to, pen to pen) are one.
    struct CCell
    {
        QString text;
        QRectF ink;
        int start = 0;         // where its first run starts
        double penEnd = 0;
        bool symbolLast = false;
    };
    int tables = 0;
    int neighbours = 0;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        Open(file.readAll());
        for (int b = 0; b < doc.GetGameCount(); ++b) {
            doc.m_nCurGame = b;
            doc.m_pCurGame = doc.GetGame(b);
            if (!view->HasScoreTable())
                continue;
            ++tables;
            for (const auto& [kind, dpi] : {std::pair{int(CDrawText::RENDER_PRINTER), 600},
                                            std::pair{int(CDrawText::RENDER_SCREEN), 96}}) {
                // The page's width, and a column of three and of four to a
                // page (tenths of an inch).
                for (const int tenths : {75, 22, 16}) {
                    SCOPED_TRACE(testing::Message() << QFileInfo(path).fileName().toStdString() << " board " << b + 1
                                                    << (kind == CDrawText::RENDER_SCREEN ? " screen" : " paper")
                                                    << " room " << tenths / 10.0 << " in");
                    Prepare(kind, dpi);
                    const int x = dpi / 2;
                    lc->m_ptDeviceBottomRight.x = x + dpi * tenths / 10;
                    Layout(x, dpi);
                    dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
                    const int blank = dt().GetTextExtent(u" ", -1, 0).cx;
                    ASSERT_GT(blank, 0);
                    // Suit symbols come from a face of their own.
                    const QString face = dt().CreateFont(0, CDrawText::DEV_OUTPUT)->m_pFace->GetFile()->GetFamilyName();
                    auto isSymbol = [&face](const Op& op) { return op.m_strFace != face; };
                    std::map<int, std::vector<CCell>> lines;
                    for (const Op& op : Ops(Op::Text)) {
                        if (op.m_positions.empty())
                            continue;
                        const QRectF ink = UnionOf(GlyphBoxes(op));
                        const bool symbol = isSymbol(op);
                        std::vector<CCell>& line = lines[Baseline(op)];
                        if (!line.empty() && std::abs(Left(op) - line.back().penEnd) <= 1
                            && (symbol || line.back().symbolLast)) {
                            CCell& cell = line.back();
                            cell.text += op.m_strText;
                            if (!ink.isNull())
                                cell.ink = cell.ink.isNull() ? ink : cell.ink.united(ink);
                            cell.penEnd = PenEnd(op);
                            cell.symbolLast = symbol;
                            continue;
                        }
                        line.push_back(CCell{op.m_strText, ink, Left(op), PenEnd(op), symbol});
                    }
                    for (const auto& [baseline, line] : lines) {
                        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                            const CCell& a = line[i];
                            const CCell& next = line[i + 1];
                            if (a.ink.isNull() || next.ink.isNull())
                                continue;
                            ++neighbours;
                            EXPECT_GE(std::min<double>(next.start, next.ink.left()) - a.ink.right(), blank - 1)
                                << "\"" << a.text.toStdString() << "\" and \"" << next.text.toStdString() << "\"";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(tables, 21);
    EXPECT_GT(neighbours, 0);
}

TEST_F(ScoreTableRenderTest, ANarrowColumnTakesTheSpareWidthOfTheFixedColumns)
{
    Open(kTableBoard);
    Prepare();
    const int x = 300;
    const int natural = Layout(x, 200).cx;
    ASSERT_GT(natural, 0);
    auto rightEnd = [&](const Op& op, int style) { return Left(op) + dt().GetTextExtent(op.m_strText, -1, style).cx; };
    const int bold = CDrawText::STYLE_BOLD;
    for (const int room : {natural + 50, natural - 300}) {
        SCOPED_TRACE(room);
        Prepare();
        lc->m_ptDeviceBottomRight.x = x + room;
        const CSize size = Layout(x, 200);
        dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
        // The frame, 4 screen pixels past the table, ends inside the room.
        const int side = MulDiv(4, 600, 96);
        EXPECT_EQ(size.cx, std::min(natural, room - side));
        const std::vector<Op> frames = Ops(Op::Rectangle);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_LE(frames.front().m_rect.right, x + room);
        // The names cell, which starts with a blank of its own, starts a
        // blank after the E-W matchpoints of its row end: the two never
        // read as one number.
        const std::vector<Op> names = FindTexts(QStringLiteral(" 1-Smith & Jones vs 2-Brown & Green"));
        ASSERT_EQ(names.size(), 1u);
        std::vector<Op> ewPoints = FindTexts(QStringLiteral("6"));
        std::erase_if(ewPoints, [&](const Op& op) { return Baseline(op) != Baseline(names.front()); });
        ASSERT_EQ(ewPoints.size(), 1u);
        EXPECT_EQ(Left(names.front()), rightEnd(ewPoints.front(), 0) + dt().GetTextExtent(u" ", -1, 0).cx);
        // Narrowed, every header still ends before the next one starts.
        const std::vector<QString> headers = {QStringLiteral("Contract"), QStringLiteral("By"), QStringLiteral("Lead"),
                                              QStringLiteral("Made")};
        for (std::size_t i = 0; i + 1 < headers.size(); ++i) {
            const std::vector<Op> a = FindTexts(headers[i]);
            const std::vector<Op> b = FindTexts(headers[i + 1]);
            ASSERT_EQ(a.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            EXPECT_LT(rightEnd(a.front(), bold), Left(b.front())) << headers[i].toStdString();
        }
    }
}

// The names column is as wide as its widest cell is drawn, whatever the
// names hold: letters beyond Latin-1, a character outside the basic plane,
// a notrump word, no names at all.
TEST_F(ScoreTableRenderTest, TheNamesColumnIsAsWideAsItsCellsDrawn)
{
    struct Case
    {
        const char* names;
        const char* cell;
    };
    const Case cases[] = {
        {"Smith & Jones", " 1-Smith & Jones vs 2-Brown"},
        {"Bjørg Jernæs", " 1-Bjørg Jernæs vs 2-Brown"},
        {"Łukasz Ćwik", " 1-Łukasz Ćwik vs 2-Brown"},
        {"Zoë \xF0\x9F\x82\xA1 Ångström", " 1-Zoë \xF0\x9F\x82\xA1 Ångström vs 2-Brown"},
        {"NT Hansen - 3NT Berg", " 1-NT Hansen - 3NT Berg vs 2-Brown"},
        {"", " 1 vs 2-Brown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        Open(QByteArray(R"([Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85"]
[ScoreTable "PairId_NS\2R;PairId_EW\2R;Names_NS;Names_EW"]
1 2 ")") + (*c.names ? c.names : "-") + "\" Brown\n");
        Prepare();
        const CSize size = Layout(300, 200);
        dt().SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
        const int drawn = view->ReplaceSuitTokens(dt(), nullptr, CPoint{}, QString::fromUtf8(c.cell), -1, false).cx;
        const int header = dt().GetTextExtent(u" Pairs", -1, CDrawText::STYLE_BOLD).cx;
        EXPECT_EQ(size.cx, std::max(drawn, header));
    }
}

// A layout given the widths a layout before it kept takes them only for the
// same board's table, and lays that out as it would have laid it out alone,
// in the room it has and cut to a narrow one.
TEST_F(ScoreTableRenderTest, KeptWidthsServeTheirOwnTableOnly)
{
    QByteArray pbn = kTableBoard;
    pbn.replace("[Board \"1\"]", "[Board \"2\"]");
    pbn.replace("\"Smith & Jones\"", "\"Alexandra Montgomery-Smythe & Bartholomew Fitzgerald\"");
    Open(kTableBoard + "\n" + pbn, 1);
    Prepare();
    const int x = 300;
    const int natural = Layout(x, 200).cx;
    ASSERT_GT(natural, 0);
    // What a layout drew, and its size.
    auto draw = [&](int board, CQuorvelView::CScoreTableWidths* kept) {
        doc.m_nCurGame = board;
        doc.m_pCurGame = doc.GetGame(board);
        rec->m_ops.clear();
        CSize size;
        view->LayoutScoreTable(size, *lc, x, 200, kept);
        QStringList drawn{QStringLiteral("%1 %2").arg(size.cx).arg(size.cy)};
        for (const Op& op : rec->m_ops)
            drawn << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(op.m_kind)
                         .arg(op.m_strText)
                         .arg(op.m_positions.empty() ? 0 : Left(op))
                         .arg(op.m_positions.empty() ? 0 : Baseline(op))
                         .arg(op.m_rect.left)
                         .arg(op.m_rect.right);
        return drawn;
    };
    for (const int room : {natural + 50, natural - 300}) {
        SCOPED_TRACE(room);
        lc->m_ptDeviceBottomRight.x = x + room;
        const QStringList alone = draw(1, nullptr);
        // Kept from the other board, then from a measuring of its own.
        CQuorvelView::CScoreTableWidths kept;
        dt().PushOutput(false);
        draw(0, &kept);
        dt().PopOutput();
        EXPECT_EQ(draw(1, &kept), alone);
        dt().PushOutput(false);
        draw(1, &kept);
        dt().PopOutput();
        EXPECT_EQ(draw(1, &kept), alone);
    }
}

// Score tables on pages: in every style with more than one column, with a
// large font and on a narrow page, no part of a table (text, shading,
// frame) reaches past its board's column, and every row is still drawn.
TEST_F(ScoreTableRenderTest, TablesOnPagesKeepToTheirColumns)
{
    // Long names make the names cell the widest part of the table.
    QByteArray pbn;
    for (int board = 1; board <= 4; ++board) {
        pbn += "[Board \"" + QByteArray::number(board) + "\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
            "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n"
            "[ScoreTable \"" + kSpec + "\"]\n"
            "A 11 12 4S  N HT 8  -    100  2  6 \"Alexandra Montgomery-Smythe & Bartholomew Fitzgerald\" \"Brown & Green\"\n"
            "A 13 14 6NTX S SA 10 -   1100 8  0 - \"Maximiliana Oppenheimer & Konstantin Wolkenstein\"\n"
            "A 15 16 Pass - -  -  Pass -    4  4 - -\n"
            "A 17 18 3NT E SA 9  -    400  0  8 - -\n"
            "A 19 20 2H  W D2 8  1430 -   6  2 - -\n\n";
    }
    Open(pbn);
    const QStringList scores = {QStringLiteral("100"), QStringLiteral("1100"), QStringLiteral("400"),
                                QStringLiteral("1430")};
    struct Case
    {
        int style;
        int points;        // the Commentary font's size
        int sideMargins;   // thousandths of an inch
        bool floating = false;
    };
    const Case cases[] = {
        {2, 12, 1000}, {4, 12, 1000}, {9, 12, 1000}, {10, 12, 1000}, {11, 12, 1000},
        {9, 24, 1000}, {11, 8, 500},  {1, 12, 3500}, {1, 40, 1000},
        // Floating beside sections that leave it no room.
        {9, 12, 1000, true},
    };
    const CPrinterMetrics metrics = host.GetPrinterMetrics();
    const int dpi = metrics.dpiX;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", " << c.points << " pt, margins " << c.sideMargins
                                        << (c.floating ? ", floating" : ""));
        doc.m_nLayoutKind = c.style;
        doc.m_dwOptions = c.floating ? (doc.m_dwOptions | QVO_FLOAT) & ~std::uint32_t(QVO_CENTER)
                                     : (doc.m_dwOptions | QVO_CENTER) & ~std::uint32_t(QVO_FLOAT);
        doc.m_fonts[CFontSpec::SLOT_COMMENTARY].Set(QString(), c.points, 0, 0);
        doc.m_rcMargins.left = doc.m_rcMargins.right = c.sideMargins;
        doc.ClearCachedLayoutSizes();
        view->OnUpdate(nullptr, 0, 0);
        const std::vector<CQuorvelViewTypes::CPage> pages = view->GetPageList().m_pages;
        ASSERT_FALSE(pages.empty());

        // The table's texts are measured in its own font, bold or not.
        CDrawText meter;
        meter.SetOutputDC(new CQVDC(std::make_unique<CRecordingBackend>(dpi, dpi)), true);
        meter.SetReferenceDC(CQVDC::ForMeasuring(dpi, dpi));
        meter.SetFontSpec(&doc.m_fonts[CFontSpec::SLOT_COMMENTARY]);
        const QString face = meter.CreateFont(0, CDrawText::DEV_OUTPUT)->m_pFace->GetFile()->GetFamilyName();
        const QStringList headers = {QStringLiteral("Contract"), QStringLiteral("By"),  QStringLiteral("Lead"),
                                     QStringLiteral("Made"),     QStringLiteral("Scores"), QStringLiteral("N-S"),
                                     QStringLiteral("E-W"),      QStringLiteral("Matchpoints"), QStringLiteral(" Pairs")};
        auto textRight = [&](const Op& op) {
            // Headers (whole or cut) are bold; a suit symbol is at most an em.
            const bool header = std::any_of(headers.begin(), headers.end(),
                                            [&op](const QString& h) { return h.startsWith(op.m_strText); });
            const int width = op.m_strFace == face
                ? meter.GetTextExtent(op.m_strText, -1, header ? CDrawText::STYLE_BOLD : 0).cx
                : op.m_nEm;
            return op.m_positions.front().x + width;
        };

        std::map<QString, int> drawnScores;
        int tables = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
            CRecordingBackend* recorder = backend.get();
            CQVDC dc(std::move(backend));
            CLayoutContext layout;
            layout.m_nPage = static_cast<int>(p);
            layout.SetPage(&pages[p]);
            view->PrepareLayout(&layout, &dc, CDrawText::RENDER_PRINTER);
            view->LayoutPage(layout, 0);
            const CRect content = layout.m_rcContentDevice;
            const int gapX = MulDiv(doc.m_nGutterWidth, dpi, 1000);
            for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
                const CBVObject& root = layout.GetSlotData(slot)->m_root;
                const CBVObject& results = root.GetChild(SECTION_RESULTS);
                const CRect table = (results.m_dwFlags & CBVObject::BVF_ALTRECT) ? results.m_rcAlt : results.m_rect;
                if (table.IsEmpty())
                    continue;
                ++tables;
                // The board owns its column and half of each gutter beside it.
                const CRect& owned = root.m_rect;
                const int columnRight = c.style == 1 || owned.right >= content.right ? content.right
                                                                                     : owned.right - gapX / 2;
                // A board taller than its quarter page runs on under the
                // next board (and is clipped there on paper).
                auto inTable = [&](CPoint point) {
                    return point.y > table.top && point.y <= std::min(table.bottom + 1, owned.bottom)
                        && point.x >= owned.left && point.x < owned.right;
                };
                for (const Op& op : recorder->m_ops) {
                    if (op.m_kind == Op::Text && !op.m_positions.empty() && inTable(op.m_positions.front())) {
                        EXPECT_LE(textRight(op), columnRight) << "\"" << op.m_strText.toStdString() << "\"";
                        EXPECT_GE(op.m_positions.front().x, table.left) << "\"" << op.m_strText.toStdString() << "\"";
                        if (scores.contains(op.m_strText))
                            ++drawnScores[op.m_strText];
                    } else if ((op.m_kind == Op::Fill || op.m_kind == Op::Rectangle)
                               && inTable(CPoint{op.m_rect.left + op.m_rect.Width() / 2, op.m_rect.top + 1})) {
                        EXPECT_LE(op.m_rect.right + op.m_pen.m_nWidth / 2, columnRight);
                    }
                }
            }
            // The screen, at any zoom, wraps and sizes each table as the
            // paper does.
            for (const int zoom : {75, 150}) {
                CQVDC screenDC(std::make_unique<CRecordingBackend>(96, 96));
                CLayoutContext screen;
                screen.m_nPage = static_cast<int>(p);
                screen.SetPage(&pages[p]);
                view->m_nZoom = zoom;
                view->PrepareLayout(&screen, &screenDC, CDrawText::RENDER_SCREEN);
                view->LayoutPage(screen, 0);
                view->m_nZoom = 100;
                ASSERT_EQ(screen.GetSlotCount(), layout.GetSlotCount());
                for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
                    const CBVObject& paper = layout.GetSlotData(slot)->m_root.GetChild(SECTION_RESULTS);
                    const CBVObject& shown = screen.GetSlotData(slot)->m_root.GetChild(SECTION_RESULTS);
                    const CRect onPaper = screen.m_xform.MapRect(
                        (paper.m_dwFlags & CBVObject::BVF_ALTRECT) ? paper.m_rcAlt : paper.m_rect);
                    const CRect onScreen = (shown.m_dwFlags & CBVObject::BVF_ALTRECT) ? shown.m_rcAlt : shown.m_rect;
                    EXPECT_LE(std::abs(onScreen.Height() - onPaper.Height()), 2) << "zoom " << zoom << " slot " << slot;
                    EXPECT_LE(std::abs(onScreen.Width() - onPaper.Width()), 3) << "zoom " << zoom << " slot " << slot;
                }
                screen.m_pDrawText->ReleaseDCs();
            }
            layout.m_pDrawText->ReleaseDCs();
        }
        // Every row of every table is there.
        EXPECT_EQ(tables, 4);
        for (const QString& score : scores)
            EXPECT_EQ(drawnScores[score], 4) << score.toStdString();
    }
}
