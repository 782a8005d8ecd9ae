// The document's list of boards notes the first place each change touched:
// the places before the first noted since a count hold the boards they held
// then, and a reader too far behind, or with a count the list never gave,
// is told to compare from the first place.

#include "document/GameList.h"
#include "model/PBNGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Changes lists of blank boards in one way per case and checks the place FirstChangedSince reports
// against the boards' own addresses. Fill builds a list from Board's results, and Places records
// the addresses, which tell apart boards that are otherwise alike. Epoch and the addresses are
// read after filling and before the change, so the appends of the set-up lie outside what is
// measured.
std::unique_ptr<CPBNGame> Board()
{
    return std::make_unique<CPBNGame>();
}

void Fill(CGameList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.push_back(Board());
}

// The pointers own nothing, and a change may delete the boards behind them, so they serve for
// comparing addresses and are not followed.
std::vector<const CPBNGame*> Places(const CGameList& list)
{
    std::vector<const CPBNGame*> places;
    for (const auto& game : list)
        places.push_back(game.get());
    return places;
}

TEST(GameListTest, NotesTheFirstPlaceEachChangeTouched)
{
    const struct
    {
        const char* name;
        std::function<void(CGameList&)> change;
        // The expected answer for a list of ten: 10 means the original boards all kept their
        // places, 0 means nothing can be relied on.
        std::size_t first;
    } cases[] = {
        {"nothing", [](CGameList&) {}, 10},
        {"appended", [](CGameList& l) { l.push_back(Board()); }, 10},
        {"inserted", [](CGameList& l) { l.insert(l.begin() + 4, Board()); }, 4},
        {"several inserted", [](CGameList& l) {
             std::vector<std::unique_ptr<CPBNGame>> more;
             more.push_back(Board());
             more.push_back(Board());
             l.insert(l.begin() + 7, std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
         }, 7},
        {"removed", [](CGameList& l) { l.erase(l.begin() + 3); }, 3},
        {"a run removed", [](CGameList& l) { l.erase(l.begin() + 5, l.begin() + 8); }, 5},
        {"taken out", [](CGameList& l) { EXPECT_NE(l.Take(2), nullptr); }, 2},
        {"last removed", [](CGameList& l) { l.pop_back(); }, 9},
        {"shortened", [](CGameList& l) { l.resize(6); }, 6},
        {"lengthened", [](CGameList& l) { l.resize(12); }, 10},
        {"moved in place", [](CGameList& l) {
             // The first five boards stay put here, yet 0 is expected: Change is told no place, so
             // the list must assume the lowest.
             l.Change([](auto& games) { std::rotate(games.begin() + 5, games.begin() + 6, games.end()); });
         }, 0},
        {"swapped for another list", [](CGameList& l) {
             std::vector<std::unique_ptr<CPBNGame>> other;
             other.push_back(Board());
             l.swap(other);
         }, 0},
        {"cleared", [](CGameList& l) { l.clear(); }, 0},
        {"inserted, then removed before", [](CGameList& l) {
             l.insert(l.begin() + 6, Board());
             // The lower of the two places counts: the insertion noted 6, the removal then 2.
             l.erase(l.begin() + 2);
         }, 2},
        {"as many appended as are remembered", [](CGameList& l) {
             for (std::uint64_t i = 0; i < CGameList::kJournal; ++i)
                 l.push_back(Board());
         }, 10},
        {"more changes than are remembered", [](CGameList& l) {
             // The <= makes one change more than kJournal, so the oldest is forgotten and the
             // answer falls to 0, although appending moved nothing.
             for (std::uint64_t i = 0; i <= CGameList::kJournal; ++i)
                 l.push_back(Board());
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameList list;
        Fill(list, 10);
        const std::uint64_t since = list.Epoch();
        const std::vector<const CPBNGame*> before = Places(list);
        c.change(list);
        const std::size_t first = list.FirstChangedSince(since);
        EXPECT_EQ(first, c.first);
        const std::vector<const CPBNGame*> after = Places(list);
        // This stops the test before std::equal could run past the shorter list. Resizing ten
        // boards to six gives 6, which is just within min(10, 6).
        ASSERT_LE(first, std::min(before.size(), after.size()));
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(first), after.begin()));
    }
}

TEST(GameListTest, ACountTheListNeverGaveMeansEveryPlace)
{
    CGameList list;
    Fill(list, 5);
    EXPECT_EQ(list.FirstChangedSince(list.Epoch()), 5u);
    EXPECT_EQ(list.FirstChangedSince(list.Epoch() + 1), 0u);
    EXPECT_EQ(list.FirstChangedSince(UINT64_MAX), 0u);
}

} // namespace
