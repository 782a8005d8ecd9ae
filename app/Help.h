#pragma once
// The program's help: a folder of XHTML pages shipped with it ("help" beside
// the program in the build tree, share/quorvel/help when installed), written
// so that browsers and the desktop take them for HTML, and opened in the
// desktop's web browser. Every topic has a number, its context:
//   - a command's topic is 0x10000 + the command id (Help on a menu item or a
//     toolbar button in context-help mode),
//   - a dialog's is 0x20000 + the id of its template (F1 or its Help button),
//   - a message box's is 0x30000 + the help id it was shown with, counted
//     modulo 2^32, so that a negative help id names a command's topic
//     (-98014 is 0x18122, the topic of Format > Layout Files > Save).
//   - a message of the board checks has the topic of its code (101-999).
// A dialog opens its section of a page ("dlg-<template>"), a message its
// entry on the validation page ("msg-<code>"). A context without a page of
// its own, or whose page is missing, opens the index page. Short texts for the controls of a dialog (What's This) come
// from topic files in the same folder: lines ".topic <number>" each followed
// by the text of that control's topic.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <vector>

class CCommandTable;
class QMessageBox;
class QPoint;
class QWidget;

enum : unsigned {
    HELP_BASE_COMMAND = 0x10000,
    HELP_BASE_DIALOG = 0x20000,
    HELP_BASE_PROMPT = 0x30000,
    // The parts of a page in the board view, by hit kind 0-23.
    HELP_BASE_VIEW_PART = 0xE0000,
};

constexpr unsigned CommandHelpContext(int commandId)
{
    return HELP_BASE_COMMAND + static_cast<unsigned>(commandId);
}
constexpr unsigned DialogHelpContext(int templateId)
{
    return HELP_BASE_DIALOG + static_cast<unsigned>(templateId);
}
// The context of a message box's help id; 0 (no topic) for help id 0.
constexpr unsigned PromptHelpContext(int helpId)
{
    return helpId == 0 ? 0u : HELP_BASE_PROMPT + static_cast<unsigned>(helpId);
}

// The help folder, empty when neither the build tree nor an install has one.
QString GetHelpDirectory();
// The page file of a context ("format.html"), empty when it has none.
QString HelpPageName(unsigned context);
// The page of a context in the help folder: the index when the context has
// no page or its file is missing. A command's page opens at its entry
// (the fragment "cmd-<id>").
QUrl HelpPageUrl(unsigned context);
// The templates of the dialogs that have a section in the help.
std::vector<int> HelpDialogTemplates();
// Opens the page of a context (0: the index) in the desktop's browser;
// "Cannot open URL" when nothing opens it.
void OpenHelp(unsigned context);
// Opens a URL in the desktop's web browser, run directly with the whole URL
// (the desktop's opener goes by the file's type and drops the place in the
// page from a file URL); without a default browser, with the desktop's
// opener (xdg-open). failed runs when nothing opens it: at once when the
// opener cannot start, or from the event loop when it ends with a failure.
void OpenInWebBrowser(const QUrl& url, const std::function<void()>& failed);

// Gives a window or control its help context. F1 in a window other than the
// main window goes to that window first, for a dialog that shows its
// controls' popups itself; a window that leaves it opens the context of the
// focus widget or its nearest parent that has one; else that of the dialog it is in, named by its template (the
// object name of the dialog, or of the page shown in a settings sheet); else
// the index.
void SetHelpContext(QWidget& widget, unsigned context);
// The context of the widget or its nearest parent within its window, else
// its dialog's or sheet page's; 0 when none has one.
unsigned FindHelpContext(const QWidget* widget);

// A window whose topic depends on where it is clicked in context-help mode
// and on its state at F1: the provider is given the click's global position,
// or null for F1, and answers a context, 0 for the window's own topic as
// without a provider.
void SetHelpProvider(QWidget& widget, std::function<unsigned(const QPoint* globalPosition)> provider);

// Adds a Help button to a message box: it opens the context's page and the
// box stays open. F1 in the box opens it too.
void AddHelpButton(QMessageBox& box, unsigned context);

// The text of a control's topic in a topic file of the help folder; empty
// when the file or the topic is missing.
QString LoadHelpPopupText(const QString& topicFile, unsigned contextId);
// Shows that text as a What's This popup: under the middle of the top edge of
// the control that asked, or at the mouse when there is none. Without a
// topic (context 0, or none in the file) the help of the control's context
// or dialog opens instead, when it has one. Returns whether a popup was
// shown.
bool ShowHelpPopup(unsigned contextId, const QString& topicFile, QWidget* control);

// The help commands of the main window: Help Topics (57667), Context Help
// (57669, Shift+F1: the next click on a menu item, a toolbar button or a
// window opens its topic instead of acting), Help (57670, F1) and Default
// Help (57671); and F1 in the program's other windows.
void InstallHelpCommands(CCommandTable& commands, QWidget& mainWindow);
// Whether context-help mode waits for its click.
bool IsInContextHelpMode();

// Tests receive the URL of each opened page instead of a browser; the hook
// says whether it opened it.
class ScopedHelpUrlHook
{
public:
    using Hook = std::function<bool(const QUrl&)>;
    explicit ScopedHelpUrlHook(Hook hook);
    ~ScopedHelpUrlHook();
    ScopedHelpUrlHook(const ScopedHelpUrlHook&) = delete;
    ScopedHelpUrlHook& operator=(const ScopedHelpUrlHook&) = delete;

private:
    Hook m_previous;
};
