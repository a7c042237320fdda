/*
 * Runs the wind as a cycle of timed stages, sleep, breeze-up and return to calm, and reports
 * force, strength and direction through the callback. DoUpdate steps the current stage and starts
 * the next one when it runs out; a second timer can restart the breeze-up during any stage. The
 * Start methods draw a new length and reset the stage clock.
 */
#include "hair/WindStages.h"

#include "engine/math/Random.h"
#include "hair/RandomWindBase.h"

namespace SpringDynamics {
namespace {

constexpr float kShortestSleep = 0.00001f;
constexpr float kShortestStage = 0.1f;

} // namespace

void WindStages::StartSleepStage(const WindSettings& settings) {
    _State = eWindState::EWS_Sleep;
    _StageTimeLen = engine::Random::Range(settings.minSleepDuration, settings.maxSleepDuration);
    _StageTime = 0;
    // A sleep drawn as 0 is skipped at once. The chain from calm through sleep ends at the
    // breeze-up, whose length has a floor.
    if (_StageTimeLen < kShortestSleep)
        StartBreezeUpStage(settings);
}

void WindStages::StartBreezeUpStage(const WindSettings& settings) {
    _State = eWindState::EWS_BreezeUp;
    // The floor keeps the division by _StageTimeLen in the breeze-up finite.
    _StageTimeLen =
        std::max(kShortestStage, engine::Random::Range(settings.minBreezeUpDuration, settings.maxBreezeUpDuration));
    _StageTime = 0;
    _CurWindDirection = RandomWindDirection();
}

void WindStages::StartReturnCalmStage(const WindSettings& settings) {
    _State = eWindState::EWS_ReturnCalm;
    _StageTimeLen = engine::Random::Range(settings.minReturnCalmDuration, settings.maxReturnCalmDuration);
    _StageTime = 0;
    // A calm shorter than 0.1 is skipped, so the division by its length does not meet 0.
    if (_StageTimeLen < kShortestStage)
        StartSleepStage(settings);
}

Quat WindStages::RandomWindDirection() {
    const float pitch = engine::Random::Range(-20.0f, -10.0f);
    const float heading = engine::Random::Range(0.0f, 360.0f);
    return engine::Euler(pitch, heading, 0);
}

bool WindStages::Advance(float deltaTime) {
    _StageTime += deltaTime;
    return _StageTime < _StageTimeLen;
}

bool WindStages::CheckAndUpdateRelaxStage(float deltaTime) {
    const bool goesOn = Advance(deltaTime);
    // Zeros go out on every step of the sleep, active or not.
    if (callback)
        callback(Vec3(0), 0, Vec3(0));
    return goesOn;
}

bool WindStages::CheckAndUpdateBreezeUpStage(const WindSettings& settings, float deltaTime, bool active) {
    if (!active)
        return Advance(deltaTime);
    // A quarter sine: 0 at the start, about 0.71 of windForce halfway, near full at the end.
    _CurWindStrength = std::sin(engine::kPi / 2 * _StageTime / _StageTimeLen) * settings.windForce;
    const Vec3 gust = GustDirection(_CurWindDirection);
    _CurWindForce = _CurWindStrength * gust;
    if (callback)
        callback(_CurWindForce, _CurWindStrength, gust);
    return Advance(deltaTime);
}

bool WindStages::CheckAndUpdateReturnCalmStage(const WindSettings& settings, float deltaTime, bool active) {
    if (!active)
        return Advance(deltaTime);
    // At u = 0.5 the two factors below are 0.75 and 0.5, so 0.375 of windForce is left.
    const float u = _StageTime / _StageTimeLen;
    const Vec3 gust = GustDirection(_CurWindDirection);
    // It falls from the full force, not from where the breeze-up stopped.
    const float strength = (1 - u * u) * (settings.windForce * (std::cos(engine::kPi * u) + 1) / 2);
    if (callback)
        callback(strength * gust, strength, gust);
    return Advance(deltaTime);
}

void WindStages::DoUpdate(const WindSettings& settings, float deltaTime, float frameTime, bool active) {
    switch (_State) {
    case eWindState::EWS_ReturnCalm:
        if (!CheckAndUpdateReturnCalmStage(settings, deltaTime, active))
            StartSleepStage(settings);
        break;
    case eWindState::EWS_BreezeUp:
        if (!CheckAndUpdateBreezeUpStage(settings, deltaTime, active))
            StartReturnCalmStage(settings);
        break;
    case eWindState::EWS_Sleep:
        if (!CheckAndUpdateRelaxStage(deltaTime))
            StartBreezeUpStage(settings);
        break;
    }
    // Checked after the switch, so a forced gust overrides whatever stage was just started, and it
    // draws a new direction.
    _InterruptTime += frameTime;
    if (_InterruptTime > _InterruptTimeLen) {
        _InterruptTime = 0;
        _InterruptTimeLen = engine::Random::Range(settings.minInterruptDuration, settings.maxInterruptDuration);
        StartBreezeUpStage(settings);
    }
}

} // namespace SpringDynamics
