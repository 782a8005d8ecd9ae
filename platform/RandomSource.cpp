/*
 * Hands out random 32-bit values from one process-wide source that can be replaced at run time.
 * Current gives the installed source or, when none is set, a system source built on first use.
 * That one serves single values and blocks from the same buffer under m_mutex, and Refill runs
 * once fewer than four bytes are left.
 */
#include "platform/RandomSource.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace {
std::atomic<RandomSource*> g_installed{nullptr};
}

RandomSource::~RandomSource() = default;

int RandomSource::NextBlock(std::uint32_t* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int err = Next32(values[i]);
        if (err != 0)
            return err;
    }
    return 0;
}

RandomSource& RandomSource::Current()
{
    static SystemRandomSource system;
    RandomSource* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : system;
}

void RandomSource::SetCurrent(RandomSource* source)
{
    g_installed.store(source, std::memory_order_release);
}

SystemRandomSource::SystemRandomSource()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

SystemRandomSource::~SystemRandomSource()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

int SystemRandomSource::Refill()
{
    std::size_t filled = 0;
    while (filled < kBufferSize) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // carries on from filled.
        const ssize_t got = getrandom(m_buffer + filled, kBufferSize - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            // m_nPos is left alone on failure, so the buffer still counts as used up and the next
            // call tries again.
            std::memset(m_buffer, 0, filled);
            return err;
        }
        if (got == 0) {
            std::memset(m_buffer, 0, filled);
            return EIO;
        }
        filled += static_cast<std::size_t>(got);
    }
    m_nPos = 0;
    return 0;
}

int SystemRandomSource::Next32(std::uint32_t& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPos + sizeof value > kBufferSize) {
        const int err = Refill();
        if (err != 0)
            return err;
    }
    std::memcpy(&value, m_buffer + m_nPos, sizeof value);
    // A value handed out is not kept where a later reader could see it.
    std::memset(m_buffer + m_nPos, 0, sizeof value);
    m_nPos += sizeof value;
    return 0;
}

int SystemRandomSource::NextBlock(std::uint32_t* values, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t done = 0;
    while (done < count) {
        if (m_nPos + sizeof(std::uint32_t) > kBufferSize) {
            const int err = Refill();
            if (err != 0)
                return err;
        }
        // Takes what is still wanted or what the buffer holds, whichever is less: 1500 values from
        // an empty buffer come as 1024, then 476 after another refill.
        const std::size_t take =
            std::min(count - done, (kBufferSize - m_nPos) / sizeof(std::uint32_t));
        const std::size_t bytes = take * sizeof(std::uint32_t);
        std::memcpy(values + done, m_buffer + m_nPos, bytes);
        std::memset(m_buffer + m_nPos, 0, bytes);
        m_nPos += bytes;
        done += take;
    }
    return 0;
}

// The exchange saves the old source and installs the new one in one step; nested scopes must end
// in reverse order.
ScopedRandomSource::ScopedRandomSource(RandomSource& source)
    : m_previous(g_installed.exchange(&source))
{
}

ScopedRandomSource::~ScopedRandomSource()
{
    g_installed.store(m_previous);
}
