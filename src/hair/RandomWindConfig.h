#pragma once

namespace AIO {
class ABinaryReader;
class ABinaryWriter;
} // namespace AIO

namespace HairSim {

/// The gusts that blow on a strand hair. Durations are seconds; each stage draws its own between the two bounds.
struct RandomWindConfig {
    /// The peak strength of a gust.
    float m_wind_force = 1;
    float m_min_breeze_up_duration = 0.5f;
    float m_max_breeze_up_duration = 1.5f;
    float m_min_return_calm_duration = 0.8f;
    float m_max_return_calm_duration = 2;
    float m_min_sleep_duration = 2;
    float m_max_sleep_duration = 5;
    /// Between the gusts that start whatever the stage.
    float m_min_interrupt_duration = 2;
    float m_max_interrupt_duration = 6;

    /// A record of a later version changes nothing, and only its version is consumed.
    void ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

} // namespace HairSim
