// The report header: session and section lines, tagged fields, the session
// date at local midnight and the database name built from it.

#include "engines/SessionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Puts a time zone in force for one test.
class CScopedTimeZone
{
public:
    // Remembers the caller's TZ before replacing it, so the destructor can put back the old value
    // or the unset state.
    explicit CScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            // Copied into a string at once, because the pointer from getenv may no longer hold the
            // old value after the setenv below.
            m_old = old;
        }
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ by itself; tzset makes the C library take up the new
        // zone.
        tzset();
    }
    ~CScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was unset from one set to an empty string; m_old is empty in both cases.
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(SessionInfo, SessionLineGivesEventSessionDateAndDatabaseName)
{
    CSessionInfo info;
    EXPECT_TRUE(info.ParseSessionLine(u"Club Pairs Monday Aft Session January 5, 2009"));
    EXPECT_EQ(info.m_strEvent, QStringLiteral("Club Pairs"));
    EXPECT_EQ(info.m_strSession, QStringLiteral("Monday Aft"));
    EXPECT_EQ(info.m_strDate, QStringLiteral("January 5, 2009"));
    // The database name takes the folder of the report, then year, month and day in two digits and
    // a letter for the time of day: January 5, 2009 and "Aft" give 090105A.
    info.m_strReportPath = QStringLiteral("/c/report.txt");
    EXPECT_EQ(info.GetDefaultDatabaseName(), QStringLiteral("/c/090105A.bws"));

    // Cut to 13 characters: "Wednesday Mor", "Wednesday Lat".
    CSessionInfo wed;
    EXPECT_TRUE(wed.ParseSessionLine(u"Pairs Wednesday Mor Session March 4, 2015"));
    // The shortened "Mor" is completed to "Morn", and the time-of-day lookup then finds index 0.
    EXPECT_EQ(wed.m_strSession, QStringLiteral("Wednesday Morn"));
    EXPECT_EQ(wed.GetSessionTimeIndex(), 0);
    CSessionInfo none;
    // With no time of day between the weekday and "Session" the line is refused, and the event
    // stays empty although "Pairs" was readable.
    EXPECT_FALSE(none.ParseSessionLine(u"Pairs Monday Session March 4, 2015"));
    EXPECT_TRUE(none.m_strEvent.isEmpty());
}

TEST(SessionInfo, TaggedFieldsFillOnceAndCount)
{
    CSessionInfo info;
    // The result counts the fields this call filled, here the event and the session.
    EXPECT_EQ(info.ParseHeaderFields(u"EVENT>Club Championship| SESSION>Tuesday Evening|"), 2);
    EXPECT_EQ(info.m_strEvent, QStringLiteral("Club Championship"));
    EXPECT_EQ(info.m_strSession, QStringLiteral("Tuesday Evening"));
    // The event is already set, so it is neither overwritten nor counted. The date has no closing
    // bar: it runs to the end of the line and loses its trailing blanks.
    EXPECT_EQ(info.ParseHeaderFields(u"EVENT>Other| DATE>June 2, 2020  "), 1);
    EXPECT_EQ(info.m_strEvent, QStringLiteral("Club Championship"));
    EXPECT_EQ(info.m_strDate, QStringLiteral("June 2, 2020"));
    EXPECT_EQ(info.GetSessionTimeIndex(), 2);
}

TEST(SessionInfo, SectionLines)
{
    // Several blanks or a tab may separate the word from the letters, and text after them is
    // dropped. A small letter, a longer word such as "Sections" or a missing letter is refused and
    // leaves the section empty.
    const struct {
        const char16_t* line;
        bool ok;
        const char* section;
    } cases[] = {
        {u"Section  B", true, "B"}, {u"Section A", true, "A"}, {u"Section AA Results", true, "AA"},
        {u"Section b", false, ""},  {u"Sections A", false, ""}, {u"Section\tC", true, "C"},
        {u"Section", false, ""},
    };
    for (const auto& c : cases) {
        CSessionInfo info;
        EXPECT_EQ(info.ParseSectionLine(c.line), c.ok) << QStringView(c.line).toString().toStdString();
        EXPECT_EQ(info.m_strSection, QString::fromLatin1(c.section));
    }
}

TEST(SessionInfo, DatesOutsideTheRangeStayUnknown)
{
    // Day before month, days 0 and 32, years 1969 and 3001, a month alone, a day too large for an
    // integer, and no text.
    const char* bad[] = {"5 January 2009", "January 0, 2009", "January 32, 2009", "January 5, 1969",
                         "January 5, 3001", "Jan", "January 99999999999999999999, 2009", ""};
    for (const char* text : bad) {
        CSessionInfo info;
        info.m_strDate = QString::fromLatin1(text);
        // The session is a good one, so the fallback to the report's name below comes from the
        // date alone.
        info.m_strSession = QStringLiteral("Monday Morning");
        info.m_strReportPath = QStringLiteral("/r/club.report.txt");
        EXPECT_FALSE(info.ParseSessionDate()) << text;
        EXPECT_EQ(info.m_tSessionDate, 0) << text;
        // The report's own name without its extension.
        EXPECT_EQ(info.GetDefaultDatabaseName(), QStringLiteral("/r/club.report.bws")) << text;
    }
}

TEST(SessionInfo, SessionDateIsLocalMidnightInEveryZone)
{
    // The zones lie at, west of and 14 hours east of UTC. A midnight taken in UTC would show as
    // the evening before in New York and as 14:00 in Kiritimati.
    for (const char* zone : {"UTC", "America/New_York", "Pacific/Kiritimati"}) {
        CScopedTimeZone tz(zone);
        CSessionInfo info;
        info.m_strDate = QStringLiteral("january 19, 2026");
        info.m_strSession = QStringLiteral("Monday Morn");
        info.m_strReportPath = QStringLiteral("/d/r.txt");
        ASSERT_TRUE(info.ParseSessionDate()) << zone;
        const std::time_t t = static_cast<std::time_t>(info.m_tSessionDate);
        std::tm tm{};
        ASSERT_TRUE(localtime_r(&t, &tm));
        // struct tm counts years from 1900 and months from 0, so 126 and 0 stand for January 2026.
        EXPECT_EQ(tm.tm_year, 126) << zone;
        EXPECT_EQ(tm.tm_mon, 0) << zone;
        EXPECT_EQ(tm.tm_mday, 19) << zone;
        EXPECT_EQ(tm.tm_hour, 0) << zone;
        EXPECT_EQ(tm.tm_min, 0) << zone;
        EXPECT_EQ(info.GetDefaultDatabaseName(), QStringLiteral("/d/260119M.bws")) << zone;
    }
    // A summer date across a daylight saving change is still midnight.
    CScopedTimeZone tz("America/New_York");
    CSessionInfo info;
    // A shortened month name is accepted too. New York is four hours behind UTC in July; the
    // winter offset of five would give 01:00 here.
    info.m_strDate = QStringLiteral("Jul 4, 2021");
    ASSERT_TRUE(info.ParseSessionDate());
    const std::time_t t = static_cast<std::time_t>(info.m_tSessionDate);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_hour, 0);
    EXPECT_EQ(tm.tm_mday, 4);
}

TEST(SessionInfo, TimeOfDayWords)
{
    // Case is ignored and both short and full words count, but the word must match whole: "Lately"
    // is not "late". The result is -1 when no known word follows the day.
    const struct {
        const char* session;
        int index;
    } cases[] = {{"Monday Aft", 1}, {"Monday Afternoon", 1}, {"Friday late", 3}, {"Friday Lately", -1},
                 {"Friday", -1},    {"Friday ", -1},         {"Sunday EVE", 2},  {"Sunday Noon", -1}};
    for (const auto& c : cases) {
        CSessionInfo info;
        info.m_strSession = QString::fromLatin1(c.session);
        EXPECT_EQ(info.GetSessionTimeIndex(), c.index) << c.session;
    }
}
