#include "model/Lex.h"

#include <QtCore/QChar>
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The token buffer grows in steps of 256 characters, and by half its size once
// it is large, so that one very long field costs linear time, not quadratic.
constexpr qsizetype kBufferStep = 256;

bool IsHighSurrogate(char16_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

bool IsLowSurrogate(char16_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The classes of the ASCII characters, as one table: white space, word
// characters under the strict rule (letters, digits, '_' and '-') and under
// the relaxed one (every printable character except "[]{};\"%").
enum : unsigned char {
    kClassSpace = 1,
    kClassStrictWord = 2,
    kClassRelaxedWord = 4,
    kClassStringStop = 8,       // what a string's scan stops at: '"', '\\', CR, LF
    kClassCommentStop = 16,     // what a '{}' comment's scan stops at: '}', '\\', LF
};
using CAsciiClasses = std::array<unsigned char, 0x80>;
constexpr CAsciiClasses MakeAsciiClasses()
{
    CAsciiClasses table{};
    for (char16_t ch = 0; ch < 0x80; ++ch) {
        unsigned char bits = 0;
        if (ch == 0x20 || (ch >= 0x09 && ch <= 0x0D))
            bits |= kClassSpace;
        if (ch == u'_' || ch == u'-' || (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z')
            || (ch >= u'A' && ch <= u'Z'))
            bits |= kClassStrictWord;
        if (ch >= 33 && ch <= 126 && ch != u'[' && ch != u']' && ch != u'{' && ch != u'}' && ch != u';'
            && ch != u'"' && ch != u'%')
            bits |= kClassRelaxedWord;
        if (ch == u'"' || ch == u'\\' || ch == u'\r' || ch == u'\n')
            bits |= kClassStringStop;
        if (ch == u'}' || ch == u'\\' || ch == u'\n')
            bits |= kClassCommentStop;
        table[ch] = bits;
    }
    return table;
}
constexpr CAsciiClasses kAsciiClasses = MakeAsciiClasses();

// White space: ASCII from the table, the rest from CLex::IsSpace.
inline bool IsSpaceUnit(char16_t ch)
{
    return ch < 0x80 ? (kAsciiClasses[ch] & kClassSpace) != 0 : CLex::IsSpace(ch);
}

// The first position from pos on (end when none) that holds the closing
// delimiter, a backslash, a line feed or, in a string, a carriage return:
// what a string's or comment's scan has to look at. Eight characters are
// looked at a time where the processor has the instructions for it.
qsizetype SkipToDelimitedStop(const char16_t* text, qsizetype pos, qsizetype end, char16_t close, bool string)
{
#if defined(__SSE2__)
    const __m128i closes = _mm_set1_epi16(static_cast<short>(close));
    const __m128i backslashes = _mm_set1_epi16('\\');
    const __m128i lineFeeds = _mm_set1_epi16('\n');
    // A comment does not stop at a carriage return: its fourth test repeats
    // the line feed.
    const __m128i returns = _mm_set1_epi16(string ? '\r' : '\n');
    while (end - pos >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, closes), _mm_cmpeq_epi16(units, backslashes)),
                                           _mm_or_si128(_mm_cmpeq_epi16(units, lineFeeds), _mm_cmpeq_epi16(units, returns)));
        const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (marks != 0)
            return pos + std::countr_zero(marks) / 2;
        pos += 8;
    }
#endif
    for (; pos < end; ++pos) {
        const char16_t ch = text[pos];
        if (ch == close || ch == u'\\' || ch == u'\n' || (string && ch == u'\r'))
            return pos;
    }
    return end;
}

int SaturatingAdd(int a, int b)
{
    return a > INT_MAX - b ? INT_MAX : a + b;
}

} // namespace

CLex::CLex(int mode, QStringView text)
{
    Reset(text, mode);
}

CLex::~CLex() = default;

// White space is the set iswspace accepts in a UTF-8 locale of the C library:
// tab, LF, VT, FF, CR, blank and the Unicode separators (not the no-break
// spaces). It is spelled out so that the result does not depend on the locale
// the process runs in.
bool CLex::IsSpace(char16_t ch)
{
    if (ch <= 0x20)
        return ch == 0x20 || (ch >= 0x09 && ch <= 0x0D);
    if (ch < 0x1680)
        return false;
    return ch == 0x1680 || (ch >= 0x2000 && ch <= 0x2006) || (ch >= 0x2008 && ch <= 0x200A)
        || ch == 0x2028 || ch == 0x2029 || ch == 0x205F || ch == 0x3000;
}

void CLex::Reset(QStringView text, int mode)
{
    m_nMode = mode;
    m_pTextStart = reinterpret_cast<const char16_t*>(text.utf16());
    m_nTextLen = m_pTextStart ? text.size() : 0;
    m_nPos = 0;
    m_nLineStart = 0;
    m_nTokenStart = 0;
    m_nPendingLineStart = -1;
    m_nPendingLines = 0;
    m_nTokensOnLine = 0;
    m_chLastDelimiter = QChar();
    m_nKind = kindInitial;
    m_bRelaxedWords = false;
    m_bUnclosed = false;
    m_nLine = 1;
    if (!m_pBuffer) {
        m_pBuffer = std::make_unique<char16_t[]>(kBufferStep);
        m_nCapacity = kBufferStep;
    }
    m_pToken = m_pBuffer.get();
    m_nTokenLen = 0;
    m_pBuffer[0] = 0;
}

void CLex::SetPosition(qsizetype pos)
{
    m_nPos = std::clamp<qsizetype>(pos, 0, m_nTextLen);
}

// A line feed was passed; the line count and line start follow at the start of
// the next call.
inline void CLex::PassLineFeed(qsizetype after)
{
    m_nPendingLineStart = after;
    if (m_nPendingLines < INT_MAX)
        ++m_nPendingLines;
}

// Makes the buffer hold at least length characters and a terminator. It
// grows in steps, so that one very long field costs linear time; what it
// held is kept.
void CLex::Reserve(qsizetype length) const
{
    if (length < m_nCapacity)
        return;
    qsizetype capacity = m_nCapacity;
    while (capacity <= length)
        capacity += std::max(kBufferStep, capacity / 2 / kBufferStep * kBufferStep);
    auto buffer = std::make_unique<char16_t[]>(capacity);
    std::memcpy(buffer.get(), m_pBuffer.get(), m_nCapacity * sizeof(char16_t));
    m_pBuffer = std::move(buffer);
    m_nCapacity = capacity;
}

// A field character: the field is built in the buffer.
void CLex::Append(char16_t ch)
{
    Reserve(m_nTokenLen + 1);
    m_pToken = m_pBuffer.get();
    m_pBuffer[m_nTokenLen++] = ch;
}

inline void CLex::Terminate()
{
    if (m_pToken == m_pBuffer.get())
        m_pBuffer[m_nTokenLen] = 0;
}

const char16_t* CLex::TokenBuffer() const
{
    if (m_pToken != m_pBuffer.get()) {
        Reserve(m_nTokenLen);
        std::memcpy(m_pBuffer.get(), m_pToken, m_nTokenLen * sizeof(char16_t));
        m_pBuffer[m_nTokenLen] = 0;
    }
    return m_pBuffer.get();
}

// Characters are UTF-16 units, except that a surrogate pair is taken as the one
// character it encodes.
inline qsizetype CLex::CharLength(qsizetype i) const
{
    if (IsHighSurrogate(At(i)) && i + 1 < m_nTextLen && IsLowSurrogate(At(i + 1)))
        return 2;
    return 1;
}

// Strict words: letters and digits of any script, '_' and '-'. Relaxed words:
// every printable character except "[]{};\"%" and white space; outside ASCII
// that takes letters, digits and signs such as the degree or the euro, so a
// free token like a name is never split at a non-ASCII character.
bool CLex::IsWordChar(char32_t ch, bool relaxed)
{
    if (ch < 0x80)
        return (kAsciiClasses[ch] & (relaxed ? kClassRelaxedWord : kClassStrictWord)) != 0;
    if (relaxed)
        return QChar::isPrint(ch) && !QChar::isSpace(ch);
    return QChar::isLetterOrNumber(ch);
}

inline bool CLex::IsWordCharAt(qsizetype i, qsizetype& length) const
{
    // ASCII, the common case, from a table.
    const char16_t unit = At(i);
    if (unit < 0x80) {
        length = 1;
        return (kAsciiClasses[unit] & (m_bRelaxedWords ? kClassRelaxedWord : kClassStrictWord)) != 0;
    }
    length = CharLength(i);
    const char16_t ch = At(i);
    const char32_t ucs4 = length == 2 ? QChar::surrogateToUcs4(ch, At(i + 1)) : char32_t(ch);
    return IsWordChar(ucs4, m_bRelaxedWords);
}

// The line feeds passed by the call before are counted.
inline void CLex::ApplyPendingLines()
{
    if (m_nPendingLineStart >= 0) {
        m_nLine = SaturatingAdd(m_nLine, m_nPendingLines);
        m_nLineStart = m_nPendingLineStart;
        m_nPendingLineStart = -1;
        m_nPendingLines = 0;
    }
}

bool CLex::GetPlainWord()
{
    // A word right where the lexer stands (a tag's name after its bracket)
    // is taken at once: with no white space before it there are no lines
    // to count.
    const char16_t* const text = m_pTextStart;
    const qsizetype end = m_nTextLen;
    const qsizetype start = m_nPos;
    const unsigned char wordClass = m_bRelaxedWords ? kClassRelaxedWord : kClassStrictWord;
    if (m_nMode == modePbn && start < end && text[start] < 0x80 && (kAsciiClasses[text[start]] & wordClass)) {
        qsizetype at = start + 1;
        while (at < end && text[at] < 0x80 && (kAsciiClasses[text[at]] & wordClass))
            ++at;
        // A word that goes on beyond ASCII is left to the general reading.
        if (at < end && text[at] >= 0x80)
            return false;
        ApplyPendingLines();
        if (m_nTokensOnLine < INT_MAX)
            ++m_nTokensOnLine;
        TakePlainWord(start, at);
        return true;
    }
    QStringView word;
    return GetPlainWords(&word, 1) == 1;
}

qsizetype CLex::GetPlainWords(QStringView* words, qsizetype max)
{
    if (m_nMode != modePbn || max <= 0)
        return 0;
    const char16_t* const text = m_pTextStart;
    const qsizetype end = m_nTextLen;
    const unsigned char wordClass = m_bRelaxedWords ? kClassRelaxedWord : kClassStrictWord;
    // The state GetToken keeps, in step with each word taken; written back
    // once, after the last.
    qsizetype pos = m_nPos;
    int line = m_nLine;
    qsizetype lineStart = m_nLineStart;
    qsizetype pendingStart = m_nPendingLineStart;
    int pendingLines = m_nPendingLines;
    int tokensOnLine = m_nTokensOnLine;
    qsizetype start = 0;
    qsizetype count = 0;
    while (count < max) {
        // The white space before the word: ASCII only, and no line feed
        // that would end the board.
        qsizetype at = pos;
        qsizetype lastLineStart = -1;   // after the last line feed passed
        int lineFeeds = 0;
        int onLine = tokensOnLine;
        bool plain = true;
        for (; at < end; ++at) {
            // Blanks, most of it, first.
            while (text[at] == u' ' && ++at < end) {
            }
            if (at >= end)
                break;
            const char16_t ch = text[at];
            if (ch >= 0x80 || !(kAsciiClasses[ch] & kClassSpace))
                break;
            if (ch == u'\n') {
                if (onLine == 0) {
                    plain = false;
                    break;
                }
                onLine = 0;
                lastLineStart = at + 1;
                ++lineFeeds;
            }
        }
        if (!plain || at >= end || text[at] >= 0x80 || !(kAsciiClasses[text[at]] & wordClass))
            break;
        const qsizetype wordStart = at;
        while (at < end && text[at] < 0x80 && (kAsciiClasses[text[at]] & wordClass))
            ++at;
        // A word that goes on beyond ASCII is left to the general reading.
        if (at < end && text[at] >= 0x80)
            break;

        // What GetToken would have done for this word.
        if (pendingStart >= 0) {
            line = SaturatingAdd(line, pendingLines);
            lineStart = pendingStart;
            pendingStart = -1;
            pendingLines = 0;
        }
        if (lineFeeds > 0) {
            pendingStart = lastLineStart;
            pendingLines = lineFeeds;
        }
        tokensOnLine = onLine < INT_MAX ? onLine + 1 : onLine;
        start = wordStart;
        pos = at;
        words[count++] = QStringView(text + wordStart, at - wordStart);
    }
    if (count == 0)
        return 0;
    m_nLine = line;
    m_nLineStart = lineStart;
    m_nPendingLineStart = pendingStart;
    m_nPendingLines = pendingLines;
    m_nTokensOnLine = tokensOnLine;
    TakePlainWord(start, pos);
    return count;
}

int CLex::GetToken(bool doubledDelimiter)
{
    m_pToken = m_pBuffer.get();
    m_nTokenLen = 0;
    m_pBuffer[0] = 0;
    m_chLastDelimiter = QChar();
    m_bUnclosed = false;
    m_nTokenStart = m_nPos;
    ApplyPendingLines();

    const char16_t* const text = m_pTextStart;
    const qsizetype end = m_nTextLen;
    qsizetype pos = m_nPos;
    while (pos < end && IsSpaceUnit(text[pos])) {
        if (text[pos++] != u'\n')
            continue;
        PassLineFeed(pos);
        if (m_nMode == modePbn && m_nTokensOnLine == 0) {
            m_nPos = pos;
            return m_nKind = kindEmptyLine;
        }
        m_nTokensOnLine = 0;
    }
    m_nPos = pos;
    if (pos >= end)
        return m_nKind = kindEnd;

    if (m_nTokensOnLine < INT_MAX)
        ++m_nTokensOnLine;
    m_nKind = kindToken;
    m_nTokenStart = m_nPos;

    if (m_nMode != modePbn) {
        ReadField(doubledDelimiter);
    } else {
        const char16_t ch = At(m_nPos);
        qsizetype length = 0;
        // Most tokens are words: an ASCII word character (never one of the
        // delimiters below) is told from the table at once.
        const unsigned char wordClass = m_bRelaxedWords ? kClassRelaxedWord : kClassStrictWord;
        if (ch < 0x80 && (kAsciiClasses[ch] & wordClass)) {
            ReadWord();
        } else if (ch == u'"') {
            ReadDelimited(u'"');
        } else if (ch == u';') {
            ReadLineComment();
            m_nKind = kindComment;
        } else if (ch == u'{') {
            ReadDelimited(u'}');
            m_nKind = kindComment;
        } else if (IsWordCharAt(m_nPos, length)) {
            ReadWord();
        } else {
            ReadSpecial();
            m_nKind = kindSpecial;
        }
    }
    Terminate();
    return m_nKind;
}

// A word from its first character, which is a word character. ASCII runs
// are classified from the table; anything else one character at a time.
void CLex::ReadWord()
{
    const unsigned char wordClass = m_bRelaxedWords ? kClassRelaxedWord : kClassStrictWord;
    const char16_t* const text = m_pTextStart;
    const qsizetype end = m_nTextLen;
    const qsizetype start = m_nPos;
    qsizetype pos = start;
    qsizetype length = 0;
    for (;;) {
        while (pos < end && text[pos] < 0x80 && (kAsciiClasses[text[pos]] & wordClass))
            ++pos;
        if (pos < end && text[pos] >= 0x80 && IsWordCharAt(pos, length)) {
            pos += length;
            continue;
        }
        break;
    }
    m_nPos = pos;
    SetTokenRange(start, pos);
}

// A string or '{}' comment from its opening delimiter to the closing one. A
// backslash and the character after it are both kept, so that an escaped
// delimiter does not end the token; the end of the text ends it too. A string
// holds printing characters only: it also ends, unclosed, right before the
// CR or LF of its line, which is never taken into it, escaped or not. A
// comment may run over several lines.
void CLex::ReadDelimited(char16_t close)
{
    const bool string = close == u'"';
    // Characters that need no decision are passed over in a tight loop.
    const unsigned char stop = string ? kClassStringStop : kClassCommentStop;
    const char16_t* const text = m_pTextStart;
    const qsizetype end = m_nTextLen;
    m_bUnclosed = true;
    const qsizetype start = m_nPos + 1;
    qsizetype pos = start;
    while (pos < end) {
        pos = SkipToDelimitedStop(text, pos, end, close, string);
        if (pos >= end)
            break;
        char16_t ch = text[pos];
        if (ch >= 0x80 || !(kAsciiClasses[ch] & stop)) {
            ++pos;
            continue;
        }
        if (ch == close) {
            SetTokenRange(start, pos);
            m_nPos = pos + 1;
            m_bUnclosed = false;
            return;
        }
        if (string && (ch == u'\r' || ch == u'\n'))
            break;
        ++pos;
        if (ch == u'\\') {
            // The escaped character is kept whatever it is, except the line
            // end that ends a string.
            if (pos >= end || (string && (text[pos] == u'\r' || text[pos] == u'\n')))
                break;
            ch = text[pos++];
        }
        if (ch == u'\n')
            PassLineFeed(pos);
    }
    m_nPos = pos;
    SetTokenRange(start, pos);
}

// A ';' comment: the rest of the line. The line feed is consumed but not kept
// (a CR before it is), and the next line starts with no token on it, so an
// empty line right after the comment is seen. A backslash does not carry the
// comment over to the next line: the line ends it, as in CR LF text.
void CLex::ReadLineComment()
{
    const qsizetype start = ++m_nPos;
    while (m_nPos < m_nTextLen && At(m_nPos) != u'\n')
        ++m_nPos;
    SetTokenRange(start, m_nPos);
    if (m_nPos < m_nTextLen)
        PassLineFeed(++m_nPos);
    m_nTokensOnLine = 0;
}

// A field up to the next delimiter, which is consumed and remembered. CR and LF
// are dropped, so a field can span lines.
void CLex::ReadField(bool doubledDelimiter)
{
    // Most fields hold no line end and no doubled delimiter: such a field is
    // the text between its start and its delimiter, and the token is read
    // in place. Any other field is built in the buffer from its start.
    const char16_t* const text = m_pTextStart;
    const auto* const delimiters = reinterpret_cast<const char16_t*>(m_strDelimiters.utf16());
    const qsizetype delimiterCount = m_strDelimiters.size();
    const qsizetype start = m_nPos;
    for (qsizetype pos = start;; ++pos) {
        if (pos >= m_nTextLen) {
            SetTokenRange(start, pos);
            m_nPos = pos;
            return;
        }
        const char16_t ch = text[pos];
        if (ch == u'\r' || ch == u'\n')
            break;
        if (std::find(delimiters, delimiters + delimiterCount, ch) != delimiters + delimiterCount) {
            if (doubledDelimiter && pos + 1 < m_nTextLen && text[pos + 1] == ch)
                break;
            SetTokenRange(start, pos);
            m_nPos = pos + 1;
            m_chLastDelimiter = QChar(ch);
            return;
        }
    }
    while (m_nPos < m_nTextLen) {
        const char16_t ch = At(m_nPos++);
        if (m_strDelimiters.contains(QChar(ch))) {
            if (doubledDelimiter && m_nPos < m_nTextLen && At(m_nPos) == ch) {
                Append(ch);
                ++m_nPos;
                continue;
            }
            m_chLastDelimiter = QChar(ch);
            return;
        }
        if (ch == u'\n')
            PassLineFeed(m_nPos);
        else if (ch != u'\r')
            Append(ch);
    }
}

// A special token: one character, or a run of '!' and '?', '$' and its digits,
// a note reference "=..." or '^' and the character it escapes (none when
// white space follows it).
void CLex::ReadSpecial()
{
    const qsizetype start = m_nPos;
    const char16_t ch = At(m_nPos);
    m_nPos += CharLength(m_nPos);
    switch (ch) {
    case u'!':
    case u'?':
        while (m_nPos < m_nTextLen && (At(m_nPos) == u'!' || At(m_nPos) == u'?'))
            ++m_nPos;
        break;
    case u'$':
        // The character after the digits is left for the next token.
        while (m_nPos < m_nTextLen && IsDigit(At(m_nPos)))
            ++m_nPos;
        break;
    case u'=': {
        while (m_nPos < m_nTextLen && At(m_nPos) != u'=' && !IsSpaceUnit(At(m_nPos)))
            ++m_nPos;
        SetTokenRange(start, m_nPos);
        // A closing '=' or blank is dropped; a line feed stays for the
        // blank-line rule.
        if (m_nPos < m_nTextLen && At(m_nPos) != u'\n')
            ++m_nPos;
        return;
    }
    case u'^':
        // The escaped character. White space is never escaped: a line end
        // still ends its line (a CR never becomes part of a token), and a
        // lone '^' reads back as written.
        if (m_nPos < m_nTextLen && !IsSpaceUnit(At(m_nPos)))
            m_nPos += CharLength(m_nPos);
        break;
    default:
        break;
    }
    SetTokenRange(start, m_nPos);
}

void CLex::AddDelimiter(QChar ch)
{
    m_strDelimiters.append(ch);
}

void CLex::RemoveDelimiterAndResync(QChar ch)
{
    m_strDelimiters.remove(ch);
    if (ch.isNull() || m_chLastDelimiter != ch)
        return;
    while (m_nPos < m_nTextLen) {
        const char16_t next = At(m_nPos++);
        if (next == u'\n')
            PassLineFeed(m_nPos);
        if (m_strDelimiters.contains(QChar(next))) {
            m_chLastDelimiter = QChar(next);
            return;
        }
    }
    m_chLastDelimiter = QChar();
}

bool CLex::IsRestOfLineBlank() const
{
    for (qsizetype i = m_nPos; i < m_nTextLen; ++i) {
        const char16_t ch = At(i);
        if (ch == u'\r' || ch == u'\n')
            return true;
        if (!IsSpaceUnit(ch))
            return false;
    }
    return true;
}

bool CLex::IsAtSectionEnd() const
{
    for (qsizetype i = m_nPos; i < m_nTextLen; ++i) {
        const char16_t ch = At(i);
        if (ch == u'[')
            return true;
        if (ch != u' ' && ch != u'\r' && ch != u'\n' && ch != u'-')
            return false;
    }
    return true;
}

int CLex::SkipLine()
{
    m_nTokenStart = m_nPos;
    while (m_nPos < m_nTextLen) {
        if (At(m_nPos++) == u'\n') {
            PassLineFeed(m_nPos);
            return m_nKind = kindInitial;
        }
    }
    return m_nKind = kindEnd;
}

int CLex::ReadNumber()
{
    m_nTokenStart = m_nPos;
    while (m_nPos < m_nTextLen && (At(m_nPos) == u' ' || At(m_nPos) == u'\t'))
        ++m_nPos;
    int value = 0;
    while (m_nPos < m_nTextLen && IsDigit(At(m_nPos))) {
        const int digit = At(m_nPos++) - u'0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

QString CLex::RestOfLine() const
{
    qsizetype i = m_nPos;
    while (i < m_nTextLen && At(i) == u' ')
        ++i;
    qsizetype end = i;
    while (end < m_nTextLen && At(end) != u'\r' && At(end) != u'\n')
        ++end;
    return Text().sliced(i, end - i).toString();
}

QString CLex::GetQuotedString() const
{
    const auto endsLine = [](char16_t ch) { return ch == u'\r' || ch == u'\n'; };
    QString result;
    qsizetype i = m_nPos;
    while (i < m_nTextLen && At(i) != u'"') {
        if (endsLine(At(i)))
            return result;
        ++i;
    }
    for (++i; i < m_nTextLen; ++i) {
        char16_t ch = At(i);
        if (ch == u'"' || endsLine(ch))
            break;
        if (ch == u'\\') {
            if (i + 1 >= m_nTextLen || endsLine(At(i + 1)))
                break;
            ch = At(++i);
        }
        result.append(QChar(ch));
    }
    return result;
}

QChar CLex::GetChar()
{
    m_nTokenStart = m_nPos;
    while (m_nPos < m_nTextLen && IsSpaceUnit(At(m_nPos))) {
        if (At(m_nPos++) == u'\n')
            PassLineFeed(m_nPos);
    }
    if (m_nPos >= m_nTextLen)
        return QChar();
    return QChar(At(m_nPos++));
}
