/*
 * Wraps a POSIX descriptor in a reference-counted IStream and turns errno values into HRESULTs.
 * Open checks the path and the file type before it constructs the object, so a stream exists only
 * around an open regular file. Read and Seek keep no position of their own: the descriptor's file
 * offset is the stream position. The last Release deletes the object, which closes the descriptor.
 */
#include "searchfilter/FileStream.h"

#include "searchfilter/NestrelModule.h"

#include <QtCore/QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HRESULT HResultFromErrno(int err)
{
    switch (err) {
    // An errno of 0 still gives a failure, so a failed call is never reported as success.
    case 0:
        return E_FAIL;
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
    case ELOOP:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return E_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ENOMEM:
        return E_OUTOFMEMORY;
    case EIO:
        return STG_E_READFAULT;
    default:
        return E_FAIL;
    }
}

HRESULT CFileStream::Open(const QString& path, CFileStream** ppStream)
{
    if (!ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    if (path.isEmpty())
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const QByteArray name = QFile::encodeName(path);
    // An embedded NUL would end the C string early, and open would take a shorter, different path.
    if (name.contains('\0'))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Without O_NONBLOCK opening a FIFO would wait for a writer; a device
    // could do anything on open, so the type is checked before any read.
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return HResultFromErrno(errno);
    // fstat asks about the descriptor, not the path, so the file checked is the one read later,
    // even if the path is renamed meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return E_ACCESSDENIED;
    }
    // O_NONBLOCK served only the opening; reads go back to blocking mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *ppStream = new CFileStream(fd, path);
    return S_OK;
}

CFileStream::CFileStream(int fd, const QString& path)
    : m_fd(fd), m_strPath(path)
{
    CNestrelModule::ObjectCreated();
}

CFileStream::~CFileStream()
{
    ::close(m_fd);
    CNestrelModule::ObjectDestroyed();
}

HRESULT CFileStream::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStream) {
        *ppvObject = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CFileStream::AddRef()
{
    return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CFileStream::Release()
{
    // The release and acquire ordering makes other threads' earlier writes visible to the thread
    // that deletes. The count is kept in a local because the members are gone after the delete.
    const ULONG left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CFileStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (!pv && cb > 0)
        return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    auto* out = static_cast<char*>(pv);
    // read may give less than asked, so the loop runs until cb bytes or the end of the file. With
    // cb 100 and 60 bytes left it gets 60, then 0, and returns S_FALSE with a count of 60.
    while (done < cb) {
        const ssize_t got = ::read(m_fd, out + done, cb - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error are still counted, as the file offset has already moved
            // past them.
            if (pcbRead)
                *pcbRead = done;
            return STG_E_READFAULT;
        }
        if (got == 0)
            break;
        done += ULONG(got);
    }
    if (pcbRead)
        *pcbRead = done;
    return done < cb ? S_FALSE : S_OK;
}

HRESULT CFileStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    int whence;
    switch (dwOrigin) {
    case STREAM_SEEK_SET:
        whence = SEEK_SET;
        break;
    case STREAM_SEEK_CUR:
        whence = SEEK_CUR;
        break;
    case STREAM_SEEK_END:
        whence = SEEK_END;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    const off_t at = ::lseek(m_fd, off_t(dlibMove), whence);
    if (at < 0)
        return STG_E_SEEKERROR;
    if (plibNewPosition)
        *plibNewPosition = ULARGE_INTEGER(at);
    return S_OK;
}

HRESULT CFileStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    // Zeroing leaves pwcsName null when STATFLAG_NONAME is given; otherwise the caller owns the
    // name and frees it with CoTaskMemFree.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return HResultFromErrno(errno);
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize = ULARGE_INTEGER(st.st_size);
    pstatstg->grfMode = STGM_READ;
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        const qsizetype n = m_strPath.size();
        auto* name = static_cast<char16_t*>(CoTaskMemAlloc(sizeof(char16_t) * (n + 1)));
        if (!name)
            return E_OUTOFMEMORY;
        std::memcpy(name, m_strPath.utf16(), sizeof(char16_t) * n);
        name[n] = 0;
        pstatstg->pwcsName = name;
    }
    return S_OK;
}
