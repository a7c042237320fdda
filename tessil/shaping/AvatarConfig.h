#pragma once

#include <cstdint>
#include <string>

namespace tessil {

/// What the module has said about its avatars. Main thread only.
struct AvatarConfig {
    std::int32_t (*hash)(const char*) = nullptr;
    std::uint32_t faceTextureSize = 1024;
    std::uint32_t bodyTextureSize = 1024;
};

const AvatarConfig& avatarConfig();

/// The hash of a bone or shape name. Throws until the module has given its function.
std::uint32_t NameHash(const std::string& name);

} // namespace tessil
