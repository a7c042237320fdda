#include "tools/content/art/FacePaint.h"

#include <memory>

namespace Sample {
namespace {

/// A mask over the front view of one half of the face.
using Stroke = std::function<float(glm::vec2)>;

/// 1 inside, where `distance` is negative, and 0 outside, with an edge `softness` wide on either side.
float Edge(float distance, float softness) {
    return 1 - glm::smoothstep(-softness, softness, distance);
}

/// An ellipse that fades from its "core" to its rim; "roll" raises its outer end.
Stroke Spot(const Json& spot) {
    const glm::vec2 centre = ToVec2(spot.at("spot"));
    const glm::vec2 radii = ToVec2(spot.at("radii"));
    const float roll = glm::radians(spot.value("roll", 0.0f));
    const glm::mat2 unroll(std::cos(roll), -std::sin(roll), std::sin(roll), std::cos(roll));
    const float core = spot.value("core", 0.0f);
    return [=](glm::vec2 p) { return 1 - glm::smoothstep(core, 1.0f, glm::length(unroll * (p - centre) / radii)); };
}

/// "lips" holds the half width and the heights of the upper and the lower lip. They meet along a parabola through the
/// mouth's landmarks.
Stroke Lips(const Head& head, const Json& lips) {
    const glm::vec3 size = ToVec3(lips.at("lips"));
    const float bow = lips.value("bow", 1.2f);
    const float taper = lips.value("taper", 0.8f);
    const float softness = lips.value("softness", 0.6f);
    const glm::vec3 corner = head.ToFace(head.PositionOf("RightMouthCorner"));
    const float middle = head.ToFace(head.PositionOf("MouthLine")).y;
    return [=](glm::vec2 p) {
        const float line = glm::mix(middle, corner.y, std::min(p.x * p.x / (corner.x * corner.x), 1.0f));
        const float across = p.x / size.x;
        const float swell = std::pow(std::max(1 - across * across, 0.0f), taper);
        const float upper = size.y * swell - bow * (1 - glm::smoothstep(0.0f, 0.3f, across));
        return Edge(std::max({p.y - line - upper, line - size.z * swell - p.y, p.x - size.x}), softness);
    };
}

/// A band along an eyelid, with its widths at the inner corner, the middle and the outer corner.
/// It starts at the lid's edge, or "above" it.
Stroke LidBand(const EyeOpening& eye, const Json& band, bool upper) {
    const glm::vec3 widths = ToVec3(band.at(upper ? "upperLid" : "lowerLid"));
    const float softness = band.value("softness", 0.3f);
    const float above = band.value("above", 0.0f);
    return [=, &eye](glm::vec2 p) {
        const float across = glm::clamp(eye.Across(p.x), 0.0f, 1.0f);
        const float width =
            across < 0.5f ? glm::mix(widths.x, widths.y, 2 * across) : glm::mix(widths.y, widths.z, 2 * across - 1);
        const float height = upper ? p.y - eye.Upper(p.x) : eye.Lower(p.x) - p.y;
        const float beyond = std::max({eye.inner() - p.x, p.x - eye.outer(), 0.0f});
        const float start = above > 0 ? Edge(above - height, softness) : Edge(-height - 0.8f, 0.4f + beyond);
        return start * Edge(std::hypot(std::max(height - above, 0.0f), beyond) - width, softness) *
               glm::min(3 * width, 1.0f);
    };
}

/// A tapering flick from the upper lid's outer end to "wing", measured from the outer corner.
Stroke Wing(const EyeOpening& eye, const Json& wing) {
    const float width = wing.at("width");
    const float rootX = eye.outer() - 2;
    const glm::vec2 root(rootX, eye.Upper(rootX) + width / 2);
    const glm::vec2 line = glm::vec2(eye.outer(), eye.Upper(eye.outer())) + ToVec2(wing.at("wing")) - root;
    return [=](glm::vec2 p) {
        const float along = glm::clamp(glm::dot(p - root, line) / glm::dot(line, line), 0.0f, 1.0f);
        return Edge(glm::distance(p, root + line * along) - width * (1 - along), 0.25f);
    };
}

Stroke StrokeOf(const Head& head, const Json& stroke) {
    if (stroke.contains("spot"))
        return Spot(stroke);
    if (stroke.contains("lips"))
        return Lips(head, stroke);
    if (stroke.contains("wing"))
        return Wing(head.eye(), stroke);
    return LidBand(head.eye(), stroke, stroke.contains("upperLid"));
}

/// Keeps what is painted from the front off the ears, the back of the head and the neck seam.
float Frontness(glm::vec3 point) {
    const float underJaw = std::max(-point.y - 75, 0.0f);
    return glm::smoothstep(-55.0f, -30.0f, point.z - 1.3f * underJaw);
}

} // namespace

Mask MaskOf(const Head& head, const Json& strokes) {
    std::vector<std::pair<Stroke, float>> layers;
    for (const Json& stroke : strokes)
        layers.emplace_back(StrokeOf(head, stroke), stroke.value("strength", 1.0f));
    return [layers](glm::vec3 point) {
        const float frontness = Frontness(point);
        if (frontness == 0)
            return 0.0f;
        float cover = 0;
        for (const auto& [stroke, strength] : layers)
            cover += stroke({std::abs(point.x), point.y}) * strength * (strength < 0 ? cover : 1 - cover);
        return cover * frontness;
    };
}

Picture PaintRegion(const Head& head, const std::string& region, glm::ivec2 size,
                    const std::function<glm::vec4(glm::vec3)>& paint) {
    const Model& face = head.face();
    return face.Bake(
        size, [&](const SurfacePoint& point) { return paint(head.ToFace(face.At(point, &Vertex::position))); },
        head.regions().at(region).rect);
}

Mask EyebrowMask(const Head& head, const std::string& proxy) {
    const auto cards = std::make_shared<Model>(head.figure().Wear(proxy));
    const auto caster = std::make_shared<RayCaster>(*cards);
    const auto hairs = std::make_shared<Picture>(head.figure().art().ReadPicture(
        "proxies/" + proxy + "/textures/" + proxy.substr(proxy.find('/') + 1) + ".png"));
    return [=, &head](glm::vec3 point) {
        const auto hit = caster->Cast(head.FromFace(point + glm::vec3(0, 0, 15)), {0, 0, -1}, 0.025f);
        return hit ? hairs->Sample(cards->At(hit->point, &Vertex::artUv)).a : 0.0f;
    };
}

} // namespace Sample
