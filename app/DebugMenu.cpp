// The application's commands of the Debug and Help menus: autofill logging,
// the crash and hang switches, the diagnostic start-up dialog, the update
// check's test mode, the uninstall launcher, Check For Updates and About;
// and the splash window of start-up.

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/TextDialog.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/AboutDialogs.h"
#include "app/dialogs/CommentaryLayoutDialog.h"
#include "app/dialogs/DebugDialogs.h"
#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "model/TextLayout.h"
#include "view/TextLayoutState.h"
#include "platform/PathFunctions.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kDebug = QStringLiteral("Debug");
const QString kSettingsSection = QStringLiteral("Settings");

// SetHandler and the command table go by these numbers alone, so each must stay equal to its id in
// the table; a handler set under another number would never be reached from the menu item.
enum : int {
    ID_AUTOFILL_LOGGING = 32877,
    ID_COMMENTARY_LAYOUT = 32878,
    ID_CRASH = 33013,
    ID_HANG = 33014,
    ID_DEBUG_SPLASH = 32918,
    ID_UPDATE_TEST = 33037,
    ID_UNINSTALL = 1292,
    ID_CHECK_FOR_UPDATES = 33010,
    ID_APP_ABOUT = 57664,
};

// The hook is a local static, built at the first call, so it is ready however early
// SetDebugFaultHook runs. It starts empty, and an empty hook lets the crash and hang commands do
// the real thing.
std::function<void(int)>& FaultHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString DefaultAutofillLogPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/QVAutofillLog.txt");
}

} // namespace

// ---- Autofill logging ----

bool CQuorvelApp::EnableAutofillLog(QString& path)
{
    // The path is filled in whether or not logging is on, because OnAutofillLogging shows it in
    // the dialog either way.
    path = CProfile::GetString(kDebug, QStringLiteral("AutofillLogPath"), DefaultAutofillLogPath());
    // The default of -1 marks a switch that was never stored. A stored 0 gives false and a stored
    // 1 gives true without a look at the disk; with -1 the test below fails and the existence of
    // the log file decides.
    const int enable = CProfile::GetInt(kDebug, QStringLiteral("AutofillLogEnable"), -1);
    if (enable >= 0)
        return enable != 0;
    return QFileInfo::exists(path);
}

// Nothing is stored unless the dialog is accepted. After that the switch is 0 or 1, so
// EnableAutofillLog no longer falls back on whether the file exists.
void CQuorvelApp::OnAutofillLogging()
{
    QString path;
    const bool enabled = EnableAutofillLog(path);
    CAutofillDialog dialog(path, enabled, GetMainWindow());
    // The lambda holds the dialog by reference, which works because it is called while the dialog
    // still stands on this stack frame. The viewer is a child of the dialog and runs modally above
    // it.
    dialog.m_showLog = [&dialog, this](const QString& text) {
        CTextDialog viewer(&dialog);
        viewer.m_strCaption = QStringLiteral("Autofill Log");
        viewer.m_strText = text;
        viewer.m_bFixedPitch = true;
        RunModalDialog(viewer);
    };
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return;
    CProfile::WriteString(kDebug, QStringLiteral("AutofillLogPath"), dialog.m_strPath);
    CProfile::WriteInt(kDebug, QStringLiteral("AutofillLogEnable"), dialog.m_bEnabled ? 1 : 0);
}

// ---- Crash, hang, the diagnostic start-up dialog ----

void CQuorvelApp::SetDebugFaultHook(std::function<void(int)> hook)
{
    // The hook receives the command id and replaces both the crash and the hang. An empty function
    // brings the real faults back.
    FaultHook() = std::move(hook);
}

void CQuorvelApp::CrashNow()
{
    // A real fault, as a bug would raise it: the desktop's crash handling and
    // a debugger see the signal, not an orderly exit.
    std::signal(SIGSEGV, SIG_DFL);
    // With the default action restored, the signal ends the process here. The abort below is
    // reached only when it does not, as when the thread has SIGSEGV blocked, so this method never
    // returns to its caller.
    std::raise(SIGSEGV);
    std::abort();
}

// Gives the program first and its arguments after it, the form startDetached needs in
// RunDebugSplash. The list is empty when either the terminal or gdb is not found, and callers must
// test for that before they take its front.
QStringList CQuorvelApp::GetDebuggerCommand()
{
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (terminal.isEmpty() || gdb.isEmpty())
        return {};
    return {terminal, QStringLiteral("-e"), gdb, QStringLiteral("-p"), QString::number(::getpid())};
}

bool CQuorvelApp::IsDebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The kernel writes the tracer's process id on this line, 0 for none. The label is 10
    // characters long, so "TracerPid:", a tab and 4242 leave "4242" after the trim, which counts
    // as attached. A status file that cannot be read counts as not attached.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

// Only the abort button gives false, which tells the caller to give up the start. A missing
// debugger, a failed launch or a terminal closed early all give true, and the program starts
// without a debugger.
bool CQuorvelApp::RunDebugSplash()
{
    const QStringList debugger = GetDebuggerCommand();
    QStringList arguments{QCoreApplication::applicationFilePath()};
    arguments += m_args;
    const int showCommand = (m_dwAppFlags & AF_HIDDEN) ? 0 : 1;
    CDebugSplashDialog dialog(GetVersionTitle(), CDebugSplashDialog::BuildInformation(arguments, showCommand),
                              debugger.join(QLatin1Char(' ')), IsDebuggerAttached());
    const int result = RunModalDialog(dialog);
    // Stored before the result is looked at, so the choice holds even when the user aborts the
    // start.
    if (dialog.DontShowAgain())
        CProfile::WriteInt(kDebug, QStringLiteral("DebugSplashScreen"), 0);
    if (result == CDebugSplashDialog::RESULT_ABORT)
        return false;
    if (result != CDebugSplashDialog::RESULT_DEBUG || debugger.isEmpty())
        return true;
    // The kernel may let only a process's ancestors trace it: the debugger
    // the terminal starts is none, so it is allowed in for the wait.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    qint64 terminal = 0;
    if (!QProcess::startDetached(debugger.front(), debugger.mid(1), QString(), &terminal)) {
        AppMessageBox(QStringLiteral("Debugger launch failed"), MB_ICONWARNING);
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Signal 0 sends nothing and only asks whether the terminal process still exists. The wait
    // goes on in steps of 250 ms while the terminal lives, and ends without a debugger once the
    // terminal is gone and nothing traces this process.
    while (::kill(pid_t(terminal), 0) == 0 || IsDebuggerAttached()) {
        // The trap is raised only after a tracer is seen: without one, the default action of
        // SIGTRAP would end the program.
        if (IsDebuggerAttached()) {
            // Stops here in the debugger, which continues the start.
            std::raise(SIGTRAP);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return true;
}

// ---- Uninstall ----

void CQuorvelApp::OnUninstall()
{
    const QString manifest = GetInstalledDataDirectory(GetProgramDirectory()) + QStringLiteral("/install_manifest.txt");
    // The manifest must be readable, not merely present, before the dialog appears. The name goes
    // through encodeName because access takes the bytes of the file system's encoding.
    if (::access(QFile::encodeName(manifest).constData(), R_OK) != 0) {
        // Taken at once, since later calls may change errno. ENOENT adds the note that the program
        // is not installed; another error, such as a denied permission, shows the system's text
        // alone.
        const int error = errno;
        QString text = GetSystemErrorText(error);
        if (error == ENOENT)
            text += QStringLiteral("\r\nAccording to the install manifest,\r\nQuorvel is not currently installed.");
        AppMessageBox(text, MB_ICONERROR);
        return;
    }
    CUninstallDialog dialog(GetMainWindow());
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return;
    // The process ends without closing the document: its changes live on in
    // the recovery copy, or, with recovery off, the user saves them now.
    if (g_pMainFrame)
        g_pMainFrame->SavePlacement();
    // All saving comes before the uninstaller starts. With recovery on, the copy is written first
    // and then flagged to be kept; with recovery off, a user who cancels the save prompt also
    // cancels the uninstall.
    if (m_nRecoverySave != 0) {
        CAppServices::Current().SaveRecoveryFile(true);
        m_dwAppFlags |= AF_KEEP_RECOVERY;
    } else if (g_pMainFrame && !g_pMainFrame->SaveModified()) {
        return;
    }
    const QString program = GetProgramDirectory() + QStringLiteral("/qvuninstall");
    QProcess uninstaller;
    uninstaller.setProgram(program);
    // The uninstaller starts in the root directory and so does not inherit this process's working
    // directory.
    uninstaller.setWorkingDirectory(QDir::rootPath());
    // Detached, it outlives this process. When it cannot start, the message names its path and the
    // reason, and the program keeps running.
    if (!uninstaller.startDetached()) {
        AppMessageBox(QStringLiteral("%1: %2").arg(program, uninstaller.errorString()), MB_ICONERROR);
        return;
    }
    // The normal exit, with the recovery copy kept.
    m_nExitCode = 0;
    // This only asks the event loop to end: control returns from here, and the exit happens once
    // the loop unwinds.
    QCoreApplication::exit(0);
}

// ---- Update check, About ----

void CQuorvelApp::OnCheckForUpdates()
{
    // The test mode is read when the check is made, so switching it in the Debug menu affects the
    // next check. This check lives on the stack, unlike the automatic one, which a member keeps.
    CUpdateCheck check(*this, false, (m_dwAppFlags & AF_UPDATE_TEST) != 0);
    check.m_strProgramDir = GetProgramDirectory();
    if (check.Create(GetMainWindow()))
        check.RunCheck();
}

void CQuorvelApp::StartAutoUpdateCheck()
{
    // No automatic check runs without a main window, in an embedded run or with the setting off.
    if (!m_pMainWindow || (m_dwAppFlags & AF_EMBEDDED) || !IsAutoUpdateCheckEnabled())
        return;
    // A member owns the check because it must live on after this method returns.
    m_pAutoUpdate = std::make_unique<CUpdateCheck>(*this, true, (m_dwAppFlags & AF_UPDATE_TEST) != 0);
    m_pAutoUpdate->m_strProgramDir = GetProgramDirectory();
    // Over once the result is known (or the window closed): the check goes
    // after the event that ended it.
    m_pAutoUpdate->m_onDone = [this] {
        // Resetting the pointer directly would destroy the check while its own callback is still
        // running. The queued call does it from the event loop, after that callback has returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { m_pAutoUpdate.reset(); }, Qt::QueuedConnection);
    };
    if (m_pAutoUpdate->Create(GetMainWindow()))
        m_pAutoUpdate->RunCheck();
    else
        m_pAutoUpdate.reset();
}

void CQuorvelApp::OnAppAbout()
{
    CAboutDlg dialog(GetVersionTitle(), GetMainWindow());
    dialog.m_openWebsite = [this] { OpenUrl(GetWebsiteAddress(IDS_WEBSITE_URL)); };
    RunModalDialog(dialog);
}

// A directory set in m_strProgramDir wins over the module's own. The manifest, the uninstaller and
// both update checks go through here, so they agree on the place.
QString CQuorvelApp::GetProgramDirectory() const
{
    return m_strProgramDir.isEmpty() ? GetModuleDirectory() : m_strProgramDir;
}

// ---- Splash window ----

void CQuorvelApp::ShowSplashText(const QString& text)
{
    // The splash needs its flag set and a visible, windowed run that is no batch. Calls at other
    // times do nothing, so start-up code can report progress without testing first.
    if (!(m_dwAppFlags & AF_SPLASH) || (m_dwAppFlags & AF_HIDDEN) || !m_bWindowed || m_bBatch)
        return;
    // Later calls only change the text; the profile is asked just while no window exists.
    if (m_pSplash) {
        m_pSplash->SetProgressText(text);
        return;
    }
    if (CProfile::GetInt(kSettingsSection, QStringLiteral("SplashScreen"), 1) == 0)
        return;
    m_pSplash = std::make_unique<CSplashDialog>(GetVersionTitle(), text);
    m_pSplash->show();
    // Paints at once, since start-up may be busy for a while before an event loop gets to draw the
    // window.
    m_pSplash->repaint();
}

// Clearing the flag matters as much as closing the window: a later ShowSplashText would otherwise
// open a new splash.
void CQuorvelApp::CloseSplash()
{
    m_pSplash.reset();
    m_dwAppFlags &= ~AF_SPLASH;
}

// ---- Commands ----

void CQuorvelApp::InstallDebugCommands(CCommandTable& commands)
{
    // Execute refuses a command its update handler leaves disabled, so commands that are open at
    // all times share this one. The handlers below capture this, so the application must outlive
    // their use in the table.
    const auto enabled = [](CCmdUI& cmdUI) { cmdUI.Enable(true); };
    commands.SetHandler(ID_AUTOFILL_LOGGING, [this](int) { OnAutofillLogging(); }, enabled);
    // One handler serves both ids and tells them apart by the id passed in. With a hook set it
    // calls the hook and returns; without one, ID_CRASH ends in CrashNow and ID_HANG goes on to
    // the endless loop.
    const auto fault = [](int id) {
        if (FaultHook()) {
            FaultHook()(id);
            return;
        }
        if (id == ID_CRASH)
            CrashNow();
        // Stops answering for good: the window no longer repaints or takes input.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    };
    commands.SetHandler(ID_CRASH, fault, enabled);
    commands.SetHandler(ID_HANG, fault, enabled);
    commands.SetHandler(
        ID_DEBUG_SPLASH,
        [](int) {
            // Turns a nonzero value into 0 and 0 into 1. The check mark reads the same key at each
            // update, so it also follows the "don't show again" choice made in RunDebugSplash.
            const int on = CProfile::GetInt(kDebug, QStringLiteral("DebugSplashScreen"), 0);
            CProfile::WriteInt(kDebug, QStringLiteral("DebugSplashScreen"), on ? 0 : 1);
        },
        [](CCmdUI& cmdUI) {
            cmdUI.Enable(true);
            cmdUI.SetCheck(CProfile::GetInt(kDebug, QStringLiteral("DebugSplashScreen"), 0) ? 1 : 0);
        });
    // The mode is a bit in the application flags that each run of the command flips; this handler
    // writes nothing to the profile.
    commands.SetHandler(
        ID_UPDATE_TEST, [this](int) { m_dwAppFlags ^= AF_UPDATE_TEST; },
        [this](CCmdUI& cmdUI) {
            cmdUI.Enable(true);
            cmdUI.SetCheck((m_dwAppFlags & AF_UPDATE_TEST) ? 1 : 0);
        });
    commands.SetHandler(ID_UNINSTALL, [this](int) { OnUninstall(); }, enabled);
    commands.SetHandler(ID_CHECK_FOR_UPDATES, [this](int) { OnCheckForUpdates(); }, enabled);
    commands.SetHandler(ID_APP_ABOUT, [this](int) { OnAppAbout(); }, enabled);
    // The commentary that holds the caret; with the caret elsewhere on the
    // board, its first commentary that has text.
    const auto commentary = [this]() -> CTextLayout* {
        CQuorvelDoc* doc = GetDocument();
        CPBNGame* game = doc ? doc->m_pCurGame : nullptr;
        if (!game)
            return nullptr;
        // A negative group means the caret is in no commentary. When it is in one, that one is
        // taken even if empty, so the dialog can show a layout without text.
        const int caretGroup = CEditingView::CommentaryGroup(doc->m_selection.m_nSection);
        if (caretGroup >= 0)
            return game->GetCommentaryLayout(caretGroup);
        // Tried in order from 0 to 3: with groups 0 and 1 empty and text in 2 and 3, group 2 is
        // taken. When all four are empty the result is null and the command is disabled.
        for (int group = 0; group < 4; ++group) {
            if (!game->GetCommentaryLayout(group)->m_strText.isEmpty())
                return game->GetCommentaryLayout(group);
        }
        return nullptr;
    };
    commands.SetHandler(
        ID_COMMENTARY_LAYOUT,
        [this, commentary](int) {
            // The layout is looked up again when the command runs rather than kept from the
            // update, so it belongs to the board that is current now.
            if (CTextLayout* layout = commentary()) {
                CCommentaryLayoutDialog dialog(CTextLayoutState::Of(*layout), GetMainWindow());
                RunModalDialog(dialog);
            }
        },
        [commentary](CCmdUI& cmdUI) { cmdUI.Enable(commentary() != nullptr); });
}
