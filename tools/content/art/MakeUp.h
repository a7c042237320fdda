#pragma once

#include "tools/content/art/Head.h"

namespace Sample {

/// Paints the textures of make-up. A texture's recipe names its decal "region" and its "size".
namespace MakeUp {

/// One of: "strokes", as a mask; up to four lists of them, one to each of the "channels"; "layers", each a colour with
/// strokes, as one colour and coverage; a gloss map whose "gloss" is broken up by "glitter".
Picture Texture(const Head& head, const Json& recipe);

/// The coverage of a source eyebrow in the eyebrow region, as a mask.
Picture EyebrowHairs(const Head& head, const std::string& proxy, glm::ivec2 size);

/// White, with the hairs' coverage times "hairs" and a pencilled "fill" between them.
Picture Eyebrow(const Picture& hairs, const Json& density);

/// Lashes on the source's cards, with each card drawn out from the lid by "length".
Model Eyelashes(const Head& head, const Json& recipe);

} // namespace MakeUp
} // namespace Sample
