#pragma once
// The source of every random choice of cards and deals: the kernel's
// cryptographically secure generator, replaceable so that tests can script it.

#include <cstdint>

class RandomSource
{
public:
    virtual ~RandomSource();

    // Fills value with 32 random bits. Returns 0, or an errno value on failure.
    virtual int Next32(std::uint32_t& value) = 0;

    // The source in use: the system source unless one was installed.
    static RandomSource& Current();
    // Installs a source (not owned); null goes back to the system source.
    static void SetCurrent(RandomSource* source);
};

// getrandom(2).
class SystemRandomSource : public RandomSource
{
public:
    int Next32(std::uint32_t& value) override;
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
