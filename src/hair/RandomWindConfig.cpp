/*
 * Reads and writes a strand hair's wind settings through one field list that begins with a
 * version.
 */
#include "hair/RandomWindConfig.h"

#include "hair/RecordFields.h"

namespace HairSim {
namespace {

void WindFields(const auto& transfer, auto& wind) {
    std::int32_t version = 0;
    transfer(version);
    // Only a reader can leave here: a writer sends the 0 set above and cannot change it, so it
    // goes on to the fields.
    if (version > 0)
        return;
    transfer(wind.m_wind_force, wind.m_min_breeze_up_duration, wind.m_max_breeze_up_duration,
             wind.m_min_return_calm_duration, wind.m_max_return_calm_duration, wind.m_min_sleep_duration,
             wind.m_max_sleep_duration, wind.m_min_interrupt_duration, wind.m_max_interrupt_duration);
}

} // namespace

void RandomWindConfig::ReadFrom(AIO::ABinaryReader& reader) {
    WindFields(HairRecord::FieldReader(reader), *this);
}

void RandomWindConfig::WriteTo(AIO::ABinaryWriter& writer) const {
    WindFields(HairRecord::FieldWriter(writer), *this);
}

} // namespace HairSim
