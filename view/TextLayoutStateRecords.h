#pragma once
// The character records of a text layout, held with a gap: the free room
// of the list lies where the last edit was, so that a key typed in a long
// text moves only the records between its place and the one before, not
// every record after it. Reads as a vector does: indices, iterators,
// insert and erase anywhere.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class CGapRecords
{
public:
    template <bool Const>
    class CIterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using Owner = std::conditional_t<Const, const CGapRecords, CGapRecords>;

        CIterator() = default;
        CIterator(Owner* owner, std::size_t index) : m_pOwner(owner), m_nIndex(index) {}
        operator CIterator<true>() const { return CIterator<true>(m_pOwner, m_nIndex); }

        reference operator*() const { return (*m_pOwner)[m_nIndex]; }
        pointer operator->() const { return &(*m_pOwner)[m_nIndex]; }
        reference operator[](difference_type n) const { return (*m_pOwner)[m_nIndex + std::size_t(n)]; }
        CIterator& operator++() { ++m_nIndex; return *this; }
        CIterator operator++(int) { CIterator was = *this; ++m_nIndex; return was; }
        CIterator& operator--() { --m_nIndex; return *this; }
        CIterator operator--(int) { CIterator was = *this; --m_nIndex; return was; }
        CIterator& operator+=(difference_type n) { m_nIndex += std::size_t(n); return *this; }
        CIterator& operator-=(difference_type n) { m_nIndex -= std::size_t(n); return *this; }
        friend CIterator operator+(CIterator it, difference_type n) { return it += n; }
        friend CIterator operator+(difference_type n, CIterator it) { return it += n; }
        friend CIterator operator-(CIterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const CIterator& a, const CIterator& b)
        {
            return difference_type(a.m_nIndex) - difference_type(b.m_nIndex);
        }
        friend bool operator==(const CIterator& a, const CIterator& b) { return a.m_nIndex == b.m_nIndex; }
        friend auto operator<=>(const CIterator& a, const CIterator& b) { return a.m_nIndex <=> b.m_nIndex; }
        std::size_t Index() const { return m_nIndex; }

    private:
        Owner* m_pOwner = nullptr;
        std::size_t m_nIndex = 0;
    };
    using iterator = CIterator<false>;
    using const_iterator = CIterator<true>;
    using value_type = T;

    CGapRecords() = default;
    CGapRecords(const CGapRecords& other) { *this = other; }
    CGapRecords& operator=(const CGapRecords& other)
    {
        if (this != &other) {
            clear();
            insert(end(), other.begin(), other.end());
        }
        return *this;
    }
    CGapRecords(CGapRecords&& other) noexcept { Swap(other); }
    CGapRecords& operator=(CGapRecords&& other) noexcept
    {
        CGapRecords gone;
        gone.Swap(other);
        Swap(gone);
        return *this;
    }
    ~CGapRecords() { Free(m_pData, m_nCapacity); }

    std::size_t size() const { return m_nCapacity - Gap(); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return m_nCapacity; }
    T& operator[](std::size_t i) { return m_pData[i < m_nGapStart ? i : i + Gap()]; }
    const T& operator[](std::size_t i) const { return m_pData[i < m_nGapStart ? i : i + Gap()]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // The index of a record given by its address; size() for an address
    // that is not one of the records.
    std::size_t IndexOf(const T* record) const
    {
        if (!m_pData || record < m_pData || record >= m_pData + m_nCapacity)
            return size();
        const std::size_t at = std::size_t(record - m_pData);
        if (at < m_nGapStart)
            return at;
        return at >= m_nGapEnd ? at - Gap() : size();
    }
    // The block the records are held in, for advice to the memory manager.
    void* Storage() { return m_pData; }

    void clear()
    {
        m_nGapStart = 0;
        m_nGapEnd = m_nCapacity;
    }
    void reserve(std::size_t count)
    {
        if (count > m_nCapacity)
            Grow(count - size());
    }
    void push_back(const T& record) { insert(end(), record); }
    T& emplace_back()
    {
        insert(end(), T{});
        return back();
    }
    void pop_back() { erase(end() - 1); }
    void resize(std::size_t count)
    {
        if (count < size()) {
            erase(begin() + std::ptrdiff_t(count), end());
        } else if (count > size()) {
            const std::size_t more = count - size();
            MakeRoom(size(), more);
            std::fill_n(m_pData + m_nGapStart, more, T{});
            m_nGapStart += more;
        }
    }
    iterator insert(const_iterator at, const T& record)
    {
        const T copy = record;      // the record may be one of the list's own
        MakeRoom(at.Index(), 1);
        m_pData[m_nGapStart++] = copy;
        return iterator(this, at.Index());
    }
    template <typename It>
    iterator insert(const_iterator at, It first, It last)
    {
        const std::size_t count = std::size_t(std::distance(first, last));
        if (count == 0)
            return iterator(this, at.Index());
        // The records may be the list's own: they are copied aside first.
        const std::unique_ptr<T[]> copies(new T[count]);
        std::copy(first, last, copies.get());
        MakeRoom(at.Index(), count);
        std::memcpy(static_cast<void*>(m_pData + m_nGapStart), copies.get(), count * sizeof(T));
        m_nGapStart += count;
        return iterator(this, at.Index());
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const std::size_t from = first.Index();
        const std::size_t count = last.Index() - from;
        if (count > 0) {
            MoveGap(from);
            m_nGapEnd += count;
        }
        return iterator(this, from);
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }

    // Records moved to make room or to close it, since the list was made:
    // a key in a long text moves about as many as in a short one.
    std::uint64_t m_nMoved = 0;

private:
    std::size_t Gap() const { return m_nGapEnd - m_nGapStart; }

    void Swap(CGapRecords& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nCapacity, other.m_nCapacity);
        std::swap(m_nGapStart, other.m_nGapStart);
        std::swap(m_nGapEnd, other.m_nGapEnd);
        std::swap(m_nMoved, other.m_nMoved);
    }

    // Records are moved as bytes.
    static T* Allocate(std::size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);
        return std::allocator<T>().allocate(count);
    }
    static void Free(T* data, std::size_t count)
    {
        if (data)
            std::allocator<T>().deallocate(data, count);
    }

    // Brings the gap to index `at` of the records.
    void MoveGap(std::size_t at)
    {
        if (at < m_nGapStart) {
            const std::size_t count = m_nGapStart - at;
            std::memmove(static_cast<void*>(m_pData + m_nGapEnd - count), m_pData + at, count * sizeof(T));
            m_nGapStart -= count;
            m_nGapEnd -= count;
            m_nMoved += count;
        } else if (at > m_nGapStart) {
            const std::size_t count = at - m_nGapStart;
            std::memmove(static_cast<void*>(m_pData + m_nGapStart), m_pData + m_nGapEnd, count * sizeof(T));
            m_nGapStart += count;
            m_nGapEnd += count;
            m_nMoved += count;
        }
    }

    // A gap of at least `count` records at index `at`.
    void MakeRoom(std::size_t at, std::size_t count)
    {
        if (Gap() < count)
            Grow(count);
        MoveGap(at);
    }

    // A new block with room for `more` records beyond those held, and an
    // eighth of them besides, so that growing costs little per record.
    void Grow(std::size_t more)
    {
        const std::size_t held = size();
        const std::size_t capacity = held + std::max(more, held / 8 + 64);
        T* data = Allocate(capacity);
        const std::size_t tail = m_nCapacity - m_nGapEnd;
        if (m_pData) {
            std::memcpy(static_cast<void*>(data), m_pData, m_nGapStart * sizeof(T));
            std::memcpy(static_cast<void*>(data + capacity - tail), m_pData + m_nGapEnd, tail * sizeof(T));
        }
        Free(m_pData, m_nCapacity);
        m_pData = data;
        m_nCapacity = capacity;
        m_nGapEnd = capacity - tail;
        m_nMoved += held;
    }

    T* m_pData = nullptr;
    std::size_t m_nCapacity = 0;
    std::size_t m_nGapStart = 0;
    std::size_t m_nGapEnd = 0;
};

// The right edges of a text's lines as a drawing pass found them, each
// known or not yet, with the greatest known one kept as they change: the
// text's extent is found without walking all its lines, and the lines
// still to walk are those of one span.
class CLineEdges
{
public:
    static constexpr long long kUnknown = LLONG_MIN;

    std::size_t size() const { return m_edges.size(); }
    long long operator[](std::size_t line) const { return m_edges[line]; }
    void clear() { Assign(0); }
    // lines lines, none known.
    void Assign(std::size_t lines)
    {
        m_edges.assign(lines, kUnknown);
        m_nUnknown = lines;
        m_nUnknownFrom = 0;
        m_nUnknownTo = lines;
        m_nGreatest = 0;
        m_nGreatestCount = 0;
        m_bStale = false;
    }
    void Set(std::size_t line, long long edge)
    {
        Drop(m_edges[line]);
        m_edges[line] = edge;
        Add(edge);
    }
    // Lines [first, oldEnd) give way to count lines not known yet; the
    // lines after them move.
    void Replace(std::size_t first, std::size_t oldEnd, std::size_t count)
    {
        for (std::size_t l = first; l < oldEnd; ++l)
            Drop(m_edges[l]);
        const auto moved = [&](std::size_t l) {
            return l <= first ? l : l >= oldEnd ? l - (oldEnd - first) + count : first + count;
        };
        std::size_t from = moved(m_nUnknownFrom);
        std::size_t to = moved(m_nUnknownTo);
        m_edges.erase(m_edges.begin() + std::ptrdiff_t(first), m_edges.begin() + std::ptrdiff_t(oldEnd));
        m_edges.insert(m_edges.begin() + std::ptrdiff_t(first), count, kUnknown);
        m_nUnknown += count;
        if (count > 0) {
            from = m_nUnknown == count ? first : std::min(from, first);
            to = m_nUnknown == count ? first + count : std::max(to, first + count);
        }
        m_nUnknownFrom = m_nUnknown ? from : 0;
        m_nUnknownTo = m_nUnknown ? std::min(to, m_edges.size()) : 0;
    }
    // The lines not known yet all lie in [UnknownFrom(), UnknownTo()).
    std::size_t UnknownFrom() const { return m_nUnknownFrom; }
    std::size_t UnknownTo() const { return m_nUnknown ? m_nUnknownTo : m_nUnknownFrom; }
    // The greatest edge known, at least 0; found again by walking the lines
    // only when the lines that held it went.
    long long Greatest()
    {
        if (m_bStale) {
            m_nGreatest = 0;
            m_nGreatestCount = 0;
            m_bStale = false;
            for (const long long edge : m_edges) {
                if (edge != kUnknown)
                    Add(edge);
            }
        }
        return m_nGreatest;
    }
    // Lines walked to find the greatest edge again.
    std::uint64_t m_nWalked = 0;

private:
    void Drop(long long edge)
    {
        if (edge == kUnknown) {
            if (--m_nUnknown == 0)
                m_nUnknownFrom = m_nUnknownTo = 0;
        } else if (edge == m_nGreatest && edge > 0 && !m_bStale && m_nGreatestCount > 0 && --m_nGreatestCount == 0) {
            m_bStale = true;
            m_nWalked += m_edges.size();
        }
    }
    void Add(long long edge)
    {
        if (edge == kUnknown) {
            ++m_nUnknown;
        } else if (!m_bStale) {
            if (edge > m_nGreatest) {
                m_nGreatest = edge;
                m_nGreatestCount = 1;
            } else if (edge == m_nGreatest) {
                ++m_nGreatestCount;
            }
        }
    }

    std::vector<long long> m_edges;
    std::size_t m_nUnknown = 0;
    std::size_t m_nUnknownFrom = 0;
    std::size_t m_nUnknownTo = 0;
    long long m_nGreatest = 0;
    std::size_t m_nGreatestCount = 0;
    bool m_bStale = false;
};
