// The board view without a window: its reaction to update hints on a
// recording window with a faked pagination and page layout, the two-pass
// measuring, painting with a selection, jobs handed over from worker
// threads, View > Refresh, and the slot and section lookups.

#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// A window that records what the view asks of it.
class CRecordingWindow : public CViewWindow
{
public:
    // The counts live outside the window because the view takes ownership of the window in
    // SetWindow, and the test goes on reading them through its own object.
    struct CLog
    {
        int invalidateAll = 0;
        int scrollTo = 0;
        int focus = 0;
        long long invalidatedArea = 0;
    };
    explicit CRecordingWindow(CLog& log) : m_log(log) {}
    void Invalidate() override { ++m_log.invalidateAll; }
    void ScrollToPosition(CPoint) override { ++m_log.scrollTo; }
    void SetFocus() override { ++m_log.focus; }
    // Areas are added up, not united, so a spot repainted twice counts twice. A test that expects
    // an exact area therefore also finds overlapping requests.
    void InvalidateRect(const CRect& rect) override
    {
        m_log.invalidatedArea += static_cast<long long>(rect.Width()) * rect.Height();
    }

private:
    CLog& m_log;
};

// A view whose pagination and page layout are faked: the pages are given,
// the layout counts its passes and draws one text per page in draw passes.
class CFakeView : public CQuorvelView
{
public:
    using CQuorvelView::CQuorvelView;

    // The page list is replaced as a whole from `pages`, so a change a test makes to `pages` has
    // no effect until the next update that paginates.
    void Paginate() override
    {
        ++paginations;
        GetPageList().m_pages = pages;
    }
    void LayoutPage(CLayoutContext& layout, unsigned flags) override
    {
        CDrawText& dt = *layout.m_pDrawText;
        if (flags & LAYOUT_MEASURE) {
            ++measures;
            // Each measuring pass uses up one of the planned resizes and raises VF_RESIZED, as a
            // real layout does when the page size changes under it.
            if (resizesLeft > 0) {
                --resizesLeft;
                m_viewFlags |= VF_RESIZED;
            }
            return;
        }
        ++draws;
        if (throwInDraw)
            throw std::runtime_error("layout failed");
        dt.SetFontSpec(&GetDocument().m_fonts[3]);
        // Output has to be on here, since the selection test counts the pixels this text leaves in
        // the image.
        dt.m_bSuppressOutput = false;
        dt.MoveTo(10, 10);
        dt.DrawPlacedText(true, u"XXXXXXXX");
    }
    // The answer is the same whatever the board, so whether the view scrolls depends on the hint,
    // the flags and the current slot, not on geometry.
    bool GetCurrentBoardRect(CRect& rect) override
    {
        rect = CRect{0, 0, 100, 100};
        return true;
    }
    void ScrollRectIntoView(const CRect&, bool) override { ++scrollIntoView; }
    void NoteScrollPosition() override { ++notedScroll; }
    void InvalidateSection(int section, bool) override { sections.push_back(section); }
    void RelayoutTextBlock(CTextLayout& layout) override { relaidOut = &layout; }
    void UpdateServerItems() override { ++itemUpdates; }
    // The region is empty unless a test sets it, and then a paint takes a single draw pass.
    void BuildSelectionRegion() override { m_selectionRegion = selection; }

    std::vector<CPage> pages;
    int paginations = 0;
    int measures = 0;
    int draws = 0;
    int resizesLeft = 0;
    bool throwInDraw = false;
    int scrollIntoView = 0;
    int notedScroll = 0;
    std::vector<int> sections;
    CTextLayout* relaidOut = nullptr;
    int itemUpdates = 0;
    QRegion selection;
};

// Builds a page from its column counts and the indices of its boards. The callers keep the two in
// step: {2, 0, 0, 0} goes with two boards, {1, 0, 0, 0} with one.
CQuorvelViewTypes::CPage Page(std::array<int, 4> counts, std::vector<int> boards)
{
    CQuorvelViewTypes::CPage page;
    page.m_nColumnCounts = counts;
    page.m_boards = std::move(boards);
    return page;
}

// Holds a document and a view on a recording window, with boards 0 and 1 on the first page and
// board 2 on the second. No update has run yet, so a test that needs pages and slots calls
// OnUpdate with hint 0 first.
class ViewTest : public ::testing::Test
{
protected:
    ViewTest()
    {
        doc.OnNewDocument();
        doc.NewGame();
        doc.NewGame();
        view.SetWindow(std::make_unique<CRecordingWindow>(log));
        view.pages = {Page({2, 0, 0, 0}, {0, 1}), Page({1, 0, 0, 0}, {2})};
        doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
        // Comes last, so that what the setup itself made the view do is not counted.
        Reset();
    }

    // Clears only the counters. The pages, selection, resizesLeft, throwInDraw, relaidOut and
    // itemUpdates keep their values, so a test that reuses one of those sets it again itself.
    void Reset()
    {
        view.paginations = view.measures = view.draws = 0;
        view.scrollIntoView = view.notedScroll = 0;
        view.sections.clear();
        log = {};
    }

    // The order of these members matters. The host is in force before the document is made, and
    // the view, declared last, is destroyed first, while the document and the log its window
    // refers to still exist.
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CRecordingWindow::CLog log;
    CFakeView view{doc};
};

} // namespace

TEST_F(ViewTest, PublishesItselfAndReadsItsSettings)
{
    EXPECT_EQ(g_pView, &view);
    struct Case {
        int stored;
        int zoom;
        bool fit;
    };
    // Zero stands for fit to window, with a zoom of 100. From 10 to 1000, both ends included, the
    // stored value is taken as it is; outside that range, 5, 1001 and -40 give 100 without
    // fitting.
    for (const Case c : {Case{0, 100, true}, Case{150, 150, false}, Case{10, 10, false}, Case{1000, 1000, false},
                         Case{5, 100, false}, Case{1001, 100, false}, Case{-40, 100, false}}) {
        // Written before the view is made, because the constructor is what reads it.
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("Zoom"), c.stored);
        const CQuorvelView other(doc);
        EXPECT_EQ(other.m_nZoom, c.zoom) << c.stored;
        EXPECT_EQ((other.m_viewFlags & VF_ZOOM_FIT) != 0, c.fit) << c.stored;
    }
    // The setting outlives this test, and the views of later tests would read it.
    CProfile::DeleteValue(QStringLiteral("Settings"), QStringLiteral("Zoom"));
    // The last view made published itself and cleared the global on its way out.
    EXPECT_EQ(g_pView, nullptr);
}

// Hint 0 is 0xA000: pagination, relayout, a full repaint, and exactly one
// OLE item update, queued by the paint that follows.
TEST_F(ViewTest, HintZeroRepaginatesRelaysAndUpdatesItemsOnceAfterThePaint)
{
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(view.paginations, 1);
    EXPECT_EQ(view.measures, 1);
    EXPECT_GE(log.invalidateAll, 1);
    EXPECT_TRUE(view.m_viewFlags & VF_OLE_UPDATE);
    // The slots are those of the first page only, boards 0 and 1, while the page count covers both
    // pages.
    EXPECT_EQ(view.GetScreenLayout().GetSlotCount(), 2);
    EXPECT_EQ(view.GetScreenLayout().m_nPageCount, 2);
    EXPECT_EQ(view.m_nCurrentSlot, 0);

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const auto dc = CQVDC::ForPainter(painter, 96, 96);
        view.OnPaint(*dc, CRect{0, 0, 200, 100});
        EXPECT_EQ(view.draws, 1);
    }
    EXPECT_FALSE(view.m_viewFlags & VF_OLE_UPDATE);
    // The paint only queues the item update: nothing has run when OnPaint returns, and the event
    // loop delivers it.
    EXPECT_EQ(view.itemUpdates, 0);
    QCoreApplication::processEvents();
    // The second round would bring out an update that was queued twice or that queued another.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.itemUpdates, 1);
    // Every pass let go of the devices.
    EXPECT_EQ(view.GetScreenLayout().m_pDrawText->GetOutputDC(), nullptr);
    EXPECT_EQ(view.GetScreenLayout().m_pDrawText->GetReferenceDC(), nullptr);
}

TEST_F(ViewTest, FloatMeasuresTheChangedBoardAgainOnlyOutsideTheHandRecord)
{
    CPBNGame& game = *doc.GetGame(0);
    // Marks every commentary layout as laid out, so that a zero found afterwards can only come
    // from the update under test.
    auto prime = [&] {
        for (CTextLayout& layout : game.CommentaryLayouts())
            layout.m_nLaidOut = 1;
    };
    struct Case {
        bool floating;
        int style;
        unsigned hint;
        bool remeasured;
    };
    // With floating on, hints 0x2 and 0x20 discard the layout and 0x1 does not. With floating off,
    // or with layout kind 18, even 0x2 leaves it alone.
    for (const Case c : {Case{true, 1, 0x2, true}, Case{true, 1, 0x20, true}, Case{true, 1, 0x1, false},
                         Case{false, 1, 0x2, false}, Case{true, 18, 0x2, false}}) {
        doc.m_dwOptions = c.floating ? (doc.m_dwOptions | QVO_FLOAT) : (doc.m_dwOptions & ~QVO_FLOAT);
        doc.m_nLayoutKind = c.style;
        // A full update settles the view under the new options first. Priming and resetting follow
        // it, so that the checks see only what the hint does.
        view.OnUpdate(nullptr, 0, 0);
        prime();
        Reset();
        view.OnUpdate(nullptr, c.hint, 0);
        EXPECT_EQ(game.CommentaryLayouts()[2].m_nLaidOut == 0, c.remeasured) << c.hint << " " << c.style;
        // A float remeasure repaints everything.
        EXPECT_EQ(log.invalidateAll > 0, c.remeasured) << c.hint << " " << c.style;
    }
}

TEST_F(ViewTest, CurrentBoardChangeScrollsUnlessFullScreenOrOffThePage)
{
    view.OnUpdate(nullptr, 0, 0);
    Reset();
    view.OnUpdate(nullptr, 0x10000, 0);
    EXPECT_EQ(view.scrollIntoView, 1);
    EXPECT_EQ(log.invalidateAll, 0);

    // 0x80000 keeps the scroll position.
    Reset();
    // 0x90000 is 0x10000 together with 0x80000: the same board change as above, with scrolling
    // held back.
    view.OnUpdate(nullptr, 0x90000, 0);
    EXPECT_EQ(view.scrollIntoView, 0);

    // 0x20000 scrolls to the top.
    Reset();
    view.OnUpdate(nullptr, 0x20000, 0);
    EXPECT_EQ(log.scrollTo, 1);
    EXPECT_EQ(view.notedScroll, 1);

    // Full screen: a full repaint, no scrolling.
    Reset();
    view.m_viewFlags |= VF_FULL_SCREEN;
    // 0x30000 joins 0x10000 and 0x20000, so both kinds of scrolling are asked for at once and
    // neither may happen.
    view.OnUpdate(nullptr, 0x30000, 0);
    EXPECT_GE(log.invalidateAll, 1);
    EXPECT_EQ(view.scrollIntoView + log.scrollTo, 0);
    view.m_viewFlags &= ~VF_FULL_SCREEN;

    // A current board on no page: slot -1, scrolling left alone.
    view.pages = {Page({1, 0, 0, 0}, {1})};
    // The current board is still 0 but the only page now holds board 1. This update takes the new
    // page in before the counters are cleared.
    view.OnUpdate(nullptr, 0x1000, 0);
    Reset();
    view.OnUpdate(nullptr, 0x10000, 0);
    view.OnUpdate(nullptr, 0x20000, 0);
    EXPECT_EQ(view.m_nCurrentSlot, -1);
    EXPECT_EQ(view.GetBoardData(), nullptr);
    EXPECT_EQ(view.scrollIntoView + log.scrollTo + view.notedScroll, 0);
}

TEST_F(ViewTest, NextToPlayCountRepaintsTheDiagramWhenItsSignChanges)
{
    view.OnUpdate(nullptr, 0, 0);
    struct Step {
        int add;
        bool diagram;
    };
    // The count runs 0, 1, 3, 2, 0, -1. The diagram is repainted on the way from 0 to 1 and from 2
    // to 0, but not from 0 to -1: what matters is whether the count is above zero.
    for (const Step s : {Step{1, true}, Step{2, false}, Step{-1, false}, Step{-2, true}, Step{-1, false}}) {
        Reset();
        view.OnUpdate(nullptr, 0x200, s.add);
        const bool diagram = std::find(view.sections.begin(), view.sections.end(), 2) != view.sections.end();
        EXPECT_EQ(diagram, s.diagram) << s.add << " -> " << view.m_nNextToPlay;
    }
    EXPECT_EQ(view.m_nNextToPlay, -1);
}

TEST_F(ViewTest, TextRelayoutHint)
{
    view.OnUpdate(nullptr, 0, 0);
    CTextLayout& layout = doc.GetGame(0)->CommentaryLayouts()[3];
    Reset();
    // The hint's last argument carries the address of the layout as an integer, so the layout must
    // still exist when the update runs.
    view.OnUpdate(nullptr, 0x40, reinterpret_cast<std::intptr_t>(&layout));
    EXPECT_EQ(view.relaidOut, &layout);
    EXPECT_EQ(log.invalidateAll, 0);

    // Without a layout it is a full update.
    view.relaidOut = nullptr;
    Reset();
    view.OnUpdate(nullptr, 0x40, 0);
    EXPECT_EQ(view.relaidOut, nullptr);
    EXPECT_EQ(view.paginations, 1);
    EXPECT_GE(log.invalidateAll, 1);
    EXPECT_TRUE(view.m_viewFlags & VF_OLE_UPDATE);
}

TEST_F(ViewTest, AResizeDuringMeasuringGivesExactlyOneMorePass)
{
    // With five resizes planned the second pass resizes as well, yet no third pass follows. The
    // limit keeps a layout that never settles from looping.
    for (int resizes : {0, 1, 5}) {
        view.resizesLeft = resizes;
        view.measures = 0;
        view.RecalcLayout();
        EXPECT_EQ(view.measures, resizes == 0 ? 1 : 2) << resizes;
        EXPECT_FALSE(view.m_viewFlags & VF_LAYOUT_VALID);
    }
}

// The remembered selection is made to fit the board as it is: positions
// clamped, a note or heading seat that is gone names no item.
TEST_F(ViewTest, RememberedSelectionFitsTheBoard)
{
    CPBNGame& game = *doc.GetGame(0);
    // "Club" has four characters, so the anchor at 2 stays and the caret at 99 is brought back to
    // 4.
    game.SetTag(TAG_EVENT, QStringLiteral("Club"));
    CTextSelection selection;
    selection.m_nSection = SECTION_EVENT;
    selection.m_nAnchor = 2;
    selection.m_nCaret = 99;
    doc.m_selection = selection;
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(doc.m_selection.m_nAnchor, 2);
    EXPECT_EQ(doc.m_selection.m_nCaret, 4);

    selection = CTextSelection{};
    selection.m_nSection = SECTION_AUCTION;
    selection.m_nNote = 3;
    selection.m_nCaret = 7;
    doc.m_selection = selection;
    view.OnUpdate(nullptr, 0, 0);
    // The board has no note 3, so the note index falls back to -1, and the caret at 7 goes to 0
    // with it.
    EXPECT_EQ(doc.m_selection.m_nNote, -1);
    EXPECT_EQ(doc.m_selection.m_nCaret, 0);

    // The note is taken out again so that the heading seat alone is put to the test.
    selection.m_nNote = -1;
    selection.m_nHeadingSeat = 9;
    doc.m_selection = selection;
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_EQ(doc.m_selection.m_nHeadingSeat, -1);
}

// With a selection the page is drawn twice: outside the selection as it is,
// inside it in the highlight colours.
TEST_F(ViewTest, PaintWithASelectionDrawsTheTextTwiceInHighlightColoursInside)
{
    doc.m_fonts[3].Set(QStringLiteral("Arial"), 20, 700, 0);
    view.OnUpdate(nullptr, 0, 0);
    // The region is given as x, y, width and height, so it covers x from 60 to 259. The text
    // starts at x 10 and runs across its left edge, which leaves glyphs on both sides.
    view.selection = QRegion(60, 0, 200, 100);
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const auto dc = CQVDC::ForPainter(painter, 96, 96);
        view.draws = 0;
        view.OnPaint(*dc, CRect{0, 0, 300, 60});
    }
    EXPECT_EQ(view.draws, 2);
    const QPalette palette = QGuiApplication::palette();
    const QRgb highlight = palette.color(QPalette::Highlight).rgb();
    const QRgb highlightText = palette.color(QPalette::HighlightedText).rgb();
    int blackOutside = 0;
    int highlightOutside = 0;
    int highlightInside = 0;
    int textInside = 0;
    int blackInside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool inside = x >= 60;
            if (inside) {
                highlightInside += p == highlight;
                textInside += p == highlightText;
                // Dark pixels inside count as wrong only when the highlighted text colour is
                // light. Under a palette with dark highlighted text they would be correct.
                blackInside += qGray(p) < 40 && qGray(highlightText) > 128;
            } else {
                blackOutside += qGray(p) < 40;
                highlightOutside += p == highlight;
            }
        }
    }
    EXPECT_GT(blackOutside, 20);
    EXPECT_EQ(highlightOutside, 0);
    // The region covers 200 by 60 pixels of the image, 12,000 in all, so the limit leaves ample
    // room for the glyphs.
    EXPECT_GT(highlightInside, 1000);
    EXPECT_GT(textInside, 20);
    EXPECT_EQ(blackInside, 0);
}

TEST_F(ViewTest, AFailedPaintStillLetsGoOfTheDevices)
{
    view.OnUpdate(nullptr, 0, 0);
    view.throwInDraw = true;
    QImage image(100, 50, QImage::Format_RGB32);
    QPainter painter(&image);
    const auto dc = CQVDC::ForPainter(painter, 96, 96);
    EXPECT_THROW(view.OnPaint(*dc, CRect{0, 0, 100, 50}), std::runtime_error);
    // The device context ends with this test's scope while the layout stays in the view, so a
    // pointer kept after the exception would dangle.
    EXPECT_EQ(view.GetScreenLayout().m_pDrawText->GetOutputDC(), nullptr);
    EXPECT_EQ(view.GetScreenLayout().m_pDrawText->GetReferenceDC(), nullptr);
}

namespace {

struct CJobLog
{
    std::atomic<int> delivered{0};
    std::atomic<int> freed{0};
    // Not atomic: it is written before `delivered` is raised, so whoever sees the new count also
    // sees the thread.
    std::thread::id deliveredOn;
};

class CTestJob : public CViewJobResult
{
public:
    explicit CTestJob(CJobLog& log) : m_log(log) {}
    // Counting in the destructor covers delivered and dropped jobs alike, and shows a job that
    // leaked.
    ~CTestJob() override { ++m_log.freed; }
    void Deliver(CQuorvelView&) override
    {
        m_log.deliveredOn = std::this_thread::get_id();
        ++m_log.delivered;
    }

private:
    CJobLog& m_log;
};

} // namespace

// A finished job from a worker thread reaches the view on this thread; a
// kind the view does not know and a job for a view that is gone are freed.
TEST(ViewJobs, WorkerResultsAreDeliveredOnTheUserInterfaceThreadOrFreed)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CQuorvelDoc doc;
    CJobLog log;
    // On the heap, so that the test can destroy the view while a job is still waiting.
    auto view = std::make_unique<CQuorvelView>(doc);
    std::thread worker([&] {
        CQuorvelView::PostAppDdaResult(1, std::make_unique<CTestJob>(log));
        CQuorvelView::PostAppDdaResult(0, std::make_unique<CTestJob>(log));
        // Kinds 0 and 1 are delivered and 7 is not, which gives two deliveries but three jobs
        // freed.
        CQuorvelView::PostAppDdaResult(7, std::make_unique<CTestJob>(log));
    });
    worker.join();
    // All three jobs are posted once the worker has been joined, and still none is delivered until
    // this thread processes its events.
    EXPECT_EQ(log.delivered.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.delivered.load(), 2);
    EXPECT_EQ(log.freed.load(), 3);
    EXPECT_EQ(log.deliveredOn, std::this_thread::get_id());

    std::thread late([&] { CQuorvelView::PostAppDdaResult(1, std::make_unique<CTestJob>(log)); });
    late.join();
    // The job was posted while the view existed and is still queued when the view goes. It must be
    // freed without a delivery: freed rises to 4, delivered stays at 2.
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.delivered.load(), 2);
    EXPECT_EQ(log.freed.load(), 4);
}

TEST_F(ViewTest, RefreshFreesFacesClearsStatisticsAndUpdatesEverything)
{
    view.OnUpdate(nullptr, 0, 0);
    {
        // Faces made by a layout land in the cache.
        QImage image(100, 50, QImage::Format_RGB32);
        QPainter painter(&image);
        const auto dc = CQVDC::ForPainter(painter, 96, 96);
        view.OnPaint(*dc, CRect{0, 0, 100, 50});
    }
    QCoreApplication::processEvents();
    // Without a filled cache the zero expected after the refresh would prove nothing.
    ASSERT_GT(CDrawText::GetFontFaceCacheSize(), 0);
    // Sets the two bits of 0x2010, which the refresh has to clear, and beside them DF_HIDE_PLAYED,
    // which it has to keep.
    doc.m_dwDocFlags |= 0x2010 | DF_HIDE_PLAYED;
    doc.GetGame(0)->m_measured[0].m_bValid = 1;
    Reset();
    view.OnViewRefresh();
    EXPECT_EQ(CDrawText::GetFontFaceCacheSize(), 0);
    EXPECT_EQ(doc.m_dwDocFlags & 0x2010, 0u);
    EXPECT_TRUE(doc.m_dwDocFlags & DF_HIDE_PLAYED);
    EXPECT_EQ(doc.GetGame(0)->m_measured[0].m_bValid, 0);
    EXPECT_EQ(view.paginations, 1);
    EXPECT_GE(log.invalidateAll, 1);
    EXPECT_TRUE(view.m_viewFlags & VF_OLE_UPDATE);
}

TEST_F(ViewTest, LookupsCheckBothEnds)
{
    view.OnUpdate(nullptr, 0, 0);
    EXPECT_NE(view.GetBoardData(0), nullptr);
    EXPECT_NE(view.GetBoardData(1), nullptr);
    EXPECT_EQ(view.GetBoardData(2), nullptr);
    EXPECT_EQ(view.GetBoardData(-1), nullptr);
    // Comparing addresses shows that the lookup gives the object in the slot's own tree. 8 is the
    // last valid section and 9 already throws.
    EXPECT_EQ(&view.GetSectionObject(8, nullptr, 1), &view.GetBoardData(1)->m_root.GetChild(8));
    EXPECT_THROW(view.GetSectionObject(9, nullptr, 0), CInvalidArgException);
    EXPECT_THROW(view.GetSectionObject(-1, nullptr, 0), CInvalidArgException);
    EXPECT_THROW(view.GetSectionObject(0, nullptr, 2), CInvalidArgException);
    EXPECT_THROW(view.GetSectionObject(0, nullptr, -1), CInvalidArgException);
    EXPECT_EQ(view.FindPageSlot(doc.GetGame(1)), 1);
    // Board 2 is on the second page, so it has no slot on the page shown.
    EXPECT_EQ(view.FindPageSlot(doc.GetGame(2)), -1);
    EXPECT_EQ(view.FindPageSlot(nullptr), -1);
    EXPECT_THROW(view.GetGlyphs(6), CInvalidArgException);
    EXPECT_THROW(view.GetRankString(15), CInvalidArgException);
}

// Moving an object on the screen repaints where it was and where it goes,
// not where it stays; a measuring pass repaints nothing.
TEST_F(ViewTest, InvalidateObjectRepaintsTheSymmetricDifference)
{
    view.OnUpdate(nullptr, 0, 0);
    CLayoutContext& layout = view.GetScreenLayout();
    CBVObject object;
    object.m_rect = CRect{0, 0, 20, 20};
    object.m_dwFlags = 0;
    view.InvalidateObject(layout, object, CRect{10, 10, 30, 30});
    // Each rectangle covers 400 and they share 100, so 300 is left on either side, 600 together.
    // Repainting both in full would give 800.
    EXPECT_EQ(log.invalidatedArea, 600);
    EXPECT_EQ(object.m_rect, (CRect{10, 10, 30, 30}));
    EXPECT_EQ(object.m_rcAlt, object.m_rect);
    EXPECT_EQ(object.m_dwFlags, 0x53u);

    log = {};
    // Suppressed output is how a measuring pass looks to the view. The object still takes its new
    // rectangle; only the repaint is left out.
    layout.m_pDrawText->m_bSuppressOutput = true;
    view.InvalidateObject(layout, object, CRect{40, 40, 50, 50});
    EXPECT_EQ(log.invalidatedArea, 0);
    EXPECT_EQ(object.m_rect, (CRect{40, 40, 50, 50}));
    layout.m_pDrawText->m_bSuppressOutput = false;
}

// Without a window the client area is one page at 100 % on a 96 dpi screen.
TEST(ViewWindow, WithoutAWindowTheClientIsOnePage)
{
    CDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CViewWindow window;
    // 8.5 by 11 inches at 96 dots per inch give 816 by 1056.
    EXPECT_EQ(window.GetClientRect(), (CRect{0, 0, 816, 1056}));    // letter, portrait
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.GetDC(), nullptr);
    host.SetLandscape(true);
    // The same window gives the turned size, so the page is asked of the host at each call and not
    // kept from construction.
    EXPECT_EQ(window.GetClientRect(), (CRect{0, 0, 1056, 816}));
}
