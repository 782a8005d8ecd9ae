/*
 * Keeps two fixed tables, process groups and temporary file paths, that OnEndingSignal walks when
 * one of the three ending signals arrives. Slots are claimed and freed by atomic exchange, so the
 * handler needs no lock to read them. Adding a valid entry installs the handlers first; removing
 * one frees its slot for later use. The handler ends the process itself, so no destructors run
 * after it.
 */
#include "platform/SignalCleanup.h"

#include <QtCore/QFile>

#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler reads these tables without locks");

// A group slot holds a process group id, 0 when free.
std::atomic<pid_t> g_groups[CSignalCleanup::kMaxGroups];

// A file slot is free (0), being written or cleared by its owner (1), or
// holds a path the handler may remove (2).
enum : int { kSlotFree = 0, kSlotBusy = 1, kSlotLive = 2 };
// state guards path: the bytes are written only while the slot is busy, and the handler reads them
// only once it is live.
struct CFileSlot
{
    std::atomic<int> state{kSlotFree};
    char path[CSignalCleanup::kMaxPathBytes];
};
CFileSlot g_files[CSignalCleanup::kMaxFiles];

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void AddEndingSignals(sigset_t& set)
{
    for (int sig : kEndingSignals)
        ::sigaddset(&set, sig);
}

// Stops every group, removes every file and ends the process. Only
// async-signal-safe calls.
void OnEndingSignal(int sig)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        const pid_t group = slot.load(std::memory_order_acquire);
        // A free slot must be skipped: kill with 0 would hit the process's own group.
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
    for (CFileSlot& slot : g_files) {
        if (slot.state.load(std::memory_order_acquire) == kSlotLive)
            ::unlink(slot.path);
    }
    ::_exit(128 + sig);
}

} // namespace

void CSignalCleanup::Install()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnEndingSignal;
        ::sigemptyset(&action.sa_mask);
        // Masks all three, so a second ending signal cannot interrupt the handler in its thread.
        AddEndingSignals(action.sa_mask);
        for (int sig : kEndingSignals) {
            struct sigaction current;
            if (::sigaction(sig, nullptr, &current) != 0)
                continue;
            // An ignored signal stays ignored; a handler of someone else's stays.
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
                continue;
            ::sigaction(sig, &action, nullptr);
        }
    });
}

bool CSignalCleanup::AddProcessGroup(pid_t group)
{
    if (group <= 0)
        return false;
    Install();
    for (std::atomic<pid_t>& slot : g_groups) {
        // Set again for every slot, because a failed exchange writes the slot's value into it.
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void CSignalCleanup::RemoveProcessGroup(pid_t group)
{
    if (group <= 0)
        return;
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
            return;
    }
}

bool CSignalCleanup::AddTempFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The length limit leaves a byte for the terminator, so at most 4095 bytes fit. A zero byte
    // inside would cut the path short and make it name another file.
    if (name.isEmpty() || name.size() >= kMaxPathBytes || name.contains('\0'))
        return false;
    Install();
    const CCleanupSignalBlock block;
    for (CFileSlot& slot : g_files) {
        int expected = kSlotFree;
        if (!slot.state.compare_exchange_strong(expected, kSlotBusy, std::memory_order_acq_rel))
            continue;
        std::memcpy(slot.path, name.constData(), static_cast<std::size_t>(name.size()));
        slot.path[name.size()] = '\0';
        // The release makes the whole path visible to a handler that sees the slot live.
        slot.state.store(kSlotLive, std::memory_order_release);
        return true;
    }
    return false;
}

// Frees one matching slot only; a path added twice must be removed twice.
void CSignalCleanup::RemoveTempFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const CCleanupSignalBlock block;
    for (CFileSlot& slot : g_files) {
        if (slot.state.load(std::memory_order_acquire) != kSlotLive || std::strcmp(slot.path, name.constData()) != 0)
            continue;
        int expected = kSlotLive;
        if (!slot.state.compare_exchange_strong(expected, kSlotBusy, std::memory_order_acq_rel))
            continue;
        slot.path[0] = '\0';
        slot.state.store(kSlotFree, std::memory_order_release);
        return;
    }
}

void CSignalCleanup::DeleteTempFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // The file goes first: a signal between the two steps still finds it registered, and a second
    // unlink merely fails.
    QFile::remove(path);
    RemoveTempFile(path);
}

int CSignalCleanup::GroupCount()
{
    int count = 0;
    for (const std::atomic<pid_t>& slot : g_groups)
        count += slot.load(std::memory_order_acquire) > 0 ? 1 : 0;
    return count;
}

int CSignalCleanup::FileCount()
{
    // Slots are read one by one, so the count is exact only while no other thread adds or removes
    // files.
    int count = 0;
    for (const CFileSlot& slot : g_files)
        count += slot.state.load(std::memory_order_acquire) == kSlotLive ? 1 : 0;
    return count;
}

CCleanupSignalBlock::CCleanupSignalBlock()
{
    sigset_t set;
    ::sigemptyset(&set);
    AddEndingSignals(set);
    ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

// Restores the saved mask rather than unblocking, so the end of an inner block leaves the outer
// one's signals blocked.
CCleanupSignalBlock::~CCleanupSignalBlock()
{
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
