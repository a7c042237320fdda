#pragma once

#include "hair/WindStages.h"
#include "io/IVNSerialization.h"

#include <cstdint>

namespace SpringDynamics {

/// Durations are seconds; each stage of a gust draws its own between the two bounds.
struct WindSettings {
    /// The peak strength of a gust.
    float windForce = 0;
    float minBreezeUpDuration = 0;
    float maxBreezeUpDuration = 0;
    float minReturnCalmDuration = 0;
    float maxReturnCalmDuration = 0;
    float minSleepDuration = 0;
    float maxSleepDuration = 0;
    /// Between the gusts that start whatever the stage.
    float minInterruptDuration = 0;
    float maxInterruptDuration = 0;
};

/// The gusts that blow on a spring hair: the stored settings, and the stages that they drive.
class RandomWindBase final : public WindSettings, public WindStages, public AIO::IVNSerialization {
public:
    RandomWindBase();

    void StartSleepStage() { WindStages::StartSleepStage(*this); }
    /// Advances the stages by `deltaTime`, and the forced gusts by the engine's frame time.
    void DoUpdate(float deltaTime);

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("sbwind__"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;
};

/// The wind of the oldest hair files, read only to get past it. Its tag is that of the spring settings.
class RandomWindConfig_Deprecated final : public WindSettings, public AIO::IVNSerialization {
public:
    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("sbmgr___"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter&) const override {}
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) override { ReadChunkFrom(reader); }

    void ReadChunkFrom(AIO::ABinaryReader& reader);
};

} // namespace SpringDynamics
