#pragma once

#include "core/Types.h"

#include <functional>

namespace SpringDynamics {

struct WindSettings;

enum class eWindState : std::int32_t { EWS_Sleep = 0, EWS_BreezeUp = 1, EWS_ReturnCalm = 2 };

/// The gusts of a wind: it sleeps, breezes up along a random direction, returns to calm and sleeps again, and every few
/// seconds a gust starts whatever the stage. Durations are drawn from the engine's shared generator.
class WindStages {
public:
    /// Force, strength and direction of the stage just stepped; all zero while the wind sleeps.
    using UpdateValue = std::function<void(Vec3 winForce, float winStrength, Vec3 windDirection)>;

    /// Advances the stage by `deltaTime` and the forced gusts' timer by `frameTime`. While not `active` the stages
    /// still run their course, but a breeze-up or a return to calm computes nothing and reports nothing.
    void DoUpdate(const WindSettings& settings, float deltaTime, float frameTime, bool active = true);
    void StartSleepStage(const WindSettings& settings);
    void StartBreezeUpStage(const WindSettings& settings);
    void StartReturnCalmStage(const WindSettings& settings);

    /// Pitched 10 to 20 degrees up, in any compass direction.
    static Quat RandomWindDirection();
    /// Where a gust of rotation `rotation` blows.
    static Vec3 GustDirection(const Quat& rotation) { return rotation * engine::kForward; }

    /// Kept from the last breeze-up through the return to calm and the sleep.
    const Quat& curWindDirection() const { return _CurWindDirection; }
    float curWindStrength() const { return _CurWindStrength; }
    Vec3 curWindForce() const { return _CurWindForce; }
    eWindState state() const { return _State; }

    UpdateValue callback;

private:
    // Each reports whether the stage goes on.
    bool CheckAndUpdateRelaxStage(float deltaTime);
    bool CheckAndUpdateBreezeUpStage(const WindSettings& settings, float deltaTime, bool active);
    bool CheckAndUpdateReturnCalmStage(const WindSettings& settings, float deltaTime, bool active);
    bool Advance(float deltaTime);

    Quat _CurWindDirection = engine::MakeQuat(0, 0, 0, 0);
    float _CurWindStrength = 0;
    Vec3 _CurWindForce{0};
    eWindState _State = eWindState::EWS_Sleep;
    float _StageTimeLen = 0;
    float _StageTime = 0;
    float _InterruptTime = 0;
    float _InterruptTimeLen = 10;
};

} // namespace SpringDynamics
