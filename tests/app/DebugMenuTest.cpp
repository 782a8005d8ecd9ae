// The Debug menu's own commands (autofill logging, the diagnostic start-up
// dialog, the update test switch, crash), the uninstall launcher with a stub
// uninstaller, the About box and the splash window.

#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/Help.h"
#include "app/MainFrame.h"
#include "app/dialogs/TextDialog.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/AboutDialogs.h"
#include "app/dialogs/DebugDialogs.h"
#include "app/dialogs/SourceDialog.h"
#include "document/QuorvelDoc.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QEventLoop>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The tests pass these numbers to Execute, Action and RunEndsProgram, so they must equal the ids
// in the command table. A changed id there has to be changed here too, or a test runs another
// command or none.
enum : int {
    ID_AUTOFILL_LOGGING = 32877,
    ID_CRASH = 33013,
    ID_DEBUG_SPLASH = 32918,
    ID_UPDATE_TEST = 33037,
    ID_UNINSTALL = 1292,
    ID_ABOUT = 57664,
};

// Creates the missing parent folders first, since opening a file for writing does not make them,
// and replaces what an existing file held. The result is false when the file cannot be opened or
// fewer bytes are taken than given. The file closes on return, so a program started next can read
// it.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A windowed program on a small file, with its program folder in a
// temporary prefix (bin/, share/quorvel/).
class DebugMenu : public CAppTest
{
protected:
    // Runs before the test body and leaves the program set up but not started. A test can
    // therefore still write settings or add the stub uninstaller before it calls Start(), which is
    // when the arguments and the windowed mode take effect.
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        prefix = dir.filePath(QStringLiteral("prefix"));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        file = dir.filePath(QStringLiteral("deal.pbn"));
        ASSERT_TRUE(WriteFile(file, "% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n"));
        app.SetWindowed(true);
        app.SetArguments({file});
        // Points the program at the temporary prefix, so the uninstall command looks for its
        // manifest and its uninstaller there and not in a real installation on the machine.
        app.m_strProgramDir = prefix + QStringLiteral("/bin");
    }
    void TearDown() override
    {
        // Runs after each test, also after those that did not call Start() or whose start was
        // aborted, so ExitInstance has to cope with a program that has no main window. It comes
        // before the base class takes its own set-up down.
        app.ExitInstance();
        CAppTest::TearDown();
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. When the start
    // fails and there is no main window, the cast gives null, which the callers check before they
    // use the frame.
    CMainFrame* Start()
    {
        EXPECT_TRUE(app.InitInstance());
        return dynamic_cast<CMainFrame*>(app.GetMainWindow());
    }
    // Runs a command inside an event loop of its own; true when the command
    // asked the program to end.
    bool RunEndsProgram(CMainFrame& frame, int id)
    {
        // The command is queued with a zero timer, so it runs once loop.exec() is under way. A
        // request to end the program, made by the command, then ends this loop with code 0; had it
        // come before the loop began, there would be nothing running for it to end.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            frame.Commands().Execute(id, ECommandSource::Menu);
            // Starts after Execute has returned, so time spent in the command does not count. The
            // half second leaves room for a request to end that arrives a little later, and 99
            // marks the case where none came.
            QTimer::singleShot(500, &loop, [&] { loop.exit(99); });
        });
        const bool ended = loop.exec() == 0;
        if (ended) {
            // The request to end stays with the application until a main
            // loop has run and ended: the tests that follow need their loops.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            // Returns almost at once, because the zero timer queued just before ends it. Without
            // that timer this call would wait for ever and the test would hang.
            QCoreApplication::exec();
        }
        return ended;
    }
    // The stub writes its argument count into the marker file. That the file exists shows the
    // uninstaller ran, and its content shows how it was called: "0" means without arguments.
    void MakeStubUninstaller()
    {
        marker = dir.filePath(QStringLiteral("uninstaller-ran"));
        const QString stub = prefix + QStringLiteral("/bin/qvuninstall");
        ASSERT_TRUE(WriteFile(stub, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n"));
        // WriteFile leaves a plain file without the right to execute, and the system would refuse
        // to start it as a program.
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without a manifest the uninstall command stops with a message before it asks anything,
        // as UninstallWithoutAManifestSaysSo shows, and the stub would not be reached.
        ASSERT_TRUE(WriteFile(prefix + QStringLiteral("/share/quorvel/install_manifest.txt"),
                              (prefix + QStringLiteral("/bin/quorvel\n")).toUtf8()));
    }

    QTemporaryDir dir;
    QString prefix;
    QString file;
    QString marker;
};

} // namespace

TEST_F(DebugMenu, AutofillLogIsOnAsChosenElseWhileItsFileExists)
{
    const QString log = dir.filePath(QStringLiteral("autofill.txt"));
    CProfile::WriteString(QStringLiteral("Debug"), QStringLiteral("AutofillLogPath"), log);
    // A stored choice wins over the file: 0 with the file present is off, and 1 with no file is
    // on. With nothing stored, the file decides: absent is off, present is on. The path comes back
    // in all four cases, also when logging is off.
    const struct {
        int enable;     // -1: never chosen
        bool exists;
        bool on;
    } cases[] = {{-1, false, false}, {-1, true, true}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enable << " " << c.exists);
        if (c.enable < 0)
            CProfile::DeleteValue(QStringLiteral("Debug"), QStringLiteral("AutofillLogEnable"));
        else
            CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("AutofillLogEnable"), c.enable);
        // The rounds share one path, so a file made for an earlier case must go first. The last
        // case, {1, false, true}, would otherwise find the file of the third and prove nothing
        // about a missing log.
        QFile::remove(log);
        if (c.exists) {
            ASSERT_TRUE(WriteFile(log, "x"));
        }
        QString path;
        EXPECT_EQ(app.EnableAutofillLog(path), c.on);
        EXPECT_EQ(path, log);
    }
    // Unset, the log lies in the Documents folder.
    QFile::remove(CProfile::GetFilePath());
    QString path;
    app.EnableAutofillLog(path);
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                        + QStringLiteral("/QVAutofillLog.txt"));
}

TEST_F(DebugMenu, AutofillLoggingDialogShowsTheLogAndStoresTheChoice)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(WriteFile(log, QByteArray()));
    QStringList shownTexts;
    // The hook is entered again from within itself. The outer call works the autofill dialog; its
    // second click on button 1081 opens a text viewer, which comes back here, is recorded by the
    // first branch and closes. The viewer test must come first, as the cast further down accepts
    // the autofill dialog and nothing else.
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* viewer = dynamic_cast<CTextDialog*>(&dialog)) {
            EXPECT_TRUE(viewer->m_bFixedPitch);
            shownTexts.append(viewer->m_strText);
            return int(QDialog::Accepted);
        }
        // A cast to a reference throws when the dialog is of another type, so an unexpected dialog
        // fails the test here instead of being used wrongly.
        auto& autofill = dynamic_cast<CAutofillDialog&>(dialog);
        EXPECT_FALSE(autofill.EnableBox().isChecked());
        autofill.PathEdit().setText(log);
        auto* view = autofill.findChild<QPushButton*>(QStringLiteral("1081"));
        // Empty, then one byte per character.
        view->click();
        // Written between the two clicks, so the second shows that the button reads the file anew.
        // Byte E9 must come out as the character U+00E9; read as UTF-8 these bytes would be
        // malformed and the text would differ. The escape ends before the t, which is not a hex
        // digit.
        EXPECT_TRUE(WriteFile(log, "Deal 1: \xE9t\xE9\r\n"));
        view->click();
        autofill.EnableBox().setChecked(true);
        autofill.findChild<QPushButton*>(QStringLiteral("1"))->click();
        // The hook stands in for the dialog's own loop, so it must hand back the result that the
        // click on button 1 has just set. The settings checked at the end depend on the dialog
        // being accepted.
        return autofill.result();
    });
    // Messages from the start-up may already be in the sink. Counting them first lets the check
    // below look at those of this command alone.
    const std::size_t before = sink.MessageTexts().size();
    ASSERT_TRUE(frame->Commands().Execute(ID_AUTOFILL_LOGGING, ECommandSource::Menu));
    EXPECT_EQ(sink.MessageTexts().mid(qsizetype(before)), QStringList{QStringLiteral("The log file is empty.")});
    EXPECT_EQ(shownTexts, QStringList{QStringLiteral("Deal 1: \u00E9t\u00E9\r\n")});
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Debug"), QStringLiteral("AutofillLogPath"), QString()), log);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("AutofillLogEnable"), -1), 1);
}

// The Debug menu names the source windows itself, beside the View menu's
// items; each of its items opens its window.
TEST_F(DebugMenu, ItsOwnSourceItemsOpenTheSourceWindows)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QMenu* debug = nullptr;
    for (QMenu* menu : frame->Commands().Menus()) {
        if (menu->title() == QStringLiteral("&Debug"))
            debug = menu;
    }
    ASSERT_NE(debug, nullptr);
    // Sends the signal a menu gives when the user opens it, so that whatever is done on opening
    // has happened before the item texts are read.
    emit debug->aboutToShow();
    const QStringList texts = [&] {
        QStringList all;
        for (const QAction* action : debug->actions())
            all.append(action->text());
        return all;
    }();
    // Between Rich Edit and View Stats.
    const qsizetype richEdit = texts.indexOf(QStringLiteral("Rich Edit..."));
    // A missing item gives -1, and the next check would then compare the first three items of the
    // menu. Stopping here makes the failure say what is really absent.
    ASSERT_GE(richEdit, 0);
    EXPECT_EQ(texts.mid(richEdit + 1, 3),
              QStringList({QStringLiteral("&View Source"), QStringLiteral("View &New PBN"), QStringLiteral("View Stats")}));
    struct Case {
        const char* text;
        int mode;
    };
    const Case cases[] = {{"&View Source", CSourceDialog::MODE_SOURCE}, {"View &New PBN", CSourceDialog::MODE_NEW_PBN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts were taken from the actions one by one, so a position in one list holds for
        // the other. A text that is not found gives -1, for which value() returns null, and the
        // next line catches that.
        QAction* item = debug->actions().value(texts.indexOf(QString::fromLatin1(c.text)));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        // The item carries its command id as data, yet is an action of its own. Comparing it with
        // the table's action for that id proves that the Debug menu did not just reuse it.
        EXPECT_NE(item, frame->Commands().Action(item->data().toInt()));
        item->trigger();
        CSourceDialog* window = SourceWindows::Window(c.mode);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(DebugMenu, SwitchesShowTheirCheckMarks)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CCommandTable& commands = frame->Commands();
    // The check mark is brought up to date by UpdateAction, so that call must come before the
    // reading. A disabled command also counts as not checked, and the Execute assertions show that
    // the commands can really be run.
    const auto checked = [&](int id) {
        commands.UpdateAction(id);
        return commands.Action(id)->isEnabled() && commands.Action(id)->isChecked();
    };
    EXPECT_FALSE(checked(ID_DEBUG_SPLASH));
    ASSERT_TRUE(commands.Execute(ID_DEBUG_SPLASH, ECommandSource::Menu));
    EXPECT_TRUE(checked(ID_DEBUG_SPLASH));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 0), 1);
    ASSERT_TRUE(commands.Execute(ID_DEBUG_SPLASH, ECommandSource::Menu));
    EXPECT_FALSE(checked(ID_DEBUG_SPLASH));
    // The default handed to GetInt is the opposite of the value expected, here 1 against 0 and
    // further up 0 against 1. A setting that was not written at all therefore fails the check too.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 1), 0);

    EXPECT_FALSE(checked(ID_UPDATE_TEST));
    ASSERT_TRUE(commands.Execute(ID_UPDATE_TEST, ECommandSource::Menu));
    EXPECT_TRUE(checked(ID_UPDATE_TEST));
    EXPECT_TRUE(app.m_dwAppFlags & AF_UPDATE_TEST);
}

TEST(DebugMenuDeath, CrashQuorvelCrashes)
{
    // The threadsafe style starts the test program afresh for the child process instead of going
    // on from a bare fork, which suits a process that may have threads. The crash happens in the
    // child, and the empty pattern accepts whatever it prints.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CQuorvelApp::CrashNow(), "");
}

TEST_F(DebugMenu, TheDiagnosticStartUpDialog)
{
    CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 1);
    {
        // Abort ends the start with exit code 0 before anything is read.
        int shown = 0;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto& splash = dynamic_cast<CDebugSplashDialog&>(dialog);
            ++shown;
            EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("1152"))->text(),
                      QStringLiteral("Quorvel Version 6.0 is starting up"));
            const QString info = splash.findChild<QPlainTextEdit*>(QStringLiteral("1145"))->toPlainText();
            EXPECT_TRUE(info.contains(file));
            EXPECT_TRUE(info.contains(QStringLiteral("\nEnvironment strings:\n")));
            EXPECT_TRUE(info.contains(QStringLiteral("HOME=")));
            // Debug needs a terminal and gdb, and no debugger attached yet.
            const bool canDebug = !CQuorvelApp::GetDebuggerCommand().isEmpty() && !CQuorvelApp::IsDebuggerAttached();
            EXPECT_EQ(splash.DebugButton().isEnabled(), canDebug);
            // The default button follows from the same condition: where debugging is possible
            // Continue is not the default, and where it is not, Enter continues the start.
            EXPECT_EQ(splash.ContinueButton().isDefault(), !canDebug);
            // Button 1 is the one that aborts here: its click sets the result that makes
            // InitInstance return false below, with no main window made.
            splash.findChild<QPushButton*>(QStringLiteral("1"))->click();
            return splash.result();
        });
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(app.m_nExitCode, 0);
        EXPECT_EQ(app.GetMainWindow(), nullptr);
        // An abort leaves the setting on. The second half of the test relies on this, since its
        // start must show the dialog once more on the same application object.
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 0), 1);
    }
    {
        // Continue with "Do not show this message again": the start goes on,
        // and the next one shows nothing.
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto& splash = dynamic_cast<CDebugSplashDialog&>(dialog);
            splash.findChild<QCheckBox*>(QStringLiteral("1117"))->setChecked(true);
            splash.ContinueButton().click();
            return splash.result();
        });
        EXPECT_NE(Start(), nullptr);
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 1), 0);
    }
}

TEST(DebugMenuDebugger, TheDebuggerNeedsATerminalAndGdb)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // The search path now holds one empty folder, so a terminal or gdb installed on the machine
    // cannot be found and the result depends on the files made below alone.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // Makes a small script that can be found as a program. The test compares the command line and
    // does not run it, so the script needs no content beyond its first line, but it does need the
    // right to execute.
    const auto tool = [&](const char* name) {
        const QString file = bin.filePath(QLatin1String(name));
        WriteFile(file, "#!/bin/sh\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ExeOwner);
        return file;
    };
    const QString terminal = tool("x-terminal-emulator");
    EXPECT_EQ(CQuorvelApp::GetDebuggerCommand(), QStringList());
    const QString gdb = tool("gdb");
    // With both tools present the command opens the terminal, which runs gdb attached to this very
    // process by its id. With the terminal alone, as checked before, the list is empty.
    EXPECT_EQ(CQuorvelApp::GetDebuggerCommand(),
              (QStringList{terminal, "-e", gdb, "-p", QString::number(::getpid())}));
    // The checks above are EXPECT and not ASSERT, so this line is reached even when one of them
    // fails, and later tests get the real search path back.
    qputenv("PATH", path);
    EXPECT_FALSE(CQuorvelApp::IsDebuggerAttached());
}

TEST_F(DebugMenu, UninstallWithoutAManifestSaysSo)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int dialogs = 0;
    const ScopedDialogHook hook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    const std::size_t before = sink.MessageTexts().size();
    EXPECT_FALSE(RunEndsProgram(*frame, ID_UNINSTALL));
    const QStringList messages = sink.MessageTexts().mid(qsizetype(before));
    ASSERT_EQ(messages.size(), 1);
    // The log marks the message's continuation lines with "| ".
    EXPECT_EQ(QString(messages[0]).remove(QLatin1Char('\r')),
              QStringLiteral("No such file or directory\n| According to the install manifest,\n"
                             "| Quorvel is not currently installed."));
    // The hook would have accepted a dialog, so zero shows that the missing manifest is found
    // before the user is asked to confirm.
    EXPECT_EQ(dialogs, 0);
}

TEST_F(DebugMenu, UninstallAsksThenHandsOverToTheUninstaller)
{
    MakeStubUninstaller();
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Gives the program unsaved changes, without which the save question in the second run would
    // have no reason to appear.
    app.GetDocument()->SetModifiedFlag(true);
    // The hook holds this by reference, so each of the three runs below can set its own answer to
    // the confirmation while the hook stays in place.
    int answer = QDialog::Rejected;
    QStringList asked;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        asked.append(dialog.objectName());
        if (auto* confirm = dynamic_cast<CUninstallDialog*>(&dialog)) {
            // Cancel is the default: Enter never removes the program.
            EXPECT_TRUE(confirm->findChild<QPushButton*>(QStringLiteral("2"))->isDefault());
            return answer;
        }
        return int(QMessageBox::Cancel);
    });
    // Cancel changes nothing.
    EXPECT_FALSE(RunEndsProgram(*frame, ID_UNINSTALL));
    EXPECT_EQ(asked, QStringList{QStringLiteral("237")});
    EXPECT_FALSE(app.m_dwAppFlags & AF_KEEP_RECOVERY);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // With recovery off the changes are saved or not first: the save
    // question's Cancel keeps the program.
    asked.clear();
    answer = QDialog::Accepted;
    app.m_nRecoverySave = 0;
    EXPECT_FALSE(RunEndsProgram(*frame, ID_UNINSTALL));
    // The two are the confirmation, now accepted, and then the save question, which the hook's
    // last line cancels. In the first run the list held the confirmation alone, since a refusal
    // ends the matter there.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // With recovery on, the changes go into the recovery copy, which the exit
    // keeps; the uninstaller starts without arguments and the program ends.
    asked.clear();
    app.m_nRecoverySave = 5000;
    EXPECT_TRUE(RunEndsProgram(*frame, ID_UNINSTALL));
    EXPECT_EQ(asked, QStringList{QStringLiteral("237")});
    EXPECT_TRUE(app.m_dwAppFlags & AF_KEEP_RECOVERY);
    EXPECT_EQ(app.m_nExitCode, 0);
    // The uninstaller is a process of its own and may still be starting when the program's loop
    // has ended, so the marker is waited for, up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), "0");
}

TEST_F(DebugMenu, UninstallerThatCannotStartIsReported)
{
    MakeStubUninstaller();
    // The manifest stays and the script goes, so the command passes the manifest check and the
    // confirmation and fails at the very last step, the launch.
    QFile::remove(prefix + QStringLiteral("/bin/qvuninstall"));
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const ScopedDialogHook hook([](QDialog&) { return int(QDialog::Accepted); });
    const std::size_t before = sink.MessageTexts().size();
    EXPECT_FALSE(RunEndsProgram(*frame, ID_UNINSTALL));
    const QStringList messages = sink.MessageTexts().mid(qsizetype(before));
    ASSERT_EQ(messages.size(), 1);
    // The message begins with the full path of the uninstaller and a colon. RunEndsProgram was
    // false as well: a launch that fails must not end the program.
    EXPECT_TRUE(messages[0].startsWith(prefix + QStringLiteral("/bin/qvuninstall: "))) << messages[0].toStdString();
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(DebugMenu, AboutShowsTheVersionAndCredits)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    QList<QUrl> pages;
    // Returning true tells the caller that the page has been dealt with, so no browser opens while
    // the address is still recorded.
    const ScopedHelpUrlHook urls([&](const QUrl& url) {
        pages.append(url);
        return true;
    });
    int website = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& about = dynamic_cast<CAboutDlg&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quorvel"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("1151"))->text(), QStringLiteral("Quorvel Version 6.0"));
        EXPECT_TRUE(bool(about.m_openWebsite));
        // The link's action is a replaceable function. It is checked to be set first, then
        // exchanged for a counter, so that activating the label can be observed without opening
        // the site.
        about.m_openWebsite = [&] { ++website; };
        emit about.findChild<QLabel*>(QStringLiteral("1251"))->linkActivated(QStringLiteral("#"));
        about.findChild<QPushButton*>(QStringLiteral("1094"))->click();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->Commands().Execute(ID_ABOUT, ECommandSource::Menu));
    EXPECT_EQ(website, 1);
    // The credits page (beside the program; this test program has none, so
    // its URL falls back to the index).
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(HelpPageName(CAboutDlg::kCreditsHelpContext), QStringLiteral("credits.html"));
    EXPECT_EQ(GetWebsiteAddress(IDS_WEBSITE_URL), GetWebsiteRoot());
}

TEST_F(DebugMenu, SplashWindowFollowsStartUpAndTheSetting)
{
    for (const int setting : {1, 0}) {
        SCOPED_TRACE(setting);
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("SplashScreen"), setting);
        // CloseSplash clears this flag at the end of a round, so the second round has to set it
        // again. Otherwise the missing window for setting 0 would be due to the flag and not to
        // the setting.
        app.m_dwAppFlags |= AF_SPLASH;
        app.ShowSplashText(QStringLiteral("Loading printer driver..."));
        // The second text goes to the window made for the first, whose progress line must then
        // show this later text.
        app.ShowSplashText(QStringLiteral("Loading spelling-check wordlists..."));
        CSplashDialog* splash = app.GetSplash();
        ASSERT_EQ(splash != nullptr, setting == 1);
        if (splash) {
            EXPECT_TRUE(splash->isVisible());
            EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(splash->VersionText(), QStringLiteral("Quorvel Version 6.0"));
            EXPECT_EQ(splash->ProgressText(), QStringLiteral("Loading spelling-check wordlists..."));
        }
        app.CloseSplash();
        EXPECT_EQ(app.GetSplash(), nullptr);
        EXPECT_FALSE(app.m_dwAppFlags & AF_SPLASH);
        // Once closed, no text brings it back.
        app.ShowSplashText(QStringLiteral("again"));
        EXPECT_EQ(app.GetSplash(), nullptr);
    }
    // A start closes its splash window when it ends.
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("SplashScreen"), 1);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(app.GetSplash(), nullptr);
}
