#pragma once

#include <cstdint>

/// The shared uniform generator. One seed gives one sequence on every platform. Main thread only.
namespace engine::Random {

void Seed(std::uint64_t seed);
/// In [0, 1], both ends included.
float value();
/// In [min, max], both ends included.
float Range(float min, float max);
/// In [min, max): `max` is never drawn, unless it equals `min`.
int Range(int min, int max);

} // namespace engine::Random
