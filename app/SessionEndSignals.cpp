/*
 * Turns SIGTERM and SIGHUP into one call of onEnd from the Qt event loop. The constructor opens a
 * pipe, watches its read end, then installs the handler; the handler writes a byte, which wakes
 * OnReadable. The pipe's ends and the former handlers are shared by the whole process, so a second
 * object installs nothing while one is active.
 */
#include "app/SessionEndSignals.h"

#include <QtCore/QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's ends; the write end is what the handler reads, so it is atomic.
std::atomic<int> g_writeFd{-1};
int g_readFd = -1;
constexpr int kSignals[] = {SIGTERM, SIGHUP};
// Entry i holds what was installed for kSignals[i], so both arrays keep the same length and order.
struct sigaction g_previous[2];

extern "C" void OnEndSignal(int sig)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(sig);
        // A full pipe already holds a request to end: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

CSessionEndSignals::CSessionEndSignals(std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    // One watcher per process.
    if (g_writeFd.load() >= 0)
        return;
    int fds[2];
    // Non-blocking at both ends: the handler never waits on a full pipe, and OnReadable's loop
    // ends once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readFd = fds[0];
    g_writeFd.store(fds[1]);
    m_pNotifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSessionEndSignals::OnReadable);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action{};
        action.sa_handler = &OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
    m_bInstalled = true;
}

CSessionEndSignals::~CSessionEndSignals()
{
    if (!m_bInstalled)
        return;
    // The handlers go first, so that no later signal writes to a descriptor already closed.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    const int writeFd = g_writeFd.exchange(-1);
    ::close(writeFd);
    ::close(g_readFd);
    g_readFd = -1;
}

void CSessionEndSignals::OnReadable()
{
    unsigned char bytes[64];
    while (::read(g_readFd, bytes, sizeof bytes) > 0) {
    }
    if (m_bEnded)
        return;
    m_bEnded = true;
    if (m_onEnd)
        m_onEnd();
}
