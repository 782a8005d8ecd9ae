#pragma once
// The event log: where messages go when nobody can be asked, and where the
// score import and the spelling checker leave their warnings. An entry has a
// type (error, warning, information), the program's event identifier, a
// category derived from it, the user who ran the program and a list of
// insertion strings. The program writes entries to syslog(3) under the ident
// "Quorvel"; tests install a recording sink.

#include <QtCore/QString>
#include <QtCore/QStringList>

// Entry types.
enum : int {
    EVENTLOG_ERROR_TYPE = 0x1,
    EVENTLOG_WARNING_TYPE = 0x2,
    EVENTLOG_INFORMATION_TYPE = 0x4,
};

// Event identifiers (severity in the top bits, code in the low word).
enum : unsigned {
    EVENT_SCORE_IMPORT_WARNING = 0x800003E9,
    EVENT_OPEN_FAILED = 0xC00003EA,
    EVENT_SCORE_IMPORT_ERROR = 0xC00003EB,
    EVENT_WORD_LIST = 0x800003EE,
    EVENT_MESSAGE_BOX = 0x400003EF,
    EVENT_SCORE_IMPORT_INFO = 0x400003F0,
    EVENT_SCORE_IMPORT_INFO2 = 0x400003F1,
};

struct CEventLogEntry
{
    int type = EVENTLOG_INFORMATION_TYPE;
    unsigned id = 0;
    int category = 0;
    QString user;           // empty when the process owner cannot be read
    QStringList strings;
};

// The entry type an identifier's severity bits ask for.
int EventTypeFromId(unsigned eventId);
// The category of an identifier: its low 16 bits minus 1000.
int EventCategoryFromId(unsigned eventId);
// One line that shows an entry (id, category, type and the strings).
QString FormatEventLogEntry(const CEventLogEntry& entry);

class CEventLogSink
{
public:
    virtual ~CEventLogSink();
    virtual void Write(const CEventLogEntry& entry) = 0;

    // The installed sink; syslog when none is installed.
    static CEventLogSink& Current();
    static void SetCurrent(CEventLogSink* sink);
};

// syslog(3) with the ident "Quorvel". Without a logging daemon syslog drops
// entries silently, so while echoing is on (runs without a user interface)
// each entry is written to standard error as well.
class CSyslogSink : public CEventLogSink
{
public:
    void Write(const CEventLogEntry& entry) override;
    static void SetEcho(bool echo);
};

// Installs a sink for the lifetime of this object.
class ScopedEventLogSink
{
public:
    explicit ScopedEventLogSink(CEventLogSink& sink);
    ~ScopedEventLogSink();
    ScopedEventLogSink(const ScopedEventLogSink&) = delete;
    ScopedEventLogSink& operator=(const ScopedEventLogSink&) = delete;

private:
    CEventLogSink* m_previous;
};

// Writes one entry: type, identifier and the insertion strings, with the
// category from the identifier and the process owner as the user.
void ReportToEventLog(int eventType, unsigned eventId, const QStringList& strings);

// The owner of the process as "%s\%s": host name and user name.
QString GetProcessUserName();
