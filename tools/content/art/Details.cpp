/*
 * Makes the small parts laid on a figure, eyeballs, eye films and nails, and the pictures they
 * wear. Films and nails are sheets whose vertices are placed by casting rays at the surface below,
 * then handed to AddSheet, which settles their facing and welds. The film's mesh and its picture
 * both go through AcrossOpening, so a change to the margin moves the two together.
 */
#include "tools/content/art/Details.h"

#include "tools/content/art/RayCaster.h"

namespace Sample {
namespace {

/// The overlay reaches this share of the opening beyond it on every side, under the lids.
constexpr float kOverlayMargin = 0.15f;

glm::vec2 AcrossOpening(glm::vec2 uv) {
    // Stretches 0 to 1 into -0.15 to 1.15, so 0 and 1 in the result are the edges of the opening
    // itself.
    return uv * (1 + 2 * kOverlayMargin) - kOverlayMargin;
}

/// Adds a sheet that has its own weld numbers, turned over when it faces against `outwards`.
void AddSheet(Model& model, Model sheet, glm::vec3 outwards) {
    // The normal nearest the centre decides for the whole sheet, so a sheet must not curl far
    // round.
    if (glm::dot(sheet.Nearest(sheet.Centre()).normal, outwards) < 0) {
        for (glm::ivec3& triangle : sheet.triangles)
            std::swap(triangle.y, triangle.z);
        sheet.ComputeNormals();
    }
    // The count has to be taken before Append changes it, or the sheet's welds would not be offset
    // by what was there.
    for (Vertex& vertex : sheet.vertices)
        vertex.weld += static_cast<int>(model.vertices.size());
    model.Append(sheet);
}

} // namespace

Model Eyeballs(const Head& head) {
    const Rig& rig = head.figure().rig();
    const std::vector<Model> islands = head.figure().Wear(head.eyeProxy()).Islands();
    Model shell;
    Model eyes;
    // The shell is told from the eyes by its islands' narrow layout: less than a quarter of the
    // picture wide.
    for (const Model& island : islands)
        (island.UvBounds().size.x < 0.25f ? shell : eyes).Append(island);
    for (Vertex& vertex : eyes.vertices) {
        const int bone = rig.IndexOf(vertex.position.x < 0 ? "LefteyeT" : "RighteyeT");
        vertex.weights = {{bone, 1.0f}};
        const glm::vec3 round = glm::normalize(vertex.position - rig.WorldPosition(bone));
        // The sum of two unit vectors points halfway between the ball's own roundness and the
        // shell's normal.
        vertex.normal = glm::normalize(round + shell.Nearest(vertex.position).normal);
    }
    return eyes;
}

Picture EyeTexture(const SourceArt& art, const Json& recipe) {
    Picture texture = art.ReadPicture(recipe.at("art"));
    const glm::vec3 iris = ToColor(recipe.at("iris"));
    const float white = recipe.at("white");
    for (glm::vec4& pixel : texture.pixels()) {
        const glm::vec3 color(pixel);
        const float grey = Luminance(color);
        // The art's irises are the only strongly coloured pixels, and its pupils stay black either way.
        const float saturation =
            1 - std::min({color.r, color.g, color.b}) / (std::max({color.r, color.g, color.b}) + 1e-3f);
        // A pixel of (0.6, 0.45, 0.3) has saturation 0.5 and turns fully into iris. Pure black
        // also counts as saturated, but its grey is 0.
        pixel = glm::vec4(glm::mix(color * white, iris * grey * recipe.at("gain").get<float>(),
                                   glm::smoothstep(0.2f, 0.5f, saturation)),
                          1);
    }
    return texture;
}

Picture EyelashTexture(Picture art, float lowerStrength) {
    // The first half of the rows is the lower lid's; only alpha carries the lashes' shape.
    for (int y = 0; y < art.size().y; ++y)
        for (int x = 0; x < art.size().x; ++x)
            art.At(x, y) = glm::vec4(1, 1, 1, art.At(x, y).a * (2 * y < art.size().y ? lowerStrength : 1));
    return art;
}

Model EyeOverlay(const Head& head) {
    const Rig& rig = head.figure().rig();
    const RayCaster eyes(head.figure().Wear(head.eyeProxy()));
    const EyeOpening& opening = head.eye();
    Model overlay;
    // The opening is measured on the positive side and mirrored by the sign. That reverses the
    // winding of one sheet against the other, which AddSheet evens out.
    for (const float side : {-1.0f, 1.0f}) {
        const auto place = [&](glm::vec2 uv) {
            const glm::vec2 across = AcrossOpening(uv);
            const float x = glm::mix(opening.inner(), opening.outer(), across.x);
            const float y = glm::mix(opening.Lower(x) - 0.3f, opening.Upper(x) + 0.3f, across.y);
            const glm::vec3 front = head.FromFace({side * x, y, 30});
            const auto hit = eyes.Cast(front, {0, 0, -1}, 0.03f);
            Vertex vertex;
            // The film floats 0.0001 in front of the eyeball. Where the ray misses, the vertex
            // goes to the ray's end instead.
            vertex.position = front - glm::vec3(0, 0, hit ? hit->distance - 0.0001f : 0.03f);
            vertex.weights = {{rig.IndexOf("Head"), 1.0f}};
            return vertex;
        };
        AddSheet(overlay, Sheet({20, 8}, place), {0, 0, 1});
    }
    return overlay;
}

Picture EyeOverlayTexture() {
    return Picture::Painted({128, 128}, [](glm::vec2 uv) {
        const glm::vec2 across = AcrossOpening(uv);
        const float underUpperLid = 0.75f * glm::smoothstep(0.5f, 1.05f, across.y);
        const float overLowerLid = 0.3f * (1 - glm::smoothstep(-0.05f, 0.2f, across.y));
        const float inCorners = 0.55f * glm::smoothstep(0.25f, 0.55f, std::abs(across.x - 0.5f));
        // Each shade lets a share of the light through, and the shares multiply, so overlaps never
        // exceed 1: 0.75 and 0.55 together give 0.8875.
        return glm::vec4(0.16f, 0.08f, 0.07f, 1 - (1 - underUpperLid) * (1 - overLowerLid) * (1 - inCorners));
    });
}

Model Nails(const Figure& figure, const Json& recipes) {
    const Rig& rig = figure.rig();
    const RayCaster skin(figure.skin());
    Model nails;
    for (const Sided& nail : BothSides(recipes)) {
        const int bone = rig.IndexOf(nail.entry.at("bone"));
        // A mirrored bone has all its axes negated. The cross product of two negated axes is
        // unchanged, so across keeps its sign.
        const glm::mat3 axes = glm::mat3_cast(rig.WorldRotation(bone)) * (nail.mirrored ? -1.0f : 1.0f);
        const float roll = glm::radians(nail.entry.at("roll").get<float>());
        const glm::vec3 along = -axes[0];
        const glm::vec3 outwards = std::cos(roll) * axes[2] + std::sin(roll) * axes[1];
        const glm::vec3 across = glm::cross(along, outwards);
        const glm::vec3 joint = rig.WorldPosition(bone);
        // The ray leaves the joint inside the finger; a bone with no skin within 0.05 along it
        // raises an error.
        const float fingertip = skin.Cast(joint, along, 0.05f).value().distance;
        const glm::vec2 size = ToVec2(nail.entry.at("size")) / 1000.0f;
        const auto place = [&](glm::vec2 uv) {
            const glm::vec2 square = uv * 2.0f - 1.0f;
            // Pulls in the corners only: (1, 1) shrinks to about 0.81 on each axis, while (1, 0)
            // stays.
            const glm::vec2 rounded =
                square * glm::sqrt(1.0f - 0.35f * glm::vec2(square.y * square.y, square.x * square.x));
            const glm::vec2 flat = rounded * size / 2.0f;
            // At the tip flat.y is half the length, so the nail ends 0.002 short of the fingertip.
            const glm::vec3 inside = joint + along * (fingertip - 0.002f - size.y / 2 + flat.y);
            // Directions fan out from the finger's inside, so the nail curves round it: 0.006 to
            // the side leans by 45 degrees.
            const glm::vec3 direction = glm::normalize(outwards * 0.006f + across * flat.x);
            Vertex vertex;
            vertex.position = inside + direction * (skin.Cast(inside, direction, 0.03f).value().distance + 0.0007f);
            vertex.weights = figure.skin().Nearest(vertex.position).weights;
            return vertex;
        };
        AddSheet(nails, Sheet({6, 8}, place), outwards);
    }
    return nails;
}

Picture NailTexture(glm::vec3 color, glm::vec3 tipColor) {
    return Picture::Painted({64, 64}, [=](glm::vec2 uv) {
        const float tip = glm::smoothstep(0.8f, 0.88f, uv.y);
        // The moon is a disc centred just below the root, at most 0.4 of the tip's colour.
        const float moon = 0.4f * (1 - glm::smoothstep(0.2f, 0.3f, glm::distance(uv, {0.5f, -0.05f})));
        return glm::vec4(glm::mix(color, tipColor, std::max(tip, moon)), 1);
    });
}

} // namespace Sample
