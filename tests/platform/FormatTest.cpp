/*
 * Checks FormatString against the results printf would give, including flags, widths, precision
 * and missing arguments, and then under a locale with a decimal comma.
 */
#include "platform/Format.h"

#include "TestSupport.h"

#include <climits>
#include <gtest/gtest.h>

TEST(Format, ConversionsMatchPrintf)
{
    struct Case {
        QString got;
        const char* want;
    };
    // Each result is formatted while the table is built and compared in the loop below. With %.0f,
    // 2.5 gives 2 and 3.5 gives 4, as ties go to the even digit. A precision on %s cuts the text:
    // %.2s of abc is ab.
    const Case cases[] = {
        {FormatString("%s in %s hand", "SA", QStringLiteral("North")), "SA in North hand"},
        {FormatString("%d|%5d|%-5d|%05d|%+d", 42, 42, 42, -42, 7), "42|   42|42   |-0042|+7"},
        {FormatString("%d", INT_MIN), "-2147483648"},
        {FormatString("%u %x %X %02X %#x", 7u, 255, 255, 10, 255), "7 ff FF 0A 0xff"},
        {FormatString("%c:%c", 'N', QChar(u'\u2660')), "N:\u2660"},
        {FormatString("%.3f %f %.0f %.0f %E", 1.0 / 3, 2.5, 2.5, 3.5, 1234.5), "0.333 2.500000 2 4 1.234500E+03"},
        {FormatString("%g %g", 0.1, 100.0), "0.1 100"},
        {FormatString("100%% %s", "done"), "100% done"},
        {FormatString("%.2s|%4s|%-4s|", "abc", "ab", "ab"), "ab|  ab|ab  |"},
        {FormatString("%ld %lld %zu", 5L, 6LL, size_t(7)), "5 6 7"},
        // Missing arguments format as nothing; extra ones are ignored.
        {FormatString("a%sb%dc", "x"), "axbc"},
        {FormatString("plain", 1, 2), "plain"},
        {FormatString("end %"), "end %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.want;
}

TEST(Format, NumbersIgnoreTheLocale)
{
    CScopedCommaLocale locale;
    // Without the comma locale in force, the comparison below would pass and prove nothing.
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(FormatString("%.1f %g %e", 2.5, 0.25, 1.5), QStringLiteral("2.5 0.25 1.500000e+00"));
}
