/*
 * Checks the text helpers that turn stored PBN text into edited text and back, and those that read
 * dates, keyword lists and leading numbers. Most tests run a table of inputs and expected results,
 * with Show making line breaks visible in failures. For tag values a small model of the lexer,
 * ReadsBackWhole, also confirms that what EscapeTagValue writes ends at its own closing quote. The
 * date tests change the TZ variable of the whole process, so their fixture saves it beforehand and
 * restores it after each test.
 */
#include "model/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Held as strings so that the expected texts below can be joined with plus.
const QString kSpade(QChar(0x2660));
const QString kHeart(QChar(0x2665));
const QString kDiamond(QChar(0x2666));
const QString kClub(QChar(0x2663));

// Shows control characters and backslashes plainly in failure messages.
std::string Show(const QString& text)
{
    std::string out;
    for (QChar ch : text) {
        if (ch == u'\r')
            out += "<CR>";
        else if (ch == u'\n')
            out += "<LF>";
        else
            out += QString(ch).toStdString();
    }
    return out;
}

// How the PBN lexer reads a string: a backslash takes the next character
// literally (both stay in the token) and an unescaped double quote ends it.
// True when a value written between double quotes ends at its own closing
// quote and holds no raw line break, so the whole value is read back.
bool ReadsBackWhole(const QString& written)
{
    // Refused before the scan, which looks only for backslashes and quotes and would step over a
    // line break.
    if (written.contains(u'\r') || written.contains(u'\n'))
        return false;
    // Puts the value in its place in a tag line, with the opening quote at index 0 and a bracket
    // after the closing quote, so that a scan running past the end of the value has something to
    // run into.
    const QString line = u'"' + written + QStringLiteral("\"]");
    qsizetype i = 1;
    while (i < line.size() && line[i] != u'"') {
        // The extra step passes over the character after the backslash, so an escaped quote does
        // not end the loop.
        if (line[i] == u'\\')
            ++i;
        ++i;
    }
    // The closing quote stands at size + 1. For a value of a, b and one backslash that is index 4,
    // but the backslash takes the quote with it, the scan runs on to 6, and the result is false.
    return i == written.size() + 1;
}

} // namespace

TEST(TextHelpersSuits, SuitLetterToSymbol)
{
    // The symbols are the codes 0xAA down to 0xA7 for S, H, D and C, not the Unicode suit
    // characters used in the other tests.
    struct Case {
        char16_t ch;
        char16_t symbol;
        char16_t letter;
        bool isSuit;
    };
    const Case cases[] = {
        {u'S', 0xAA, u'S', true}, {u'h', 0xA9, u'H', true}, {u'd', 0xA8, u'D', true},
        {u'C', 0xA7, u'C', true}, {u'N', u'N', u'N', false}, {u'x', u'x', u'x', false},
        {0x017F, 0x017F, 0x017F, false}, // long s: upper case is 'S', but no suit letter
        {0x2660, 0x2660, 0x2660, false},
    };
    for (const Case& c : cases) {
        // Preset to a character no case expects, which shows that both outputs are written even
        // when the function returns false; they then hold the input unchanged.
        QChar symbol(u'?');
        QChar letter(u'?');
        EXPECT_EQ(SuitLetterToSymbol(QChar(c.ch), symbol, letter), c.isSuit) << int(c.ch);
        EXPECT_EQ(symbol.unicode(), c.symbol) << int(c.ch);
        EXPECT_EQ(letter.unicode(), c.letter) << int(c.ch);
    }
}

TEST(TextHelpersSuits, EscapesToSymbols)
{
    // A backslash and a suit letter of either case become the suit symbol. Before another
    // character the backslash is dropped and the character kept, and a backslash at the end
    // disappears. Pairs are taken from the left, so two backslashes and an S give a backslash and
    // a plain S, not a spade.
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("A\\s K\\H"), u'A' + kSpade + QStringLiteral(" K") + kHeart},
        {QStringLiteral("\\d\\C\\c"), kDiamond + kClub + kClub},
        {QStringLiteral("\\n"), QStringLiteral("n")},
        {QStringLiteral("\\\\"), QStringLiteral("\\")},
        {QStringLiteral("\\\\S"), QStringLiteral("\\S")},
        {QStringLiteral("ab\\"), QStringLiteral("ab")},
        {QStringLiteral("\\}\\<"), QStringLiteral("}<")},
        {QStringLiteral("\\\u017F"), QStringLiteral("\u017F")},
        {QStringLiteral("S H"), QStringLiteral("S H")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuitEscapesToSymbols(c.text), c.expected) << Show(c.text);
}

TEST(TextHelpersSuits, SymbolsToEscapes)
{
    struct Case {
        QString text;
        // When set, a backslash, "<" and "}" in the text get a backslash in front; "{" and ">" do
        // not. Suit symbols are converted either way, but the outlined ones such as U+2661 are
        // left alone.
        bool escapeSpecials;
        QString expected;
    };
    const QString hand = kSpade + QStringLiteral("AK ") + kHeart + u'Q' + kDiamond + u'J' + kClub + u'T';
    const Case cases[] = {
        {hand, false, QStringLiteral("\\SAK \\HQ\\DJ\\CT")},
        {hand, true, QStringLiteral("\\SAK \\HQ\\DJ\\CT")},
        {QStringLiteral("a<b\\c}d"), true, QStringLiteral("a\\<b\\\\c\\}d")},
        {QStringLiteral("a<b\\c}d"), false, QStringLiteral("a<b\\c}d")},
        {kSpade + u'<', true, QStringLiteral("\\S\\<")},
        {QStringLiteral("\u2661\u2664 {x>"), true, QStringLiteral("\u2661\u2664 {x>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuitSymbolsToEscapes(c.text, c.escapeSpecials), c.expected) << Show(c.text);
}

TEST(TextHelpersSuits, UnicodeRoundTrip)
{
    // Stored texts in the form the writers produce come back unchanged.
    const QString stored[] = {
        QStringLiteral("\\SAKQ \\H- \\D\\\\ \\C\\}\\<"),
        QStringLiteral("Caf\u00E9 \u03A9 \u20AC \\D"),
        QStringLiteral("Emoji \U0001F0A1 and \u2661 stay"),
        QStringLiteral("line\r\nbreak"),
        QString(),
    };
    // Holds only for texts already in the written form: a lower case suit escape would come back
    // in upper case, and an escape that is not needed would come back without its backslash.
    for (const QString& x : stored)
        EXPECT_EQ(SuitSymbolsToEscapes(SuitEscapesToSymbols(x), true), x) << Show(x);

    // Any edited text survives being stored with special characters escaped.
    const QString edited[] = {
        kSpade + QStringLiteral("AK\\") + kClub + QStringLiteral("}<{"),
        QStringLiteral("\\S is not a suit here\\"),
        QStringLiteral("\U0001F600 \u00FF \u2660\u2665\u2666\u2663"),
    };
    // This direction needs the specials escaped. Otherwise a backslash and S typed as plain text
    // would be stored unchanged and read back as a spade.
    for (const QString& y : edited)
        EXPECT_EQ(SuitEscapesToSymbols(SuitSymbolsToEscapes(y, true)), y) << Show(y);
}

TEST(TextHelpersLineBreaks, InPlaceConversions)
{
    struct Case {
        // A pointer to the helper under test, so that three functions with the same signature
        // share one table.
        void (*convert)(QString&);
        QString text;
        QString expected;
    };
    // CrLfToEscape replaces only the CR LF pair and leaves a lone CR or LF alone. EscapeToCrLf
    // does not pair backslashes: in two backslashes and an n, the second one and the n still
    // become a line break. EnsureTrailingCrLf leaves an empty text empty, and adds a whole CR LF
    // after a lone CR or LF.
    const Case cases[] = {
        {CrLfToEscape, QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\\nb\\n")},
        {CrLfToEscape, QStringLiteral("a\rb\nc"), QStringLiteral("a\rb\nc")},
        {CrLfToEscape, QStringLiteral("\r\r\n\n"), QStringLiteral("\r\\n\n")},
        {EscapeToCrLf, QStringLiteral("a\\nb"), QStringLiteral("a\r\nb")},
        {EscapeToCrLf, QStringLiteral("\\\\n"), QStringLiteral("\\\r\n")},
        {EscapeToCrLf, QStringLiteral("\\t\\N\\"), QStringLiteral("\\t\\N\\")},
        {EnsureTrailingCrLf, QString(), QString()},
        {EnsureTrailingCrLf, QStringLiteral("x"), QStringLiteral("x\r\n")},
        {EnsureTrailingCrLf, QStringLiteral("x\r\n"), QStringLiteral("x\r\n")},
        {EnsureTrailingCrLf, QStringLiteral("x\n"), QStringLiteral("x\n\r\n")},
        {EnsureTrailingCrLf, QStringLiteral("x\r"), QStringLiteral("x\r\r\n")},
    };
    for (const Case& c : cases) {
        // The helpers edit their argument in place and the cases are const, so each run works on a
        // copy.
        QString text = c.text;
        c.convert(text);
        EXPECT_EQ(text, c.expected) << Show(c.text);
    }
}

TEST(TextHelpersQuoting, EscapeQuotedAndUnescapeBackslashes)
{
    // EscapeQuoted doubles each backslash as well as marking quotes, so unlike EscapeTagValue it
    // does not keep escapes that are already in the text.
    EXPECT_EQ(EscapeQuoted(QStringLiteral("a\"b\\c")), QStringLiteral("a\\\"b\\\\c"));
    EXPECT_EQ(EscapeQuoted(QString()), QString());

    struct Case {
        QString text;
        QString expected;
    };
    // The character after a backslash is kept literally, so a backslash and n give the letter n,
    // not a line break. Of three backslashes the first two give one and the last, with nothing
    // after it, is dropped.
    const Case cases[] = {
        {QStringLiteral("a\\\\b"), QStringLiteral("a\\b")},
        {QStringLiteral("\\\"x\\n"), QStringLiteral("\"xn")},
        {QStringLiteral("ab\\"), QStringLiteral("ab")},
        {QStringLiteral("\\\\\\"), QStringLiteral("\\")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeBackslashes(c.text), c.expected) << Show(c.text);
    // Contains each character that gets escaped and ends in a backslash, the place where a missing
    // escape would swallow a closing quote.
    const QString sample = QStringLiteral("C:\\dir \"x\" \\");
    EXPECT_EQ(UnescapeBackslashes(EscapeQuoted(sample)), sample);
}

TEST(TextHelpersQuoting, EscapeTagValue)
{
    // A value may already hold escapes, and these are kept rather than escaped again. In x, two
    // backslashes and a quote, the backslashes form a pair of their own, so the quote still needs
    // one and three backslashes are written. Reading back need not give the original value: lower
    // case suit escapes return in upper case, and a lone LF returns as CR LF.
    struct Case {
        QString value;
        QString written;
        QString readBack; // UnescapeTagValue(written, true)
    };
    const Case cases[] = {
        {QStringLiteral("say \"hi\"\r\nbye"), QStringLiteral("say \\\"hi\\\"\\nbye"), QStringLiteral("say \"hi\"\r\nbye")},
        {QStringLiteral("\\s\\h\\d\\c"), QStringLiteral("\\S\\H\\D\\C"), QStringLiteral("\\S\\H\\D\\C")},
        {QStringLiteral("s h \\x"), QStringLiteral("s h \\x"), QStringLiteral("s h \\x")},
        {QStringLiteral("\\n"), QStringLiteral("\\n"), QStringLiteral("\r\n")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b"), QStringLiteral("a\\b")},
        {QStringLiteral("\\\\"), QStringLiteral("\\\\"), QStringLiteral("\\\\")},
        {QStringLiteral("\\\"q"), QStringLiteral("\\\"q"), QStringLiteral("\"q")},
        {QStringLiteral("x\\\\\""), QStringLiteral("x\\\\\\\""), QStringLiteral("x\\\\\"")},
        {QString(), QString(), QString()},
        // Lone line breaks are written as backslash 'n' too and read back as CR LF.
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\r\nb\n\r"), QStringLiteral("a\\n\\nb\\n\\n"), QStringLiteral("a\r\n\r\nb\r\n\r\n")},
        // A backslash with nothing to mark is doubled instead of escaping the
        // closing quote or the escape written for a line break.
        {QStringLiteral("ab\\"), QStringLiteral("ab\\\\"), QStringLiteral("ab\\\\")},
        {QStringLiteral("\\"), QStringLiteral("\\\\"), QStringLiteral("\\\\")},
        {QStringLiteral("a\\\r\nb"), QStringLiteral("a\\\\\\nb"), QStringLiteral("a\\\\\r\nb")},
        {QStringLiteral("a\\\nb"), QStringLiteral("a\\\\\\nb"), QStringLiteral("a\\\\\r\nb")},
    };
    for (const Case& c : cases) {
        const QString written = EscapeTagValue(c.value);
        EXPECT_EQ(written, c.written) << Show(c.value);
        EXPECT_TRUE(ReadsBackWhole(written)) << Show(written);
        const QString readBack = UnescapeTagValue(written, true);
        EXPECT_EQ(readBack, c.readBack) << Show(c.value);
        // What has to hold is that a second writing gives the same text, so that a value does not
        // change each time it is read and saved.
        EXPECT_EQ(EscapeTagValue(readBack), written) << Show(c.value);
    }
}

TEST(TextHelpersQuoting, EveryTagValueReadsBackAsWritten)
{
    // Every value up to five characters over the characters that matter.
    const char16_t alphabet[] = {u'a', u's', u'n', u'\\', u'"', u'\r', u'\n'};
    const int base = int(std::size(alphabet));
    // Length 0 has one code, the empty value. Length 5 has 7^5 = 16807, and all lengths together
    // make 19608 values.
    for (int length = 0; length <= 5; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= base;
        for (int code = 0; code < total; ++code) {
            QString value;
            // Reads the code as a number in base 7, lowest digit first. Code 10 at length 2 gives
            // digit 3, the backslash, then digit 1, the letter s.
            for (int i = 0, rest = code; i < length; ++i, rest /= base)
                value += QChar(alphabet[rest % base]);
            const QString written = EscapeTagValue(value);
            // Asserted rather than expected, so a broken rule stops at the shortest failing length
            // instead of printing thousands of failures.
            ASSERT_TRUE(ReadsBackWhole(written)) << Show(value) << " -> " << Show(written);
            ASSERT_EQ(EscapeTagValue(UnescapeTagValue(written, true)), written) << Show(value);
        }
    }
}

TEST(TextHelpersQuoting, UnescapeTagValue)
{
    // Only the backslash before a quote is removed; suit escapes and doubled backslashes stay as
    // stored. The flag decides whether a backslash and n become CR LF. A doubled backslash is
    // taken as a pair first, so an n after it is plain text, while a third backslash makes it a
    // line break.
    struct Case {
        QString text;
        bool convertNewlines;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("\\\"x\\\""), true, QStringLiteral("\"x\"")},
        {QStringLiteral("\\S\\h"), true, QStringLiteral("\\S\\h")},
        {QStringLiteral("a\\nb"), true, QStringLiteral("a\r\nb")},
        {QStringLiteral("a\\nb"), false, QStringLiteral("a\\nb")},
        {QStringLiteral("ab\\"), true, QStringLiteral("ab")},
        {QStringLiteral("ab\\"), false, QStringLiteral("ab")},
        {QStringLiteral("\\\\n"), true, QStringLiteral("\\\\n")},
        {QStringLiteral("\\\\\\n"), true, QStringLiteral("\\\\\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeTagValue(c.text, c.convertNewlines), c.expected) << Show(c.text);
}

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so that the leap day falls at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted by 399 to round down to
    // the start of their 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0. The 153 days of five months spread the 30s and 31s: April is
    // month 1 and starts at (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2013-03-03 this is 5 x 146097 + 4750 - 719468 = 15767.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Midnight of a date in a zone that is utcOffsetHours ahead of UTC.
std::int64_t LocalMidnight(int y, unsigned m, unsigned d, int utcOffsetHours)
{
    // A zone ahead of UTC reaches midnight earlier, so its offset is subtracted; a negative offset
    // adds hours.
    return DaysFromCivil(y, m, d) * 86400 - std::int64_t(utcOffsetHours) * 3600;
}

// Central European time with daylight saving; a POSIX rule, so no zone files
// are needed.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// POSIX rules count hours behind UTC, so EST5 is an offset of -5 for LocalMidnight, and the -1 in
// the Central European rule is +1.
const char kUsEastern[] = "EST5EDT,M3.2.0,M11.1.0";

// Sets TZ for one test and puts the previous value back afterwards.
class TextHelpersDate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // call that follows.
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        UseZone(kCentralEurope);
    }
    void TearDown() override
    {
        // A TZ that was not set has to be removed again: an empty value is not the same to the C
        // library as no value.
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* zone)
    {
        // The C library takes up the new rule at tzset. TZ belongs to the whole process, so these
        // tests must not run beside other threads that use local time.
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> m_savedTz;
};

} // namespace

TEST_F(TextHelpersDate, LocalMidnightFollowsDaylightSaving)
{
    struct Case {
        const char* zone;
        const char16_t* text;
        std::int64_t expected;
    };
    // A day past the end of its month is carried over: February 2013 has 28 days, so the 31st is
    // March 3. On 2012.10.28 the clocks go back at three in the morning, so midnight is still two
    // hours ahead of UTC.
    const Case cases[] = {
        {kCentralEurope, u"2012.04.21", LocalMidnight(2012, 4, 21, 2)}, // summer time
        {kCentralEurope, u"2012.01.15", LocalMidnight(2012, 1, 15, 1)},
        {kCentralEurope, u"2013.02.31", LocalMidnight(2013, 3, 3, 1)},  // carried into March
        {kCentralEurope, u"2012.10.28", LocalMidnight(2012, 10, 28, 2)}, // still summer time at midnight
        {kUsEastern, u"2012.07.04", LocalMidnight(2012, 7, 4, -4)},
        {kUsEastern, u"2012.12.25", LocalMidnight(2012, 12, 25, -5)},
    };
    for (const Case& c : cases) {
        UseZone(c.zone);
        std::int64_t time = 12345;
        EXPECT_TRUE(ParseDate(time, QStringView(c.text))) << c.zone;
        EXPECT_EQ(time, c.expected) << c.zone << " " << QString::fromUtf16(c.text).toStdString();
    }
    // Compares with a literal, 15767 days x 86400 seconds, so that an error in the helper cannot
    // hide behind the same error in the expected values.
    EXPECT_EQ(LocalMidnight(2013, 3, 3, 0), 1362268800); // the helper itself
}

TEST_F(TextHelpersDate, AcceptanceRules)
{
    // Preset before each parse, so that a refused text is also seen to leave the output untouched.
    const std::int64_t unchanged = 12345;
    const std::int64_t april21 = LocalMidnight(2012, 4, 21, 2);
    struct Case {
        const char16_t* text;
        bool ok;
        std::int64_t expected;
    };
    // A question mark at the start, or a number of zeros alone, is an accepted unknown date with
    // time 0. Leading "#" signs, blanks before a number, plus signs and text after the day are
    // passed over, but a blank before a dot is refused. Years start at 1900, months run from 1 to
    // 12 and days from 1 to 31. The month in 2012.4294967300.21 would wrap to 4 in 32 bits and
    // pass as April.
    const Case cases[] = {
        {u"????.??.??", true, 0},
        {u"#?", true, 0},
        {u"?2012.4.21", true, 0},
        {u"0", true, 0},
        {u"000", true, 0},
        {u"##2012.4.21", true, april21},
        {u"2012.04.21", true, april21},
        {u" 2012. 4.\t21 and more", true, april21},
        {u"+2012.+4.21.7", true, april21},
        {u"1900.1.1", true, LocalMidnight(1900, 1, 1, 1)},
        {u"", false, unchanged},
        {u"   ", false, unchanged},
        {u"##", false, unchanged},
        {u"2012", false, unchanged},
        {u"2012.", false, unchanged},
        {u"2012.4", false, unchanged},
        {u"2012 .4.21", false, unchanged},
        {u"1899.12.31", false, unchanged},
        {u"2012.13.01", false, unchanged},
        {u"2012.0.10", false, unchanged},
        {u"2012.-4.21", false, unchanged},
        {u"2012.4.0", false, unchanged},
        {u"2012.4.32", false, unchanged},
        // Numbers beyond int are refused, never wrapped.
        {u"2147483648.1.1", false, unchanged},
        {u"4294969308.4.21", false, unchanged}, // 2012 + 2^32
        {u"2012.4294967300.21", false, unchanged},
        {u"2012.4.99999999999999999999999", false, unchanged},
        {u"99999999999999999999", false, unchanged},
        {u"-2147483649", false, unchanged},
        {u"-2147483648", false, unchanged},
    };
    for (const Case& c : cases) {
        std::int64_t time = unchanged;
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ParseDate(time, text), c.ok) << text.toStdString();
        EXPECT_EQ(time, c.expected) << text.toStdString();
    }
}

TEST_F(TextHelpersDate, HugeYearEndsCleanly)
{
    // The conversion may or may not represent it; either way no overflow.
    std::int64_t time = 12345;
    // If the date is accepted the time has to be positive, as the year lies far after 1970; a
    // wrapped result could come out negative.
    if (ParseDate(time, u"2147483647.12.31"))
        EXPECT_GT(time, 0);
    else
        EXPECT_EQ(time, 12345);
}

TEST(TextHelpersKeywords, ParseKeywordFlags)
{
    // The entry with a null name ends the table. Names are bytes in a single-byte code page, where
    // 0xE9 is the e with an acute accent, so the text has to be converted before it is compared.
    static const CKeywordFlag table[] = {
        {"A", 0x1}, {"B", 0x2}, {"Caf\xE9", 0x4}, {nullptr, 0},
    };
    struct Case {
        QString text;
        unsigned initial;
        unsigned expected;
        bool ok;
    };
    // Words are compared whole and with their case. An unknown word makes the result false but
    // does not stop the reading: "A C B" still sets both known flags, 0x1 and 0x2.
    const Case cases[] = {
        {QStringLiteral("A  B"), 0, 0x3, true},
        {QStringLiteral("A C B"), 0, 0x3, false},
        {QStringLiteral("a"), 0, 0, false},
        {QStringLiteral("AB"), 0, 0, false},
        {QString(), 0, 0, true},
        {QStringLiteral("   "), 0, 0, true},
        {QStringLiteral(" B "), 0x10, 0x12, true}, // the flag word is not cleared
        {QStringLiteral("A\tB"), 0, 0, false},     // only the blank separates
        {QStringLiteral("Caf\u00E9 A"), 0, 0x5, true},
        // Characters outside the code page make the word unknown.
        {QStringLiteral("A\u2660 B"), 0, 0x2, false},
        {QStringLiteral("\u0100"), 0, 0, false},
        {QString(QStringLiteral("A")) + QChar(0) + u'x', 0, 0, false},
    };
    for (const Case& c : cases) {
        unsigned flags = c.initial;
        bool ok = true;
        EXPECT_NO_THROW(ok = ParseKeywordFlags(flags, c.text, table)) << Show(c.text);
        EXPECT_EQ(ok, c.ok) << Show(c.text);
        EXPECT_EQ(flags, c.expected) << Show(c.text);
    }

    unsigned flags = 0;
    // A null table acts as one without keywords: a text with no words succeeds, and any word is
    // unknown.
    EXPECT_TRUE(ParseKeywordFlags(flags, u"", nullptr));
    EXPECT_FALSE(ParseKeywordFlags(flags, u"A", nullptr));
    EXPECT_EQ(flags, 0u);
}

TEST(TextHelpersNumbers, LeadingNumbersSaturate)
{
    struct Case
    {
        const char16_t* text;
        int value;
    };
    // Blanks and tabs before the number and one sign are accepted, and a text without digits gives
    // 0. Numbers too large stop at 2147483647 in either direction, so the lowest result is
    // -2147483647, one above the smallest int.
    const Case cases[] = {
        {u" 12a", 12}, {u"\t-3", -3}, {u"+7 p.2", 7}, {u"x1", 0}, {u"-", 0}, {u"", 0},
        {u"99999999999", 2147483647}, {u"-99999999999", -2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
    // Reading goes on after the number.
    qsizetype pos = 2;
    int value = 0;
    EXPECT_TRUE(ReadLeadingNumber(u"B.12 p.3", pos, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(pos, 4);
    pos = 2;
    // Only a blank and a letter follow the dot. The false result tells this apart from a number
    // that is really 0, which LeadingNumber cannot do.
    EXPECT_FALSE(ReadLeadingNumber(u"B. p.3", pos, value));
}
