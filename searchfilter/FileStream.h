#pragma once
// A read-only stream on a file, the stream IPersistFile::Load reads from.

#include "searchfilter/NestrelCom.h"

#include <QtCore/QString>

#include <atomic>

class CFileStream final : public IStream
{
public:
    // Opens the file for reading, whatever mode the caller asked for: the
    // filter never writes. Only a regular file is taken: a folder, a FIFO or
    // a device is refused at once (E_ACCESSDENIED), so that opening never
    // waits for a writer. On success *ppStream holds one reference.
    static HRESULT Open(const QString& path, CFileStream** ppStream);

    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    // The open file's descriptor, which stays this stream's.
    int Descriptor() const { return m_fd; }
    const QString& Path() const { return m_strPath; }

private:
    CFileStream(int fd, const QString& path);
    ~CFileStream();

    int m_fd;
    QString m_strPath;
    std::atomic<ULONG> m_nRefs{1};
};

// The result code of a system error number (errno).
HRESULT HResultFromErrno(int err);
