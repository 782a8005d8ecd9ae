#pragma once
// The header of a TS results report: event, session (weekday and time of
// day), section, date and matchpoint limits, read from a free-text session
// line with its section line or from tagged "KEY>" lines. The score import
// feeds it the report's first lines and asks it for the name of the
// wireless-scoring database that belongs to the session: a file beside the
// report named after the session's date and time, such as 090105A.bws.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

class CSessionInfo
{
public:
    CSessionInfo();
    ~CSessionInfo();

    // Fills the header fields still empty whose key stands on the line;
    // returns how many this line filled.
    int ParseHeaderFields(QStringView line);
    // A line such as "Club Pairs Monday Aft Session January 5, 2009": fills
    // event, session and date. False (nothing changed) for any other line.
    bool ParseSessionLine(QStringView line);
    // A line naming "Section" and a capital letter: fills the section.
    bool ParseSectionLine(QStringView line);
    // Turns the date text ("January 5, 2009") into the session date, local
    // midnight; false (date unchanged) when it does not read.
    bool ParseSessionDate();
    // 0 morning, 1 afternoon, 2 evening, 3 late; -1 when the session text
    // names none.
    int GetSessionTimeIndex() const;
    // The file name part of the report path.
    QString GetReportFileName() const;
    // The database's name without folder and extension: "%y%m%d" of the
    // session date and M, A, E or L; else the report's name without its
    // extension.
    QString GetDatabaseBaseName() const;
    // The report's folder, the base name and ".bws".
    QString GetDefaultDatabaseName();

    QString m_strEvent;
    QString m_strSession;
    QString m_strSection;
    QString m_strDate;
    QString m_strMPLimits;
    QString m_strReportPath;
    std::int64_t m_tSessionDate = 0;    // seconds since 1970, 0 = unknown
};
