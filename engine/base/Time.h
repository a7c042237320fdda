#pragma once

#include <cstdint>

/// The frame clock, in seconds. It stands still during a frame.
namespace engine::Time {

/// Scaled time since the engine started.
float time();
/// Scaled duration of the last frame; inside a fixed step, the step's.
float deltaTime();
float unscaledTime();
float unscaledDeltaTime();
float fixedDeltaTime();
/// Frames begun so far: 0 before the first.
std::int32_t frameCount();

float timeScale();
void setTimeScale(float scale);

namespace detail {
void BeginFrame(float elapsed);
/// Enters the next fixed step if one is due; otherwise leaves the fixed steps of this frame.
bool NextFixedStep();
/// time() at full precision.
double preciseTime();
} // namespace detail

} // namespace engine::Time
