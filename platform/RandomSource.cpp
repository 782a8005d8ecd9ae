#include "platform/RandomSource.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>

namespace {
std::atomic<RandomSource*> g_installed{nullptr};
}

RandomSource::~RandomSource() = default;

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

int SystemRandomSource::Next32(std::uint32_t& value)
{
    for (;;) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value))
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? errno : EIO;
    }
}

ScopedRandomSource::ScopedRandomSource(RandomSource& source)
    : m_previous(g_installed.exchange(&source))
{
}

ScopedRandomSource::~ScopedRandomSource()
{
    g_installed.store(m_previous);
}
