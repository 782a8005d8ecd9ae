// Session recovery as the user meets it: a session that ends abnormally
// leaves its copy, and the next start offers it and puts the document back
// where the user was. The first session is the built program (killed, or
// ended as the desktop ends it) or, where the test must steer the user's
// place, a session in this process that stops without cleaning up; the
// next start is a windowed start in this process, its offer answered
// through the dialog runner's hook.

#include "AppTestSupport.h"

#include "../dialogs/ExpectDialogs.h"
#include "app/RecoveryFiles.h"
#include "app/ViewWidget.h"
#include "app/dialogs/RecoveryDialog.h"
#include "document/QuorvelDoc.h"
#include "document/RecoveryState.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEvent>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

// Clicks Recover on the first row.
void RecoverFirst(CRecoveryDialog& dialog)
{
    ASSERT_GE(dialog.RowCount(), 1);
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
}

class RecoveryStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile::remove(CProfile::GetFilePath());
        // No question about the file type gets in the way of the start.
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("RegPrep"), 1);
        file = dir.filePath(QStringLiteral("trophy.pbn"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        folder = dir.path() + QStringLiteral("/home/.local/state/Orvenna/Quorvel");
    }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }

    // A windowed start of this process with the recovery folder of the test.
    void Configure(CQuorvelApp& app, const QStringList& args)
    {
        app.m_dwAppFlags = 0;
        app.SetWindowed(true);
        app.SetArguments(args);
        app.m_recovery.SetFolder(folder);
    }

    // The built program, offscreen, with the home of the test.
    void StartProgram(QProcess& process, const QStringList& args)
    {
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/.config/Orvenna"));
        QFile conf(home + QStringLiteral("/.config/Orvenna/Quorvel.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Settings]\nRegPrep=1\n");
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.remove(QStringLiteral("XDG_STATE_HOME"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A user's session on a screen that the offscreen platform stands for.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":quorvel-test"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(QV_QUORVEL_PATH), args);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The program's copy once it holds the document.
    QString WaitForCopy(QProcess& process)
    {
        const QString copy = folder + QStringLiteral("/QVRecov1.pbn");
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            if (QFileInfo(copy).size() > 0)
                return copy;
            process.waitForFinished(50);
        }
        ADD_FAILURE() << "no copy written; stderr: " << process.readAllStandardError().toStdString();
        return QString();
    }

    QTemporaryDir dir;
    QString file;
    QString folder;
};

} // namespace

TEST_F(RecoveryStart, AKilledSessionIsOfferedAndItsDocumentComesBack)
{
    QProcess program;
    StartProgram(program, {file});
    const QString copy = WaitForCopy(program);
    ASSERT_FALSE(copy.isEmpty());
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    // The document on disk changes after the crash: what comes back is the copy.
    int boards = 0;
    {
        CQuorvelDoc original;
        ASSERT_TRUE(original.OnOpenDocument(file));
        boards = original.GetGameCount();
    }
    ASSERT_TRUE(QFile::remove(file));

    CRecordingEventSink sink;
    CQuorvelApp app;
    Configure(app, {});
    CExpectDialogs dialogs;
    dialogs.Expect<CRecoveryDialog>(
        [](CRecoveryDialog& dialog) {
            ASSERT_EQ(dialog.RowCount(), 1);
            EXPECT_EQ(dialog.List().topLevelItem(0)->text(0), QStringLiteral("trophy.pbn"));
            RecoverFirst(dialog);
        },
        CRecoveryDialog::RESULT_RECOVER);
    ASSERT_TRUE(app.InitInstance());
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), file);
    EXPECT_EQ(doc->GetGameCount(), boards);
    EXPECT_EQ(doc->m_nCurGame, 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(app.GetMainWindow()->windowTitle(), QStringLiteral("trophy.pbn - Quorvel"));
    // This session's copy holds the document now; the orphan is gone.
    EXPECT_NE(app.m_strRecoveryFile, copy);
    EXPECT_FALSE(QFile::exists(copy));
    CRecoveryState state;
    ASSERT_TRUE(ReadRecoveryStateFromFile(app.m_strRecoveryFile, state));
    EXPECT_EQ(state.m_strPath, file);
    app.ExitInstance();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(RecoveryStart, TheEndOfTheSessionKeepsTheCopy)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        QProcess program;
        StartProgram(program, {file});
        const QString copy = WaitForCopy(program);
        ASSERT_FALSE(copy.isEmpty());
        ::kill(pid_t(program.processId()), sig);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // Kept, with the document, and offered at the next start.
        CRecoveryState state;
        ASSERT_TRUE(ReadRecoveryStateFromFile(copy, state));
        EXPECT_EQ(state.m_strPath, file);
        CRecoveryFiles next;
        next.SetFolder(folder);
        EXPECT_EQ(next.FindOrphans(), QStringList{copy});
        QFile::remove(copy);
    }
}

TEST_F(RecoveryStart, TheBoardSelectionAndModifiedMarkComeBack)
{
    CRecordingEventSink sink;
    QString copy;
    CTextSelection selection;
    selection.m_nSection = 8;
    selection.m_nAnchor = 0;
    selection.m_nCaret = 0;
    {
        CQuorvelApp first;
        Configure(first, {file});
        ASSERT_TRUE(first.InitInstance());
        CQuorvelDoc* doc = first.GetDocument();
        ASSERT_GT(doc->GetGameCount(), 3);
        doc->SetCurrentBoard(3, SCB_SELECT, 0, &selection);
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(first.SaveRecoveryFile(false));
        copy = first.m_strRecoveryFile;
        // The session stops without its normal end: its claim goes as the
        // process would lose it, and its copy stays.
        first.m_dwAppFlags |= AF_KEEP_RECOVERY;
        first.m_recovery.ReleaseClaim();
        first.ExitInstance();
    }
    ASSERT_TRUE(QFileInfo(copy).size() > 0);

    CQuorvelApp app;
    Configure(app, {});
    CExpectDialogs dialogs;
    dialogs.Expect<CRecoveryDialog>(&RecoverFirst, CRecoveryDialog::RESULT_RECOVER);
    ASSERT_TRUE(app.InitInstance());
    CQuorvelDoc* doc = app.GetDocument();
    EXPECT_EQ(doc->GetPathName(), file);
    EXPECT_EQ(doc->m_nCurGame, 3);
    EXPECT_EQ(doc->m_selection.m_nSection, 8);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app.GetMainWindow()->windowTitle(), QStringLiteral("trophy.pbn - Quorvel"));
    app.ExitInstance();
}

TEST_F(RecoveryStart, ClosingTheOfferEndsTheStart)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile orphan(folder + QStringLiteral("/QVRecov4.pbn"));
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.write("% PBN 2.1\r\n%RecoveryState 3,0,0,8,0,0,-1,-1,0,0,0x0,\"\"\r\n[Board \"1\"]\r\n");
    orphan.close();
    CRecordingEventSink sink;
    CQuorvelApp app;
    Configure(app, {file});
    CExpectDialogs dialogs;
    dialogs.Expect<CRecoveryDialog>([](CRecoveryDialog& dialog) { dialog.reject(); }, QDialog::Rejected);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_nExitCode, 0);
    EXPECT_TRUE(orphan.exists());
    app.ExitInstance();
}

namespace {

// Notes, at the first paint of a widget, what the start had done by then.
class CFirstPaintProbe : public QObject
{
public:
    explicit CFirstPaintProbe(std::function<bool()> done) : m_done(std::move(done)) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_bPainted) {
            m_bPainted = true;
            m_bDoneAtPaint = m_done();
        }
        return false;
    }
    std::function<bool()> m_done;
    bool m_bPainted = false;
    bool m_bDoneAtPaint = false;
};

} // namespace

// What the first page does not need waits until the view has painted it,
// and is then done without being asked: the recovery copy of the document
// the start opened, and the fixed-pitch face.
TEST_F(RecoveryStart, WorkTheFirstPageDoesNotNeedIsDoneOnceItIsShown)
{
    struct SDeferred {
        const char* name;
        std::function<bool(CQuorvelApp&)> done;
    };
    const std::vector<SDeferred> deferred = {
        {"recovery copy",
         [this](CQuorvelApp& app) {
             CRecoveryState state;
             return QFileInfo(app.m_strRecoveryFile).size() > 0
                    && ReadRecoveryStateFromFile(app.m_strRecoveryFile, state) && state.m_strPath == file;
         }},
        {"fixed-pitch face", [](CQuorvelApp& app) { return (app.m_dwAppFlags & AF_MONOSPACE_CHOSEN) != 0; }},
    };
    for (const SDeferred& step : deferred) {
        SCOPED_TRACE(step.name);
        CRecordingEventSink sink;
        CQuorvelApp app;
        Configure(app, {file});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_FALSE(app.m_strRecoveryFile.isEmpty());
        EXPECT_FALSE(step.done(app)) << "done before the page was shown";
        CFirstPaintProbe probe([&] { return step.done(app); });
        app.GetViewWidget()->viewport()->installEventFilter(&probe);
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !(probe.m_bPainted && step.done(app))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            app.m_recovery.WaitForWrites();
        }
        EXPECT_TRUE(probe.m_bPainted);
        EXPECT_FALSE(probe.m_bDoneAtPaint) << "the first paint waited for it";
        EXPECT_TRUE(step.done(app));
        app.GetViewWidget()->viewport()->removeEventFilter(&probe);
        app.ExitInstance();
    }
}

// A document opened once the start is over has its copy at once.
TEST_F(RecoveryStart, ADocumentOpenedLaterHasItsCopyAtOnce)
{
    CRecordingEventSink sink;
    CQuorvelApp app;
    Configure(app, {});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.OpenDocumentFile(file));
    app.m_recovery.WaitForWrites();
    CRecoveryState state;
    ASSERT_TRUE(ReadRecoveryStateFromFile(app.m_strRecoveryFile, state));
    EXPECT_EQ(state.m_strPath, file);
    app.ExitInstance();
}
