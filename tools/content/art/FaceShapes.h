#pragma once

#include "tools/content/art/Head.h"

namespace Sample {

/// A change of every vertex of the head's model.
struct HeadShape {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
};

/// Makes a shape from its recipe: "mix" (source shapes), "look" (source shapes of the whole head, with the eyes held
/// in place) and "push" (a soft dent or bulge around a landmark), all times `amount` and confined to "within".
HeadShape ShapeHead(const Head& head, const Json& recipe, float amount = 1);

/// The blend shapes by name. A recipe whose name holds "{np}" gives a negative and a positive shape.
std::vector<std::pair<std::string, HeadShape>> FaceBlendShapes(const Head& head, const Json& recipes);

/// A stretch of the profile that is edited by dragging vertices of the face's middle line. Metres.
struct ProfileRegion {
    std::vector<int> controlVertices; ///< From the top down.
    std::vector<float> distances;     ///< Along the line, from 0 to 1.
    std::vector<int> movedVertices;
    float top = 0, bottom = 0, topHalfWidth = 0, bottomHalfWidth = 0, minZ = 0;
    float topFade = 0, bottomFade = 0, shortestGap = 0;
};

ProfileRegion SelectProfileRegion(const Head& head, const Json& recipe);

} // namespace Sample
