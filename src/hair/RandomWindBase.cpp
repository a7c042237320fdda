/*
 * Gives a spring hair's wind its starting settings, passes them to the gust stages on each update,
 * and moves them to and from a record. One field list serves the writer, the reader and the oldest
 * record's reader, so the order of its names is the stored order for all three.
 */
#include "hair/RandomWindBase.h"

#include "engine/base/Time.h"
#include "hair/RecordFields.h"

namespace SpringDynamics {
namespace {

void WindFields(const auto& transfer, auto& wind) {
    transfer(wind.windForce, wind.minBreezeUpDuration, wind.maxBreezeUpDuration, wind.minReturnCalmDuration,
             wind.maxReturnCalmDuration, wind.minSleepDuration, wind.maxSleepDuration, wind.minInterruptDuration,
             wind.maxInterruptDuration);
}

} // namespace

RandomWindBase::RandomWindBase()
    : WindSettings{.windForce = 0.05f,
                   .minBreezeUpDuration = 0.5f,
                   .maxBreezeUpDuration = 1.5f,
                   .minReturnCalmDuration = 0.8f,
                   .maxReturnCalmDuration = 2,
                   .minSleepDuration = 2,
                   .maxSleepDuration = 5,
                   .minInterruptDuration = 2,
                   .maxInterruptDuration = 6} {}

void RandomWindBase::DoUpdate(float deltaTime) {
    WindStages::DoUpdate(*this, deltaTime, engine::Time::deltaTime());
}

void RandomWindBase::WriteTo(AIO::ABinaryWriter& writer) const {
    WindFields(HairRecord::FieldWriter(writer), *this);
}

void RandomWindBase::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    WindFields(HairRecord::FieldReader(reader), *this);
}

void RandomWindConfig_Deprecated::ReadChunkFrom(AIO::ABinaryReader& reader) {
    // A version above 0 leaves the nine settings at the values they had, and whatever follows the
    // version stays unread.
    if (reader.ReadInt32() <= 0)
        WindFields(HairRecord::FieldReader(reader), *this);
}

} // namespace SpringDynamics
