// Page and board layout on small fixtures: overflow reported once a print
// run, borrowed state given back when a layout fails half-way, no room at
// all (margins past the paper, a minimised window), the two-up style's
// Diagram font floor, a PDF page clipped to the physical page, the
// floating offset alike on screen and paper, the page's lines (gutters, the
// hand-record grid, the margin guide, boxed objects), the last section's
// reach, centring and overflow of a wide auction, the fitted zoom and the
// scroll sizes.

#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "pdf/PDFDoc.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/Xform2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* kDeal = "N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765";

// A printer host whose paper and failures a test chooses.
class CTestHost : public CDocumentHost
{
public:
    CPrinterMetrics GetPrinterMetrics() override
    {
        return metrics ? *metrics : CDocumentHost::GetPrinterMetrics();
    }
    CPrinterDC GetPrinterDC() override
    {
        if (failAfter >= 0 && ++calls > failAfter)
            throw std::runtime_error("printer gone");
        CPrinterDC dc = CDocumentHost::GetPrinterDC();
        if (metrics)
            dc.m_metrics = *metrics;
        return dc;
    }
    bool IsDocumentEmbedded(const CQuorvelDoc&) override { return embedded; }
    std::optional<CPrinterMetrics> metrics;
    int failAfter = -1;
    int calls = 0;
    bool embedded = false;
};

class CStatusWindow : public CViewWindow
{
public:
    CRect GetClientRect() override { return client; }
    void SetStatusText(const QString& text) override { status = text; }
    CRect client;
    QString status;
};

class CContentOnlyPdf : public CPDFDoc
{
public:
    void WriteContent(QByteArrayView text) override { content += text; }
    QByteArray content;
};

class PageLayoutTest : public ::testing::Test
{
protected:
    PageLayoutTest() : hostScope(host) { doc.OnNewDocument(); doc.DeleteContents(); }

    CPBNGame& AddBoard(const QString& board, const QString& finalCommentary = QString())
    {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, board, true);
        game->SetTagValue(TAG_DEAL, QString::fromLatin1(kDeal), true);
        if (!finalCommentary.isEmpty())
            game->SetCommentary(game->FindCommentaryTag(3), finalCommentary, false);
        return *game;
    }

    // One board a page, shown in a 900 x 1200 window, the first board current.
    void ShowOnePerPageInAWindow()
    {
        doc.m_nLayoutKind = 1;
        auto window = std::make_unique<CStatusWindow>();
        window->client = CRect{0, 0, 900, 1200};
        view.SetWindow(std::move(window));
        doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
        view.Paginate();
    }

    // Lays out page p at the printer kind on a recording device.
    std::unique_ptr<CLayoutContext> PrintPage(int p, CQVDC& dc)
    {
        auto layout = std::make_unique<CLayoutContext>();
        layout->SetPage(&view.GetPageList().m_pages.at(static_cast<std::size_t>(p)));
        layout->m_nPage = p;
        view.PrepareLayout(layout.get(), &dc, CDrawText::RENDER_PRINTER);
        view.LayoutPage(*layout, 0);
        return layout;
    }

    // Page p laid out at the printer kind on a recording device of 600 dpi,
    // with what the device recorded. The layout lets go of the device when
    // the printed page goes.
    struct CPrintedPage
    {
        CPrintedPage() = default;
        CPrintedPage(CPrintedPage&&) = default;
        ~CPrintedPage()
        {
            if (layout)
                layout->m_pDrawText->ReleaseDCs();
        }
        const CRecordingBackend* recorder = nullptr;
        std::unique_ptr<CQVDC> dc;
        std::unique_ptr<CLayoutContext> layout;
    };

    CPrintedPage PrintRecorded(int p)
    {
        CPrintedPage printed;
        auto backend = std::make_unique<CRecordingBackend>(600, 600);
        printed.recorder = backend.get();
        printed.dc = std::make_unique<CQVDC>(std::move(backend));
        printed.layout = PrintPage(p, *printed.dc);
        return printed;
    }

    CTestHost host;
    ScopedDocumentHost hostScope;
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

TEST_F(PageLayoutTest, OverflowIsReportedOncePerPrintRun)
{
    AddBoard(QStringLiteral("1"), QString(30000, u'x'));
    AddBoard(QStringLiteral("2"));
    doc.m_nLayoutKind = 1;
    view.Paginate();
    auto dc = CQVDC::ForMeasuring(600, 600);
    const std::vector<CQuorvelViewTypes::CPrintDiag>& diags = view.GetPageList().m_diags;
    PrintPage(0, *dc);
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_EQ(diags[0].m_nKind, 0);
    EXPECT_EQ(diags[0].m_nBoard, 0);
    EXPECT_EQ(diags[0].m_strSide, QStringLiteral("bottom"));
    EXPECT_EQ(diags[0].m_strObject, QStringLiteral("Final Commentary"));
    // The board that fits says nothing; the same run says nothing twice.
    PrintPage(1, *dc);
    PrintPage(0, *dc);
    EXPECT_EQ(diags.size(), 1u);
    // Measuring and the screen never report.
    ++view.m_nPrintRun;
    auto measure = std::make_unique<CLayoutContext>();
    measure->SetPage(&view.GetPageList().m_pages[0]);
    view.PrepareLayout(measure.get(), dc.get(), CDrawText::RENDER_PRINTER);
    view.LayoutPage(*measure, CQuorvelView::LAYOUT_MEASURE);
    EXPECT_EQ(diags.size(), 1u);
    // A new run reports again.
    PrintPage(0, *dc);
    EXPECT_EQ(diags.size(), 2u);
}

TEST_F(PageLayoutTest, TextOnlyBoardsPrintWithoutDiagnosticsInEveryStyle)
{
    // Boards of commentary alone, one with nothing else, one with the
    // board's header tags: nothing of theirs leaves its slot.
    const QString text = QStringLiteral("The bidding went wrong early; nobody recovered, and the defence found the only lead.");
    for (const int style : {1, 2, 4, 8, 9, 10, 11, 18, 20, 60}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        doc.DeleteContents();
        CPBNGame& bare = AddBoard(QString(), text);
        bare.SetTagValue(TAG_DEAL, QString(), false);
        CPBNGame& headed = AddBoard(QStringLiteral("2"), text);
        headed.SetTagValue(TAG_DEAL, QString(), false);
        headed.SetTagValue(TAG_DEALER, QStringLiteral("N"), true);
        headed.SetTagValue(TAG_VULNERABLE, QStringLiteral("All"), true);
        doc.m_nLayoutKind = style;
        doc.ClearCachedLayoutSizes();
        view.Paginate();
        ++view.m_nPrintRun;
        std::vector<CQuorvelViewTypes::CPrintDiag>& diags = view.GetPageList().m_diags;
        diags.clear();
        auto dc = CQVDC::ForMeasuring(600, 600);
        for (int p = 0; p < static_cast<int>(view.GetPageList().m_pages.size()); ++p)
            PrintPage(p, *dc)->m_pDrawText->ReleaseDCs();
        for (const CQuorvelViewTypes::CPrintDiag& diag : diags)
            ADD_FAILURE() << "board " << diag.m_nBoard << ": " << diag.m_strObject.toStdString() << " "
                          << diag.m_strSide.toStdString();
    }
}

TEST_F(PageLayoutTest, AFailureHalfWayGivesBackWhatTheLayoutBorrowed)
{
    for (int i = 0; i < 4; ++i)
        AddBoard(QString::number(i + 1));
    doc.m_nLayoutKind = 2;
    view.Paginate();
    doc.SetCurrentBoard(3, SCB_INDEX_ONLY);
    CPBNGame* current = doc.m_pCurGame;
    view.m_nZoom = 150;
    view.m_viewFlags |= VF_ZOOM_FIT;
    // The measuring of a stale board asks the printer, which is gone.
    for (int i = 0; i < 4; ++i)
        doc.GetGame(i)->m_measured[0].m_bValid = 0;
    auto backend = std::make_unique<CRecordingBackend>(600, 600);
    CQVDC dc(std::move(backend));
    CLayoutContext layout;
    layout.SetPage(&view.GetPageList().m_pages[0]);
    view.PrepareLayout(&layout, &dc, CDrawText::RENDER_PRINTER);
    host.failAfter = 0;
    EXPECT_THROW(view.LayoutPage(layout, 0), std::runtime_error);
    EXPECT_EQ(doc.m_nCurGame, 3);
    EXPECT_EQ(doc.m_pCurGame, current);
    EXPECT_EQ(view.m_nZoom, 150);
    EXPECT_TRUE(view.m_viewFlags & VF_ZOOM_FIT);
    EXPECT_EQ(view.m_pActiveLayout, nullptr);
    EXPECT_EQ(view.m_nLayoutFlags, 0u);
    EXPECT_FALSE(layout.m_pDrawText->m_bSuppressOutput);
    // The device's saves are balanced: the next save is the first.
    EXPECT_EQ(dc.SaveDC(), 1);
    layout.m_pDrawText->ReleaseDCs();
}

TEST_F(PageLayoutTest, NoRoomAtAllStillLaysOutAndEnds)
{
    for (int i = 0; i < 20; ++i)
        AddBoard(QString::number(i + 1), QStringLiteral("Some words"));
    // 100-inch margins on letter paper.
    doc.m_rcMargins = CInchRect{100000, 100000, 100000, 100000};
    auto dc = CQVDC::ForMeasuring(600, 600);
    for (int style : {1, 2, 4, 9, 11, 18, 20, 60}) {
        SCOPED_TRACE(style);
        doc.m_nLayoutKind = style;
        doc.ClearCachedLayoutSizes();
        view.Paginate();
        ASSERT_FALSE(view.GetPageList().m_pages.empty());
        const auto layout = PrintPage(0, *dc);
        EXPECT_TRUE(layout->m_rcPageContent.IsEmpty());
        EXPECT_GE(layout->m_rcPageContent.right, layout->m_rcPageContent.left);
        EXPECT_GE(layout->m_rcPageContent.bottom, layout->m_rcPageContent.top);
        layout->m_pDrawText->ReleaseDCs();
    }
}

TEST_F(PageLayoutTest, TwoUpDiagramFontStopsAtItsFloor)
{
    AddBoard(QStringLiteral("6"));
    AddBoard(QStringLiteral("9"));
    doc.m_nLayoutKind = 20;
    // A page a quarter of an inch tall: twelve lines fit at no size.
    CPrinterMetrics metrics = host.GetPrinterMetrics();
    metrics.physHeight = 2 * 600 + 150;
    metrics.printableHeight = metrics.physHeight;
    host.metrics = metrics;
    view.Paginate();
    const CPrintedPage printed = PrintRecorded(0);
    const CRecordingBackend& recorder = *printed.recorder;
    const std::unique_ptr<CLayoutContext>& layout = printed.layout;
    // The diagram is drawn, at the floor size: four points.
    const int floorLines = MulDiv(12 * 4, 600, 72);
    const CRect diagram = layout->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).m_rect;
    EXPECT_FALSE(diagram.IsEmpty());
    EXPECT_FALSE(recorder.m_ops.empty());
    EXPECT_LT(layout->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).m_rect.Height(), 4 * floorLines);
    // The overflow shows in the print diagnostics.
    EXPECT_FALSE(view.GetPageList().m_diags.empty());
}

TEST_F(PageLayoutTest, APdfPageIsClippedToThePhysicalPage)
{
    // A board that draws no text: this PDF document has no fonts.
    AddBoard(QStringLiteral("1")).SetTagValue(TAG_DEAL, QString(), false);
    doc.m_nShowBoardLabels = 0;
    doc.m_nLayoutKind = 1;
    doc.m_rcMargins = CInchRect{1000, 1000, 1000, 1000};
    // A 100-inch square page: 60,000 pixels, far past 0x7FFF.
    CPrinterMetrics metrics = host.GetPrinterMetrics();
    metrics.physWidth = metrics.physHeight = metrics.printableWidth = metrics.printableHeight = 60000;
    metrics.physOffsetX = metrics.physOffsetY = 0;
    host.metrics = metrics;
    view.Paginate();
    CContentOnlyPdf pdf;
    auto dc = CQVDC::ForMeasuring(600, 600);
    dc->AttachPdf(&pdf, 60000);
    dc->BeginPdfPage();
    view.m_viewFlags |= VF_PDF_EXPORT;
    const auto layout = PrintPage(0, *dc);
    dc->FlushPdfPath();
    const QByteArray& content = pdf.content;
    EXPECT_TRUE(content.contains("0 0 60000 60000 re W n\n")) << content.left(400).toStdString();
    EXPECT_FALSE(content.contains("32767"));
    // Every q has its Q.
    EXPECT_EQ(content.count("q\n"), content.count("Q\n"));
    layout->m_pDrawText->ReleaseDCs();
}

TEST_F(PageLayoutTest, AMinimisedWindowFitsAZoomTheViewCanShow)
{
    AddBoard(QStringLiteral("1"));
    doc.m_nLayoutKind = 1;
    auto window = std::make_unique<CStatusWindow>();
    CStatusWindow& status = *window;
    window->client = CRect{0, 0, 0, 0};
    view.SetWindow(std::move(window));
    view.m_viewFlags |= VF_ZOOM_FIT;
    view.m_nZoom = 100;
    doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(view.m_nZoom, 10);
    EXPECT_EQ(status.status, QStringLiteral("Zoom=10%"));
    // A window of half a page's height fits the page at about half size.
    status.client = CRect{0, 0, 2000, 528};
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(view.m_nZoom, 50);
    EXPECT_EQ(status.status, QStringLiteral("Zoom=50%"));
}

TEST_F(PageLayoutTest, CommentariesFloatAtTheSameOffsetOnScreenAndPaper)
{
    AddBoard(QStringLiteral("1"), QStringLiteral("A comment that floats beside the diagram."));
    doc.m_nLayoutKind = 1;
    doc.m_dwOptions = (doc.m_dwOptions | QVO_FLOAT) & ~QVO_CENTER;
    doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    view.OnUpdate(nullptr, 0, 0);
    auto dc = CQVDC::ForMeasuring(600, 600);
    const auto paper = PrintPage(0, *dc);
    doc.m_pCurGame = doc.GetGame(0);
    doc.m_nCurGame = 0;
    const CSize onPaper = view.GetFloatOffset(*paper, SECTION_FINAL_COMMENTARY);
    const CSize onScreen = view.GetFloatOffset(view.GetScreenLayout(), SECTION_FINAL_COMMENTARY);
    EXPECT_EQ(onScreen, onPaper);
    // Beside the widest fixed section, one gap to its right.
    const CRect diagram = paper->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).m_rect;
    EXPECT_EQ(onPaper.cx, diagram.right - paper->m_rcPageContent.left + MulDiv(doc.m_nGutterWidth, 600, 1000));
    paper->m_pDrawText->ReleaseDCs();
}


TEST_F(PageLayoutTest, SectionsStackInTheirOrderAndCloakingHidesTheCardsOnScreenOnly)
{
    CPBNGame& game = AddBoard(QStringLiteral("1"), QStringLiteral("Final words."));
    game.SetTagValue(TAG_EVENT, QStringLiteral("Club night"), true);
    game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    game.AddToken(TAG_AUCTION, QStringLiteral("1S"));
    game.AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    game.AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    game.AddToken(TAG_AUCTION, QStringLiteral("Pass"));
    game.SetTagValue(TAG_CONTRACT, QStringLiteral("1S"), true);
    game.SetTagValue(TAG_DECLARER, QStringLiteral("N"), true);
    AddBoard(QStringLiteral("2"));
    doc.GetGame(1)->SetTagValue(TAG_DEAL, QString(), false);
    doc.m_nLayoutKind = 1;
    view.Paginate();
    auto backend = std::make_unique<CRecordingBackend>(600, 600);
    CRecordingBackend& recorder = *backend;
    CQVDC dc(std::move(backend));
    {
        const auto layout = PrintPage(0, dc);
        const CBVObject& root = layout->GetSlotData(0)->m_root;
        const int tops[] = {root.GetChild(SECTION_EVENT).m_rect.top, root.GetChild(SECTION_DIAGRAM).m_rect.top,
                            root.GetChild(SECTION_AUCTION).m_rect.top, root.GetChild(SECTION_PLAY).m_rect.top,
                            root.GetChild(SECTION_FINAL_COMMENTARY).m_rect.top};
        for (std::size_t i = 1; i < std::size(tops); ++i)
            EXPECT_LT(tops[i - 1], tops[i]) << i;
        // Each section starts below the one before it ends.
        EXPECT_LE(root.GetChild(SECTION_EVENT).m_rect.bottom, root.GetChild(SECTION_DIAGRAM).m_rect.top);
        EXPECT_LE(root.GetChild(SECTION_AUCTION).m_rect.bottom, root.GetChild(SECTION_PLAY).m_rect.top);
        // The board's extent covers what it placed, inside the page.
        EXPECT_GE(layout->m_rcBoardExtent.top, layout->m_rcPageContent.top);
        EXPECT_LE(layout->m_rcBoardExtent.bottom, layout->m_rcPageContent.bottom);
        layout->m_pDrawText->ReleaseDCs();
    }
    auto shows = [&recorder](const QString& text) {
        return std::any_of(recorder.m_ops.begin(), recorder.m_ops.end(),
                           [&text](const CRecordingBackend::COp& op) { return op.m_strText.contains(text); });
    };
    const QString notice = QStringLiteral("Cloaked is checked");
    EXPECT_FALSE(shows(notice));
    // A board without a Deal has no diagram drawn, only its header.
    recorder.m_ops.clear();
    {
        const auto layout = PrintPage(1, dc);
        const CBVObject& diagram = layout->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM);
        const CBVObject& label = diagram.GetChild(4);
        EXPECT_FALSE(label.m_rect.IsEmpty());
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_TRUE(diagram.GetChild(seat).m_rect.IsEmpty()) << seat;
        layout->m_pDrawText->ReleaseDCs();
    }
    // Cloaked: the notice on the screen, the cards on paper.
    view.m_viewFlags |= VF_CLOAKED;
    recorder.m_ops.clear();
    {
        const auto layout = PrintPage(0, dc);
        layout->m_pDrawText->ReleaseDCs();
    }
    EXPECT_FALSE(shows(notice));
    auto screenBackend = std::make_unique<CRecordingBackend>(96, 96);
    CRecordingBackend& screenRecorder = *screenBackend;
    CQVDC screen(std::move(screenBackend));
    CLayoutContext layout;
    layout.SetPage(&view.GetPageList().m_pages[0]);
    view.PrepareLayout(&layout, &screen, CDrawText::RENDER_SCREEN);
    view.LayoutPage(layout, 0);
    layout.m_pDrawText->ReleaseDCs();
    EXPECT_TRUE(std::any_of(screenRecorder.m_ops.begin(), screenRecorder.m_ops.end(),
                            [&notice](const CRecordingBackend::COp& op) { return op.m_strText.contains(notice); }));
}

TEST_F(PageLayoutTest, TheCurrentBoardsRectangleFollowsItsColumn)
{
    for (int i = 0; i < 8; ++i)
        AddBoard(QString::number(i + 1));
    for (int style : {9, 60}) {
        SCOPED_TRACE(style);
        doc.m_nLayoutKind = style;
        doc.ClearCachedLayoutSizes();
        doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
        view.OnUpdate(nullptr, 0, 0);
        const auto& page = view.GetPageList().m_pages.at(0);
        ASSERT_GE(page.m_boards.size(), 2u);
        CRect previous;
        for (std::size_t slot = 0; slot < page.m_boards.size(); ++slot) {
            doc.SetCurrentBoard(page.m_boards[slot], SCB_INDEX_ONLY);
            view.OnUpdate(nullptr, 0x10000, 0);
            CRect rect;
            ASSERT_TRUE(view.GetCurrentBoardRect(rect));
            // The rectangle is where the board was laid out.
            const CBVObject& root = view.GetScreenLayout().GetSlotData(static_cast<int>(slot))->m_root;
            const CRect drawn = root.GetChild(SECTION_DIAGRAM).m_rect;
            EXPECT_LE(rect.left, drawn.left + 1);
            EXPECT_LE(rect.top, drawn.top + 1);
            EXPECT_GE(rect.bottom, drawn.bottom - 1);
            if (slot > 0 && style == 60) {
                EXPECT_GE(rect.top, previous.bottom);
            }
            previous = rect;
        }
    }
}

// The hand-record grid: the title box's two cells and one cell a board,
// vertical lines leaving the title box undivided, the last horizontal line
// (and the first, on a single row) only as long as the used cells.
TEST_F(PageLayoutTest, HandRecordGridFramesTheUsedCells)
{
    struct CSpan
    {
        int at;     // row (horizontal) or column edge (vertical)
        int from;   // first cell or row
        int to;     // one past the last
        bool operator==(const CSpan&) const = default;
    };
    struct CCase
    {
        int boards;
        std::vector<CSpan> horizontal;
        std::vector<CSpan> vertical;
    };
    const CCase cases[] = {
        {16, {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {5, 0, 2}},
         {{0, 0, 5}, {1, 1, 5}, {2, 0, 5}, {3, 0, 4}, {4, 0, 4}}},
        {2, {{0, 0, 4}, {1, 0, 4}}, {{0, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}}},
        {1, {{0, 0, 3}, {1, 0, 3}}, {{0, 0, 1}, {2, 0, 1}, {3, 0, 1}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boards << " boards");
        doc.DeleteContents();
        for (int b = 1; b <= c.boards; ++b)
            AddBoard(QString::number(b));
        doc.m_nLayoutKind = 18;
        doc.m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;
        view.Paginate();
        ASSERT_EQ(view.GetPageList().m_pages.size(), 1u);
        const CPrintedPage printed = PrintRecorded(0);
        const CRecordingBackend& recorder = *printed.recorder;
        const std::unique_ptr<CLayoutContext>& layout = printed.layout;
        const CRect page = layout->m_rcPageContent;
        const int cellW = page.Width() / 4;
        const int cellH = page.Height() / 5;
        const auto x = [&](int edge) { return std::min(page.left + edge * cellW, page.right - 1); };
        const auto y = [&](int row) { return std::min(page.top + row * cellH, page.bottom - 1); };
        std::vector<CSpan> horizontal;
        std::vector<CSpan> vertical;
        for (const CRecordingBackend::COp& op : recorder.m_ops) {
            if (op.m_kind != CRecordingBackend::COp::Line)
                continue;
            const CRect& r = op.m_rect;
            if (r.top == r.bottom && r.left == page.left) {
                int row = 0;
                while (row <= 5 && y(row) != r.top)
                    ++row;
                const int cells = r.right == page.right ? 4 : (r.right - page.left) / std::max(1, cellW);
                horizontal.push_back(CSpan{row, 0, cells});
            } else if (r.left == r.right) {
                int edge = 0;
                while (edge <= 4 && x(edge) != r.left)
                    ++edge;
                int from = 0;
                while (from <= 5 && y(from) != r.top)
                    ++from;
                int to = 0;
                while (to <= 5 && y(to) != r.bottom)
                    ++to;
                vertical.push_back(CSpan{edge, from, to});
            }
        }
        EXPECT_TRUE(horizontal == c.horizontal);
        EXPECT_TRUE(vertical == c.vertical);
    }
}

// The margin guide outlines the page content on the screen, and not at all
// when the setting turns it off.
TEST_F(PageLayoutTest, MarginGuideFollowsItsSetting)
{
    AddBoard(QStringLiteral("1"));
    ShowOnePerPageInAWindow();
    const std::uint32_t margin = CAppServices::Current().GetColor(COLOR_MARGIN);
    for (const int show : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "ShowMargin " << show);
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ShowMargin"), show);
        auto backend = std::make_unique<CRecordingBackend>(96, 96);
        const CRecordingBackend& recorder = *backend;
        CQVDC dc(std::move(backend));
        CLayoutContext layout;
        layout.SetPage(&view.GetPageList().m_pages.at(0));
        view.PrepareLayout(&layout, &dc, CDrawText::RENDER_SCREEN);
        view.LayoutPage(layout, 0);
        const CRect guide = layout.m_xform.MapRect(layout.m_rcPageContent);
        const auto outlines = std::count_if(recorder.m_ops.begin(), recorder.m_ops.end(), [&](const auto& op) {
            return op.m_kind == CRecordingBackend::COp::Rectangle && op.m_rect == guide && op.m_pen.m_color == margin;
        });
        EXPECT_EQ(outlines, show);
        layout.m_pDrawText->ReleaseDCs();
    }
    CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("ShowMargin"));
}

// A board's last shown section reaches down to the bottom of the board's
// area for the mouse when the style closes the board after it: always in
// the page styles, only for the last board of a column when boards flow.
// What was drawn (the alternate rectangle) keeps its own height.
TEST_F(PageLayoutTest, TheLastShownSectionReachesTheAreaBottomWhereTheStyleClosesTheBoard)
{
    struct CCase
    {
        int style;
        int boards;
        std::vector<bool> reaches;  // per slot of the first page
    };
    const CCase cases[] = {
        {1, 1, {true}},
        {2, 2, {true, true}},
        {4, 3, {true, true, true}},
        {9, 3, {false, false, true}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        doc.DeleteContents();
        for (int b = 1; b <= c.boards; ++b)
            AddBoard(QString::number(b), QStringLiteral("A short closing remark."));
        doc.m_nLayoutKind = c.style;
        view.Paginate();
        auto dc = CQVDC::ForMeasuring(600, 600);
        const auto layout = PrintPage(0, *dc);
        ASSERT_EQ(layout->GetSlotCount(), c.boards);
        for (int slot = 0; slot < c.boards; ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            const CBVObject& section = layout->GetSlotData(slot)->m_root.GetChild(SECTION_FINAL_COMMENTARY);
            ASSERT_FALSE(section.m_rcAlt.IsEmpty());
            EXPECT_EQ(section.m_rect.top, section.m_rcAlt.top);
            EXPECT_EQ(section.m_rect.bottom > section.m_rcAlt.bottom, c.reaches[static_cast<std::size_t>(slot)]);
            // A flowing board measures what it draws, not the column's height.
            if (c.style == 9) {
                EXPECT_LT(view.MeasureBoard(slot, false).cy, layout->m_rcPageContent.Height() / 2);
            }
        }
        layout->m_pDrawText->ReleaseDCs();
    }
}

// The screen's scroll sizes are the page as the window shows it: set by a
// paint when they change, never by a measuring pass.
TEST_F(PageLayoutTest, ScrollSizesFollowThePaintedPageOnly)
{
    class CScrollWindow : public CStatusWindow
    {
    public:
        bool IsVisible() override { return true; }
        void SetScrollSizes(CSize total, CSize, CSize) override { sizes.push_back(total); }
        std::vector<CSize> sizes;
    };
    AddBoard(QStringLiteral("1"));
    doc.m_nLayoutKind = 1;
    auto owned = std::make_unique<CScrollWindow>();
    CScrollWindow& window = *owned;
    window.client = CRect{0, 0, 900, 1200};
    view.SetWindow(std::move(owned));
    doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    const auto paint = [&] {
        auto dc = std::make_unique<CQVDC>(std::make_unique<CRecordingBackend>(96, 96));
        view.OnPaint(*dc, window.client);
    };
    const auto page = [&] {
        const CRect& r = view.GetScreenLayout().m_rcDevicePage;
        return CSize{r.right, r.bottom};
    };
    view.OnUpdate(nullptr, 0, 0);
    view.RecalcLayout();
    EXPECT_TRUE(window.sizes.empty());
    paint();
    ASSERT_EQ(window.sizes.size(), 1u);
    EXPECT_EQ(window.sizes[0], page());
    // The same page again: nothing to tell the scroll bars.
    paint();
    EXPECT_EQ(window.sizes.size(), 1u);
    // A wider window centres the page further right.
    window.client = CRect{0, 0, 1400, 1200};
    view.OnUpdate(nullptr, 0, 0);
    paint();
    ASSERT_EQ(window.sizes.size(), 2u);
    EXPECT_EQ(window.sizes[1], page());
    EXPECT_GT(window.sizes[1].cx, window.sizes[0].cx);
}

// A document embedded in a container shows no gutter lines, and its
// flowing columns keep no room for a horizontal one.
TEST_F(PageLayoutTest, AnEmbeddedDocumentHasNoGutters)
{
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(testing::Message() << "embedded " << embedded);
        host.embedded = embedded;
        doc.DeleteContents();
        for (int b = 1; b <= 4; ++b)
            AddBoard(QString::number(b));
        doc.m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;

        // Style 4: the column gutter and the line across the middle.
        doc.m_nLayoutKind = 4;
        view.Paginate();
        const CPrintedPage printed = PrintRecorded(0);
        const CRecordingBackend& recorder = *printed.recorder;
        const auto lines = std::count_if(recorder.m_ops.begin(), recorder.m_ops.end(),
                                         [](const auto& op) { return op.m_kind == CRecordingBackend::COp::Line; });
        EXPECT_EQ(lines, embedded ? 0 : 2);

        // One column: the second board fills the page exactly, which leaves
        // no room for half a gap under it.
        doc.DeleteContents();
        AddBoard(QStringLiteral("1"));
        AddBoard(QStringLiteral("2"));
        doc.m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;
        doc.m_nLayoutKind = 8;
        const int available = view.GetContentRect(0).Height();
        const int gap = MulDiv(doc.m_nGutterHeight, host.GetPrinterMetrics().dpiY, 1000);
        ASSERT_GT(gap, 1);
        doc.GetGame(0)->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, available - gap - 100};
        doc.GetGame(1)->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, 100};
        view.Paginate();
        EXPECT_EQ(view.GetPageList().m_pages.size(), embedded ? 1u : 2u);
    }
}

// With Center an auction is centred in its slot; one wider than its slot
// (a quarter-page column) starts at the slot's left edge. Printed, that
// board crosses its slot on the right and, with a commentary longer than
// the page, at the bottom: one diagnostic for each side, right first.
TEST_F(PageLayoutTest, ACentredAuctionWiderThanItsSlotStartsAtTheLeftAndOverflowsReportEachSide)
{
    struct CCase
    {
        int style;
        bool centred;   // else at the slot's left edge
        std::vector<const char*> sides;
    };
    const CCase cases[] = {
        {1, true, {}},
        // South's name is wider than a quarter of the page even in the
        // auction's smallest size.
        {11, false, {"right", "bottom"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        doc.DeleteContents();
        CPBNGame& game = AddBoard(QStringLiteral("1"), c.sides.empty() ? QString() : QString(30000, u'x'));
        if (!c.centred)
            game.SetTagValue(TAG_SOUTH, QString(40, u'W'), true);
        game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
        for (const char* call : {"1S", "Pass", "2S", "Pass", "4S", "Pass", "Pass", "Pass"})
            game.AddToken(TAG_AUCTION, QString::fromLatin1(call));
        doc.m_nLayoutKind = c.style;
        doc.m_dwOptions = (doc.m_dwOptions | QVO_CENTER) & ~std::uint32_t(QVO_FLOAT);
        ++view.m_nPrintRun;
        view.Paginate();
        std::vector<CQuorvelViewTypes::CPrintDiag>& diags = view.GetPageList().m_diags;
        diags.clear();
        auto dc = CQVDC::ForMeasuring(600, 600);
        const auto layout = PrintPage(0, *dc);
        const CRect page = layout->m_rcPageContent;
        const int slotRight = c.style == 1 ? page.right : view.GetFirstColumnRect(*layout).right;
        const CRect auction = layout->GetSlotData(0)->m_root.GetChild(SECTION_AUCTION).m_rect;
        ASSERT_FALSE(auction.IsEmpty());
        if (c.centred) {
            EXPECT_GT(auction.left, page.left);
            EXPECT_LE(std::abs((auction.left - page.left) - (slotRight - auction.right)), 2);
        } else {
            EXPECT_GT(auction.right, slotRight);
            EXPECT_EQ(auction.left, page.left);
        }
        ASSERT_EQ(diags.size(), c.sides.size());
        for (std::size_t i = 0; i < diags.size(); ++i)
            EXPECT_EQ(diags[i].m_strSide, QString::fromLatin1(c.sides[i])) << i;
        if (diags.size() == 2) {
            EXPECT_EQ(diags[0].m_strObject, QStringLiteral("Auction"));
            EXPECT_EQ(diags[1].m_strObject, QStringLiteral("Final Commentary"));
        }
        layout->m_pDrawText->ReleaseDCs();
    }
}

// Fitting the zoom to the window: the whole page (content and margins)
// fits, and one percent more would not fit the tighter direction, whether
// the page is wider than tall or the window is.
TEST_F(PageLayoutTest, AFittedZoomShowsTheWholePageByItsTighterSide)
{
    struct CCase
    {
        bool landscape;
        CRect client;
        bool widthLimits;
    };
    const CCase cases[] = {
        {true, CRect{0, 0, 1000, 1000}, true},
        {false, CRect{0, 0, 2000, 600}, false},
        {false, CRect{0, 0, 600, 2000}, true},
    };
    AddBoard(QStringLiteral("1"));
    doc.m_nLayoutKind = 1;
    auto owned = std::make_unique<CStatusWindow>();
    CStatusWindow& window = *owned;
    view.SetWindow(std::move(owned));
    view.m_viewFlags |= VF_ZOOM_FIT;
    doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "landscape " << c.landscape << " client " << c.client.Width() << "x"
                                        << c.client.Height());
        CPrinterMetrics m;
        m.physWidth = c.landscape ? 6600 : 5100;
        m.physHeight = c.landscape ? 5100 : 6600;
        m.printableWidth = m.physWidth;
        m.printableHeight = m.physHeight;
        host.metrics = m;
        window.client = c.client;
        view.OnUpdate(nullptr, 0, 0);
        const int zoom = view.m_nZoom;
        ASSERT_GE(zoom, 10);
        EXPECT_EQ(window.status, QStringLiteral("Zoom=%1%").arg(zoom));
        const CRect page = view.GetScreenLayout().m_rcDevicePage;
        EXPECT_LE(page.Width(), c.client.Width());
        EXPECT_LE(page.Height(), c.client.Height());
        const double grow = (zoom + 1.0) / zoom;
        if (c.widthLimits)
            EXPECT_GT(page.Width() * grow, c.client.Width());
        else
            EXPECT_GT(page.Height() * grow, c.client.Height());
    }
}

// Gutter lines of each style with both options on: vertical ones between
// columns (flowing columns only up to the first without boards), the line
// across the middle of four- and two-up pages, and one under each board of
// a flowing column.
TEST_F(PageLayoutTest, GutterLinesOfEachStyle)
{
    struct CCase
    {
        int style;
        int boards;
        bool tall;      // each board takes a column of its own
        int vertical;
        int horizontal;
    };
    const CCase cases[] = {
        {1, 1, false, 0, 0},  {2, 2, false, 1, 0}, {4, 4, false, 1, 1}, {20, 2, false, 0, 1},
        {9, 2, false, 0, 2},  {11, 2, true, 1, 2}, {60, 2, false, 3, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        doc.DeleteContents();
        for (int b = 1; b <= c.boards; ++b)
            AddBoard(QString::number(b));
        doc.m_nLayoutKind = c.style;
        doc.m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;
        if (c.tall) {
            for (int b = 0; b < c.boards; ++b)
                doc.GetGame(b)->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, view.GetContentRect(0).Height() * 3 / 4};
        }
        view.Paginate();
        const CPrintedPage printed = PrintRecorded(0);
        const CRecordingBackend& recorder = *printed.recorder;
        const std::unique_ptr<CLayoutContext>& layout = printed.layout;
        ASSERT_EQ(layout->GetSlotCount(), c.boards);
        int vertical = 0;
        int horizontal = 0;
        for (const CRecordingBackend::COp& op : recorder.m_ops) {
            if (op.m_kind != CRecordingBackend::COp::Line)
                continue;
            vertical += op.m_rect.left == op.m_rect.right;
            horizontal += op.m_rect.top == op.m_rect.bottom;
        }
        EXPECT_EQ(vertical, c.vertical);
        EXPECT_EQ(horizontal, c.horizontal);
    }
}

// The view-object debugging aid: on the screen each object whose extent is
// noted gets an olive frame; on paper the margin guide is drawn instead.
TEST_F(PageLayoutTest, BoxedViewObjectsAreFramedOnScreenAndGuideThePrintedPage)
{
    AddBoard(QStringLiteral("1"), QStringLiteral("Final words."));
    ShowOnePerPageInAWindow();
    view.m_viewFlags |= VF_BOX_OBJECTS;
    const std::uint32_t olive = MakeRGB(128, 128, 0);
    const std::uint32_t margin = CAppServices::Current().GetColor(COLOR_MARGIN);
    ASSERT_NE(margin, olive);
    for (const int kind : {CDrawText::RENDER_SCREEN, CDrawText::RENDER_PRINTER}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        const int dpi = kind == CDrawText::RENDER_SCREEN ? 96 : 600;
        auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
        const CRecordingBackend& recorder = *backend;
        CQVDC dc(std::move(backend));
        CLayoutContext layout;
        layout.SetPage(&view.GetPageList().m_pages.at(0));
        view.PrepareLayout(&layout, &dc, kind);
        view.LayoutPage(layout, 0);
        const CBVObject& root = layout.GetSlotData(0)->m_root;
        std::vector<CRect> frames;
        bool guide = false;
        for (const CRecordingBackend::COp& op : recorder.m_ops) {
            if (op.m_kind != CRecordingBackend::COp::Rectangle)
                continue;
            if (op.m_pen.m_color == olive)
                frames.push_back(op.m_rect);
            guide = guide || (op.m_pen.m_color == margin && op.m_rect == layout.m_xform.MapRect(layout.m_rcPageContent));
        }
        EXPECT_TRUE(guide);
        if (kind == CDrawText::RENDER_PRINTER) {
            EXPECT_TRUE(frames.empty());
        } else {
            for (int section : {SECTION_DIAGRAM, SECTION_FINAL_COMMENTARY}) {
                const CRect drawn = root.GetChild(section).m_rcAlt;
                ASSERT_FALSE(drawn.IsEmpty()) << section;
                EXPECT_NE(std::find(frames.begin(), frames.end(), drawn), frames.end()) << section;
            }
        }
        layout.m_pDrawText->ReleaseDCs();
    }
}

// The contract line above the play shows its strain as the suit symbol, in
// the suit's colour, as the auction and the score table do; notrump stays
// a word.
TEST_F(PageLayoutTest, TheContractLineShowsItsSuitSymbol)
{
    struct CCase
    {
        const char* contract;
        const char* declarer;
        QChar letter;           // must not be drawn as a letter
        bool red;
        const char* text;       // drawn somewhere on the line
    };
    const CCase cases[] = {
        {"4HX", "S", u'H', true, " by South"},
        {"2C", "W", u'C', false, " by West"},
        {"3NT", "N", u'\0', false, "NT"},
    };
    constexpr std::uint32_t kRed = 0x0000FF;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.contract);
        doc.DeleteContents();
        CPBNGame& game = AddBoard(QStringLiteral("1"));
        game.SetTagValue(TAG_CONTRACT, QString::fromLatin1(c.contract), true);
        game.SetTagValue(TAG_DECLARER, QString::fromLatin1(c.declarer), true);
        doc.m_nLayoutKind = 1;
        view.Paginate();
        const CPrintedPage printed = PrintRecorded(0);
        const CRecordingBackend& recorder = *printed.recorder;
        const std::unique_ptr<CLayoutContext>& layout = printed.layout;
        const CRect play = layout->GetSlotData(0)->m_root.GetChild(SECTION_PLAY).m_rect;
        ASSERT_FALSE(play.IsEmpty());
        QString line;
        bool red = false;
        for (const CRecordingBackend::COp& op : recorder.m_ops) {
            if (op.m_kind != CRecordingBackend::COp::Text || op.m_positions.empty()
                || !play.Contains(op.m_positions.front()))
                continue;
            line += op.m_strText;
            red = red || op.m_color == kRed;
        }
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.text))) << line.toStdString();
        if (!c.letter.isNull()) {
            EXPECT_FALSE(line.contains(c.letter)) << line.toStdString();
        }
        EXPECT_EQ(red, c.red) << line.toStdString();
    }
}

} // namespace
