#pragma once

#include "core/Types.h"

class GameInit;

namespace AvatarScene {

/// The application's name, which the basic resource bundle of a package must be written for.
inline constexpr const char* kAppName = "CorvantaAvatar";
/// The resource that holds the scene's numbers; docs/start-up.md describes it.
inline constexpr const char* kSettingsName = "Config/scene.json";

/// Makes the module's one scene: the start-up component, the cameras, the lights and the background. The module
/// starts with the next frame. Throws when the settings are missing or incomplete. Without `effects` the settings'
/// "effects" are left out, for pictures that must stay as plain as a photograph.
Handle<GameInit> Assemble(bool effects = true);

} // namespace AvatarScene
