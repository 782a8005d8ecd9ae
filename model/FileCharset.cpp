#include "model/FileCharset.h"

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include <QtCore/QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsBlankOrTab(char ch)
{
    return ch == ' ' || ch == '\t';
}

// The bytes from pos start with the ASCII word, compared without case.
bool StartsWithNoCase(QByteArrayView bytes, qsizetype pos, const char* word)
{
    const QByteArrayView expected(word);
    if (bytes.size() - pos < expected.size())
        return false;
    return bytes.sliced(pos, expected.size()).compare(expected, Qt::CaseInsensitive) == 0;
}

// The charset a content-type line names; pos is right after its
// "content-type" name, end the end of the line (before its LF).
int CharsetOfContentType(QByteArrayView bytes, qsizetype pos, qsizetype end)
{
    if (pos < end && bytes[pos] == ':')
        ++pos;
    // The parameters follow the first ';'; a NUL ends the line too.
    while (pos < end && bytes[pos] != ';' && bytes[pos] != '\0')
        ++pos;
    if (pos >= end || bytes[pos] != ';')
        return CHARSET_UNLABELLED;
    ++pos;
    while (pos < end && IsBlankOrTab(bytes[pos]))
        ++pos;
    if (!StartsWithNoCase(bytes, pos, "charset="))
        return CHARSET_UNLABELLED;
    pos += 8;
    const bool quoted = pos < end && bytes[pos] == '"';
    if (quoted)
        ++pos;
    qsizetype nameLength = 0;
    if (StartsWithNoCase(bytes, pos, "utf-8"))
        nameLength = 5;
    else if (StartsWithNoCase(bytes, pos, "utf8"))
        nameLength = 4;
    else
        return CP_ACP;
    pos += nameLength;
    // The name must end there; the end of the data ends an unquoted name.
    if (pos >= bytes.size())
        return quoted ? CP_ACP : CP_UTF8;
    const char after = bytes[pos];
    if (quoted)
        return after == '"' ? CP_UTF8 : CP_ACP;
    const bool space = after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '\v' || after == '\f';
    return space ? CP_UTF8 : CP_ACP;
}

// Leading bytes that an 8-bit reader would take for a UTF-8 byte-order mark.
bool HasUtf8Bom(QByteArrayView bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF
        && static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at p (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is
// none.
int Utf8SequenceLength(const unsigned char* p, qsizetype available)
{
    const unsigned char b = p[0];
    int more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        if (b == 0xE0)
            low = 0xA0;     // no overlong forms
        else if (b == 0xED)
            high = 0x9F;    // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;    // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (available <= more || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k <= more; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return more + 1;
}

} // namespace

namespace {

// Whether the "%" line at pos (end being its end, before its LF) is a
// content-type line, and then the charset it names. What follows the line
// is not looked at but for its LF, so the line alone gives the same answer.
bool IsContentTypeLine(QByteArrayView bytes, qsizetype pos, qsizetype end, int& charset)
{
    qsizetype at = pos + 1;
    while (at < end && IsBlankOrTab(bytes[at]))
        ++at;
    if (!StartsWithNoCase(bytes.first(end), at, "content-type"))
        return false;
    charset = CharsetOfContentType(bytes, at + 12, end);
    return true;
}

} // namespace

int SniffContentTypeCharset(QByteArrayView bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size() && bytes[pos] == '%') {
        qsizetype end = bytes.indexOf('\n', pos);
        const bool lastLine = end < 0;
        if (lastLine)
            end = bytes.size();
        int charset = CHARSET_UNLABELLED;
        if (IsContentTypeLine(bytes, pos, end, charset))
            return charset;
        if (lastLine)
            break;
        pos = end + 1;
    }
    return CHARSET_UNLABELLED;
}

bool LooksLikeUtf16(QByteArrayView bytes)
{
    if (bytes.size() >= 2) {
        const unsigned first = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
        if (first == 0xFEFF || first == 0xFFFE)
            return true;
    }
    if (bytes.size() >= 8) {
        if (bytes[1] == 0 && bytes[3] == 0 && bytes[5] == 0 && bytes[7] == 0)
            return true;
        if (bytes[0] == 0 && bytes[2] == 0 && bytes[4] == 0 && bytes[6] == 0)
            return true;
    }
    return false;
}

bool IsValidUtf8(QByteArrayView bytes, bool& nonAscii)
{
    const CUtf8Census census = CountUtf8(bytes);
    nonAscii = census.sequences > 0 || census.strayBytes > 0;
    return census.strayBytes == 0;
}

namespace {

// Counts the UTF-8 sequences and stray bytes of n bytes into census and
// returns how many it took: all of them when last, else it stops before a
// byte of 0x80 or above among the last three, whose sequence may go on in
// the bytes that follow; the caller passes those again with them.
qsizetype CountUtf8Part(const unsigned char* p, qsizetype n, bool last, CUtf8Census& census)
{
    const qsizetype stop = last ? n : std::max<qsizetype>(n - 3, 0);
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs, most of a file, are passed over eight bytes at a time.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (i >= stop)
            return i;
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            census.AddSequence(length);
            i += length;
        } else {
            ++census.strayBytes;
            ++i;
        }
    }
    return n;
}

} // namespace

CUtf8Census CountUtf8(QByteArrayView bytes)
{
    CUtf8Census census;
    CountUtf8Part(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true, census);
    return census;
}

bool IsMostlyUtf8(const CUtf8Census& census)
{
    return census.sequences > census.strayBytes;
}

namespace {

// The code page of bytes that have a byte-order mark or not, carry a
// charset label and hold the census given (which is not looked at when the
// mark or the label decide).
int CodePageOf(bool bom, int label, const CUtf8Census& census)
{
    if (bom)
        return CP_UTF8;
    if (label == CP_ACP)
        return CP_ACP;
    // A UTF-8 label on bytes that are mostly not UTF-8 would turn them into
    // the wrong letters; read as 8-bit they all survive. Unlabelled bytes are
    // UTF-8 when they hold UTF-8 sequences and few stray bytes.
    if (census.strayBytes == 0)
        return label == CP_UTF8 || census.sequences > 0 ? CP_UTF8 : CP_ACP;
    return IsMostlyUtf8(census) ? CP_UTF8 : CP_ACP;
}

// ChooseFileCodePage, handing out the census of the bytes when it took one.
int ChooseCodePage(QByteArrayView bytes, CUtf8Census* censusOut)
{
    const bool bom = HasUtf8Bom(bytes);
    const int label = bom ? CHARSET_UNLABELLED : SniffContentTypeCharset(bytes);
    if (bom || label == CP_ACP)
        return CodePageOf(bom, label, CUtf8Census());
    const CUtf8Census census = CountUtf8(bytes);
    if (censusOut)
        *censusOut = census;
    return CodePageOf(bom, label, census);
}

// The line ends that CR LF normalising lengthens: a CR without an LF after
// it and an LF without a CR before it. Line ends are ASCII in both code
// pages, and no byte of a UTF-8 sequence is below 0x80, so the bytes tell.
// Lines are short: the line ends and CR LF pairs are counted sixteen bytes
// at a time where the processor has the instructions for it.
qsizetype CountLoneLineEnds(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype ends = 0;
    qsizetype pairs = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Each byte's counts gather in a byte of their own (a match is -1, so
    // subtracting it adds one), summed before 255 blocks can overflow them.
    // The bytes one further tell which CRs an LF follows.
    while (n - i > 16) {
        __m128i endCounts = zero;
        __m128i pairCounts = zero;
        for (int blocks = 0; blocks < 255 && n - i > 16; ++blocks, i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i returns = _mm_cmpeq_epi8(block, cr);
            endCounts = _mm_sub_epi8(endCounts, _mm_or_si128(returns, _mm_cmpeq_epi8(block, lf)));
            pairCounts = _mm_sub_epi8(pairCounts, _mm_and_si128(returns, _mm_cmpeq_epi8(next, lf)));
        }
        const __m128i endSums = _mm_sad_epu8(endCounts, zero);
        const __m128i pairSums = _mm_sad_epu8(pairCounts, zero);
        ends += _mm_cvtsi128_si32(endSums) + _mm_extract_epi16(endSums, 4);
        pairs += _mm_cvtsi128_si32(pairSums) + _mm_extract_epi16(pairSums, 4);
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            ++ends;
        } else if (p[i] == '\r') {
            ++ends;
            if (i + 1 < n && p[i + 1] == '\n')
                ++pairs;
        }
    }
    return ends - 2 * pairs;
}

// Turns the lone CRs and LFs of the first length characters of buffer into
// CR LF in place, from the end backwards; the buffer holds length + added
// characters, added being the number of lone line ends.
void NormalizeInPlace(char16_t* buffer, qsizetype length, qsizetype added)
{
    qsizetype out = length + added;
    for (qsizetype i = length; i-- > 0 && out > i + 1;) {
        const char16_t ch = buffer[i];
        if (ch == u'\n') {
            if (i > 0 && buffer[i - 1] == u'\r')
                --i;
            buffer[--out] = u'\n';
            buffer[--out] = u'\r';
        } else if (ch == u'\r') {
            buffer[--out] = u'\n';
            buffer[--out] = u'\r';
        } else {
            buffer[--out] = ch;
        }
    }
}

// Makes text hold size more characters after those it has, to be written
// over, and returns where they start. Its buffer is kept when the text is
// its own and has the room, so that decoding piece after piece into one
// text touches no fresh memory; else an empty text's old buffer goes before
// the new one is made, and the characters of any other are copied over.
char16_t* AppendTextRoom(QString& text, qsizetype size)
{
    const qsizetype at = text.size();
    if (text.isDetached() && CapacityFromStart(text) >= at + size) {
        text.resize(at + size);
    } else if (at == 0) {
        text = QString();
        text = LargePageText(size);
    } else {
        QString grown = LargePageText(at + size);
        std::copy_n(text.constData(), at, grown.data());
        text = std::move(grown);
    }
    return reinterpret_cast<char16_t*>(text.data()) + at;
}

// Characters 0x80 to 0x9F read as Latin-1 made the Windows-1252 characters
// of those bytes. They are rare: eight characters are looked at a time where
// the processor has the instructions for it.
void FixCp1252Controls(char16_t* text, qsizetype length)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFFE0));
    const __m128i controls = _mm_set1_epi16(0x80);
    for (; length - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), controls)) == 0)
            continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if ((text[k] & 0xFFE0) == 0x80)
                text[k] = Cp1252ToChar(static_cast<unsigned char>(text[k]));
    }
#endif
    for (; i < length; ++i)
        if ((text[i] & 0xFFE0) == 0x80)
            text[i] = Cp1252ToChar(static_cast<unsigned char>(text[i]));
}

// Windows-1252 bytes decoded straight to the end of a text that has room for
// the CR LF line ends, which are then made in place; added is the number of
// lone line ends.
void DecodeCp1252Normalized(QByteArrayView bytes, qsizetype added, QString& text)
{
    const qsizetype at = text.size();
    char16_t* out = AppendTextRoom(text, bytes.size() + added);
    // 1252 is Latin-1 but for 0x80-0x9F: the fast conversion, then those.
    QStringDecoder decoder(QStringDecoder::Latin1);
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), bytes);
    const qsizetype length = end - reinterpret_cast<const QChar*>(out);
    FixCp1252Controls(out, length);
    NormalizeInPlace(out, length, added);
    text.resize(at + length + added);
}

// Well-formed UTF-8 decoded straight to the end of a text that has room for
// the CR LF line ends, which are then made in place; added is the number of
// lone line ends.
void DecodeUtf8Normalized(QByteArrayView bytes, qsizetype added, QString& text)
{
    const qsizetype at = text.size();
    char16_t* out = AppendTextRoom(text, bytes.size() + added + 2);
    // A second byte-order mark at the start is dropped, as QString::fromUtf8 drops it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), bytes);
    const qsizetype length = end - reinterpret_cast<const QChar*>(out);
    NormalizeInPlace(out, length, added);
    text.resize(at + length + added);
}

// UTF-8 in which each stray byte (one that belongs to no well-formed
// sequence) is its Windows-1252 character, decoded straight to the end of a
// text that has room for the CR LF line ends, which are then made in place;
// added is the number of lone line ends (none leaves them as they are).
// Each well-formed run between stray bytes goes through the decoder on its
// own, which drops a byte-order mark that starts it, as QString::fromUtf8
// does. Counts the stray bytes into strayBytes when given.
void DecodeUtf8Strays(QByteArrayView bytes, qsizetype added, QString& text, int* strayBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    const qsizetype at = text.size();
    // The decoder asks for a unit beyond its run's bytes: the room left
    // always holds the rest of the bytes and two more.
    char16_t* const start = AppendTextRoom(text, n + added + 2);
    QChar* out = reinterpret_cast<QChar*>(start);
    qsizetype runStart = 0;
    const auto decodeRun = [&](qsizetype end) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        out = decoder.appendToBuffer(out, bytes.sliced(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        decodeRun(i);
        *out++ = QChar(Cp1252ToChar(p[i]));
        if (strayBytes && *strayBytes < INT_MAX)
            ++*strayBytes;
        runStart = ++i;
    }
    decodeRun(n);
    const qsizetype length = out - reinterpret_cast<QChar*>(start);
    NormalizeInPlace(start, length, added);
    text.resize(at + length + added);
}

// UTF-8 with many multi-byte characters leaves room unused in a text that
// is kept.
void SqueezeIfRoomy(QString& text)
{
    if (CapacityFromStart(text) - text.size() > text.size() / 8)
        text.squeeze();
}

// The bytes of a word (in memory order) that end a plain ASCII run: 0x80
// and above, CR and LF, each marked by the top bit of its byte. A byte of
// x ^ c is zero exactly where the byte equals c; the test for a zero byte
// carries nothing from one byte into the next, so every mark is exact.
std::uint64_t RunEndBytes(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t low7 = ones * 0x7F;
    const auto zeroBytes = [](std::uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
    return (word | zeroBytes(word ^ (ones * '\n')) | zeroBytes(word ^ (ones * '\r'))) & (ones * 0x80);
}

// The index of the first marked byte of a non-zero RunEndBytes result.
int FirstMarkedByte(std::uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(marks) / 8;
    else
        return std::countl_zero(marks) / 8;
}

// Widens the plain ASCII run (no CR, LF or byte of 0x80 and above) that
// starts at i into out, and returns where it ends. Sixteen bytes are looked
// at and widened at a time where the processor has the instructions for it,
// else eight are looked at a time. Sixteen units are stored at once, also
// past the run's end (what follows is written over them): out has room for
// them while sixteen bytes remain, as no byte gives more than one unit
// beyond the lone line ends counted into the text's size.
qsizetype WidenAsciiRun(const unsigned char* p, qsizetype i, qsizetype n, char16_t*& out)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ends = _mm_or_si128(bytes, _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(ends));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        if (marks != 0) {
            const int k = std::countr_zero(marks);
            out += k;
            return i + k;
        }
        out += 16;
        i += 16;
    }
#endif
    qsizetype end = i;
    for (; n - end >= 8; end += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + end, sizeof word);
        if (const std::uint64_t marks = RunEndBytes(word)) {
            end += FirstMarkedByte(marks);
            break;
        }
    }
    if (n - end < 8) {
        while (end < n && p[end] < 0x80 && p[end] != '\r' && p[end] != '\n')
            ++end;
    }
    for (; i < end; ++i)
        *out++ = p[i];
    return end;
}

// Well-formed UTF-8 (or plain ASCII) decoded in one forward pass to the end
// of text, line ends made CR LF on the way; added is the number of lone
// line ends. Plain ASCII runs are found a word at a time and widened in one
// loop. False, with text as it was, when a byte belongs to no well-formed
// sequence: the caller then reads the bytes the slow way. census counts the
// sequences met.
bool DecodeUtf8OnePass(QByteArrayView bytes, qsizetype added, CUtf8Census& census, QString& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    const qsizetype at = text.size();
    char16_t* const start = AppendTextRoom(text, n + added);
    char16_t* out = start;
    qsizetype i = 0;
    census = CUtf8Census();
    while (i < n) {
        i = WidenAsciiRun(p, i, n, out);
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '\r' || b == '\n') {
                *out++ = u'\r';
                *out++ = u'\n';
                i += b == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            } else {
                *out++ = b;
                ++i;
            }
            continue;
        }
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length == 0) {
            text.resize(at);
            return false;
        }
        char32_t ch = b & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            ch = (ch << 6) | (p[i + k] & 0x3F);
        if (ch >= 0x10000) {
            *out++ = QChar::highSurrogate(ch);
            *out++ = QChar::lowSurrogate(ch);
        } else {
            *out++ = char16_t(ch);
        }
        census.AddSequence(length);
        i += length;
    }
    text.resize(at + (out - start));
    return true;
}

} // namespace

int ChooseFileCodePage(QByteArrayView bytes)
{
    return ChooseCodePage(bytes, nullptr);
}

QString DecodeUtf8(QByteArrayView bytes, int* strayBytes)
{
    if (strayBytes)
        *strayBytes = 0;
    QString text;
    DecodeUtf8Strays(bytes, 0, text, strayBytes);
    return text;
}

QString NormalizeLineEnds(QString text)
{
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\r') {
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
            else
                ++added;
        } else if (in[i] == u'\n') {
            ++added;
        }
    }
    if (added == 0)
        return text;

    QString result(n + added, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = in[i];
        if (ch == u'\r') {
            out[o++] = u'\r';
            out[o++] = u'\n';
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else if (ch == u'\n') {
            out[o++] = u'\r';
            out[o++] = u'\n';
        } else {
            out[o++] = ch;
        }
    }
    return result;
}

QString DecodeFileText(QByteArrayView bytes, const QString& path, bool normalizeLineEnds, int* strayBytes)
{
    if (strayBytes)
        *strayBytes = 0;
    // The loaded length is an int: longer files are refused, not cut.
    if (bytes.size() > INT_MAX || LooksLikeUtf16(bytes))
        ThrowArchiveException(CArchiveException::genericException, path);
    if (bytes.isEmpty())
        return QString();

    CUtf8Census census;
    census.strayBytes = -1;     // no census taken
    if (normalizeLineEnds && SniffContentTypeCharset(bytes) != CP_ACP) {
        // Unless a label names an 8-bit charset, bytes that are all
        // well-formed UTF-8 read as UTF-8; all-ASCII bytes read the same in
        // either code page. The check and the decoding are one pass; a stray
        // byte sends the bytes the way below.
        QByteArrayView utf8 = HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes;
        // A second byte-order mark at the start is dropped, as QString::fromUtf8 drops it.
        if (HasUtf8Bom(bytes) && HasUtf8Bom(utf8))
            utf8 = utf8.sliced(3);
        QString text;
        if (DecodeUtf8OnePass(utf8, CountLoneLineEnds(utf8), census, text)) {
            if (text.size() > INT_MAX)
                ThrowArchiveException(CArchiveException::genericException, path);
            SqueezeIfRoomy(text);
            return text;
        }
        census.strayBytes = -1;
    }
    const int codePage = ChooseCodePage(bytes, &census);
    QString text;
    if (normalizeLineEnds) {
        // One pass and one copy of the text: the line ends are made while
        // decoding.
        const qsizetype added = CountLoneLineEnds(bytes);
        if (codePage != CP_UTF8) {
            if (bytes.size() + added > INT_MAX)
                ThrowArchiveException(CArchiveException::genericException, path);
            DecodeCp1252Normalized(bytes, added, text);
        } else {
            const QByteArrayView utf8 = HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes;
            if (census.strayBytes < 0)
                census = CountUtf8(utf8);
            if (census.strayBytes == 0)
                DecodeUtf8Normalized(utf8, added, text);
            else
                DecodeUtf8Strays(utf8, added, text, strayBytes);
            SqueezeIfRoomy(text);
        }
    } else if (codePage == CP_UTF8) {
        text = DecodeUtf8(HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes, strayBytes);
    } else {
        // 1252 is Latin-1 but for 0x80-0x9F: the fast conversion, then those.
        text = QString::fromLatin1(bytes);
        FixCp1252Controls(reinterpret_cast<char16_t*>(text.data()), text.size());
    }
    if (text.size() > INT_MAX)
        ThrowArchiveException(CArchiveException::genericException, path);
    return text;
}

namespace {

// A piece ends before the "[" at i when it starts the line after a blank
// line: one of blanks, tabs and CRs only, which a PBN lexer passes over as
// it passes over an empty line.
bool IsPieceCut(const char* p, qsizetype from, qsizetype i)
{
    if (i < 2 || p[i - 1] != '\n')
        return false;
    for (qsizetype k = i - 2; k >= from; --k) {
        if (p[k] == '\n')
            return true;
        if (p[k] != ' ' && p[k] != '\t' && p[k] != '\r')
            return false;
    }
    return false;
}

} // namespace

// What the first pass learns of the bytes: their first bytes, size, charset
// label and UTF-8 census, the census counted from the very first byte (a
// byte-order mark is a well-formed sequence, so the stray bytes are those
// of the text after it).
struct CFileTextPieces::CCensus
{
    QByteArrayView head;        // at least the first eight bytes, or all of them
    qsizetype size = 0;
    int label = CHARSET_UNLABELLED;
    CUtf8Census utf8;
};

namespace {

// The bytes of the head that Start() decodes: the longest first line it
// looks at, after two byte-order marks.
constexpr qsizetype kStartBytes = 4096;
constexpr qsizetype kHeadBytes = kStartBytes + 6;

// The charset label of the leading "%" lines of bytes given a part at a
// time, as SniffContentTypeCharset finds it in the whole bytes. Only the
// line being read is kept.
class CLabelSniffer
{
public:
    void Add(QByteArrayView bytes)
    {
        qsizetype pos = 0;
        while (!m_bDone && pos < bytes.size()) {
            if (m_line.isEmpty() && bytes[pos] != '%') {
                m_bDone = true;
                break;
            }
            const qsizetype feed = bytes.indexOf('\n', pos);
            if (feed < 0) {
                m_line.append(bytes.sliced(pos));
                break;
            }
            m_line.append(bytes.sliced(pos, feed + 1 - pos));
            pos = feed + 1;
            m_bDone = IsContentTypeLine(m_line, 0, m_line.size() - 1, m_nLabel);
            m_line.resize(0);
        }
    }
    // The label, once all the bytes were given.
    int Label()
    {
        if (!m_bDone && !m_line.isEmpty())
            IsContentTypeLine(m_line, 0, m_line.size(), m_nLabel);
        m_bDone = true;
        return m_nLabel;
    }

private:
    QByteArray m_line;
    int m_nLabel = CHARSET_UNLABELLED;
    bool m_bDone = false;
};

// Reads up to size bytes into data, fewer only at the end of the file.
qsizetype ReadFully(QFile& file, char* data, qsizetype size, const QString& path)
{
    qsizetype got = 0;
    while (got < size) {
        const qint64 n = file.read(data + got, size - got);
        if (n < 0)
            throw CFileException(CFileException::hardIO, 0, path);
        if (n == 0)
            break;
        got += static_cast<qsizetype>(n);
    }
    return got;
}

} // namespace

void CFileTextPieces::CChecksum::Add(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype n = bytes.size();
    m_nBytes += n;
    quint64 sum = m_nSum;
    quint64 weighted = m_nWeighted;
    const auto add = [&](const unsigned char* at) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        sum += word;
        weighted += sum;
    };
    // Bytes held from the last call complete a word first; fewer than eight
    // are ever held.
    if (m_nCarry > 0 && n > 0) {
        const auto take = static_cast<int>(std::min<qsizetype>(n, 8 - m_nCarry));
        std::memcpy(m_carry + m_nCarry, p, std::size_t(take));
        m_nCarry += take;
        p += take;
        n -= take;
        if (m_nCarry < 8)
            return;
        add(m_carry);
        m_nCarry = 0;
    }
    for (; n >= 32; p += 32, n -= 32) {
        add(p);
        add(p + 8);
        add(p + 16);
        add(p + 24);
    }
    for (; n >= 8; p += 8, n -= 8)
        add(p);
    if (n > 0) {
        std::memcpy(m_carry + m_nCarry, p, std::size_t(n));
        m_nCarry += static_cast<int>(n);
    }
    m_nSum = sum;
    m_nWeighted = weighted;
}

quint64 CFileTextPieces::CChecksum::Digest() const
{
    // The last bytes as a word padded with zeros; the length tells them
    // from bytes that are zero.
    unsigned char tail[8] = {};
    std::memcpy(tail, m_carry, std::size_t(m_nCarry));
    quint64 word;
    std::memcpy(&word, tail, sizeof word);
    const quint64 sum = m_nSum + word;
    const quint64 weighted = m_nWeighted + sum;
    return (weighted * 0x9E3779B97F4A7C15ull) ^ sum ^ (quint64(m_nBytes) * 0xC2B2AE3D27D4EB4Full);
}

CFileTextPieces::CFileTextPieces(QByteArrayView bytes, const QString& path, qsizetype pieceBytes)
    : m_strPath(path), m_window(bytes), m_nEnd(bytes.size()), m_nPieceBytes(std::max<qsizetype>(pieceBytes, 1))
{
    CCensus census;
    census.head = bytes.first(std::min(bytes.size(), kHeadBytes));
    census.size = bytes.size();
    if (bytes.size() <= INT_MAX && !LooksLikeUtf16(bytes) && !bytes.isEmpty()) {
        census.label = SniffContentTypeCharset(bytes);
        // Bytes labelled as 8-bit without a byte-order mark need no census.
        if (census.label != CP_ACP || HasUtf8Bom(bytes))
            census.utf8 = CountUtf8(bytes);
    }
    ChooseDecoding(census);
}

CFileTextPieces::CFileTextPieces(QFile& file, const QString& path, qsizetype pieceBytes, qint64 maxSize,
                                 qsizetype chunkBytes)
    : m_strPath(path), m_pFile(&file), m_nPieceBytes(std::max<qsizetype>(pieceBytes, 1)),
      m_nChunkBytes(std::max<qsizetype>(chunkBytes, 8))
{
    if (file.pos() != 0 && !file.seek(0))
        throw CFileException(CFileException::badSeek, 0, path);
    if (file.size() > maxSize)
        throw CFileTooLargeException(path, maxSize);
    // One pass over the file a chunk at a time, through one buffer: its
    // label, its census and its checksum. A UTF-8 sequence cut by the end of
    // a chunk is counted with the next one: its bytes are moved to the
    // buffer's start and the next chunk read after them.
    CLabelSniffer label;
    CChecksum checksum;
    CCensus census;
    // The buffer is the second pass's window after: fresh memory costs page
    // faults.
    const qsizetype carryRoom = 3;
    m_buffer = QByteArray(std::max(m_nChunkBytes + carryRoom, WindowBytes()), Qt::Uninitialized);
    auto* const data = reinterpret_cast<unsigned char*>(m_buffer.data());
    qsizetype carried = 0;
    qint64 size = 0;
    // A CR that ends one chunk and an LF that starts the next are one line
    // end, which each chunk's count took for two lone ones.
    qsizetype loneLineEnds = 0;
    bool lastWasReturn = false;
    for (;;) {
        // One byte beyond the limit tells a file of exactly the limit from a
        // larger one.
        const qsizetype want = static_cast<qsizetype>(std::min<qint64>(m_nChunkBytes, maxSize + 1 - size));
        const qsizetype got = ReadFully(file, m_buffer.data() + carried, want, path);
        size += got;
        if (size > maxSize)
            throw CFileTooLargeException(path, maxSize);
        const QByteArrayView chunk(m_buffer.data() + carried, got);
        if (m_head.size() < kHeadBytes)
            m_head.append(chunk.first(std::min(got, kHeadBytes - m_head.size())));
        label.Add(chunk);
        checksum.Add(chunk);
        if (got > 0) {
            loneLineEnds += CountLoneLineEnds(chunk);
            if (lastWasReturn && chunk[0] == '\n')
                loneLineEnds -= 2;
            lastWasReturn = chunk[got - 1] == '\r';
        }
        const qsizetype held = carried + got;
        const qsizetype counted = CountUtf8Part(data, held, got == 0, census.utf8);
        carried = held - counted;
        std::memmove(data, data + counted, std::size_t(carried));
        if (got == 0)
            break;
    }
    m_nEnd = static_cast<qsizetype>(size);
    m_nDigest = checksum.Digest();
    m_nLoneLineEnds = loneLineEnds;
    census.head = m_head;
    census.size = m_nEnd;
    census.label = label.Label();
    ChooseDecoding(census);
    // The second pass reads the file again from its start.
    if (!file.seek(0))
        throw CFileException(CFileException::badSeek, 0, path);
}

void CFileTextPieces::ChooseDecoding(const CCensus& census)
{
    // The same refusals and the same choice of decoding as DecodeFileText.
    const QByteArrayView head = census.head;
    if (census.size > INT_MAX || LooksLikeUtf16(head))
        ThrowArchiveException(CArchiveException::genericException, m_strPath);
    m_nBegin = 0;
    if (census.size == 0) {
        m_nEnd = 0;
        return;
    }
    const bool bom = HasUtf8Bom(head);
    m_nSavedUnits = census.utf8.savedUnits;
    if (census.label != CP_ACP && census.utf8.strayBytes == 0) {
        // A second byte-order mark at the start is dropped, as
        // QString::fromUtf8 drops it.
        m_nBegin = bom ? (HasUtf8Bom(head.sliced(3)) ? 6 : 3) : 0;
        m_decoding = EDecoding::utf8OnePass;
    } else if (CodePageOf(bom, census.label, census.utf8) != CP_UTF8) {
        m_decoding = EDecoding::cp1252;
    } else {
        m_nBegin = bom ? 3 : 0;
        m_decoding = census.utf8.strayBytes == 0 ? EDecoding::utf8 : EDecoding::utf8Stray;
        m_nStrayBytes = static_cast<int>(std::min<qsizetype>(census.utf8.strayBytes, INT_MAX));
    }
    m_nPos = m_nBegin;
    if (!m_pFile)
        m_head = census.head.toByteArray();
}

void CFileTextPieces::Decode(QByteArrayView piece, qsizetype added, bool atStart, QString& text) const
{
    // The piece goes to the end of text; added is its number of lone line
    // ends.
    if (piece.isEmpty())
        return;
    const qsizetype at = text.size();
    switch (m_decoding) {
    case EDecoding::utf8OnePass: {
        // The bytes hold no stray byte, so the one-pass decoder never gives up.
        CUtf8Census census;
        if (!DecodeUtf8OnePass(piece, added, census, text))
            DecodeUtf8Normalized(piece, added, text);
        break;
    }
    case EDecoding::utf8:
        DecodeUtf8Normalized(piece, added, text);
        break;
    case EDecoding::utf8Stray:
        DecodeUtf8Strays(piece, added, text, nullptr);
        break;
    case EDecoding::cp1252:
        DecodeCp1252Normalized(piece, added, text);
        break;
    }
    // A reader drops a U+FEFF at the start of the text.
    if (atStart && at == 0 && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
}

QString CFileTextPieces::Start() const
{
    // The first line when it ends within the first 4 KB; else up to the
    // last ASCII byte there, after which no character is cut in two (and a
    // CR at the end reads as a line end either way).
    const QByteArrayView head = QByteArrayView(m_head).sliced(std::min(m_nBegin, m_head.size()))
                                    .first(std::min(m_nEnd - m_nBegin, kStartBytes));
    qsizetype end = head.indexOf('\n') + 1;
    if (end == 0) {
        end = head.size();
        if (m_nBegin + end < m_nEnd)
            while (end > 0 && static_cast<unsigned char>(head[end - 1]) >= 0x80)
                --end;
    }
    QString text;
    Decode(head.first(end), CountLoneLineEnds(head.first(end)), true, text);
    return text;
}

void CFileTextPieces::Fill(qsizetype from, qsizetype to)
{
    const qsizetype held = m_nWindowAt + m_window.size();
    to = std::min(to, m_nEnd);
    if (to <= held)
        return;
    // The file is read from its first byte on, byte-order marks included,
    // so that the checksum sees every byte.
    from = std::min(from, held);
    // Only a file's window can lack bytes. The bytes from "from" on are kept
    // at the buffer's start, and the buffer filled after them as far as it
    // holds: it grows only when the bytes asked for do not fit. Grown room
    // is on large pages: a piece that doubles its window again and again,
    // such as one long commentary, would otherwise fault in its megabytes
    // 4 KB at a time.
    const qsizetype kept = held - from;
    if (m_buffer.size() < to - from) {
        QByteArray grown = LargePageBytes(to - from);
        grown.resize(to - from);
        if (kept > 0)
            std::memcpy(grown.data(), m_window.data() + (from - m_nWindowAt), std::size_t(kept));
        m_buffer = std::move(grown);
    } else if (kept > 0) {
        std::memmove(m_buffer.data(), m_window.data() + (from - m_nWindowAt), std::size_t(kept));
    }
    // Never past where the first pass ended: a file that grew since is read
    // as it was then.
    const qsizetype end = std::min(from + m_buffer.size(), m_nEnd);
    const qsizetype want = end - held;
    const qsizetype got = ReadFully(*m_pFile, m_buffer.data() + kept, want, m_strPath);
    m_read.Add(QByteArrayView(m_buffer.data() + kept, got));
    if (got < want || (end == m_nEnd && m_read.Digest() != m_nDigest))
        throw CFileChangedException(m_strPath);
    m_nWindowAt = from;
    m_window = QByteArrayView(m_buffer.data(), end - from);
}

qsizetype CFileTextPieces::WindowBytes() const
{
    // The window reaches at least a little past the piece's least size.
    return std::max(m_nChunkBytes, m_nPieceBytes + m_nPieceBytes / 4 + 1);
}

QByteArrayView CFileTextPieces::NextPiece()
{
    // A piece that finds no cut in the window has it doubled.
    qsizetype span = WindowBytes();
    qsizetype end = -1;
    while (end < 0) {
        Fill(m_nPos, m_nPos + std::min(span, m_nEnd - m_nPos));
        const QByteArrayView rest = m_window.sliced(m_nPos - m_nWindowAt);
        const qsizetype cut = NextCut(rest, m_nPos + rest.size() >= m_nEnd);
        if (cut >= 0)
            end = m_nPos + cut;
        span *= 2;
    }
    const QByteArrayView piece = m_window.sliced(m_nPos - m_nWindowAt, end - m_nPos);
    m_nPos = end;
    return piece;
}

void CFileTextPieces::ReleaseWindowAtEnd()
{
    // A file's bytes go with its last piece, not with this object: what a
    // reader does after the last piece needs them no more.
    if (m_pFile && m_nPos >= m_nEnd) {
        m_window = QByteArrayView();
        m_nWindowAt = m_nPos;
        m_buffer = QByteArray();
    }
}

bool CFileTextPieces::Next(QString& text)
{
    if (m_nPos >= m_nEnd) {
        text = QString();
        return false;
    }
    const bool atStart = m_nPos == m_nBegin;
    const QByteArrayView piece = NextPiece();
    // The text's buffer takes the piece when it has the room. It is made
    // with a quarter to spare and kept while it has an eighth to spare
    // (for the CRs added to lone line ends), so that the next pieces,
    // which are about as long, reuse it: fresh memory costs page faults.
    const qsizetype room = piece.size() + piece.size() / 4;
    if (!text.isDetached() || CapacityFromStart(text) < piece.size() + piece.size() / 8) {
        text = QString();
        text = LargePageText(room);
    }
    text.resize(0);
    DecodeNext(piece, atStart, text);
    return true;
}

bool CFileTextPieces::NextAppended(QString& text)
{
    if (m_nPos >= m_nEnd)
        return false;
    const bool atStart = m_nPos == m_nBegin;
    const QByteArrayView piece = NextPiece();
    // Room for the piece and its added CRs, as Next makes it.
    const qsizetype at = text.size();
    const qsizetype need = at + piece.size() + piece.size() / 8 + 2;
    if (!text.isDetached() || CapacityFromStart(text) < need) {
        QString grown = LargePageText(at + piece.size() + piece.size() / 4 + 2);
        std::copy_n(text.constData(), at, grown.data());
        grown.resize(at);
        text = std::move(grown);
    }
    DecodeNext(piece, atStart, text);
    return true;
}

// Decodes a piece to the end of text and counts its characters.
void CFileTextPieces::DecodeNext(QByteArrayView piece, bool atStart, QString& text)
{
    const qsizetype before = text.size();
    Decode(piece, CountLoneLineEnds(piece), atStart, text);
    ReleaseWindowAtEnd();
    // The loaded length is an int: a longer text is refused, not cut.
    m_nLength += text.size() - before;
    if (m_nLength > INT_MAX)
        ThrowArchiveException(CArchiveException::genericException, m_strPath);
}

qsizetype CFileTextPieces::TextLength() const
{
    // Each byte is one unit, but for the lone line ends, which gain a unit,
    // and the UTF-8 sequences, which lose what the census counted. The
    // byte-order marks left out are sequences of three bytes and one unit.
    const qsizetype lone = m_nLoneLineEnds >= 0 ? m_nLoneLineEnds : CountLoneLineEnds(m_window);
    qsizetype length = m_nEnd - m_nBegin + lone;
    if (m_decoding != EDecoding::cp1252)
        length -= m_nSavedUnits - 2 * (m_nBegin / 3);
    // Qt's decoder drops a second mark, as the whole text's decoding does.
    const bool secondMark = m_decoding == EDecoding::utf8 || m_decoding == EDecoding::utf8Stray;
    if (secondMark && HasUtf8Bom(QByteArrayView(m_head).sliced(std::min(m_nBegin, m_head.size()))))
        --length;
    return length;
}

QString CFileTextPieces::Text()
{
    // The length counts a U+FEFF at the start, which is dropped, as the
    // whole text's decoding counts it.
    const qsizetype length = TextLength();
    if (length > INT_MAX)
        ThrowArchiveException(CArchiveException::genericException, m_strPath);
    if (m_nPos >= m_nEnd) {
        ReleaseWindowAtEnd();
        return QString();
    }
    // A line start is quicker to find than a place between two boards.
    m_bLineCuts = true;
    // A decoder asks for a unit for each of the piece's bytes and lone line
    // ends, and two more, beyond where the piece starts: more than a piece
    // of UTF-8 sequences needs, which the room after the text makes up
    // while the pieces that follow are longer than the room. A piece near
    // the end that asks for more than is left (a long one full of
    // sequences) is decoded beside the text and copied to its place.
    const qsizetype spare = std::min(m_nPieceBytes, m_nEnd - m_nBegin) + 16;
    QString text = LargePageText(length + spare);
    text.resize(0);
    QString aside;
    while (m_nPos < m_nEnd) {
        const bool atStart = m_nPos == m_nBegin;
        const QByteArrayView piece = NextPiece();
        const qsizetype added = CountLoneLineEnds(piece);
        if (CapacityFromStart(text) - text.size() >= piece.size() + added + 2) {
            Decode(piece, added, atStart, text);
        } else {
            aside.resize(0);
            Decode(piece, added, atStart, aside);
            text.append(aside);
        }
    }
    ReleaseWindowAtEnd();
    m_nLength = text.size();
    return text;
}

qsizetype CFileTextPieces::NextCut(QByteArrayView bytes, bool complete) const
{
    // The cut after the bytes' start; -1 when it may lie past their end and
    // more bytes are needed to tell, which cannot be when they are complete.
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    const qsizetype more = complete ? n : -1;
    if (m_nPieceBytes >= n)
        return more;
    const qsizetype limit = m_nPieceBytes;
    if (m_bLineCuts) {
        // A line feed is ASCII in both code pages, and a cut after it never
        // parts a CR from its LF. The next piece starts with an ASCII byte:
        // a UTF-8 decoder would drop a byte-order mark at its start.
        for (qsizetype k = limit - 1; k < n;) {
            const void* feed = std::memchr(p + k, '\n', std::size_t(n - k));
            if (!feed)
                break;
            k = static_cast<const char*>(feed) - p + 1;
            if (k >= n)
                break;
            if (static_cast<unsigned char>(p[k]) < 0x80)
                return k;
        }
        return more;
    }
    qsizetype i = 0;
    for (;;) {
        // Outside comments up to the next "{": a cut at or after the limit.
        const void* brace = std::memchr(p + i, '{', std::size_t(n - i));
        const qsizetype open = brace ? static_cast<const char*>(brace) - p : n;
        for (qsizetype k = std::max(i, limit); k < open; ++k) {
            const void* bracket = std::memchr(p + k, '[', std::size_t(open - k));
            if (!bracket)
                break;
            k = static_cast<const char*>(bracket) - p;
            if (IsPieceCut(p, 0, k))
                return k;
        }
        if (open >= n)
            return more;
        // The comment runs to the first "}" that no backslash escapes, as
        // the lexer reads it; one left open runs to the end.
        qsizetype j = open + 1;
        while (j < n && p[j] != '}')
            j += p[j] == '\\' ? 2 : 1;
        if (j >= n)
            return more;
        i = j + 1;
    }
}
