// The Diagram section on a recording device: where the hands, the card
// table, the high-card points and the seat-to-play mark go in each style,
// which view objects they leave, the colours of played and best cards, the
// card table's labels during the play, and the seat to play.

#include "document/AppServices.h"
#include "document/EngineServices.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/Translate.h"
#include "platform/Exceptions.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include "GlyphInk.h"
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Every seat a block of ranks in each suit; North holds 37 points, East 3.
const QString kDeal = QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT98.JT9.JT9 765.765.8765.876 432.432.432.5432");
// North void in clubs, West void in hearts.
const QString kVoidDeal = QStringLiteral("N:AKQJ.AKQ432.AKQ. T98.JT98.JT9.JT9 765.765.8765.876 432..432.AKQ5432");
// Spades only, three cards each.
const QString kSpadesDeal = QStringLiteral("N:AKQ... JT9... 876... 543...");

constexpr std::uint32_t kShowPlay = 0x800;

class CRecordingWindow : public CViewWindow
{
public:
    void InvalidateRect(const CRect& rect) override { invalidated.push_back(rect); }
    CPoint GetScrollPosition() override { return scroll; }
    std::vector<CRect> invalidated;
    CPoint scroll;
};

class CGibBidding : public CEngineServices
{
public:
    bool IsGibBidding(const CQuorvelDoc& /*doc*/) const override { return true; }
};

class DiagramTest : public ::testing::Test
{
protected:
    DiagramTest()
    {
        doc.OnNewDocument();
        game = doc.GetGame(0) ? doc.GetGame(0) : doc.NewGame();
        EXPECT_EQ(doc.GetGame(0), game);
        doc.m_nCurGame = 0;
        doc.m_pCurGame = game;
        game->SetTagValue(TAG_DEALER, QStringLiteral("E"), true);
        game->SetTagValue(TAG_DEAL, kDeal, true);
        auto window = std::make_unique<CRecordingWindow>();
        recordingWindow = window.get();
        view.SetWindow(std::move(window));
    }

    // Lays the board out as the board layout does before the diagram: the
    // screen layout with the board in slot 0 on a recording device, the
    // board's objects, the Diagram font and the measured hand columns.
    void Prepare(int dpi = 600, int kind = CDrawText::RENDER_PRINTER, int fontSlot = CFontSpec::SLOT_DIAGRAM)
    {
        game->ReparsePlay();
        CLayoutContext& layout = view.GetScreenLayout();
        CQuorvelViewTypes::CPage page;
        page.m_nColumnCounts = {1, 0, 0, 0};
        page.m_boards = {0};
        layout.SetPage(&page);
        layout.m_nCurrentSlot = 0;
        view.m_nCurrentSlot = 0;
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        recorder = backend.get();
        output = std::make_unique<CQVDC>(std::move(backend));
        view.PrepareLayout(&layout, output.get(), kind);
        // The view's own page layouts leave their transform; these tests place at 1:1.
        layout.m_xform = CXform2D{};
        CQuorvelViewTypes::CBoardData& data = *layout.GetSlotData(0);
        data.m_root.Init(nullptr, 0, 0, -1, "", 9);
        data.m_root.m_pOwner = game;
        CBVObject& diagram = data.m_root.GetChild(CBVObject::ID_DIAGRAM);
        diagram.Init(&data.m_root, 0, 0, CBVObject::ID_DIAGRAM, "Diagram", 7);
        for (int seat = 0; seat < 4; ++seat)
            diagram.GetChild(seat).Init(&diagram, 0, 0, CBVObject::ID_HAND, "Hand", 4);
        layout.m_ptDeviceTopLeft = CPoint{0, 0};
        layout.m_ptDeviceBottomRight = CPoint{dpi * 8, dpi * 10};
        layout.m_nContentWidth = 4800;
        view.SetupGlyphStrings(&layout);
        dc().SetFontSpec(&doc.m_fonts[static_cast<std::size_t>(fontSlot)]);
        int width = 0;
        int table = 0;
        view.LayoutHand(layout, SingleSuit(), width, table);
        layout.m_nHandBlockWidths[0] = width;
        layout.m_nHandBlockWidths[1] = table;
    }

    int SingleSuit()
    {
        game->UpdateSingleSuit();
        return game->m_nSingleSuit;
    }

    CSize Layout(bool draw = true)
    {
        CSize size;
        recorder->m_ops.clear();
        view.LayoutDiagram(size, draw, layout(), 100, 200, SingleSuit());
        return size;
    }

    CLayoutContext& layout() { return view.GetScreenLayout(); }
    CDrawText& dc() { return *layout().m_pDrawText; }
    CBVObject& diagram() { return layout().GetSlotData(0)->m_root.GetChild(CBVObject::ID_DIAGRAM); }
    CBVObject& hand(int seat) { return diagram().GetChild(seat); }
    int lineHeight() { return dc().GetLineY(1); }

    std::vector<CRecordingBackend::COp> Texts() const
    {
        std::vector<CRecordingBackend::COp> texts;
        for (const auto& op : recorder->m_ops)
            if (op.m_kind == CRecordingBackend::COp::Text)
                texts.push_back(op);
        return texts;
    }
    // The text ops whose text is exactly the given one.
    std::vector<CRecordingBackend::COp> TextsOf(const QString& text) const
    {
        std::vector<CRecordingBackend::COp> found;
        for (const auto& op : Texts())
            if (op.m_strText == text)
                found.push_back(op);
        return found;
    }
    // The suit symbol as the document's pip font draws it.
    QString Symbol(int suit) const { return QString(doc.m_pipFont.GetGlyph(suit)); }

    std::vector<CRecordingBackend::COp> Rectangles() const
    {
        std::vector<CRecordingBackend::COp> found;
        for (const auto& op : recorder->m_ops)
            if (op.m_kind == CRecordingBackend::COp::Rectangle)
                found.push_back(op);
        return found;
    }

    void SetPlay(const QString& leader, const QStringList& cards)
    {
        game->SetTagValue(TAG_PLAY, leader, true);
        for (const QString& card : cards)
            game->AddToken(TAG_PLAY, card);
    }
    void SetAuction(const QString& first, const QStringList& calls)
    {
        game->SetTagValue(TAG_AUCTION, first, true);
        for (const QString& call : calls)
            game->AddToken(TAG_AUCTION, call);
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CPBNGame* game = nullptr;
    CQuorvelView view{doc};
    CRecordingWindow* recordingWindow = nullptr;
    std::unique_ptr<CQVDC> output;
    CRecordingBackend* recorder = nullptr;
};

bool Inside(const CRect& outer, const CRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

} // namespace

// The compass: North over the card table, West left of it and East right of
// it on the band below North, South under North; every suit line its cards.
TEST_F(DiagramTest, HandsSitAroundTheCardTable)
{
    Prepare();
    const CSize size = Layout();
    const int h = lineHeight();
    const int west = layout().m_nHandBlockWidths[0];
    const int middle = layout().m_nHandBlockWidths[1];
    EXPECT_EQ(hand(0).m_rect.left, 100 + west);
    EXPECT_EQ(hand(0).m_rect.top, 200);
    EXPECT_EQ(hand(3).m_rect.left, 100);
    EXPECT_EQ(hand(3).m_rect.top, 200 + dc().GetLineY(4));
    EXPECT_EQ(hand(1).m_rect.left, 100 + west + middle);
    EXPECT_EQ(hand(1).m_rect.top, hand(3).m_rect.top);
    EXPECT_EQ(hand(2).m_rect.left, hand(0).m_rect.left);
    EXPECT_EQ(hand(2).m_rect.top, 200 + dc().GetLineY(8));
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_NEAR(hand(seat).m_rect.Height(), 4 * h, 2) << seat;
        EXPECT_TRUE(hand(seat).m_dwFlags & CBVObject::BVF_HITTEST);
    }
    // The card table lies between West and East, inside the middle column.
    const CBVObject& table = diagram().GetChild(5);
    EXPECT_EQ(table.m_nId, CBVObject::ID_TABLE);
    EXPECT_STREQ(table.m_pszType, "Table");
    EXPECT_GE(table.m_rect.left, hand(3).m_rect.left + 1);
    EXPECT_LE(table.m_rect.right, hand(1).m_rect.left);
    EXPECT_EQ(table.m_rect.Width(), table.m_rect.Height());
    EXPECT_GE(size.cy, dc().GetLineY(12) - 1);
    EXPECT_GE(size.cx, hand(1).m_rect.right - 100);

    // North's spades: A K Q J drawn as one text after the symbol, four cards.
    const CBVObject& spades = hand(0).GetChild(0);
    EXPECT_STREQ(spades.m_pszType, "Suit");
    ASSERT_EQ(spades.GetChildCount(), 4);
    EXPECT_EQ(spades.GetChild(0).m_strLabel, QStringLiteral("A"));
    EXPECT_EQ(spades.GetChild(0).m_nId, CBVObject::ID_CARD);
    EXPECT_EQ(TextsOf(QStringLiteral("A K Q J")).size(), 1u);
    // East's hearts hold the ten as one card "10".
    const CBVObject& hearts = hand(1).GetChild(1);
    ASSERT_EQ(hearts.GetChildCount(), 4);
    EXPECT_EQ(hearts.GetChild(1).m_strLabel, QStringLiteral("10"));
    EXPECT_TRUE(Inside(hand(1).m_rect, hearts.GetChild(1).m_rcAlt));
    // The object tree finds the cards: suit lines inherit the hand's
    // identifier; a point on East's ten hits the ten, one in the table the table.
    EXPECT_EQ(spades.GetId(false), CBVObject::ID_INHERIT);
    EXPECT_EQ(spades.GetId(true), CBVObject::ID_HAND);
    CBVObject& root = layout().GetSlotData(0)->m_root;
    diagram().FitChildren();
    diagram().m_dwFlags |= CBVObject::BVF_HITTEST;
    root.FitChildren();
    root.m_dwFlags |= CBVObject::BVF_HITTEST;
    const CRect ten = hearts.GetChild(1).m_rcAlt;
    EXPECT_EQ(root.HitTest(CPoint{(ten.left + ten.right) / 2, (ten.top + ten.bottom) / 2}), &hearts.GetChild(1));
    const CRect square = table.m_rect;
    const CBVObject* hit = root.HitTest(CPoint{(square.left + square.right) / 2, (square.top + square.bottom) / 2});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetId(true), CBVObject::ID_TABLE);
    // Four suit symbols per hand, the seat letters in the table.
    EXPECT_EQ(TextsOf(Symbol(1)).size(), 4u);
    for (const char* letter : {"N", "E", "S", "W"})
        EXPECT_EQ(TextsOf(QString::fromLatin1(letter)).size(), 1u) << letter;
}

// Measuring draws nothing and leaves the line grid where it was, with the
// same size as drawing.
TEST_F(DiagramTest, MeasuringDrawsNothingAndAgreesWithDrawing)
{
    Prepare();
    dc().m_nLine = 3;
    dc().m_nTop = 17;
    const CSize measured = Layout(false);
    EXPECT_TRUE(recorder->m_ops.empty());
    EXPECT_EQ(dc().m_nLine, 3);
    EXPECT_EQ(dc().m_nTop, 17);
    const CSize drawn = Layout(true);
    EXPECT_EQ(measured, drawn);
    EXPECT_EQ(dc().m_nLine, 3);
    EXPECT_EQ(dc().m_nTop, 17);

    // A diagram without its seven objects is a program error, not a crash.
    diagram().SetChildCount(3);
    EXPECT_THROW(Layout(), CInvalidArgException);
    EXPECT_THROW(view.LayoutCardTable(true, 1u, layout(), 0, 0), CInvalidArgException);
    EXPECT_EQ(dc().m_nLine, 3);
    EXPECT_FALSE(dc().m_bSuppressOutput);
}

// A board's layout measures each suit line once for each font it tries and
// keeps the width with its holdings. A change of the font (the same font
// object made smaller or bold, another face at the same size) or of the
// hands between two measures gives what a first measure gives; so does
// a layout kept for the board's extent, which takes the widths measured
// before it.
TEST_F(DiagramTest, HandsMeasuredAgainAfterAChangeMatchAFirstMeasure)
{
    const int weight = doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetWeight();
    CFontSpec other;
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"font made smaller", [&] {
             CFontSpec& font = *dc().GetFontSpec();
             font.Set(font.GetFaceName(), 8, font.GetWeight(), font.GetStyle());
             dc().SetFontSpec(&font);
         }},
        {"font made bold", [&] {
             CFontSpec& font = *dc().GetFontSpec();
             font.Set(font.GetFaceName(), (font.GetSize() + 5) / 10, weight == 700 ? 400 : 700, font.GetStyle());
             dc().SetFontSpec(&font);
         }},
        {"another face at the same size", [&] {
             other = *dc().GetFontSpec();
             other.SetOwner(nullptr);
             other.Set(QStringLiteral("Courier New"), (other.GetSize() + 5) / 10, other.GetWeight(), other.GetStyle());
             dc().SetFontSpec(&other);
         }},
        {"hands changed", [&] {
             game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432"),
                               true);
         }},
    };
    auto measure = [&](int seat) {
        CSize size;
        view.LayoutHandSuits(size, false, false, -1, layout(), 0, 0, seat);
        return size;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->SetTagValue(TAG_DEAL, kDeal, true);
        CFontSpec& diagramFont = doc.m_fonts[CFontSpec::SLOT_DIAGRAM];
        diagramFont.Set(diagramFont.GetFaceName(), 12, weight, diagramFont.GetStyle());
        Prepare();
        for (int seat = 0; seat < 4; ++seat)
            measure(seat);
        c.change();
        CSize again[4];
        for (int seat = 0; seat < 4; ++seat)
            again[seat] = measure(seat);
        // A first measure: the board's holdings as a new layout finds them.
        layout().m_holdings = CLayoutContext::CHoldings{};
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(again[seat], measure(seat)) << "seat " << seat;
        // The extent's layout takes the widths just measured.
        layout().m_bExtentOnly = true;
        dc().PushOutput(false);
        for (int seat = 0; seat < 4; ++seat) {
            const CSize measured = measure(seat);
            CSize laid;
            view.LayoutHandSuits(laid, true, true, -1, layout(), 0, 0, seat);
            EXPECT_EQ(laid, measured) << "seat " << seat;
        }
        dc().PopOutput();
        layout().m_bExtentOnly = false;
    }
    CFontSpec& diagramFont = doc.m_fonts[CFontSpec::SLOT_DIAGRAM];
    diagramFont.Set(diagramFont.GetFaceName(), 12, weight, diagramFont.GetStyle());
}

TEST_F(DiagramTest, AVoidShowsTheDashAndNoCard)
{
    game->SetTagValue(TAG_DEAL, kVoidDeal, true);
    Prepare();
    Layout();
    const CBVObject& westHearts = hand(3).GetChild(1);
    EXPECT_EQ(westHearts.GetChildCount(), 0);
    EXPECT_EQ(westHearts.m_strLabel, QString(QChar(0x2014)));
    EXPECT_EQ(hand(0).GetChild(3).m_strLabel, QString(QChar(0x2014)));
    EXPECT_EQ(TextsOf(QString(QChar(0x2014))).size(), 2u);
}

// East and West hidden: no cards of theirs, and the band keeps its four
// lines (the card table is shown), so South stays where it was.
TEST_F(DiagramTest, HiddenSeatsKeepTheirLinesEmpty)
{
    game->SetTagValue(TAG_HIDDEN, QStringLiteral("EW"), true);
    Prepare();
    Layout();
    EXPECT_EQ(hand(2).m_rect.top, 200 + dc().GetLineY(8));
    for (const auto& op : Texts()) {
        EXPECT_NE(op.m_strText, QStringLiteral("J 10 9 8")) << "East's hearts";
        EXPECT_NE(op.m_strText, QStringLiteral("5 4 3 2")) << "West's clubs";
    }
    EXPECT_TRUE(hand(1).m_rect.IsEmpty());
    EXPECT_TRUE(hand(3).m_rect.IsEmpty());
    EXPECT_EQ(diagram().GetChild(5).m_nId, CBVObject::ID_TABLE);
}

// A single-suit board: one line per hand, no symbols; East and West have
// four lines with the suit 1.5 lines down; North centred over the table.
TEST_F(DiagramTest, SingleSuitBoardShowsTheSuitAlone)
{
    game->SetTagValue(TAG_DEAL, kSpadesDeal, true);
    Prepare();
    ASSERT_EQ(SingleSuit(), 0);
    Layout();
    for (int suit = 0; suit < 4; ++suit)
        EXPECT_TRUE(TextsOf(Symbol(suit)).empty());
    const int h = lineHeight();
    EXPECT_NEAR(hand(0).m_rect.Height(), h, 1);
    EXPECT_NEAR(hand(1).m_rect.Height(), 4 * h, 2);
    EXPECT_NEAR(hand(1).GetChild(0).m_rect.top - hand(1).m_rect.top, h * 3 / 2, 2);
    EXPECT_NEAR(hand(3).GetChild(0).m_rect.top - hand(3).m_rect.top, h * 3 / 2, 2);
    EXPECT_EQ(hand(1).GetChild(2).GetChildCount(), 0);
    EXPECT_EQ(TextsOf(QStringLiteral("A K Q")).size(), 1u);
    const int middleLeft = hand(3).m_rect.left + layout().m_nHandBlockWidths[0];
    const int middleCentre = middleLeft + layout().m_nHandBlockWidths[1] / 2;
    const int northCentre = (hand(0).m_rect.left + hand(0).m_rect.right) / 2;
    EXPECT_NEAR(northCentre, middleCentre, 2);

    // Without Center and with board labels the diagram moves right of the
    // header; its size still counts from where it starts.
    doc.m_dwOptions &= ~QVO_CENTER;
    doc.m_nShowBoardLabels = 1;
    layout().m_sizeBoardHeader = CSize{300, 50};
    const CSize size = Layout();
    EXPECT_GE(hand(3).m_rect.left, 100 + 300);
    EXPECT_EQ(size.cx, hand(1).m_rect.right - 100);
}

// The hand record: ranks run together, one card object each ("10" too),
// North a third across, East two thirds, high-card points, no card table.
TEST_F(DiagramTest, HandRecordRunsRanksTogetherAndShowsThePoints)
{
    doc.m_nLayoutKind = 18;
    Prepare(600, CDrawText::RENDER_PRINTER, CFontSpec::SLOT_HANDRECORD);
    Layout();
    const int width = layout().m_ptDeviceBottomRight.x - layout().m_ptDeviceTopLeft.x;
    EXPECT_EQ(hand(0).m_rect.left, 100 + width / 3);
    EXPECT_EQ(hand(1).m_rect.left, 100 + width * 2 / 3);
    EXPECT_EQ(TextsOf(QStringLiteral("AKQJ")).size(), 1u);
    const CBVObject& eastHearts = hand(1).GetChild(1);
    ASSERT_EQ(eastHearts.GetChildCount(), 4);
    EXPECT_EQ(eastHearts.GetChild(1).m_strLabel, QStringLiteral("10"));
    EXPECT_EQ(TextsOf(QStringLiteral("J1098")).size(), 1u);
    EXPECT_EQ(TextsOf(QStringLiteral("J109")).size(), 2u);
    EXPECT_TRUE(Rectangles().empty());
    // 37, 3, 0, 0: North on top, West left and East right of the centre, South below.
    const auto north = TextsOf(QStringLiteral("37"));
    const auto east = TextsOf(QStringLiteral("3"));
    const auto zeros = TextsOf(QStringLiteral("0"));
    ASSERT_EQ(north.size(), 1u);
    ASSERT_EQ(east.size(), 1u);
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(north[0].m_strFace, QStringLiteral("Liberation Sans")) << "the hand-record face";
    EXPECT_LT(north[0].m_nEm, dc().GetOutputMetrics().tmHeight);
    const int centre = 100 + width / 2;
    EXPECT_GT(east[0].m_positions.front().x, centre);
    const auto& west = zeros[0].m_positions.front().y < zeros[1].m_positions.front().y ? zeros[0] : zeros[1];
    const auto& south = &west == &zeros[0] ? zeros[1] : zeros[0];
    EXPECT_LT(west.m_positions.front().x, centre);
    EXPECT_LT(north[0].m_positions.front().y, west.m_positions.front().y);
    EXPECT_LT(west.m_positions.front().y, south.m_positions.front().y);
}

// With the points shown outside the hand record the figures sit on the card
// table: they are drawn after its filled square, so none is painted over.
TEST_F(DiagramTest, PointsShowOnTopOfTheCardTable)
{
    doc.m_dwOptions |= QVO_SHOWHCP;
    Prepare();
    Layout();
    const auto& ops = recorder->m_ops;
    const auto square = std::find_if(ops.begin(), ops.end(),
                                     [](const auto& op) { return op.m_kind == CRecordingBackend::COp::Rectangle; });
    ASSERT_NE(square, ops.end());
    int figures = 0;
    for (const QString& points : {QStringLiteral("37"), QStringLiteral("3"), QStringLiteral("0")}) {
        for (auto op = ops.begin(); op != ops.end(); ++op) {
            if (op->m_kind != CRecordingBackend::COp::Text || op->m_strText != points)
                continue;
            ++figures;
            EXPECT_GT(op - ops.begin(), square - ops.begin()) << points.toStdString() << " is drawn under the table";
        }
    }
    EXPECT_EQ(figures, 4);
}

// On a dark card table the points figures that stand in its square are
// drawn in the table's light text colour, as its seat letters are; a figure
// off the square keeps the page's colour.
TEST_F(DiagramTest, PointsOnADarkCardTableTakeItsTextColour)
{
    CAppServices services;
    ScopedAppServices scopedServices(services);
    constexpr std::uint32_t kDark = 0x00203020;
    constexpr std::uint32_t kLight = 0x00F0F0E0;
    services.SetColor(COLOR_CARD_TABLE_FILL, kDark);
    services.SetColor(COLOR_CARD_TABLE_TEXT, kLight);
    doc.m_dwOptions |= QVO_SHOWHCP;
    for (const int dpi : {96, 600}) {
        SCOPED_TRACE(dpi);
        Prepare(dpi, CDrawText::RENDER_SCREEN);
        Layout();
        const QRectF square = ToRectF(diagram().GetChild(5).m_rect);
        int onTable = 0;
        int figures = 0;
        bool afterSquare = false;
        for (const auto& op : recorder->m_ops) {
            afterSquare = afterSquare || op.m_kind == CRecordingBackend::COp::Rectangle;
            if (!afterSquare || op.m_kind != CRecordingBackend::COp::Text || op.m_strText.isEmpty()
                || !std::all_of(op.m_strText.begin(), op.m_strText.end(), [](QChar c) { return c.isDigit(); }))
                continue;
            ++figures;
            QRectF ink;
            for (const QRectF& box : GlyphBoxes(op))
                ink = ink.united(box);
            const bool inside = square.contains(ink.center());
            onTable += inside ? 1 : 0;
            EXPECT_EQ(op.m_color, inside ? kLight : 0u) << op.m_strText.toStdString();
        }
        EXPECT_EQ(figures, 4);
        EXPECT_GT(onTable, 0);
    }
}

// The figures keep clear of what the card table draws in its square (the
// seat letters, or the cards of the current trick) and of the hands, and
// stay inside the diagram, on the screen and on paper.
TEST_F(DiagramTest, PointsKeepClearOfTheCardTableLabels)
{
    doc.m_dwOptions |= QVO_SHOWHCP;
    const struct {
        int dpi;
        int kind;
        bool trick;
    } cases[] = {{600, CDrawText::RENDER_PRINTER, false},
                 {96, CDrawText::RENDER_SCREEN, false},
                 {600, CDrawText::RENDER_PRINTER, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dpi " << c.dpi << (c.trick ? ", a trick on the table" : ""));
        if (c.trick) {
            game->m_dwFlags |= kShowPlay;
            SetPlay(QStringLiteral("W"), {QStringLiteral("S2"), QStringLiteral("SJ")});
        }
        Prepare(c.dpi, c.kind);
        const CSize size = Layout();
        const QRectF area = ToRectF(CRect{100, 200, 100 + size.cx, 200 + size.cy}).adjusted(-0.5, -0.5, 0.5, 0.5);
        // The figures are drawn after the table's square, the hands before.
        const QStringList figures{QStringLiteral("37"), QStringLiteral("3"), QStringLiteral("0")};
        std::vector<QRectF> placed;
        std::vector<std::pair<QString, QRectF>> others;
        bool afterSquare = false;
        for (const auto& op : recorder->m_ops) {
            afterSquare = afterSquare || op.m_kind == CRecordingBackend::COp::Rectangle;
            if (op.m_kind != CRecordingBackend::COp::Text)
                continue;
            for (const QRectF& box : GlyphBoxes(op)) {
                if (afterSquare && figures.contains(op.m_strText))
                    placed.push_back(box);
                else
                    others.emplace_back(op.m_strText, box);
            }
        }
        ASSERT_EQ(placed.size(), 5u) << "37, 3, 0 and 0";
        const auto labels = std::count_if(others.begin(), others.end(), [&](const auto& other) {
            return ToRectF(diagram().GetChild(5).m_rect).contains(other.second);
        });
        EXPECT_GE(labels, c.trick ? 3 : 4) << "the labels are drawn in the square";
        for (const QRectF& figure : placed) {
            EXPECT_TRUE(area.contains(figure)) << "a figure outside the diagram";
            for (const auto& [text, box] : others)
                EXPECT_FALSE(figure.intersects(box)) << "a figure on \"" << text.toStdString() << "\"";
        }
    }
}

// Every board of real files with the points shown beside the card table, on
// paper at 600 dpi: no figure's ink meets a seat letter's or a hand's, nor
// another figure's, pixel for pixel.
TEST_F(DiagramTest, PointsOfRealBoardsNeverMeetTheLetters)
{
    doc.m_dwOptions |= QVO_SHOWHCP;
    auto pixels = [](const QRectF& ink) {
        return QRect(QPoint(static_cast<int>(std::floor(ink.left())), static_cast<int>(std::floor(ink.top()))),
                     QPoint(static_cast<int>(std::ceil(ink.right())) - 1, static_cast<int>(std::ceil(ink.bottom())) - 1));
    };
    int boards = 0;
    for (const char* name : {"Hazlemere_Trophy.pbn", "Wed_Individual.pbn"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/") + QLatin1String(name))));
        doc.m_dwOptions |= QVO_SHOWHCP;
        doc.m_nLayoutKind = 1;
        for (int b = 0; b < doc.GetGameCount(); ++b) {
            game = doc.GetGame(b);
            doc.m_nCurGame = b;
            doc.m_pCurGame = game;
            if (game->GetTagValue(TAG_DEAL).isEmpty())
                continue;
            SCOPED_TRACE(b);
            ++boards;
            Prepare(600, CDrawText::RENDER_PRINTER);
            Layout();
            // The figures are the texts of digits drawn after the table's
            // square; its letters are drawn inside it.
            std::vector<std::pair<QString, QRect>> figures;
            std::vector<std::pair<QString, QRect>> others;
            bool afterSquare = false;
            for (const auto& op : recorder->m_ops) {
                afterSquare = afterSquare || op.m_kind == CRecordingBackend::COp::Rectangle;
                if (op.m_kind != CRecordingBackend::COp::Text)
                    continue;
                const bool figure = afterSquare && !op.m_strText.isEmpty()
                    && std::all_of(op.m_strText.begin(), op.m_strText.end(), [](QChar c) { return c.isDigit(); });
                for (const QRectF& box : GlyphBoxes(op))
                    (figure ? figures : others).emplace_back(op.m_strText, pixels(box));
            }
            ASSERT_GE(figures.size(), 4u);
            for (std::size_t i = 0; i < figures.size(); ++i) {
                const auto& [text, box] = figures[i];
                for (const auto& [other, otherBox] : others)
                    EXPECT_FALSE(box.intersects(otherBox)) << text.toStdString() << " meets \"" << other.toStdString() << "\"";
                for (std::size_t j = 0; j < figures.size(); ++j) {
                    if (figures[j].first != text) {
                        EXPECT_FALSE(box.intersects(figures[j].second))
                            << text.toStdString() << " meets " << figures[j].first.toStdString();
                    }
                }
            }
        }
    }
    EXPECT_EQ(boards, 58);
}

// Curtain cards: each shown seat in its own column, nothing in the middle.
TEST_F(DiagramTest, CurtainCardsPutEachSeatInItsColumn)
{
    doc.m_nLayoutKind = 60;
    doc.m_nGutterWidth = 500;
    Prepare();
    Layout();
    const int gutter = 300;     // half an inch at 600 dpi
    const int column = (4800 - 3 * gutter) / 4;
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(hand(seat).m_rect.left, 100 + seat * (column + gutter)) << seat;
        EXPECT_EQ(hand(seat).m_rect.top, hand(0).m_rect.top) << seat;
    }
    EXPECT_TRUE(Rectangles().empty());
    EXPECT_TRUE(TextsOf(QStringLiteral("N")).empty());
    CSize header;
    int x = 0;
    int y = 0;
    doc.m_nLayoutKind = 1;
    view.LayoutCurtainHeader(header, true, layout(), 2, 100, x, y);
    EXPECT_EQ(header, CSize{});
    EXPECT_EQ(x, 100);
}

// The card table alone: size, offset, labels inside, colours, and the
// monochrome form one screen pixel wide.
TEST_F(DiagramTest, CardTableSquareLabelsAndColours)
{
    Prepare(96, CDrawText::RENDER_SCREEN);
    const int h = dc().GetLineY(1);
    recorder->m_ops.clear();
    const int plain = view.LayoutCardTable(true, 1u, layout(), 10, 20);
    const CRect square = diagram().GetChild(5).m_rect;
    EXPECT_NEAR(square.Width(), 3 * h, 1);
    EXPECT_NEAR(square.left - 10, dc().GetLineY(1) * 3 / 4, 2);
    EXPECT_NEAR(square.top - 20, h / 2, 1);
    EXPECT_NEAR(plain, square.Width() + h * 3 / 2, 3);
    auto rects = Rectangles();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].m_rect, square);
    EXPECT_EQ(rects[0].m_brush.m_color, GetDefaultColor(COLOR_CARD_TABLE_FILL));
    EXPECT_EQ(rects[0].m_pen.m_color, GetDefaultColor(COLOR_CARD_TABLE_BORDER));
    EXPECT_EQ(rects[0].m_pen.m_nWidth, MulDiv(1, 96, 300));
    for (const auto& op : Texts()) {
        ASSERT_EQ(op.m_strText.size(), 1);
        EXPECT_EQ(op.m_color, GetDefaultColor(COLOR_CARD_TABLE_TEXT));
        for (const CPoint& p : op.m_positions)
            EXPECT_TRUE(square.Contains(p)) << op.m_strText.toStdString();
    }
    EXPECT_EQ(Texts().size(), 4u);
    EXPECT_TRUE(diagram().GetChild(5).m_dwFlags & CBVObject::BVF_HITTEST);

    // No offset: the square touches the point; the width is the side.
    recorder->m_ops.clear();
    const int touching = view.LayoutCardTable(true, 2u, layout(), 10, 20);
    ASSERT_EQ(Rectangles().size(), 1u);
    EXPECT_EQ(Rectangles()[0].m_rect.left, 10);
    EXPECT_EQ(Rectangles()[0].m_rect.top, 20);
    EXPECT_EQ(touching, Rectangles()[0].m_rect.Width());

    // A monochrome screen: a white square with a black border one pixel wide.
    view.m_bColor[CQuorvelView::OUTPUT_SCREEN] = false;
    recorder->m_ops.clear();
    view.LayoutCardTable(true, 2u, layout(), 10, 20);
    rects = Rectangles();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].m_brush.m_color, MakeRGB(255, 255, 255));
    EXPECT_EQ(rects[0].m_pen.m_color, 0u);
    EXPECT_EQ(rects[0].m_pen.m_nWidth, 1);
}

// Arial 11 on a 12-point diagram draws at 11 points; with the table-font
// size option the font's own size; Times New Roman at the diagram's 12.
TEST_F(DiagramTest, CardTableFontSize)
{
    Prepare(720, CDrawText::RENDER_PRINTER);
    struct Case {
        const char* face;
        int points;
        bool ownSize;
        int expectedPoints;
    };
    for (const Case c : {Case{"Arial", 11, false, 11}, Case{"Arial", 9, true, 9},
                         Case{"Times New Roman", 11, false, 12}}) {
        doc.m_fonts[CFontSpec::SLOT_CARDTABLE].Set(QString::fromLatin1(c.face), c.points, 400, 0);
        doc.m_dwOptions = c.ownSize ? (doc.m_dwOptions | QVO_TABLEFONTSIZE) : (doc.m_dwOptions & ~QVO_TABLEFONTSIZE);
        recorder->m_ops.clear();
        view.LayoutCardTable(true, 2u, layout(), 0, 0);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 4u) << c.face;
        // At 720 dpi a point is ten pixels of em.
        EXPECT_EQ(texts[0].m_nEm, c.expectedPoints * 10) << c.face << " " << c.ownSize;
    }
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetSize(), 120) << "the diagram's own font is untouched";
}

// With the play in progress the table shows the current trick's cards at
// their holders' sides; a card no hand holds gets no label.
TEST_F(DiagramTest, CardTableShowsTheCurrentTrick)
{
    game->m_dwFlags |= kShowPlay;
    game->SetTagValue(TAG_CONTRACT, QStringLiteral("3NT"), true);
    game->SetTagValue(TAG_DECLARER, QStringLiteral("S"), true);
    // Trick 1 complete (West leads), trick 2: West's S3, North's SA.
    SetPlay(QStringLiteral("W"), {QStringLiteral("S2"), QStringLiteral("SJ"), QStringLiteral("S8"),
                                  QStringLiteral("S5"), QStringLiteral("S3"), QStringLiteral("SA")});
    Prepare(96, CDrawText::RENDER_SCREEN);
    recorder->m_ops.clear();
    view.LayoutCardTable(true, 1u | 4u, layout(), 0, 0);
    const CRect square = diagram().GetChild(5).m_rect;
    // Two labels: the symbol and the rank of each, nothing for East and South.
    const auto threes = TextsOf(QStringLiteral("3"));
    const auto aces = TextsOf(QStringLiteral("A"));
    ASSERT_EQ(threes.size(), 1u);
    ASSERT_EQ(aces.size(), 1u);
    EXPECT_EQ(TextsOf(Symbol(0)).size(), 2u);
    EXPECT_LT(threes[0].m_positions.front().x, (square.left + square.right) / 2) << "West's card at the left";
    EXPECT_LT(aces[0].m_positions.front().y, (square.top + square.bottom) / 2) << "North's card at the top";
    EXPECT_TRUE(TextsOf(QStringLiteral("N")).empty());
    auto rects = Rectangles();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].m_brush.m_color, MakeRGB(255, 255, 255));

    // The Deal lost the ace (a partial deal): that card is placed nowhere.
    game->SetTagValue(TAG_DEAL, QStringLiteral("N:KQJ.AKQ.AKQ.AKQ T98.JT98.JT9.JT9 765.765.8765.876 432.432.432.5432"),
                      true);
    recorder->m_ops.clear();
    view.LayoutCardTable(true, 1u | 4u, layout(), 0, 0);
    EXPECT_TRUE(TextsOf(QStringLiteral("A")).empty());
    EXPECT_EQ(TextsOf(QStringLiteral("3")).size(), 1u);
    EXPECT_EQ(TextsOf(Symbol(0)).size(), 1u);
}

// On a single-suit board the trick's labels leave the suit out.
TEST_F(DiagramTest, CardTableOmitsTheSuitOnASingleSuitBoard)
{
    game->SetTagValue(TAG_DEAL, kSpadesDeal, true);
    game->m_dwFlags |= kShowPlay;
    SetPlay(QStringLiteral("E"), {QStringLiteral("SJ")});
    Prepare(96, CDrawText::RENDER_SCREEN);
    recorder->m_ops.clear();
    view.LayoutCardTable(true, 4u, layout(), 0, 0);
    EXPECT_EQ(TextsOf(QStringLiteral("J")).size(), 1u);
    EXPECT_TRUE(TextsOf(Symbol(0)).empty());
}

// The seat to play while the play in progress is shown.
TEST_F(DiagramTest, SeatToPlay)
{
    Prepare();
    game->m_dwFlags |= kShowPlay;
    struct Case {
        const char* name;
        QStringList calls;
        const char* declarer;
        int expected;
    };
    const QString pass = QStringLiteral("Pass");
    const std::vector<Case> cases = {
        {"no auction: the dealer, East", {}, "", 1},
        {"after East's 1S and South's pass: West", {QStringLiteral("1S"), pass}, "", 3},
        {"a continued auction: the seat of the +", {QStringLiteral("1S"), QStringLiteral("+")}, "", 2},
        {"1S then AP: East declares, South leads", {QStringLiteral("1S"), QStringLiteral("AP")}, "", 2},
        {"three passes close it too", {QStringLiteral("1S"), pass, pass, pass}, "", 2},
        {"passed out: nobody", {QStringLiteral("AP")}, "", -1},
    };
    for (const Case& c : cases) {
        game->ClearAuction();
        game->ClearTags({TAG_CONTRACT, TAG_DECLARER, -1}, false);
        if (!c.calls.isEmpty())
            SetAuction(QStringLiteral("E"), c.calls);
        game->ReparsePlay();
        EXPECT_EQ(view.GetSeatToPlay(layout()), c.expected) << c.name;
    }

    // Play under way: the play state's next seat.
    game->ClearAuction();
    SetAuction(QStringLiteral("E"), {QStringLiteral("1S"), QStringLiteral("AP")});
    SetPlay(QStringLiteral("S"), {QStringLiteral("C6")});
    game->ReparsePlay();
    EXPECT_EQ(view.GetSeatToPlay(layout()), 3);

    // An auction whose first seat nobody names has no seat after its calls.
    game->ClearPlay(false);
    game->ClearAuction();
    game->ClearTags({TAG_CONTRACT, TAG_DECLARER, -1}, false);
    game->SetTagValue(TAG_DEALER, QString(), true);
    SetAuction(QStringLiteral("?"), {QStringLiteral("1S"), pass});
    game->ReparsePlay();
    EXPECT_EQ(view.GetSeatToPlay(layout()), -1);

    // Without the flag only a shown next card counts.
    game->m_dwFlags &= ~kShowPlay;
    EXPECT_EQ(view.GetSeatToPlay(layout()), -1);
}

// After all 52 cards the mark goes to the winner of trick 13; a Play tag
// naming no seat or an unknown winner gives no seat rather than a bad index.
TEST_F(DiagramTest, SeatToPlayAfterTheLastTrick)
{
    game->m_dwFlags |= kShowPlay;
    game->SetTagValue(TAG_CONTRACT, QStringLiteral("7NT"), true);
    game->SetTagValue(TAG_DECLARER, QStringLiteral("N"), true);
    // East leads each suit from the top; North wins every trick with its
    // honours; the last trick (clubs) is won by North's CA... East leads the
    // low cards, so the winner of the final trick is the seat with the top card.
    const QStringList hands[4] = {
        {"SA", "SK", "SQ", "SJ", "HA", "HK", "HQ", "DA", "DK", "DQ", "CA", "CK", "CQ"},
        {"ST", "S9", "S8", "HJ", "HT", "H9", "H8", "DJ", "DT", "D9", "CJ", "CT", "C9"},
        {"S7", "S6", "S5", "H7", "H6", "H5", "D8", "D7", "D6", "D5", "C8", "C7", "C6"},
        {"S4", "S3", "S2", "H4", "H3", "H2", "D4", "D3", "D2", "C5", "C4", "C3", "C2"},
    };
    QStringList cards;
    for (int trick = 0; trick < 13; ++trick)
        for (int column = 0; column < 4; ++column)    // columns E, S, W, N
            cards << hands[(column + 1) % 4][trick];
    SetPlay(QStringLiteral("E"), cards);
    Prepare();
    EXPECT_EQ(view.GetSeatToPlay(layout()), 0);

    game->ClearPlay(false);
    SetPlay(QStringLiteral("?"), {QStringLiteral("SA")});
    game->ReparsePlay();
    const int seat = view.GetSeatToPlay(layout());
    EXPECT_GE(seat, -1);
    EXPECT_LE(seat, 3);
}

// The mark around the seat to play: a rectangle in NextToPlay around the
// hand (its suit line on a single-suit board), a screen pixel per 96 dpi.
TEST_F(DiagramTest, SeatToPlayMark)
{
    game->m_dwFlags |= kShowPlay;
    Prepare(192, CDrawText::RENDER_SCREEN);
    Layout();
    std::vector<CRecordingBackend::COp> marks;
    for (const auto& op : Rectangles())
        if (op.m_brush.m_bNull)
            marks.push_back(op);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].m_pen.m_color, GetDefaultColor(3));
    EXPECT_EQ(marks[0].m_pen.m_nWidth, 2);
    EXPECT_TRUE(Inside(marks[0].m_rect, hand(1).m_rect)) << "around East, the dealer";
    // Every state the table and the mark saved was given back; baseline
    // mode and the base font are as they were.
    EXPECT_EQ(output->SaveDC(), 1);
    output->RestoreDC(-1);
    EXPECT_EQ(output->GetTextAlign(), static_cast<unsigned>(TA_TOP));
    EXPECT_EQ(dc().GetFontSpec(), &doc.m_fonts[CFontSpec::SLOT_DIAGRAM]);

    // The dealer hidden: no mark.
    game->SetTagValue(TAG_HIDDEN, QStringLiteral("E"), true);
    Layout();
    for (const auto& op : Rectangles())
        EXPECT_FALSE(op.m_brush.m_bNull);
}

// Card colours: played cards grey, the analysis's best cards green while
// the next card is shown (not while GIB bids), all grey without colour.
TEST_F(DiagramTest, CardColours)
{
    game->SetTagValue(TAG_CONTRACT, QStringLiteral("3NT"), true);
    game->SetTagValue(TAG_DECLARER, QStringLiteral("S"), true);
    SetPlay(QStringLiteral("W"), {QStringLiteral("S2"), QStringLiteral("SJ")});
    Prepare(96, CDrawText::RENDER_SCREEN);
    CPlayState& play = *game->GetPlayState();
    ASSERT_EQ(play.m_nNextPlayer, 1);
    const std::uint32_t played = GetDefaultColor(1);
    const std::uint32_t optimal = GetDefaultColor(2);
    EXPECT_EQ(view.GetCardColor(layout(), 3, 0, u"2"), played);
    EXPECT_EQ(view.GetCardColor(layout(), 0, 0, u"J"), played);
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"10"), 0u);
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"x"), 0u);

    // East's S9 is the solver's best card, S8 equal to it; a text beginning
    // with "1" is the ten.
    play.m_nAnalysisState = 1;
    play.m_solverResult.m_nCards = 2;
    play.m_solverResult.m_suit[0] = 0;
    play.m_solverResult.m_rank[0] = 9;
    play.m_solverResult.m_equals[0] = 1 << 8;
    play.m_solverResult.m_suit[1] = 0;
    play.m_solverResult.m_rank[1] = 10;
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"9"), 0u) << "the next card is not shown";
    view.m_nNextToPlay = 1;
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"9"), optimal);
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"8"), optimal);
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"10"), optimal);
    EXPECT_EQ(view.GetCardColor(layout(), 1, 1, u"9"), 0u);
    {
        CGibBidding gib;
        const ScopedEngineServices scope(gib);
        EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"9"), 0u);
    }
    view.m_bColor[CQuorvelView::OUTPUT_SCREEN] = false;
    EXPECT_EQ(view.GetCardColor(layout(), 1, 0, u"9"), ToGrayscale(optimal));
    EXPECT_EQ(view.GetCardColor(layout(), 3, 0, u"2"), ToGrayscale(played));
    view.m_bColor[CQuorvelView::OUTPUT_SCREEN] = true;

    // The diagram draws each card alone in its colour while the next card
    // is shown: West's S2 grey, East's S9 green, South's S7 in text colour.
    Layout();
    auto colourOf = [&](const QString& text, std::uint32_t colour) {
        for (const auto& op : TextsOf(text))
            if (op.m_color == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(colourOf(QStringLiteral("2"), played));
    EXPECT_TRUE(colourOf(QStringLiteral("9"), optimal));
    EXPECT_TRUE(colourOf(QStringLiteral("7"), 0u));
    view.m_nNextToPlay = 0;
}

// A changed best card repaints exactly that card's rectangle, less the scroll.
TEST_F(DiagramTest, InvalidateDiagramCardRepaintsTheCard)
{
    Prepare(96, CDrawText::RENDER_SCREEN);
    Layout();
    recordingWindow->scroll = CPoint{5, 7};
    const CBVObject& ten = hand(1).GetChild(1).GetChild(1);    // East's H10
    ASSERT_EQ(ten.m_strLabel, QStringLiteral("10"));
    CQuorvelView::InvalidateDiagramCard(1 | (8 << 2));
    ASSERT_EQ(recordingWindow->invalidated.size(), 1u);
    const CRect r = recordingWindow->invalidated[0];
    EXPECT_EQ(r, (CRect{ten.m_rect.left - 5, ten.m_rect.top - 7, ten.m_rect.right - 5, ten.m_rect.bottom - 7}));
    CQuorvelView::InvalidateDiagramCard(-1);
    CQuorvelView::InvalidateDiagramCard(52);
    EXPECT_EQ(recordingWindow->invalidated.size(), 1u);
}

// What the diagram looks like, drawn by QPainter in the normal, hand-record
// and curtain-card styles (the PNGs are kept in the temporary folder): ink
// inside each hand and the card table, none outside the diagram.
TEST_F(DiagramTest, DrawnDiagramHasInkWhereItWasLaidOut)
{
    game->m_dwFlags |= kShowPlay;
    game->SetTagValue(TAG_CONTRACT, QStringLiteral("3NT"), true);
    game->SetTagValue(TAG_DECLARER, QStringLiteral("S"), true);
    SetPlay(QStringLiteral("W"), {QStringLiteral("S2"), QStringLiteral("SJ")});
    game->SetTagValue(TAG_DEAL, kVoidDeal, true);
    const QString folder = QDir::temp().filePath(QStringLiteral("qv-diagram-test"));
    QDir().mkpath(folder);
    for (const int style : {1, 18, 60}) {
        doc.m_nLayoutKind = style;
        const int fontSlot = style == 18 ? CFontSpec::SLOT_HANDRECORD : CFontSpec::SLOT_DIAGRAM;
        QImage image(900, 700, QImage::Format_RGB32);
        image.fill(Qt::white);
        CSize size;
        {
            QPainter painter(&image);
            Prepare(96, CDrawText::RENDER_SCREEN, fontSlot);
            layout().m_ptDeviceBottomRight = CPoint{800, 700};
            layout().m_nContentWidth = 4800;
            layout().m_xform.Set(0.16f, 0, 0, 0.16f, 0, 0);    // 600 dpi layout on a 96 dpi screen
            const auto painted = CQVDC::ForPainter(painter, 96, 96);
            CFontSpec* base = dc().GetFontSpec();
            dc().SetOutputDC(painted.get(), false);
            dc().SetFontSpec(base);
            view.SetupGlyphStrings(&layout());
            dc().SetFontSpec(base);
            view.LayoutDiagram(size, true, layout(), 50, 200, SingleSuit());
            dc().SetOutputDC(nullptr, false);
        }
        image.save(QDir(folder).filePath(QStringLiteral("diagram-%1.png").arg(style)));
        auto inkIn = [&](const CRect& r) {
            int ink = 0;
            for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
                for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255))
                        ++ink;
            return ink;
        };
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_GT(inkIn(hand(seat).m_rect), 50) << style << " " << seat;
        if (style == 1) {
            EXPECT_GT(inkIn(diagram().GetChild(5).m_rect), 50);
        }
        const CRect all{50, 200, 50 + size.cx, 200 + size.cy};
        const int total = inkIn(CRect{0, 0, image.width(), image.height()});
        const CRect widened{all.left - 10, all.top - 10, all.right + 10, all.bottom + 10};
        EXPECT_EQ(inkIn(widened), total) << style << ": no ink outside the diagram";
    }
}

// Every board of files other programs wrote lays out in the normal, hand-record
// and curtain styles: each shown hand inside the diagram's size, one card
// object per card of its suit lines.
TEST_F(DiagramTest, RealFilesLayOutEveryBoard)
{
    QStringList files;
    for (const QString& name : QDir(TestDataPath(QStringLiteral("pbn-real"))).entryList({QStringLiteral("*.pbn")}))
        files << TestDataPath(QStringLiteral("pbn-real/") + name);
    const QDir conformance(TestDataPath(QStringLiteral("pbn-conformance")));
    for (const QString& name : conformance.entryList({QStringLiteral("*.pbn")}))
        files << conformance.filePath(name);
    ASSERT_GE(files.size(), 4);
    int boards = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(doc.OnOpenDocument(file));
        for (int b = 0; b < doc.GetGameCount(); ++b) {
            game = doc.GetGame(b);
            doc.m_nCurGame = b;
            doc.m_pCurGame = game;
            if (game->GetTagValue(TAG_DEAL).isEmpty())
                continue;
            ++boards;
            for (const int style : {1, 18, 60}) {
                SCOPED_TRACE(b);
                SCOPED_TRACE(style);
                doc.m_nLayoutKind = style;
                Prepare(600, CDrawText::RENDER_PRINTER,
                        style == 18 ? CFontSpec::SLOT_HANDRECORD : CFontSpec::SLOT_DIAGRAM);
                const CSize size = Layout();
                const CRect area{100, 200, 100 + size.cx, 200 + size.cy};
                const int single = SingleSuit();
                for (int seat = 0; seat < 4; ++seat) {
                    if (game->IsSeatHidden(seat))
                        continue;
                    EXPECT_FALSE(hand(seat).m_rect.IsEmpty()) << seat;
                    EXPECT_TRUE(Inside(area, hand(seat).m_rect)) << seat;
                    for (int suit = 0; suit < 4; ++suit) {
                        if (single >= 0 && suit != single)
                            continue;
                        const QString cards = game->GetHandText(seat, suit, true);
                        const int expected = static_cast<int>(cards.size() - cards.count(QStringLiteral("10")));
                        EXPECT_EQ(hand(seat).GetChild(suit).GetChildCount(), expected) << seat << " " << suit;
                    }
                }
            }
        }
    }
    EXPECT_GT(boards, 50);
}

// A board measured for its extent alone has the height and the hands, line
// by line, of the same board laid out in full.
TEST_F(DiagramTest, MeasuringABoardAloneLaysItOutAsInFull)
{
    auto hands = [](CLayoutContext& layout) {
        std::vector<std::pair<CRect, QString>> found;
        CBVObject& diagram = layout.GetSlotData(0)->m_root.GetChild(CBVObject::ID_DIAGRAM);
        for (int seat = 0; seat < 4; ++seat) {
            CBVObject& hand = diagram.GetChild(seat);
            found.emplace_back(hand.m_rect, QString());
            for (int suit = 0; suit < hand.GetChildCount(); ++suit)
                found.emplace_back(hand.GetChild(suit).m_rect, hand.GetChild(suit).m_strLabel);
        }
        return found;
    };
    int boards = 0;
    for (const char* name : {"Hazlemere_Trophy.pbn", "Wed_Individual.pbn", "ruter71.pbn"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/") + QLatin1String(name))));
        for (int b = 0; b < doc.GetGameCount(); b += 3) {
            CPBNGame& board = *doc.GetGame(b);
            if (board.GetTagValue(TAG_DEAL).isEmpty())
                continue;
            ++boards;
            for (const int style : {1, 9, 11, 18, 60}) {
                SCOPED_TRACE(b);
                SCOPED_TRACE(style);
                doc.m_nLayoutKind = style;
                const auto extentOnly = view.LayoutGameAlone(board, CDrawText::RENDER_PRINTER, b, true);
                const auto full = view.LayoutGameAlone(board, CDrawText::RENDER_PRINTER, b, false);
                EXPECT_EQ(extentOnly->m_rcBoardExtent.top, full->m_rcBoardExtent.top);
                EXPECT_EQ(extentOnly->m_rcBoardExtent.bottom, full->m_rcBoardExtent.bottom);
                EXPECT_EQ(hands(*extentOnly), hands(*full));
            }
        }
    }
    EXPECT_GT(boards, 10);
}

// The screen at 150 % shows the diagram the printer prints: every hand and
// the card table where the printer puts them, scaled, within two pixels.
TEST_F(DiagramTest, ScreenAndPrinterAgree)
{
    auto rects = [&] {
        std::vector<CRect> found;
        CSize size;
        view.LayoutDiagram(size, false, layout(), 0, 0, SingleSuit());
        for (int child = 0; child < 6; ++child)
            if (child != 4)
                found.push_back(diagram().GetChild(child).m_rect);
        found.push_back(CRect{0, 0, size.cx, size.cy});
        return found;
    };
    Prepare(600, CDrawText::RENDER_PRINTER);
    const std::vector<CRect> printer = rects();
    view.m_nZoom = 150;
    Prepare(96, CDrawText::RENDER_SCREEN);
    const std::vector<CRect> screen = rects();
    const double scale = 96.0 * 1.5 / 600.0;
    ASSERT_EQ(printer.size(), screen.size());
    for (std::size_t i = 0; i < printer.size(); ++i) {
        EXPECT_NEAR(printer[i].left * scale, screen[i].left, 2.0) << i;
        EXPECT_NEAR(printer[i].top * scale, screen[i].top, 2.0) << i;
        EXPECT_NEAR(printer[i].right * scale, screen[i].right, 2.0) << i;
        EXPECT_NEAR(printer[i].bottom * scale, screen[i].bottom, 2.0) << i;
    }
}
