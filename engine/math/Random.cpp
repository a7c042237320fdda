#include "engine/math/Random.h"

#include "engine/base/Global.h"

#include <cmath>
#include <random>

namespace engine::Random {

namespace {

// The standard fixes this generator's sequence but not its distributions', so the ranges are mapped here.
struct Generator {
    std::mt19937_64 next{std::random_device{}()};
};

} // namespace

void Seed(std::uint64_t seed) {
    Global<Generator>().next.seed(seed);
}

float value() {
    constexpr std::uint64_t kLargest = (1 << 24) - 1;
    return static_cast<float>(Global<Generator>().next() & kLargest) / kLargest;
}

float Range(float min, float max) {
    return std::lerp(min, max, value());
}

int Range(int min, int max) {
    if (min == max)
        return min;
    const std::int64_t span = std::int64_t{max} - min;
    const auto offset =
        static_cast<std::int64_t>(Global<Generator>().next() % static_cast<std::uint64_t>(std::abs(span)));
    return static_cast<int>(min + (span < 0 ? -offset : offset));
}

} // namespace engine::Random
