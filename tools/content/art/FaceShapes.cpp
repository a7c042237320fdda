/*
 * Turns JSON recipes into per-vertex moves of the head's model and picks the vertices through
 * which the profile is dragged. ShapeHead adds up source shapes, a look and a push in one list of
 * moves, confines the sum, scales it, and then compares the normals of the head before and after
 * the move. FaceBlendShapes runs it once for a plain recipe and twice for a signed one.
 * SelectProfileRegion stands apart from these and gives back indices into the face piece. Lengths
 * in the recipes for pushes, confinement and widths are millimetres, while moves and positions are
 * metres.
 */
#include "tools/content/art/FaceShapes.h"

#include <algorithm>

namespace Sample {
namespace {

/// The eyeballs are a mesh of their own that no shape moves, so a look must leave the sockets where they are.
void AddLook(const Head& head, const Json& mix, std::vector<glm::vec3>& moves) {
    // Nothing moves within 18 mm of the eye and everything moves in full from 40 mm on; at 29 mm,
    // halfway, a vertex takes half of the look.
    constexpr float kSocket = 0.018f;
    constexpr float kFree = 0.04f;
    const Figure& figure = head.figure();
    const std::vector<glm::vec3> offsets = figure.Offsets(mix);
    // Read from offsets instead of points, the joint gives the look's own shift of the eye. Taking
    // that off leaves the face moving relative to a still eye. The sideways part is dropped
    // because it would push both halves of the face the same way.
    const glm::vec3 drift = figure.art().Joint("eye.L", offsets) * glm::vec3(0, 1, 1);
    const glm::vec3 eye = figure.rig().WorldPosition(figure.rig().IndexOf("RighteyeT"));
    for (size_t i = 0; i < moves.size(); ++i) {
        const Vertex& vertex = head.model().vertices[i];
        // Folding x lets one eye serve for both sides, which needs RighteyeT to lie at positive x.
        const glm::vec3 folded(std::abs(vertex.position.x), vertex.position.y, vertex.position.z);
        moves[i] +=
            (vertex.anchor.Blend(offsets) - drift) * glm::smoothstep(kSocket, kFree, glm::distance(folded, eye));
    }
}

/// A push is written for the side that its landmark is on, and mirrored unless it is "oneSided".
void AddPush(const Head& head, const Json& push, std::vector<glm::vec3>& moves) {
    const glm::vec3 centre = head.PositionOf(push.at("at"));
    const float radius = push.at("radius").get<float>() / 1000;
    const glm::vec3 by = ToVec3(push.at("by")) / 1000.0f;
    // A landmark within 1 mm of the middle plane is its own mirror image, so mirroring it would
    // apply the push twice.
    const bool mirrored = std::abs(centre.x) > 1e-3f && !push.value("oneSided", false);
    const glm::vec3 flip(-1, 1, 1);
    // Is 1 at the landmark, 0.5 at half the radius and 0 from the radius on.
    const auto reach = [&](glm::vec3 p) { return 1 - glm::smoothstep(0.0f, radius, glm::distance(p, centre)); };
    for (size_t i = 0; i < moves.size(); ++i) {
        const glm::vec3 position = head.model().vertices[i].position;
        moves[i] += by * reach(position);
        // Flipping the vertex measures its distance from the mirrored landmark. Where both pushes
        // reach a vertex on the middle plane, their sideways parts cancel and the others add up.
        if (mirrored)
            moves[i] += by * flip * reach(position * flip);
    }
}

/// Fades a shape out between half its radius and its radius from a landmark and its mirror image, so that a source
/// shape which reaches further than its feature leaves the rest of the face alone.
void Confine(const Head& head, const Json& within, std::vector<glm::vec3>& moves) {
    const glm::vec3 centre = head.PositionOf(within.at("at"));
    const float radius = within.at("radius").get<float>() / 1000;
    for (size_t i = 0; i < moves.size(); ++i) {
        const glm::vec3 position = head.model().vertices[i].position;
        const float away =
            std::min(glm::distance(position, centre), glm::distance(position * glm::vec3(-1, 1, 1), centre));
        // With a radius of 40 mm, moves are whole up to 20 mm, halved at 30 mm and gone from 40
        // mm.
        moves[i] *= 1 - glm::smoothstep(radius / 2, radius, away);
    }
}

} // namespace

HeadShape ShapeHead(const Head& head, const Json& recipe, float amount) {
    Model before = head.model();
    HeadShape shape;
    const std::vector<glm::vec3> offsets = head.figure().Offsets(recipe.value("mix", Json::object()));
    for (const Vertex& vertex : before.vertices)
        shape.positions.push_back(vertex.anchor.Blend(offsets));
    if (recipe.contains("look"))
        AddLook(head, recipe["look"], shape.positions);
    if (recipe.contains("push"))
        AddPush(head, recipe["push"], shape.positions);
    // Comes last because it scales the sum of the steps above; a part added later would escape it.
    if (recipe.contains("within"))
        Confine(head, recipe["within"], shape.positions);

    Model after = before;
    const int count = static_cast<int>(before.vertices.size());
    for (int i = 0; i < count; ++i) {
        // Freedom falls to 0 towards the seam with the body, so the head's rim stays joined to the
        // neck whatever the recipe asks for.
        shape.positions[i] *= amount * head.Freedom(i);
        after.vertices[i].position += shape.positions[i];
    }
    // Both sets of normals are computed in the same way, so that their difference holds only the
    // effect of the move.
    before.ComputeNormals();
    after.ComputeNormals();
    // A vertex that stays put can still have its normal turned by neighbours that move, so the
    // freedom is applied here too, or the shading would break at the seam.
    for (int i = 0; i < count; ++i)
        shape.normals.push_back((after.vertices[i].normal - before.vertices[i].normal) * head.Freedom(i));
    return shape;
}

std::vector<std::pair<std::string, HeadShape>> FaceBlendShapes(const Head& head, const Json& recipes) {
    std::vector<std::pair<std::string, HeadShape>> shapes;
    for (const auto& [name, recipe] : recipes.items()) {
        const size_t sign = name.find("{np}");
        if (sign == std::string::npos) {
            shapes.emplace_back(name, ShapeHead(head, recipe));
            continue;
        }
        // With an "n" mix the negative shape swaps only its "mix" and runs at +1, keeping the
        // recipe's look, push and limits. Without one, the whole recipe runs at -1.
        Json negative = recipe;
        if (recipe.contains("n")) {
            negative["mix"] = negative["n"];
            negative.erase("n");
        }
        // The sign replaces the four characters of the placeholder: "mouth{np}" gives "mouthn" and
        // then "mouthp".
        shapes.emplace_back(std::string(name).replace(sign, 4, "n"),
                            ShapeHead(head, negative, recipe.contains("n") ? 1.0f : -1.0f));
        shapes.emplace_back(std::string(name).replace(sign, 4, "p"), ShapeHead(head, recipe));
    }
    return shapes;
}

ProfileRegion SelectProfileRegion(const Head& head, const Json& recipe) {
    const std::vector<Vertex>& vertices = head.face().vertices;
    const auto metres = [&](const char* key) { return recipe.at(key).get<float>() / 1000; };
    ProfileRegion region;
    // One metre is longer than a gap on a face, so the first real gap replaces it.
    region.shortestGap = 1;
    float length = 0;
    for (const Json& height : recipe.at("controlHeights")) {
        // With two coordinates, Locate casts a ray from the front and takes the face vertex
        // nearest to the hit.
        const int vertex = head.Locate({0, height});
        if (!region.controlVertices.empty()) {
            const float gap =
                glm::distance(vertices[vertex].position, vertices[region.controlVertices.back()].position);
            // Two close heights can land on the same vertex. Keeping it twice would make the
            // shortest gap 0 and give two control points one distance.
            if (gap == 0)
                continue;
            region.shortestGap = std::min(region.shortestGap, gap);
            length += gap;
        }
        region.controlVertices.push_back(vertex);
        region.distances.push_back(length);
    }
    // Gaps of 2, 3 and 5 mm end as distances of 0, 0.2, 0.5 and 1.
    for (float& distance : region.distances)
        distance /= length;

    // Relies on the recipe listing its heights from the top down.
    region.top = vertices[region.controlVertices.front()].position.y;
    region.bottom = vertices[region.controlVertices.back()].position.y;
    region.topHalfWidth = metres("topHalfWidth");
    region.bottomHalfWidth = metres("bottomHalfWidth");
    region.topFade = metres("topFade");
    region.bottomFade = metres("bottomFade");
    region.minZ = head.FromFace({0, 0, recipe.at("deepest").get<float>()}).z;
    for (int i = 0; i < static_cast<int>(vertices.size()); ++i) {
        const glm::vec3 p = vertices[i].position;
        // Runs from 0 at the top to 1 at the bottom and is clamped, so the fade bands keep the
        // width of the end they adjoin. Halfway between half widths of 10 and 20 mm, the limit is
        // 15 mm.
        const float down = glm::clamp((region.top - p.y) / (region.top - region.bottom), 0.0f, 1.0f);
        if (p.y <= region.top + region.topFade && p.y >= region.bottom - region.bottomFade && p.z >= region.minZ &&
            std::abs(p.x) <= glm::mix(region.topHalfWidth, region.bottomHalfWidth, down))
            region.movedVertices.push_back(i);
    }
    return region;
}

} // namespace Sample
