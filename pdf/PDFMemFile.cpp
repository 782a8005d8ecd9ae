/*
 * Holds one byte sequence that is either a buffer of its own, grown by appending, or a caller's
 * block attached for reading. The integer writers all go through Write, which refuses while a
 * block is attached, and the integer readers all go through ReadPointer, the single place where
 * bounds are checked. Reads work on written bytes as well, from one position that appending does
 * not move. Attach and Detach both reset that position to 0.
 */
#include "pdf/PDFMemFile.h"

#include "pdf/PDFException.h"

#include <limits>
#include <new>

CPDFMemFile::CPDFMemFile()
    : m_nReadErrorCode(PDFERR_IO)
{
}

void CPDFMemFile::Attach(const std::uint8_t* data, std::size_t size)
{
    m_buffer.clear();
    m_pAttached = data;
    // A null pointer counts as an empty block whatever size says, so the first read throws instead
    // of touching null.
    m_nAttachedSize = data ? size : 0;
    m_bAttached = true;
    m_nPos = 0;
}

void CPDFMemFile::Attach(QByteArrayView bytes)
{
    Attach(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size()));
}

QByteArray CPDFMemFile::Detach()
{
    QByteArray bytes = std::move(m_buffer);
    m_buffer = QByteArray();
    m_pAttached = nullptr;
    m_nAttachedSize = 0;
    m_bAttached = false;
    m_nPos = 0;
    return bytes;
}

void CPDFMemFile::Write(const void* data, std::size_t size)
{
    if (m_bAttached)
        ThrowPDFException(PDFERR_INTERNAL);
    if (size == 0)
        return;
    // Every append passes this test, so the buffer stays within half the range of qsizetype and
    // the subtraction cannot go negative.
    if (size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2 - m_buffer.size()))
        throw std::bad_alloc();
    // QByteArray grows geometrically, so many small writes stay linear.
    m_buffer.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

void CPDFMemFile::WriteU8(std::uint8_t value)
{
    Write(&value, 1);
}

void CPDFMemFile::WriteU16(std::uint16_t value)
{
    std::uint8_t bytes[2];
    if (m_bBigEndian) {
        bytes[0] = static_cast<std::uint8_t>(value >> 8);
        bytes[1] = static_cast<std::uint8_t>(value);
    } else {
        bytes[0] = static_cast<std::uint8_t>(value);
        bytes[1] = static_cast<std::uint8_t>(value >> 8);
    }
    Write(bytes, 2);
}

void CPDFMemFile::WriteU32(std::uint32_t value)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24.
        const int shift = m_bBigEndian ? 24 - 8 * i : 8 * i;
        bytes[i] = static_cast<std::uint8_t>(value >> shift);
    }
    Write(bytes, 4);
}

void CPDFMemFile::PadTo4()
{
    static const std::uint8_t zeros[3] = {};
    const std::size_t rest = GetSize() % 4;
    // At size 10 the rest is 2, so two zeros follow; at size 12 nothing is added.
    if (rest != 0)
        Write(zeros, 4 - rest);
}

const std::uint8_t* CPDFMemFile::ReadData() const
{
    return m_bAttached ? m_pAttached : reinterpret_cast<const std::uint8_t*>(m_buffer.constData());
}

std::size_t CPDFMemFile::GetSize() const
{
    return m_bAttached ? m_nAttachedSize : static_cast<std::size_t>(m_buffer.size());
}

const std::uint8_t* CPDFMemFile::ReadPointer(std::size_t n)
{
    // Compared as "n > what is left", so a huge n cannot wrap around.
    if (n > GetRemaining())
        ThrowPDFException(m_nReadErrorCode, m_strReadErrorText);
    // The pointer leads into the live buffer: for written data a later write may reallocate it, so
    // use it before appending.
    const std::uint8_t* p = ReadData() + m_nPos;
    m_nPos += n;
    return p;
}

std::uint8_t CPDFMemFile::ReadU8()
{
    return *ReadPointer(1);
}

std::uint16_t CPDFMemFile::ReadU16()
{
    const std::uint8_t* p = ReadPointer(2);
    if (m_bBigEndian)
        return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
    return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t CPDFMemFile::ReadU32()
{
    const std::uint8_t* p = ReadPointer(4);
    std::uint32_t value = 0;
    // Little-endian input is taken from its last byte back, so 01 02 03 04 gives 0x04030201.
    for (int i = 0; i < 4; ++i)
        value = value << 8 | p[m_bBigEndian ? i : 3 - i];
    return value;
}

void CPDFMemFile::Reserve(std::size_t size)
{
    // Only a hint: an attached or oversized request is ignored, and the limit is left to Write.
    if (!m_bAttached && size <= static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2))
        m_buffer.reserve(static_cast<qsizetype>(size));
}

void CPDFMemFile::SetReadError(int code, const QString& text)
{
    m_nReadErrorCode = code;
    m_strReadErrorText = text;
}
