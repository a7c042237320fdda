#pragma once

#include "core/Json.h"
#include "core/Types.h"

#include <string_view>
#include <vector>

/// The scene's optional render pieces, as "effects" of the scene's settings name them: an object keyed by the class
/// of each generator or controller, whose value overrides its public fields under their own names (`{}` keeps the
/// defaults). A class left out is not in the scene.
namespace SceneEffects {

/// Where the pieces go.
struct Places {
    /// "CustomLightRoot", still inactive: each generator gets a node with a camera below it.
    Handle<Node> lightRoot;
    /// The main scene step's node: its camera runs the image effects, and the step finds its controllers there.
    Handle<Node> mainScene;
};

/// Adds the pieces that `effects` names, in the order of `Names()`. Throws a FormatError for a name that is not a
/// piece and for a field that the piece does not have, or of the wrong type.
void Add(const Json& effects, const Places& places);

/// The classes that the settings may name, in the order in which they are added.
std::vector<std::string_view> Names();

} // namespace SceneEffects
