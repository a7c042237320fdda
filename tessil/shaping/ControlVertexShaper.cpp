/*
 * Deforms a mesh through vertical profile lines whose control vertices each have an offset, packed
 * into one integer of a parameter table. Binding works out once, on the mesh at rest, where each
 * selected vertex lies along its line and how strongly it follows. Moving a control vertex,
 * resetting a region or mixing two tables changes only the bound table; a bake then reads the
 * offsets, runs a spline through them and adds the result to the current shape. Binding therefore
 * comes first, and an edit shows only after the next bake.
 */
#include "tessil/api/shaping.h"
#include "tessil/data/Exchange.h"
#include "tessil/data/FaceData.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/shaping/AvatarConfig.h"
#include "tessil/shaping/Surface.h"

#include <optional>

namespace tessil {

namespace {

constexpr int kPackedBits = 10;
constexpr float kPackedStep = 0.00004f;

// Rounds each axis to steps of 0.00004 and holds it within 511 steps either way, so an axis
// reaches 0.02044 at most. The low ten bits of each signed count are stored, x lowest: one step
// back on x alone packs to 1023.
std::uint32_t Pack(glm::vec3 offset) {
    constexpr float kLargest = (1 << (kPackedBits - 1)) - 1;
    // Checked first because turning NaN into an integer has no defined result.
    Require(!glm::any(glm::isnan(offset)), "The offset is no number.");
    const glm::ivec3 steps = glm::round(glm::clamp(offset / kPackedStep, -kLargest, kLargest));
    const glm::uvec3 bits = glm::uvec3(steps) & ((1u << kPackedBits) - 1);
    return bits.x | bits.y << kPackedBits | bits.z << 2 * kPackedBits;
}

glm::vec3 Unpack(std::uint32_t packed) {
    const auto steps = [&](int axis) {
        // Moves the axis's field to the top of the word, then back down with its sign: for x, 1023
        // is shifted by 22 both ways and gives -1.
        return static_cast<std::int32_t>(packed << (32 - kPackedBits * (axis + 1))) >> (32 - kPackedBits);
    };
    return glm::vec3(steps(0), steps(1), steps(2)) * kPackedStep;
}

/// 1 at distance 0, easing to 0 at `reach`.
float Fade(float distance, float reach) {
    return distance <= 0 ? 1 : reach > 0 ? 1 - glm::smoothstep(0.0f, reach, distance) : 0;
}

/// The Catmull-Rom spline through `values` at the fractional index `place`.
glm::vec3 Spline(const Positions& values, float place) {
    // Past either end the end value repeats, so a short list works, but it must hold at least one
    // value.
    const auto at = [&](int step) {
        return values[std::clamp(static_cast<int>(place) + step, 0, static_cast<int>(values.size()) - 1)];
    };
    const float t = glm::fract(place);
    const glm::vec3 start = (at(1) - at(-1)) / 2.0f;
    const glm::vec3 end = (at(2) - at(0)) / 2.0f;
    return at(0) +
           t * (start + t * (3.0f * (at(1) - at(0)) - 2.0f * start - end + t * (2.0f * (at(0) - at(1)) + start + end)));
}

/// The fractional index at which a line that runs from the top down reaches height `y`.
float PlaceOnLine(const Positions& line, float y) {
    // Heights 10, 8 and 4 put y = 6 at 1.5, halfway from the second to the third. Above the line
    // the result is 0, and at its foot or below it is the last index. The line must not be empty.
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (y > line[i].y)
            return static_cast<float>(i - 1) +
                   (y < line[i - 1].y ? (line[i - 1].y - y) / (line[i - 1].y - line[i].y) : 0);
    }
    return static_cast<float>(line.size() - 1);
}

/// A vertex takes the offset of the line at its height at rest, so control vertices that pass each other in height fold
/// the surface between them. Those above and below the moved one give way to it, each keeping half of its gap at rest
/// to the one before it: the spline through the offsets overshoots by less than half again, so it folds nothing either.
void GiveWay(const std::vector<float>& heights, std::size_t moved, Positions& offsets) {
    constexpr float kKeptGap = 0.5f;
    for (std::size_t i = moved + 1; i < offsets.size(); ++i) {
        // With heights 10 and 8 and the first moved down by 3 to 7, the second may be at most 7 -
        // 0.5 * 2 = 6, so its offset drops to -2 unless it is lower already. Going outwards from
        // the moved vertex, each step builds on a neighbour that is already settled.
        const float lowest = heights[i - 1] + offsets[i - 1].y - kKeptGap * (heights[i - 1] - heights[i]);
        offsets[i].y = std::min(offsets[i].y, lowest - heights[i]);
    }
    // Going up, `i` is tested before it is lowered, so `moved` = 0 ends the loop at once.
    for (std::size_t i = moved; i-- > 0;) {
        const float highest = heights[i + 1] + offsets[i + 1].y + kKeptGap * (heights[i] - heights[i + 1]);
        offsets[i].y = std::max(offsets[i].y, highest - heights[i]);
    }
}

/// A profile line bound to a mesh. A vertex takes the line's offset at its own height, fading out above and below the
/// line, towards the region's sides, and into the head.
struct Profile {
    struct Influence {
        std::int32_t vertex;
        float place;
        float weight;
    };

    Profile(const ControlVertexRegions& regions, const ControlVertexRegion& region, const Positions& vertices)
        : distances(region.controlVertDistances), maxEffectDist(region.info.maxEffectDist) {
        Positions line;
        for (const std::int32_t vertex : regions.ControlVertices(region)) {
            // The key comes from the region's name and the place in the line: a region named Chin
            // uses Chin0, Chin1 and so on. A changed name or order would therefore read other
            // entries of the table.
            keys.push_back(NameHash(region.name + std::to_string(line.size())));
            line.push_back(vertices[vertex]);
            heights.push_back(vertices[vertex].y);
        }
        // PlaceOnLine and Spline need at least one value. A region without a line gets no
        // influences, so a bake does not call Spline for it either.
        if (line.empty())
            return;
        for (const std::int32_t vertex : regions.SelectedVertices(region)) {
            const float place = PlaceOnLine(line, vertices[vertex].y);
            influences.push_back({vertex, place, WeightAt(vertices[vertex], line, place, region.info)});
        }
    }

    static float WeightAt(glm::vec3 p, const Positions& line, float place, const ADE_ControlVertexRegionInfo& info) {
        const glm::vec3 ridge = Spline(line, place);
        // The reach to the sides is topHalfWidth at topY, bottomHalfWidth at bottomY and their
        // mean midway. The floor of 1e-6 avoids a division by zero in a region without height.
        const float halfWidth =
            glm::mix(info.topHalfWidth, info.bottomHalfWidth,
                     glm::smoothstep(0.0f, 1.0f, (info.topY - p.y) / std::max(info.topY - info.bottomY, 1e-6f)));
        // The front half of the region's depth moves as one, so that the line keeps its cross-section.
        const float halfDepth = (ridge.z - info.minZ) / 2;
        // The fades are multiplied, so a single 0 shuts the vertex out. In depth, a ridge at z =
        // 10 with minZ = 6 gives full weight down to z = 8, half at 7 and none at 6.
        const float weight = Fade(p.y - line.front().y, info.topFadeDist) *
                             Fade(line.back().y - p.y, info.bottomFadeDist) * Fade(std::abs(p.x - ridge.x), halfWidth) *
                             Fade(ridge.z - halfDepth - p.z, halfDepth);
        return info.effectPowParam > 0 ? std::pow(weight, info.effectPowParam) : weight;
    }

    // An absent key reads as 0, which unpacks to no offset.
    Positions Offsets(const ParameterTable& table) const {
        Positions offsets;
        for (const std::uint32_t key : keys)
            offsets.push_back(Unpack(ParameterOrZero(table.uints, key)));
        return offsets;
    }

    std::vector<std::uint32_t> keys;
    /// Of the control vertices at rest, from the top down.
    std::vector<float> heights;
    std::vector<float> distances;
    float maxEffectDist;
    std::vector<Influence> influences;
};

class ControlVertexShaper final : public Object {
public:
    void Bind(const ControlVertexRegions& regions, const Mesh& mesh, Ptr<DataObject<ParameterTable>> parameters) {
        // Comes before the profiles, which index the vertices unchecked.
        Require(AllInRange(regions.mergedIndices, mesh.vertexCount()), "The regions were made for another mesh.");
        // Built apart from the members, so that a throw, such as from NameHash without a hash
        // function, keeps the earlier binding.
        std::vector<Profile> profiles;
        for (const ControlVertexRegion& region : regions.regions)
            profiles.emplace_back(regions, region, mesh.channels.vertices);
        m_surface.emplace(mesh);
        m_profiles = std::move(profiles);
        m_parameters = std::move(parameters);
    }

    MeshDiff Bake(const MeshDiff& current) const {
        MeshChannels shape = m_surface.value().Complete(current);
        // A copy, because Moved takes the shape as it was beside the new positions. Where regions
        // overlap, their offsets add up in it.
        Positions positions = shape.vertices;
        for (const Profile& profile : m_profiles) {
            const Positions offsets = profile.Offsets(m_parameters->value());
            for (const Profile::Influence& influence : profile.influences)
                positions[influence.vertex] += Spline(offsets, influence.place) * influence.weight;
        }
        return m_surface->Diff(m_surface->Moved(std::move(shape), std::move(positions)));
    }

    /// Whether a bake would give back `current` as it is: it is complete, and no control vertex has an offset.
    bool LeavesAsIs(const MeshDiff& current) const {
        const MeshChannels& channels = current.channels;
        // A bake completes a diff that lacks channels, so such a diff does not count as left
        // alone.
        if (channels.vertices.size() != m_surface.value().vertexCount() || channels.normals.empty() ||
            channels.tangents.empty())
            return false;
        return std::ranges::all_of(m_profiles, [&](const Profile& profile) {
            return std::ranges::all_of(profile.Offsets(m_parameters->value()),
                                       [](glm::vec3 offset) { return offset == glm::vec3(0); });
        });
    }

    void Move(std::size_t region, std::size_t moved, glm::vec3 delta, float effectDist, float power) const {
        const Profile& profile = m_profiles.at(region);
        Require(moved < profile.keys.size(), "The region has no such control vertex.");
        if (profile.maxEffectDist > 0)
            effectDist = std::min(effectDist, profile.maxEffectDist);

        Positions offsets = profile.Offsets(m_parameters->value());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // A vertex 1 away with effectDist 4 and power 2 follows by 0.75 squared, 0.5625 of
            // `delta`. As the distance is not negative, an effectDist of 0 moves the chosen vertex
            // alone and no division by zero is reached.
            const float distance = std::abs(profile.distances.at(i) - profile.distances.at(moved));
            if (i == moved)
                offsets[i] += delta;
            else if (distance < effectDist)
                offsets[i] += delta * std::pow(1 - distance / effectDist, power > 0 ? power : 1);
        }
        // Runs after the falloff has placed the neighbours, and may also push vertices that lie
        // beyond effectDist.
        GiveWay(profile.heights, moved, offsets);
        Store(profile, offsets);
    }

    // Erasing the entries is enough, since an absent one means no offset.
    void Reset(std::size_t region) const {
        for (const std::uint32_t key : m_profiles.at(region).keys)
            m_parameters->edit().uints.erase(key);
    }

    void Mix(const ParameterTable& from, const ParameterTable& to, float alpha) const {
        for (const Profile& profile : m_profiles) {
            // Unpacked before mixing, because a word that holds three signed fields cannot be
            // blended as one number.
            Positions offsets = profile.Offsets(from);
            std::ranges::transform(offsets, profile.Offsets(to), offsets.begin(), [&](glm::vec3 a, glm::vec3 b) {
                return glm::mix(a, b, glm::clamp(alpha, 0.0f, 1.0f));
            });
            Store(profile, offsets);
        }
    }

private:
    /// All of the offsets or, when one cannot be packed, none.
    void Store(const Profile& profile, const Positions& offsets) const {
        // Pack throws on NaN, so everything is packed before the first write to the table.
        std::vector<std::uint32_t> packed(offsets.size());
        std::ranges::transform(offsets, packed.begin(), Pack);
        for (std::size_t i = 0; i < packed.size(); ++i)
            m_parameters->edit().uints[profile.keys[i]] = packed[i];
    }

    // Empty until Bind, and until then Bake and LeavesAsIs throw. Move and Reset throw as well,
    // for want of profiles, while Mix does nothing.
    std::optional<Surface> m_surface;
    std::vector<Profile> m_profiles;
    Ptr<DataObject<ParameterTable>> m_parameters;
};

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_ControlVertexShape_New() {
    return Guard([] { return Share(New<ControlVertexShaper>()); });
}

bool AModules_ControlVertexShape_Initialize(TessilHandle shaper, TessilHandle regions, TessilHandle referenceMesh,
                                            TessilHandle parameters) {
    return Attempt([&] {
        Cast<ControlVertexShaper>(shaper).Bind(ValueOf<ControlVertexRegions>(regions), ValueOf<Mesh>(referenceMesh),
                                               &Cast<DataObject<ParameterTable>>(parameters));
    });
}

bool AModules_ControlVertexShape_BakeAndAccumMesh(TessilHandle shaper, TessilHandle outDiff, TessilHandle currentDiff) {
    return Attempt([&] {
        const ControlVertexShaper& shaping = Cast<ControlVertexShaper>(shaper);
        const MeshDiff& current = ValueOf<MeshDiff>(currentDiff);
        // Baked over itself, an input that the shaper would leave as it is stays untouched.
        if (outDiff != currentDiff || !shaping.LeavesAsIs(current))
            Cast<DataObject<MeshDiff>>(outDiff).Assign(shaping.Bake(current));
    });
}

bool AModules_ControlVertexShape_AdjustParamWithMoveControlVertex(TessilHandle shaper, uint32_t regionIndex,
                                                                  uint32_t controlVertIndex, const float delta[3],
                                                                  float effectDist, float powerParam) {
    return Attempt([&] {
        // The braces evaluate from left to right, so Deref gets the pointer before delta[1] and
        // delta[2] are read.
        Cast<ControlVertexShaper>(shaper).Move(regionIndex, controlVertIndex,
                                               glm::vec3{Deref(delta), delta[1], delta[2]}, effectDist, powerParam);
    });
}

bool AModules_ControlVertexShape_ResetShapeParams(TessilHandle shaper, uint32_t regionIndex) {
    return Attempt([&] { Cast<ControlVertexShaper>(shaper).Reset(regionIndex); });
}

void AModules_ControlVertexShape_UnpackVec3Position(uint32_t packed, float offset[3]) {
    const glm::vec3 unpacked = Unpack(packed);
    // A null `offset` ends the loop before the first write.
    for (int axis = 0; offset && axis < 3; ++axis)
        offset[axis] = unpacked[axis];
}

bool AModules_ControlVertexShape_MixShapeParameters(TessilHandle shaper, TessilHandle from, TessilHandle to,
                                                    float alpha) {
    return Attempt([&] {
        Cast<ControlVertexShaper>(shaper).Mix(ValueOf<ParameterTable>(from), ValueOf<ParameterTable>(to), alpha);
    });
}
