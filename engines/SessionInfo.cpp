/*
 * Pulls event, session, section, date and limits out of single report lines and derives from them
 * the path of a scoring database. The parsers leave their results in public fields that the later
 * methods read, so the lines must be parsed before a name is asked for. GetDefaultDatabaseName
 * then turns the date text into a time and takes the base name, which falls back to the report's
 * own name when date or time of day is unknown.
 */
#include "engines/SessionInfo.h"

#include <QtCore/QFileInfo>

#include <ctime>

namespace {

// Header keys and the fields they fill, in the order they are looked for.
struct CHeaderKey {
    const char16_t* key;
    QString CSessionInfo::*field;
};
const CHeaderKey kHeaderKeys[] = {
    {u"EVENT>", &CSessionInfo::m_strEvent},
    {u"SESSION>", &CSessionInfo::m_strSession},
    {u"SECTION>", &CSessionInfo::m_strSection},
    {u"DATE>", &CSessionInfo::m_strDate},
    {u"MP LIMITS>", &CSessionInfo::m_strMPLimits},
};

const char16_t* const kWeekdays[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                      u"Thursday", u"Friday", u"Saturday"};
// Times of day as session lines write them, and as the session text is matched.
const char16_t* const kWrittenTimes[4] = {u"Morn", u"Aft", u"Eve", u"Late"};
// The position here is what GetSessionTimeIndex returns, and GetDatabaseBaseName picks from "MAEL"
// with it, so the order must stay.
const char16_t* const kMatchedTimes[4] = {u"Morning", u"Afternoon", u"Evening", u"Late"};
// The position is the month as std::tm counts it, from 0; ParseSessionDate compares just three
// letters.
const char16_t* const kMonths[12] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                     u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};

QStringView TrimTrailing(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    return text.first(n);
}

// A decimal number as strtol reads it (leading white space, digits), capped
// far above any day or year so that long digit runs cannot overflow. pos
// moves past what was read; false when no digit follows.
bool ReadNumber(QStringView text, qsizetype& pos, int& value)
{
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    const qsizetype start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        // Once v reaches 1000000 it stops growing while pos still runs over the rest: "12345678"
        // gives 1234567, which the callers' range checks refuse.
        if (v < 1000000)
            v = v * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    value = static_cast<int>(v);
    return pos > start;
}

} // namespace

CSessionInfo::CSessionInfo() = default;
CSessionInfo::~CSessionInfo() = default;

int CSessionInfo::ParseHeaderFields(QStringView line)
{
    int count = 0;
    for (const CHeaderKey& entry : kHeaderKeys) {
        QString& field = this->*entry.field;
        if (!field.isEmpty())
            continue;
        const QStringView key(entry.key);
        const qsizetype at = line.indexOf(key);
        if (at < 0)
            continue;
        QStringView value = line.sliced(at + key.size());
        // A bar ends the value, so several keys can share a line: "EVENT>Club Pairs
        // |SESSION>Monday Aft" fills both fields, the blank before the bar trimmed.
        const qsizetype bar = value.indexOf(u'|');
        if (bar >= 0)
            value = value.first(bar);
        field = TrimTrailing(value).toString();
        ++count;
    }
    return count;
}

bool CSessionInfo::ParseSessionLine(QStringView line)
{
    if (!line.contains(u" Session "))
        return false;
    for (const char16_t* weekday : kWeekdays) {
        for (const char16_t* time : kWrittenTimes) {
            const QString session = QString::fromUtf16(weekday) + u' ' + QString::fromUtf16(time);
            // Long weekdays are written cut: "Wednesday Mor", "Wednesday Lat".
            const QString phrase = u' ' + session.left(13) + QStringLiteral(" Session ");
            const qsizetype at = line.indexOf(phrase);
            if (at < 0)
                continue;
            m_strEvent = line.first(at).toString();
            // The uncut form is stored: "Wednesday Mor" on the line becomes "Wednesday Morn".
            m_strSession = session;
            m_strDate = TrimTrailing(line.sliced(at + phrase.size())).toString();
            return true;
        }
    }
    return false;
}

bool CSessionInfo::ParseSectionLine(QStringView line)
{
    const QStringView word(u"Section");
    // A "Section" without white space and a capital letter after it is passed over, and the search
    // goes on behind it.
    for (qsizetype at = line.indexOf(word); at >= 0; at = line.indexOf(word, at + 1)) {
        qsizetype pos = at + word.size();
        if (pos >= line.size() || !line[pos].isSpace())
            continue;
        ++pos;
        if (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] < u'A' || line[pos] > u'Z')
            continue;
        const QChar letter = line[pos];
        qsizetype end = pos;
        // Only repeats of the same letter belong to the name: "AA" is taken whole, "AB" gives "A".
        while (end < line.size() && line[end] == letter)
            ++end;
        m_strSection = line.sliced(pos, end - pos).toString();
        return true;
    }
    return false;
}

bool CSessionInfo::ParseSessionDate()
{
    const QStringView date(m_strDate);
    if (date.size() < 3)
        return false;
    int month = -1;
    for (int m = 0; m < 12; ++m) {
        if (date.first(3).compare(QStringView(kMonths[m]), Qt::CaseInsensitive) == 0) {
            month = m;
            break;
        }
    }
    if (month < 0)
        return false;
    // In "January 5, 2009" the blank is at 7 and the day is read from 8; pos then stands on the
    // comma at 9, and the year is read from 10, where ReadNumber skips the blank.
    qsizetype pos = date.indexOf(u' ');
    if (pos < 0)
        return false;
    ++pos;
    int day = 0;
    if (!ReadNumber(date, pos, day) || day < 1 || day > 31)
        return false;
    // One character (the comma) after the day, then the year.
    ++pos;
    int year = 0;
    if (pos > date.size() || !ReadNumber(date, pos, year) || year < 1970 || year > 3000)
        return false;

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_isdst = -1;   // the system decides daylight saving
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return false;
    m_tSessionDate = static_cast<std::int64_t>(t);
    return true;
}

int CSessionInfo::GetSessionTimeIndex() const
{
    const QStringView session(m_strSession);
    const qsizetype blank = session.indexOf(u' ');
    if (blank < 0)
        return -1;
    QStringView word = session.sliced(blank + 1);
    const qsizetype end = word.indexOf(u' ');
    if (end >= 0)
        word = word.first(end);
    // An empty word would be a prefix of every name and pass for morning.
    if (word.isEmpty())
        return -1;
    for (int i = 0; i < 4; ++i) {
        const QStringView name(kMatchedTimes[i]);
        // The word may be shortened: "Aft" equals the first three letters of "Afternoon" and gives
        // 1. The length test comes first because first() must not ask for more than the name
        // holds.
        if (word.size() <= name.size() && word.compare(name.first(word.size()), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CSessionInfo::GetReportFileName() const
{
    return QFileInfo(m_strReportPath).fileName();
}

QString CSessionInfo::GetDatabaseBaseName() const
{
    const int time = GetSessionTimeIndex();
    if (m_tSessionDate != 0 && time >= 0) {
        const std::time_t t = static_cast<std::time_t>(m_tSessionDate);
        std::tm tm{};
        // Local time undoes the mktime of ParseSessionDate, so the same calendar day comes back:
        // January 5, 2009 in the afternoon gives "090105" and "A".
        if (localtime_r(&t, &tm)) {
            char text[32];
            const std::size_t n = std::strftime(text, sizeof text, "%y%m%d", &tm);
            return QString::fromLatin1(text, static_cast<qsizetype>(n)) + QLatin1Char("MAEL"[time]);
        }
    }
    // Just the last extension goes: "club.0105.txt" gives "club.0105".
    return QFileInfo(m_strReportPath).completeBaseName();
}

QString CSessionInfo::GetDefaultDatabaseName()
{
    // The result is not needed: a failed parse leaves m_tSessionDate as it was, and at 0 the base
    // name comes from the report.
    ParseSessionDate();
    const QString folder = QFileInfo(m_strReportPath).path();
    return folder + u'/' + GetDatabaseBaseName() + QStringLiteral(".bws");
}
