#include "engine/base/Time.h"

#include "engine/base/Global.h"

#include <algorithm>

namespace engine::Time {

namespace {

constexpr double kFixedStep = 0.02;
// After a long stall the simulation drops time instead of catching up with it.
constexpr double kMaxFixedBacklog = 1.0 / 3;

struct Clock {
    double time = 0;
    double unscaledTime = 0;
    double fixedBacklog = 0;
    float delta = 0;
    float unscaledDelta = 0;
    float scale = 1;
    std::int32_t frame = 0;
    bool inFixedStep = false;
};

} // namespace

float time() {
    return static_cast<float>(Global<Clock>().time);
}
float deltaTime() {
    return Global<Clock>().inFixedStep ? fixedDeltaTime() : Global<Clock>().delta;
}
float unscaledTime() {
    return static_cast<float>(Global<Clock>().unscaledTime);
}
float unscaledDeltaTime() {
    return Global<Clock>().unscaledDelta;
}
float fixedDeltaTime() {
    return static_cast<float>(kFixedStep);
}
std::int32_t frameCount() {
    return Global<Clock>().frame;
}
float timeScale() {
    return Global<Clock>().scale;
}
void setTimeScale(float scale) {
    Global<Clock>().scale = std::max(0.0f, scale);
}

namespace detail {

void BeginFrame(float elapsed) {
    Clock& clock = Global<Clock>();
    ++clock.frame;
    clock.unscaledDelta = std::max(0.0f, elapsed);
    clock.delta = clock.unscaledDelta * clock.scale;
    clock.unscaledTime += clock.unscaledDelta;
    clock.time += clock.delta;
    clock.fixedBacklog = std::min(clock.fixedBacklog + clock.delta, kMaxFixedBacklog);
}

bool NextFixedStep() {
    // Frame times are floats: a frame of exactly one step must not fall short of it.
    constexpr double kRounding = 1e-7;
    Clock& clock = Global<Clock>();
    clock.inFixedStep = clock.fixedBacklog >= kFixedStep - kRounding;
    if (clock.inFixedStep)
        clock.fixedBacklog -= kFixedStep;
    return clock.inFixedStep;
}

double preciseTime() {
    return Global<Clock>().time;
}

} // namespace detail

} // namespace engine::Time
