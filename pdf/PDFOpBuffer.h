#pragma once
// A growable byte buffer that page content operators are built in before
// they go to the page. Appending is inline and allocates only when the
// buffer outgrows the room it had, so a buffer kept from call to call
// builds operator after operator without allocating.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>

class CPdfOpBuffer
{
public:
    void Clear() { m_nSize = 0; }
    std::size_t Size() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }
    const char* Data() const { return m_pData.get(); }
    QByteArrayView View() const { return QByteArrayView(m_pData.get(), static_cast<qsizetype>(m_nSize)); }

    // Room for count more bytes at the end, which the caller fills; Commit
    // then adds the bytes written (at most count) to the buffer.
    char* Reserve(std::size_t count)
    {
        if (m_nCapacity - m_nSize < count)
            Grow(count);
        return m_pData.get() + m_nSize;
    }
    void Commit(std::size_t count) { m_nSize += count; }

    void Append(char ch) { *Reserve(1) = ch; ++m_nSize; }
    void Append(const char* data, std::size_t count)
    {
        if (count == 0)
            return;
        std::memcpy(Reserve(count), data, count);
        m_nSize += count;
    }
    void Append(QByteArrayView bytes) { Append(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    void Append(const QByteArray& bytes) { Append(QByteArrayView(bytes)); }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    // A decimal integer.
    void AppendInt(long long value)
    {
        char* at = Reserve(24);
        m_nSize += static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at);
    }

private:
    void Grow(std::size_t count)
    {
        std::size_t capacity = m_nCapacity ? m_nCapacity * 2 : 256;
        while (capacity - m_nSize < count)
            capacity *= 2;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_nSize)
            std::memcpy(data.get(), m_pData.get(), m_nSize);
        m_pData = std::move(data);
        m_nCapacity = capacity;
    }

    std::unique_ptr<char[]> m_pData;
    std::size_t m_nSize = 0;
    std::size_t m_nCapacity = 0;
};
