#include "tools/content/art/ClothBake.h"

#include "tools/content/art/RayCaster.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace Sample {
namespace {

/// Cloth further than this from the skin has room enough to swing.
constexpr float kFarFromSkin = 0.2f;

/// Of the way from the hip to the knee.
constexpr float kThighStart = 0.2f;

/// Below the pinned part, the cloth is let go over this height.
constexpr float kLettingGo = 0.08f;

/// Of the distances from the axis of the skin near it, between two shares of the way along: the radius that that
/// share of the skin lies within.
float RadiusAround(const Model& skin, glm::vec3 from, glm::vec3 to, glm::vec2 along, float share,
                   const std::function<bool(glm::vec3)>& counts) {
    constexpr float kReach = 0.2f;
    const glm::vec3 span = to - from;
    std::vector<float> distances;
    for (const Vertex& vertex : skin.vertices) {
        const float s = glm::dot(vertex.position - from, span) / glm::dot(span, span);
        const float distance = glm::length(vertex.position - (from + span * s));
        if (s >= along.x && s <= along.y && distance < kReach && counts(vertex.position))
            distances.push_back(distance);
    }
    if (distances.empty())
        throw std::runtime_error("no skin lies around a collider");
    std::ranges::sort(distances);
    return distances[static_cast<size_t>(share * static_cast<float>(distances.size() - 1))];
}

/// Every bone's world matrix, parents first.
std::vector<glm::mat4> Worlds(const Rig& rig) {
    std::vector<glm::mat4> worlds;
    for (const Bone& bone : rig.bones)
        worlds.push_back((bone.parent < 0 ? glm::identity<glm::mat4>() : worlds[bone.parent]) *
                         glm::translate(glm::identity<glm::mat4>(), bone.position) * glm::mat4_cast(bone.rotation));
    return worlds;
}

/// What skinning makes of each vertex's rest place in a pose, as the blend of its bones' matrices.
std::vector<glm::mat4> Skinning(const Model& garment, const std::vector<glm::mat4>& restInverse, const Rig& pose) {
    const std::vector<glm::mat4> worlds = Worlds(pose);
    std::vector<glm::mat4> blends;
    for (const Vertex& vertex : garment.vertices) {
        glm::mat4 blend(0);
        for (const auto& [bone, share] : vertex.weights)
            blend += share * (worlds[bone] * restInverse[bone]);
        blends.push_back(blend);
    }
    return blends;
}

} // namespace

HipsAndThighs::HipsAndThighs(const Model& skin, const Rig& rest) {
    const auto at = [&](int bone) { return rest.WorldPosition(bone); };
    const int leftHip = rest.IndexOf("LeftUpLeg");
    const int rightHip = rest.IndexOf("RightUpLeg");
    // The pelvis lies within the flesh around the hip joints, which is thinnest in front.
    const float pelvis = RadiusAround(skin, at(leftHip), at(rightHip), {0.2f, 0.8f}, 0.05f,
                                      [&](glm::vec3 p) { return std::abs(p.y - at(leftHip).y) < 0.04f; });
    m_limbs.push_back({leftHip, rightHip, 0, glm::vec2(pelvis)});
    for (const std::string side : {"Left", "Right"}) {
        const int hip = rest.IndexOf(side + "UpLeg");
        const int knee = rest.IndexOf(side + "Leg");
        // Only this leg's skin: the other thigh lies near the top of this one.
        const auto ownSide = [&](glm::vec3 p) { return p.x * at(hip).x > 0 && std::abs(p.x) > 0.02f; };
        m_limbs.push_back({hip,
                           knee,
                           kThighStart,
                           {RadiusAround(skin, at(hip), at(knee), {kThighStart, kThighStart + 0.15f}, 1.0f, ownSide),
                            RadiusAround(skin, at(hip), at(knee), {0.8f, 0.95f}, 1.0f, ownSide)}});
    }
}

std::vector<Capsule> HipsAndThighs::In(const Rig& pose) const {
    std::vector<Capsule> capsules;
    for (const Limb& limb : m_limbs)
        capsules.push_back({glm::mix(pose.WorldPosition(limb.from), pose.WorldPosition(limb.to), limb.start),
                            pose.WorldPosition(limb.to), limb.radii});
    return capsules;
}

std::vector<ClothClip> BakeCloth(const Model& garment, const Model& skin, const Rig& rest,
                                 const Choreographer& choreographer, const Json& recipe) {
    const float pinnedAbove = recipe.at("pinnedAbove");
    const float frameRate = recipe.at("frameRate");
    const float hold = recipe.value("hold", 0.0f);
    ClothSettings settings;
    settings.damping = recipe.value("damping", settings.damping);
    settings.bending = recipe.value("bending", settings.bending);
    settings.thickness = recipe.value("thickness", settings.thickness);

    // Pushed out of the capsules alone, cloth could still lie within the skin where a thigh is not round; so it may
    // come in towards the body only by the room that it has there at rest.
    const RayCaster caster(skin);
    // The cut is held just below the band, where the cloth still lies on the hips, and less and less further down:
    // the hem hangs freely, so that it trails the body and swings on after it.
    const float hem = std::ranges::min(garment.vertices, {}, [](const Vertex& v) { return v.position.y; }).position.y;
    const float letGo = pinnedAbove - kLettingGo;
    std::vector<float> pinning;
    std::vector<float> room;
    for (const Vertex& vertex : garment.vertices) {
        const float y = vertex.position.y;
        const float held = hold * glm::smoothstep(hem, letGo, y);
        pinning.push_back(y >= pinnedAbove ? 1.0f : glm::mix(held, 1.0f, glm::smoothstep(letGo, pinnedAbove, y)));
        const auto skinBeneath = caster.Cast(vertex.position, -vertex.normal, kFarFromSkin);
        room.push_back(std::max((skinBeneath ? skinBeneath->distance : kFarFromSkin) - settings.thickness, 0.0f));
    }
    const Cloth cloth(garment, pinning, room);
    const HipsAndThighs colliders(skin, rest);
    std::vector<glm::mat4> restInverse;
    for (const glm::mat4& world : Worlds(rest))
        restInverse.push_back(glm::inverse(world));

    std::vector<ClothClip> clips;
    for (const std::string name : recipe.at("clips")) {
        const float length = choreographer.Length(name);
        const int frames = std::max(1, static_cast<int>(std::lround(length * frameRate)));
        const auto body = [&](float time) {
            const Rig pose = choreographer.BodyPose(name, time);
            BodyState state{{}, {}, colliders.In(pose)};
            const std::vector<glm::mat4> blends = Skinning(garment, restInverse, pose);
            for (size_t i = 0; i < garment.vertices.size(); ++i) {
                state.carried.push_back(blends[i] * glm::vec4(garment.vertices[i].position, 1));
                state.outwards.push_back(glm::normalize(glm::mat3(blends[i]) * garment.vertices[i].normal));
            }
            return state;
        };
        const std::vector<std::vector<glm::vec3>> poses = cloth.Loop(body, length, frames, settings);
        ClothClip& clip = clips.emplace_back(ClothClip{name, frames, {}});
        for (int frame = 0; frame < frames; ++frame) {
            const std::vector<glm::mat4> blends =
                Skinning(garment, restInverse, choreographer.BodyPose(name, length * frame / frames));
            for (size_t i = 0; i < garment.vertices.size(); ++i)
                clip.displacements.push_back(glm::vec3(glm::inverse(blends[i]) * glm::vec4(poses[frame][i], 1)) -
                                             garment.vertices[i].position);
        }
    }
    return clips;
}

} // namespace Sample
