#include "engines/ChildProcess.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Format.h"
#include "platform/Reporter.h"
#include "platform/SignalCleanup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The help button of a message box.
constexpr unsigned kMbHelp = 0x4000;

std::function<bool()>& PumpHook()
{
    static std::function<bool()> hook;
    return hook;
}

// A pipe end at 3 or above, so that placing it on 0, 1 or 2 in the child
// always makes a fresh descriptor without close-on-exec.
bool MoveAboveStandard(int& fd)
{
    if (fd > 2)
        return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    ::close(fd);
    fd = moved;
    return true;
}

// A write that gives EPIPE instead of SIGPIPE, whatever the process's action
// for that signal: the signal is blocked for the call and a SIGPIPE it raised
// is taken off this thread again.
ssize_t WriteWithoutPipeSignal(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSet;
    sigset_t previous;
    ::sigemptyset(&pipeSet);
    ::sigaddset(&pipeSet, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    sigset_t pending;
    ::sigpending(&pending);
    const bool wasPending = ::sigismember(&pending, SIGPIPE) == 1;
    const ssize_t wrote = ::write(fd, data, size);
    const int err = errno;
    if (wrote < 0 && err == EPIPE && !wasPending) {
        const timespec zero = {0, 0};
        while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = err;
    return wrote;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

CChildProcess::CChildProcess()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

CChildProcess::~CChildProcess()
{
    Terminate();
}

void CChildProcess::SetPumpHook(std::function<bool()> pump)
{
    PumpHook() = std::move(pump);
}

bool CChildProcess::PumpMessages()
{
    if (PumpHook())
        return PumpHook()();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !QCoreApplication::closingDown();
}

void CChildProcess::ReportError(const QString& text, int err)
{
    QString message = text + QStringLiteral("\r\n");
    if (err != 0)
        message += GetSystemErrorText(err);
    CReporter::Current().MessageBox(message, MB_ICONERROR);
}

void CChildProcess::CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool CChildProcess::CreatePipes()
{
    for (auto& ends : m_fds) {
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        if (!MoveAboveStandard(ends[0]) || !MoveAboveStandard(ends[1]))
            return false;
    }
    // Our ends never block: waits happen in poll, with events pumped between.
    SetNonBlocking(m_fds[0][1]);
    SetNonBlocking(m_fds[1][0]);
    SetNonBlocking(m_fds[2][0]);
    return true;
}

bool CChildProcess::Start(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          const QString& title, unsigned creationFlags)
{
    // A child that ends while we write must give us EPIPE, not kill us.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });

    Terminate();
    m_strTitle = title;
    m_errorText.clear();
    m_nBufferBytes = m_nBufferPos = 0;
    m_nExitCode = -1;
    m_nSignal = 0;
    m_bReported = false;
    if (!CreatePipes()) {
        const int err = errno;
        CloseHandles();
        ReportError(QStringLiteral("Error creating pipe"), err);
        return false;
    }

    std::vector<QByteArray> argBytes;
    argBytes.push_back(EncodeFileName(program));
    for (const QString& arg : arguments)
        argBytes.push_back(EncodeFileName(arg));
    std::vector<char*> argv;
    for (QByteArray& bytes : argBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray folder = EncodeFileName(workingFolder);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, m_fds[0][0], 0);
    ::posix_spawn_file_actions_adddup2(&actions, m_fds[1][1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, m_fds[2][1], 2);
    // Nothing else of ours reaches the child, whatever forgot close-on-exec.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // Its own process group (so that Terminate reaches its children), the
    // default signal actions (we ignore SIGPIPE) and no blocked signals.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int err = 0;
    {
        // The group is known to the clean-up of a terminating signal before
        // that signal can end us here.
        const CCleanupSignalBlock block;
        err = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        if (err == 0)
            CSignalCleanup::AddProcessGroup(pid);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (err != 0) {
        CloseHandles();
        ReportError(QStringLiteral("Error creating process"), err);
        return false;
    }
    m_pid = pid;
    m_bRunning = true;
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (creationFlags & BELOW_NORMAL_PRIORITY_CLASS)
        SetLowPriority(true);
    // The child's ends are its own now.
    CloseFd(m_fds[0][0]);
    CloseFd(m_fds[1][1]);
    CloseFd(m_fds[2][1]);
    return true;
}

void CChildProcess::SetLowPriority(bool low)
{
    if (m_bRunning)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(m_pid), low ? 10 : 0);
}

void CChildProcess::DrainErrors()
{
    int& fd = m_fds[2][0];
    char chunk[4096];
    while (fd >= 0) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            const qsizetype room = kMaxErrorBytes - m_errorText.size();
            if (room > 0)
                m_errorText.append(chunk, std::min<qsizetype>(room, got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN)
            CloseFd(fd);
        break;
    }
}

int CChildProcess::FillBuffer()
{
    if (m_fds[1][0] < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::read(m_fds[1][0], m_buffer, sizeof m_buffer);
        if (got > 0) {
            m_nBufferBytes = static_cast<int>(got);
            m_nBufferPos = 0;
            return 1;
        }
        if (got == 0)
            return -1;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        ReportError(QStringLiteral("Error in ReadFile"), errno);
        return -2;
    }
}

bool CChildProcess::WaitForActivity(int timeoutMs)
{
    pollfd fds[3] = {{m_fds[1][0], POLLIN, 0}, {m_fds[2][0], POLLIN, 0}, {m_bRunning ? m_pidfd : -1, POLLIN, 0}};
    if (::poll(fds, 3, timeoutMs) < 0 && errno != EINTR) {
        ReportError(QStringLiteral("Error in PeekNamedPipe"), errno);
        return false;
    }
    return true;
}

int CChildProcess::Reap()
{
    if (!m_bRunning)
        return 1;
    // The ending is read but the child is left to Terminate to collect: until
    // then its number, which is its process group's, cannot be given to
    // another process, so stopping the group never reaches a stranger's.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int got;
    do
        got = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    while (got < 0 && errno == EINTR);
    if (got == 0 && info.si_pid == 0)
        return 0;
    m_bRunning = false;
    CloseFd(m_pidfd);
    if (got < 0)
        return -1;
    SetEnding(info);
    return 1;
}

void CChildProcess::SetEnding(const siginfo_t& info)
{
    const bool exited = info.si_code == CLD_EXITED;
    m_nSignal = exited ? 0 : info.si_status;
    m_nExitCode = exited ? info.si_status : 128 + info.si_status;
}

bool CChildProcess::WaitForEnd(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_bRunning) {
        if (Reap() != 0)
            return true;
        if (timer.elapsed() >= timeoutMs || !PumpMessages())
            return false;
        pollfd fd = {m_pidfd, POLLIN, 0};
        DrainErrors();
        ::poll(&fd, 1, m_pidfd >= 0 ? 250 : 20);
    }
    return true;
}

bool CChildProcess::CheckExit()
{
    if (m_pid < 0)
        return false;
    if (m_bRunning) {
        const int state = Reap();
        if (state == 0)
            return true;
        if (state < 0) {
            const int err = errno;
            m_bReported = true;
            ReportError(QStringLiteral("Error in GetExitCodeProcess"), err);
            return false;
        }
    }
    if (m_bReported)
        return false;
    m_bReported = true;

    DrainErrors();
    QByteArray bytes = m_errorText;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString errorText = DecodeCp1252(bytes).trimmed();
    if (m_nExitCode != 0 || !errorText.isEmpty()) {
        // A signal is no exit code: its name says what ended the program.
        QString message = m_nSignal != 0
                              ? FormatString(u"%s was killed by signal %s.", m_strTitle, GetSignalText(m_nSignal))
                              : FormatString(u"%s has exited with code %lX.", m_strTitle,
                                             static_cast<unsigned long>(m_nExitCode));
        message += FormatString(u"\r\n\r\n%s error message:\r\n%s", m_strTitle,
                                errorText.isEmpty() ? QStringLiteral("(none)") : errorText);
        CReporter::Current().MessageBox(message, MB_ICONERROR | kMbHelp);
    }
    return false;
}

bool CChildProcess::Write(const QString& text)
{
    const std::optional<QByteArray> encoded = EncodeCp1252(text);
    if (!encoded) {
        ReportError(QStringLiteral("Error writing to process"), EILSEQ);
        return false;
    }
    const QByteArray& bytes = *encoded;
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (m_fds[0][1] < 0) {
            ReportError(QStringLiteral("Error writing to process"), EPIPE);
            return false;
        }
        const ssize_t wrote = WriteWithoutPipeSignal(m_fds[0][1], bytes.constData() + done,
                                                     static_cast<std::size_t>(bytes.size() - done));
        if (wrote > 0) {
            done += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EAGAIN) {
            // The child is not reading now: wait while it runs. One that
            // ended while a descendant keeps its input open never reads again.
            DrainErrors();
            if (Reap() != 0 || !PumpMessages()) {
                ReportError(QStringLiteral("Error writing to process"), EPIPE);
                return false;
            }
            pollfd fd = {m_fds[0][1], POLLOUT, 0};
            ::poll(&fd, 1, 250);
            continue;
        }
        ReportError(QStringLiteral("Error writing to process"), wrote < 0 ? errno : EIO);
        return false;
    }
    return true;
}

int CChildProcess::ReadLine(QString& line, const QString& prompt, bool wait)
{
    QByteArray bytes;
    QByteArray promptBytes;
    if (!prompt.isEmpty())
        promptBytes = EncodeCp1252(prompt).value_or(prompt.toUtf8());
    const auto result = [&](int code) {
        line = DecodeCp1252(bytes);
        return code;
    };

    for (;;) {
        if (m_nBufferPos >= m_nBufferBytes) {
            DrainErrors();
            const int filled = FillBuffer();
            if (filled == -2)
                return result(READ_END);
            if (filled == -1) {
                // The output ended: the program is ending or has ended.
                WaitForEnd(5000);
                CheckExit();
                return result(READ_END);
            }
            if (filled == 0) {
                if (!m_bRunning) {
                    // Ended earlier; a program it started keeps the pipe open.
                    CheckExit();
                    return result(READ_END);
                }
                if (Reap() != 0)
                    continue;   // it has just ended: read what it left
                if (!wait)
                    return result(READ_NOTHING);
                if (!PumpMessages())
                    return result(READ_END);
                if (!WaitForActivity(250))
                    return result(READ_END);
                continue;
            }
        }
        const char ch = m_buffer[m_nBufferPos++];
        if (ch == '\r')
            continue;
        if (ch == '\n')
            return result(READ_LINE);
        bytes.append(ch);
        if (!promptBytes.isEmpty() && bytes.endsWith(promptBytes))
            return result(READ_PROMPT);
        // A program that never ends its line is cut into pieces.
        if (bytes.size() >= kMaxLineBytes)
            return result(READ_LINE);
    }
}

void CChildProcess::CloseHandles()
{
    for (auto& ends : m_fds) {
        CloseFd(ends[0]);
        CloseFd(ends[1]);
    }
    CloseFd(m_pidfd);
    m_nBufferBytes = m_nBufferPos = 0;
}

void CChildProcess::Terminate()
{
    if (m_pid > 0) {
        // The group goes first, so that nothing the child started lives on:
        // also once the child has ended, as a program it left running in the
        // background is still in its group.
        ::kill(-m_pid, SIGKILL);
        if (m_bRunning)
            ::kill(m_pid, SIGKILL);
        CSignalCleanup::RemoveProcessGroup(m_pid);
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        int got;
        do
            got = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED);
        while (got < 0 && errno == EINTR);
        if (m_bRunning) {
            if (got == 0)
                SetEnding(info);
            m_bRunning = false;
            m_bReported = true;
        }
    }
    CloseHandles();
    m_pid = -1;
    m_strTitle.clear();
}
