// The uninstaller: what the manifest may remove (files and links below the
// prefix, nothing else), which folders go with them, how running copies of
// the program are found and waited for, and the program's result without a
// display.

#include "TestSupport.h"
#include "TestProcess.h"

#include "uninstaller/Uninstaller.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A prefix as an install leaves it, with a manifest that lists its files.
class UninstallPrefix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prefix = dir.filePath(QStringLiteral("prefix"));
        outside = dir.filePath(QStringLiteral("outside.txt"));
        ASSERT_TRUE(WriteFile(outside, "keep me"));
        for (const char* name : {"bin/quorvel", "bin/qvuninstall", "libexec/quorvel/qvmdbread",
                                 "share/quorvel/help/index.html", "share/applications/quorvel.desktop",
                                 "share/mime/packages/quorvel.xml"}) {
            listed.append(Path(name));
            ASSERT_TRUE(WriteFile(Path(name)));
        }
        // Another program's files in the shared folders stay.
        ASSERT_TRUE(WriteFile(Path("share/applications/other.desktop")));
        // An installed link: the link goes, what it points to stays.
        QDir().mkpath(Path("share/icons"));
        ASSERT_TRUE(QFile::link(outside, Path("share/icons/quorvel.svg")));
        listed.append(Path("share/icons/quorvel.svg"));
        listed.append(Path(kManifestRelativePath));
        WriteManifest(listed);
    }

    QString Path(const char* relative) const { return prefix + QLatin1Char('/') + QLatin1String(relative); }
    void WriteManifest(const QStringList& entries)
    {
        ASSERT_TRUE(WriteFile(Path(kManifestRelativePath), entries.join(QLatin1Char('\n')).toUtf8() + '\n'));
    }
    // An uninstaller that records its messages and tools and waits briefly.
    std::unique_ptr<CUninstaller> Make()
    {
        auto uninstaller = std::make_unique<CUninstaller>(prefix);
        // Copies of the program that other tests run and end on this machine
        // are not this test's: only a test that starts copies looks at the
        // machine's processes.
        uninstaller->m_procRoot = realProcesses ? QStringLiteral("/proc") : noProcesses.path();
        uninstaller->tell = [this](const QString& text) { told.append(text); };
        uninstaller->ask = [this](const QString& text) {
            asked.append(text);
            return answers.empty() ? int(UNINSTALL_CANCEL) : answers[std::min(asked.size(), qsizetype(answers.size())) - 1];
        };
        uninstaller->runTool = [this](const QString& program, const QStringList& args) {
            tools.append(QFileInfo(program).fileName() + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
        };
        return uninstaller;
    }
    // A copy of a program that stays running (sleep) under the given name.
    std::unique_ptr<QProcess> StartCopy(const QString& path, const QString& seconds = QStringLiteral("30"))
    {
        if (!QFileInfo::exists(path) || QFileInfo(path).size() < 2) {
            QFile::remove(path);
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        realProcesses = true;
        auto process = std::make_unique<QProcess>();
        process->start(path, {seconds});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    QTemporaryDir dir;
    QTemporaryDir noProcesses;
    bool realProcesses = false;
    QString prefix;
    QString outside;
    QStringList listed;
    QStringList told;
    QStringList asked;
    QStringList tools;
    std::vector<int> answers;
};

} // namespace

TEST(UninstallTexts, ErrorTextsAndExitStatus)
{
    const struct {
        long long code;
        const char* text;
    } texts[] = {
        {0, "Success"},
        {ENOENT, "No such file or directory"},
        {EISDIR, "Is a directory"},
        {5000, "Error number 5000"},
        {0x12345678, "Error number 0x12345678"},
        {0x8007ABCD, "Error number 0x8007ABCD"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(GetErrorText(t.code), QLatin1String(t.text)) << t.code;
    // A status keeps eight bits: 256 would read as success.
    const int statuses[][2] = {{0, 0}, {2, 2}, {255, 255}, {256, 1}, {1602, 1}, {-3, 1}};
    for (const auto& s : statuses)
        EXPECT_EQ(ExitStatusOf(s[0]), s[1]) << s[0];
    EXPECT_TRUE(RunningInstancesQuestion(1).startsWith(QStringLiteral("1 instance of Quorvel is active.\r\n")));
    EXPECT_TRUE(RunningInstancesQuestion(2).startsWith(QStringLiteral("2 instances of Quorvel are active.\r\n")));
    EXPECT_TRUE(RunningInstancesQuestion(2).endsWith(
        QStringLiteral("(A restart will likely be required to complete the uninstall).")));
}

TEST_F(UninstallPrefix, RemovesTheListedFilesAndOurEmptiedFolders)
{
    auto uninstaller = Make();
    EXPECT_EQ(uninstaller->Run(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("Uninstall completion code 0: Success\r\n"));
    EXPECT_TRUE(asked.isEmpty());
    for (const QString& path : listed)
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    // What the link pointed to and other programs' files stay; our folders go,
    // the shared ones stay.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(Path("share/applications/other.desktop")));
    EXPECT_FALSE(QFileInfo::exists(Path("share/quorvel")));
    EXPECT_FALSE(QFileInfo::exists(Path("libexec/quorvel")));
    EXPECT_TRUE(QFileInfo(Path("libexec")).isDir());
    EXPECT_TRUE(QFileInfo(Path("share/mime/packages")).isDir());
    // The desktop's caches are refreshed where their tools exist.
    QStringList expected;
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        expected.append(QStringLiteral("update-mime-database ") + Path("share/mime"));
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
        expected.append(QStringLiteral("update-desktop-database ") + Path("share/applications"));
    EXPECT_EQ(tools, expected);
}

// The icon theme's cache lists the icons that were installed: where the
// install made one, it is rebuilt without them; where there is none, none
// is made.
TEST_F(UninstallPrefix, RefreshesTheIconThemeCacheItTouched)
{
    const QString hicolor = Path("share/icons/hicolor");
    const QString icon = Path("share/icons/hicolor/scalable/apps/quorvel.svg");
    ASSERT_TRUE(WriteFile(icon));
    listed.insert(listed.size() - 1, icon);
    WriteManifest(listed);
    const QString refresh = QStringLiteral("gtk-update-icon-cache -q -t -f ") + hicolor;
    {
        auto uninstaller = Make();
        EXPECT_EQ(uninstaller->Run(), 0);
        EXPECT_FALSE(QFileInfo::exists(icon));
        EXPECT_TRUE(QFileInfo(hicolor).isDir());
        EXPECT_FALSE(tools.contains(refresh)) << tools.join(QLatin1Char('|')).toStdString();
    }

    // Installed again, with the cache the install step wrote.
    ASSERT_TRUE(WriteFile(icon));
    ASSERT_TRUE(WriteFile(Path("share/quorvel/help/index.html")));
    ASSERT_TRUE(WriteFile(Path("share/icons/hicolor/icon-theme.cache"), "cache"));
    const QStringList again = {icon, Path("share/quorvel/help/index.html"), Path(kManifestRelativePath)};
    WriteManifest(again);
    tools.clear();
    auto uninstaller = Make();
    EXPECT_EQ(uninstaller->Run(), 0);
    EXPECT_EQ(tools.filter(QStringLiteral("gtk-update-icon-cache")), QStringList{refresh});

    // And the real tool leaves a cache without the removed icon.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty());
    ASSERT_TRUE(WriteFile(icon));
    ASSERT_EQ(QProcess::execute(QStringLiteral("gtk-update-icon-cache"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                                          QStringLiteral("-f"), hicolor}),
              0);
    auto cacheHolds = [&](const QByteArray& name) {
        QFile cache(Path("share/icons/hicolor/icon-theme.cache"));
        return cache.open(QIODevice::ReadOnly) && cache.readAll().contains(name);
    };
    ASSERT_TRUE(cacheHolds("quorvel"));
    WriteManifest(again);
    CUninstaller real(prefix);
    real.m_procRoot = noProcesses.path();
    real.tell = [](const QString&) {};
    EXPECT_EQ(real.Run(), 0);
    EXPECT_FALSE(cacheHolds("quorvel"));
}

TEST_F(UninstallPrefix, ManifestsNamingAnythingElseRemoveNothing)
{
    const char* hostile[] = {"%1/../outside.txt", "%1/share/./quorvel/help/index.html", "share/quorvel/x",
                             "%1", "%1/", "%1-other/file", "/etc/passwd", "%1//bin/quorvel"};
    for (const char* entry : hostile) {
        SCOPED_TRACE(entry);
        QStringList entries = listed;
        entries.insert(1, QString::fromLatin1(entry).arg(prefix));
        WriteManifest(entries);
        told.clear();
        EXPECT_EQ(Make()->Run(), EINVAL);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Uninstall completion code 22: Invalid argument\r\n")));
        for (const QString& path : listed)
            EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside));
    }
}

TEST_F(UninstallPrefix, NeitherFoldersNorLinkedFoldersAreFollowed)
{
    // A folder in the list stays; a folder replaced by a link to elsewhere is
    // not walked through. The rest goes, the manifest stays for another run.
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("elsewhere/victim"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), Path("share/linked")));
    ASSERT_TRUE(WriteFile(Path("share/quorvel/help/notes.txt")));
    const struct {
        const char* entry;
        int result;
    } cases[] = {{"share/quorvel/help", EISDIR}, {"share/linked/victim", ENOTDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        for (const QString& path : listed) {
            if (!QFileInfo(path).isSymLink())
                WriteFile(path);
        }
        QStringList entries = listed;
        entries.insert(0, Path(c.entry));
        WriteManifest(entries);
        told.clear();
        EXPECT_EQ(Make()->Run(), c.result);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].endsWith(Path(c.entry) + QStringLiteral("\r\n"))) << told[0].toStdString();
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/victim"))));
        EXPECT_FALSE(QFileInfo::exists(Path("bin/quorvel")));
        EXPECT_TRUE(QFileInfo::exists(Path(kManifestRelativePath)));
        if (c.result == EISDIR) {
            // Not emptied: a file the manifest does not list stays with it.
            EXPECT_TRUE(QFileInfo::exists(Path("share/quorvel/help/notes.txt")));
        }
    }
}

TEST_F(UninstallPrefix, NoManifestIsReportedAndRemovesNothing)
{
    ASSERT_TRUE(QFile::remove(Path(kManifestRelativePath)));
    EXPECT_EQ(Make()->Run(), ENOENT);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("Uninstall completion code 2: No such file or directory\r\n")
                           + Path(kManifestRelativePath) + QStringLiteral("\r\n"));
    EXPECT_TRUE(QFileInfo::exists(Path("bin/quorvel")));
    EXPECT_TRUE(tools.isEmpty());
}

TEST(UninstallInstances, ProcessListMatchesByProgramLinkElseByName)
{
    // A made-up process list: the link, a replaced program's link, a process
    // whose link is hidden (its name counts), others.
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString program = QStringLiteral("/opt/q/bin/quorvel");
    const struct {
        const char* pid;
        QString link;       // empty: no readable link
        const char* comm;
    } processes[] = {
        {"100", program, "quorvel\n"},
        {"101", program + QStringLiteral(" (deleted)"), "quorvel\n"},
        {"102", QString(), "quorvel\n"},
        {"103", QStringLiteral("/usr/bin/quorvel"), "quorvel\n"},    // another install's copy
        {"104", program + QStringLiteral("x"), "quorvelx\n"},
        {"105", QString(), "bash\n"},
        {"106", QString(), "quorvel\n"},     // ended, not yet reaped
        {"107", QString(), "quorvel\n"},     // exiting: its link is already gone
        {"self", program, "quorvel\n"},
    };
    for (const auto& p : processes) {
        const QString base = proc.filePath(QLatin1String(p.pid));
        ASSERT_TRUE(QDir().mkpath(base));
        if (!p.link.isEmpty()) {
            ASSERT_TRUE(QFile::link(p.link, base + QStringLiteral("/exe")));
        }
        ASSERT_TRUE(WriteFile(base + QStringLiteral("/comm"), p.comm));
        ASSERT_TRUE(WriteFile(base + QStringLiteral("/stat"),
                              QByteArray(p.pid) + " (" + QByteArray(p.comm).trimmed() + ") "
                                  + (QByteArray(p.pid) == "106" ? "Z" : "S") + " 1 1 1 0 -1 "
                                  + (QByteArray(p.pid) == "107" ? "4194564" : "4194560") + "\n"));
    }
    EXPECT_EQ(CountRunningInstances(program, proc.path()), 3);
    // Without a program path, the name alone.
    EXPECT_EQ(CountRunningInstances(QString(), proc.path()), 4);
}

TEST_F(UninstallPrefix, RunningCopiesAreFoundAlsoAfterTheirFileWasReplaced)
{
    const QString program = Path("bin/quorvel");
    auto first = StartCopy(program);
    auto second = StartCopy(program);
    EXPECT_EQ(CountRunningInstances(program), 2);
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_EQ(CountRunningInstances(program), 2);
    first->kill();
    first->waitForFinished();
    EXPECT_EQ(CountRunningInstances(program), 1);
    second->kill();
    second->waitForFinished();
    EXPECT_EQ(CountRunningInstances(program), 0);
}

TEST_F(UninstallPrefix, CopiesThatEndWithinTwoSecondsAreNotAskedAbout)
{
    auto copy = StartCopy(Path("bin/quorvel"), QStringLiteral("1.5"));
    EXPECT_EQ(Make()->Run(), 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("bin/quorvel")));
    copy->waitForFinished();
}

TEST_F(UninstallPrefix, RunningCopiesAskUntilCancelOrContinue)
{
    auto first = StartCopy(Path("bin/quorvel"));
    auto second = StartCopy(Path("bin/quorvel"));
    {
        // Try Again while both run asks again at once; Cancel removes nothing
        // and says nothing more.
        answers = {UNINSTALL_TRY_AGAIN, UNINSTALL_CANCEL};
        auto uninstaller = Make();
        uninstaller->m_nQuietWaitMs = 400;
        EXPECT_EQ(uninstaller->Run(), -1);
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0], RunningInstancesQuestion(2));
        EXPECT_EQ(asked[1], asked[0]);
        EXPECT_TRUE(told.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(Path("bin/quorvel")));
    }
    {
        // Continue removes them while they run.
        asked.clear();
        answers = {UNINSTALL_CONTINUE};
        auto uninstaller = Make();
        uninstaller->m_nQuietWaitMs = 0;
        EXPECT_EQ(uninstaller->Run(), 0);
        EXPECT_EQ(asked.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(Path("bin/quorvel")));
    }
    first->kill();
    second->kill();
    first->waitForFinished();
    second->waitForFinished();
}

TEST_F(UninstallPrefix, WithoutADisplayTheProgramWritesToStandardError)
{
    // The program finds its prefix from its own folder: a copy goes into bin.
    const QString program = Path("bin/qvuninstall");
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_QVUNINSTALL_PATH), program));
    QTemporaryDir runDir;
    QString err;

    // A copy runs: the question goes to standard error and ends as Cancel.
    auto copy = StartCopy(Path("bin/quorvel"));
    EXPECT_EQ(RunIsolatedProgram(program, runDir, {}, 60000, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("1 instance of Quorvel is active."))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("completion code")));
    EXPECT_TRUE(QFileInfo::exists(Path("bin/quorvel")));
    copy->kill();
    copy->waitForFinished();

    // None runs: everything goes, the program itself too.
    EXPECT_EQ(RunIsolatedProgram(program, runDir, {}, 60000, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("Uninstall completion code 0: Success"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_FALSE(QFileInfo::exists(Path(kManifestRelativePath)));

    // No manifest: the errno value is the status.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_QVUNINSTALL_PATH), program));
    EXPECT_EQ(RunIsolatedProgram(program, runDir, {}, 60000, &err), ENOENT);
    EXPECT_TRUE(err.contains(QStringLiteral("Uninstall completion code 2: No such file or directory")))
        << err.toStdString();
    // A display that does not answer is no display either.
    QProcess dead;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7391"));
    dead.setProcessEnvironment(env);
    dead.start(program, {});
    ASSERT_TRUE(dead.waitForFinished(60000));
    EXPECT_EQ(dead.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dead.exitCode(), ENOENT);
    EXPECT_TRUE(dead.readAllStandardError().contains("Uninstall completion code 2: No such file or directory"));
}

TEST_F(UninstallPrefix, AManifestOfManyFilesInManyFoldersRemovesThemAll)
{
    // 1,000 files in 500 folders of ours, two and three deep, listed in an
    // order that visits each folder more than once.
    QStringList many = listed;
    for (int i = 0; i < 500; ++i) {
        const QString folder = QStringLiteral("share/quorvel/data/%1/%2").arg(i % 20).arg(i);
        for (const char* name : {"a.txt", "b.txt"}) {
            const QString path = Path(QString(folder + QLatin1Char('/') + QLatin1String(name)).toUtf8().constData());
            ASSERT_TRUE(WriteFile(path));
            many.insert(many.size() - 1, path);
        }
    }
    std::reverse(many.begin(), many.end() - 1);
    WriteManifest(many);
    auto uninstaller = Make();
    EXPECT_EQ(uninstaller->Run(), 0);
    EXPECT_FALSE(QFileInfo::exists(Path("share/quorvel")));
    EXPECT_FALSE(QFileInfo::exists(Path("libexec/quorvel")));
    EXPECT_TRUE(QFileInfo::exists(Path("share/applications/other.desktop")));
}
