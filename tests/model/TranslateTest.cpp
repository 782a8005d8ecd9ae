/*
 * Exercises the phrase table and the date text of one shared CTranslate object. Translations are
 * set by English phrase and read by index, so the order of the phrases is itself under test.
 * Written sends the table through a memory store as header lines, and ReadTranslateLines takes
 * such lines apart with the lexer and sets them again, which gives the round trip. The date tests
 * all start from one fixed local time, used as broken-down fields or as seconds.
 */
#include "model/Lex.h"
#include "model/TextHelpers.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "platform/CodePage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Every test starts and ends with an empty process table.
class TranslateTest : public ::testing::Test
{
protected:
    // The reference below is bound before this body runs, because member initializers come first.
    TranslateTest() { table.ClearTranslations(); }
    ~TranslateTest() override { table.ClearTranslations(); }

    // The header lines Write gives.
    QString Written() const
    {
        CTextStore store;
        // UTF-8 is chosen before the store opens, so that a translation in any script can be
        // written. The buffer is read only after Close.
        store.SetCodePage(CP_UTF8);
        store.OpenMemory();
        table.Write(store);
        store.Close();
        QByteArray bytes = store.GetBuffer();
        bytes.chop(1);      // the terminator
        return QString::fromUtf8(bytes);
    }

    // Written is const and can still call through this, since const does not reach through a
    // reference member.
    CTranslate& table = CTranslate::GetTranslate();
};

// Reads %Translate lines back the way the header reader takes them: the
// phrase as written, the translation with its escapes undone.
void ReadTranslateLines(const QString& text, CTranslate& table)
{
    // Each line ends in CR LF, so the split leaves an empty piece after the last one;
    // SkipEmptyParts drops it.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // A failed ASSERT returns from this helper only; the calling test goes on and shows the
        // missing translations itself.
        ASSERT_TRUE(line.startsWith(QStringLiteral("%Translate "))) << line.toStdString();
        // "%Translate " with its blank is 11 characters long.
        const QString rest = line.mid(11);
        CLex lex(CLex::modePbn, rest);
        ASSERT_EQ(lex.GetToken(), CLex::kindToken);
        // The phrase is copied out before the next GetToken moves the lexer on to the translation.
        const QString phrase = lex.TokenString();
        ASSERT_EQ(lex.GetToken(), CLex::kindToken);
        table.SetTranslation(phrase, UnescapeBackslashes(lex.Token()));
    }
}

// A broken-down local time: Thursday 10 December 2026, 09:05:07.
std::tm December10()
{
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 10;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    // A negative value leaves it to mktime to find out whether summer time applies.
    when.tm_isdst = -1;
    // mktime normalizes the structure it is given, so it works on a copy and just the two derived
    // fields are taken over.
    std::tm copy = when;
    std::mktime(&copy);     // fills in weekday and day of the year
    when.tm_wday = copy.tm_wday;
    when.tm_yday = copy.tm_yday;
    return when;
}

// mktime reads the fields as local time. The number of seconds therefore depends on the machine's
// time zone, while the local date it stands for does not.
std::int64_t December10Time()
{
    std::tm when = December10();
    return static_cast<std::int64_t>(std::mktime(&when));
}

} // namespace

TEST_F(TranslateTest, EveryPhraseHasItsRow)
{
    // placeholder is 0 for a phrase without a percent sign and nonzero for a phrase with one.
    struct Row {
        int group;
        int placeholder;
        const char* phrase;
    };
    // The position in this array is the phrase index. If a phrase is added to the table but not
    // here, the last row is zero-filled and its null phrase fails the comparison.
    const Row rows[CTranslate::PHRASE_COUNT] = {
        {0, 1, "Board %"}, {0, 1, "% Deals"}, {0, 1, "% Vul"},
        {1, 0, "North"}, {1, 0, "East"}, {1, 0, "South"}, {1, 0, "West"},
        {2, 0, "None"}, {2, 0, "N-S"}, {2, 0, "E-W"}, {2, 0, "Both"},
        {3, 0, "J"}, {3, 0, "Q"}, {3, 0, "K"}, {3, 0, "A"},
        {4, 0, "NT"}, {4, 0, "Pass"}, {4, 0, "Dbl"}, {4, 0, "Rdbl"}, {4, 0, "All pass"},
        {5, 0, "by"}, {5, 0, "Trick"}, {5, 0, "Lead"}, {5, 0, "2nd"}, {5, 0, "3rd"}, {5, 0, "4th"},
        {6, 0, "Made"}, {6, 0, "Down"}, {6, 0, "Took 1 trick"}, {6, 2, "Took % tricks"},
        {7, 0, "(Date format)"},
    };
    for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i) {
        // This has to be an ASSERT, because info is dereferenced right below.
        const CTranslate::CPhraseInfo* info = CTranslate::GetPhraseInfo(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->group, rows[i].group) << i;
        EXPECT_EQ(info->placeholder, rows[i].placeholder) << i;
        EXPECT_STREQ(info->phrase, rows[i].phrase) << i;
        EXPECT_NE(std::strlen(info->help), 0u) << i;
        EXPECT_EQ(table.GetPhrase(i), QString::fromLatin1(rows[i].phrase)) << i;
        EXPECT_FALSE(CTranslate::GroupName(info->group).isEmpty()) << i;

        // Each phrase takes its own translation, and only that one.
        table.SetTranslation(QString::fromLatin1(rows[i].phrase), QStringLiteral("T%1").arg(i));
        // Translations pile up over the outer loop: after step 3, phrases 0 to 3 read T0 to T3 and
        // phrase 4 is still "East".
        for (int j = 0; j < CTranslate::PHRASE_COUNT; ++j)
            EXPECT_EQ(table.GetPhrase(j), j <= i ? QStringLiteral("T%1").arg(j) : QString::fromLatin1(rows[j].phrase));
    }
    // The two indexes just outside the table give null or empty results, not a neighbouring
    // phrase.
    for (int i : {-1, int(CTranslate::PHRASE_COUNT)}) {
        EXPECT_EQ(CTranslate::GetPhraseInfo(i), nullptr);
        EXPECT_EQ(table.GetPhrase(i), QString());
        EXPECT_EQ(table.FormatPhrase(i, 1), QString());
    }
    // Groups run from 0 to 7, so 8 is the first number without a name.
    EXPECT_EQ(CTranslate::GroupName(7), QStringLiteral("Hand Records and Page Footers"));
    EXPECT_EQ(CTranslate::GroupName(8), QString());
    table.ClearTranslations();
    EXPECT_FALSE(table.HasTranslations());
    // Phrase 29 read "T29" until the table was cleared; now the English text is back.
    EXPECT_EQ(table.GetPhrase(29), QStringLiteral("Took % tricks"));
}

TEST_F(TranslateTest, SetTranslationMatchesThePhraseExactly)
{
    // The translation is trimmed on both sides. The calls that follow show that the phrase is not:
    // a phrase that does not match exactly is ignored and "Passe" stays in place.
    table.SetTranslation(QStringLiteral("Pass"), QStringLiteral("  Passe \t"));
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_PASS), QStringLiteral("Passe"));
    table.SetTranslation(QStringLiteral("pass"), QStringLiteral("Paso"));      // letter case differs
    table.SetTranslation(QStringLiteral("Pass "), QStringLiteral("Paso"));     // not trimmed
    table.SetTranslation(QStringLiteral("Passe"), QStringLiteral("Paso"));     // no such phrase
    table.SetTranslation(QString(), QStringLiteral("Paso"));
    EXPECT_EQ(table.GetPhrase(CTranslate::PHRASE_PASS), QStringLiteral("Passe"));

    // A line break cannot go into a header line.
    table.SetTranslation(QStringLiteral("Made"), QStringLiteral("Ge-\r\nmacht\n"));
    // CR and LF become one blank each, hence two blanks in the middle. The last line feed also
    // turns into a blank, which trimming then removes.
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_MADE), QStringLiteral("Ge-  macht"));

    // An empty or blank translation removes it.
    table.SetTranslation(QStringLiteral("Pass"), QStringLiteral("   "));
    // GetTranslation gives an empty string where there is no translation, while GetPhrase falls
    // back to the English text.
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_PASS), QString());
    EXPECT_EQ(table.GetPhrase(CTranslate::PHRASE_PASS), QStringLiteral("Pass"));
    table.SetTranslation(QStringLiteral("Made"), QString());
    EXPECT_FALSE(table.HasTranslations());
}

TEST_F(TranslateTest, FormatPhrasePutsTheValueAtTheFirstPercentOnly)
{
    struct Case {
        int phrase;
        const char* translation;    // null: none
        const char* value;
        const char* expected;
    };
    // The first percent sign is replaced and the rest is copied, so a doubled sign is no escape:
    // "100%% %d" with 7 gives "1007% %d". Phrases 3 and 16, "North" and "Pass", take no value at
    // all.
    const Case cases[] = {
        {0, nullptr, "12", "Board 12"},
        {1, nullptr, "North", "North Deals"},
        {2, nullptr, "Both", "Both Vul"},
        {0, "Donne %", "7", "Donne 7"},
        {1, "Donneur : %", "Sud", "Donneur : Sud"},
        {0, "Board", "7", "Board"},                 // no "%": no value
        {0, "%s%s%n", "7", "7s%s%n"},               // never a printf format
        {0, "% % %", "%s", "%s % %"},               // a value is not formatted again
        {0, "100%% %d", "7", "1007% %d"},
        {3, "No%rd", "7", "No%rd"},                 // no placeholder: kept as it is
        {16, nullptr, "7", "Pass"},
    };
    for (const Case& c : cases) {
        // Without this, a case with a null translation would see the one set by the case before
        // it.
        table.ClearTranslations();
        if (c.translation)
            table.SetTranslation(CTranslate::BuiltInPhrase(c.phrase), QString::fromUtf8(c.translation));
        EXPECT_EQ(table.FormatPhrase(c.phrase, QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.phrase << " " << (c.translation ? c.translation : "(none)");
    }

    table.ClearTranslations();
    EXPECT_EQ(table.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, 5), QStringLiteral("Took 5 tricks"));
    EXPECT_EQ(table.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, -3), QStringLiteral("Took -3 tricks"));
    table.SetTranslation(QStringLiteral("Took % tricks"), QStringLiteral("%"));
    EXPECT_EQ(table.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, 4), QStringLiteral("4"));
    // The phrase is still named by its English text although it already has a translation; the key
    // never changes.
    table.SetTranslation(QStringLiteral("Took % tricks"), QStringLiteral("%n%n%n%s"));
    EXPECT_EQ(table.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, 4), QStringLiteral("4n%n%n%s"));
    {
        // Numbers do not follow the C library's locale.
        CScopedCommaLocale comma;
        // The expected text is "1234n%n%n%s": no thousands separator may appear in the number.
        EXPECT_EQ(table.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, 1234), QStringLiteral("4n%n%n%s")
                                                                              .replace(0, 1, QStringLiteral("1234")));
    }
}

TEST_F(TranslateTest, WriteGivesOneLinePerTranslationInTableOrder)
{
    EXPECT_EQ(Written(), QString());

    // "Pass" is set first but written second, because the lines follow the phrase index (3 for
    // "North", 16 for "Pass"), not the order of the calls.
    table.SetTranslation(QStringLiteral("Pass"), QStringLiteral("Passe"));
    table.SetTranslation(QStringLiteral("North"), QStringLiteral("Nord"));
    EXPECT_EQ(Written(), QStringLiteral("%Translate \"North\" \"Nord\"\r\n"
                                        "%Translate \"Pass\" \"Passe\"\r\n"));

    // Quotes and backslashes get a backslash in front and the percent sign stays as it is. The
    // backslash at the end must be doubled too, or it would escape the closing quote.
    table.SetTranslation(QStringLiteral("Board %"), QStringLiteral("Say \"%\" \\ here\\"));
    EXPECT_EQ(Written(), QStringLiteral("%Translate \"Board %\" \"Say \\\"%\\\" \\\\ here\\\\\"\r\n"
                                        "%Translate \"North\" \"Nord\"\r\n"
                                        "%Translate \"Pass\" \"Passe\"\r\n"));
}

TEST_F(TranslateTest, TranslationsSurviveWriteAndRead)
{
    // Every phrase with a hostile translation: quotes, backslashes, percent
    // signs, text outside the code page.
    QString expected[CTranslate::PHRASE_COUNT];
    for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i) {
        // arg replaces just "%1"; the other percent signs have no digit after them and stay in the
        // text.
        expected[i] = QStringLiteral("\"%1\" \\%s%n\\\\ % \u00E9\u4E2D\\").arg(i);
        table.SetTranslation(CTranslate::BuiltInPhrase(i), expected[i]);
    }
    const QString written = Written();
    EXPECT_EQ(written.count(QStringLiteral("\r\n")), CTranslate::PHRASE_COUNT);
    // The table must be empty here, otherwise the old translations would pass the comparison
    // without being read back.
    table.ClearTranslations();
    ReadTranslateLines(written, table);
    for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i)
        EXPECT_EQ(table.GetTranslation(i), expected[i]) << i;
    // Writing again must give the same text, so neither the order nor the escaping drifts from one
    // round to the next.
    EXPECT_EQ(Written(), written);

    // A character outside the code page asks the caller to start again in UTF-8.
    CTextStore ansi;
    ansi.SetCodePage(CP_ACP);
    ansi.OpenMemory();
    EXPECT_THROW(table.Write(ansi), CTextStoreException);
}

TEST_F(TranslateTest, FormatTimeFollowsTheConversions)
{
    const std::tm when = December10();
    // Sunday is 0, so 4 is Thursday. This stops the test if mktime did not fill in the weekday.
    ASSERT_EQ(when.tm_wday, 4);
    struct Case {
        const char* format;
        const char* expected;
    };
    // "#" drops leading zeros or picks the long form of a date, and the E and O modifiers change
    // nothing here. Day 344 falls in week 49 counted from the first Sunday or Monday, but in ISO
    // week 50. A single bad conversion empties the whole result, even after good ones as in "%A
    // %s".
    const Case cases[] = {
        {"%A, %B %#d, %Y", "Thursday, December 10, 2026"},
        {"%a %b %h %d %e|%#e", "Thu Dec Dec 10 10|10"},
        {"%H:%M:%S %#H:%#M:%#S", "09:05:07 9:5:7"},
        {"%I %p %#I", "09 AM 9"},
        {"%j %#j %m %#m %y %#y %C", "344 344 12 12 26 26 20"},
        {"%D|%F|%T|%R|%r", "12/10/26|2026-12-10|09:05:07|09:05|09:05:07 AM"},
        {"%c|%#c", "12/10/26 09:05:07|Thursday, December 10, 2026 09:05:07"},
        {"%x|%#x|%X", "12/10/26|Thursday, December 10, 2026|09:05:07"},
        {"%u %w %U %W %V %G %g", "4 4 49 49 50 2026 26"},
        {"%Ey %Od %n%t%%", "26 10 \n\t%"},
        {"Le %#d/%m/%Y \u00E0 %Hh", "Le 10/12/2026 \u00E0 09h"},
        {"", ""},
        // Formats the library rejects give no date.
        {"%", ""},
        {"Date: %", ""},
        {"%#", ""},
        {"%E", ""},
        {"%Q", ""},
        {"%A %s", ""},
        {"%Y%", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTranslate::FormatTime(QString::fromUtf8(c.format), when), QString::fromUtf8(c.expected))
            << c.format;

    // A single-digit day loses its zero only with "#".
    std::tm fifth = when;
    fifth.tm_mday = 5;
    EXPECT_EQ(CTranslate::FormatTime(u"%d|%#d|%e|%#e", fifth), QStringLiteral("05|5| 5|5"));

    // ISO weeks across the turn of the year: 1 January 2027 is a Friday.
    std::tm newYear{};
    // Month and day of the year stay 0 from the initialization, which is right for 1 January.
    newYear.tm_year = 127;
    newYear.tm_mday = 1;
    newYear.tm_wday = 5;
    // An ISO week belongs to the year of its Thursday, here 31 December 2026, hence week 53 of
    // 2026. %U and %W count from the first Sunday and Monday, so days before those are in week 00.
    EXPECT_EQ(CTranslate::FormatTime(u"%V %G %g %U %W", newYear), QStringLiteral("53 2026 26 00 00"));

    // The result is at most 127 characters.
    EXPECT_EQ(CTranslate::FormatTime(QString(127, u'x'), when).size(), 127);
    // A result that is too long comes back empty; it is not cut off.
    EXPECT_EQ(CTranslate::FormatTime(QString(128, u'x'), when), QString());
    EXPECT_EQ(CTranslate::FormatTime(QString(100000, u'x'), when), QString());
    // The limit applies to the output: this format has just 44 characters, but fifteen times
    // "Thursday" with 14 blanks makes 134.
    EXPECT_EQ(CTranslate::FormatTime(QStringLiteral("%A %A %A %A %A %A %A %A %A %A %A %A %A %A %A"), when), QString());

    // Broken-down fields out of their ranges are rejected, not indexed.
    std::tm bad = when;
    // Months run from 0 to 11, so 12 is the first one out of range.
    bad.tm_mon = 12;
    EXPECT_EQ(CTranslate::FormatTime(u"%B", bad), QString());
    // Starting again from the good time leaves the weekday as the single wrong field.
    bad = when;
    bad.tm_wday = -1;
    EXPECT_EQ(CTranslate::FormatTime(u"%A", bad), QString());
}

TEST_F(TranslateTest, FormatDateIsEnglishWhateverTheLocale)
{
    CScopedTimeLocale german;
    // ADD_FAILURE marks the test as failed but lets the checks below run.
    if (!german.ok())
        ADD_FAILURE() << "no German time locale: the test cannot show locale independence";

    EXPECT_EQ(table.FormatDate(0), QString());
    EXPECT_EQ(table.FormatDate(-86400), QString());
    // So many seconds reach a year that does not fit into the int of tm_year, so there is no date
    // to show.
    EXPECT_EQ(table.FormatDate(std::numeric_limits<std::int64_t>::max()), QString());

    const std::int64_t time = December10Time();
    EXPECT_EQ(table.FormatDate(time), QStringLiteral("Thursday, December 10, 2026"));

    // The last phrase is a setting: its translation is the format itself, trimmed like any other.
    // With no translation the long English form is used.
    table.SetTranslation(QStringLiteral("(Date format)"), QStringLiteral(" %#d. %B %Y (%a) "));
    EXPECT_EQ(table.FormatDate(time), QStringLiteral("10. December 2026 (Thu)"));
    table.SetTranslation(QStringLiteral("(Date format)"), QStringLiteral("%s%s%n"));
    // A format that is set but invalid gives an empty date; it does not fall back to the default.
    EXPECT_EQ(table.FormatDate(time), QString());
    table.SetTranslation(QStringLiteral("(Date format)"), QStringLiteral("%"));
    EXPECT_EQ(table.FormatDate(time), QString());
    table.SetTranslation(QStringLiteral("(Date format)"), QString());
    EXPECT_EQ(table.FormatDate(time), QStringLiteral("Thursday, December 10, 2026"));
}
