/*
 * Gathers small writes in a fixed buffer and passes it to the device when it is full or on Close.
 * The count grows as bytes are accepted, so it runs ahead of the device by what is still buffered.
 * After Close or Abort a further Write throws.
 */
#include "pdf/PDFFile.h"

#include "platform/Exceptions.h"

#include <QtCore/QFileDevice>
#include <QtCore/QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>

void ThrowDeviceWriteError(const QIODevice& device, int err, const QString& path)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    const QString name = file && !file->fileName().isEmpty() ? file->fileName() : path;
    if (err != 0)
        ThrowFileException(CFileException::CauseFromErrno(err), err, name);
    const QFileDevice::FileError error = file ? file->error() : QFileDevice::WriteError;
    ThrowFileException(error == QFileDevice::ResourceError      ? CFileException::diskFull
                       : error == QFileDevice::PermissionsError ? CFileException::accessDenied
                                                                : CFileException::genericException,
                       0, name);
}

CPDFFile::CPDFFile(QIODevice& device, const QString& name)
    : m_pDevice(&device)
    , m_strName(name)
{
}

CPDFFile::~CPDFFile()
{
    if (!m_bOpen)
        return;
    try {
        Close();
    } catch (const CException&) {
    }
}

void CPDFFile::Write(const void* data, std::size_t size)
{
    if (!m_bOpen)
        ThrowArchiveException(CArchiveException::genericException);
    const char* p = static_cast<const char*>(data);
    m_nCount += size;
    while (size > 0) {
        // A full buffer waits for the next byte before it is flushed. With 4000 bytes held, a
        // write of 200 copies 96, flushes 4096 and then copies the other 104.
        if (m_nUsed == sizeof(m_buffer))
            Flush();
        const std::size_t n = std::min(size, sizeof(m_buffer) - m_nUsed);
        std::memcpy(m_buffer + m_nUsed, p, n);
        m_nUsed += n;
        p += n;
        size -= n;
    }
}

void CPDFFile::Flush()
{
    if (m_nUsed == 0)
        return;
    // Cleared so that a value left by an earlier call is not reported as the cause of this write's
    // failure.
    errno = 0;
    const qint64 written = m_pDevice->write(m_buffer, static_cast<qint64>(m_nUsed));
    if (written != static_cast<qint64>(m_nUsed))
        ThrowDeviceWriteError(*m_pDevice, errno, m_strName);
    m_nUsed = 0;
}

void CPDFFile::Close()
{
    if (!m_bOpen)
        return;
    // Closed first, so that a failed flush is not retried by the destructor.
    m_bOpen = false;
    Flush();
}

void CPDFFile::Abort()
{
    m_nUsed = 0;
    m_bOpen = false;
}
