/*
 * Fills a layout's board slots from a page's column counts and board indexes, and answers which
 * board, column and column edge a slot has. The slot records come from a small per-thread store
 * and go back to it when the page changes or the layout ends, so their object trees are used
 * again. The column questions work from running sums of the four counts, so SetPage has to come
 * before them. SetRects depends on the transform already being set, as it maps the corners at
 * once.
 */
#include "view/LayoutContext.h"

#include "document/QuorvelDoc.h"
#include "platform/Exceptions.h"
#include "view/DrawText.h"

#include <numeric>

CQuorvelViewTypes::CBoardData::CBoardData()
{
    m_root.Init(nullptr, 0, 0, CBVObject::ID_INHERIT, "Board", SECTION_COUNT);
    // The class gives this array no initializer, so without the fill its values would be
    // indeterminate.
    m_nStops.fill(STOP_NONE);
    m_nFittedPoints.fill(0);
}

CQuorvelViewTypes::CBoardData::~CBoardData() = default;

void CQuorvelViewTypes::CBoardData::Reset()
{
    m_showHide.clear();
    m_root.Reset();
    m_root.Init(nullptr, 0, 0, CBVObject::ID_INHERIT, "Board", SECTION_COUNT);
    m_nBoard = -1;
    m_nStops.fill(STOP_NONE);
    m_nAuctionColumns.fill(0);
    m_nAuctionReach = 0;
    m_nPlayReach = 0;
    m_nPlayColumns.fill(0);
    // The offsets go back to -1 because 0 is a real offset, the slot's own left edge.
    m_nAuctionOffset = -1;
    m_nPlayOffset = -1;
}

namespace {

// The board records of layouts that ended, kept for the next layouts of
// the thread: pagination lays every board out alone in a layout of its own,
// and a record taken from here comes with the objects of a board's tree
// already made.
constexpr std::size_t kKeptBoardRecords = 16;

std::vector<std::unique_ptr<CQuorvelViewTypes::CBoardData>>& KeptBoardRecords()
{
    // One list per thread, so taking and keeping records needs no lock.
    thread_local std::vector<std::unique_ptr<CQuorvelViewTypes::CBoardData>> kept;
    return kept;
}

std::unique_ptr<CQuorvelViewTypes::CBoardData> NewBoardRecord()
{
    auto& kept = KeptBoardRecords();
    if (kept.empty())
        return std::make_unique<CQuorvelViewTypes::CBoardData>();
    std::unique_ptr<CQuorvelViewTypes::CBoardData> data = std::move(kept.back());
    kept.pop_back();
    data->Reset();
    return data;
}

void KeepBoardRecords(std::vector<std::unique_ptr<CQuorvelViewTypes::CBoardData>>& records)
{
    auto& kept = KeptBoardRecords();
    for (auto& data : records) {
        // The limit counts what the thread already holds: with 14 kept and 5 coming in, two are
        // stored and the clear below destroys the other three.
        if (data && kept.size() < kKeptBoardRecords)
            kept.push_back(std::move(data));
    }
    records.clear();
}

} // namespace

CPBNGame* CQuorvelViewTypes::CPrintDiag::GetBoard(const CQuorvelDoc& doc) const
{
    return doc.GetGame(m_nBoard);
}

int GetLayoutColumns(int style)
{
    switch (style) {
    case 2:
    case 4:
        return 2;
    case 8:
    case 9:
    case 10:
    case 11:
        return style - 7;
    case 18:
    case 60:
        return 4;
    default:
        return 1;
    }
}

CLayoutContext::CLayoutContext()
{
    m_stats.Init(nullptr, 0, 0, ID_STATS, "Stats", 0);
    m_finalText.Init(nullptr, 0, 0, ID_FINAL_TEXT, "FinalText", 0);
}

CLayoutContext::~CLayoutContext()
{
    // The drawing context goes first: it may hold the devices the slots'
    // objects were measured on.
    m_pDrawText.reset();
    KeepBoardRecords(m_slots);
}

void CLayoutContext::SetPage(const CPage* page)
{
    m_nColumnCounts = page ? page->m_nColumnCounts : std::array<int, 4>{};
    // Summed in 64 bits so that four large counts cannot overflow; a negative count adds no slots.
    long long total = 0;
    for (int count : m_nColumnCounts)
        total += std::max(count, 0);
    // The old records go back before new ones are drawn, so laying out another page can take the
    // same ones again. Pointers from GetSlotData do not outlive this call.
    KeepBoardRecords(m_slots);
    m_slots.reserve(static_cast<std::size_t>(total));
    for (long long i = 0; i < total; ++i) {
        auto data = NewBoardRecord();
        // A slot past the end of the page's board list keeps index -1, and GetSlotGame then gives
        // null for it.
        if (page && i < static_cast<long long>(page->m_boards.size()))
            data->m_nBoard = page->m_boards[static_cast<std::size_t>(i)];
        m_slots.push_back(std::move(data));
    }
    // A current slot still in range is kept; otherwise -1 makes GetCurrentBoardData throw until a
    // slot is chosen.
    if (m_nCurrentSlot >= GetSlotCount())
        m_nCurrentSlot = -1;
}

int CLayoutContext::GetSlotBoard(int slot) const
{
    if (slot < 0 || slot >= GetSlotCount())
        return -1;
    return m_slots[static_cast<std::size_t>(slot)]->m_nBoard;
}

CPBNGame* CLayoutContext::GetSlotGame(const CQuorvelDoc& doc, int slot) const
{
    // GetGame answers null for an index outside the board list.
    return doc.GetGame(GetSlotBoard(slot));
}

CLayoutContext::CBoardData* CLayoutContext::GetSlotData(int slot)
{
    if (slot < 0 || slot >= GetSlotCount())
        return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

CLayoutContext::CBoardData& CLayoutContext::GetCurrentBoardData()
{
    CBoardData* data = GetSlotData(m_nCurrentSlot);
    if (!data)
        ThrowInvalidArgException();
    return *data;
}

const CLayoutContext::CBoardData* CLayoutContext::GetReferenceSlotData() const
{
    const CLayoutContext* reference = m_pReference.get();
    const int slot = m_nCurrentSlot;
    // The same slot number is not enough: both layouts must hold the same board there, or
    // positions of another board would be followed.
    if (reference && slot >= 0 && slot < reference->GetSlotCount() && reference->GetSlotBoard(slot) == GetSlotBoard(slot))
        return reference->m_slots[static_cast<std::size_t>(slot)].get();
    return nullptr;
}

// With counts 3, 2, 0, 0 slot 3 passes the first sum of 3 and is below the second of 5, giving
// column 1. A slot beyond all counts gives 0, the same answer as the first column.
int CLayoutContext::GetColumnOfSlot(int slot) const
{
    int sum = 0;
    for (int column = 0; column < 4; ++column) {
        sum += m_nColumnCounts[static_cast<std::size_t>(column)];
        if (sum > slot)
            return column;
    }
    return 0;
}

namespace {

// The running counts before and through the column of a slot; false when
// the slot lies beyond the four counts.
bool ColumnBounds(const std::array<int, 4>& counts, int slot, int& before, int& through)
{
    if (slot < 0)
        return false;
    int sum = 0;
    for (int count : counts) {
        before = sum;
        sum += count;
        // Counts 3, 2, 0, 0 and slot 4 give before 3 and through 5. An empty column never raises
        // the sum, so it is passed over.
        if (sum > slot) {
            through = sum;
            return true;
        }
    }
    return false;
}

} // namespace

bool CLayoutContext::IsColumnStart(int slot, int style) const
{
    int before = 0;
    int through = 0;
    if (!ColumnBounds(m_nColumnCounts, slot, before, through))
        return false;
    switch (style) {
    case 1:
    case 2:
        return true;
    case 4:
    case 18:
        // Goes by the slot number alone; the column counts only decide whether the slot exists.
        return slot < 2;
    case 8:
    case 9:
    case 10:
    case 11:
        // With counts 3, 2, 0, 0 slots 0 and 3 start a column.
        return slot == before;
    case 20:
        return slot == 0;
    default:
        return false;
    }
}

bool CLayoutContext::IsLastInColumn(int slot, int style) const
{
    int before = 0;
    int through = 0;
    if (!ColumnBounds(m_nColumnCounts, slot, before, through))
        return false;
    switch (style) {
    case 1:
    case 2:
        return true;
    case 4:
        return slot > 1;
    case 20:
        return slot > 0;
    case 18:
    case 60:
        return false;
    default:
        // Styles 8 to 11 end here, as does any unlisted style, which IsColumnStart answers with
        // false. With counts 3, 2, 0, 0 slots 2 and 4 are last.
        return slot + 1 == through;
    }
}

void CLayoutContext::SetRects(const CRect* layoutRect, const CRect* availableRect)
{
    if (layoutRect)
        m_rcLayout = *layoutRect;
    if (availableRect)
        m_rcAvailable = *availableRect;
    // Mapped even when both arguments are null, so a call without rectangles refreshes the corners
    // after the transform changed.
    m_ptDeviceTopLeft = m_xform.MapPoint(CPoint{m_rcLayout.left, m_rcLayout.top});
    m_ptDeviceBottomRight = m_xform.MapPoint(CPoint{m_rcLayout.right, m_rcLayout.bottom});
    if (m_pDrawText)
        m_pDrawText->m_nAvailableWidth = m_rcAvailable.Width();
}
