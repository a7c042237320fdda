#pragma once

#include <cstdint>

/// Uniform doubles in [0, 1) from a seed: the same sequence for a seed on every platform and in every run, for the
/// noise, jitter and kernels that a picture must repeat exactly. Not for anything that must be unpredictable.
class UniformRandom {
public:
    explicit UniformRandom(std::uint64_t seed) : m_state(seed) {}

    double next() {
        // SplitMix64; the top 53 bits make the double.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        z ^= z >> 31U;
        return static_cast<double>(z >> 11U) * 0x1.0p-53;
    }

private:
    std::uint64_t m_state;
};
