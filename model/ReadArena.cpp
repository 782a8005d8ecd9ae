#include "ReadArena.h"

#include <atomic>
#include <cstdint>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define QV_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// The leak checker looks for pointers to heap blocks in the regions too: the
// strings of the records kept there are reachable only from them.
#define QV_ARENA_WATCH(p, n) __lsan_register_root_region(p, n)
#define QV_ARENA_UNWATCH(p, n) __lsan_unregister_root_region(p, n)
// Room left between blocks, so that writing past the end of one is caught.
constexpr std::size_t kGuardBytes = 16;
#else
#define QV_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define QV_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#define QV_ARENA_WATCH(p, n) ((void)(p), (void)(n))
#define QV_ARENA_UNWATCH(p, n) ((void)(p), (void)(n))
constexpr std::size_t kGuardBytes = 0;
#endif

namespace {

constexpr std::size_t kAlign = 16;

// The head of a region: the blocks not yet freed, plus one while a scope
// still hands out its room. The blocks follow it.
struct alignas(kAlign) CRegion
{
    std::atomic<std::size_t> m_nLive {1};
};
constexpr std::size_t kFirstOffset = (sizeof(CRegion) + kAlign - 1) & ~(kAlign - 1);

std::atomic<std::size_t> s_regions {0};

// Which region-sized slots of the address space are regions: one bit per
// slot, in leaves of the map made when first needed and kept. A freed block
// is told from a heap block by its bit, which is set before its region is
// used and cleared before the region goes back to the system.
constexpr int kRegionShift = 21;
constexpr int kSlotBits = 47 - kRegionShift;
constexpr int kLeafBits = 16;
constexpr std::size_t kLeafWords = (std::size_t(1) << kLeafBits) / 64;
std::atomic<std::atomic<std::uint64_t>*> s_map[std::size_t(1) << (kSlotBits - kLeafBits)];

std::atomic<std::uint64_t>* MapWord(std::uintptr_t address, bool make, std::uint64_t& bit)
{
    const std::uintptr_t slot = address >> kRegionShift;
    if (slot >> kSlotBits)
        return nullptr;
    std::atomic<std::atomic<std::uint64_t>*>& root = s_map[slot >> kLeafBits];
    std::atomic<std::uint64_t>* leaf = root.load(std::memory_order_acquire);
    if (!leaf && make) {
        auto* made = new std::atomic<std::uint64_t>[kLeafWords]();
        if (root.compare_exchange_strong(leaf, made, std::memory_order_acq_rel))
            leaf = made;
        else
            delete[] made;
    }
    if (!leaf)
        return nullptr;
    const std::uintptr_t index = slot & ((std::uintptr_t(1) << kLeafBits) - 1);
    bit = std::uint64_t(1) << (index % 64);
    return &leaf[index / 64];
}

// Blocks freed while a scope is open are handed out again by it, by room
// in steps of kAlign up to kRecycledRoom: a read that grows a list moves it
// to a larger block and leaves the old one, which the next list takes. They
// stay counted in their regions until the outermost scope ends.
constexpr std::size_t kRecycledRoom = 1024;
constexpr std::size_t kRoomClasses = kRecycledRoom / kAlign;

std::size_t RoomOf(std::size_t bytes)
{
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

struct CThreadArena
{
    int m_nDepth = 0;               // scopes open on this thread
    std::size_t m_nHeapBytes = 0;   // taken from the heap by the open scopes
    CRegion* m_pRegion = nullptr;   // the region being filled
    std::size_t m_nUsed = 0;        // its bytes handed out, head included
    void* m_freed[kRoomClasses] = {};   // freed blocks by room, linked through their first word
};
thread_local CThreadArena t_arena;

// The link of a freed block, read and written with the rest of it poisoned.
void* NextFreed(void* block)
{
    QV_ARENA_UNPOISON(block, sizeof(void*));
    void* next = *static_cast<void**>(block);
    QV_ARENA_POISON(block, sizeof(void*));
    return next;
}

void SetNextFreed(void* block, void* next)
{
    QV_ARENA_UNPOISON(block, sizeof(void*));
    *static_cast<void**>(block) = next;
    QV_ARENA_POISON(block, sizeof(void*));
}

CRegion* MapRegion()
{
    // Twice the size, so that an aligned region lies inside; the rest goes
    // back at once.
    const std::size_t size = CReadArena::kRegionBytes;
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + size - 1) & ~std::uintptr_t(size - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (start + 2 * size > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + 2 * size - (aligned + size));
    void* region = reinterpret_cast<void*>(aligned);
    std::uint64_t bit = 0;
    std::atomic<std::uint64_t>* word = nullptr;
    try {
        word = MapWord(aligned, true, bit);
    } catch (const std::bad_alloc&) {
    }
    if (!word) {
        ::munmap(region, size);
        return nullptr;
    }
    word->fetch_or(bit, std::memory_order_release);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the region is faulted in as usual.
    ::madvise(region, size, MADV_HUGEPAGE);
#endif
    s_regions.fetch_add(1, std::memory_order_relaxed);
    QV_ARENA_WATCH(region, size);
    QV_ARENA_POISON(static_cast<char*>(region) + kFirstOffset, size - kFirstOffset);
    return new (region) CRegion;
}

void Release(CRegion* region) noexcept
{
    if (region->m_nLive.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    region->~CRegion();
    std::uint64_t bit = 0;
    MapWord(reinterpret_cast<std::uintptr_t>(region), false, bit)->fetch_and(~bit, std::memory_order_release);
    QV_ARENA_UNPOISON(region, CReadArena::kRegionBytes);
    QV_ARENA_UNWATCH(region, CReadArena::kRegionBytes);
    ::munmap(region, CReadArena::kRegionBytes);
    s_regions.fetch_sub(1, std::memory_order_relaxed);
}

// Lets go of a block's share of its region.
void ReleaseBlock(void* block) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    Release(reinterpret_cast<CRegion*>(address & ~std::uintptr_t(CReadArena::kRegionBytes - 1)));
}

// The list of freed blocks of the room of blocks of this size.
void*& FreedOfRoom(CThreadArena& arena, std::size_t bytes)
{
    return arena.m_freed[RoomOf(bytes) / kAlign - 1];
}

} // namespace

CReadArena::CScope::CScope(long long textLength)
{
    if (t_arena.m_nDepth++ == 0)
        t_arena.m_nHeapBytes = textLength >= kLargeText ? kHeapFirst : 0;
}

CReadArena::CScope::~CScope()
{
    CThreadArena& arena = t_arena;
    if (--arena.m_nDepth > 0)
        return;
    for (void*& list : arena.m_freed) {
        for (void* block = list; block;) {
            void* next = NextFreed(block);
            ReleaseBlock(block);
            block = next;
        }
        list = nullptr;
    }
    if (arena.m_pRegion)
        Release(arena.m_pRegion);
    arena.m_pRegion = nullptr;
    arena.m_nUsed = 0;
}

void* CReadArena::Allocate(std::size_t bytes)
{
    CThreadArena& arena = t_arena;
    if (arena.m_nDepth == 0 || bytes == 0 || bytes > kLargestBlock)
        return ::operator new(bytes);
    if (arena.m_nHeapBytes < kHeapFirst) {
        arena.m_nHeapBytes += bytes;
        return ::operator new(bytes);
    }
    if (RoomOf(bytes) <= kRecycledRoom) {
        void*& freed = FreedOfRoom(arena, bytes);
        if (void* block = freed) {
            freed = NextFreed(block);
            QV_ARENA_UNPOISON(block, bytes);
            return block;
        }
    }
    const std::size_t room = RoomOf(bytes) + kGuardBytes;
    if (!arena.m_pRegion || arena.m_nUsed + room > kRegionBytes) {
        CRegion* region = MapRegion();
        if (!region)
            return ::operator new(bytes);
        if (arena.m_pRegion)
            Release(arena.m_pRegion);
        arena.m_pRegion = region;
        arena.m_nUsed = kFirstOffset;
    }
    char* block = reinterpret_cast<char*>(arena.m_pRegion) + arena.m_nUsed;
    arena.m_nUsed += room;
    arena.m_pRegion->m_nLive.fetch_add(1, std::memory_order_relaxed);
    QV_ARENA_UNPOISON(block, bytes);
    return block;
}

void CReadArena::Free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (!Holds(block)) {
        ::operator delete(block);
        return;
    }
    QV_ARENA_POISON(block, bytes);
    CThreadArena& arena = t_arena;
    if (arena.m_nDepth > 0 && bytes > 0 && RoomOf(bytes) <= kRecycledRoom) {
        void*& freed = FreedOfRoom(arena, bytes);
        SetNextFreed(block, freed);
        freed = block;
        return;
    }
    ReleaseBlock(block);
}

bool CReadArena::Holds(const void* memory)
{
    std::uint64_t bit = 0;
    const std::atomic<std::uint64_t>* word = MapWord(reinterpret_cast<std::uintptr_t>(memory), false, bit);
    return word && (word->load(std::memory_order_acquire) & bit) != 0;
}

std::size_t CReadArena::RegionCount()
{
    return s_regions.load(std::memory_order_relaxed);
}
