/*
 * Formats title dates and page-text directive names, and fills the document's title record from
 * its first board's tags. TitlesFromFirstBoard gathers everything in locals and assigns m_titles
 * last, so a board without titles leaves the record unchanged. The event tag also carries the set
 * identifier, which is split off here.
 */
#include "document/HandRecordTitles.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"

#include <ctime>

namespace {

// The board display flag of the recap board a score import puts first.
constexpr std::uint32_t kRecapBoardFlag = 0x400;

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

void CHandRecordTitles::Clear()
{
    m_strSite.clear();
    m_strEvent.clear();
    m_tDate = 0;
    m_strSetId.clear();
    m_strSetIdPrefix.clear();
}

QString GetPageTextDirective(int which, bool center)
{
    QString name = which == PAGE_TEXT_LAST_PAGE ? QStringLiteral("LastPageText") : QStringLiteral("TitleBoxText");
    if (center)
        name += QLatin1StringView("Center");
    return name;
}

QString FormatTitleDate(std::int64_t time)
{
    if (time == 0)
        return QStringLiteral("0");
    // The local calendar day, as the date parser made it with mktime.
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return QStringLiteral("0");
    // tm_year counts from 1900 and tm_mon from 0: 124, 2, 1 gives "2024.03.01".
    return QString::number(local.tm_year + 1900) + u'.' + TwoDigits(local.tm_mon + 1) + u'.'
        + TwoDigits(local.tm_mday);
}

void CQuorvelDoc::TitlesFromFirstBoard()
{
    int index = 0;
    const CPBNGame* game = GetGame(0);
    // A recap board in front is skipped, so the titles come from the second board, if there is
    // one.
    if (game && (game->m_dwFlags & kRecapBoardFlag)) {
        index = 1;
        game = GetGame(1);
    }
    if (!game)
        return;

    // Effective values: a first board's "##" value is its own value too.
    const QString site = UnescapeTagValue(GetTagValue(TAG_SITE, index), false).trimmed();
    QString event = UnescapeTagValue(GetTagValue(TAG_EVENT, index), false).trimmed();
    const QString dateText = GetTagValue(TAG_DATE, index).trimmed();
    QString setId;
    // Undoes the joining in SetTitleSettings: "Club Pairs Set QV-2024-1061-0007" gives event "Club
    // Pairs" and identifier "QV-2024-1061-0007".
    const qsizetype set = event.indexOf(QLatin1StringView("Set"));
    if (set >= 0) {
        setId = event.sliced(set + 3).trimmed();
        event = event.first(set).trimmed();
    }
    if (site.isEmpty() && event.isEmpty() && setId.isEmpty() && dateText.isEmpty())
        return;

    // NextSetId puts two dashes between its numbers and a third after a prefix, so
    // "2024-1061-0007" yields no prefix.
    QString prefix;
    if (setId.count(u'-') == 3)
        prefix = setId.first(setId.indexOf(u'-'));
    std::int64_t date = 0;
    // A date the parser refuses counts as no date; the other titles are still taken.
    if (!dateText.isEmpty() && !ParseDate(date, dateText))
        date = 0;

    m_titles.m_strSite = site;
    m_titles.m_strEvent = event;
    m_titles.m_tDate = date;
    m_titles.m_strSetId = setId;
    m_titles.m_strSetIdPrefix = prefix;
}
