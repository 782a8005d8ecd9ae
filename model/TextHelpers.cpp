/*
 * Converts text between its stored and shown forms (suit symbols, backslash escapes, line breaks,
 * quoted tag values) and reads dates, keyword flags and numbers from text. The functions share no
 * state: each one works on its arguments and the constant card tables. The escaping and unescaping
 * functions form pairs that must agree on what a backslash means. The two number readers differ on
 * overflow: ReadInt, used for dates, refuses a number that does not fit, while ReadLeadingNumber
 * limits it.
 */
#include "model/TextHelpers.h"

#include "model/Cards.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <string>
#include <string_view>

namespace {

int SuitOfSymbol(QChar ch)
{
    for (int suit = 0; suit < 4; ++suit)
        if (ch.unicode() == kSuitSymbols[suit])
            return suit;
    return -1;
}

bool IsLineBreak(QChar ch)
{
    return ch == u'\r' || ch == u'\n';
}

// White space as the C library's isspace sees it in the C locale.
bool IsCSpace(QChar ch)
{
    const char16_t c = ch.unicode();
    // The range from tab to CR also takes in line feed, vertical tab and form feed; a no-break
    // space is not white space here.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// ParseDate needs endOfText apart from noNumber: it refuses blank text but takes text without a
// number as no date.
enum class NumberResult { read, noNumber, endOfText, tooLarge };

// One "%d" conversion: leading white space, an optional sign, then at least
// one digit. The value must fit an int; digits that do not are refused
// instead of wrapping.
NumberResult ReadInt(QStringView text, qsizetype& pos, int& value)
{
    // This white space stays consumed even when no number follows; a sign is consumed only
    // together with digits.
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    if (pos == text.size())
        return NumberResult::endOfText;
    bool negative = false;
    qsizetype p = pos;
    if (text[p] == u'+' || text[p] == u'-') {
        negative = text[p] == u'-';
        ++p;
    }
    if (p == text.size() || text[p] < u'0' || text[p] > u'9')
        return NumberResult::noNumber;
    // The negative side reaches one further: "-2147483648" is read, "2147483648" is too large.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    bool tooLarge = false;
    // Once the limit is passed the digits are still skipped but no longer added, so pos ends
    // behind the number and magnitude cannot overflow.
    for (; p < text.size() && text[p] >= u'0' && text[p] <= u'9'; ++p) {
        if (!tooLarge) {
            magnitude = magnitude * 10 + (text[p].unicode() - u'0');
            tooLarge = magnitude > limit;
        }
    }
    pos = p;
    if (tooLarge)
        return NumberResult::tooLarge;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return NumberResult::read;
}

const CKeywordFlag* FindKeyword(const CKeywordFlag* table, std::string_view word)
{
    if (!table)
        return nullptr;
    // The table ends at an entry with a null keyword. Words must match exactly, case included, and
    // the first match wins.
    for (const CKeywordFlag* entry = table; entry->keyword; ++entry)
        if (word == entry->keyword)
            return entry;
    return nullptr;
}

} // namespace

bool SuitLetterToSymbol(QChar ch, QChar& symbol, QChar& letter)
{
    const int suit = SuitIndexFromChar(ch);
    if (suit < 0) {
        // Both outputs are set even on failure, so the caller can use them whatever the result.
        symbol = ch;
        letter = ch;
        return false;
    }
    symbol = QChar(kSuitSymbolFontCodes[suit]);
    letter = QLatin1Char(kSuitLetters[suit]);
    return true;
}

QString SuitEscapesToSymbols(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            result += text[i];
            continue;
        }
        if (++i == text.size())
            break; // a backslash at the very end stands for nothing
        const int suit = SuitIndexFromChar(text[i]);
        // A backslash before anything but a suit letter just disappears, so a backslash and 'n'
        // become a plain "n"; EscapeToCrLf has to run before this to keep line breaks.
        result += suit >= 0 ? QChar(kSuitSymbols[suit]) : text[i];
    }
    return result;
}

QString SuitSymbolsToEscapes(QStringView text, bool escapeSpecials)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    for (QChar ch : text) {
        const int suit = SuitOfSymbol(ch);
        if (suit >= 0) {
            result += u'\\';
            result += QLatin1Char(kSuitLetters[suit]);
            continue;
        }
        // These get a backslash that SuitEscapesToSymbols takes off again. Without it, a literal
        // backslash before an S would read back as a spade.
        if (escapeSpecials && (ch == u'\\' || ch == u'}' || ch == u'<'))
            result += u'\\';
        result += ch;
    }
    return result;
}

void CrLfToEscape(QString& text)
{
    // Only the pair is replaced; a lone CR or LF stays, unlike in EscapeTagValue.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
}

void EscapeToCrLf(QString& text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

void EnsureTrailingCrLf(QString& text)
{
    // Empty text stays empty, and text ending in a lone LF still gets a full CR LF.
    if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
}

QString EscapeQuoted(QStringView text)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    for (QChar ch : text) {
        if (ch == u'"' || ch == u'\\')
            result += u'\\';
        result += ch;
    }
    return result;
}

QString UnescapeBackslashes(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The test itself steps past the backslash, so the next character is copied as it is, even
        // another backslash: two of them give one. A single one at the end is dropped.
        if (text[i] == u'\\' && ++i == text.size())
            break;
        result += text[i];
    }
    return result;
}

QString EscapeTagValue(QStringView text)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch == u'\\') {
            // A backslash marks the next character. One with nothing it may
            // mark (end of value, or a line break, which is never written raw)
            // is doubled, so that it cannot escape the closing quote or the
            // escape written for the line break.
            if (i + 1 == n || IsLineBreak(text[i + 1])) {
                result += QStringLiteral("\\\\");
                // The line break is left for the next pass, which writes its own escape after the
                // doubled backslash.
                continue;
            }
            // Taking the marked character along keeps an escaped quote from being escaped again.
            // Suit letters become upper case: \s is written as \S.
            const QChar marked = text[++i];
            result += u'\\';
            result += SuitIndexFromChar(marked) >= 0 ? marked.toUpper() : marked;
        } else if (ch == u'"') {
            result += QStringLiteral("\\\"");
        } else if (IsLineBreak(ch)) {
            // CR LF, and a lone CR or LF as well, becomes backslash 'n', which
            // reads back as CR LF: a tag value must stay on one line.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            result += QStringLiteral("\\n");
        } else {
            result += ch;
        }
    }
    return result;
}

QString UnescapeTagValue(QStringView text, bool convertNewlines)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\\') {
            result += text[i];
            continue;
        }
        if (++i == n)
            break;
        const QChar escaped = text[i];
        if (escaped == u'"') {
            result += escaped;
        } else if (escaped == u'n' && convertNewlines) {
            result += QStringLiteral("\r\n");
        } else {
            // Other escapes keep their backslash for a later step such as SuitEscapesToSymbols. A
            // doubled backslash is copied as a pair, so an 'n' after it is not taken for a line
            // break.
            result += u'\\';
            result += escaped;
        }
    }
    return result;
}

bool ParseDate(std::int64_t& time, QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u'#')
        ++pos;

    // "%d.%d.%d": count the numbers read; -1 when the text holds nothing.
    int numbers[3] = {};
    int count = 0;
    while (count < 3) {
        if (count > 0) {
            // The dot must follow the number directly, but ReadInt allows white space after it:
            // "2004. 5.17" is read, "2004 .5.17" stops after one number.
            if (pos == text.size() || text[pos] != u'.')
                break;
            ++pos;
        }
        const NumberResult r = ReadInt(text, pos, numbers[count]);
        if (r == NumberResult::tooLarge)
            return false;
        if (r == NumberResult::endOfText && count == 0)
            return false;
        if (r != NumberResult::read)
            break;
        ++count;
    }

    // Text that does not start with a number, such as "abc", counts as no date and succeeds with
    // time 0.
    if (count == 0) {
        time = 0;
        return true;
    }
    // A lone 0 also means no date, while a year alone is refused, as is a year with only a month.
    if (count == 1) {
        if (numbers[0] != 0)
            return false;
        time = 0;
        return true;
    }
    if (count == 2)
        return false;

    // Whatever follows the third number is ignored. A refused date leaves time as it was.
    const int year = numbers[0];
    const int month = numbers[1];
    const int day = numbers[2];
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Local midnight, daylight saving decided by the system; mktime also
    // carries an overlong day into the next month (31 February).
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 2004.5.17 is stored as 104, 4, 17.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    const std::time_t converted = std::mktime(&tm);
    if (converted == static_cast<std::time_t>(-1))
        return false;
    time = static_cast<std::int64_t>(converted);
    return true;
}

bool ParseKeywordFlags(unsigned& flags, QStringView text, const CKeywordFlag* table)
{
    bool allKnown = true;
    std::string word;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Only a space separates words; a tab becomes part of one.
        while (i < n && text[i] == u' ')
            ++i;
        if (i == n)
            break;
        word.clear();
        bool fits = true;
        for (; i < n && text[i] != u' '; ++i) {
            // The table holds ANSI keywords; a character outside the code
            // page can match none of them.
            const int byte = Cp1252FromChar(text[i].unicode());
            if (byte < 0)
                fits = false;
            else
                word.push_back(static_cast<char>(byte));
        }
        // The word lacks the characters that did not fit, so without this test a keyword with a
        // foreign character inside would still match.
        const CKeywordFlag* entry = fits ? FindKeyword(table, word) : nullptr;
        // Flags are only added, so the caller sets the starting value. An unknown word makes the
        // result false, but the words after it still count.
        if (entry)
            flags |= entry->flags;
        else
            allKnown = false;
    }
    return allKnown;
}

bool ReadLeadingNumber(QStringView text, qsizetype& pos, int& value)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    // The sign is consumed even when no digit follows, so pos may have moved on failure; value is
    // then untouched.
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9')
        return false;
    long long number = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        // Adding stops once the number exceeds INT_MAX, which keeps it well inside a long long
        // while the remaining digits are skipped.
        if (number <= INT_MAX)
            number = number * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    // Limited before the sign is applied, so the lowest result is -INT_MAX: "-9999999999" gives
    // -2147483647.
    number = std::min<long long>(number, INT_MAX);
    value = static_cast<int>(negative ? -number : number);
    return true;
}

int LeadingNumber(QStringView text)
{
    qsizetype pos = 0;
    int value = 0;
    // Text without a number gives 0, just as "0" does; ReadLeadingNumber tells the two apart.
    // "12abc" gives 12.
    return ReadLeadingNumber(text, pos, value) ? value : 0;
}
