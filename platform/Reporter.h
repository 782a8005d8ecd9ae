#pragma once
// How lower layers tell the user something. With a user interface the app
// installs a reporter that shows a message box; without one, messages go to
// the event-log sink and the default button is taken. Tests install a
// recording reporter.

#include <QtCore/QString>
#include <QtCore/QStringList>

// Message box styles and answers, with the values the rest of the program uses.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_HELP = 0x4000,           // a Help button that opens the box's help topic
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Event-log entry types.
enum : int {
    EVENT_ERROR_TYPE = 0x1,
    EVENT_WARNING_TYPE = 0x2,
    EVENT_INFORMATION_TYPE = 0x4,
};

// The entry type an event identifier's severity bits ask for.
int EventTypeOfId(unsigned eventId);

// The answer a message box of this style gives when nobody is asked.
int DefaultMessageBoxAnswer(unsigned type);

// The system's text for an errno value, without trailing blanks or line ends.
QString GetSystemErrorText(int err);
// A signal by its name and number, as "SIGTERM (15)"; the number alone for
// a signal without a name.
QString GetSignalText(int sig);

class CReporter
{
public:
    virtual ~CReporter();

    // Shows a message and returns the button chosen (IDOK, IDYES, ...).
    virtual int MessageBox(const QString& text, unsigned type) = 0;
    // The same with a help topic, named by its help id, for the Help button
    // (MB_HELP) and F1; a reporter without help shows it as MessageBox does.
    virtual int HelpMessageBox(const QString& text, unsigned type, int helpId);
    // Writes an entry to the event log: its type (EVENT_ERROR_TYPE, ...), the
    // identifier as the program numbers its events, and its insertion strings.
    virtual void LogEvent(int type, unsigned eventId, const QStringList& strings) = 0;
    // An entry of one text, typed by the identifier's severity bits.
    void LogEvent(unsigned eventId, const QString& text)
    {
        LogEvent(EventTypeOfId(eventId), eventId, QStringList{text});
    }

    // The reporter in use: standard error unless one was installed.
    static CReporter& Current();
    // Installs a reporter (not owned); null goes back to standard error.
    static void SetCurrent(CReporter* reporter);
};

// Writes messages and events to standard error and takes the default button.
class CStderrReporter : public CReporter
{
public:
    using CReporter::LogEvent;
    int MessageBox(const QString& text, unsigned type) override;
    void LogEvent(int type, unsigned eventId, const QStringList& strings) override;
};

// Installs a reporter for the lifetime of this object.
class ScopedReporter
{
public:
    explicit ScopedReporter(CReporter& reporter);
    ~ScopedReporter();
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    CReporter* m_previous;
};
