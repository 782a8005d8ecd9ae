// Pagination: which boards go on which page, and in which column, for the
// document's layout style. Flowing styles measure each board laid out alone
// at the printer's resolution (cached on the board) and fill columns from
// top to bottom; the other styles put a fixed number of boards on a page.

#include "view/QuorvelView.h"

#include "document/FrameHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/MeasuredSizes.h"
#include "model/PBNGame.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/ViewBorrow.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

// Whether the board holds a deal, read in place: in the deal-only style
// only the boards that hold one take room.
bool HoldsDeal(const CPBNGame& game)
{
    const CPBNTag* deal = game.GetTagRecord(TAG_DEAL);
    return deal && !deal->m_strValue.isEmpty();
}

// Boards added or removed in one place: the first place that differs, and
// how many boards came in or went there.
struct CSplice
{
    bool found = false;
    std::size_t at = 0;
    std::size_t added = 0;
    std::size_t removed = 0;
};

// The first place from "from" on, below "end", whose board in the record
// differs from the document's; "end" when none does. The record is compared
// from the first place the list noted a change at, which after too many
// changes is the first place of all, so this is kept to a fraction of the
// work of one board added: places are compared a block at a time without a
// branch per place, which the compiler turns into vector code, in the
// widest vectors the processor has.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define QV_WIDEST_VECTORS
#endif
QV_WIDEST_VECTORS std::size_t FirstDifference(const std::vector<const CPBNGame*>& known,
                                               const std::vector<std::unique_ptr<CPBNGame>>& games, std::size_t from,
                                               std::size_t end)
{
    constexpr std::size_t kBlock = 64;
    std::size_t i = from;
    const CPBNGame* const* const a = known.data();
    const std::unique_ptr<CPBNGame>* const b = games.data();
    while (i + kBlock <= end) {
        std::uintptr_t diff = 0;
        for (std::size_t k = i; k < i + kBlock; ++k)
            diff |= reinterpret_cast<std::uintptr_t>(a[k]) ^ reinterpret_cast<std::uintptr_t>(b[k].get());
        if (diff != 0)
            break;
        i += kBlock;
    }
    while (i < end && a[i] == b[i].get())
        ++i;
    return i;
}
#undef QV_WIDEST_VECTORS

// The first place the document's list may differ from the one a record
// last followed: the list notes the first place each change touched, so the
// places before the first of them since are the same; without those notes
// (a record that followed no list yet, or too many changes since), the
// first place.
template <typename Track>
std::size_t FirstChangedPlace(const Track& track, const CGameList& games)
{
    const std::size_t from = track.listEpoch == UINT64_MAX ? 0 : games.FirstChangedSince(track.listEpoch);
    return std::min({from, track.games.size(), games.size()});
}

// Compares the boards a record holds with the document's: found when the
// boards before one place and the boards after it are the ones the record
// holds there, and only their number differs. The places before "from" are
// known to hold the same boards.
CSplice FindSplice(const std::vector<const CPBNGame*>& known, const std::vector<std::unique_ptr<CPBNGame>>& games,
                   std::size_t from)
{
    CSplice splice;
    const std::size_t count = games.size();
    const std::size_t had = known.size();
    if (had == count)
        return splice;
    const std::size_t f = FirstDifference(known, games, std::min({from, had, count}), std::min(had, count));
    const std::size_t added = count > had ? count - had : 0;
    const std::size_t removed = had > count ? had - count : 0;
    for (std::size_t i = f + removed; i < had; ++i) {
        if (known[i] != games[i - removed + added].get())
            return splice;
    }
    return CSplice{true, f, added, removed};
}

// Inserts or erases a splice's boards in one of a record's lists, where
// "at" is the place of the splice's first board in that list.
template <typename Values, typename Fill>
void MoveWithSplice(Values& values, std::size_t at, const CSplice& splice, const Fill& fill)
{
    const auto where = values.begin() + std::ptrdiff_t(at);
    if (splice.added)
        values.insert(where, splice.added, fill);
    else
        values.erase(where, where + std::ptrdiff_t(splice.removed));
}

// Moves a record's boards with a splice, then puts the document's boards
// in their places: the places whose board was not the one there before
// are added to changed, comparing from "from" on. Boards no longer held are
// forgotten. The record then follows the list's notes from its count now
// (until it holds the list's boards, from none).
template <typename Track>
void FollowBoards(Track& track, const CGameList& list, const CSplice& splice, std::size_t from,
                  std::vector<std::size_t>& changed)
{
    const std::vector<std::unique_ptr<CPBNGame>>& games = list;
    track.listEpoch = UINT64_MAX;
    if (splice.found) {
        for (std::size_t i = splice.at; i < splice.at + splice.removed; ++i)
            track.known.erase(track.games[i]);
        MoveWithSplice(track.games, splice.at, splice, static_cast<const CPBNGame*>(nullptr));
        // The boards before and after the splice were found in place.
        for (std::size_t i = splice.at; i < splice.at + splice.added; ++i) {
            track.games[i] = games[i].get();
            changed.push_back(i);
        }
    } else {
        const std::size_t count = games.size();
        track.games.resize(count);
        for (std::size_t i = FirstDifference(track.games, games, std::min(from, count), count); i < count;
             i = FirstDifference(track.games, games, i + 1, count)) {
            track.games[i] = games[i].get();
            changed.push_back(i);
        }
    }
    track.listEpoch = list.Epoch();
}

// Adds to changed the places of the held boards whose measured sizes were
// dropped or whose tags changed (a board freed changes its tags) since the
// record last followed the notes of such changes. False when more changed
// than is remembered, or when read is false: the caller then reads every
// board. Either way the record has followed the notes up to now.
template <typename Track>
bool FollowNotes(CQuorvelDoc& doc, Track& track, bool read, std::vector<std::size_t>& changed)
{
    const std::uint64_t measureNow = MeasureEpoch();
    const std::uint64_t tagNow = CPBNGame::TagEpoch();
    bool complete = read && track.measureEpoch != 0 && measureNow - track.measureEpoch <= kMeasureJournal
        && track.tagEpoch != 0 && tagNow - track.tagEpoch <= CPBNGame::kTagJournal;
    const auto note = [&](const CPBNGame* game) {
        if (!track.known.contains(game))
            return;
        const int index = doc.IndexOfGame(game);
        if (index >= 0)
            changed.push_back(std::size_t(index));
    };
    for (std::uint64_t epoch = track.measureEpoch + 1; complete && epoch <= measureNow; ++epoch) {
        const CPBNGame* game = nullptr;
        complete = MeasureChangeAt(epoch, game);
        if (complete)
            note(game);
    }
    for (std::uint64_t epoch = track.tagEpoch + 1; complete && epoch <= tagNow; ++epoch) {
        CPBNGame::CTagChange change;
        complete = CPBNGame::TagChangeAt(epoch, change);
        if (complete)
            note(change.game);
    }
    track.measureEpoch = measureNow;
    track.tagEpoch = tagNow;
    return complete;
}

// After a pass over every board: the record holds exactly the document's.
template <typename Track>
void KnowEveryBoard(Track& track)
{
    track.known.clear();
    track.known.reserve(track.games.size());
    track.known.insert(track.games.begin(), track.games.end());
}

// Changed places are read one by one while they are few; beyond that, as
// after a change of every board, one pass over every board costs less.
bool FewChanged(std::size_t changed, std::size_t count)
{
    return changed <= count / 4 + 16;
}

// A pagination pass measures every board alone on the printer: its boards
// share one drawing context, left as new for each board, so the printer's
// devices and the fonts made on them last for the pass, not for a board.
struct CMeasurePass
{
    explicit CMeasurePass(const CQuorvelView& view);
    ~CMeasurePass();
    CMeasurePass(const CMeasurePass&) = delete;
    CMeasurePass& operator=(const CMeasurePass&) = delete;

    const CQuorvelView* view;
    CMeasurePass* outer;
    std::unique_ptr<CDrawText> spare;   // the context between two boards
    CDpi dpi;                           // the printer's, on which it measures
};

thread_local CMeasurePass* t_measurePass = nullptr;

CMeasurePass::CMeasurePass(const CQuorvelView& v) : view(&v), outer(t_measurePass)
{
    t_measurePass = this;
}

CMeasurePass::~CMeasurePass()
{
    t_measurePass = outer;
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

    CMeasurePass* pass = t_measurePass && t_measurePass->view == this ? t_measurePass : nullptr;
    if (pass && extentOnly && kind == CDrawText::RENDER_PRINTER) {
        // The pass's context, as PrepareLayout would make it, without
        // making its devices and fonts again.
        const CPrinterDC printer = CPrinterHost::Current().GetPrinterDC();
        const CDpi dpi{printer.m_metrics.dpiX, printer.m_metrics.dpiY};
        if (pass->spare && !(pass->dpi == dpi))
            pass->spare.reset();
        auto layout = std::make_unique<CLayoutContext>();
        CPage page;
        page.m_nColumnCounts = {1, 0, 0, 0};
        page.m_boards = {m_doc.m_nCurGame};
        layout->SetPage(&page);
        if (pass->spare) {
            layout->m_pDrawText = std::move(pass->spare);
            layout->m_pDrawText->ResetForNextLayout();
        } else {
            layout->m_pDrawText = std::make_unique<CDrawText>();
            layout->m_pDrawText->SetOutputDC(CQVDC::ForPrinter(printer).release(), true);
            layout->m_pDrawText->SetReferenceDC(CQVDC::ForPrinter(printer));
            pass->dpi = dpi;
        }
        CDrawText& drawText = *layout->m_pDrawText;
        drawText.m_nRenderKind = kind;
        if (&drawText.GetPipFont() != &m_doc.m_pipFont)
            drawText.SetPipFont(&m_doc.m_pipFont);
        drawText.SetZoom(1.0);
        drawText.SetGrayscale(!m_bColor[OUTPUT_PRINTER]);
        layout->m_nCurrentSlot = 0;
        layout->m_bExtentOnly = true;
        LayoutPage(*layout, static_cast<unsigned>(LAYOUT_MEASURE) | LAYOUT_BOARD_ALONE);
        return layout;
    }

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
    // The pass's context goes back to it for the next board.
    if (CMeasurePass* pass = t_measurePass; pass && pass->view == this && kind == CDrawText::RENDER_PRINTER
        && !pass->spare && layout->m_pDrawText && layout->m_pDrawText->GetOutputDC())
        pass->spare = std::move(layout->m_pDrawText);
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
    CMeasurePass pass(*this);
    CPageList& list = GetPageList();
    CFlowRecord& record = m_flow;
    const bool wasValid = record.valid;
    record.valid = false;
    const bool cellsWereValid = m_cells.valid;
    m_cells.valid = false;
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
        CBoardTrack& track = m_flowTrack;
        const std::size_t known = track.games.size();
        const std::size_t same = FirstChangedPlace(track, m_doc.m_games);
        CSplice splice;
        if (wasValid && known != count && record.heights.size() == known && record.before.size() == known + 1
            && record.places.size() == known)
            splice = FindSplice(track.games, games, same);
        const bool spliced = splice.found;
        const std::size_t f = splice.at;
        if (spliced) {
            // Per board from f; the walk's states from f + 1, so that the
            // state before board f stays the one after the board before.
            MoveWithSplice(record.heights, f, splice, 0);
            MoveWithSplice(record.before, f + 1, splice, CFlowState(record.before[f]));
            MoveWithSplice(record.places, f, splice, CFlowPlace{});
        }
        // What was read of each board holds only where the board still is.
        std::vector<std::size_t> changed;
        FollowBoards(track, m_doc.m_games, splice, same, changed);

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
        }

        // A board's height is its measured size alone, and in the deal-only
        // style also its deal and its diagram's display flag: every change
        // to these is noted (a change of display flags drops the board's
        // measured sizes). The boards that moved and the ones noted as
        // changed are the only ones read, while they are few.
        const bool followed = FollowNotes(m_doc, track, again, changed) && track.known.size() <= 2 * count + 64;
        const bool readChanged = followed && FewChanged(changed.size(), count);

        // The boards' heights, measured where the cache is stale; the walk
        // restarts at the first one that changed. Boards are measured with
        // the page list empty, as on a first pagination.
        int first = again ? -1 : 0;
        int last = again ? -1 : n - 1;
        std::vector<CPage> pages;
        pages.swap(list.m_pages);
        const auto readHeight = [&](std::size_t b) {
            const CPBNGame* game = games[b].get();
            bool measured = game != nullptr;
            if (game && dealOnly)
                measured = (game->m_dwFlags & kDisplayDiagram) && HoldsDeal(*game);
            int h = 0;
            if (measured)
                h = game->m_measured[0].m_bValid ? game->m_measured[0].m_cy : MeasureBoard(int(b), false).cy;
            int& kept = record.heights[b];
            if (again && kept != h) {
                if (first < 0 || int(b) < first)
                    first = int(b);
                last = std::max(last, int(b));
            }
            kept = h;
        };
        if (readChanged) {
            for (const std::size_t b : changed) {
                readHeight(b);
                track.known.insert(games[b].get());
            }
        } else {
            for (std::size_t b = 0; b < count; ++b) {
                // Boards are apart in memory and mostly only their cache is
                // read: the ones a little ahead are fetched meanwhile.
                constexpr std::size_t kAhead = 8;
                if (b + kAhead < count && games[b + kAhead])
                    __builtin_prefetch(&games[b + kAhead]->m_measured[0]);
                readHeight(b);
            }
            KnowEveryBoard(track);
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
        PaginateCells(list, n, cellsWereValid);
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

// The hand-record style: eighteen boards with content a page, in cells
// after the two of the title box, four a row. The boards after the first
// one that was added, removed or changed its content are placed again; the
// pages before it stay as they are.
void CQuorvelView::PaginateCells(CPageList& list, int n, bool wasValid)
{
    constexpr std::size_t kPerPage = 18;
    constexpr int kFirstCell = 2;   // cells 0 and 1 hold the title box
    CCellRecord& record = m_cells;
    CBoardTrack& track = record.track;
    const std::vector<std::unique_ptr<CPBNGame>>& games = m_doc.m_games;
    const std::size_t count = static_cast<std::size_t>(n);
    // The last pagination holds when the list still has its pages.
    const bool listKept = wasValid && record.visible.size() == track.games.size()
        && list.m_pages.size() == (record.shown + kPerPage - 1) / kPerPage;
    const std::size_t same = FirstChangedPlace(track, m_doc.m_games);
    CSplice splice;
    if (listKept)
        splice = FindSplice(track.games, games, same);
    if (splice.found) {
        const auto gone = record.visible.begin() + std::ptrdiff_t(splice.at);
        record.shown -= std::size_t(std::count(gone, gone + std::ptrdiff_t(splice.removed), char(1)));
        MoveWithSplice(record.visible, splice.at, splice, char(0));
    }
    std::vector<std::size_t> changed;
    FollowBoards(track, m_doc.m_games, splice, same, changed);
    const bool again = listKept && record.visible.size() == count;
    const bool followed = FollowNotes(m_doc, track, again, changed) && track.known.size() <= 2 * count + 64;

    // The first board whose place may have changed.
    std::size_t first = count;
    if (followed && FewChanged(changed.size(), count)) {
        if (splice.found)
            first = splice.at;
        for (const std::size_t b : changed) {
            const char visible = GameHasVisibleContent(m_doc, *games[b]) ? 1 : 0;
            if (visible != record.visible[b]) {
                first = std::min(first, b);
                record.shown = visible ? record.shown + 1 : record.shown - 1;
            }
            record.visible[b] = visible;
            track.known.insert(games[b].get());
        }
    } else {
        record.visible.resize(count);
        record.shown = 0;
        for (std::size_t b = 0; b < count; ++b) {
            record.visible[b] = GameHasVisibleContent(m_doc, *games[b]) ? 1 : 0;
            record.shown += std::size_t(record.visible[b]);
        }
        KnowEveryBoard(track);
        first = 0;
        list.m_pages.clear();
    }

    // Boards removed from the end leave no board to start from: the pages
    // still list them, and are cut back from where they were.
    if (first < count || list.m_pages.empty() || (splice.found && splice.removed > 0)) {
        // The boards before the first changed one keep their numbers and
        // cells: the pages before the last one holding any of them are full,
        // and that page is filled on from there.
        const auto starts = [](std::size_t value, const CPage& p) { return int(value) <= p.m_boards.front(); };
        const auto after = std::upper_bound(list.m_pages.begin(), list.m_pages.end(), first, starts);
        std::size_t before = 0;
        if (after != list.m_pages.begin()) {
            const std::vector<int>& boards = std::prev(after)->m_boards;
            before = kPerPage * std::size_t(std::prev(after) - list.m_pages.begin())
                + std::size_t(std::lower_bound(boards.begin(), boards.end(), int(first)) - boards.begin());
        }
        std::size_t page = before / kPerPage;
        const std::size_t kept = before % kPerPage;
        list.m_pages.resize(page + (kept ? 1 : 0));
        if (kept) {
            CPage& target = list.m_pages[page];
            target.m_boards.resize(kept);
            target.m_nColumnCounts = {};
            for (std::size_t k = 0; k < kept; ++k)
                ++target.m_nColumnCounts[static_cast<std::size_t>((kFirstCell + int(k)) % 4)];
        }
        for (std::size_t b = first; b < count; ++b) {
            if (!record.visible[b])
                continue;
            if (list.m_pages.empty() || list.m_pages.back().m_boards.size() >= kPerPage)
                list.m_pages.emplace_back();
            CPage& target = list.m_pages.back();
            const int cell = kFirstCell + static_cast<int>(target.m_boards.size());
            target.m_boards.push_back(static_cast<int>(b));
            ++target.m_nColumnCounts[static_cast<std::size_t>(cell % 4)];
        }
    }
    record.valid = true;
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
    if (m_cells.valid && b < m_cells.visible.size()) {
        // After a hand-record pagination a board without content is on no
        // page, and the pages hold boards in document order: the board is
        // on the last page that starts at or before it.
        if (!m_cells.visible[b])
            return -1;
        const auto starts = [](int value, const CPage& p) { return p.m_boards.empty() || value < p.m_boards.front(); };
        const auto after = std::upper_bound(list->m_pages.begin(), list->m_pages.end(), board, starts);
        const std::size_t p = static_cast<std::size_t>(after - list->m_pages.begin());
        if (p > 0 && onPage(p - 1))
            return static_cast<int>(p - 1);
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
