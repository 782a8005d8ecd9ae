// Page furniture: the footer fields' %-codes on a fixed clock, fitting a
// font to a width down to its floor size, the page header and footer around
// the content with their print diagnostics, and the hand-record page's title
// box, statistics box and last-page text for every board count, drawn on the
// recording backend.

#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/PageFooter.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Each hand holds one suit of AKQJ and three suits of spot cards, so all four are 4-3-3-3 with ten
// high-card points. The statistics test depends on this: it expects "10.00" four times and a
// balanced count equal to the number of boards. Changing the deal breaks those figures.
constexpr const char* kDeal = "N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765";

// The strict comparisons make rectangles that share just an edge count as separate: one with right
// 100 and one with left 100 do not intersect, so boxes may touch in the layout checks.
bool Intersects(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A page laid out on the recording backend: its layout and what it drew.
struct CRecordedPage
{
    // Owned by the record, so a test can read the rectangles after the device used for drawing is
    // gone.
    std::unique_ptr<CLayoutContext> layout;
    std::vector<CRecordingBackend::COp> ops;

    // The text runs whose characters contain a text.
    std::vector<const CRecordingBackend::COp*> Find(const QString& text) const
    {
        // The result points into ops, in drawing order, so it stays valid only while this record
        // lives and ops is unchanged.
        std::vector<const CRecordingBackend::COp*> found;
        for (const auto& op : ops) {
            // This is a substring match on a single run: searching for "10" also returns "10.00".
            // A caller that needs the exact text has to compare m_strText again.
            if (op.m_kind == CRecordingBackend::COp::Text && op.m_strText.contains(text))
                found.push_back(&op);
        }
        return found;
    }
    // Every glyph of the runs holding a text lies in a rectangle (its baseline
    // point just above, where the glyph's body is).
    bool AllInside(const QString& text, const CRect& rect) const
    {
        // A text that was never drawn gives false, so a missing text fails the check instead of
        // passing for want of glyphs.
        const auto found = Find(text);
        return !found.empty() && std::all_of(found.begin(), found.end(), [&rect](const CRecordingBackend::COp* op) {
            // One point per glyph is tested, not its outline. Moving up by one pixel keeps a
            // baseline that lies exactly on the rectangle's bottom edge from counting as outside.
            return std::all_of(op->m_positions.begin(), op->m_positions.end(),
                               [&rect](CPoint p) { return rect.Contains(CPoint{p.x, p.y - 1}); });
        });
    }
};

// Lays out one page of an already paginated view and returns what was drawn. Paginate must have
// run first, since the page is taken from the view's page list and at() throws for an index
// outside it.
CRecordedPage RecordPage(CQuorvelView& view, int pageIndex, int kind, int dpi, unsigned flags = 0)
{
    auto backend = std::make_unique<CRecordingBackend>(dpi, dpi);
    // The raw pointer is taken before the move, because the device context owns the backend
    // afterwards. It is valid until dc goes out of scope at the end of this function.
    CRecordingBackend* recorder = backend.get();
    CQVDC dc(std::move(backend));
    CRecordedPage page;
    page.layout = std::make_unique<CLayoutContext>();
    page.layout->SetPage(&view.GetPageList().m_pages.at(static_cast<std::size_t>(pageIndex)));
    page.layout->m_nPage = pageIndex;
    // The context needs its page and page index before this call, and the page can be laid out
    // only once the device and render kind are bound here.
    view.PrepareLayout(page.layout.get(), &dc, kind);
    view.LayoutPage(*page.layout, flags);
    // The layout is returned and outlives the local dc, so its text drawer has to let go of the
    // device before dc is destroyed.
    page.layout->m_pDrawText->ReleaseDCs();
    // Copied while the backend still exists; the recorder dies with dc on return.
    page.ops = recorder->m_ops;
    return page;
}

// Counts over the view's full diagnostics list, not one page or one run, so earlier entries are
// included unless a test clears m_diags. The tests below use kind 1 for the page header, 2 for the
// last-page text and 3 for the footer.
int CountDiags(CQuorvelView& view, int kind)
{
    const auto& diags = view.GetPageList().m_diags;
    return static_cast<int>(std::count_if(diags.begin(), diags.end(),
                                          [kind](const CQuorvelViewTypes::CPrintDiag& d) { return d.m_nKind == kind; }));
}

// Application services with a fixed clock.
class CFixedClock : public CAppServices
{
public:
    // Noon on a fixed day makes the date code expand to the same text on every run.
    QDateTime GetCurrentDateTime() override { return QDateTime(QDate(2026, 3, 1), QTime(12, 0)); }
};

// Each test gets a fresh document and view on top of a host, clock and engines that are installed
// for the lifetime of the fixture.
class FurnitureTest : public ::testing::Test
{
protected:
    // Footer part (kind 0, position 1) expanded on a page of a count.
    QString Expand(const QString& footer, int pageIndex = 1, int pageCount = 5, bool withLayout = true)
    {
        // The text stays in the document after the call; the next Expand overwrites the same part.
        doc.m_pageFooter.SetText(0, 1, footer);
        CLayoutContext layout;
        // Page indexes count from zero, so the default index 1 expands to page 2.
        layout.m_nPage = pageIndex;
        layout.m_nPageCount = pageCount;
        QString result;
        view.ExpandFooterField(result, withLayout ? &layout : nullptr, 0, 1);
        return result;
    }

    // An empty event leaves the Event tag unset, which differs from the "#" value used by the
    // header test.
    CPBNGame& AddBoard(const QString& board, const QString& event = QString())
    {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, board, true);
        if (!event.isEmpty())
            game->SetTagValue(TAG_EVENT, event, true);
        game->SetTagValue(TAG_DEAL, QString::fromLatin1(kDeal), true);
        return *game;
    }
    // Numbers run from 1 and the boards are added to what the document already holds, so tests
    // clear the contents first when they count pages.
    void AddBoards(int count)
    {
        for (int i = 1; i <= count; ++i)
            AddBoard(QString::number(i));
    }

    // Declaration order matters here: members are built from the top down and destroyed in
    // reverse. Each scoped object comes after the object it refers to, and the document and view
    // come last, so the services are in place for as long as those two live.
    CViewDocumentHost host;
    ScopedDocumentHost scope{host};
    CFixedClock clock;
    ScopedAppServices scopedClock{clock};
    CEngines engines;
    ScopedEngineServices enginesScope{engines};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

} // namespace

TEST_F(FurnitureTest, FooterCodes)
{
    doc.m_titles.m_strEvent = QStringLiteral("Spring Pairs");
    doc.m_titles.m_strSite = QStringLiteral("Oxford");
    doc.m_titles.m_strSetId = QStringLiteral("QV0042");
    doc.m_strTitleBoxText = QStringLiteral("Heat 2");
    struct Case {
        const char* footer;
        const char* expanded;
    };
    // A doubled percent sign gives one, a lone one at the end stays, and an unknown code loses its
    // percent sign but keeps its character. So "%%%" is a pair plus a lone sign, giving "%%", and
    // "%x%-%" becomes "x", "-" and the final "%".
    const Case cases[] = {
        {"Page %n of %N", "Page 2 of 5"},
        {"100%% sure", "100% sure"},
        {"50%", "50%"},
        {"%", "%"},
        {"%%%", "%%"},
        {"%e at %s, set %i: %t", "Spring Pairs at Oxford, set QV0042: Heat 2"},
        {"%x%-%", "x-%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(QString::fromLatin1(c.footer)), QString::fromLatin1(c.expanded)) << c.footer;
    // Without a layout it is page 1 of 1.
    EXPECT_EQ(Expand(QStringLiteral("%n/%N"), 3, 9, false), QStringLiteral("1/1"));
}

TEST_F(FurnitureTest, FooterDateFromTheTitlesOrTheClock)
{
    // No title date: the host's clock.
    EXPECT_EQ(Expand(QStringLiteral("%D")), QStringLiteral("Sunday, March 1, 2026"));
    // A title date wins.
    doc.m_titles.m_tDate = QDateTime(QDate(2025, 12, 24), QTime(0, 0)).toSecsSinceEpoch();
    // The seconds were taken at local midnight, so the expected day comes out only if the
    // expansion converts back in the same time zone; a zone further west would show December 23.
    // The brackets show that text around the code is kept.
    EXPECT_EQ(Expand(QStringLiteral("[%D]")), QStringLiteral("[Wednesday, December 24, 2025]"));
}

TEST_F(FurnitureTest, FooterPathsAreEscapedMarkup)
{
    // Unsaved: an empty folder and file name, no "/" added.
    EXPECT_EQ(Expand(QStringLiteral("<%P><%f>")), QStringLiteral("<><>"));
    // The footer text is markup, where a bare "<" could begin a tag. The folder and file name
    // therefore carry a backslash before "<" and before quotes; each doubled backslash in the
    // expected literals is a single character.
    doc.SetPathName(QStringLiteral("/data/a<b/Hand \"record\".pbn"));
    EXPECT_EQ(Expand(QStringLiteral("%P")), QStringLiteral("/data/a\\<b/"));
    EXPECT_EQ(Expand(QStringLiteral("%f")), QStringLiteral("Hand \\\"record\\\".pbn"));
    // For a file in the root folder the folder part is already "/", so a second slash must not be
    // added: the result is "/deal.pbn", not "//deal.pbn".
    doc.SetPathName(QStringLiteral("/deal.pbn"));
    EXPECT_EQ(Expand(QStringLiteral("%P%f")), QStringLiteral("/deal.pbn"));
}

TEST_F(FurnitureTest, FitFontToWidthStopsAtTheFloor)
{
    CDrawText dc;
    dc.SetOutputDC(CQVDC::ForMeasuring(600, 600).release(), true);
    dc.SetReferenceDC(CQVDC::ForMeasuring(600, 600));
    CFontSpec font = doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
    // Sizes are in tenths of a point, and the expectations below scale and divide this one, so a
    // zero size would make them meaningless.
    ASSERT_GT(font.GetSize(), 0);
    const QString text = QStringLiteral("Printed using Quorvel (https://www.example.org)");
    // The unscaled width in device pixels is the yardstick: the test derives its roomy and tight
    // widths from it instead of fixing pixel counts that depend on the font.
    const int full = CQuorvelView::MeasureTextAtSize(dc, font, text, font.GetSize());
    ASSERT_GT(full, 0);

    // Room to spare: the starting size, scaled.
    CFontSpec roomy = font;
    // With room to spare the scaled size is rounded to whole points: a size of 120 times 0.8 is
    // 96, or 9.6 points, which rounds to 10 and gives 100.
    EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, roomy, text, full * 4, 0.8), static_cast<int>(std::lround(font.GetSize() * 0.8 / 10.0)) * 10);

    // Half the width: the largest tenth that fits, the font at the whole
    // points at or below it.
    for (const double scale : {1.0, 1.6}) {
        // FitFontToWidth changes the font it is given, so each case works on its own copy and the
        // original stays the reference for measuring.
        CFontSpec fitted = font;
        const int tenths = CQuorvelView::FitFontToWidth(dc, fitted, text, full / 2, scale);
        EXPECT_LE(CQuorvelView::MeasureTextAtSize(dc, font, text, tenths), full / 2);
        // One tenth more must already be too wide, which proves the result is the largest fitting
        // size and not just a fitting one.
        EXPECT_GT(CQuorvelView::MeasureTextAtSize(dc, font, text, tenths + 1), full / 2);
        EXPECT_LT(tenths, font.GetSize());
        // The returned size keeps its tenths while the font drops them: a result of 57 leaves the
        // font at 50.
        EXPECT_EQ(fitted.GetSize(), tenths / 10 * 10);
    }

    // Nothing fits: the floor, never zero or less; bad scales count as 1.
    for (const int width : {0, -5, 1}) {
        // The floor is returned even though the text is still too wide there, so a caller cannot
        // take the result as proof that the text fits.
        CFontSpec tiny = font;
        EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, tiny, text, width, 1.0), CQuorvelView::FIT_FONT_FLOOR);
        EXPECT_EQ(tiny.GetSize(), CQuorvelView::FIT_FONT_FLOOR);
    }
    // NaN is listed apart from zero and negative values because it fails every ordered comparison,
    // so a test for scale <= 0 alone would let it through.
    for (const double scale : {0.0, -2.0, std::nan("")}) {
        CFontSpec odd = font;
        EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, odd, text, full * 4, scale), font.GetSize() / 10 * 10);
    }
    // An empty text fits at once.
    CFontSpec empty = font;
    // Width 0 gives the floor for a real text but the full size here, since an empty text has no
    // width to exceed it.
    EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, empty, QString(), 0, 1.0), font.GetSize() / 10 * 10);
}

TEST_F(FurnitureTest, FooterKindByPage)
{
    struct Case {
        std::uint32_t flags;
        int pageIndex;
        int kind;
    };
    // Page indexes start at zero, so index 1 is the second, even page. Odd pages have no kind of
    // their own and use KIND_ALL, and on index 0 the first-page flag wins when both flags are set.
    const Case cases[] = {
        {0, 0, CPageFooterData::KIND_ALL},
        {0, 3, CPageFooterData::KIND_ALL},
        {CPageFooterData::PFF_FIRST_PAGE, 0, CPageFooterData::KIND_FIRST},
        {CPageFooterData::PFF_FIRST_PAGE, 1, CPageFooterData::KIND_ALL},
        {CPageFooterData::PFF_ODD_EVEN, 0, CPageFooterData::KIND_ALL},
        {CPageFooterData::PFF_ODD_EVEN, 1, CPageFooterData::KIND_EVEN},
        {CPageFooterData::PFF_ODD_EVEN, 2, CPageFooterData::KIND_ALL},
        {CPageFooterData::PFF_ODD_EVEN | CPageFooterData::PFF_FIRST_PAGE, 0, CPageFooterData::KIND_FIRST},
        {CPageFooterData::PFF_ODD_EVEN | CPageFooterData::PFF_FIRST_PAGE, 1, CPageFooterData::KIND_EVEN},
    };
    for (const Case& c : cases) {
        // The flags are assigned, not added, so nothing carries over from the case before.
        doc.m_pageFooter.m_dwFlags = c.flags;
        CLayoutContext layout;
        layout.m_nPage = c.pageIndex;
        EXPECT_EQ(view.GetFooterKind(layout), c.kind) << c.flags << " page " << c.pageIndex;
    }
}

TEST_F(FurnitureTest, PageHeaderShowsTheLastEventUpToThePagesFirstBoard)
{
    doc.OnNewDocument();
    // Clearing after the reset leaves the boards added below as the only ones, which the page
    // count and the indexes given to GetGame rely on.
    doc.DeleteContents();
    AddBoard(QStringLiteral("1"), QStringLiteral("Monday Pairs"));
    // In PBN a "#" value repeats the tag's value from the previous game, so boards 2 and 3 also
    // belong to "Monday Pairs" without naming it.
    AddBoard(QStringLiteral("2"), QStringLiteral("#"));
    AddBoard(QStringLiteral("3"), QStringLiteral("#"));
    // This layout puts one board on a page, so page index and board index agree: three boards,
    // three pages.
    doc.m_nLayoutKind = 1;
    doc.m_dwOptions |= QVO_PAGEHEADER;
    view.Paginate();
    ASSERT_EQ(view.GetPageList().m_pages.size(), 3u);

    // Page 2 starts with a "#" board: the header still names the event,
    // above the content, and the board draws no Event line of its own.
    const CRecordedPage page = RecordPage(view, 1, CDrawText::RENDER_PRINTER, 600);
    const CLayoutContext& layout = *page.layout;
    const CRect header = layout.m_pageHeader.m_rect;
    ASSERT_FALSE(header.IsEmpty());
    // Device y grows downwards, so the header lies above the content when its bottom is no greater
    // than the content's top.
    EXPECT_LE(header.bottom, layout.m_rcContentDevice.top);
    EXPECT_EQ(page.Find(QStringLiteral("Monday Pairs")).size(), 1u);
    EXPECT_TRUE(page.AllInside(QStringLiteral("Monday Pairs"), header));
    // The header is tied to the game that names the event, board 1, although the page shows board
    // 2.
    EXPECT_EQ(layout.m_pageHeaderLayout.m_pGame, doc.GetGame(0));
    EXPECT_EQ(CountDiags(view, 1), 0);

    // The screen page of board 1 shows its Event in the header: that is
    // where the board's Event is edited; other boards keep their own.
    doc.m_nCurGame = 0;
    // The current game is held as both an index and a pointer; the two are set together so that
    // they agree before the view updates.
    doc.m_pCurGame = doc.GetGame(0);
    view.OnUpdate(nullptr, 0, 0);
    view.RecalcLayout();
    EXPECT_EQ(doc.GetGame(0)->GetActiveLayout(), &view.GetScreenLayout().m_pageHeaderLayout);
    EXPECT_EQ(doc.GetGame(2)->GetActiveLayout(), &doc.GetGame(2)->EventLayout());

    // Without the option: no header, the event is the board's own line.
    doc.m_dwOptions &= ~QVO_PAGEHEADER;
    // The page list is not rebuilt after the option changes; laying the page out again is enough
    // to drop the header.
    const CRecordedPage plain = RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
    EXPECT_TRUE(plain.layout->m_pageHeader.m_rect.IsEmpty());
    ASSERT_EQ(plain.Find(QStringLiteral("Monday Pairs")).size(), 1u);
    EXPECT_GE(plain.Find(QStringLiteral("Monday Pairs"))[0]->m_positions[0].y, plain.layout->m_rcContentDevice.top);
    // With no header to hold it, the event's active layout must be the board's own line again and
    // not the header layout seen above.
    EXPECT_EQ(doc.GetGame(0)->GetActiveLayout(), &doc.GetGame(0)->EventLayout());
}

TEST_F(FurnitureTest, FooterFieldsSitBelowTheContentAligned)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    AddBoards(3);
    doc.m_nLayoutKind = 1;
    // Positions 0, 1 and 2 are the left, centre and right fields of the footer.
    doc.m_pageFooter.SetText(0, 0, QStringLiteral("Left side"));
    doc.m_pageFooter.SetText(0, 1, QStringLiteral("Page %n of %N"));
    doc.m_pageFooter.SetText(0, 2, QStringLiteral("Right side"));
    view.Paginate();
    for (const int kind : {CDrawText::RENDER_PRINTER, CDrawText::RENDER_SCREEN}) {
        SCOPED_TRACE(kind);
        const CRecordedPage page = RecordPage(view, 1, kind, kind == CDrawText::RENDER_SCREEN ? 96 : 600);
        const CRect content = page.layout->m_rcContentDevice;
        const CRect footer = page.layout->m_pageFooter.m_rect;
        ASSERT_FALSE(footer.IsEmpty());
        EXPECT_GE(footer.top, content.bottom);
        const auto left = page.Find(QStringLiteral("Left side"));
        // RecordPage sets the page index but no page count, so the "3" has to come from the view's
        // own pagination.
        const auto centre = page.Find(QStringLiteral("Page 2 of 3"));
        const auto right = page.Find(QStringLiteral("Right side"));
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(centre.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        for (const QString& text : {QStringLiteral("Left side"), QStringLiteral("Page 2 of 3"), QStringLiteral("Right side")})
            EXPECT_TRUE(page.AllInside(text, footer)) << text.toStdString();
        // The allowance follows the resolution: 2 pixels at 96 dpi is about a fiftieth of an inch,
        // 6 pixels at 600 dpi a hundredth.
        const int tolerance = kind == CDrawText::RENDER_SCREEN ? 2 : 6;
        EXPECT_NEAR(left[0]->m_positions.front().x, content.left, tolerance);
        EXPECT_NEAR(footer.right, content.right, tolerance);
        // The centre field's middle glyph sits near the content's middle.
        const auto& glyphs = centre[0]->m_positions;
        // Letters differ in width, so the middle glyph is only roughly at the middle of the text;
        // a fortieth of the content width is allowed for that.
        EXPECT_NEAR(glyphs[glyphs.size() / 2].x, (content.left + content.right) / 2, content.Width() / 40);
    }
}

TEST_F(FurnitureTest, ClippedHeaderFooterAndLastPageTextAreReportedOncePerPage)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    AddBoard(QStringLiteral("1"), QStringLiteral("Club night"));
    doc.m_nLayoutKind = 1;
    doc.m_dwOptions |= QVO_PAGEHEADER;
    doc.m_nEventSpacing = 200;      // more than the top margin
    QString tall;
    // The doubled backslash puts the two characters "\n" into the text, the markup's line break
    // and not a newline character. Twenty such lines are too tall for the footer area.
    for (int i = 0; i < 20; ++i)
        tall += QStringLiteral("line\\n");
    doc.m_pageFooter.SetText(0, 0, tall);
    view.Paginate();

    // Measuring and the screen report nothing; printing reports each once.
    RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600, CQuorvelView::LAYOUT_MEASURE);
    RecordPage(view, 0, CDrawText::RENDER_SCREEN, 96);
    // Checked before any real printing, since the list keeps what it has and a later count could
    // not tell which pass added an entry.
    EXPECT_EQ(CountDiags(view, 1) + CountDiags(view, 3), 0);
    // The second run prints the same page again and must add nothing, so the counts below stay at
    // 1.
    for (int run = 0; run < 2; ++run)
        RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
    EXPECT_EQ(CountDiags(view, 1), 1);
    EXPECT_EQ(CountDiags(view, 3), 1);
    EXPECT_EQ(view.GetPageList().m_diags.front().m_nKey, 0);

    // Seventeen boards on the last hand-record page leave no room for its text.
    doc.DeleteContents();
    // The page is a grid of four by five cells, and the title box takes two, which leaves 18 for
    // boards. With 17 boards one cell is free, too little for the closing text.
    AddBoards(17);
    doc.m_nLayoutKind = 18;
    doc.m_strLastPageText = QStringLiteral("Thank you for playing");
    view.Paginate();
    // Emptied so that the count below belongs to this printing alone.
    view.GetPageList().m_diags.clear();
    const CRecordedPage page = RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
    EXPECT_EQ(CountDiags(view, 2), 1);
    // A closing text without room is left out completely, not clipped: nothing is drawn and its
    // rectangle stays empty.
    EXPECT_TRUE(page.Find(QStringLiteral("Thank you")).empty());
    EXPECT_TRUE(page.layout->m_finalText.m_rect.IsEmpty());
}

TEST_F(FurnitureTest, StatisticsBoxAndLastPageTextForEveryBoardCount)
{
    for (int boards = 2; boards <= 18; ++boards) {
        for (const bool lastText : {false, true}) {
            SCOPED_TRACE(testing::Message() << boards << " boards, last-page text " << lastText);
            doc.OnNewDocument();
            doc.DeleteContents();
            AddBoards(boards);
            doc.m_nLayoutKind = 18;
            doc.m_strLastPageText = lastText ? QStringLiteral("Thank you for playing\\nSee you next week") : QString();
            view.Paginate();
            ASSERT_EQ(view.GetPageList().m_pages.size(), 1u);
            view.GetPageList().m_diags.clear();
            const CRecordedPage page = RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
            const CLayoutContext& layout = *page.layout;
            const CRect content = layout.m_rcContentDevice;
            // Integer division drops the remainder, so edges are expected at multiples of the cell
            // size and not at the content's edge: a width of 4503 gives cells of 1125 and a right
            // edge at 4500.
            const int cellW = content.Width() / 4;
            const int cellH = content.Height() / 5;
            const CRect stats = layout.m_stats.m_rect;
            const CRect text = layout.m_finalText.m_rect;

            // The statistics: the bottom-right two cells while 16 boards or
            // fewer leave them free; above a last-page text, six lines.
            if (boards <= 16) {
                ASSERT_FALSE(stats.IsEmpty());
                EXPECT_NEAR(stats.left, content.left + 2 * cellW, 1);
                EXPECT_NEAR(stats.bottom, content.top + 5 * cellH, 1);
                EXPECT_NEAR(stats.right, content.left + 4 * cellW, 1);
                // The box keeps its bottom edge and gives up height, which frees a strip above it.
                // At 16 boards the two statistics cells are the last free ones, so the closing
                // text has to share them.
                if (lastText)
                    EXPECT_LT(stats.Height(), cellH);
                else
                    EXPECT_NEAR(stats.Height(), cellH, 1);
                EXPECT_TRUE(page.AllInside(QStringLiteral("Mean HCP"), stats));
                for (const char* label : {"Long Suits (>6)", "Balanced Hands", "North", "East"})
                    EXPECT_TRUE(page.AllInside(QString::fromLatin1(label), stats)) << label;
                // Every hand of the fixture is a balanced ten-count.
                EXPECT_EQ(page.Find(QStringLiteral("10.00")).size(), 4u);
                // Balanced hands: one per board and seat.
                const auto counts = page.Find(QString::number(boards));
                // The search is by substring, so at 10 boards it also returns the "10.00"
                // averages, and the number may occur elsewhere on the page. Comparing the exact
                // text inside the box leaves the four seats' balanced counts.
                EXPECT_EQ(std::count_if(counts.begin(), counts.end(),
                                        [&](const CRecordingBackend::COp* op) {
                                            return op->m_strText == QString::number(boards)
                                                && stats.Contains(CPoint{op->m_positions[0].x, op->m_positions[0].y - 1});
                                        }),
                          4);
            } else {
                // With 17 or 18 boards fewer than two cells remain, so the box is left out.
                EXPECT_TRUE(stats.IsEmpty());
                EXPECT_TRUE(page.Find(QStringLiteral("Mean HCP")).empty());
            }

            // The text after the last board, never over a board or the box.
            if (lastText && boards <= 16) {
                ASSERT_FALSE(text.IsEmpty());
                EXPECT_TRUE(page.AllInside(QStringLiteral("Thank you"), text));
                EXPECT_FALSE(Intersects(text, stats));
                EXPECT_LE(text.bottom, content.bottom);
                for (int slot = 0; slot < layout.GetSlotCount(); ++slot) {
                    // The cast is there just to call GetSlotData on a const layout; the rectangle
                    // is read and nothing is changed.
                    const CRect cell = const_cast<CLayoutContext&>(layout).GetSlotData(slot)->m_root.GetChild(SECTION_DIAGRAM).m_rect;
                    EXPECT_FALSE(Intersects(text, cell)) << "slot " << slot;
                }
                EXPECT_EQ(CountDiags(view, 2), 0);
            } else {
                EXPECT_TRUE(text.IsEmpty());
                EXPECT_TRUE(page.Find(QStringLiteral("Thank you")).empty());
                // A diagnostic is due only when there was a text to drop; without one, a full page
                // is not worth reporting.
                EXPECT_EQ(CountDiags(view, 2), lastText ? 1 : 0);
            }
        }
    }
}

TEST_F(FurnitureTest, TitleBoxHoldsTheTitlesOrMakesRoomForTheStatistics)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    // At 18 boards a page, 20 boards give one full page and a last page with two.
    AddBoards(20);
    doc.m_nLayoutKind = 18;
    doc.m_titles.m_strSite = QStringLiteral("Oxford Bridge Club, Banbury Road, Summertown, Oxford OX2 7HT");
    doc.m_titles.m_strEvent = QStringLiteral("Spring Pairs");
    doc.m_titles.m_tDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toSecsSinceEpoch();
    doc.m_titles.m_strSetId = QStringLiteral("QV0042");
    doc.m_strTitleBoxText = QStringLiteral("Heat 2");
    view.Paginate();
    ASSERT_EQ(view.GetPageList().m_pages.size(), 2u);

    for (const bool lastText : {false, true}) {
        SCOPED_TRACE(lastText);
        // Changed without paginating again, as the closing text does not alter which boards go on
        // which page here.
        doc.m_strLastPageText = lastText ? QStringLiteral("Thank you") : QString();
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            const CRecordedPage page = RecordPage(view, p, CDrawText::RENDER_PRINTER, 600);
            const CRect box = page.layout->m_titleBox.m_rect;
            ASSERT_FALSE(box.IsEmpty());
            const CRect content = page.layout->m_rcContentDevice;
            EXPECT_EQ(box.left, content.left);
            EXPECT_EQ(box.top, content.top);
            EXPECT_NEAR(box.Width(), content.Width() / 2, 2);
            // Set, page and credit lines on every page, inside the box.
            EXPECT_TRUE(page.AllInside(QStringLiteral("Set QV0042"), box));
            EXPECT_TRUE(page.AllInside(QStringLiteral("Page %1").arg(p + 1), box));
            EXPECT_TRUE(page.AllInside(CQuorvelView::GetCreditLineText(), box));
            // The statistics take the title area on a later last page that
            // has a closing text; the titles make room for them.
            const bool statsAtTitle = p == 1 && lastText;
            if (statsAtTitle) {
                // The box itself is handed to the statistics, while the set, page and credit lines
                // checked above must still appear in it.
                EXPECT_EQ(page.layout->m_stats.m_rect, box);
                EXPECT_TRUE(page.Find(QStringLiteral("Oxford Bridge")).empty());
                EXPECT_TRUE(page.AllInside(QStringLiteral("Mean HCP"), box));
            } else {
                // The long site shrinks to the text area's width.
                EXPECT_TRUE(page.AllInside(QStringLiteral("Oxford Bridge"), box));
                EXPECT_TRUE(page.AllInside(QStringLiteral("Spring Pairs"), box));
                EXPECT_TRUE(page.AllInside(QStringLiteral("Heat 2"), box));
                // Page 1 is full and not the last, so it has no statistics; page 2 without a
                // closing text shows them outside the title box.
                EXPECT_EQ(page.layout->m_stats.m_rect.IsEmpty(), p == 0);
            }
        }
    }
    EXPECT_EQ(CQuorvelView::GetCreditLineText(), QStringLiteral("Printed using Quorvel (https://www.orvenna.com/quorvel)"));
}

TEST_F(FurnitureTest, TitleLineSeparator)
{
    struct Case {
        const char* event;
        bool date;
        const char* boxText;
        const char* expected;
    };
    // The given separator joins event and date only when a title box text follows. Without that
    // text a markup line break is used, and an event that already ends in a break gets another
    // one, giving two in a row.
    const Case cases[] = {
        {"Spring Pairs", false, "", "<b>Spring Pairs"},
        {"Spring Pairs", true, "", "<b>Spring Pairs\\nSunday, March 1, 2026"},
        {"Spring Pairs", true, "Heat 2", "<b>Spring Pairs - Sunday, March 1, 2026"},
        {"Spring Pairs\\n", true, "Heat 2", "<b>Spring Pairs\\n\\nSunday, March 1, 2026"},
    };
    for (const Case& c : cases) {
        doc.m_titles.m_strEvent = QString::fromLatin1(c.event);
        // Zero stands for no title date, and the line then ends after the event instead of using
        // the clock.
        doc.m_titles.m_tDate = c.date ? QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toSecsSinceEpoch() : 0;
        doc.m_strTitleBoxText = QString::fromLatin1(c.boxText);
        QString line;
        view.FormatTitleLine(line, QStringLiteral(" - "));
        EXPECT_EQ(line, QString::fromLatin1(c.expected)) << c.event;
    }
}

TEST_F(FurnitureTest, TitleLogoBesideTheTitlesAndGreyOnGreyOutput)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    AddBoards(2);
    doc.m_nLayoutKind = 18;
    doc.m_titles.m_strSite = QStringLiteral("Oxford");
    view.m_logo = QImage(40, 40, QImage::Format_RGB32);
    // A QImage made from a size and format has undefined pixels, so it must be filled before use.
    // The strong red makes any colour left in the grey output easy to detect.
    view.m_logo.fill(QColor(220, 30, 30));
    view.m_strLogoPath = QStringLiteral("/logos/red.png");
    view.Paginate();

    // On paper: 80 screen pixels square at the box's padded corner, the
    // site to its right.
    const CRecordedPage page = RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
    const CRect box = page.layout->m_titleBox.m_rect;
    const auto image = std::find_if(page.ops.begin(), page.ops.end(),
                                    [](const CRecordingBackend::COp& op) { return op.m_kind == CRecordingBackend::COp::Image; });
    ASSERT_NE(image, page.ops.end());
    // 80 pixels at 96 dpi are five sixths of an inch, which is 500 pixels at 600 dpi; the padding
    // of 25 is 4 screen pixels scaled by the same 6.25.
    EXPECT_EQ(image->m_rect.Width(), 500);
    EXPECT_EQ(image->m_rect.Height(), 500);
    EXPECT_EQ(image->m_rect.left, box.left + 25);
    EXPECT_EQ(image->m_rect.top, box.top + 25);
    const auto site = page.Find(QStringLiteral("Oxford"));
    ASSERT_EQ(site.size(), 1u);
    EXPECT_GE(site[0]->m_positions.front().x, image->m_rect.right);
    EXPECT_TRUE(page.AllInside(QStringLiteral("Oxford"), box));

    // Painted on a screen without colour: the logo's pixels are grey.
    view.m_bColor[CQuorvelView::OUTPUT_SCREEN] = false;
    QImage painted(900, 1200, QImage::Format_RGB32);
    // The white ground is what the ink count below compares against.
    painted.fill(Qt::white);
    CRect logo;
    {
        // The inner block ends the painting before the pixels are read. Locals are destroyed in
        // reverse order, so the layout goes first, then the device context, then the painter it
        // draws with.
        QPainter painter(&painted);
        std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, 96, 96);
        CLayoutContext layout;
        layout.SetPage(&view.GetPageList().m_pages.at(0));
        layout.m_nPage = 0;
        view.PrepareLayout(&layout, dc.get(), CDrawText::RENDER_SCREEN);
        view.LayoutPage(layout, 0);
        layout.m_pDrawText->ReleaseDCs();
        const CRect titleBox = layout.m_titleBox.m_rect;
        // The logo covers 4 to 84 pixels from the box's corner, so this square stays 4 pixels
        // inside it on each side and avoids blended edge pixels.
        logo = CRect{titleBox.left + 8, titleBox.top + 8, titleBox.left + 80, titleBox.top + 80};
    }
    int coloured = 0;
    int inked = 0;
    for (int y = logo.top; y < logo.bottom; ++y) {
        for (int x = logo.left; x < logo.right; ++x) {
            const QRgb p = painted.pixel(x, y);
            // The mask removes the alpha byte, so just the three colour channels are compared with
            // white.
            if ((p & 0xFFFFFF) != 0xFFFFFF)
                ++inked;
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                ++coloured;
        }
    }
    // The sample has 72 by 72, or 5184, pixels and at least 3601 must be inked. Without this a
    // logo that was never drawn would pass the colour check.
    EXPECT_GT(inked, 60 * 60);
    EXPECT_EQ(coloured, 0);
}

TEST_F(FurnitureTest, TwoUpPagesCarryTitlesSetAndCreditLine)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    AddBoards(2);
    // This layout puts two boards on a page, one in each half, and each half repeats the titles,
    // logo, set and credit line.
    doc.m_nLayoutKind = 20;
    doc.m_titles.m_strSite = QStringLiteral("Oxford");
    doc.m_titles.m_strEvent = QStringLiteral("Spring Pairs");
    doc.m_titles.m_strSetId = QStringLiteral("QV0042");
    view.m_logo = QImage(40, 40, QImage::Format_RGB32);
    view.m_logo.fill(Qt::blue);
    view.m_strLogoPath = QStringLiteral("/logos/blue.png");
    view.Paginate();
    const CRecordedPage page = RecordPage(view, 0, CDrawText::RENDER_PRINTER, 600);
    CLayoutContext& layout = *page.layout;
    ASSERT_EQ(layout.GetSlotCount(), 2);
    const CRect content = layout.m_rcContentDevice;
    const int images = static_cast<int>(std::count_if(page.ops.begin(), page.ops.end(), [&](const CRecordingBackend::COp& op) {
        return op.m_kind == CRecordingBackend::COp::Image && op.m_rect.right == content.right;
    }));
    EXPECT_EQ(images, 2);       // each half's top-right corner
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const CBVObject& event = layout.GetSlotData(slot)->m_root.GetChild(SECTION_EVENT);
        const CBVObject& diagram = layout.GetSlotData(slot)->m_root.GetChild(SECTION_DIAGRAM);
        EXPECT_EQ(event.m_nId, CBVObject::ID_TITLE_BOX);
        // Both halves draw the same titles, so a search returns a match from each; counting the
        // runs that start inside this slot's event box separates them.
        const auto inEvent = [&](const QString& text) {
            const auto found = page.Find(text);
            return std::count_if(found.begin(), found.end(), [&](const CRecordingBackend::COp* op) {
                return event.m_rect.Contains(CPoint{op->m_positions[0].x, op->m_positions[0].y - 1});
            });
        };
        EXPECT_EQ(inEvent(QStringLiteral("Oxford")), 1);
        EXPECT_EQ(inEvent(QStringLiteral("Spring Pairs")), 1);
        // The set at the bottom-left, the credit line ending at the right,
        // in the right two fifths, on the half's last line.
        const CRect half = diagram.m_rect;
        const auto set = page.Find(QStringLiteral("QV0042"));
        const auto credit = page.Find(CQuorvelView::GetCreditLineText());
        ASSERT_EQ(set.size(), 2u);
        ASSERT_EQ(credit.size(), 2u);
        // Matches come in drawing order, so the slot number picks the right one only if the first
        // half is drawn first. The check against this half's rectangle below would expose a swap.
        const CRecordingBackend::COp& setOp = *set[static_cast<std::size_t>(slot)];
        const CRecordingBackend::COp& creditOp = *credit[static_cast<std::size_t>(slot)];
        EXPECT_EQ(setOp.m_positions.front().x, content.left);
        EXPECT_TRUE(half.Contains(CPoint{setOp.m_positions.front().x, setOp.m_positions.front().y - 1}));
        EXPECT_GE(creditOp.m_positions.front().x, content.left + content.Width() * 3 / 5);
        // The last position is where the final glyph starts, not where it ends, so its own width
        // is not covered by this check.
        EXPECT_LE(creditOp.m_positions.back().x, content.right);
        // The two texts may differ in font size, so their baselines may be up to 30 pixels apart,
        // a twentieth of an inch at 600 dpi.
        EXPECT_NEAR(creditOp.m_positions.front().y, setOp.m_positions.front().y, 30);
    }
}
