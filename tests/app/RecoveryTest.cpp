// Session recovery without a window: the recovery files in their folder (the
// names that count, claims held by other sessions, empty and live copies,
// the last number), and the copies written on the view's recovery timer,
// which the test fires itself.

#include "AppTestSupport.h"
#include "FixedWriterClock.h"

#include "app/AppDocumentHost.h"
#include "app/RecoveryFiles.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "view/QuorvelView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Another session's claim: the lock file locked through an open file
// description of its own.
class CForeignLock
{
public:
    explicit CForeignLock(const QString& lockPath)
    {
        m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~CForeignLock() { ::close(m_fd); }
    CForeignLock(const CForeignLock&) = delete;
    CForeignLock& operator=(const CForeignLock&) = delete;

private:
    int m_fd = -1;
};

QString FolderIn(const QTemporaryDir& dir)
{
    return dir.path() + QStringLiteral("/state/Orvenna/Quorvel");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t Inode(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(RecoveryFiles, NamesThatCount)
{
    const std::pair<const char*, bool> names[] = {
        {"QVRecov1.pbn", true},     {"QVRecov999.pbn", true},   {"QVRecov.pbn", true},
        {"qvrecov12.PBN", true},    {"QVRecov1a.pbn", false},   {"QVRecov1.pbn.lock", false},
        {"QVRecov1.pbnx", false},   {"XQVRecov1.pbn", false},   {"QVRecov-1.pbn", false},
        {"QVRecov1.pbn.Ab12Cd", false}, {"QVRecov 1.pbn", false},
    };
    for (const auto& [name, counts] : names)
        EXPECT_EQ(CRecoveryFiles::IsRecoveryFileName(QString::fromLatin1(name)), counts) << name;
}

TEST(RecoveryFiles, TheFolderFollowsTheStateHome)
{
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(CRecoveryFiles::DefaultFolder(), QStringLiteral("/somewhere/state/Orvenna/Quorvel"));
    // A relative value is ignored, as the base directory specification says.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(CRecoveryFiles::DefaultFolder(), QDir::homePath() + QStringLiteral("/.local/state/Orvenna/Quorvel"));
    if (old.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", old);
}

TEST(RecoveryFiles, SessionsClaimNumbersAndSeeNoOrphansOfEachOther)
{
    QTemporaryDir dir;
    const QString folder = FolderIn(dir);
    CRecoveryFiles first, second, third;
    for (CRecoveryFiles* files : {&first, &second, &third})
        files->SetFolder(folder);
    EXPECT_EQ(first.Claim(), folder + QStringLiteral("/QVRecov1.pbn"));
    EXPECT_EQ(second.Claim(), folder + QStringLiteral("/QVRecov2.pbn"));
    // Both copies have content, and both sessions still run.
    WriteFile(first.ClaimedFile(), "% PBN 2.1\n");
    WriteFile(second.ClaimedFile(), "% PBN 2.1\n");
    EXPECT_TRUE(third.FindOrphans().isEmpty());
    EXPECT_TRUE(QFile::exists(first.ClaimedFile()));
    // A session ends normally: its lock file goes, its claim too.
    second.ReleaseClaim();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/QVRecov2.pbn.lock")));
    EXPECT_EQ(third.FindOrphans(), QStringList{folder + QStringLiteral("/QVRecov2.pbn")});
    // The search leaves no lock file behind.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/QVRecov2.pbn.lock")));
    // The orphan's number is not taken by the next session.
    EXPECT_EQ(third.Claim(), folder + QStringLiteral("/QVRecov3.pbn"));
}

TEST(RecoveryFiles, ALockHeldElsewhereKeepsTheCopyOutOfTheOffer)
{
    QTemporaryDir dir;
    const QString folder = FolderIn(dir);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString live = folder + QStringLiteral("/QVRecov1.pbn");
    const QString empty = folder + QStringLiteral("/QVRecov5.pbn");
    const QString orphan = folder + QStringLiteral("/qvrecov7.PBN");
    const QString stray = folder + QStringLiteral("/QVRecov8x.pbn");
    WriteFile(live, "% PBN 2.1\n");
    WriteFile(empty, "");
    WriteFile(orphan, "% PBN 2.1\n");
    WriteFile(stray, "% PBN 2.1\n");
    // A link is no copy: it would lead reading and deleting elsewhere.
    ASSERT_TRUE(QFile::link(orphan, folder + QStringLiteral("/QVRecov9.pbn")));

    CRecoveryFiles files;
    files.SetFolder(folder);
    {
        const CForeignLock running(CRecoveryFiles::LockPathOf(live));
        EXPECT_EQ(files.FindOrphans(), QStringList{orphan});
        // An empty copy holds nothing to recover: it is gone.
        EXPECT_FALSE(QFile::exists(empty));
        EXPECT_TRUE(QFile::exists(stray));
        // The claim passes over the running session's number.
        EXPECT_EQ(files.Claim(), folder + QStringLiteral("/QVRecov2.pbn"));
        EXPECT_TRUE(QFileInfo(files.ClaimedFile()).size() == 0);
    }
    // Its session ended without removing its copy: now an orphan.
    EXPECT_EQ(files.FindOrphans(), (QStringList{live, orphan}));
    EXPECT_TRUE(CRecoveryFiles::DeleteOrphan(orphan));
    EXPECT_FALSE(QFile::exists(orphan));
}

TEST(RecoveryFiles, TheLastNumberAndThenNone)
{
    QTemporaryDir dir;
    const QString folder = FolderIn(dir);
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<std::unique_ptr<CForeignLock>> running;
    for (int n = 1; n <= 2; ++n)
        running.push_back(std::make_unique<CForeignLock>(folder + QStringLiteral("/QVRecov%1.pbn.lock").arg(n)));
    CRecoveryFiles last;
    last.SetFolder(folder);
    last.SetLastNumber(3);
    EXPECT_EQ(last.Claim(), folder + QStringLiteral("/QVRecov3.pbn"));
    CRecoveryFiles none;
    none.SetFolder(folder);
    none.SetLastNumber(3);
    EXPECT_TRUE(none.Claim().isEmpty());
    EXPECT_TRUE(none.ClaimedFile().isEmpty());
    // A folder that cannot be made: no claim, no failure.
    CRecoveryFiles blocked;
    WriteFile(dir.filePath(QStringLiteral("file")), "x");
    blocked.SetFolder(dir.filePath(QStringLiteral("file/Quorvel")));
    EXPECT_TRUE(blocked.Claim().isEmpty());
}

// ---- The copies on the recovery timer ----

namespace {

// The view's window, recording its timers; the test fires them.
class CTimerWindow : public CViewWindow
{
public:
    void SetTimer(int id, int milliseconds) override { sets.emplace_back(id, milliseconds); }
    void KillTimer(int id) override { kills.push_back(id); }

    std::vector<std::pair<int, int>> sets;
    std::vector<int> kills;
};

class RecoverySaves : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        app.m_recovery.SetFolder(FolderIn(dir));
        app.m_nRecoverySave = 5000;
    }
    void TearDown() override
    {
        app.ExitInstance();
        CAppTest::TearDown();
    }

    // A claimed session with a document of three boards and the window.
    void Start()
    {
        app.InitRecoveryFile();
        ASSERT_FALSE(app.m_strRecoveryFile.isEmpty());
        ASSERT_TRUE(app.OnFileNew());
        auto timers = std::make_unique<CTimerWindow>();
        window = timers.get();
        app.GetView()->SetWindow(std::move(timers));
    }
    void AddBoards()
    {
        CQuorvelDoc* doc = app.GetDocument();
        doc->DeleteContents();
        ASSERT_EQ(doc->ReadPbn(QStringLiteral("[Board \"1\"]\r\n\r\n[Board \"2\"]\r\n\r\n[Board \"3\"]\r\n"), nullptr, 0), 3);
        doc->SetCurrentBoard(0, SCB_SELECT);
    }
    // The timer's tick, and the copy it hands over on the disk.
    void Fire()
    {
        app.GetView()->OnTimer(CQuorvelView::IDT_RECOVERY_SAVE);
        app.m_recovery.WaitForWrites();
    }
    bool Armed() const { return (app.m_dwAppFlags & AF_RECOVERY_ARMED) != 0; }

    QTemporaryDir dir;
    CAppDocumentHost host{app};
    ScopedDocumentHost hostScope{host};
    CTimerWindow* window = nullptr;
};

} // namespace

TEST_F(RecoverySaves, OneSavePerBurstOfChanges)
{
    Start();
    const QString copy = app.m_strRecoveryFile;
    // The new document is pristine: its forced copy is empty.
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    AddBoards();
    Fire();
    EXPECT_TRUE(ReadFile(copy).contains("%RecoveryState 3,0,0,"));
    window->sets.clear();
    window->kills.clear();
    CQuorvelDoc* doc = app.GetDocument();
    doc->SetModifiedFlag(true);
    doc->SetCurrentBoard(2, SCB_SELECT);
    doc->SetModifiedFlag(true);
    ASSERT_EQ(window->sets.size(), 1u);
    EXPECT_EQ(window->sets[0], std::make_pair(int(CQuorvelView::IDT_RECOVERY_SAVE), 5000));
    EXPECT_TRUE(Armed());
    // Nothing is written before the timer fires.
    EXPECT_TRUE(ReadFile(copy).contains("%RecoveryState 3,0,0,"));

    Fire();
    EXPECT_FALSE(Armed());
    EXPECT_EQ(window->kills, std::vector<int>{CQuorvelView::IDT_RECOVERY_SAVE});
    const QByteArray written = ReadFile(copy);
    EXPECT_TRUE(written.contains("%RecoveryState 3,1,2,")) << written.left(400).toStdString();
    EXPECT_TRUE(written.contains("[Board \"3\"]"));

    // Armed again with nothing changed: the copy is left as it is.
    const ino_t before = Inode(copy);
    app.ScheduleRecoverySave();
    EXPECT_TRUE(Armed());
    Fire();
    EXPECT_FALSE(Armed());
    EXPECT_EQ(Inode(copy), before);
    // Saving the document makes a new copy without the modified mark.
    ASSERT_TRUE(doc->SaveFile(dir.filePath(QStringLiteral("saved.pbn"))));
    app.SaveRecoveryFile(false);
    app.m_recovery.WaitForWrites();
    EXPECT_TRUE(ReadFile(copy).contains("%RecoveryState 3,0,2,"));
}

namespace {

// Holds the writing thread before each write until opened; notes the
// threads that wrote. Opens and goes away with the test however it ends.
class CWriteGate
{
public:
    CWriteGate()
    {
        CRecoveryFiles::SetWriteHook([this] {
            std::unique_lock lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
            m_wake.wait(lock, [this] { return m_bOpen; });
        });
    }
    ~CWriteGate()
    {
        Open();
        CRecoveryFiles::SetWriteHook({});
    }
    void Open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bOpen = true;
        }
        m_wake.notify_all();
    }
    // The writes begun, once there are at least n (or two seconds passed).
    std::vector<std::thread::id> Writes(std::size_t n)
    {
        for (int i = 0; i < 200; ++i) {
            {
                const std::lock_guard lock(m_mutex);
                if (m_threads.size() >= n)
                    return m_threads;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bOpen = false;
    std::vector<std::thread::id> m_threads;
};

} // namespace

// The timer's save takes the document's text and leaves the disk to a thread
// of its own: the tick returns while the write is held, the old copy stays
// whole until the new one replaces it, and of two saves waiting behind a
// write only the newer is written.
TEST_F(RecoverySaves, TheCopyIsWrittenOffTheUserInterfaceThreadNewestFirst)
{
    Start();
    AddBoards();
    Fire();
    const QString copy = app.m_strRecoveryFile;
    const QByteArray first = ReadFile(copy);
    ASSERT_TRUE(first.contains("%RecoveryState 3,0,0,") || first.contains("%RecoveryState 3,1,0,"));

    CWriteGate gate;
    CQuorvelDoc* doc = app.GetDocument();
    doc->SetCurrentBoard(1, SCB_SELECT);
    doc->SetModifiedFlag(true);
    app.GetView()->OnTimer(CQuorvelView::IDT_RECOVERY_SAVE);
    const std::vector<std::thread::id> begun = gate.Writes(1);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_NE(begun[0], std::this_thread::get_id());
    EXPECT_EQ(ReadFile(copy), first);
    EXPECT_TRUE(Armed());

    // Two more saves while the write waits: the first of them is stale.
    doc->SetCurrentBoard(2, SCB_SELECT);
    app.GetView()->OnTimer(CQuorvelView::IDT_RECOVERY_SAVE);
    doc->SetCurrentBoard(0, SCB_SELECT);
    app.GetView()->OnTimer(CQuorvelView::IDT_RECOVERY_SAVE);
    EXPECT_EQ(ReadFile(copy), first);
    gate.Open();
    app.m_recovery.WaitForWrites();
    EXPECT_EQ(gate.Writes(3).size(), 2u);
    const QByteArray last = ReadFile(copy);
    EXPECT_TRUE(last.contains("%RecoveryState 3,1,0,")) << last.left(200).toStdString();
    EXPECT_TRUE(last.contains("[Board \"3\"]"));
    // The copy holds the document as it is: the timer stops.
    EXPECT_FALSE(Armed());
}

// After the first copy a save formats only the boards changed since the one
// before (on this thread); the copy is still, byte for byte, the whole
// document as the writer writes it for recovery.
TEST_F(RecoverySaves, ASaveFormatsOnlyTheBoardsChangedSinceTheLastCopy)
{
    // The copy and the whole write below are made at different times: one
    // time dates both, or a second turning over between them tells them apart.
    const CFixedWriterClock clock;
    Start();
    CQuorvelDoc* doc = app.GetDocument();
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("[Board \"%1\"]\r\n[Event \"%2\"]\r\n{Board %1.}\r\n\r\n")
                    .arg(i)
                    .arg(i % 40 == 1 ? QStringLiteral("##Club") : QString());
    doc->DeleteContents();
    ASSERT_EQ(doc->ReadPbn(text, nullptr, 0), 150);
    doc->SetCurrentBoard(0, SCB_SELECT);
    doc->SetModifiedFlag(true);
    Fire();
    EXPECT_EQ(app.m_recovery.Texts().Formatted(), 150);

    const auto fullWrite = [&] {
        CRecoveryState state;
        doc->GetRecoveryState(state);
        const QString line = state.Format();
        CTextStore store;
        store.SetPurposeFlags(STORE_PURPOSE_RECOVERY);
        doc->WriteDocumentSafe(store, &line);
        return store.GetBuffer();
    };
    const struct {
        const char* what;
        std::function<void()> edit;
        int most;
    } kEdits[] = {
        {"a tag", [&] { doc->GetGame(77)->SetTagValue(TAG_CONTRACT, QStringLiteral("3NT"), true); }, 1},
        {"a commentary", [&] { doc->GetGame(12)->AppendCommentary(TAG_COMMENT, QStringLiteral(" More."), false); }, 1},
        // The 39 boards after it read the "##" value before it, and the one
        // after them gives that value again.
        {"a \"##\" value", [&] { doc->GetGame(40)->SetTagValue(TAG_EVENT, QStringLiteral("Plain"), true); }, 41},
    };
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        edit.edit();
        doc->SetModifiedFlag(true);
        Fire();
        EXPECT_LE(app.m_recovery.Texts().Formatted(), edit.most);
        EXPECT_EQ(ReadFile(app.m_strRecoveryFile), fullWrite());
    }
}

TEST_F(RecoverySaves, NoClaimNoCopies)
{
    app.m_nRecoverySave = 0;
    app.InitRecoveryFile();
    EXPECT_TRUE(app.m_strRecoveryFile.isEmpty());
    ASSERT_TRUE(app.OnFileNew());
    auto timers = std::make_unique<CTimerWindow>();
    window = timers.get();
    app.GetView()->SetWindow(std::move(timers));
    AddBoards();
    app.GetDocument()->SetModifiedFlag(true);
    EXPECT_TRUE(window->sets.empty());
    EXPECT_FALSE(app.SaveRecoveryFile(true));
    EXPECT_FALSE(QDir(FolderIn(dir)).exists());
}

TEST_F(RecoverySaves, SuspendedSavesWaitForTheNextTick)
{
    Start();
    AddBoards();
    app.GetDocument()->SetModifiedFlag(true);
    ASSERT_TRUE(Armed());
    host.SuspendRecoverySave();
    Fire();
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(window->kills.empty());
    EXPECT_EQ(QFileInfo(app.m_strRecoveryFile).size(), 0);
    host.ResumeRecoverySave();
    Fire();
    EXPECT_FALSE(Armed());
    EXPECT_GT(QFileInfo(app.m_strRecoveryFile).size(), 0);
}

TEST_F(RecoverySaves, AFailedWriteIsTriedAgain)
{
    Start();
    AddBoards();
    const QString folder = FolderIn(dir);
    const QString aside = folder + QStringLiteral(".aside");
    // The folder gives way to a file: nothing can be written there (also
    // for a test that runs as root).
    ASSERT_TRUE(QDir().rename(folder, aside));
    WriteFile(folder, "not a folder");
    app.GetDocument()->SetModifiedFlag(true);
    Fire();
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(window->kills.empty());
    // A failed forced save arms the timer too.
    app.m_dwAppFlags &= ~std::uint32_t(AF_RECOVERY_ARMED);
    window->sets.clear();
    EXPECT_FALSE(app.SaveRecoveryFile(true));
    EXPECT_EQ(window->sets.size(), 1u);
    EXPECT_TRUE(Armed());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));
    Fire();
    EXPECT_FALSE(Armed());
    EXPECT_TRUE(ReadFile(app.m_strRecoveryFile).contains("%RecoveryState 3,1,0,"));
}

TEST_F(RecoverySaves, ExitRemovesTheCopyUnlessKept)
{
    Start();
    const QString copy = app.m_strRecoveryFile;
    const QString lock = CRecoveryFiles::LockPathOf(copy);
    EXPECT_TRUE(QFile::exists(lock));
    app.ExitInstance();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(lock));

    // The end of the session keeps its copy, written last, for the next start.
    CQuorvelApp kept;
    kept.m_dwAppFlags = AF_NO_UI;
    kept.m_recovery.SetFolder(FolderIn(dir));
    kept.InitRecoveryFile();
    ASSERT_TRUE(kept.OnFileNew());
    kept.GetDocument()->SetModifiedFlag(true);
    kept.EndSession();
    EXPECT_TRUE(kept.m_dwAppFlags & AF_KEEP_RECOVERY);
    const QString keptCopy = kept.m_strRecoveryFile;
    kept.ExitInstance();
    EXPECT_TRUE(ReadFile(keptCopy).contains("%RecoveryState 3,1,"));
    // It is still claimed until the process ends; then it is an orphan.
    kept.m_recovery.ReleaseClaim();
    CRecoveryFiles next;
    next.SetFolder(FolderIn(dir));
    EXPECT_EQ(next.FindOrphans(), QStringList{keptCopy});
}
