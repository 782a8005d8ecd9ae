/*
 * Keeps the table of built-in English phrases beside the translations set for them, and turns both
 * into finished text, dates included. SetTranslation fills the one shared table by matching the
 * English phrase. The reading methods take a phrase number and fall back to the built-in text
 * while the translation is empty, so an empty string is the mark for "not translated". Dates go
 * from FormatDate through FormatTime into a small strftime-like formatter, where a failure at any
 * step ends as an empty string. Write puts out the translations that are set, one line each, to a
 * CTextStore.
 */
#include "model/Translate.h"

#include "model/TextHelpers.h"
#include "model/TextStore.h"

#include <QtCore/QLatin1Char>

#include <array>

namespace {

using Info = CTranslate::CPhraseInfo;
// Short names that keep the table rows narrow. FormatPhrase only asks whether the kind differs
// from PLACEHOLDER_NONE, so both kinds take their value in the same way.
constexpr int T = CTranslate::PLACEHOLDER_TEXT;
constexpr int N = CTranslate::PLACEHOLDER_NUMBER;

// The phrases by phrase number; "%" marks where a caller's value goes.
constexpr Info kPhrases[CTranslate::PHRASE_COUNT] = {
    {0, T, "Board %", "Format board number"},
    {0, T, "% Deals", "Format dealer"},
    {0, T, "% Vul", "Format vulnerability"},
    {1, 0, "North", "North player position"},
    {1, 0, "East", "East player position"},
    {1, 0, "South", "South player position"},
    {1, 0, "West", "West player position"},
    {2, 0, "None", "Neither side vulnerable"},
    {2, 0, "N-S", "North-South vulnerable"},
    {2, 0, "E-W", "East-West vulnerable"},
    {2, 0, "Both", "Both sides vulnerable"},
    {3, 0, "J", "Jack"},
    {3, 0, "Q", "Queen"},
    {3, 0, "K", "King"},
    {3, 0, "A", "Ace"},
    {4, 0, "NT", "Notrump"},
    {4, 0, "Pass", "Pass"},
    {4, 0, "Dbl", "Double"},
    {4, 0, "Rdbl", "Redouble"},
    {4, 0, "All pass", "All pass"},
    {5, 0, "by", "Used in \"<contract> by <declarer>\""},
    {5, 0, "Trick", "Trick number column header"},
    {5, 0, "Lead", "Opening lead plus Lead column header"},
    {5, 0, "2nd", "Second hand column header"},
    {5, 0, "3rd", "Third hand column header"},
    {5, 0, "4th", "Fourth hand column header"},
    {6, 0, "Made", "Result for a successful contract or of more than book for an undetermined contract"},
    {6, 0, "Down", "Result for an unsuccessful contract"},
    {6, 0, "Took 1 trick", "Result of a single trick for an undetermined contract"},
    {6, N, "Took % tricks", "Result of book or less for an undetermined contract"},
    {7, 0, "(Date format)", "strftime format string for date in hand record title boxes and page footers"},
};

// The position is the group number that opens each row of kPhrases: the rows for J, Q, K and A
// carry 3, which is "Honor Cards" here. A change of order must be made in both tables.
constexpr const char* kGroupNames[] = {
    "Labels", "Player Positions", "Vulnerability", "Honor Cards",
    "Auction", "Play", "Results", "Hand Records and Page Footers",
};

// Indexed by tm_wday, where Sunday is 0. %a cuts the first three characters without looking at the
// length, so a name must have at least three; the same goes for kMonths and %b.
constexpr const char* kWeekdays[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};
constexpr const char* kMonths[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
};

// The longest date text; a longer result is no date at all.
constexpr qsizetype kMaxDateLength = 127;

// Formats broken-down time with the strftime conversions in the C locale.
// A "#" after "%" drops the leading zeros of numbers and asks %c and %x for
// the long forms; "E" and "O" modifiers are accepted and ignored.
class CTimeFormatter
{
public:
    explicit CTimeFormatter(const std::tm& when) : m_tm(when) {}

    // False for an unknown conversion or a "%" that ends the format.
    bool Format(QStringView format, QString& out, int depth = 0)
    {
        for (qsizetype i = 0; i < format.size(); ++i) {
            // Checked before each character, so a long format stops early. The last step can still
            // pass the limit, which is why FormatTime checks the length once more.
            if (out.size() > kMaxDateLength)
                return false;
            const QChar ch = format[i];
            if (ch != u'%') {
                out += ch;
                continue;
            }
            if (++i >= format.size())
                return false;
            bool alternate = false;
            // The "#" has to come before an "E" or "O": "%#Ed" is read as "%#d", while "%E#d"
            // reaches Convert with "#" as its conversion and fails.
            if (format[i] == u'#') {
                alternate = true;
                if (++i >= format.size())
                    return false;
            }
            if (format[i] == u'E' || format[i] == u'O') {
                if (++i >= format.size())
                    return false;
            }
            if (!Convert(format[i].unicode(), alternate, out, depth))
                return false;
        }
        return true;
    }

private:
    // Widened before the addition, so that a tm_year near the top of int does not overflow.
    long long Year() const { return static_cast<long long>(m_tm.tm_year) + 1900; }

    // Pads on the left up to width unless noPad is set: 7 with width 2 gives "07", or "7" with
    // noPad. A minus sign counts as one of the digits, and a longer number is written whole.
    static void Number(QString& out, long long value, int width, bool noPad, QChar pad = u'0')
    {
        const QString digits = QString::number(value);
        if (!noPad && digits.size() < width)
            out += QString(width - digits.size(), pad);
        out += digits;
    }

    static bool IsLeapYear(long long year)
    {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }

    // An ISO year has 53 weeks when it ends on a Thursday or begins on one. p gives the weekday of
    // 31 December with Sunday as 0, so p(year) == 4 tests the end, and p(year - 1) == 3, a
    // Wednesday, means that 1 January is a Thursday. For 2020 the sum is 2020 + 505 - 20 + 5 =
    // 2510, which leaves 4: 53 weeks.
    static int WeeksInIsoYear(long long year)
    {
        auto p = [](long long y) { return ((y + y / 4 - y / 100 + y / 400) % 7 + 7) % 7; };
        return p(year) == 4 || p(year - 1) == 3 ? 53 : 52;
    }

    // The ISO 8601 week number and the year it belongs to.
    void IsoWeek(int& week, long long& year) const
    {
        const int weekday = (m_tm.tm_wday + 6) % 7 + 1;    // Monday 1 to Sunday 7
        year = Year();
        // The days around New Year can belong to the neighbouring year. Friday 1 January 2021
        // gives (1 - 5 + 10) / 7 = 0 and becomes week 53 of 2020; Tuesday 31 December 2024 gives
        // (366 - 2 + 10) / 7 = 53, more than the 52 weeks of 2024, and becomes week 1 of 2025.
        week = (m_tm.tm_yday + 1 - weekday + 10) / 7;
        if (week < 1) {
            --year;
            week = WeeksInIsoYear(year);
        } else if (week > WeeksInIsoYear(year)) {
            ++year;
            week = 1;
        }
    }

    // Appends to the caller's out, so the length limit covers the expanded text as well. A
    // composite met at depth 1 returns false, which bounds the recursion; an expansion that used
    // %T, say, would make the whole date fail.
    bool Nested(const char* format, QString& out, int depth)
    {
        // The composite conversions expand to simple ones only.
        return depth == 0 && Format(QString::fromLatin1(format), out, depth + 1);
    }

    // Appends the text of one conversion. The name tables are indexed without a check here, so the
    // time must have passed IsValidTime first.
    bool Convert(char16_t conversion, bool alternate, QString& out, int depth)
    {
        // Midnight and noon both read 12 on a 12-hour clock, and 13 becomes 1.
        const int hour12 = m_tm.tm_hour % 12 == 0 ? 12 : m_tm.tm_hour % 12;
        switch (conversion) {
        case u'a': out += QLatin1String(kWeekdays[m_tm.tm_wday], 3); return true;
        case u'A': out += QLatin1String(kWeekdays[m_tm.tm_wday]); return true;
        case u'b':
        case u'h': out += QLatin1String(kMonths[m_tm.tm_mon], 3); return true;
        case u'B': out += QLatin1String(kMonths[m_tm.tm_mon]); return true;
        case u'c':
            return Nested(alternate ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", out, depth);
        case u'C': Number(out, Year() / 100, 2, alternate); return true;
        case u'd': Number(out, m_tm.tm_mday, 2, alternate); return true;
        case u'D': return Nested(alternate ? "%#m/%#d/%#y" : "%m/%d/%y", out, depth);
        case u'e': Number(out, m_tm.tm_mday, 2, alternate, u' '); return true;
        case u'F': return Nested(alternate ? "%#Y-%#m-%#d" : "%Y-%m-%d", out, depth);
        case u'g':
        case u'G': {
            int week = 0;
            long long year = 0;
            // Both conversions use the year the ISO week belongs to, not the calendar year: on 1
            // January 2021 %G gives 2020 and %g gives 20.
            IsoWeek(week, year);
            if (conversion == u'g')
                Number(out, (year % 100 + 100) % 100, 2, alternate);
            else
                Number(out, year, 0, true);
            return true;
        }
        case u'H': Number(out, m_tm.tm_hour, 2, alternate); return true;
        case u'I': Number(out, hour12, 2, alternate); return true;
        case u'j': Number(out, m_tm.tm_yday + 1, 3, alternate); return true;
        case u'm': Number(out, m_tm.tm_mon + 1, 2, alternate); return true;
        case u'M': Number(out, m_tm.tm_min, 2, alternate); return true;
        case u'n': out += u'\n'; return true;
        case u'p': out += m_tm.tm_hour < 12 ? QLatin1String("AM") : QLatin1String("PM"); return true;
        case u'r': return Nested(alternate ? "%#I:%#M:%#S %p" : "%I:%M:%S %p", out, depth);
        case u'R': return Nested(alternate ? "%#H:%#M" : "%H:%M", out, depth);
        case u'S': Number(out, m_tm.tm_sec, 2, alternate); return true;
        case u't': out += u'\t'; return true;
        case u'T': return Nested(alternate ? "%#H:%#M:%#S" : "%H:%M:%S", out, depth);
        case u'u': Number(out, m_tm.tm_wday == 0 ? 7 : m_tm.tm_wday, 1, true); return true;
        // Weeks begin on Sunday, and the days before the first Sunday are week 0: a 1 January on
        // Sunday gives (0 + 7 - 0) / 7 = 1, on Monday (0 + 7 - 1) / 7 = 0. %W below does the same
        // with Monday as day 0.
        case u'U': Number(out, (m_tm.tm_yday + 7 - m_tm.tm_wday) / 7, 2, alternate); return true;
        case u'V': {
            int week = 0;
            long long year = 0;
            IsoWeek(week, year);
            Number(out, week, 2, alternate);
            return true;
        }
        case u'w': Number(out, m_tm.tm_wday, 1, true); return true;
        case u'W': Number(out, (m_tm.tm_yday + 7 - (m_tm.tm_wday + 6) % 7) / 7, 2, alternate); return true;
        case u'x': return Nested(alternate ? "%A, %B %#d, %Y" : "%m/%d/%y", out, depth);
        case u'X': return Nested("%H:%M:%S", out, depth);
        // The second remainder keeps the result in 0 to 99 for a negative year too, since % takes
        // the sign of its left operand: -1 becomes 99.
        case u'y': Number(out, (Year() % 100 + 100) % 100, 2, alternate); return true;
        case u'Y': Number(out, Year(), 0, true); return true;
        case u'z': {
            // tm_gmtoff is in seconds. The sign is written first and then dropped, so hours and
            // minutes are split from a positive number: -12600 gives -210 minutes and the text
            // "-0330".
            long offset = m_tm.tm_gmtoff / 60;
            out += offset < 0 ? u'-' : u'+';
            if (offset < 0)
                offset = -offset;
            Number(out, offset / 60 % 100, 2, false);
            Number(out, offset % 60, 2, false);
            return true;
        }
        case u'Z':
            if (m_tm.tm_zone != nullptr)
                out += QString::fromLocal8Bit(m_tm.tm_zone);
            return true;
        case u'%': out += u'%'; return true;
        default: return false;
        }
    }

    // Held by reference, so the time must outlive the formatter.
    const std::tm& m_tm;
};

// The fields of a broken-down time lie in their ranges.
bool IsValidTime(const std::tm& when)
{
    // The weekday and month limits protect the lookups in the name tables. Second 60 allows for a
    // leap second and tm_yday 365 for the last day of a leap year. The fields are not compared
    // with each other, so a 31 February passes.
    return when.tm_sec >= 0 && when.tm_sec <= 60 && when.tm_min >= 0 && when.tm_min <= 59
        && when.tm_hour >= 0 && when.tm_hour <= 23 && when.tm_mday >= 1 && when.tm_mday <= 31
        && when.tm_mon >= 0 && when.tm_mon <= 11 && when.tm_wday >= 0 && when.tm_wday <= 6
        && when.tm_yday >= 0 && when.tm_yday <= 365;
}

} // namespace

CTranslate& CTranslate::GetTranslate()
{
    // Built at the first call. All callers get the same object, so a translation set through one
    // reference shows in the text of all.
    static CTranslate table;
    return table;
}

const CTranslate::CPhraseInfo* CTranslate::GetPhraseInfo(int i)
{
    // BuiltInPhrase and FormatPhrase rely on this null as their range check.
    if (i < 0 || i >= PHRASE_COUNT)
        return nullptr;
    return &kPhrases[i];
}

QString CTranslate::BuiltInPhrase(int i)
{
    // Made once: pages ask for the same phrases board after board.
    static const std::array<QString, PHRASE_COUNT> phrases = [] {
        std::array<QString, PHRASE_COUNT> made;
        for (int k = 0; k < PHRASE_COUNT; ++k)
            made[static_cast<std::size_t>(k)] = QString::fromLatin1(GetPhraseInfo(k)->phrase);
        return made;
    }();
    return GetPhraseInfo(i) ? phrases[static_cast<std::size_t>(i)] : QString();
}

QString CTranslate::GroupName(int group)
{
    if (group < 0 || group >= static_cast<int>(std::size(kGroupNames)))
        return QString();
    return QString::fromLatin1(kGroupNames[group]);
}

// The phrase must equal the built-in text exactly, case and "%" included, as in "Board %"; an
// unknown one is ignored. A later call replaces the earlier translation, and one that is blank
// after trimming brings the built-in phrase back.
void CTranslate::SetTranslation(const QString& phrase, const QString& translation)
{
    for (int i = 0; i < PHRASE_COUNT; ++i) {
        if (phrase == QLatin1String(kPhrases[i].phrase)) {
            // A header line cannot carry a line break.
            QString text = translation;
            text.replace(u'\r', u' ').replace(u'\n', u' ');
            m_strTranslations[static_cast<std::size_t>(i)] = text.trimmed();
            return;
        }
    }
}

QString CTranslate::GetTranslation(int i) const
{
    if (i < 0 || i >= PHRASE_COUNT)
        return QString();
    return m_strTranslations[static_cast<std::size_t>(i)];
}

void CTranslate::ClearTranslations()
{
    for (QString& translation : m_strTranslations)
        translation.clear();
}

bool CTranslate::HasTranslations() const
{
    for (const QString& translation : m_strTranslations) {
        if (!translation.isEmpty())
            return true;
    }
    return false;
}

QString CTranslate::GetPhrase(int i) const
{
    const QString translation = GetTranslation(i);
    return translation.isEmpty() ? BuiltInPhrase(i) : translation;
}

// "Board %" with the value "7" gives "Board 7". A translation that has no "%" is returned as it
// is, without the value.
QString CTranslate::FormatPhrase(int i, const QString& value) const
{
    const CPhraseInfo* info = GetPhraseInfo(i);
    if (info == nullptr)
        return QString();
    QString text = GetPhrase(i);
    if (info->placeholder == PLACEHOLDER_NONE)
        return text;
    // The text comes from a file: it is never used as a format, only the
    // first "%" takes the value.
    const qsizetype at = text.indexOf(u'%');
    if (at >= 0)
        text.replace(at, 1, value);
    return text;
}

QString CTranslate::FormatPhrase(int i, int value) const
{
    return FormatPhrase(i, QString::number(value));
}

QString CTranslate::FormatTime(QStringView format, const std::tm& when)
{
    if (!IsValidTime(when))
        return QString();
    QString out;
    CTimeFormatter formatter(when);
    // A failed format may have left partial text in out, so an empty string is returned instead.
    // The length test catches the last step: 120 characters followed by "September" make 129.
    if (!formatter.Format(format, out) || out.size() > kMaxDateLength)
        return QString();
    return out;
}

// Uses the machine's local time zone. Zero and negative times count as no date, and a translated
// format that FormatTime rejects gives an empty string, with no second try in the default format.
QString CTranslate::FormatDate(std::int64_t time) const
{
    if (time <= 0)
        return QString();
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm when{};
    if (localtime_r(&seconds, &when) == nullptr)
        return QString();
    const QString translation = GetTranslation(PHRASE_DATE_FORMAT);
    return FormatTime(translation.isEmpty() ? QString::fromLatin1(DEFAULT_DATE_FORMAT) : translation,
                      when);
}

void CTranslate::Write(CTextStore& store) const
{
    for (int i = 0; i < PHRASE_COUNT; ++i) {
        const QString& translation = m_strTranslations[static_cast<std::size_t>(i)];
        if (translation.isEmpty())
            continue;
        // The line goes out in a single Write, so a character the code page cannot hold throws
        // before any of this line is written; the lines before it are already in the store. The
        // built-in phrases hold no quotation marks and go in as they are, while the translation
        // passes through EscapeQuoted.
        store.Write(QStringLiteral("%Translate \"") + QLatin1String(kPhrases[i].phrase)
                    + QStringLiteral("\" \"") + EscapeQuoted(translation) + QStringLiteral("\"\r\n"));
    }
}
