#include "platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;

bool IsKeptByte(char16_t ch)
{
    return ch >= 0xDC80 && ch <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at bytes[i] (and its code point), 0
// when none starts there: no overlong forms, no surrogates, nothing above
// U+10FFFF.
int Utf8SequenceAt(QByteArrayView bytes, qsizetype i, char32_t& code)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QString LimitText(qint64 limit)
{
    if (limit >= (qint64(1) << 30) && limit % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(limit >> 30);
    if (limit >= (qint64(1) << 20) && limit % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(limit >> 20);
    return QStringLiteral("%1 bytes").arg(limit);
}

} // namespace

QString DecodeFileName(QByteArrayView native)
{
    QString name;
    name.reserve(native.size());
    for (qsizetype i = 0; i < native.size();) {
        char32_t code = 0;
        const int length = Utf8SequenceAt(native, i, code);
        if (length == 0) {
            name.append(QChar(char16_t(kKeptByteBase + static_cast<unsigned char>(native[i]))));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return name;
}

QByteArray EncodeFileName(QStringView name)
{
    QByteArray native;
    native.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t ch = name[i].unicode();
        // A kept byte is a low surrogate without the high one before it.
        if (!IsKeptByte(ch) || (i > 0 && QChar::isHighSurrogate(name[i - 1].unicode())))
            continue;
        native += name.sliced(start, i - start).toUtf8();
        native += static_cast<char>(ch - kKeptByteBase);
        start = i + 1;
    }
    native += name.sliced(start).toUtf8();
    return native;
}

bool HasKeptBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsKeptByte(name[i].unicode()) && !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode())))
            return true;
    }
    return false;
}

bool OpenFileForReading(QFile& file, const QString& path)
{
    const QByteArray native = EncodeFileName(path);
    errno = 0;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        errno = err != 0 ? err : EIO;
        return false;
    }
    return true;
}

void OpenRegularFileForReading(QFile& file, const QString& path)
{
    const QByteArray native = EncodeFileName(path);
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw CFileException::FromErrno(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        throw CFileException::FromErrno(err, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw CFileException::FromErrno(EISDIR, path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw CNotRegularFileException(path);
    }
    // A regular file reads the same either way; reads are ordinary again.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw CFileException(CFileException::genericException, 0, path);
    }
}

namespace {

CFileStamp StampOfStatus(const struct stat& info)
{
    CFileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.device = static_cast<quint64>(info.st_dev);
    return stamp;
}

} // namespace

std::optional<CFileStamp> FileStampOf(const QString& path)
{
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0)
        return std::nullopt;
    return StampOfStatus(info);
}

std::optional<CFileStamp> FileStampOf(const QFile& file)
{
    struct stat info {};
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return std::nullopt;
    return StampOfStatus(info);
}

CNotRegularFileException::CNotRegularFileException(const QString& fileName)
    : CFileException(accessDenied, 0, fileName)
{
}

QString CNotRegularFileException::GetErrorMessage() const
{
    return QStringLiteral("%1 is not a regular file (it is a pipe, a device or a socket) and cannot be read.")
        .arg(m_strFileName);
}

CFileTooLargeException::CFileTooLargeException(const QString& fileName, qint64 limit)
    : CFileException(genericException, 0, fileName), m_nLimit(limit)
{
}

QString CFileTooLargeException::GetErrorMessage() const
{
    return QStringLiteral("%1 is too large to read: it holds more than %2.")
        .arg(m_strFileName, LimitText(m_nLimit));
}

CFileChangedException::CFileChangedException(const QString& fileName)
    : CFileException(genericException, 0, fileName)
{
}

QString CFileChangedException::GetErrorMessage() const
{
    return QStringLiteral("%1 changed while it was being read. Open it again once it is no longer being written.")
        .arg(m_strFileName);
}

namespace {

constexpr qsizetype kLargePage = qsizetype(1) << 21;

// A block that holds capacity elements (and the terminator Qt strings keep
// after them) from a large-page boundary, or none when no large page would
// be used. The block comes from Qt's own allocation, with up to one large
// page of room before the contents: that room is never touched and so costs
// no memory, and Qt frees the block as any other. A block that cannot be had
// is std::bad_alloc, as Qt's own allocations are.
template <typename T>
QArrayDataPointer<T> LargePageData(qsizetype capacity)
{
    using Data = QTypedArrayData<T>;
    constexpr qsizetype kMost = (std::numeric_limits<qsizetype>::max() - 4 * kLargePage) / qsizetype(sizeof(T));
    if (capacity <= 0 || capacity > kMost)
        return {};
    const qsizetype bytes = (capacity + 1) * qsizetype(sizeof(T));
    // The last large page is asked for only when at most a quarter of it
    // would go unused; the rest of the contents is paged as it is written.
    qsizetype span = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    if (span - bytes > bytes / 4)
        span -= kLargePage;
    if (span == 0)
        return {};
    auto [header, data] = Data::allocate((std::max(span, bytes) + kLargePage) / qsizetype(sizeof(T)));
    if (!header)
        throw std::bad_alloc();
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(kLargePage) - 1)
                       & ~std::uintptr_t(kLargePage - 1);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(start), std::size_t(span), MADV_HUGEPAGE);
#endif
    // The capacity is what was asked for, so that nothing takes the rest of
    // the last large page for room to give back.
    T* const contents = reinterpret_cast<T*>(start);
    header->alloc = (contents - data) + capacity;
    return QArrayDataPointer<T>(header, contents, 0);
}

} // namespace

QByteArray LargePageBytes(qsizetype capacity)
{
    QArrayDataPointer<char> data = LargePageData<char>(capacity);
    if (!data.data()) {
        QByteArray bytes;
        bytes.reserve(capacity);
        return bytes;
    }
    data.data()[0] = '\0';
    return QByteArray(std::move(data));
}

QString LargePageText(qsizetype size)
{
    QArrayDataPointer<char16_t> data = LargePageData<char16_t>(size);
    if (!data.data())
        return QString(size, Qt::Uninitialized);
    data.size = size;
    data.data()[size] = u'\0';
    return QString(std::move(data));
}

QByteArray ReadWholeFile(QFile& file, const QString& name, qint64 limit)
{
    QByteArray bytes;
    if (!file.isSequential()) {
        const qint64 size = file.size();
        if (size > limit)
            throw CFileTooLargeException(name, limit);
        // A regular file may still grow while it is read: the loop below
        // bounds what it takes either way.
        if (size > 0)
            bytes = LargePageBytes(static_cast<qsizetype>(size) + 1);
    }
    // One byte beyond the limit tells a file of exactly the limit from a
    // larger one.
    constexpr qint64 kChunk = qint64(1) << 16;
    for (;;) {
        qint64 room = std::min(kChunk, limit + 1 - bytes.size());
        const qsizetype used = bytes.size();
        // A file read to the size reserved for it is asked for what room is
        // left first: a regular file then ends without the buffer growing
        // (and its bytes being copied) for the read that finds its end.
        const qsizetype capacity = CapacityFromStart(bytes);
        if (capacity > used)
            room = std::min<qint64>(room, capacity - used);
        // Pipes and devices have no size to reserve: the buffer doubles, so
        // that a long input costs no more than twice its length in copies.
        if (capacity < used + room)
            bytes.reserve(std::max<qsizetype>(2 * capacity, used + static_cast<qsizetype>(room)));
        bytes.resize(used + static_cast<qsizetype>(room));
        const qint64 got = file.read(bytes.data() + used, room);
        if (got < 0)
            throw CFileException(CFileException::hardIO, 0, name);
        bytes.resize(used + static_cast<qsizetype>(got));
        if (got == 0)
            break;
        if (bytes.size() > limit)
            throw CFileTooLargeException(name, limit);
    }
    return bytes;
}
