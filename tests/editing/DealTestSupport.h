#pragma once
// Random numbers from a seed, so that a test can run many reproducible deals
// through RandomInt.

#include "platform/RandomSource.h"

#include <cstdint>
#include <random>

class CSeededRandomSource : public RandomSource
{
public:
    explicit CSeededRandomSource(std::uint32_t seed) : m_engine(seed) {}

    int Next32(std::uint32_t& value) override
    {
        value = static_cast<std::uint32_t>(m_engine());
        return 0;
    }

private:
    std::mt19937 m_engine;
    ScopedRandomSource m_scope{*this};
};
