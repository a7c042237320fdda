#pragma once

#include "tools/content/Output.h"
#include "tools/content/Studio.h"

namespace ADE {
class AvatarStrandHairDataEntity;
}

namespace Sample {

/// A hair style of simulated strands grown along the cards of a pattern, with the cards as its meshes: the recipe's
/// "strands" says how (see shop.json). `texture` is the cards' hair texture, whose tangents run along the strands.
Ref<ADE::AvatarStrandHairDataEntity> StrandStyle(const Studio& studio, const std::string& id, const Model& cards,
                                                 const Picture& texture, const Json& recipe);

/// The head and shoulders for strands to collide with, and the eyebrows as fine hair on the head's triangles.
void WriteStrandResources(const Studio& studio, const Output& output);

} // namespace Sample
