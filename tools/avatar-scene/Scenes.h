#pragma once

#include "core/Json.h"
#include "core/Types.h"

#include <nlohmann/json.hpp>

#include <string>

class AvatarEx;

namespace Scenes {

/// Puts the named scene on a main avatar that has just been built; the numbers of each scene are in
/// Config/scenes.json of the package. Throws for a name that is no scene's.
void Assemble(const std::string& scene, const Handle<AvatarEx>& avatar, const Json& numbers);
/// Whether there is a scene of that name.
bool Exists(const std::string& scene);

/// What the scene shows now, in world space: the main avatar's head line, spring bones and body colliders, and the
/// GPU-simulated hair read back from the GPU; `withSkin` adds her posed head and body skin.
Json Probe(const Handle<AvatarEx>& avatar, bool withSkin = false);

} // namespace Scenes
