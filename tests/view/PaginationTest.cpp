// Pagination over preset measurement caches in every style: which boards
// go on which page and column, checked against an independent walk of the
// rules; boards on exactly one page; FindPage and the current board's
// rectangle.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/MeasuredSizes.h"
#include "document/FontSpec.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

namespace {

using CPage = CQuorvelViewTypes::CPage;

// A file of the bytes in the directory; its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// A document font of another face (empty: the same) and size in points.
void SetDocumentFont(CQuorvelDoc& d, int slot, const QString& face, int points)
{
    CFontSpec& font = d.m_fonts[static_cast<std::size_t>(slot)];
    font.Set(face.isEmpty() ? font.GetFaceName() : face, points, font.GetWeight(), font.GetStyle());
}

class PaginationTest : public ::testing::Test
{
protected:
    PaginationTest() : hostScope(host) { doc.OnNewDocument(); }

    // n boards, each with a Board tag and a measured height.
    void MakeBoards(const std::vector<int>& heights)
    {
        doc.DeleteContents();
        for (std::size_t i = 0; i < heights.size(); ++i) {
            CPBNGame* game = doc.NewGame();
            game->SetTagValue(TAG_BOARD, QString::number(i + 1), true);
            game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765"), true);
            game->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, heights[i]};
        }
    }

    std::vector<CPage>& Paginate(int style)
    {
        doc.m_nLayoutKind = style;
        view.Paginate();
        return view.GetPageList().m_pages;
    }

    // Every board index appears once, in document order, and each page's
    // column counts add up to its boards.
    static void ExpectConsistent(const std::vector<CPage>& pages, int boards)
    {
        std::vector<int> seen;
        for (const CPage& page : pages) {
            int sum = 0;
            for (int c : page.m_nColumnCounts)
                sum += c;
            EXPECT_EQ(sum, static_cast<int>(page.m_boards.size()));
            EXPECT_FALSE(page.m_boards.empty());
            seen.insert(seen.end(), page.m_boards.begin(), page.m_boards.end());
        }
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(static_cast<int>(seen.size()), boards);
        for (int i = 0; i < boards; ++i)
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }

    CDocumentHost host;
    ScopedDocumentHost hostScope;
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

TEST_F(PaginationTest, EmptyDocumentHasNoPagesInAnyStyle)
{
    doc.DeleteContents();
    for (int style : {1, 2, 4, 8, 9, 10, 11, 18, 20, 60, 7}) {
        SCOPED_TRACE(style);
        EXPECT_TRUE(Paginate(style).empty());
    }
}

TEST_F(PaginationTest, FixedStylesPlaceBoardsByCount)
{
    struct CCase
    {
        int style;
        int boards;
        std::vector<std::vector<int>> pages;
        std::vector<std::array<int, 4>> counts;
    };
    const CCase cases[] = {
        {1, 3, {{0}, {1}, {2}}, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
        {7, 2, {{0}, {1}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}},
        {2, 3, {{0, 1}, {2}}, {{1, 1, 0, 0}, {1, 0, 0, 0}}},
        {4, 3, {{0, 1, 2}}, {{2, 1, 0, 0}}},
        {4, 7, {{0, 1, 2, 3}, {4, 5, 6}}, {{2, 2, 0, 0}, {2, 1, 0, 0}}},
        {4, 5, {{0, 1, 2, 3}, {4}}, {{2, 2, 0, 0}, {1, 0, 0, 0}}},
        {4, 6, {{0, 1, 2, 3}, {4, 5}}, {{2, 2, 0, 0}, {1, 1, 0, 0}}},
        // Two boards a page, one above the other, interleaved.
        {20, 5, {{0, 3}, {1, 4}, {2}}, {{2, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}},
        {20, 4, {{0, 2}, {1, 3}}, {{2, 0, 0, 0}, {2, 0, 0, 0}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", " << c.boards << " boards");
        MakeBoards(std::vector<int>(static_cast<std::size_t>(c.boards), 100));
        const std::vector<CPage>& pages = Paginate(c.style);
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].m_boards, c.pages[p]);
            EXPECT_EQ(pages[p].m_nColumnCounts, c.counts[p]);
        }
        ExpectConsistent(pages, c.boards);
    }
}

TEST_F(PaginationTest, FullScreenIsOneBoardPerPageInTheDocumentOrder)
{
    MakeBoards(std::vector<int>(5, 100));
    view.m_viewFlags |= VF_FULL_SCREEN;
    const std::vector<CPage>& pages = Paginate(20);
    ASSERT_EQ(pages.size(), 5u);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(pages[static_cast<std::size_t>(p)].m_boards, std::vector<int>{p});
}

TEST_F(PaginationTest, HandRecordPagesHoldEighteenVisibleBoards)
{
    for (int boards : {18, 19, 40}) {
        SCOPED_TRACE(boards);
        MakeBoards(std::vector<int>(static_cast<std::size_t>(boards), 100));
        const std::vector<CPage>& pages = Paginate(18);
        EXPECT_EQ(static_cast<int>(pages.size()), (boards + 17) / 18);
        ExpectConsistent(pages, boards);
        // Cells 0 and 1 hold the title box: the first row has two boards in
        // columns 2 and 3, then four boards a row.
        EXPECT_EQ(pages[0].m_nColumnCounts, (std::array<int, 4>{4, 4, 5, 5}));
    }
    // A board whose diagram is hidden has no visible content in style 18.
    MakeBoards(std::vector<int>(19, 100));
    doc.GetGame(3)->m_dwFlags &= ~0x8u;
    const std::vector<CPage>& pages = Paginate(18);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].m_boards.size(), 18u);
    EXPECT_EQ(std::count(pages[0].m_boards.begin(), pages[0].m_boards.end(), 3), 0);
}

// The flowing rule walked independently: page content 5400 printer pixels
// tall (letter, one-inch margins, 600 dpi), gap 300.
std::vector<std::vector<int>> FlowPages(const std::vector<int>& heights, int columns, int available, int gap,
                                        int halfGap, bool dealOnlyZero)
{
    std::vector<std::vector<int>> pages(1);
    int column = 0;
    int used = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const int h = heights[i];
        if (!pages.back().empty() && h > 0 && used + h + halfGap > available) {
            used = 0;
            if (++column == columns) {
                column = 0;
                pages.emplace_back();
            }
        }
        pages.back().push_back(static_cast<int>(i));
        used += h + ((dealOnlyZero && h == 0) ? 0 : gap);
    }
    return pages;
}

TEST_F(PaginationTest, FlowingStylesFillColumnsTopToBottom)
{
    const CPrinterMetrics metrics = host.GetPrinterMetrics();
    ASSERT_EQ(metrics.dpiY, 600);
    const int available = view.GetContentRect(0).Height();
    const int gap = MulDiv(doc.m_nGutterHeight, metrics.dpiY, 1000);
    // Mixed heights, one taller than the page.
    std::vector<int> heights;
    for (int i = 0; i < 37; ++i)
        heights.push_back(600 + (i * 397) % 1900);
    heights[11] = available + 500;
    for (int style : {8, 9, 10, 11}) {
        for (bool gutter : {false, true}) {
            SCOPED_TRACE(testing::Message() << "style " << style << (gutter ? " with gutters" : ""));
            MakeBoards(heights);
            doc.m_dwOptions = gutter ? (doc.m_dwOptions | QVO_GUTTERH) : (doc.m_dwOptions & ~QVO_GUTTERH);
            const std::vector<CPage>& pages = Paginate(style);
            const int columns = style - 7;
            const auto expected = FlowPages(heights, columns, available, gap, gutter ? gap / 2 : 0, false);
            ASSERT_EQ(pages.size(), expected.size());
            for (std::size_t p = 0; p < pages.size(); ++p)
                EXPECT_EQ(pages[p].m_boards, expected[p]) << "page " << p;
            ExpectConsistent(pages, static_cast<int>(heights.size()));
            // The board taller than the page is first on its page.
            const int page = view.FindPage(11);
            ASSERT_GE(page, 0);
            if (columns == 1) {
                EXPECT_EQ(pages[static_cast<std::size_t>(page)].m_boards.front(), 11);
            }
        }
    }
}

TEST_F(PaginationTest, CurtainBoardsWithoutADealTakeNoRoom)
{
    std::vector<int> heights(12, 2000);
    MakeBoards(heights);
    // Without a deal (or with the diagram hidden) a board measures nothing
    // in style 60, whatever its cache says.
    for (int i : {1, 2, 3, 4, 5, 6})
        doc.GetGame(i)->SetTagValue(TAG_DEAL, QString(), false);
    doc.GetGame(7)->m_dwFlags &= ~0x8u;
    const std::vector<CPage>& pages = Paginate(60);
    std::vector<int> effective = heights;
    for (int i : {1, 2, 3, 4, 5, 6, 7})
        effective[static_cast<std::size_t>(i)] = 0;
    const int available = view.GetContentRect(0).Height();
    const int gap = MulDiv(doc.m_nGutterHeight, 600, 1000);
    const auto expected = FlowPages(effective, 1, available, gap, 0, true);
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].m_boards, expected[p]);
        EXPECT_EQ(pages[p].m_nColumnCounts[0], static_cast<int>(pages[p].m_boards.size()));
    }
    // Boards 0 and 1-7 share the first page: the empty ones added no gap.
    EXPECT_EQ(pages[0].m_boards.size(), 9u);

    // After a board taller than the page, boards without a deal stay on its
    // page rather than starting a page with nothing to show.
    heights = {7000, 2000, 2000, 2000};
    MakeBoards(heights);
    doc.GetGame(1)->SetTagValue(TAG_DEAL, QString(), false);
    doc.GetGame(2)->SetTagValue(TAG_DEAL, QString(), false);
    const std::vector<CPage>& tall = Paginate(60);
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_EQ(tall[0].m_boards, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tall[1].m_boards, (std::vector<int>{3}));
}

// Paginating again after a change gives the pages a view paginating for
// the first time gives: heights changed anywhere, boards taller than the
// page, deals and diagrams taken away, boards added and removed, settings
// changed.
TEST_F(PaginationTest, PaginatingAgainAfterAChangeMatchesAFirstPagination)
{
    const int available = view.GetContentRect(0).Height();
    // A board changed: its sizes are dropped, then it measures h.
    auto height = [&](int board, int h) {
        DropMeasuredSizes(*doc.GetGame(board));
        doc.GetGame(board)->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, h};
    };
    auto insert = [&](int at, int h) {
        const QString deal = doc.GetGame(0)->GetTagValue(TAG_DEAL);
        CPBNGame* game = doc.NewGame(&at);
        game->SetTagValue(TAG_DEAL, deal, true);
        game->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, h};
    };
    const struct
    {
        const char* name;
        std::vector<int> styles;
        std::function<void()> change;
    } cases[] = {
        {"nothing", {8, 9, 11, 60}, [] {}},
        {"first board taller", {8, 9, 11, 60}, [&] { height(0, 2400); }},
        {"middle board shorter", {8, 9, 10, 60}, [&] { height(23, 100); }},
        {"last board taller than the page", {8, 9, 60}, [&] { height(46, available + 300); }},
        {"middle board taller than the page", {8, 11, 60}, [&] { height(20, available * 2); }},
        {"two boards far apart", {8, 9, 60}, [&] { height(5, 2500); height(40, 50); }},
        {"changes that cancel out", {8, 9, 60}, [&] { height(10, 890); height(11, 1479); }},
        // The walk meets its old state again after the first change: the
        // second must still be seen.
        {"a slight change, then a large one", {8, 9, 60}, [&] {
             height(3, doc.GetGame(3)->m_measured[0].m_cy - 1);
             height(40, 3000);
         }},
        {"every board", {8, 9, 60}, [&] { for (int i = 0; i < 47; ++i) height(i, 800 + (i * 131) % 900); }},
        {"a zero height", {9, 60}, [&] { height(30, 0); }},
        {"stale cache measured", {8, 9}, [&] { DropMeasuredSizes(*doc.GetGame(17)); }},
        {"deal taken away", {60}, [&] { doc.GetGame(12)->SetTagValue(TAG_DEAL, QString(), false); }},
        {"diagram hidden", {60}, [&] {
             // As every command that shows or hides a section does, the
             // board's measured sizes go with its display flags.
             doc.GetGame(3)->m_dwFlags &= ~0x8u;
             DropMeasuredSizes(*doc.GetGame(3));
         }},
        {"board added", {8, 9, 60}, [&] { doc.NewGame()->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, 1500}; }},
        {"board removed", {8, 9, 60}, [&] { doc.RemoveGameAt(15); }},
        {"board appended", {1, 2, 4, 20}, [&] { doc.NewGame()->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, 700}; }},
        {"board inserted in the middle", {1, 4, 8, 9, 60}, [&] { insert(10, 1300); }},
        {"board inserted first", {2, 9, 60}, [&] { insert(0, 2000); }},
        {"board without room inserted", {9, 60}, [&] { insert(30, 0); }},
        {"two boards inserted together", {9, 11, 60}, [&] { insert(20, 900); insert(21, 1600); }},
        {"boards removed in a row", {1, 4, 9, 60}, [&] { doc.RemoveGameAt(15); doc.RemoveGameAt(15); }},
        {"last board removed", {2, 9, 18, 60}, [&] { doc.RemoveGameAt(46); }},
        {"last two boards removed", {18}, [&] { doc.RemoveGameAt(46); doc.RemoveGameAt(45); }},
        {"board moved", {9, 60}, [&] {
             doc.m_games.Change([](auto& games) { std::rotate(games.begin() + 5, games.begin() + 6, games.begin() + 31); });
         }},
        {"boards inserted and removed apart", {9, 60}, [&] { insert(3, 1200); doc.RemoveGameAt(40); }},
        {"gutters shown", {9, 60}, [&] { doc.m_dwOptions ^= QVO_GUTTERH; }},
        {"gap changed", {9, 60}, [&] { doc.m_nGutterHeight += 400; }},
    };
    std::vector<int> heights;
    for (int i = 0; i < 47; ++i)
        heights.push_back(500 + (i * 389) % 1700);
    for (const auto& c : cases) {
        for (int style : c.styles) {
            SCOPED_TRACE(testing::Message() << c.name << ", style " << style);
            MakeBoards(heights);
            // Boards without a deal in style 60, so that some take no room.
            doc.GetGame(7)->SetTagValue(TAG_DEAL, QString(), false);
            Paginate(style);
            Paginate(style);
            c.change();
            const std::vector<CPage>& pages = Paginate(style);
            CQuorvelView fresh(doc);
            fresh.Paginate();
            const std::vector<CPage>& expected = fresh.GetPageList().m_pages;
            ASSERT_EQ(pages.size(), expected.size());
            for (std::size_t p = 0; p < pages.size(); ++p) {
                EXPECT_EQ(pages[p].m_boards, expected[p].m_boards) << "page " << p;
                EXPECT_EQ(pages[p].m_nColumnCounts, expected[p].m_nColumnCounts) << "page " << p;
            }
            ExpectConsistent(pages, doc.GetGameCount());
            // Every board is found on the page that lists it, in its slot.
            for (std::size_t p = 0; p < pages.size(); ++p) {
                for (std::size_t k = 0; k < pages[p].m_boards.size(); ++k) {
                    int first = -1;
                    int slot = -1;
                    EXPECT_EQ(view.FindPage(pages[p].m_boards[k], first, slot, nullptr), static_cast<int>(p));
                    EXPECT_EQ(first, pages[p].m_boards.front());
                    EXPECT_EQ(slot, static_cast<int>(k));
                }
            }
        }
    }
}

// Boards added, inserted, removed, moved and edited one at a time, as a
// user and the random board generator do (a run of boards appended at the
// end, each paginated as it comes): after each change the pages equal a
// first pagination by another view, and every board is found on its page.
// Edits go through what the program does: a new measured size, a dropped
// one, a deal taken away or given, a diagram hidden with its size dropped.
// The list notes where each change touched it: boards are also moved in
// place (noted as a change of the whole list), changed more times between
// two paginations than the list remembers, and changed while the view
// paginated another style, whose record then follows changes of its own.
TEST_F(PaginationTest, PagesFollowedThroughManyChangesMatchAFirstPagination)
{
    const QString deal = QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765");
    const struct
    {
        int style;
        unsigned seed;
    } cases[] = {{1, 7}, {9, 7}, {9, 2026}, {18, 7}, {18, 2026}, {60, 7}, {60, 2026}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", seed " << c.seed);
        std::mt19937 rng(c.seed);
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const auto height = [&] { return std::uniform_int_distribution<int>(0, 3000)(rng); };
        const auto add = [&](int at) {
            CPBNGame* game = doc.NewGame(&at);
            game->SetTagValue(TAG_DEAL, deal, true);
            game->m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, height()};
        };
        std::vector<int> heights(30);
        for (int& h : heights)
            h = height();
        MakeBoards(heights);
        CQuorvelView followed(doc);
        doc.m_nLayoutKind = c.style;
        followed.Paginate();
        // The pages of the view that followed every change against a first
        // pagination of the same boards.
        const auto expectFreshPages = [&] {
            const std::vector<CPage>& pages = followed.GetPageList().m_pages;
            CQuorvelView fresh(doc);
            fresh.Paginate();
            const std::vector<CPage>& expected = fresh.GetPageList().m_pages;
            ASSERT_EQ(pages.size(), expected.size());
            for (std::size_t p = 0; p < pages.size(); ++p) {
                ASSERT_EQ(pages[p].m_boards, expected[p].m_boards) << "page " << p;
                ASSERT_EQ(pages[p].m_nColumnCounts, expected[p].m_nColumnCounts) << "page " << p;
            }
            for (int board = 0; board < doc.GetGameCount(); ++board)
                ASSERT_EQ(followed.FindPage(board), fresh.FindPage(board)) << "board " << board;
        };
        for (int step = 0; step < 120; ++step) {
            const int n = doc.GetGameCount();
            const int kind = pick(13);
            SCOPED_TRACE(testing::Message() << "step " << step << ", change " << kind);
            switch (kind) {
            case 0:
            case 1:
                add(n);
                break;
            case 2:
                add(pick(n + 1));
                break;
            case 3:
                if (n > 1)
                    doc.RemoveGameAt(pick(n));
                break;
            case 4: {
                CPBNGame& game = *doc.GetGame(pick(n));
                DropMeasuredSizes(game);
                game.m_measured[0] = CPBNGame::CMeasuredSize{1, 1000, height()};
                break;
            }
            case 5:
                DropMeasuredSizes(*doc.GetGame(pick(n)));
                break;
            case 6:
                doc.GetGame(pick(n))->SetTagValue(TAG_DEAL, QString(), false);
                break;
            case 8:
                doc.GetGame(pick(n))->SetTagValue(TAG_DEAL, deal, true);
                break;
            case 9:
                doc.m_games.Change([&](auto& games) { std::swap(games[std::size_t(pick(n))], games[std::size_t(pick(n))]); });
                break;
            case 11:
                // More changes than the list remembers, then one pagination.
                for (std::uint64_t more = 0; more <= CGameList::kJournal; ++more) {
                    if (pick(2) == 0 && doc.GetGameCount() > 1)
                        doc.RemoveGameAt(pick(doc.GetGameCount()));
                    else
                        add(pick(doc.GetGameCount() + 1));
                }
                break;
            case 12: {
                // Another style paginated between changes: its record
                // follows the list from there, this style's from before.
                doc.m_nLayoutKind = c.style == 18 ? 9 : 18;
                followed.Paginate();
                add(pick(n + 1));
                followed.Paginate();
                if (n > 2)
                    doc.RemoveGameAt(pick(n));
                doc.m_nLayoutKind = c.style;
                break;
            }
            case 10:
                // A run of boards appended, each paginated as it comes.
                for (int more = 1 + pick(6); more > 0; --more) {
                    add(doc.GetGameCount());
                    followed.Paginate();
                    ASSERT_NO_FATAL_FAILURE(expectFreshPages());
                }
                break;
            default: {
                CPBNGame& game = *doc.GetGame(pick(n));
                game.m_dwFlags ^= 0x8u;
                DropMeasuredSizes(game);
                break;
            }
            }
            // Now and then pagination is asked for twice.
            for (int again = pick(3) == 0 ? 2 : 1; again > 0; --again)
                followed.Paginate();
            ASSERT_NO_FATAL_FAILURE(expectFreshPages());
        }
    }
}

TEST_F(PaginationTest, StaleCachesAreMeasuredOnceAndKept)
{
    MakeBoards(std::vector<int>(6, 1000));
    for (int i = 0; i < 6; ++i)
        doc.GetGame(i)->m_measured[0].m_bValid = 0;
    doc.m_nCurGame = 2;
    doc.m_pCurGame = doc.GetGame(2);
    Paginate(9);
    for (int i = 0; i < 6; ++i) {
        const CPBNGame::CMeasuredSize& cache = doc.GetGame(i)->m_measured[0];
        EXPECT_EQ(cache.m_bValid, 1);
        EXPECT_GT(cache.m_cy, 0);
    }
    // Measuring borrowed the current board and gave it back.
    EXPECT_EQ(doc.m_nCurGame, 2);
    EXPECT_EQ(doc.m_pCurGame, doc.GetGame(2));
}

// Boards with commentaries and auction notes, paginated with their real
// sizes; then a change of a text, a font or the page width, and paginated
// again. The text layouts measured before are measured anew from what they
// kept: every board's size and the pages equal those of a document that
// had the change before its first pagination.
TEST_F(PaginationTest, TextsMeasuredAgainAfterAChangeMatchAFreshDocument)
{
    QByteArray pbn;
    const char* const kWords[] = {"the", "\\S", "lead", "of", "a", "\\HKJ10", "declarer", "ruffed", "<b>3NT</b>",
                                  "and", "<i>then</i>", "squeeze", "1\\D", "won", "everything", "east-west"};
    for (int b = 1; b <= 14; ++b) {
        pbn += "[Board \"" + QByteArray::number(b) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n";
        pbn += "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n";
        // Every other board names its players: its auction is wider than a
        // column at the document's size and is drawn smaller.
        if (b % 2 == 0)
            pbn += "[West \"Anna-Karin Lindqvist-Bergstrand\"]\r\n[North \"Carl-Johan Dahlgren\"]\r\n"
                   "[East \"Eva-Britt Frostenson\"]\r\n[South \"Gustav Holmberg-Ekstrand\"]\r\n";
        pbn += "[Declarer \"N\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n";
        pbn += "[Auction \"N\"]\r\n1S =1= Pass 2S Pass\r\n3NT Pass Pass Pass\r\n";
        pbn += "[Note \"1:five or more spades, natural and forcing for one round when partner has passed\"]\r\n";
        pbn += "{";
        for (int w = 0; w < 12 + (b * 7) % 40; ++w)
            pbn += QByteArray(kWords[(b * 5 + w * 3) % 16]) + ' ';
        pbn += "}\r\n\r\n";
    }
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("texts.pbn"), pbn);
    auto setFont = [](CQuorvelDoc& d, int slot, const QString& face, int points) {
        SetDocumentFont(d, slot, face, points);
        d.InvalidateAllLayouts();
        d.ClearCachedLayoutSizes();
    };
    auto editCommentary = [](CQuorvelDoc& d, int board) {
        CPBNGame& game = *d.GetGame(board);
        for (int group = 0; group < 4; ++group) {
            const int tag = game.FindCommentaryTag(group);
            if (tag != TAG_NONE && !game.GetCommentary(tag).isEmpty())
                game.SetCommentary(tag, game.GetCommentary(tag) + QStringLiteral(" and one more \\C line to wrap it"),
                                   false);
        }
        DropMeasuredSizes(game);
    };
    const struct
    {
        const char* name;
        std::function<void(CQuorvelDoc&)> change;
    } cases[] = {
        {"nothing", [](CQuorvelDoc&) {}},
        {"commentary edited", [&](CQuorvelDoc& d) { editCommentary(d, 3); }},
        // The same length, other letters: only the text tells it apart.
        {"commentary word replaced", [](CQuorvelDoc& d) {
             CPBNGame& game = *d.GetGame(6);
             for (int group = 0; group < 4; ++group) {
                 const int tag = game.FindCommentaryTag(group);
                 QString text = tag != TAG_NONE ? game.GetCommentary(tag) : QString();
                 if (text.isEmpty())
                     continue;
                 text.replace(QStringLiteral("the "), QStringLiteral("WWW "));
                 text.replace(QStringLiteral(" of "), QStringLiteral(" MW "));
                 game.SetCommentary(tag, text, false);
             }
             DropMeasuredSizes(game);
         }},
        {"commentary font bold", [&](CQuorvelDoc& d) {
             CFontSpec& font = d.m_fonts[CFontSpec::SLOT_COMMENTARY];
             font.Set(font.GetFaceName(), font.GetSize() / 10, 700, font.GetStyle());
             d.InvalidateAllLayouts();
             d.ClearCachedLayoutSizes();
         }},
        {"commentary font larger", [&](CQuorvelDoc& d) { setFont(d, CFontSpec::SLOT_COMMENTARY, QString(), 15); }},
        {"commentary font of fixed pitch",
         [&](CQuorvelDoc& d) { setFont(d, CFontSpec::SLOT_COMMENTARY, QStringLiteral("Courier New"), 11); }},
        {"diagram font smaller", [&](CQuorvelDoc& d) { setFont(d, CFontSpec::SLOT_DIAGRAM, QString(), 8); }},
        {"note edited", [](CQuorvelDoc& d) {
             CNote* note = d.GetGame(5)->GetNote(TAG_AUCTION, 0);
             note->m_strText += QStringLiteral(" and denies four hearts");
             DropMeasuredSizes(*d.GetGame(5));
         }},
        {"page narrower", [](CQuorvelDoc& d) {
             d.m_rcMargins.left += 1500;
             d.ClearCachedLayoutSizes();
         }},
        // The auction's size is sought from its calls and names: a change
        // to them, or to its font, is measured anew.
        {"diagram font larger", [&](CQuorvelDoc& d) { setFont(d, CFontSpec::SLOT_DIAGRAM, QString(), 14); }},
        {"player names longer", [](CQuorvelDoc& d) {
             d.GetGame(4)->SetTagValue(TAG_EAST, QStringLiteral("Eva-Lotta Frostenson-Wahlgren"), true);
             d.GetGame(7)->SetTagValue(TAG_WEST, QStringLiteral("Bo Ek"), true);
             DropMeasuredSizes(*d.GetGame(4));
             DropMeasuredSizes(*d.GetGame(7));
         }},
        {"calls changed", [](CQuorvelDoc& d) {
             for (int board : {2, 9}) {
                 CPBNGame& game = *d.GetGame(board);
                 game.GetToken(TAG_AUCTION, 2, false)->m_strText = QStringLiteral("4NT");
                 game.GetToken(TAG_AUCTION, 4, false)->m_strText = QStringLiteral("XX");
                 DropMeasuredSizes(game);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorvelDoc kept;
        ASSERT_TRUE(kept.OnOpenDocument(path));
        ASSERT_EQ(kept.GetGameCount(), 14);
        kept.m_nLayoutKind = 9;
        CQuorvelView keptView(kept);
        keptView.Paginate();
        c.change(kept);
        keptView.Paginate();

        CQuorvelDoc fresh;
        ASSERT_TRUE(fresh.OnOpenDocument(path));
        fresh.m_nLayoutKind = 9;
        c.change(fresh);
        CQuorvelView freshView(fresh);
        freshView.Paginate();

        for (int b = 0; b < 14; ++b) {
            const CPBNGame::CMeasuredSize& got = kept.GetGame(b)->m_measured[0];
            const CPBNGame::CMeasuredSize& want = fresh.GetGame(b)->m_measured[0];
            EXPECT_TRUE(got.m_bValid && want.m_bValid) << "board " << b;
            EXPECT_EQ(got.m_cx, want.m_cx) << "board " << b;
            EXPECT_EQ(got.m_cy, want.m_cy) << "board " << b;
        }
        const std::vector<CPage>& pages = keptView.GetPageList().m_pages;
        const std::vector<CPage>& expected = freshView.GetPageList().m_pages;
        ASSERT_EQ(pages.size(), expected.size());
        for (std::size_t p = 0; p < pages.size(); ++p)
            EXPECT_EQ(pages[p].m_boards, expected[p].m_boards) << "page " << p;
    }
}

TEST_F(PaginationTest, MarginsPastThePaperLeaveAnEmptyContentAndPaginationEnds)
{
    doc.m_rcMargins = CInchRect{100000, 100000, 100000, 100000};
    const CRect content = view.GetContentRect(0);
    EXPECT_TRUE(content.IsEmpty());
    EXPECT_GE(content.right, content.left);
    EXPECT_GE(content.bottom, content.top);
    MakeBoards(std::vector<int>(9, 500));
    for (int style : {9, 11, 60}) {
        const std::vector<CPage>& pages = Paginate(style);
        ExpectConsistent(pages, 9);
    }
}

TEST_F(PaginationTest, FindPageGivesPageFirstBoardAndSlot)
{
    MakeBoards(std::vector<int>(5, 100));
    Paginate(20);
    int first = 0;
    int slot = 0;
    const CPage* page = nullptr;
    EXPECT_EQ(view.FindPage(4, first, slot, &page), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(slot, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_boards, (std::vector<int>{1, 4}));
    EXPECT_EQ(view.FindPage(9, first, slot, &page), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(page, nullptr);
}

} // namespace

// One pagination pass measures its boards one after the other: boards of
// different hands, auctions, play and texts, in the document's fonts and
// styles, each measure in the pass exactly as when measured alone, whatever
// board came before them.
TEST_F(PaginationTest, BoardsMeasuredInOnePassMatchEachMeasuredAlone)
{
    const char* const kBoards[] = {
        // Long player names: the auction is drawn smaller to fit.
        "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
        "[West \"Anna-Karin Lindqvist-Bergstrand\"]\r\n[North \"Carl-Johan Dahlgren\"]\r\n"
        "[East \"Eva-Britt Frostenson\"]\r\n[South \"Gustav Holmberg-Ekstrand\"]\r\n"
        "[Declarer \"N\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n"
        "[Auction \"N\"]\r\n1S =1= Pass 2S Pass\r\n3NT Pass Pass Pass\r\n"
        "[Note \"1:five or more spades\"]\r\n{<b>Bold</b> and <i>italic</i> words, \\S and \\HKJ10 inside}\r\n",
        // Thirteen cards in one suit, three voids in each hand: long lines
        // are drawn in a smaller font.
        "[Deal \"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432\"]\r\n"
        "[Declarer \"S\"]\r\n[Contract \"7C\"]\r\n[Result \"13\"]\r\n",
        // A play record.
        "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
        "[Declarer \"N\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n"
        "[Auction \"N\"]\r\n1NT Pass 3NT Pass\r\nPass Pass\r\n"
        "[Play \"E\"]\r\nCA D5 C9 C2\r\nCK D6 C8 C3\r\nCQ D7 CT C4\r\nCJ H8 D8 C5\r\n",
        // No deal: a text alone.
        "{A board of commentary alone, long enough to wrap over more than one line of the column it is in, "
        "with \\D and \\C symbols}\r\n",
        // A deal of one hand.
        "[Deal \"N:AKQ.JT9.876.5432 - - -\"]\r\n",
        "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n",
    };
    QByteArray pbn;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t b = 0; b < std::size(kBoards); ++b) {
            const int number = round * static_cast<int>(std::size(kBoards)) + static_cast<int>(b) + 1;
            pbn += "[Board \"" + QByteArray::number(number) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n";
            pbn += kBoards[round == 0 ? b : std::size(kBoards) - 1 - b];
            pbn += "\r\n";
        }
    }
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("mixed.pbn"), pbn);
    const auto setFont = SetDocumentFont;
    const struct
    {
        const char* name;
        int style;
        std::function<void(CQuorvelDoc&)> fonts;
    } cases[] = {
        {"one column", 9, [](CQuorvelDoc&) {}},
        {"larger diagram, fixed-pitch commentary", 9,
         [&](CQuorvelDoc& d) {
             setFont(d, CFontSpec::SLOT_DIAGRAM, QString(), 14);
             setFont(d, CFontSpec::SLOT_COMMENTARY, QStringLiteral("Courier New"), 11);
         }},
        {"two columns, smaller diagram", 10, [&](CQuorvelDoc& d) { setFont(d, CFontSpec::SLOT_DIAGRAM, QString(), 8); }},
        {"deals only", 60, [](CQuorvelDoc&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorvelDoc mixed;
        ASSERT_TRUE(mixed.OnOpenDocument(path));
        const int count = mixed.GetGameCount();
        ASSERT_EQ(count, 2 * static_cast<int>(std::size(kBoards)));
        mixed.m_nLayoutKind = c.style;
        c.fonts(mixed);
        mixed.InvalidateAllLayouts();
        mixed.ClearCachedLayoutSizes();
        CQuorvelView pass(mixed);
        pass.Paginate();
        for (int b = 0; b < count; ++b) {
            SCOPED_TRACE(b);
            CPBNGame& game = *mixed.GetGame(b);
            const CPBNGame::CMeasuredSize got = game.m_measured[0];
            if (!got.m_bValid) {
                // Only the deal-only style leaves a board unmeasured: the
                // text without a deal takes no room there.
                EXPECT_EQ(c.style, 60);
                EXPECT_EQ(b % static_cast<int>(std::size(kBoards)), b < count / 2 ? 3 : 2);
                continue;
            }
            const CSize alone = pass.MeasureGame(game, CDrawText::RENDER_PRINTER, b);
            EXPECT_EQ(got.m_cx, alone.cx);
            EXPECT_EQ(got.m_cy, alone.cy);
        }
    }
}
