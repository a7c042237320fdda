#pragma once

#include "tools/content/art/Head.h"
#include "tools/content/art/RayCaster.h"

namespace Sample {

/// How strongly something covers a point of face space, from 0 to 1.
using Mask = std::function<float(glm::vec3)>;

/// A list of strokes as one mask, the same on both sides of the face. A stroke is one of
/// "spot", "lips", "upperLid", "lowerLid" and "wing"; one of negative "strength" erases what came before it.
Mask MaskOf(const Head& head, const Json& strokes);

/// Paints a decal region's texture from face-space points.
Picture PaintRegion(const Head& head, const std::string& region, glm::ivec2 size,
                    const std::function<glm::vec4(glm::vec3)>& paint);

/// The hairs of a source eyebrow, cast onto the skin from the front.
Mask EyebrowMask(const Head& head, const std::string& proxy);

} // namespace Sample
