#pragma once

#include "tools/content/art/Head.h"

namespace Sample {

/// Paints the textures of make-up. A texture's recipe names its decal "region" and its "size".
namespace MakeUp {

/// Its "strokes" in all four channels, or up to four lists of them under "channels".
Picture Masks(const Head& head, const Json& recipe);

/// Its "layers", each a colour with strokes, as one colour and coverage.
Picture Layers(const Head& head, const Json& recipe);

/// A gloss map whose "gloss" is broken up by "glitter".
Picture Gloss(const Json& recipe);

/// The coverage of a source eyebrow in the eyebrow region, as a mask.
Picture EyebrowHairs(const Head& head, const std::string& proxy, glm::ivec2 size);

/// White, with the hairs' coverage times "hairs" and a pencilled "fill" between them.
Picture Eyebrow(const Picture& hairs, const Json& density);

/// Lashes on the source's cards, with each card drawn out from the lid by "length".
Model Eyelashes(const Head& head, const Json& recipe);

} // namespace MakeUp
} // namespace Sample
