/*
 * Steps a hair's gusting wind and spreads the current gust into four vectors for the strand
 * simulation. The stages hold the gust's direction and strength; Start must put them to sleep
 * before the updates advance them. Reading the vectors changes nothing, so parts that ask with
 * equal strength in one frame get equal winds.
 */
#include "hair/HairSimRandomWind.h"

#include "engine/base/Time.h"

namespace HairSim {

std::array<Vec4, 4> StrandWindVectors(const Quat& direction, float strength, float w) {
    // One radian off +z in the x-z plane, so that no turn about the four axes leaves a vector unmoved.
    const Vec3 base(0.5403023f, 0, 0.84147096f);
    // With no rotation and strength 1, the four results are about (0.95, 0, 0.30), (-0.13, 0,
    // 0.99), (0.41, 0.35, 0.84) and (0.41, -0.35, 0.84).
    const std::array<Vec3, 4> axes{Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    std::array<Vec4, 4> vectors{};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        // The 40 degree turn applies first and `direction` after it, so the spread keeps its shape
        // whichever way the gust blows.
        const Quat turned = direction * glm::angleAxis(glm::radians(40.0f), axes[i]);
        // The base has length 1, so `strength` is the length of each vector; `w` is not scaled.
        vectors[i] = Vec4(strength * (turned * base), w);
    }
    return vectors;
}

// Built anew from the config at each call, so a changed config counts from the next step.
SpringDynamics::WindSettings HairSimRandomWind::Settings() const {
    const RandomWindConfig& config = Require(windConfig, "HairSimRandomWind.windConfig");
    return {.windForce = config.m_wind_force,
            .minBreezeUpDuration = config.m_min_breeze_up_duration,
            .maxBreezeUpDuration = config.m_max_breeze_up_duration,
            .minReturnCalmDuration = config.m_min_return_calm_duration,
            .maxReturnCalmDuration = config.m_max_return_calm_duration,
            .minSleepDuration = config.m_min_sleep_duration,
            .maxSleepDuration = config.m_max_sleep_duration,
            .minInterruptDuration = config.m_min_interrupt_duration,
            .maxInterruptDuration = config.m_max_interrupt_duration};
}

void HairSimRandomWind::Start() {
    _StartFrame = engine::Time::frameCount();
    _Stages.StartSleepStage(Settings());
}

void HairSimRandomWind::DoUpdate(float _deltaTime) {
    _Stages.DoUpdate(Settings(), _deltaTime, engine::Time::deltaTime(), isActive);
}

void HairSimRandomWind::CalculateWindForce4(float /*dt*/, float strength, Vec4& wf1, Vec4& wf2, Vec4& wf3,
                                            Vec4& wf4) const {
    const auto vectors = StrandWindVectors(curWindDirection(), curWindStrength() * strength,
                                           static_cast<float>(engine::Time::frameCount()));
    wf1 = vectors[0];
    wf2 = vectors[1];
    wf3 = vectors[2];
    wf4 = vectors[3];
}

} // namespace HairSim
