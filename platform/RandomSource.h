#pragma once
// The source of every random choice of cards and deals: the kernel's
// cryptographically secure generator, replaceable so that tests can script it.

#include <cstddef>
#include <cstdint>
#include <mutex>

class RandomSource
{
public:
    virtual ~RandomSource();

    // Fills value with 32 random bits. Returns 0, or an errno value on failure.
    virtual int Next32(std::uint32_t& value) = 0;
    // Fills count values, as count calls of Next32 would. Returns 0, or the
    // errno value of the first failure (the values are then not to be used).
    virtual int NextBlock(std::uint32_t* values, std::size_t count);

    // The source in use: the system source unless one was installed.
    static RandomSource& Current();
    // Installs a source (not owned); null goes back to the system source.
    static void SetCurrent(RandomSource* source);
};

// getrandom(2), read a block at a time: one system call per value would cap
// dealing near 16,000 deals a second. Safe to share between threads; every
// byte read from the kernel is handed out once and then cleared.
class SystemRandomSource : public RandomSource
{
public:
    SystemRandomSource();
    ~SystemRandomSource() override;
    SystemRandomSource(const SystemRandomSource&) = delete;
    SystemRandomSource& operator=(const SystemRandomSource&) = delete;

    int Next32(std::uint32_t& value) override;
    // One lock for the whole block.
    int NextBlock(std::uint32_t* values, std::size_t count) override;

    static constexpr std::size_t kBufferSize = 4096;

private:
    // Refills the buffer; 0 or an errno value (the buffer then stays empty).
    int Refill();

    std::mutex m_mutex;
    unsigned char m_buffer[kBufferSize];
    std::size_t m_nPos = kBufferSize;   // next unused byte; kBufferSize when empty
};

// Installs a source for the lifetime of this object.
class ScopedRandomSource
{
public:
    explicit ScopedRandomSource(RandomSource& source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

private:
    RandomSource* m_previous;
};
