#pragma once
// The titles of a hand record: where and when the deals were played, the
// event, and the identifier of the set of deals with the prefix new
// identifiers are built from. The document holds one record; the PBN header
// carries it as the HRTitle directives.

#include <QtCore/QString>

#include <cstdint>

class CHandRecordTitles
{
public:
    bool operator==(const CHandRecordTitles&) const = default;

    // Empty strings and no date.
    void Clear();

    QString m_strSite;
    QString m_strEvent;
    std::int64_t m_tDate = 0;       // local midnight of the day of play, seconds since 1970; 0 = no date
    QString m_strSetId;
    QString m_strSetIdPrefix;
};

// Which page text: the title box on the first page, or the last page.
enum : int {
    PAGE_TEXT_TITLE_BOX = 0,
    PAGE_TEXT_LAST_PAGE = 1,
};

// "TitleBoxText" (0) or "LastPageText" (1), with "Center" appended when
// asked: the name of the directive and of the profile value.
QString GetPageTextDirective(int which, bool center);

// A title date as year.month.day ("2024.03.01") in local time; "0" for no
// date.
QString FormatTitleDate(std::int64_t time);
