/*
 * Runs a small helper program through CChildProcess and checks what the parent sees of it: its
 * output as lines, prompts and leftovers, the wording of failure messages, and what becomes of its
 * process group. A test starts the helper in a mode given by its first argument, reads until
 * READ_END or an expected line, then looks at the exit code and at the messages the recording
 * reporter collected. The reporter is declared before the process, so it is destroyed after it.
 * Process ids the helper prints let the last tests check through /proc and waitpid that nothing
 * stays behind.
 */
#include "EngineTestSupport.h"

#include "engines/ChildProcess.h"
#include "platform/SignalCleanup.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The path comes from the build. An unknown first argument makes the program end with code 2 and
// the error text "unknown mode".
const QString kFake = QStringLiteral(QV_FAKE_CONSOLE);

// Reads without waiting until something other than "nothing yet" arrives.
int ReadSoon(CChildProcess& process, QString& line, const QString& prompt = QString())
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int code = process.ReadLine(line, prompt, false);
        // Partial text comes back with READ_NOTHING, so a non-empty line ends the loop too. After
        // 20 seconds of silence the caller gets READ_NOTHING with an empty line, and its
        // expectation fails instead of the test hanging.
        if (code != CChildProcess::READ_NOTHING || !line.isEmpty() || timer.elapsed() > 20000)
            return code;
        process.WaitForOutput(50);
    }
}

// Reads with waiting until the output ends; returns the lines read.
QStringList ReadToEnd(CChildProcess& process)
{
    QStringList lines;
    QString line;
    int code;
    while ((code = process.ReadLine(line, QString(), true)) != CChildProcess::READ_END)
        lines.append(line);
    // READ_END can come with a last piece of text that had no line end; it counts as a line here.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Gone: neither running nor left unreaped by anybody (a zombie whose parent
// is init counts as gone once init collects it, so allow a moment).
bool ProcessGone(pid_t pid)
{
    // 200 rounds of 10 ms give a process about two seconds to vanish.
    for (int i = 0; i < 200; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The state letter follows the command name, which stands in parentheses and may itself
        // hold spaces or parentheses. Searching from the right copes with that: in "12 (a) b) Z 1"
        // the last ")" is followed by a space and then Z, at close + 2.
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X'))
            return true;
        ::usleep(10000);
    }
    return false;
}

} // namespace

TEST(ChildProcess, LinesPartialLinesAndWaiting)
{
    CRecordingReporter reporter;
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("lines")}, QString(), QStringLiteral("FAKE")));
    QString line;
    EXPECT_EQ(ReadSoon(process, line), CChildProcess::READ_LINE);
    EXPECT_EQ(line, QStringLiteral("abc"));
    // Without waiting, the rest comes back as it is.
    EXPECT_EQ(process.ReadLine(line, QString(), false), CChildProcess::READ_NOTHING);
    EXPECT_EQ(line, QStringLiteral("def"));
    // With waiting, the next line comes when the program writes more.
    ASSERT_TRUE(process.Write(QStringLiteral("more\n")));
    // "def" was already handed out with READ_NOTHING and is not repeated, so this line is "ghi",
    // not "defghi".
    EXPECT_EQ(process.ReadLine(line, QString(), true), CChildProcess::READ_LINE);
    EXPECT_EQ(line, QStringLiteral("ghi"));
    EXPECT_EQ(process.ReadLine(line, QString(), true), CChildProcess::READ_END);
    EXPECT_FALSE(process.CheckExit());
    EXPECT_EQ(process.GetExitCode(), 0);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST(ChildProcess, PromptWithoutLineEnd)
{
    CRecordingReporter reporter;
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("prompt")}, QString(), QStringLiteral("GIB")));
    QString line;
    // The helper now waits for input, so a read that waited for a line end would never return.
    // Matching the given prompt ends the wait, and the prompt itself is returned as the line.
    EXPECT_EQ(process.ReadLine(line, QStringLiteral("Enter argument line: "), true), CChildProcess::READ_PROMPT);
    EXPECT_EQ(line, QStringLiteral("Enter argument line: "));
    process.Write(QStringLiteral("x\n"));
    ReadToEnd(process);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST(ChildProcess, HowItEndedIsReported)
{
    struct Case {
        QStringList args;
        int code;
        QString message;    // empty: no message
    };
    // The exit code appears in the message in hexadecimal, so 255 reads FF, while GetExitCode
    // gives the plain number. Death by SIGTERM gives 128 + 15 = 143 there, but the message names
    // 15. The name at the start is the last argument of Start.
    const Case cases[] = {
        {{"exit", "0"}, 0, QString()},
        {{"exit", "1"}, 1, "FAKE has exited with code 1.\r\n\r\nFAKE error message:\r\n(none)"},
        {{"exit", "255"}, 255, "FAKE has exited with code FF.\r\n\r\nFAKE error message:\r\n(none)"},
        // Death by signal n is code 128 + n, and told by the signal's name.
        {{"signal"}, 128 + SIGTERM, "FAKE was killed by signal SIGTERM (15).\r\n\r\nFAKE error message:\r\n(none)"},
        {{"bogus"}, 2, "FAKE has exited with code 2.\r\n\r\nFAKE error message:\r\nunknown mode"},
    };
    for (const Case& c : cases) {
        CRecordingReporter reporter;
        CChildProcess process;
        ASSERT_TRUE(process.Start(kFake, c.args, QString(), QStringLiteral("FAKE")));
        ReadToEnd(process);
        // False comes back for failures as well as for success; only GetExitCode tells them apart.
        EXPECT_FALSE(process.CheckExit());
        EXPECT_EQ(process.GetExitCode(), c.code) << c.args.join(u' ').toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(reporter.messages.empty()) << c.args.join(u' ').toStdString();
        } else {
            // Exactly one: reaching the end of the output and calling CheckExit must not both
            // report. The assertion also guards the index below.
            ASSERT_EQ(reporter.messages.size(), 1u) << c.args.join(u' ').toStdString();
            EXPECT_EQ(reporter.messages[0].text, c.message);
            EXPECT_EQ(reporter.messages[0].type, 0x4010u);
        }
    }
}

TEST(ChildProcess, MissingProgramIsOneMessage)
{
    CRecordingReporter reporter;
    CChildProcess process;
    EXPECT_FALSE(process.Start(QStringLiteral("/nonexistent/program"), {}, QString(), QStringLiteral("GIB")));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text,
              QStringLiteral("Error creating process\r\n") + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(reporter.messages[0].type, unsigned(MB_ICONERROR));
    EXPECT_FALSE(process.IsRunning());
    QString line;
    // Even a waiting read must return at once when nothing was started.
    EXPECT_EQ(process.ReadLine(line, QString(), true), CChildProcess::READ_END);
}

TEST(ChildProcess, OnlyTheThreePipesReachTheChildInItsFolder)
{
    CRecordingReporter reporter;
    // A descriptor of ours without close-on-exec must not leak.
    const int leaky = ::dup(0);
    QTemporaryDir folder;
    {
        CChildProcess process;
        ASSERT_TRUE(process.Start(kFake, {QStringLiteral("fds")}, QString(), QStringLiteral("FAKE")));
        QString line;
        ASSERT_EQ(process.ReadLine(line, QString(), true), CChildProcess::READ_LINE);
        // The helper lists its open descriptors; the duplicate made above would show up as a
        // further number.
        EXPECT_EQ(line.trimmed(), QStringLiteral("0 1 2"));
    }
    {
        CChildProcess process;
        ASSERT_TRUE(process.Start(kFake, {QStringLiteral("cwd")}, folder.path(), QStringLiteral("FAKE")));
        QString line;
        ASSERT_EQ(process.ReadLine(line, QString(), true), CChildProcess::READ_LINE);
        // Both sides are resolved because the temporary folder may be reached through a symbolic
        // link.
        EXPECT_EQ(QFileInfo(line).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
    }
    ::close(leaky);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST(ChildProcess, FullErrorOutputDoesNotHangAndIsCapped)
{
    CRecordingReporter reporter;
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("stderr")}, QString(), QStringLiteral("FAKE")));
    QElapsedTimer timer;
    timer.start();
    // The waiting read has to empty the error pipe as well. Otherwise the helper could block on a
    // full pipe and its output would never end.
    const QStringList lines = ReadToEnd(process);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(lines, QStringList{QStringLiteral("done")});
    ASSERT_EQ(reporter.messages.size(), 1u);
    // Error output alone is enough for a message, even with code 0.
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("FAKE has exited with code 0.")));
    // The fixed text around the error output takes 53 characters here, within the allowance of
    // 100.
    EXPECT_LE(reporter.messages[0].text.size(), CChildProcess::kMaxErrorBytes + 100);
    EXPECT_GE(reporter.messages[0].text.size(), CChildProcess::kMaxErrorBytes - 100);
}

TEST(ChildProcess, LongLinesAreCut)
{
    CRecordingReporter reporter;
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("longline")}, QString(), QStringLiteral("FAKE")));
    const QStringList lines = ReadToEnd(process);
    qsizetype total = 0;
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), CChildProcess::kMaxLineBytes);
        total += line.size();
    }
    // The pieces add up to the whole line, so cutting loses nothing. With only three pieces, one
    // would have to hold at least 66667 characters.
    EXPECT_EQ(total, 200000);
    EXPECT_GE(lines.size(), 4);
}

TEST(ChildProcess, WritingToAnEndedChildIsAnErrorNotDeath)
{
    CRecordingReporter reporter;
    // Even with the default action for SIGPIPE a write must fail politely.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("exit"), QStringLiteral("0")}, QString(), QStringLiteral("FAKE")));
    ReadToEnd(process);
    // Set once more so that the write meets the default action whatever happened to it since
    // Start. Under that action an unguarded write to a pipe without a reader would end the test
    // process itself.
    std::signal(SIGPIPE, SIG_DFL);
    EXPECT_FALSE(process.Write(QStringLiteral("hello\r\n")));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Error writing to process\r\n")));
    // SIG_ERR is no handler that could be put back, so ignoring the signal takes its place.
    std::signal(SIGPIPE, previous == SIG_ERR ? SIG_IGN : previous);
}

TEST(ChildProcess, TerminateKillsAndReapsTheGroup)
{
    CRecordingReporter reporter;
    pid_t child = 0;
    pid_t grandchild = 0;
    {
        CChildProcess process;
        ASSERT_TRUE(process.Start(kFake, {QStringLiteral("hang")}, QString(), QStringLiteral("FAKE")));
        QString line;
        ASSERT_EQ(ReadSoon(process, line), CChildProcess::READ_LINE);
        // The second word is the helper's own process id, the third that of the process it
        // started.
        const QStringList parts = line.split(u' ');
        ASSERT_EQ(parts.size(), 3);
        child = parts[1].toInt();
        grandchild = parts[2].toInt();
        EXPECT_EQ(child, process.GetProcessId());
        process.Terminate();
        EXPECT_FALSE(process.IsRunning());
        // Reaped: it is no child of ours any more.
        EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
        // waitpid knows only our own children, so the grandchild is looked up in /proc.
        EXPECT_TRUE(ProcessGone(grandchild));
    }
    // Destroying a running one does the same.
    {
        auto process = std::make_unique<CChildProcess>();
        ASSERT_TRUE(process->Start(kFake, {QStringLiteral("hang")}, QString(), QStringLiteral("FAKE")));
        QString line;
        ASSERT_EQ(ReadSoon(*process, line), CChildProcess::READ_LINE);
        const QStringList parts = line.split(u' ');
        ASSERT_EQ(parts.size(), 3);
        child = parts[1].toInt();
        grandchild = parts[2].toInt();
        process.reset();
        // With WNOHANG a running child would give 0 and an unreaped one its id; -1 means there is
        // no such child left to wait for.
        EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
        EXPECT_TRUE(ProcessGone(child));
        EXPECT_TRUE(ProcessGone(grandchild));
    }
    // A stop we asked for is not reported, unlike the death by signal in the table of endings.
    EXPECT_TRUE(reporter.messages.empty());
}

// A program that ends by itself after starting another in the background:
// its group is stopped when it is terminated all the same, and the
// clean-up of a terminating signal knows the group only while it lives.
TEST(ChildProcess, TerminateStopsTheGroupAfterTheChildHasEnded)
{
    CRecordingReporter reporter;
    CChildProcess process;
    ASSERT_TRUE(process.Start(kFake, {QStringLiteral("background")}, QString(), QStringLiteral("FAKE")));
    // Taken while the group is registered, and compared with itself later, so groups of other
    // processes do not matter.
    const int groupsRunning = CSignalCleanup::GroupCount();
    EXPECT_GE(groupsRunning, 1);
    const QStringList lines = ReadToEnd(process);
    ASSERT_EQ(lines.size(), 1);
    const QStringList parts = lines[0].split(u' ');
    ASSERT_EQ(parts.size(), 3);
    const pid_t background = parts[2].toInt();
    EXPECT_FALSE(process.CheckExit());
    EXPECT_EQ(process.GetExitCode(), 0);
    // Noticing the child's end must leave the rest of its group running.
    EXPECT_FALSE(ProcessGone(background));
    // The group id outlives its leader as long as a member remains, so the group can still be
    // signalled.
    process.Terminate();
    EXPECT_TRUE(ProcessGone(background));
    EXPECT_EQ(CSignalCleanup::GroupCount(), groupsRunning - 1);
    EXPECT_TRUE(reporter.messages.empty());
}
