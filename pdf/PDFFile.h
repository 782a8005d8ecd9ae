#pragma once
// The byte sink a PDF file is written through: a 4096-byte buffer over an open
// device and a count of the bytes written so far, from which the writer takes
// the cross-reference offsets (the file is written in one pass, never seeked).

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

class QIODevice;

// Throws the file exception of a failed write or commit on a device: the
// cause is that of errno when the call left one (ENOSPC, EDQUOT and EFBIG
// are a full disk), else that of the device's error; path names the file
// when the device does not.
[[noreturn]] void ThrowDeviceWriteError(const QIODevice& device, int err, const QString& path);

class CPDFFile
{
public:
    // Writes to an open device, which stays the caller's. A write error names
    // the device's file, or name when the device has none.
    explicit CPDFFile(QIODevice& device, const QString& name = QString());
    // Closes the buffer when still open; a failure then is dropped, so callers
    // that need to know call Close first.
    ~CPDFFile();

    CPDFFile(const CPDFFile&) = delete;
    CPDFFile& operator=(const CPDFFile&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(QByteArrayView bytes) { Write(bytes.data(), static_cast<std::size_t>(bytes.size())); }

    std::uint64_t GetCount() const { return m_nCount; }
    bool IsOpen() const { return m_bOpen; }

    // Writes out what is buffered; a device error throws CFileException.
    void Close();
    // Drops what is buffered without writing it.
    void Abort();

private:
    void Flush();

    QIODevice* m_pDevice;
    QString m_strName;
    char m_buffer[4096];
    std::size_t m_nUsed = 0;
    std::uint64_t m_nCount = 0;
    bool m_bOpen = true;
};
