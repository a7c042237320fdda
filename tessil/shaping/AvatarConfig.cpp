/*
 * Keeps the one avatar configuration of the process, set by the module and put back to its
 * defaults after shutdown, when hashing a name throws again.
 */
#include "tessil/shaping/AvatarConfig.h"

#include "tessil/api/shaping.h"
#include "tessil/core/Environment.h"
#include "tessil/core/Object.h"
#include "tessil/data/Checks.h"

namespace tessil {

namespace {

struct : Service {
    void PostShutdown() override { config = {}; }
    AvatarConfig config;
} g_avatars;

} // namespace

const AvatarConfig& avatarConfig() {
    return g_avatars.config;
}

std::uint32_t NameHash(const std::string& name) {
    Require(g_avatars.config.hash != nullptr, "The avatar configuration has no hash function.");
    // The bits stay and only the sign is lost: a hash of -1 becomes 4294967295.
    return static_cast<std::uint32_t>(g_avatars.config.hash(name.c_str()));
}

} // namespace tessil

void AvatarConfig_Initialize(const uint8_t* /*boneNames*/, int32_t boneNamesLength, int32_t (*hash)(const char*),
                             uint32_t faceRTSize, uint32_t bodyRTSize) {
    tessil::Guard([&] {
        tessil::Require(boneNamesLength == 0 && faceRTSize > 0 && bodyRTSize > 0,
                        "The avatar configuration is not valid.");
        // Reached only with accepted arguments, so a refused call keeps the earlier configuration.
        tessil::g_avatars.config = {hash, faceRTSize, bodyRTSize};
    });
}
