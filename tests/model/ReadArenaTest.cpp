#include "model/PBNGame.h"
#include "model/ReadArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct CBlock
{
    CBlock() = default;
    explicit CBlock(std::size_t size) : memory(CReadArena::Allocate(size)), bytes(size), arena(CReadArena::Holds(memory)) {}
    void* memory = nullptr;
    std::size_t bytes = 0;
    bool arena = false;
};

// Allocates blocks of the given size until one comes from the arena; the
// blocks before it are returned through heapBlocks.
CBlock TakeUntilArena(std::size_t bytes, std::vector<CBlock>& heapBlocks)
{
    for (;;) {
        const CBlock block(bytes);
        if (block.arena)
            return block;
        heapBlocks.push_back(block);
    }
}

void FreeAll(std::vector<CBlock>& blocks)
{
    for (const CBlock& block : blocks)
        CReadArena::Free(block.memory, block.bytes);
    blocks.clear();
}

} // namespace

TEST(ReadArena, OnlyAScopeThatHasTakenItsShareOfTheHeapUsesTheArena)
{
    void* outside = CReadArena::Allocate(64);
    EXPECT_FALSE(CReadArena::Holds(outside));
    CReadArena::Free(outside, 64);

    std::vector<CBlock> blocks;
    {
        const CReadArena::CScope scope;
        blocks.push_back(TakeUntilArena(256, blocks));
        std::size_t heapBytes = 0;
        for (const CBlock& block : blocks)
            heapBytes += block.arena ? 0 : block.bytes;
        EXPECT_GE(heapBytes, CReadArena::kHeapFirst);
        EXPECT_LT(heapBytes, CReadArena::kHeapFirst + 256);

        // Blocks after it come from the arena too, aligned and apart; a block
        // too large for it comes from the heap.
        for (std::size_t bytes : {1, 24, 100, 4096}) {
            const CBlock block(bytes);
            EXPECT_TRUE(block.arena) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.memory) % 16, 0u) << bytes;
            std::memset(block.memory, 0xA5, bytes);
            blocks.push_back(block);
        }
        const CBlock large(CReadArena::kLargestBlock + 1);
        EXPECT_FALSE(large.arena);
        blocks.push_back(large);
        // A nested scope goes on from where the outer one is.
        {
            const CReadArena::CScope inner;
            const CBlock block(32);
            EXPECT_TRUE(block.arena);
            blocks.push_back(block);
        }
        CReadArena::Free(nullptr, 0);
    }
    FreeAll(blocks);

    // A scope for a large text has no heap share to take; one for a text just
    // short of that takes it.
    {
        const CReadArena::CScope scope(CReadArena::kLargeText);
        blocks.emplace_back(64);
        EXPECT_TRUE(blocks.back().arena);
    }
    {
        const CReadArena::CScope scope(CReadArena::kLargeText - 1);
        blocks.emplace_back(64);
        EXPECT_FALSE(blocks.back().arena);
    }
    FreeAll(blocks);
}

TEST(ReadArena, ARegionGoesWhenItsLastBlockIsFreedOnAnyThread)
{
    const std::size_t before = CReadArena::RegionCount();
    std::vector<CBlock> heap;
    std::vector<CBlock> arena;
    {
        const CReadArena::CScope scope;
        arena.push_back(TakeUntilArena(4096, heap));
        // Enough for the first region and part of a second.
        while (arena.size() * 4096 < CReadArena::kRegionBytes + CReadArena::kRegionBytes / 2) {
            const CBlock block(4096);
            ASSERT_TRUE(block.arena);
            std::memset(block.memory, int(arena.size() & 0xFF), block.bytes);
            arena.push_back(block);
        }
        EXPECT_EQ(CReadArena::RegionCount(), before + 2);
    }
    // The scope has gone; the blocks keep their regions and their bytes.
    EXPECT_EQ(CReadArena::RegionCount(), before + 2);
    for (std::size_t k = 1; k < arena.size(); ++k)
        ASSERT_EQ(static_cast<unsigned char*>(arena[k].memory)[4095], k & 0xFF) << k;

    // Every other block is freed here, the rest on another thread.
    std::vector<CBlock> here;
    std::vector<CBlock> there;
    for (std::size_t k = 0; k < arena.size(); ++k)
        (k % 2 ? there : here).push_back(arena[k]);
    FreeAll(here);
    EXPECT_EQ(CReadArena::RegionCount(), before + 2);
    std::thread([&there] { FreeAll(there); }).join();
    EXPECT_EQ(CReadArena::RegionCount(), before);
    FreeAll(heap);
}

TEST(ReadArena, ABlockFreedDuringAReadIsHandedOutAgain)
{
    const std::size_t before = CReadArena::RegionCount();
    std::vector<CBlock> heap;
    {
        const CReadArena::CScope scope;
        const CBlock first = TakeUntilArena(96, heap);
        std::memset(first.memory, 0x5A, 96);
        CReadArena::Free(first.memory, first.bytes);
        // A block of the same room takes it; another room does not.
        const CBlock again(90);
        EXPECT_EQ(again.memory, first.memory);
        std::memset(again.memory, 0x33, 90);
        const CBlock other(200);
        EXPECT_TRUE(other.arena);
        EXPECT_NE(other.memory, first.memory);
        CReadArena::Free(other.memory, other.bytes);
        CReadArena::Free(again.memory, again.bytes);
        EXPECT_GT(CReadArena::RegionCount(), before);
    }
    // The blocks freed in the scope went back with it.
    EXPECT_EQ(CReadArena::RegionCount(), before);
    FreeAll(heap);
}

TEST(ReadArena, ABoardsRecordsFromTheArenaStayPutAsItGrowsAndGoWithIt)
{
    const std::size_t before = CReadArena::RegionCount();
    std::vector<std::unique_ptr<CPBNGame>> games;
    {
        const CReadArena::CScope scope;
        // Enough boards for the scope to turn to the arena, up to one that
        // came from it (the region may first be mapped for a board's tags).
        while (games.empty() || !CReadArena::Holds(games.back().get())) {
            games.push_back(std::make_unique<CPBNGame>());
            games.back()->SetTagValue(TAG_EVENT, QStringLiteral("Club Pairs, heat %1").arg(games.size()), true);
            games.back()->SetTagValue(TAG_BOARD, QString::number(games.size()), true);
            ASSERT_LT(games.size(), 100000u);
        }
        // What a token holds beside its text, and the notes, come from the
        // arena with the board.
        CPBNGame& read = *games.back();
        read.SetTagValue(TAG_PLAY, QStringLiteral("W"), true);
        read.AddToken(TAG_PLAY, QStringLiteral("SA"));
        ASSERT_TRUE(read.SetTokenNoteRef(TAG_PLAY, 0, QStringLiteral("1")));
        ASSERT_TRUE(read.AppendTokenCommentary(TAG_PLAY, u"the only lead", false));
        read.AddNoteLine(TAG_PLAY, QStringLiteral("1:a singleton"));
        EXPECT_TRUE(CReadArena::Holds(read.GetNote(TAG_PLAY, 0)));
    }
    CPBNGame& game = *games.back();
    EXPECT_TRUE(CReadArena::Holds(&game));
    // After the read, the same lists grow from the heap: each block goes
    // back where it came from.
    for (int k = 1; k <= 200; ++k) {
        game.AddToken(TAG_PLAY, QStringLiteral("S2"));
        ASSERT_TRUE(game.SetTokenNoteRef(TAG_PLAY, k, QString::number(k % 9 + 1)));
        game.AddNoteLine(TAG_PLAY, QStringLiteral("%1:note").arg(k + 1));
    }
    EXPECT_EQ(game.GetTokenCommentary(TAG_PLAY, 0), QStringLiteral("the only lead"));
    ASSERT_NE(game.GetNote(TAG_PLAY, 200), nullptr);
    EXPECT_EQ(game.GetNote(TAG_PLAY, 0)->m_strText, QStringLiteral("1:a singleton"));
    EXPECT_EQ(game.GetNote(TAG_PLAY, 200)->m_strText, QStringLiteral("201:note"));
    EXPECT_EQ(game.GetToken(TAG_PLAY, 200)->m_strNoteRef, QStringLiteral("3"));
    CPBNTag* board = game.GetTagRecord(TAG_BOARD);
    ASSERT_NE(board, nullptr);
    // The board grows past its first block, tokens and all, while a record
    // of it is held.
    for (int tag = 0; tag < TAG_KNOWN_COUNT; ++tag)
        if (tag != TAG_BOARD && tag != TAG_EVENT)
            game.SetTagValue(tag, QStringLiteral("value %1").arg(tag), true);
    for (int k = 0; k < 10000; ++k)
        game.AddToken(TAG_AUCTION, k % 2 ? QStringLiteral("Pass") : QStringLiteral("1NT"));
    EXPECT_EQ(game.GetTagRecord(TAG_BOARD), board);
    EXPECT_EQ(board->m_strValue, QString::number(games.size()));
    EXPECT_EQ(game.GetTokenCount(TAG_AUCTION), 10000);
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 9999)->m_strText, QStringLiteral("Pass"));

    // Boards go on another thread; the last one takes the region with it.
    std::thread([&games] { games.clear(); }).join();
    EXPECT_EQ(CReadArena::RegionCount(), before);
}
