// Pagination: which boards go on which page, and in which column, for the
// document's layout style. Flowing styles measure each board laid out alone
// at the printer's resolution (cached on the board) and fill columns from
// top to bottom; the other styles put a fixed number of boards on a page.

#include "view/QuorvelView.h"

#include "document/FrameHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/ViewBorrow.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace {

constexpr std::uint32_t kDisplayDiagram = 0x8;

bool IsFlowingStyle(int style)
{
    return (style >= 8 && style <= 11) || style == 60;
}

// Adds without overflowing: pagination of absurd sizes still ends.
int AddSaturated(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// Whether the board holds a deal, read in place: every board is asked on
// every pagination in the deal-only style.
bool HoldsDeal(const CPBNGame& game)
{
    const CPBNTag* deal = game.GetTagRecord(TAG_DEAL);
    return deal && !deal->m_strValue.isEmpty();
}

} // namespace

// ---- Measuring ----

std::unique_ptr<CLayoutContext> CQuorvelView::LayoutGameAlone(CPBNGame& game, int kind, int index, bool extentOnly)
{
    if (index < 0 || m_doc.GetGame(index) != &game)
        index = m_doc.IndexOfGame(&game);
    CBorrowBoard borrow(m_doc);
    borrow.Set(index);
    if (index < 0) {
        // A board outside the list (a temporary board) is still laid out.
        m_doc.m_pCurGame = &game;
    }
    const CRestoreValue<int> zoom(m_nZoom, 100);
    const CRestoreValue<std::uint32_t> flags(m_viewFlags, m_viewFlags & ~std::uint32_t(VF_ZOOM_FIT));

    std::unique_ptr<CQVDC> dc;
    if (kind == CDrawText::RENDER_SCREEN) {
        dc = m_pWindow->GetDC();
        if (!dc)
            dc = CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY);
    } else if (kind == CDrawText::RENDER_PRINTER) {
        dc = CQVDC::ForPrinter(CPrinterHost::Current().GetPrinterDC());
    }
    std::unique_ptr<CLayoutContext> layout(PrepareLayout(nullptr, dc.get(), kind));
    layout->m_nCurrentSlot = 0;
    layout->m_bExtentOnly = extentOnly;
    struct CRelease
    {
        CLayoutContext& layout;
        ~CRelease()
        {
            if (layout.m_pDrawText)
                layout.m_pDrawText->ReleaseDCs();
        }
    } release{*layout};
    LayoutPage(*layout, static_cast<unsigned>(LAYOUT_MEASURE) | LAYOUT_BOARD_ALONE);
    return layout;
}

CSize CQuorvelView::MeasureGame(CPBNGame& game, int kind, int index)
{
    const std::unique_ptr<CLayoutContext> layout = LayoutGameAlone(game, kind, index, true);
    const CRect& extent = layout->m_rcBoardExtent;
    CSize size;
    size.cy = extent.IsEmpty() ? std::max(extent.Height(), 0) : extent.Height();
    size.cx = layout->m_pDrawText ? layout->m_pDrawText->m_nAvailableWidth : 0;
    if (kind == CDrawText::RENDER_SCREEN) {
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        size.cx = MulDiv(size.cx, m_nScreenDpiX, metrics.dpiX > 0 ? metrics.dpiX : 600);
    }
    return size;
}

CSize CQuorvelView::MeasureBoard(int board, bool dealOnly)
{
    CPBNGame* game = m_doc.GetGame(board);
    if (!game)
        return CSize{};
    if (dealOnly && (!(game->m_dwFlags & kDisplayDiagram) || !HoldsDeal(*game)))
        return CSize{};
    CPBNGame::CMeasuredSize& cache = game->m_measured[0];
    if (!cache.m_bValid) {
        const CSize size = MeasureGame(*game, CDrawText::RENDER_PRINTER, board);
        cache.m_cx = size.cx;
        cache.m_cy = size.cy;
        cache.m_bValid = 1;
    }
    return CSize{cache.m_cx, cache.m_cy};
}

// ---- Pagination ----

void CQuorvelView::Paginate()
{
    CPageList& list = GetPageList();
    CFlowRecord& record = m_flow;
    const bool wasValid = record.valid;
    record.valid = false;
    const int n = m_doc.GetGameCount();
    const bool fullScreen = (m_viewFlags & VF_FULL_SCREEN) != 0;
    const int docStyle = m_doc.m_nLayoutKind;
    const int style = fullScreen ? 1 : docStyle;
    if (n <= 0) {
        list.m_pages.clear();
        return;
    }

    const CFixedRecord fixed = m_fixed;
    m_fixed = CFixedRecord{};
    if (IsFlowingStyle(style)) {
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        const int available = GetContentRect(0).Height();
        const int columns = style == 60 ? 1 : GetLayoutColumns(style);
        const int gap = std::max(0, MulDiv(m_doc.m_nGutterHeight, metrics.dpiY, 1000));
        const bool gutters = (m_doc.m_dwOptions & QVO_GUTTERH) && !fullScreen && !m_pWindow->IsInPlaceActive()
            && !CFrameHost::Current().IsDocumentEmbedded(m_doc) && style != 1;
        const int halfGap = gutters ? gap / 2 : 0;
        const bool dealOnly = style == 60;
        const std::size_t count = static_cast<std::size_t>(n);

        // Boards added or removed in one place since the last walk (a board
        // appended, pasted or deleted): the record of the boards after them
        // moves with them, and the walk starts again at the first of them.
        const std::vector<std::unique_ptr<CPBNGame>>& games = m_doc.m_games;
        bool spliced = false;
        std::size_t f = 0;
        const std::size_t known = record.games.size();
        if (wasValid && known != count && record.heights.size() == known && record.before.size() == known + 1
            && record.places.size() == known && (!dealOnly || record.hasDeal.size() == known)) {
            while (f < known && f < count && record.games[f] == games[f].get())
                ++f;
            const std::size_t added = count > known ? count - known : 0;
            const std::size_t removed = known > count ? known - count : 0;
            bool same = true;
            for (std::size_t i = f + removed; same && i < known; ++i)
                same = record.games[i] == games[i - removed + added].get();
            if (same) {
                spliced = true;
                // Per board from f; the walk's states from f + 1, so that the
                // state before board f stays the one after the board before.
                const auto move = [&](auto& values, std::size_t at, const auto& fill) {
                    const auto where = values.begin() + std::ptrdiff_t(at);
                    if (added)
                        values.insert(where, added, fill);
                    else
                        values.erase(where, where + std::ptrdiff_t(removed));
                };
                move(record.heights, f, 0);
                move(record.before, f + 1, CFlowState(record.before[f]));
                move(record.places, f, CFlowPlace{});
                move(record.games, f, static_cast<const CPBNGame*>(nullptr));
                if (dealOnly)
                    move(record.hasDeal, f, char(0));
            }
        }
        // What was read of each board holds only where the board still is.
        bool boardsInPlace = record.games.size() == count;
        record.games.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (record.games[i] != games[i].get()) {
                record.games[i] = games[i].get();
                boardsInPlace = false;
            }
        }

        // The last walk still holds when it had these settings, these boards
        // and gave the pages the list still has.
        const bool again = wasValid && record.available == available && record.columns == columns
            && record.gap == gap && record.halfGap == halfGap && record.dealOnly == dealOnly
            && record.heights.size() == count && record.before.size() == count + 1
            && list.m_pages.size() == static_cast<std::size_t>(record.before[count].page) + 1;
        if (!again) {
            record.available = available;
            record.columns = columns;
            record.gap = gap;
            record.halfGap = halfGap;
            record.dealOnly = dealOnly;
            record.heights.assign(count, 0);
            record.before.assign(count + 1, CFlowState{});
            record.places.assign(count, CFlowPlace{});
            record.hasDeal.clear();
        }
        // Whether a board has a deal is read again only after a change of tags.
        const std::uint64_t epoch = CPBNGame::TagEpoch();
        const bool dealsKnown = again && dealOnly && boardsInPlace && record.tagEpoch == epoch
            && record.hasDeal.size() == count;
        if (dealOnly && !dealsKnown)
            record.hasDeal.assign(count, 0);
        record.tagEpoch = epoch;

        // Every board's height, measured where its cache is stale; the walk
        // restarts at the first one that changed. Boards are measured with
        // the page list empty, as on a first pagination.
        int first = again ? -1 : 0;
        int last = again ? -1 : n - 1;
        std::vector<CPage> pages;
        pages.swap(list.m_pages);
        for (int board = 0; board < n; ++board) {
            const std::size_t b = static_cast<std::size_t>(board);
            // Boards are apart in memory and mostly only their cache is
            // read: the ones a little ahead are fetched meanwhile.
            constexpr std::size_t kAhead = 8;
            if (b + kAhead < games.size() && games[b + kAhead])
                __builtin_prefetch(&games[b + kAhead]->m_measured[0]);
            const CPBNGame* game = b < games.size() ? games[b].get() : nullptr;
            bool measured = game != nullptr;
            if (game && dealOnly) {
                char& hasDeal = record.hasDeal[b];
                if (!dealsKnown)
                    hasDeal = HoldsDeal(*game);
                measured = hasDeal && (game->m_dwFlags & kDisplayDiagram);
            }
            int h = 0;
            if (measured)
                h = game->m_measured[0].m_bValid ? game->m_measured[0].m_cy : MeasureBoard(board, false).cy;
            int& kept = record.heights[static_cast<std::size_t>(board)];
            if (again && kept != h) {
                if (first < 0)
                    first = board;
                last = board;
            }
            kept = h;
        }
        list.m_pages.swap(pages);
        if (again && spliced) {
            // The boards after the splice hold other numbers now: every page
            // from the splice on is filled again.
            const int from = std::min(int(f), n - 1);
            first = first < 0 ? from : std::min(first, from);
            last = n - 1;
        }
        if (first < 0) {
            record.valid = true;
            return;
        }

        // The walk from the first changed board. Past the last changed one,
        // a board met in the state it was met in before ends it: from there
        // on every place is as it was.
        CFlowState state = record.before[static_cast<std::size_t>(first)];
        int resumed = n;
        for (int board = first; board < n; ++board) {
            const std::size_t b = static_cast<std::size_t>(board);
            if (again && board > last && record.before[b] == state) {
                resumed = board;
                break;
            }
            record.before[b] = state;
            const int h = record.heights[b];
            // A board that takes no room stays where it is: moving it on
            // after a board taller than the page would leave a blank page.
            if (state.placed && h > 0 && available < AddSaturated(AddSaturated(state.used, h), halfGap)) {
                state.used = 0;
                if (++state.column >= columns) {
                    state.column = 0;
                    ++state.page;
                    state.placed = false;
                }
            }
            record.places[b] = CFlowPlace{state.page, state.column};
            state.placed = true;
            state.used = AddSaturated(state.used, h);
            if (!(style == 60 && h == 0))
                state.used = AddSaturated(state.used, gap);
        }
        if (resumed == n)
            record.before[count] = state;

        // The pages from the one the walk started on to the one it ended
        // on are filled again; pages are runs of boards in document order.
        const int firstPage = record.before[static_cast<std::size_t>(first)].page;
        const int lastPage = record.places[static_cast<std::size_t>(resumed - 1)].page;
        int from = first;
        while (from > 0 && record.places[static_cast<std::size_t>(from - 1)].page == firstPage)
            --from;
        int to = resumed;
        while (to < n && record.places[static_cast<std::size_t>(to)].page == lastPage)
            ++to;
        if (resumed == n)
            list.m_pages.resize(static_cast<std::size_t>(state.page) + 1);
        for (int p = firstPage; p <= lastPage; ++p) {
            CPage& target = list.m_pages[static_cast<std::size_t>(p)];
            target.m_boards.clear();
            target.m_nColumnCounts = {};
        }
        for (int board = from; board < to; ++board) {
            const CFlowPlace& place = record.places[static_cast<std::size_t>(board)];
            CPage& target = list.m_pages[static_cast<std::size_t>(place.page)];
            target.m_boards.push_back(board);
            ++target.m_nColumnCounts[static_cast<std::size_t>(place.column)];
        }
        record.valid = true;
        return;
    }

    if (style == 18) {
        list.m_pages.clear();
        int visible = 0;
        for (int board = 0; board < n; ++board) {
            if (GameHasVisibleContent(m_doc, *m_doc.GetGame(board)))
                ++visible;
        }
        list.m_pages.resize(static_cast<std::size_t>((visible + 17) / 18));
        int page = 0;
        int cell = 2;   // cells 0 and 1 hold the title box
        for (int board = 0; board < n && page < static_cast<int>(list.m_pages.size()); ++board) {
            if (!GameHasVisibleContent(m_doc, *m_doc.GetGame(board)))
                continue;
            CPage& target = list.m_pages[static_cast<std::size_t>(page)];
            target.m_boards.push_back(board);
            ++target.m_nColumnCounts[static_cast<std::size_t>(cell % 4)];
            if (++cell >= 20) {
                cell = 2;
                ++page;
            }
        }
        return;
    }

    const int perPage = style == 20 ? 2 : (style == 2 || style == 4 ? style : 1);
    const int pages = (n + perPage - 1) / perPage;
    // Facing boards of the interleaved style move with every board added;
    // otherwise the full pages of the last pagination still hold.
    const bool interleaved = docStyle == 20 && style == 20;
    int from = 0;
    if (!interleaved && fixed.style == style && fixed.docStyle == docStyle && fixed.perPage == perPage
        && list.m_pages.size() == static_cast<std::size_t>((fixed.count + perPage - 1) / perPage))
        from = std::min(fixed.count, n) / perPage;
    list.m_pages.resize(static_cast<std::size_t>(pages));
    for (int p = from; p < pages; ++p) {
        CPage& target = list.m_pages[static_cast<std::size_t>(p)];
        target.m_boards.clear();
        const int m = std::min(n - p * perPage, perPage);
        switch (style) {
        case 2:
            target.m_nColumnCounts = {1, m > 1 ? 1 : 0, 0, 0};
            break;
        case 4:
            target.m_nColumnCounts = {m < 3 ? 1 : 2, m < 4 ? (m > 1 ? 1 : 0) : 2, 0, 0};
            break;
        case 20:
            target.m_nColumnCounts = {m, 0, 0, 0};
            break;
        default:
            target.m_nColumnCounts = {1, 0, 0, 0};
            break;
        }
        for (int k = p * perPage; k < p * perPage + m; ++k) {
            int board = k;
            if (docStyle == 20 && style == 20)
                board = (k % 2 == 0) ? k / 2 : k / 2 + (n + 1) / 2;
            target.m_boards.push_back(board);
        }
    }
    m_fixed = CFixedRecord{style, docStyle, n, perPage};
}

int CQuorvelView::FindPage(int board, int& firstBoard, int& slot, const CPage** page)
{
    firstBoard = -1;
    slot = -1;
    if (page)
        *page = nullptr;
    const CPageList* list = FindPageList();
    if (!list || board < 0)
        return -1;
    // Whether the board is on page p; if so, where.
    const auto onPage = [&](std::size_t p) {
        const std::vector<int>& boards = list->m_pages[p].m_boards;
        const auto found = std::find(boards.begin(), boards.end(), board);
        if (found == boards.end())
            return false;
        firstBoard = boards.front();
        slot = static_cast<int>(found - boards.begin());
        if (page)
            *page = &list->m_pages[p];
        return true;
    };
    // After a flowing pagination the board's place names its page, after a
    // pagination of a fixed number of boards a page its number does; any
    // other list is searched from the start.
    const std::size_t b = static_cast<std::size_t>(board);
    const std::size_t pages = list->m_pages.size();
    if (m_fixed.style >= 0 && !(m_fixed.style == 20 && m_fixed.docStyle == 20)
        && pages == static_cast<std::size_t>((m_fixed.count + m_fixed.perPage - 1) / m_fixed.perPage)) {
        const std::size_t p = b / static_cast<std::size_t>(m_fixed.perPage);
        if (p < pages && onPage(p))
            return static_cast<int>(p);
    }
    if (m_flow.valid && b < m_flow.places.size() && !m_flow.before.empty()
        && pages == static_cast<std::size_t>(m_flow.before.back().page) + 1) {
        const std::size_t p = static_cast<std::size_t>(m_flow.places[b].page);
        if (onPage(p))
            return static_cast<int>(p);
    }
    for (std::size_t p = 0; p < pages; ++p) {
        if (onPage(p))
            return static_cast<int>(p);
    }
    return -1;
}

int CQuorvelView::FindPage(int board)
{
    int firstBoard = -1;
    int slot = -1;
    return FindPage(board, firstBoard, slot, nullptr);
}

bool CQuorvelView::GameHasVisibleContent(const CQuorvelDoc& doc, const CPBNGame& game)
{
    const int style = doc.m_nLayoutKind;
    const std::uint32_t shown = game.m_dwFlags;
    auto has = [&game](int tag) { return !game.GetTagValue(tag).isEmpty(); };
    const bool diagramContent = style == 60
        ? has(TAG_DEAL)
        : has(TAG_DEAL) || has(TAG_SCORETABLE) || has(TAG_BOARD) || has(TAG_DEALER) || has(TAG_VULNERABLE);
    if (style == 18 || style == 60)
        return (shown & kDisplayDiagram) && diagramContent;
    if (!game.GetContractValue().isEmpty() || game.CountPlayCards(1) > 0)
        return true;
    if ((shown & kDisplayDiagram) && diagramContent)
        return true;
    if ((shown & 0x10) && has(TAG_AUCTION))
        return true;
    const bool resultsContent = has(TAG_RESULT) || has(TAG_SCORE) || has(TAG_SCORETABLE) || (shown & 0x800);
    if ((shown & 0x2) && resultsContent)
        return true;
    // The commentary sections: Event, Diagram, Auction and Final commentary.
    static constexpr struct
    {
        std::uint32_t bit;
        int group;
    } kCommentary[] = {{0x20, 0}, {0x40, 1}, {0x80, 2}, {0x4, 3}};
    for (const auto& section : kCommentary) {
        if ((shown & section.bit) && !game.GetGroupCommentary(section.group).isEmpty())
            return true;
    }
    return false;
}

// ---- The current board's rectangle ----

bool CQuorvelView::GetCurrentBoardRect(CRect& rect)
{
    CLayoutContext& layout = *m_pLayout;
    const int slot = m_nCurrentSlot;
    if (slot < 0 || slot >= layout.GetSlotCount())
        return false;
    const int style = (m_viewFlags & VF_FULL_SCREEN) ? 1 : m_doc.m_nLayoutKind;
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const int gapX = std::max(0, MulDiv(m_doc.m_nGutterWidth, metrics.dpiX, 1000));
    const int gapY = std::max(0, MulDiv(m_doc.m_nGutterHeight, metrics.dpiY, 1000));
    CRect r = layout.m_rcPageContent;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    auto splitX = [&](bool right) {
        if (right)
            r.left = cx + gapX - gapX / 2;
        else
            r.right = cx - gapX / 2;
    };
    auto splitY = [&](bool bottom) {
        if (bottom)
            r.top = cy + gapY - gapY / 2;
        else
            r.bottom = cy - gapY / 2;
    };
    switch (style) {
    case 2:
        splitX(slot & 1);
        break;
    case 4:
        splitX(slot & 1);
        splitY(slot & 2);
        break;
    case 20:
        splitY(slot & 1);
        break;
    case 18: {
        const int cell = slot + 2;
        const int width = r.Width() / 4;
        const int height = r.Height() / 5;
        r.left += (cell % 4) * width;
        r.top += (cell / 4) * height;
        r.right = r.left + width;
        r.bottom = r.top + height;
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 60: {
        // Style 60 flows down one column as wide as the content.
        const int columns = style == 60 ? 1 : GetLayoutColumns(style);
        const int width = std::max(0, (r.Width() - (columns - 1) * gapX) / columns);
        const int column = style == 60 ? 0 : layout.GetColumnOfSlot(slot);
        r.left += column * (width + gapX);
        r.right = r.left + width;
        int first = 0;
        for (int c = 0; c < column; ++c)
            first += layout.m_nColumnCounts[static_cast<std::size_t>(c)];
        int y = r.top;
        for (int s = first; s < slot; ++s) {
            const int h = MeasureBoard(layout.GetSlotBoard(s), style == 60).cy;
            y = AddSaturated(y, h);
            if (!(style == 60 && h == 0))
                y = AddSaturated(y, gapY);
        }
        r.top = y;
        r.bottom = AddSaturated(y, MeasureBoard(layout.GetSlotBoard(slot), style == 60).cy);
        break;
    }
    default:
        break;
    }
    rect = layout.m_xform.MapRect(r);
    return true;
}
