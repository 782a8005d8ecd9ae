#include "model/TextStore.h"

#include "platform/CodePage.h"

#include <QtCore/QFileDevice>
#include <QtCore/QSaveFile>
#include <QtCore/QSysInfo>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr qint64 kMemoryGrowStep = 1024;
constexpr qsizetype kArchiveBufferSize = 4096;

// The bytes of the last large memory target that was let go while nothing
// else held them, kept for the next memory target that asks for room: memory
// the process has not touched before costs more to fill the first time than
// writing the text into it, so a document written to memory again and again
// (a save, a recovery copy, a snapshot) reuses one buffer. Stores live on
// the UI thread; the buffer is the thread's own all the same.
constexpr qsizetype kSpareMinimum = 64 * 1024;

QByteArray& SpareBuffer()
{
    thread_local QByteArray spare;
    return spare;
}

void KeepSpare(QByteArray& bytes) noexcept
{
    if (bytes.capacity() >= kSpareMinimum && bytes.isDetached())
        SpareBuffer() = std::move(bytes);
}

// The spare buffer, as room for size bytes (its own length when that is
// less), when it is at least three quarters of that; else a null buffer.
// A target written again with the same text finds the room it had.
QByteArray TakeSpare(qsizetype size)
{
    QByteArray& spare = SpareBuffer();
    if (spare.capacity() < size - size / 4)
        return QByteArray();
    QByteArray bytes = std::move(spare);
    spare = QByteArray();
    bytes.resize(std::min(size, bytes.capacity()));
    return bytes;
}

int SaturatedAdd(int count, qint64 more)
{
    const qint64 sum = qint64(count) + more;
    return sum > INT_MAX ? INT_MAX : int(sum);
}

// While the text is plain ASCII, the encoders take four characters at once:
// when all four are ASCII their low bytes go to dst and the line feeds among
// them are added to lines; otherwise nothing is written or counted and the
// caller goes on one character at a time. Little-endian machines only.
constexpr bool kFourAtOnce = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

inline bool FourAscii(const char16_t* src, char* dst, qsizetype& lines)
{
    std::uint64_t w;
    std::memcpy(&w, src, sizeof w);
    if (w & 0xFF80FF80FF80FF80ull)
        return false;
    // A unit of x is zero where the character is a line feed; the sum sets
    // a unit's top bit exactly when its low bits are not all zero.
    const std::uint64_t x = w ^ 0x000A000A000A000Aull;
    const std::uint64_t t = (x & 0x7FFF7FFF7FFF7FFFull) + 0x7FFF7FFF7FFF7FFFull;
    // One bit per line feed, at the bottom of its unit; the product adds
    // the four units up in the top one (a popcount without the instruction).
    const std::uint64_t feeds = (~(t | x) & 0x8000800080008000ull) >> 15;
    lines += qsizetype((feeds * 0x0001000100010001ull) >> 48);
    const auto bytes = std::uint32_t((w & 0xFFu) | ((w >> 8) & 0xFF00u) | ((w >> 16) & 0xFF0000u)
                                     | ((w >> 24) & 0xFF000000u));
    std::memcpy(dst, &bytes, sizeof bytes);
    return true;
}

// Eight characters at once where the processor has SSE2 (every x86-64): as
// FourAscii, for eight.
#if defined(__SSE2__)
inline bool EightAsciiChars(const char16_t* src, char* dst, qsizetype& lines)
{
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(w, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128()))
        != 0xFFFF)
        return false;
    // A line feed's unit is 1, any other 0; the sums of absolute
    // differences add each half's units up without a popcount, which the
    // baseline instruction set does not have.
    const __m128i feeds = _mm_and_si128(_mm_cmpeq_epi16(w, _mm_set1_epi16(u'\n')), _mm_set1_epi16(1));
    const __m128i sums = _mm_sad_epu8(feeds, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(w, w));
    return true;
}
#else
inline bool EightAsciiChars(const char16_t* src, char* dst, qsizetype& lines)
{
    qsizetype counted = 0;
    if (!FourAscii(src, dst, counted))
        return false;
    if (!FourAscii(src + 4, dst + 4, counted))
        return false;
    lines += counted;
    return true;
}
#endif

// UTF-8 as the system conversion makes it: a lone surrogate becomes U+FFFD.
// Encodes into a buffer the caller reuses, so that writing many small texts
// allocates nothing once the buffer has grown. The line feeds of the text are
// counted on the way.
void EncodeUtf8Into(QStringView text, QByteArray& out, qsizetype& lineFeeds)
{
    const qsizetype n = text.size();
    out.resize(n * 3);
    char* p = out.data();
    const char16_t* u = text.utf16();
    qsizetype lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if constexpr (kFourAtOnce) {
            for (; i + 8 <= n && EightAsciiChars(u + i, p, lines); i += 8)
                p += 8;
            for (; i + 4 <= n && FourAscii(u + i, p, lines); i += 4)
                p += 4;
            if (i >= n)
                break;
        }
        char32_t cp = u[i];
        if (cp < 0x80) {
            lines += cp == u'\n';
            *p++ = char(cp);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            cp = QChar::surrogateToUcs4(char16_t(cp), u[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *p++ = char(0xC0 | (cp >> 6));
            *p++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = char(0xE0 | (cp >> 12));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        } else {
            // A surrogate pair: two code units in, four bytes out, within n * 3.
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        }
    }
    out.resize(p - out.data());
    lineFeeds = lines;
}

// The Windows-1252 bytes of a text into a reused buffer, its line feeds
// counted on the way; false when a character does not fit (the buffer then
// holds nothing of use).
bool EncodeCp1252Into(QStringView text, QByteArray& out, qsizetype& lineFeeds)
{
    const qsizetype n = text.size();
    out.resize(n);
    char* p = out.data();
    const char16_t* u = text.utf16();
    qsizetype lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if constexpr (kFourAtOnce) {
            while (i + 8 <= n && EightAsciiChars(u + i, p + i, lines))
                i += 8;
            while (i + 4 <= n && FourAscii(u + i, p + i, lines))
                i += 4;
            if (i >= n)
                break;
        }
        const char16_t c = u[i];
        if (c < 0x80) {
            lines += c == u'\n';
            p[i] = char(c);
            continue;
        }
        const int b = Cp1252FromChar(c);
        if (b < 0)
            return false;
        p[i] = char(b);
    }
    lineFeeds = lines;
    return true;
}

QByteArray EncodeUtf16Le(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out.data(), text.utf16(), size_t(out.size()));
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            out[2 * i] = char(u & 0xFF);
            out[2 * i + 1] = char(u >> 8);
        }
    }
    return out;
}

// The errno of a failed file call, or a plain I/O error when Qt left none.
int LastErrorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// A growing memory buffer with a position, like a memory file. The buffer
// grows geometrically (at least doubling, in whole 1024-byte steps), so that
// a long output is reallocated a few dozen times rather than once per step;
// length is how much of it holds output.
struct CMemoryFile
{
    QByteArray buffer;
    qint64 length = 0;
    qint64 position = 0;

    void Write(const char* bytes, qint64 count)
    {
        const qint64 end = position + count;
        if (end > buffer.size())
            Grow(end);
        if (count > 0)
            std::memcpy(buffer.data() + position, bytes, size_t(count));
        position = end;
        if (end > length)
            length = end;
    }

    void Grow(qint64 end)
    {
        qint64 size = std::max<qint64>(end, 2 * qint64(buffer.size()));
        size = (size + kMemoryGrowStep - 1) / kMemoryGrowStep * kMemoryGrowStep;
        if (size > INT_MAX) {
            // Past the largest buffer: exactly what is needed, if that fits.
            size = (end + kMemoryGrowStep - 1) / kMemoryGrowStep * kMemoryGrowStep;
            if (size > INT_MAX)
                size = end;
            if (size > INT_MAX)
                throw std::bad_alloc();
        }
        buffer.resize(qsizetype(size));
        if (buffer.size() != size)
            throw std::bad_alloc();
    }
};

// A disk file being written: the output goes to a temporary file that
// replaces the file at its path only on commit. The first write error is kept,
// so that Close reports it even when the caller went on.
struct CDiskFile
{
    explicit CDiskFile(const QString& fileName) : file(fileName), path(fileName) {}

    [[noreturn]] void Fail(int err)
    {
        if (error == 0)
            error = err;
        throw CFileException::FromErrno(error, path);
    }

    void Write(const char* bytes, qint64 count)
    {
        if (error != 0)
            Fail(error);
        while (count > 0) {
            errno = 0;
            const qint64 written = file.write(bytes, count);
            if (written <= 0)
                Fail(LastErrorOr(EIO));
            bytes += written;
            count -= written;
        }
    }

    QSaveFile file;
    QString path;
    int error = 0;
};

// The write buffer over a disk file: output reaches the file 4096 bytes at a
// time, or when the buffer is flushed.
struct CArchive
{
    explicit CArchive(CDiskFile& target) : file(target) { pending.reserve(kArchiveBufferSize); }

    void Write(const char* bytes, qint64 count)
    {
        if (pending.size() + count > kArchiveBufferSize) {
            Flush();
            if (count >= kArchiveBufferSize) {
                file.Write(bytes, count);
                return;
            }
        }
        pending.append(bytes, qsizetype(count));
    }

    void Flush()
    {
        if (pending.isEmpty())
            return;
        // The bytes leave the buffer even when the write fails: the file is
        // lost by then and must not be written again at Close. The buffer
        // keeps its room for the next bytes.
        try {
            file.Write(pending.constData(), pending.size());
        } catch (...) {
            pending.resize(0);
            throw;
        }
        pending.resize(0);
    }

    CDiskFile& file;
    QByteArray pending;
};

CTextSelection InitialSelectionBefore()
{
    CTextSelection selection;
    selection.m_nAnchor = -1;
    selection.m_nCaret = -1;
    return selection;
}

} // namespace

struct CTextStore::CState
{
    int kind = 0;
    int boardIndex = -1;
    int redoBoardIndex = -1;
    CTextSelection selectionBefore = InitialSelectionBefore();
    CTextSelection selectionAfter;
    int modStamp = 0;
    QString label;
    int lineCount = 0;
    int purposeFlags = 0;
    int codePage = CP_UTF16LE;
    QStringList userWords;
    CTextChange textChange;
    int refCount = 1;
    QByteArray detached;        // bytes of a closed memory target; null before
    int byteCount = 0;
    int charCount = 0;
    std::unique_ptr<CMemoryFile> memory;    // the open target is either a memory file
    std::unique_ptr<CDiskFile> disk;        // or a disk file
    std::unique_ptr<CArchive> archive;      // write buffer over the disk file
    unsigned char flags = 0;
    QByteArray scratch;         // encoding buffer reused by every Write

    bool HasFile() const { return memory || disk; }

    // Writes through the archive when there is one, else to the file.
    void WriteToTarget(const char* bytes, qint64 count)
    {
        if (archive)
            archive->Write(bytes, count);
        else if (disk)
            disk->Write(bytes, count);
        else if (memory)
            memory->Write(bytes, count);
    }

    // Drops an unfinished disk file; the temporary file goes with it.
    void AbandonDisk() noexcept
    {
        archive.reset();
        if (disk)
            disk->file.cancelWriting();
        disk.reset();
    }
};

QString CTextStoreException::GetErrorMessage() const
{
    return QStringLiteral("The text contains a character that cannot be written in the chosen character set.");
}

CTextStore::CTextStore(const CTextStore& other)
    : m_pState(other.m_pState)
{
    if (m_pState)
        ++m_pState->refCount;
}

CTextStore::CTextStore(CTextStore&& other) noexcept
    : m_pState(std::exchange(other.m_pState, nullptr))
{
}

CTextStore& CTextStore::operator=(const CTextStore& other)
{
    // Taking the new reference first makes self-assignment harmless.
    CState* state = other.m_pState;
    if (state)
        ++state->refCount;
    Release();
    m_pState = state;
    return *this;
}

CTextStore& CTextStore::operator=(CTextStore&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pState = std::exchange(other.m_pState, nullptr);
    }
    return *this;
}

CTextStore::~CTextStore()
{
    Release();
}

void CTextStore::Release() noexcept
{
    CState* state = std::exchange(m_pState, nullptr);
    if (state && --state->refCount == 0) {
        // The archive goes before the file it writes to; an uncommitted disk
        // file is discarded.
        state->AbandonDisk();
        if (state->memory)
            KeepSpare(state->memory->buffer);
        KeepSpare(state->detached);
        delete state;
    }
}

void CTextStore::EnsureBuffer()
{
    if (!m_pState)
        m_pState = new CState;
}

void CTextStore::OpenMemory(int initialSize)
{
    EnsureBuffer();
    if (m_pState->HasFile() || m_pState->archive)
        return;
    if (initialSize < 0)
        ThrowInvalidArgException();
    auto memory = std::make_unique<CMemoryFile>();
    if (initialSize > 0) {
        memory->buffer = TakeSpare(initialSize);
        if (memory->buffer.isNull()) {
            memory->buffer.resize(initialSize);
            if (memory->buffer.size() != initialSize)
                throw std::bad_alloc();
        }
    }
    m_pState->memory = std::move(memory);
    m_pState->flags |= kOwnsFile;
}

bool CTextStore::OpenFile(const QString& path, CFileException* error)
{
    EnsureBuffer();
    // Opening over an open target would drop the output written so far.
    if (m_pState->HasFile() || m_pState->archive)
        ThrowInvalidArgException();
    if (path.isEmpty()) {
        if (error)
            *error = CFileException(CFileException::badPath, 0, path);
        return false;
    }
    auto disk = std::make_unique<CDiskFile>(path);
    errno = 0;
    // Unbuffered: the archive is the only buffer, so write errors surface at
    // the write that meets them.
    if (!disk->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        if (error)
            *error = err != 0 ? CFileException::FromErrno(err, path)
                              : CFileException(CFileException::genericException, 0, path);
        return false;
    }
    m_pState->disk = std::move(disk);
    m_pState->archive = std::make_unique<CArchive>(*m_pState->disk);
    m_pState->flags |= kOwnsArchive | kOwnsFile;
    return true;
}

// Writing text: the characters are counted first, so a refused text still
// counts; nothing of it is written then, and the store stays usable.
// With kCheckAnsi the text is converted through the ANSI code page: on a
// UTF-16 store that only checks that the text fits (UTF-16 is still
// written); on any other store the ANSI bytes are written.
void CTextStore::Write(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    EnsureBuffer();
    CState& s = *m_pState;
    s.charCount = SaturatedAdd(s.charCount, n);

    const bool checkAnsi = (s.flags & kCheckAnsi) != 0;
    const bool utf16 = s.codePage == CP_UTF16LE;
    qsizetype lineFeeds = -1;   // counted by the encoder, when one runs
    if (!utf16 || checkAnsi) {
        const int convert = checkAnsi ? int(CP_ACP) : s.codePage;
        switch (convert) {
        case CP_ACP:
        case CP_WINDOWS1252:
            if (!EncodeCp1252Into(text, s.scratch, lineFeeds))
                ThrowException();
            break;
        case CP_UTF8:
            EncodeUtf8Into(text, s.scratch, lineFeeds);
            break;
        default:
            // No converter for this code page: refusing the text makes the
            // caller write it again in UTF-8.
            ThrowException();
        }
    }
    if (utf16) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            WriteRaw(reinterpret_cast<const char*>(text.utf16()), n * 2);
        } else {
            const QByteArray bytes = EncodeUtf16Le(text);
            WriteRaw(bytes.constData(), bytes.size());
        }
    } else {
        WriteRaw(s.scratch.constData(), s.scratch.size());
    }
    if (lineFeeds < 0)
        lineFeeds = text.count(QLatin1Char('\n'));
    s.lineCount = SaturatedAdd(s.lineCount, lineFeeds);
}

namespace {

// The UTF-8 length of a Windows-1252 byte less one: what converting it adds.
inline int Utf8Extra(unsigned char b)
{
    return b < 0x80 ? 0 : Cp1252ToChar(b) < 0x800 ? 1 : 2;
}

inline bool EightAscii(const unsigned char* p, std::uint64_t& w)
{
    std::memcpy(&w, p, sizeof w);
    return !(w & 0x8080808080808080ull);
}

// The line feeds among eight ASCII bytes.
inline int LineFeeds(std::uint64_t w)
{
    const std::uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;
    const std::uint64_t t = (x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full;
    // One bit per line feed, at the bottom of its byte; the product adds
    // the eight bytes up in the top one (a popcount without the instruction).
    const std::uint64_t feeds = (~(t | x) & 0x8080808080808080ull) >> 7;
    return int((feeds * 0x0101010101010101ull) >> 56);
}

// Writes the UTF-8 form of a Windows-1252 byte at p; returns its length.
inline int PutUtf8(unsigned char b, char* p)
{
    if (b < 0x80) {
        p[0] = char(b);
        return 1;
    }
    const char16_t c = Cp1252ToChar(b);
    if (c < 0x800) {
        p[0] = char(0xC0 | (c >> 6));
        p[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    p[0] = char(0xE0 | (c >> 12));
    p[1] = char(0x80 | ((c >> 6) & 0x3F));
    p[2] = char(0x80 | (c & 0x3F));
    return 3;
}

} // namespace

bool CTextStore::ContinueInUtf8(int position, const CTextStore& head)
{
    if (!m_pState || !m_pState->memory || (m_pState->flags & kCheckAnsi) || !head.m_pState)
        return false;
    CState& s = *m_pState;
    if (s.codePage != CP_ACP && s.codePage != CP_WINDOWS1252)
        return false;
    CMemoryFile& memory = *s.memory;
    const qint64 start = position;
    const qint64 end = memory.length;
    if (start < 0 || start > end || memory.position != end)
        return false;
    QByteArray headBytes = head.GetBuffer();
    if (head.m_pState->flags & kTerminatorWritten)
        headBytes.chop(1);

    // What the converted text adds, and where converting from the back can
    // begin: converted in place, a byte's new place lies after its old one
    // once the text before it has grown by more than the head shrank; the
    // bytes before that go from the front, each to a place before its own.
    const qint64 shrink = start - headBytes.size();
    const auto* text = reinterpret_cast<const unsigned char*>(memory.buffer.constData());
    qint64 extra = 0;
    qint64 split = shrink <= 0 ? start : -1;
    qsizetype lines = 0;
    for (qint64 j = start; j < end;) {
        std::uint64_t w;
        if (j + 8 <= end && EightAscii(text + j, w)) {
            lines += LineFeeds(w);
            j += 8;
            continue;
        }
        lines += text[j] == '\n';
        extra += Utf8Extra(text[j++]);
        if (split < 0 && extra >= shrink)
            split = j;
    }
    if (split < 0)
        split = end;
    const qint64 length = headBytes.size() + (end - start) + extra;
    if (length > INT_MAX)
        return false;
    if (length > memory.buffer.size())
        memory.Grow(length);
    char* out = memory.buffer.data();

    // From the back down to the split; eight ASCII bytes are read whole
    // before they are written, so their old and new places may overlap.
    qint64 to = length;
    for (qint64 j = end; j > split;) {
        std::uint64_t w;
        if (j - 8 >= split && EightAscii(reinterpret_cast<const unsigned char*>(out) + j - 8, w)) {
            to -= 8;
            j -= 8;
            std::memcpy(out + to, &w, sizeof w);
            continue;
        }
        char bytes[3];
        const int n = PutUtf8(static_cast<unsigned char>(out[--j]), bytes);
        to -= n;
        std::memcpy(out + to, bytes, size_t(n));
    }
    // From the front up to the split.
    qint64 at = headBytes.size();
    for (qint64 j = start; j < split;) {
        std::uint64_t w;
        if (j + 8 <= split && EightAscii(reinterpret_cast<const unsigned char*>(out) + j, w)) {
            std::memcpy(out + at, &w, sizeof w);
            at += 8;
            j += 8;
            continue;
        }
        char bytes[3];
        const int n = PutUtf8(static_cast<unsigned char>(out[j++]), bytes);
        std::memcpy(out + at, bytes, size_t(n));
        at += n;
    }
    Q_ASSERT(at == to);
    std::memcpy(out, headBytes.constData(), size_t(headBytes.size()));

    memory.length = length;
    memory.position = length;
    s.byteCount = int(length);
    s.codePage = CP_UTF8;
    s.lineCount = SaturatedAdd(head.GetLineCount(), lines);
    s.charCount = SaturatedAdd(s.charCount, qint64(head.GetCharCount()) + (end - start));
    return true;
}

void CTextStore::WriteBytes(const char* bytes, int count)
{
    if (count < 0 || (count > 0 && !bytes))
        ThrowInvalidArgException();
    WriteRaw(bytes, count);
}

void CTextStore::WriteBytes(QByteArrayView bytes)
{
    WriteRaw(bytes.data(), bytes.size());
}

void CTextStore::WriteRaw(const char* bytes, qint64 count)
{
    if (!m_pState || count <= 0)
        return;
    CState& s = *m_pState;
    // The byte count is an int: more output than it can count is refused.
    if (qint64(s.byteCount) + count > INT_MAX) {
        if (s.disk)
            s.disk->Fail(EFBIG);
        throw std::bad_alloc();
    }
    s.WriteToTarget(bytes, count);
    s.byteCount += int(count);
}

void CTextStore::WriteTerminator()
{
    if (!m_pState || (m_pState->flags & kTerminatorWritten))
        return;
    static const char zeros[2] = {0, 0};
    WriteRaw(zeros, m_pState->codePage == CP_UTF16LE ? 2 : 1);
    m_pState->flags |= kTerminatorWritten;
}

void CTextStore::Close()
{
    if (!m_pState)
        return;
    CState& s = *m_pState;
    // A memory target ends with a terminator, so that its bytes are a
    // terminated string in the store's encoding.
    if (s.memory)
        WriteTerminator();

    if (s.disk) {
        // The file replaces the one at its path only when every byte reached
        // it; otherwise the temporary file is dropped and the error reported.
        try {
            if (s.archive)
                s.archive->Flush();
            s.archive.reset();
            if (s.disk->error != 0)
                s.disk->Fail(s.disk->error);
            const qint64 length = s.disk->file.size();
            errno = 0;
            if (!s.disk->file.commit())
                s.disk->Fail(LastErrorOr(EIO));
            s.disk.reset();
            s.detached = QByteArray();
            s.byteCount = int(length);
        } catch (...) {
            s.AbandonDisk();
            s.detached = QByteArray();
            throw;
        }
        return;
    }
    s.archive.reset();
    if (!s.memory)
        return;

    QByteArray bytes = std::move(s.memory->buffer);
    const qint64 length = s.memory->length;
    bytes.truncate(qsizetype(length));
    // The spare room of the last growth is given back (in place).
    bytes.squeeze();
    s.memory.reset();
    s.detached = std::move(bytes);
    s.byteCount = int(length);
}

int CTextStore::GetLength() const
{
    return m_pState ? m_pState->byteCount : 0;
}

int CTextStore::GetCurrentLength()
{
    if (!m_pState)
        return 0;
    CState& s = *m_pState;
    if (s.memory)
        return int(s.memory->position);
    if (s.disk) {
        if (s.archive)
            s.archive->Flush();
        return int(s.disk->file.pos());
    }
    return s.byteCount;
}

void CTextStore::Rewind()
{
    if (!m_pState)
        return;
    CState& s = *m_pState;
    if (s.memory) {
        s.memory->length = 0;
        s.memory->position = 0;
    } else if (s.disk) {
        if (s.archive)
            s.archive->Flush();
        errno = 0;
        if (!s.disk->file.resize(0) || !s.disk->file.seek(0))
            s.disk->Fail(LastErrorOr(EIO));
    }
    s.lineCount = 0;
    s.byteCount = 0;
}

void CTextStore::SetSelection(const CTextSelection& selection)
{
    EnsureBuffer();
    m_pState->selectionAfter = selection;
}

void CTextStore::SetLabel(const QString& menuText)
{
    EnsureBuffer();
    QString label;
    label.reserve(menuText.size());
    const qsizetype n = menuText.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (menuText[i] != QLatin1Char('&')) {
            label.append(menuText[i]);
        } else if (i + 1 < n && menuText[i + 1] == QLatin1Char('&')) {
            label.append(QLatin1String("&&"));
            ++i;
        }
    }
    m_pState->label = label;
}

void CTextStore::CopyToFile(QFileDevice& file)
{
    if (!m_pState)
        ThrowInvalidArgException();
    const CState& s = *m_pState;
    // Only a closed memory store has bytes to copy; emptying the file for a
    // store that is still open would lose the earlier content for nothing.
    if (s.detached.isNull() && s.byteCount > 0)
        ThrowInvalidArgException();

    qsizetype length = qMin<qsizetype>(s.byteCount, s.detached.size());
    const char* data = s.detached.constData();
    // Strip the terminator and any NUL characters before it, whole code
    // units at a time, so that a UTF-16 text keeps its last character.
    if (s.codePage == CP_UTF16LE && length % 2 == 0) {
        while (length >= 2 && data[length - 1] == 0 && data[length - 2] == 0)
            length -= 2;
    } else {
        while (length > 0 && data[length - 1] == 0)
            --length;
    }

    auto fail = [&file]() {
        throw CFileException::FromErrno(LastErrorOr(EIO), file.fileName());
    };
    errno = 0;
    if (!file.resize(0) || !file.seek(0))
        fail();
    qsizetype done = 0;
    while (done < length) {
        errno = 0;
        const qint64 written = file.write(data + done, length - done);
        if (written <= 0)
            fail();
        done += written;
    }
    errno = 0;
    if (!file.flush())
        fail();
}

void CTextStore::ThrowException()
{
    throw CTextStoreException();
}

QByteArray CTextStore::GetBuffer() const
{
    return m_pState ? m_pState->detached : QByteArray();
}

void CTextStore::KeepRoom(QByteArray bytes) noexcept
{
    KeepSpare(bytes);
}

int CTextStore::GetKind() const
{
    return m_pState ? m_pState->kind : 0;
}

void CTextStore::SetKind(int kind)
{
    EnsureBuffer();
    m_pState->kind = kind;
}

int CTextStore::GetBoardIndex() const
{
    return m_pState ? m_pState->boardIndex : -1;
}

void CTextStore::SetBoardIndex(int index)
{
    EnsureBuffer();
    m_pState->boardIndex = index;
}

int CTextStore::GetRedoBoardIndex() const
{
    return m_pState ? m_pState->redoBoardIndex : -1;
}

void CTextStore::SetRedoBoardIndex(int index)
{
    EnsureBuffer();
    m_pState->redoBoardIndex = index;
}

CTextSelection CTextStore::GetSelectionBefore() const
{
    return m_pState ? m_pState->selectionBefore : InitialSelectionBefore();
}

void CTextStore::SetSelectionBefore(const CTextSelection& selection)
{
    EnsureBuffer();
    m_pState->selectionBefore = selection;
}

CTextSelection CTextStore::GetSelectionAfter() const
{
    return m_pState ? m_pState->selectionAfter : CTextSelection();
}

int CTextStore::GetModStamp() const
{
    return m_pState ? m_pState->modStamp : 0;
}

void CTextStore::SetModStamp(int stamp)
{
    EnsureBuffer();
    m_pState->modStamp = stamp;
}

QString CTextStore::GetLabel() const
{
    return m_pState ? m_pState->label : QString();
}

int CTextStore::GetPurposeFlags() const
{
    return m_pState ? m_pState->purposeFlags : 0;
}

void CTextStore::SetPurposeFlags(int flags)
{
    EnsureBuffer();
    m_pState->purposeFlags = flags;
}

int CTextStore::GetCodePage() const
{
    return m_pState ? m_pState->codePage : int(CP_UTF16LE);
}

void CTextStore::SetCodePage(int codePage)
{
    EnsureBuffer();
    m_pState->codePage = codePage;
}

namespace {

// How many characters a and b have in common at their start, compared a
// block at a time.
qsizetype CommonStart(QStringView a, QStringView b)
{
    const qsizetype length = std::min(a.size(), b.size());
    constexpr qsizetype kBlock = 2048;
    qsizetype i = 0;
    while (i + kBlock <= length && std::memcmp(a.utf16() + i, b.utf16() + i, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

// How many characters a and b have in common at their end, at most limit.
qsizetype CommonEnd(QStringView a, QStringView b, qsizetype limit)
{
    constexpr qsizetype kBlock = 2048;
    qsizetype n = 0;
    while (n + kBlock <= limit
           && std::memcmp(a.utf16() + a.size() - n - kBlock, b.utf16() + b.size() - n - kBlock,
                          kBlock * sizeof(char16_t)) == 0)
        n += kBlock;
    while (n < limit && a[a.size() - n - 1] == b[b.size() - n - 1])
        ++n;
    return n;
}

} // namespace

CTextChange TextChangeBetween(QStringView before, QStringView after)
{
    CTextChange change;
    const qsizetype start = CommonStart(before, after);
    const qsizetype end = CommonEnd(before, after, std::min(before.size(), after.size()) - start);
    change.at = start;
    change.removed = before.sliced(start, before.size() - start - end).toString();
    change.inserted = after.size() - start - end;
    return change;
}

CTextChange ComposeTextChanges(const CTextChange& first, const CTextChange& then, QStringView now)
{
    // The text between the two changes, [x, y) of it, told from now and
    // what the second change removed.
    const qsizetype thenEnd = then.at + then.removed.size();
    const qsizetype shift = then.inserted - then.removed.size();
    const auto between = [&](QString& out, qsizetype x, qsizetype y) {
        if (x >= y)
            return;
        if (x < then.at)
            out += now.sliced(x, std::min(y, then.at) - x);
        if (const qsizetype from = std::max(x, then.at), to = std::min(y, thenEnd); from < to)
            out += QStringView(then.removed).sliced(from - then.at, to - from);
        if (const qsizetype from = std::max(x, thenEnd); from < y)
            out += now.sliced(from + shift, y - from);
    };
    CTextChange change;
    if (then.removed.isEmpty() && then.inserted == 0)
        return first;
    if (first.removed.isEmpty() && first.inserted == 0) {
        change = then;
        change.tag = first.tag;
        change.tagFlags = first.tagFlags;
        change.boardFlags = first.boardFlags;
        return change;
    }
    change.tag = first.tag;
    change.tagFlags = first.tagFlags;
    change.boardFlags = first.boardFlags;
    change.at = std::min(first.at, then.at);
    const qsizetype end = std::max(first.at + first.inserted, thenEnd);
    between(change.removed, change.at, first.at);
    change.removed += first.removed;
    between(change.removed, first.at + first.inserted, end);
    change.inserted = end - change.at + shift;
    return change;
}

const CTextChange& CTextStore::GetTextChange() const
{
    static const CTextChange none;
    return m_pState ? m_pState->textChange : none;
}

void CTextStore::SetTextChange(CTextChange change)
{
    EnsureBuffer();
    m_pState->textChange = std::move(change);
}

QStringList CTextStore::GetUserWords() const
{
    return m_pState ? m_pState->userWords : QStringList();
}

void CTextStore::SetUserWords(const QStringList& words)
{
    EnsureBuffer();
    m_pState->userWords = words;
}

void CTextStore::AddUserWord(const QString& word)
{
    EnsureBuffer();
    m_pState->userWords.append(word);
}

int CTextStore::GetLineCount() const
{
    return m_pState ? m_pState->lineCount : 0;
}

int CTextStore::GetCharCount() const
{
    return m_pState ? m_pState->charCount : 0;
}

int CTextStore::GetStoreFlags() const
{
    return m_pState ? m_pState->flags : 0;
}

void CTextStore::SetCheckAnsi(bool check)
{
    EnsureBuffer();
    if (check)
        m_pState->flags |= kCheckAnsi;
    else
        m_pState->flags &= ~kCheckAnsi;
}

bool CTextStore::IsMemoryTarget() const
{
    return m_pState && m_pState->memory;
}

void CTextStore::OverwriteBytes(int position, QByteArrayView bytes)
{
    if (!m_pState || !m_pState->HasFile())
        ThrowInvalidArgException();
    CState& s = *m_pState;
    const qint64 end = qint64(position) + bytes.size();
    if (s.memory) {
        if (position < 0 || end > s.memory->length)
            ThrowInvalidArgException();
        std::memcpy(s.memory->buffer.data() + position, bytes.data(), size_t(bytes.size()));
        return;
    }
    if (s.archive)
        s.archive->Flush();
    QSaveFile& file = s.disk->file;
    const qint64 length = file.size();
    if (position < 0 || end > length)
        ThrowInvalidArgException();
    errno = 0;
    if (!file.seek(position))
        s.disk->Fail(LastErrorOr(EIO));
    s.disk->Write(bytes.data(), bytes.size());
    errno = 0;
    if (!file.seek(length))
        s.disk->Fail(LastErrorOr(EIO));
}
