// Page and board layout on small fixtures: overflow reported once a print
// run, borrowed state given back when a layout fails half-way, no room at
// all (margins past the paper, a minimised window), the two-up style's
// Diagram font floor, a PDF page clipped to the physical page, and the
// floating offset alike on screen and paper.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "publish/pdf/PDFDoc.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <gtest/gtest.h>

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
    std::optional<CPrinterMetrics> metrics;
    int failAfter = -1;
    int calls = 0;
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
    auto backend = std::make_unique<CRecordingBackend>(600, 600);
    CRecordingBackend& recorder = *backend;
    CQVDC dc(std::move(backend));
    const auto layout = PrintPage(0, dc);
    // The diagram is drawn, at the floor size: four points.
    const int floorLines = MulDiv(12 * 4, 600, 72);
    const CRect diagram = layout->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).m_rect;
    EXPECT_FALSE(diagram.IsEmpty());
    EXPECT_FALSE(recorder.m_ops.empty());
    EXPECT_LT(layout->GetSlotData(0)->m_root.GetChild(SECTION_DIAGRAM).m_rect.Height(), 4 * floorLines);
    // The overflow shows in the print diagnostics.
    EXPECT_FALSE(view.GetPageList().m_diags.empty());
    layout->m_pDrawText->ReleaseDCs();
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

} // namespace
