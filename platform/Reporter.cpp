/*
 * Carries messages and events to one process-wide reporter, with a standard error reporter as the
 * fallback when g_installed is null. Nobody can answer the fallback's message boxes, so it prints
 * the text and returns the button the style marks as default. The free functions turn event ids,
 * errno values and signal numbers into types and text.
 */
#include "platform/Reporter.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<CReporter*> g_installed{nullptr};
}

int EventTypeOfId(unsigned eventId)
{
    // The top two bits are the severity: 0xC0000001 gives 3, an error, and 0x80000001 gives 2, a
    // warning; 0 and 1 both count as information.
    switch (eventId >> 30) {
    case 3: return EVENT_ERROR_TYPE;
    case 2: return EVENT_WARNING_TYPE;
    default: return EVENT_INFORMATION_TYPE;
    }
}

int DefaultMessageBoxAnswer(unsigned type)
{
    // Rows follow the style's low four bits, columns the default button: MB_YESNO with
    // MB_DEFBUTTON2 is 0x104, row 4 and column 1, so IDNO.
    static const int answers[][3] = {
        {IDOK, IDOK, IDOK},                 // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},         // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},      // MB_RETRYCANCEL
    };
    const unsigned kind = type & MB_TYPEMASK;
    unsigned def = (type & MB_DEFMASK) >> 8;
    // The mask lets through kinds up to 15, but the table has rows only for 0 to 5.
    if (kind > MB_RETRYCANCEL)
        return IDOK;
    if (def > 2)
        def = 0;
    return answers[kind][def];
}

QString GetSystemErrorText(int err)
{
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling buffer.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text).trimmed();
}

QString GetSignalText(int sig)
{
    const char* name = sig > 0 ? sigabbrev_np(sig) : nullptr;
    if (!name)
        return QString::number(sig);
    return QStringLiteral("SIG%1 (%2)").arg(QString::fromLatin1(name)).arg(sig);
}

CReporter::~CReporter() = default;

int CReporter::HelpMessageBox(const QString& text, unsigned type, int /*helpId*/)
{
    return MessageBox(text, type);
}

CReporter& CReporter::Current()
{
    static CStderrReporter fallback;
    CReporter* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : fallback;
}

void CReporter::SetCurrent(CReporter* reporter)
{
    g_installed.store(reporter, std::memory_order_release);
}

int CStderrReporter::MessageBox(const QString& text, unsigned type)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return DefaultMessageBoxAnswer(type);
}

void CStderrReporter::LogEvent(int type, unsigned eventId, const QStringList& strings)
{
    std::fprintf(stderr, "Quorvel event 0x%08X (type %d): %s\n", eventId, type,
                 strings.join(QStringLiteral(" | ")).toLocal8Bit().constData());
}

// Each scope puts back what it replaced, so nested scopes must end in reverse order.
ScopedReporter::ScopedReporter(CReporter& reporter)
    : m_previous(g_installed.exchange(&reporter))
{
}

ScopedReporter::~ScopedReporter()
{
    g_installed.store(m_previous);
}
