/*
 * Builds an entry from a report and hands it to the sink in force. ReportToEventLog fills in the
 * category and the process owner, CEventLogSink::Current picks the sink, and that sink's Write
 * does the output. The installed sink and the echo switch are process-wide atomics; the sink is
 * held as a plain pointer, so it must outlive its installation.
 */
#include "app/EventLog.h"

#include "platform/Format.h"

#include <QtCore/QSysInfo>

#include <atomic>
#include <cstdio>
#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

namespace {

std::atomic<CEventLogSink*> g_installedSink{nullptr};
std::atomic<bool> g_echo{false};

const char* EventTypeName(int type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    default: return "information";
    }
}

int SyslogPriority(int type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return LOG_ERR;
    case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

// The login name of the process owner, empty when it cannot be read.
QString ProcessOwnerName()
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives a return of 0 with found null, so both are tested. The name
    // points into buffer and has to be converted before returning.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace

int EventTypeFromId(unsigned eventId)
{
    // The top two bits decide: 0xC00003EA gives 3, an error; 0x400003EF gives 1, information.
    switch (eventId >> 30) {
    case 3: return EVENTLOG_ERROR_TYPE;
    case 2: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_INFORMATION_TYPE;
    }
}

int EventCategoryFromId(unsigned eventId)
{
    // 0x800003E9 has the low word 1001, so category 1; a code below 1000 gives a negative
    // category.
    return static_cast<int>(eventId & 0xFFFF) - 1000;
}

QString FormatEventLogEntry(const CEventLogEntry& entry)
{
    return FormatString(u"event 0x%08X, category %d, %s: ", entry.id, entry.category, EventTypeName(entry.type))
        + entry.strings.join(QStringLiteral("; "));
}

CEventLogSink::~CEventLogSink() = default;

CEventLogSink& CEventLogSink::Current()
{
    static CSyslogSink fallback;
    CEventLogSink* installed = g_installedSink.load(std::memory_order_acquire);
    return installed ? *installed : fallback;
}

void CEventLogSink::SetCurrent(CEventLogSink* sink)
{
    // Null brings the syslog fallback back.
    g_installedSink.store(sink, std::memory_order_release);
}

void CSyslogSink::Write(const CEventLogEntry& entry)
{
    QString text = FormatEventLogEntry(entry);
    if (!entry.user.isEmpty())
        text = QStringLiteral("[%1] ").arg(entry.user) + text;
    const QByteArray bytes = text.toUtf8();
    openlog("Quorvel", LOG_PID, LOG_USER);
    // Passed through "%s" so that percent signs in the strings are not read as formats.
    syslog(SyslogPriority(entry.type), "%s", bytes.constData());
    closelog();
    if (g_echo.load()) {
        // Standard error shows line breaks as they are, without carriage returns.
        QString echo = FormatEventLogEntry(entry);
        echo.remove(QLatin1Char('\r'));
        std::fprintf(stderr, "Quorvel %s\n", echo.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void CSyslogSink::SetEcho(bool echo)
{
    g_echo.store(echo);
}

ScopedEventLogSink::ScopedEventLogSink(CEventLogSink& sink)
    : m_previous(g_installedSink.exchange(&sink))
{
}

ScopedEventLogSink::~ScopedEventLogSink()
{
    // Nested scopes must end in reverse order, or an outer sink is put back too late.
    g_installedSink.store(m_previous);
}

void ReportToEventLog(int eventType, unsigned eventId, const QStringList& strings)
{
    CEventLogEntry entry;
    // The type is the caller's; it is not checked against the identifier's severity bits.
    entry.type = eventType;
    entry.id = eventId;
    entry.category = EventCategoryFromId(eventId);
    entry.user = ProcessOwnerName();
    entry.strings = strings;
    CEventLogSink::Current().Write(entry);
}

QString GetProcessUserName()
{
    // Both values go in with one call, so a "%2" inside the host name stays as it is.
    return QStringLiteral("%1\\%2").arg(QSysInfo::machineHostName(), ProcessOwnerName());
}
