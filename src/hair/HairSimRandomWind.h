#pragma once

#include "hair/RandomWindBase.h"
#include "hair/RandomWindConfig.h"

#include <array>
#include <cstdint>
#include <optional>

namespace HairSim {

using SpringDynamics::eWindState;

/// The gusting wind of one strand hair, which every strand part of the hair reads. The hair steps it once a frame;
/// each strand simulation turns its direction and strength into the four wind vectors of its kernels.
class HairSimRandomWind {
public:
    using UpdateValue = SpringDynamics::WindStages::UpdateValue;

    /// Sleeps first, from this frame on.
    void Start();
    /// Advances the stages by `_deltaTime`, and the forced gusts by the engine's frame time. Throws NullReferenceError
    /// without a `windConfig`, as does Start.
    void DoUpdate(float _deltaTime);
    /// The current gust blown along four directions 40 degrees about it, each scaled by `strength` and carrying the
    /// engine's frame number as its fourth value. `dt` is not read.
    void CalculateWindForce4(float dt, float strength, Vec4& wf1, Vec4& wf2, Vec4& wf3, Vec4& wf4) const;
    /// Pitched 10 to 20 degrees up, in any compass direction.
    static Quat RandomWindDirection() { return SpringDynamics::WindStages::RandomWindDirection(); }

    /// The stage's own values; those of a return to calm reach only the `callback`.
    const Quat& curWindDirection() const { return _Stages.curWindDirection(); }
    float curWindStrength() const { return _Stages.curWindStrength(); }
    Vec3 curWindForce() const { return _Stages.curWindForce(); }
    eWindState state() const { return _Stages.state(); }
    /// The engine's frame number at `Start`. The strands' flutter counts the frames from there, so that a hair moves
    /// alike in the frames after it was set up however many frames the engine had drawn before.
    std::int32_t startFrame() const { return _StartFrame; }

    /// Sees every stage update; none at first.
    UpdateValue& callback() { return _Stages.callback; }
    /// While false, a breeze-up or a return to calm computes nothing.
    bool isActive = true;
    /// Set by the hair from its data; a copy, so that the wind does not outlive what it reads.
    std::optional<RandomWindConfig> windConfig;

private:
    SpringDynamics::WindSettings Settings() const;

    SpringDynamics::WindStages _Stages;
    std::int32_t _StartFrame = 0;
};

/// The four wind vectors of a gust of rotation `direction` and strength `strength`, in the order +y, -y, +z, -z of
/// the axes that they are turned 40 degrees about, with `w` as their fourth value.
std::array<Vec4, 4> StrandWindVectors(const Quat& direction, float strength, float w);

} // namespace HairSim
