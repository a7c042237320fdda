#pragma once

#include "core/Types.h"

class AvatarEx;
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

/// The collision file that keeps shown strands out of the head, neck and shoulders.
inline constexpr const char* kStrandCollisionName = "HairSim/sdf_collision_data";

/// Switches the hair manager's strands on, which the module's start-up switches off, and gives it the materials that
/// it draws them and their shadows with.
void SwitchStrandsOn();

/// Shows the strands of the avatar's strand hair: switches them on as `SwitchStrandsOn` does, sets the avatar's
/// strand-hair objects up again with the collision file and, with `transmittance`, drawn into the transmittance maps of
/// a transmittance computer aimed at the avatar's head. Call it again after every build of the avatar, which makes its
/// hair objects anew.
void ShowStrands(const Handle<AvatarEx>& avatar, bool transmittance = true);

} // namespace AvatarScene
