/*
 * Builds a skinned figure from the source art: it shapes and scales the art's points, sets up the
 * skeleton from them, finds a transform for each point that carries it onto that skeleton, and
 * shares out the bone weights. The constructor runs these stages in a fixed order, since each
 * reads what the earlier ones left in the members. Afterwards the points, warps and weights stay
 * as they are, and Place turns them into vertices, for the skin and for any proxy that Wear fits
 * later. The art is held by reference and must outlive the figure.
 */
#include "tools/content/art/Figure.h"

#include "engine/math/Trigonometry.h"
#include "tools/content/art/Dent.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace Sample {
namespace {

constexpr glm::vec3 kMirrorX(-1, 1, 1);
constexpr glm::vec3 kAxisX(1, 0, 0);

/// A limb's axes: -x runs along it and y points as nearly as it can along `yHint`.
glm::mat3 LimbAxes(glm::vec3 along, glm::vec3 yHint) {
    // The first cross product gives a z square to the limb and the hint, and the second rebuilds y
    // square to the limb, since the hint itself may lean. The hint must not run parallel to the
    // limb, or there is no z to normalize.
    const glm::vec3 x = -glm::normalize(along);
    const glm::vec3 z = glm::normalize(glm::cross(x, yHint));
    return {x, glm::cross(z, x), z};
}

glm::mat3 Scaling(glm::vec3 factors) {
    return glm::scale(glm::mat4(1), factors);
}

/// For each source bone, the entry that lists it or its nearest ancestor under "source"; -1 for none.
std::vector<int> AssignSourceBones(const SourceArt& art, const std::vector<Sided>& entries) {
    // If two entries list the same source bone, the later one wins.
    std::map<std::string, int> listed;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        for (const Json& name : entries[i].entry.at("source"))
            listed[name] = i;
    std::vector<int> assigned;
    for (int bone = 0; bone < art.boneCount(); ++bone) {
        // The search stops at the first listed name in the lineage, so an entry for a finger bone
        // takes precedence over one for the hand above it.
        const std::vector<std::string> lineage = art.Lineage(bone);
        const auto found =
            std::ranges::find_if(lineage, [&](const std::string& name) { return listed.contains(name); });
        assigned.push_back(found == lineage.end() ? -1 : listed[*found]);
    }
    return assigned;
}

/// Hands a weight from bone to bone along a line, so that measuring bones own the band that they measure.
class Chain {
public:
    Chain(const Rig& rig, const Sided& influence) {
        const Json& entry = influence.entry;
        // Stops must be in ascending order, because Spread looks them up with a binary search.
        for (const Json& stop : entry.at("stops"))
            m_stops.push_back({rig.IndexOf(stop.at(0)), stop.at(1).get<float>()});
        const int frame = rig.IndexOf(entry.value("frame", "Root"));
        m_origin = rig.WorldPosition(frame);
        const glm::vec3 axis = glm::normalize(Vec3Or(entry, "axis", -kAxisX));
        // The axis is given in the frame bone's own space. On the mirrored side it goes through
        // that bone's mirror first, as the bone's axes are not a plain reflection of the left
        // ones.
        m_axis = rig.WorldRotation(frame) * (influence.mirrored ? axis * rig.bones[frame].mirror : axis);
    }

    // Splits a share between the two stops around the position, or gives it whole to the end bone
    // when the position lies outside the chain, so the amount handed out equals `share`. Between
    // stops at 0.1 and 0.3, a point at 0.15 is a quarter of the way and gives about 0.84 to the
    // first bone and 0.16 to the second.
    void Spread(glm::vec3 position, float share, Weights& weights) const {
        const float along = glm::dot(position - m_origin, m_axis);
        const auto next = std::ranges::upper_bound(m_stops, along, {}, &Stop::at);
        if (next == m_stops.begin() || next == m_stops.end()) {
            weights[next == m_stops.end() ? m_stops.back().bone : next->bone] += share;
            return;
        }
        const float t = glm::smoothstep(next[-1].at, next->at, along);
        weights[next[-1].bone] += share * (1 - t);
        weights[next->bone] += share * t;
    }

private:
    struct Stop {
        int bone;
        float at;
    };
    std::vector<Stop> m_stops;
    glm::vec3 m_origin{0};
    glm::vec3 m_axis{0};
};

/// An anchor's shares without the negative ones that reach outside its triangle.
glm::vec3 InsideShares(const Anchor& anchor) {
    // Shares of (1.2, -0.3, 0.1) become about (0.92, 0, 0.08). Negative shares would give negative
    // bone weights and throw the blended warp off.
    const glm::vec3 shares = glm::max(anchor.shares, 0.0f);
    return shares / (shares.x + shares.y + shares.z);
}

} // namespace

// The order matters. Bones are placed from the shaped points and from warps onto bones that
// already exist, Warp needs the whole rig, Weigh measures warped points, the eyelids take their
// part from finished weights, and Place reads all of it.
Figure::Figure(const SourceArt& art, const Json& recipe) : m_art(art), m_skin(art.skin()) {
    Shape(recipe);
    const std::vector<Sided> warps = BothSides(recipe.at("warps"));
    for (const Sided& bone : BothSides(recipe.at("bones")))
        AddBone(bone, warps);
    Warp(warps);
    Weigh(BothSides(recipe.at("influences")));
    // The mirrored flag can be left out here, because WeighEyelid tells the side from where the
    // lid's bone stands.
    for (const Sided& lid : BothSides(recipe.at("eyelids")))
        WeighEyelid(lid.entry);
    for (Vertex& vertex : m_skin.vertices)
        Place(vertex, glm::vec3(0));
    m_skin.ComputeNormals();

    // A copy in which only the listed bones turn, so indices hold for both rigs.
    m_heeledRig = m_rig;
    for (const Sided& turn : BothSides(recipe.at("heelPitch")))
        m_heeledRig.bones[m_rig.IndexOf(turn.entry.at(0))].rotation *=
            glm::angleAxis(glm::radians(turn.entry.at(1).get<float>()), kAxisX);
}

void Figure::Shape(const Json& recipe) {
    m_points = m_art.Offsets(recipe.at("shape"));
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i] += m_art.points()[i];
    // Only points that the skin uses set the height; other points of the art may lie above or
    // below them.
    const auto [lowest, highest] =
        std::ranges::minmax_element(m_skin.vertices, {}, [&](const Vertex& v) { return m_points[v.weld].y; });
    const glm::vec3 floor(0, m_points[lowest->weld].y, 0);
    // A figure 16 units tall in the art and 1.6 in the recipe gets a scale of 0.1. The scale is
    // kept, since proxies and later mixes are still in the art's units.
    m_scale = recipe.at("height").get<float>() / (m_points[highest->weld].y - floor.y);
    for (glm::vec3& point : m_points)
        point = (point - floor) * m_scale;

    // Dents follow the scaling, so they work at the figure's final size. Each one sees the points,
    // and the joint it is centred on, as the dents before it left them.
    for (const auto& [entry, mirrored] : BothSides(recipe.at("dents"))) {
        const Dent dent(entry, mirrored,
                        entry.contains("joint") ? m_art.Joint(entry["joint"], m_points) : glm::vec3(0));
        for (glm::vec3& point : m_points)
            point += dent.MoveOf(point);
    }
}

void Figure::AddBone(const Sided& bone, const std::vector<Sided>& warps) {
    static const std::map<std::string, glm::vec3> mirrors{
        {"world", kMirrorX}, {"spine", {1, 1, -1}}, {"arm", glm::vec3(-1)}};
    const Json& entry = bone.entry;
    const int parent = entry.contains("parent") ? m_rig.IndexOf(entry["parent"]) : -1;
    const glm::vec3 parentMirror = parent < 0 ? kMirrorX : m_rig.bones[parent].mirror;
    const int index = static_cast<int>(m_rig.bones.size());
    // A bone without "axes" takes its parent's mirror, so a limb has to name it only once.
    const glm::vec3 mirror = entry.contains("axes") ? mirrors.at(entry["axes"]) : parentMirror;
    // The bone goes in unplaced, because SetWorldRotation below needs it in the rig. Its parent
    // must already be there.
    m_rig.bones.push_back({entry.at("name"), parent, glm::vec3(0), glm::quat(1, 0, 0, 0), mirror});

    // A joint on a limb that a warp moves must move with it, or the bone would stay where the
    // unwarped limb was. When no warp matches, the joint is used as it is in the shaped figure.
    glm::mat4 carrier(1);
    for (const Sided& warp : warps)
        if (warp.entry.at("source").at(0) == entry.value("carriedBy", ""))
            carrier = WarpOf(warp);
    const auto joint = [&](const Json& name) { return glm::vec3(carrier * glm::vec4(m_art.Joint(name, m_points), 1)); };
    const glm::vec3 side = bone.mirrored ? kMirrorX : glm::vec3(1);

    glm::vec3& position = m_rig.bones[index].position;
    // The offset is in the parent's space, so it is mirrored through the parent's mirror, and the
    // joint is brought into that space before it is added.
    position = Vec3Or(entry, "position", glm::vec3(0)) * (bone.mirrored ? parentMirror : glm::vec3(1));
    if (entry.contains("joint"))
        position += glm::vec3(glm::inverse(m_rig.World(parent)) * glm::vec4(joint(entry["joint"]), 1));

    glm::mat3 leftAxes(1);
    if (entry.contains("knuckles")) {
        const glm::vec3 along = joint(entry["joint"].get<std::string>() + ">") - joint(entry["joint"]);
        const glm::vec3 across = joint(entry["knuckles"].at(1)) - joint(entry["knuckles"].at(0));
        // `side` flips what was measured on the mirrored limb over to the left, so that both sides
        // are built by the same rule and flipped back below.
        leftAxes = LimbAxes(along * side, across * side);
    } else if (entry.contains("along")) {
        leftAxes = LimbAxes(ToVec3(entry["along"]), {0, 0, -1});
    } else if (entry.value("axes", "") == "world") {
        leftAxes = glm::mat3_cast(glm::angleAxis(glm::radians(entry.value("pitch", 0.0f)), kAxisX));
    } else {
        // Without axes of its own, the bone keeps an identity rotation and stays aligned with its
        // parent.
        return;
    }
    // A reflection alone is not a rotation and has no quaternion. Each mirror flips one or three
    // axes, so together with the flip of x the handedness is restored and the product is a proper
    // rotation.
    m_rig.SetWorldRotation(index,
                           glm::quat_cast(bone.mirrored ? Scaling(kMirrorX) * leftAxes * Scaling(mirror) : leftAxes));
}

// Gives the transform that takes "from" joints of the shaped figure to "to" points on the rig's
// bones. One pair only translates; two pairs also turn the limb and stretch it. The bones named in
// "to" must be placed before the call.
glm::mat4 Figure::WarpOf(const Sided& warp) const {
    const Json& entry = warp.entry;
    const auto from = [&](int end) { return m_art.Joint(entry.at("from").at(end), m_points); };
    const auto to = [&](int end) {
        const int bone = m_rig.IndexOf(entry.at("to").at(end).at(0));
        const glm::vec3 offset =
            ToVec3(entry["to"][end].at(1)) * (warp.mirrored ? m_rig.bones[bone].mirror : glm::vec3(1));
        return glm::vec3(m_rig.World(bone) * glm::vec4(offset, 1));
    };
    glm::mat3 linear(1);
    if (entry.at("from").size() == 2) {
        const glm::vec3 source = from(1) - from(0);
        const glm::vec3 target = to(1) - to(0);
        const float stretch = entry.value("rigid", false) ? 1 : glm::length(target) / glm::length(source);
        const glm::vec3 axis = glm::normalize(source);
        // Along the limb the factors add up to `stretch`, and across it only `girth` is left. A
        // limb of 0.2 that must span 0.25 has a stretch of 1.25 and, at a girth of 1, keeps its
        // thickness.
        const float girth = entry.value("girth", 1.0f);
        linear = glm::mat3_cast(RotationBetween(source, target)) *
                 (girth * linear + (stretch - girth) * glm::outerProduct(axis, axis));
    }
    // Read from right to left: the first joint goes to the origin, is turned and stretched there,
    // and lands exactly on its target.
    return glm::translate(glm::translate(glm::mat4(1), to(0)) * glm::mat4(linear), -from(0));
}

void Figure::Warp(const std::vector<Sided>& warps) {
    std::vector<glm::mat4> moves;
    // One transform for each source bone, so the bone index from WeightsOf can look it up
    // directly. Bones that no warp claims stay in place.
    for (const int warp : AssignSourceBones(m_art, warps))
        moves.push_back(warp < 0 ? glm::mat4(1) : WarpOf(warps[warp]));
    for (int point = 0; point < static_cast<int>(m_points.size()); ++point) {
        glm::mat4 sum(0);
        for (const auto& [bone, share] : m_art.WeightsOf(point))
            sum += moves[bone] * share;
        // The lower right element has summed the shares, so dividing by it makes up for weights
        // that do not total 1. A point without weights is not moved.
        m_warps.push_back(sum[3].w > 0 ? sum / sum[3].w : glm::mat4(1));
    }
}

void Figure::Weigh(const std::vector<Sided>& influences) {
    const std::vector<int> assigned = AssignSourceBones(m_art, influences);
    std::vector<Chain> chains;
    for (const Sided& influence : influences)
        chains.emplace_back(m_rig, influence);
    // The first influence must be the trunk: it takes in source bones that no entry claims, and
    // the part of a weight that an entry's "share" leaves over.
    const Chain& trunk = chains.at(0);
    for (int point = 0; point < static_cast<int>(m_points.size()); ++point) {
        // Chains measure along the finished rig, so the point has to be warped first.
        const glm::vec3 position = m_warps[point] * glm::vec4(m_points[point], 1);
        Weights& weights = m_weights.emplace_back();
        for (const auto& [bone, share] : m_art.WeightsOf(point)) {
            const int chain = std::max(assigned[bone], 0);
            // With a "share" of 0.8, a source weight of 0.5 gives 0.4 to the limb's own chain and
            // 0.1 to the trunk.
            const float own = influences[chain].entry.value("share", 1.0f);
            chains[chain].Spread(position, share * own, weights);
            trunk.Spread(position, share * (1 - own), weights);
        }
    }
}

/// A lid bone turns about the eye; a point follows it as far as the art's closed eye turns that point.
void Figure::WeighEyelid(const Json& lid) {
    const int bone = m_rig.IndexOf(lid.at("bone"));
    const glm::vec3 pivot = m_rig.WorldPosition(bone);
    const float travel = glm::radians(lid.at("travel").get<float>());
    const std::vector<glm::vec3> closing = Offsets(lid.at("closed"));
    // The angle about the eye in side view: 0 straight ahead and growing downwards, so a point as
    // far below the pivot as in front of it is at 45 degrees.
    const auto pitch = [&](glm::vec3 p) { return engine::Atan2(pivot.y - p.y, p.z - pivot.z); };
    for (size_t point = 0; point < m_points.size(); ++point) {
        const glm::vec3 open = m_points[point];
        // Leaves out the other half of the face, the middle plane, and what lies more than 4 mm
        // behind the pivot, where the angle nears its jump at half a turn. Unwarped points can be
        // compared with the rig here because the warp leaves the head alone.
        if (open.x * pivot.x <= 0 || open.z < pivot.z - 0.004f)
            continue;
        // If the bone travels 40 degrees and closing turns this point by 10, its share is 0.25. A
        // lid that closes upwards needs a negative travel; a turn against the travel clamps to 0.
        const float share = glm::clamp((pitch(open + closing[point]) - pitch(open)) / travel, 0.0f, 1.0f);
        // The other bones shrink before the lid is added, so the total weight does not change.
        for (auto& [other, weight] : m_weights[point])
            weight *= 1 - share;
        m_weights[point][bone] += share;
    }
}

// Warp and weights blend with the inside shares, but the position uses the anchor's full shares,
// so a vertex that hangs over its triangle keeps its place.
void Figure::Place(Vertex& vertex, glm::vec3 offset) const {
    const glm::vec3 shares = InsideShares(vertex.anchor);
    glm::mat4 warp(0);
    Weights weights;
    for (int corner = 0; corner < 3; ++corner) {
        const int point = vertex.anchor.vertices[corner];
        warp += m_warps[point] * shares[corner];
        for (const auto& [bone, share] : m_weights[point])
            weights[bone] += share * shares[corner];
    }
    // The points are already at the figure's scale, while the offset is still in the art's units.
    vertex.position = warp * glm::vec4(vertex.anchor.Blend(m_points) + offset * m_scale, 1);
    vertex.weights = Strongest(weights);
}

Model Figure::Wear(const std::string& proxy) const {
    Proxy worn = m_art.ReadProxy(proxy);
    for (size_t i = 0; i < worn.offsets.size(); ++i)
        Place(worn.model.vertices[i], worn.offsets[i]);
    worn.model.ComputeNormals();
    // A member of a local is not moved on return by itself; without the move the whole model would
    // be copied.
    return std::move(worn.model);
}

std::vector<glm::vec3> Figure::Offsets(const Json& mix) const {
    std::vector<glm::vec3> offsets = m_art.Offsets(mix);
    // Offsets are differences, so they need the scale but not the shift to the floor.
    for (glm::vec3& offset : offsets)
        offset *= m_scale;
    return offsets;
}

float Figure::SourceShare(const Vertex& vertex, const std::string& sourceBone) const {
    const glm::vec3 shares = InsideShares(vertex.anchor);
    float sum = 0;
    // A corner's weight counts when the bone is in the lineage of the bone that holds it, which
    // takes in descendants too.
    for (int corner = 0; corner < 3; ++corner)
        for (const auto& [bone, share] : m_art.WeightsOf(vertex.anchor.vertices[corner]))
            if (std::ranges::count(m_art.Lineage(bone), sourceBone) > 0)
                sum += share * shares[corner];
    return sum;
}

} // namespace Sample
