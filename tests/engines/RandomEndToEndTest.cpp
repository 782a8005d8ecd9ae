// The built program's batch switch random, end to end.
#include "EngineTestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/RandomBoards.h"
#include "model/Cards.h"
#include "model/PBNGame.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// The outcome of one finished run. The -1 default lies outside the exit codes 0 and 1 that the
// tests expect, so an unset result can't pass for an expected one.
struct CRun {
    int exitCode = -1;
    QString err;
};

class RandomEndToEnd : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so these folders lie in a temporary
    // directory that no other test shares. The settings folder must exist before UseBigDeal opens
    // its file there, since opening a file for writing creates no missing folders.
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("home/.config/Orvenna"));
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        // The runtime folder named by XDG_RUNTIME_DIR is expected to be open to its owner alone,
        // so the group and other permissions are taken off whatever the umask gave.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Starts the program and blocks for up to three minutes until it ends. UseBigDeal, when
    // wanted, has to come first, because its settings file must be in place before the start. An
    // empty bigDealMode passes no mode to the fake dealer.
    CRun Run(const QStringList& args, const QByteArray& bigDealMode = QByteArray())
    {
        QProcess process;
        process.setProcessEnvironment(Environment(bigDealMode));
        process.start(QStringLiteral(QV_QUORVEL_PATH), args);
        process.waitForFinished(180000);
        CRun run;
        // After a crash QProcess's exit code means nothing, so -1 stands in and fails a comparison
        // with 0 or 1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The program's environment: a home of its own, no display, its own
    // temporary folder, and the fake dealer's mode and pids file.
    QProcessEnvironment Environment(const QByteArray& bigDealMode)
    {
        // Starting from the caller's environment keeps entries such as PATH; the inserts below
        // then override what would lead to the user's own files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.filePath(QStringLiteral("home"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        // SetUp creates no "xdg" folder, so system-wide settings can't reach the program through
        // this search path.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!bigDealMode.isEmpty())
            env.insert(QStringLiteral("FAKE_BIGDEAL_MODE"), QString::fromLatin1(bigDealMode));
        // TMPDIR must name an existing folder. Repeated calls are harmless, as mkpath also
        // succeeds when the folder is already there, and the signal test calls this once per
        // round.
        QDir().mkpath(TempFolder());
        env.insert(QStringLiteral("TMPDIR"), TempFolder());
        env.insert(QStringLiteral("FAKE_BIGDEAL_PIDS"), PidsFile());
        return env;
    }

    QString TempFolder() const { return dir.filePath(QStringLiteral("tmp")); }
    // Environment hands this same path to the dealer, and the tests read it back, so both sides
    // have to go on using this one method.
    QString PidsFile() const { return dir.filePath(QStringLiteral("dealer.pids")); }

    // Puts the fake dealer in place and writes the settings that point to it. The setting names
    // the parent folder, while the executable goes into its Binaries subfolder. The file object
    // closes on return, which flushes the text before a later Run reads it.
    void UseBigDeal()
    {
        bigDeal = dir.filePath(QStringLiteral("bigdeal"));
        InstallProgram(QStringLiteral(QV_FAKE_BIGDEAL), bigDeal + QStringLiteral("/Binaries/bigdealx"));
        QFile conf(dir.filePath(QStringLiteral("home/.config/Orvenna/Quorvel.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Settings]\nBigDealDirectory=" + bigDeal.toUtf8() + "\n");
    }

    // Checks the boards after the file's own: numbers, dealers,
    // vulnerabilities, deals and the generator.
    void CheckNewBoards(const QString& path, int before, int count, int firstNumber, const QString& generator)
    {
        CRecordingReporter reporter;
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.LoadFile(path));
        // The exact total rules out surplus boards as well as missing ones, and it keeps the index
        // before + i in range. A failed ASSERT here leaves this helper but not the test that
        // called it.
        ASSERT_EQ(doc.GetGameCount(), before + count);
        for (int i = 0; i < count; ++i) {
            const CPBNGame& game = *doc.GetGame(before + i);
            // Numbering goes on from firstNumber without gaps: with firstNumber 1, the game at i =
            // 3 must be board 4, and its dealer and vulnerability are worked out from that 4.
            const int number = firstNumber + i;
            EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(number));
            EXPECT_EQ(game.GetTagValue(TAG_DEALER), QString(QLatin1Char(kSeatLetters[DealerOfBoard(number)])));
            EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), VulnerabilityOfBoard(number));
            EXPECT_TRUE(IsCompleteDealText(game.GetTagValue(TAG_DEAL))) << game.GetTagValue(TAG_DEAL).toStdString();
            // A prefix is compared, so callers may leave off the part that varies, such as the
            // number after "Quorvel Version ".
            EXPECT_TRUE(game.GetTagValue(TAG_GENERATOR).startsWith(generator))
                << game.GetTagValue(TAG_GENERATOR).toStdString();
        }
    }

    QTemporaryDir dir;
    QString bigDeal;
};

// The processes of a process group, zombies left out.
QList<pid_t> GroupMembers(pid_t group)
{
    QList<pid_t> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // /proc also holds entries that aren't processes; a name that doesn't parse as a number is
        // skipped.
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can end between the listing and this open, so a failure here means it's gone
        // and isn't an error.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...: the name may hold blanks.
        const QByteArray text = stat.readAll();
        // Cutting after the last ')' copes with blanks and brackets in the name. For "812 (a b) S
        // 1 800 ..." the fields begin "S", "1", "800": state, parent, group.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // States Z and X are processes that have already ended; counting them would make a stopped
        // group look alive until its parent collects them.
        if (fields.size() > 2 && fields[0] != "Z" && fields[0] != "X" && fields[2].toInt() == group)
            members.append(pid);
    }
    return members;
}

// Waits a while for a group to empty (a killed process takes a moment).
QList<pid_t> GroupLeft(pid_t group)
{
    QList<pid_t> members;
    // At most 500 rounds of 10 ms, about five seconds. The last list is returned, so an empty
    // result means success and a full one shows what stayed.
    for (int i = 0; i < 500; ++i) {
        members = GroupMembers(group);
        if (members.isEmpty())
            break;
        ::usleep(10000);
    }
    return members;
}

// The dealer's "pid group background" once it has written them.
QList<pid_t> ReadPids(const QString& path)
{
    // A missing file gives an empty list and an empty file a single 0, so callers check for three
    // entries before they use pids[1], the group.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<pid_t> pids;
    for (const QByteArray& field : file.readAll().trimmed().split(' '))
        pids.append(field.toInt());
    return pids;
}

const QString kHazlemere = TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));

int LastBoardNumber(const QString& path)
{
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    doc.LoadFile(path);
    // A document without boards gives 0, so the callers' "+ 1" makes the first new board number 1.
    return doc.GetGameCount() == 0 ? 0 : doc.GetGame(doc.GetGameCount() - 1)->GetTagValue(TAG_BOARD).trimmed().toInt();
}

int BoardCount(const QString& path)
{
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    doc.LoadFile(path);
    return doc.GetGameCount();
}

} // namespace

TEST_F(RandomEndToEnd, WithoutBigDeal)
{
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun run = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("16"), QStringLiteral("/save"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The expected counts and numbers are read from the input file, so the check still holds if
    // that file gains or loses boards.
    CheckNewBoards(out, BoardCount(kHazlemere), 16, LastBoardNumber(kHazlemere) + 1, QStringLiteral("Quorvel Version "));
}

TEST_F(RandomEndToEnd, WithBigDeal)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun run = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("16"), QStringLiteral("/save"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CheckNewBoards(out, BoardCount(kHazlemere), 16, LastBoardNumber(kHazlemere) + 1,
                   QStringLiteral("Big Deal version 1.2"));
    // The exact list also shows that the dealer's output doesn't stay behind in its own folder.
    EXPECT_EQ(FolderEntries(bigDeal + QStringLiteral("/Binaries")),
              (QStringList{QStringLiteral("bigdeal.ini"), QStringLiteral("bigdealx")}));
}

TEST_F(RandomEndToEnd, FailedGenerationAndBadCountsFailTheRun)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun failed = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("4"), QStringLiteral("/save"), out},
                            "fail");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("BigDealX has exited with code 1."))) << failed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    // Not a number, negative and fractional: each must fail the run before anything is saved.
    // Zero, below, is a valid count and ends with 0.
    for (const char* count : {"abc", "-1", "1.5"}) {
        const CRun run = Run({QStringLiteral("/random"), QString::fromLatin1(count), QStringLiteral("/save"), out});
        EXPECT_EQ(run.exitCode, 1) << count;
        EXPECT_FALSE(QFileInfo::exists(out)) << count;
    }
    const CRun none = Run({QStringLiteral("/random"), QStringLiteral("0"), QStringLiteral("/save"), out});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
}

// A run ended by a terminating signal while the dealer deals (and has
// started a program of its own): the program exits with 128 + the signal's
// number, no process of the dealer's group is left, and the seed, the
// dealer's partial output and every other temporary file are gone.
TEST_F(RandomEndToEnd, EndingSignalsStopTheDealerAndRemoveTheTemporaryFiles)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // The wait below ends as soon as this file exists; one left from the previous round would
        // end it at once with old process numbers.
        QFile::remove(PidsFile());
        QProcess process;
        process.setProcessEnvironment(Environment("hang-family"));
        // The signals as a fresh session has them, whatever ours are.
        process.setChildProcessModifier([] {
            // Runs in the child between fork and exec. An ignored signal stays ignored across
            // exec, as SIGHUP does under nohup, and the program would then start with it ignored.
            for (const int each : {SIGTERM, SIGINT, SIGHUP})
                std::signal(each, SIG_DFL);
            // The mask of blocked signals survives exec too, and a blocked signal would stay
            // pending instead of ending the run.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        process.start(QStringLiteral(QV_QUORVEL_PATH),
                      {QStringLiteral("/random"), QStringLiteral("4"), QStringLiteral("/save"), out});
        ASSERT_TRUE(process.waitForStarted(20000));
        QElapsedTimer timer;
        timer.start();
        // Polls every 50 ms for up to a minute, and stops early if the program ends, so a failed
        // start is reported without the full wait.
        while (!QFileInfo::exists(PidsFile()) && timer.elapsed() < 60000 && process.state() == QProcess::Running)
            process.waitForFinished(50);
        const QList<pid_t> pids = ReadPids(PidsFile());
        ASSERT_EQ(pids.size(), 3) << sig << " " << process.readAllStandardError().toStdString();
        const pid_t group = pids[1];
        // Two live members, the dealer and the program it started, prove that the group was really
        // running; without this, finding it empty later would show nothing.
        EXPECT_EQ(GroupMembers(group).size(), 2) << sig;
        EXPECT_FALSE(FolderEntries(TempFolder()).isEmpty()) << sig;     // the seed

        ::kill(static_cast<pid_t>(process.processId()), sig);
        ASSERT_TRUE(process.waitForFinished(30000)) << sig;
        // NormalExit means the program caught the signal, cleaned up and exited by itself; death
        // by the signal would count as a crash.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << sig;
        // By the shell's convention: 143 for SIGTERM (15), 130 for SIGINT (2) and 129 for SIGHUP
        // (1).
        EXPECT_EQ(process.exitCode(), 128 + sig) << sig;
        EXPECT_TRUE(GroupLeft(group).isEmpty()) << sig;
        EXPECT_TRUE(FolderEntries(TempFolder()).isEmpty())
            << sig << ": " << FolderEntries(TempFolder()).join(u' ').toStdString();
        EXPECT_EQ(FolderEntries(bigDeal + QStringLiteral("/Binaries")),
                  (QStringList{QStringLiteral("bigdeal.ini"), QStringLiteral("bigdealx")}))
            << sig;
        EXPECT_FALSE(QFileInfo::exists(out)) << sig;
    }
}

// A dealer that leaves a program running in the background when it ends:
// the run succeeds and nothing of the dealer's group is left after it.
TEST_F(RandomEndToEnd, NothingOfTheDealersGroupOutlivesTheRun)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun run = Run({QStringLiteral("/random"), QStringLiteral("4"), QStringLiteral("/save"), out}, "daemon");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<pid_t> pids = ReadPids(PidsFile());
    ASSERT_EQ(pids.size(), 3);
    EXPECT_TRUE(GroupLeft(pids[1]).isEmpty());
    EXPECT_TRUE(FolderEntries(TempFolder()).isEmpty()) << FolderEntries(TempFolder()).join(u' ').toStdString();
    // No input file was given, so there are no earlier boards and the four new ones are numbered 1
    // to 4.
    CheckNewBoards(out, 0, 4, 1, QStringLiteral("Big Deal version 1.2"));
}
