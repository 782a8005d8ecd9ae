#pragma once
// A growable memory file with big-endian (by default) integer reads and
// writes, used to read and build font tables and to hold stream data. A read
// that would run past the end throws the file's read error: code 9 "I/O error"
// unless the user of the file sets another code and text.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

class CPDFMemFile
{
public:
    CPDFMemFile();

    // Reads from bytes the caller keeps alive; discards anything written.
    void Attach(const std::uint8_t* data, std::size_t size);
    void Attach(QByteArrayView bytes);
    // Hands over the written bytes and leaves the file empty.
    QByteArray Detach();

    // Appending; not allowed while a buffer is attached for reading.
    void Write(const void* data, std::size_t size);
    void WriteU8(std::uint8_t value);
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    // Appends zero bytes up to a multiple of four.
    void PadTo4();

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    // The next n bytes, advancing past them.
    const std::uint8_t* ReadPointer(std::size_t n);

    // Bytes written, or the size of the attached buffer.
    std::size_t GetSize() const;
    std::size_t GetPosition() const { return m_nPos; }
    std::size_t GetRemaining() const { return GetSize() - m_nPos; }
    // The written bytes (not valid while a buffer is attached).
    const QByteArray& GetBuffer() const { return m_buffer; }
    void Reserve(std::size_t size);

    // The exception a read past the end throws.
    void SetReadError(int code, const QString& text = QString());

    bool m_bBigEndian = true;

private:
    const std::uint8_t* ReadData() const;

    QByteArray m_buffer;
    const std::uint8_t* m_pAttached = nullptr;
    std::size_t m_nAttachedSize = 0;
    bool m_bAttached = false;
    std::size_t m_nPos = 0;
    int m_nReadErrorCode;
    QString m_strReadErrorText;
};
