// Messages, exceptions and the event log.

#include "widgets/DialogRunner.h"
#include "app/EventLog.h"
#include "app/Help.h"
#include "app/QuorvelApp.h"
#include "document/QuorvelDoc.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Puts messages before the user and turns exceptions, error numbers and URL failures into such
// messages. The reporting paths end in AppMessageBox, which picks one of three outlets: the event
// log when AF_NO_UI is set, a dialog when one can be shown, and standard error otherwise. Its
// result is a button identifier; without a dialog it is the type's default button, so callers get
// an answer even when nobody can be asked. Dialog and log take the type apart with the same
// helper, so both agree on icon, buttons and default.
struct CIconInfo {
    const char* name;
    int eventType;
};

// By the icon field of a message box type (bits 4-7).
const CIconInfo g_icons[] = {
    {"(none)", EVENTLOG_INFORMATION_TYPE},
    {"Stop", EVENTLOG_ERROR_TYPE},
    {"Question", EVENTLOG_INFORMATION_TYPE},
    {"Warning", EVENTLOG_WARNING_TYPE},
    {"Information", EVENTLOG_INFORMATION_TYPE},
};

// By button identifier.
const char* const g_buttonNames[] = {
    "(none)", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Close", "Help", "Try Again", "Continue",
};

// By the button field of a message box type (bits 0-3).
const std::vector<int> g_buttonSets[] = {
    {IDOK},
    {IDOK, IDCANCEL},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO},
    {IDRETRY, IDCANCEL},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
};

// A message box type taken apart: icon, buttons, default button.
struct CMessageBoxParts {
    int icon = 0;
    const std::vector<int>* buttons = nullptr;
    int defaultButton = IDOK;
};

// Fields outside the tables fall back to entry 0, so the results can index them unchecked. Type
// 0x124 gives icon 2 (Question), set 4 (Yes, No) and default index 1, so IDNO; 0x324 asks for a
// fourth button that the set lacks and gets IDYES.
CMessageBoxParts SplitMessageBoxType(unsigned type)
{
    CMessageBoxParts parts;
    parts.icon = static_cast<int>((type >> 4) & 0xF);
    // The bound is the length of g_icons and also of the icon array in ShowMessageDialog; a new
    // icon needs an entry in both and a higher limit here.
    if (parts.icon >= 5)
        parts.icon = 0;
    unsigned set = type & 0xF;
    if (set >= 7)
        set = 0;
    // Points into a static table, so copies of the parts stay valid and nobody frees the list.
    parts.buttons = &g_buttonSets[set];
    std::size_t d = (type >> 8) & 0xF;
    if (d >= parts.buttons->size())
        d = 0;
    parts.defaultButton = (*parts.buttons)[d];
    return parts;
}

QString ButtonName(int id)
{
    // The identifier is itself the index, so the order of g_buttonNames must follow the values of
    // the ID constants. Others give a null string.
    if (id < 0 || id >= static_cast<int>(std::size(g_buttonNames)))
        return QString();
    return QString::fromLatin1(g_buttonNames[id]);
}

} // namespace

QString LoadAppString(int id)
{
    // Only the application's own strings are answered here; other identifiers go on to
    // LoadDocString.
    switch (id) {
    case IDS_NO_ERROR_MESSAGE_APP: return QStringLiteral("No error message is available.");
    case IDS_INTERNAL_FAILURE: return QStringLiteral("Internal application error.");
    case IDS_COMMAND_FAILURE: return QStringLiteral("Command failed.");
    case IDS_UNREGISTER_OK:
        return QStringLiteral("System registry entries have been removed and the INI file (if any) was deleted.");
    case IDS_UNREGISTER_FAILED:
        return QStringLiteral("Not all of the system registry entries (or INI file) were removed.");
    default: return LoadDocString(id);
    }
}

bool CQuorvelApp::CanShowDialogs() const
{
    // Dialogs need a screen someone looks at; a batch run never waits for anyone.
    if (m_bBatch || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // A dialog hook counts as someone to answer, so it is asked before the platform check and
    // allows dialogs even on an offscreen platform. It does not override batch mode.
    if (HasDialogHook())
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1StringView("offscreen") && platform != QLatin1StringView("minimal");
}

int CQuorvelApp::ShowMessageDialog(const QString& text, unsigned type, int helpId)
{
    const CMessageBoxParts parts = SplitMessageBoxType(type);
    QMessageBox box;
    // Same order as g_icons, since both are indexed by the icon field.
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                              QMessageBox::Warning, QMessageBox::Information};
    box.setIcon(icons[parts.icon]);
    box.setWindowTitle(QStringLiteral("Quorvel"));
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    box.setText(shown);
    // Keeps each button with its identifier, because Try Again and Continue are added by text with
    // the same role and only the pointer tells them apart afterwards.
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int id : *parts.buttons) {
        QAbstractButton* button = nullptr;
        switch (id) {
        case IDOK: button = box.addButton(QMessageBox::Ok); break;
        case IDCANCEL: button = box.addButton(QMessageBox::Cancel); break;
        case IDABORT: button = box.addButton(QMessageBox::Abort); break;
        case IDRETRY: button = box.addButton(QMessageBox::Retry); break;
        case IDIGNORE: button = box.addButton(QMessageBox::Ignore); break;
        case IDYES: button = box.addButton(QMessageBox::Yes); break;
        case IDNO: button = box.addButton(QMessageBox::No); break;
        case IDTRYAGAIN: button = box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole); break;
        case IDCONTINUE: button = box.addButton(QStringLiteral("&Continue"), QMessageBox::AcceptRole); break;
        default: break;
        }
        if (button)
            buttons.emplace_back(button, id);
        if (button && id == parts.defaultButton)
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    // The help topic: the Help button's, and F1's in the box.
    const unsigned context = PromptHelpContext(helpId);
    if (type & MB_HELP)
        AddHelpButton(box, context);
    else if (context != 0)
        SetHelpContext(box, context);
    RunModalDialog(box);
    for (const auto& [button, id] : buttons) {
        if (box.clickedButton() == button)
            return id;
    }
    // Reached when the box ended without a click on one of the listed buttons; the default then
    // counts as the answer.
    return parts.defaultButton;
}

int CQuorvelApp::AppMessageBox(const QString& text, unsigned type, int helpId)
{
    const CMessageBoxParts parts = SplitMessageBoxType(type);
    if (!(m_dwAppFlags & AF_NO_UI)) {
        if (CanShowDialogs())
            return ShowMessageDialog(text, type, helpId);
        // Nobody to ask: the message goes to standard error and the default
        // button is taken.
        QString shown = text;
        shown.remove(QLatin1Char('\r'));
        std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
        std::fflush(stderr);
        return parts.defaultButton;
    }

    QStringList names;
    for (int id : *parts.buttons)
        names.append(ButtonName(id));
    QString logged = text;
    // Marks continuation lines inside the log entry: "a", newline, "b" becomes "a", newline, "|
    // b".
    logged.replace(QLatin1Char('\n'), QStringLiteral("\n| "));
    ReportToEventLog(g_icons[parts.icon].eventType, EVENT_MESSAGE_BOX,
                     {QString::fromLatin1(g_icons[parts.icon].name), logged, names.join(QLatin1Char(' ')),
                      ButtonName(parts.defaultButton)});
    return parts.defaultButton;
}

int CQuorvelApp::AppMessageBoxId(int stringId, unsigned type, int helpId)
{
    // A helpId of -1 makes the string's own identifier the help topic; 0 is passed on as it is.
    return AppMessageBox(LoadAppString(stringId), type, helpId == -1 ? stringId : helpId);
}

int CQuorvelApp::ReportException(const std::exception& e, unsigned type, int fallbackStringId)
{
    // Caps the text at 512 UTF-16 units. If nothing is left, the fallback string is used, and a
    // fallback of 0 means the "no error message" string.
    const QString text = ExceptionText(e).left(512);
    if (!text.isEmpty())
        return AppMessageBox(text, type, 0);
    return AppMessageBoxId(fallbackStringId != 0 ? fallbackStringId : IDS_NO_ERROR_MESSAGE_APP, type, 0);
}

// The result is what the window procedure should return after the failure: -1 for Create, 1 for
// the two command messages, 0 otherwise. A null e stands for an exception without a text, so only
// the fallback string is shown. The button chosen in the message box does not affect the result.
int CQuorvelApp::ProcessWndProcException(const std::exception* e, EWndMessage message)
{
    int result = 0;
    int fallback = IDS_INTERNAL_FAILURE;
    switch (message) {
    case EWndMessage::Create: result = -1; break;    // the window is not made
    case EWndMessage::MenuCommand:
        result = 1;                                 // the command counts as handled
        fallback = IDS_COMMAND_FAILURE;
        break;
    case EWndMessage::ControlCommand: result = 1; break;
    case EWndMessage::Paint:
    case EWndMessage::Other: break;
    }
    if (!e) {
        AppMessageBoxId(fallback, MB_ICONERROR, 0);
        return result;
    }
    // Tested before any reporting, or the user would see a second message for the same failure.
    if (dynamic_cast<const CUserException*>(e))
        return result;      // the user was told already
    if (dynamic_cast<const std::bad_alloc*>(e))
        ReportException(*e, static_cast<unsigned>(MB_ICONWARNING) | MB_SYSTEMMODAL, fallback);
    else
        ReportException(*e, MB_ICONERROR, fallback);
    return result;
}

QString CQuorvelApp::GetSystemErrorText(long long code)
{
    // The range check comes first because the cast to int would cut larger values; strerrordesc_np
    // returns null for numbers it does not know, which then go on to the generic texts below.
    if (code >= 0 && code <= INT_MAX && strerrordesc_np(static_cast<int>(code)))
        return ::GetSystemErrorText(static_cast<int>(code));
    // Large codes are shown in hexadecimal: 2147500037 becomes 0x80004005.
    if (code > 0xFFFF)
        return FormatString(u"Error code 0x%08X", static_cast<unsigned>(code));
    return FormatString(u"Error number %ld", code);
}

QString CQuorvelApp::GetLastErrorText()
{
    // errno must still hold the failure, so call this before any other library call can change it.
    return GetSystemErrorText(errno);
}

namespace {

std::function<void(const QString&)>& OpenUrlHook()
{
    // Built on first use, so a hook can be set even during static initialisation.
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void CQuorvelApp::SetOpenUrlHook(std::function<void(const QString&)> hook)
{
    // Setting an empty function brings back the desktop's handler.
    OpenUrlHook() = std::move(hook);
}

void CQuorvelApp::OpenUrl(const QString& url)
{
    // A hook replaces the desktop entirely, and as it returns nothing, no failure is reported on
    // this path.
    if (OpenUrlHook()) {
        OpenUrlHook()(url);
        return;
    }
    // The desktop's URL handler opens it.
    const bool opened = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QDesktopServices::openUrl(QUrl::fromUserInput(url));
    // Without a GUI application the desktop is not tried at all, and that also counts as not
    // opened.
    if (!opened)
        ReportUrlNotOpened(url);
}

void CQuorvelApp::ReportUrlNotOpened(const QString& url)
{
    // 31 is the code of "no program is associated with it", the one failure
    // the desktop's handler reports.
    AppMessageBox(FormatString(u"Cannot open URL:\r\n%s\r\nError code = %d", url, 31), MB_ICONERROR);
}

void CQuorvelApp::OpenStringResourceUrl(int stringId)
{
    const QString url = LoadAppString(stringId);
    // An empty string means there is no address to open, and the call ends without a message.
    if (!url.isEmpty())
        OpenUrl(url);
}
