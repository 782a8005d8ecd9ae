#pragma once
// Memory for the records a file read makes on its boards.
//
// A large read makes tens of thousands of small blocks: tag records and
// token lists. Taken from the heap one by one, every fresh 4 KB page they
// reach costs the kernel a page fault, and on a large file those faults cost
// about as much as the parsing itself. While a CReadArena::CScope is open on
// a thread and the read has taken more than a little memory, such blocks come
// instead from regions of 2 MB that the arena maps itself, asks the system to
// back with large pages, and hands out in order. A region goes back to the
// system when every block taken from it has been freed, on whatever thread.
// A small read (a pasted board, a short file) never reaches the arena.

#include <cstddef>

class CReadArena
{
public:
    // The size and alignment of a region.
    static constexpr std::size_t kRegionBytes = std::size_t(1) << 21;
    // What a scope takes from the heap before it turns to the arena.
    static constexpr std::size_t kHeapFirst = std::size_t(1) << 18;
    // Larger blocks always come from the heap.
    static constexpr std::size_t kLargestBlock = std::size_t(1) << 16;

    // Blocks allocated on this thread while a scope is open may come from the
    // arena. Scopes nest; the outermost one lets go of the region it was
    // filling, which then lives as long as the blocks taken from it. A read
    // known to be large (its text is at least kLargeText characters) turns
    // to the arena at once.
    static constexpr long long kLargeText = 1 << 20;
    class CScope
    {
    public:
        explicit CScope(long long textLength = 0);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
    };

    // Memory for a block of the given size, aligned for any record. Throws
    // std::bad_alloc as operator new does.
    static void* Allocate(std::size_t bytes);
    // Frees a block from Allocate, given its size, on any thread.
    static void Free(void* block, std::size_t bytes) noexcept;
    // Whether memory lies in one of the arena's regions.
    static bool Holds(const void* memory);

    // The regions mapped now, on all threads.
    static std::size_t RegionCount();
};

// A base for the small records a read makes one at a time beside the tag
// records and token lists: they take their memory where those do.
struct CReadArenaRecord
{
    static void* operator new(std::size_t bytes) { return CReadArena::Allocate(bytes); }
    static void operator delete(void* record, std::size_t bytes) noexcept { CReadArena::Free(record, bytes); }
};

// The same for the elements of a container such a record holds.
template <typename T>
struct CReadArenaAllocator
{
    using value_type = T;
    CReadArenaAllocator() noexcept = default;
    template <typename U>
    CReadArenaAllocator(const CReadArenaAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(CReadArena::Allocate(n * sizeof(T))); }
    void deallocate(T* elements, std::size_t n) noexcept { CReadArena::Free(elements, n * sizeof(T)); }
    template <typename U>
    bool operator==(const CReadArenaAllocator<U>&) const noexcept { return true; }
};
