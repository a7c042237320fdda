#include "tools/content/StrandHair.h"

#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/math/Trigonometry.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "tools/content/Entities.h"
#include "tools/content/art/FacePaint.h"
#include "tools/content/art/Simplify.h"
#include "tools/content/art/Strands.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

// The strand arrays are laid out as the simulation reads them (docs/sample-content.md, "Strand hair"): positions in the
// avatar's bind space, the guides before their followers, one frame per vertex whose +x runs to the next vertex.
namespace Sample {
namespace {

using HairSim::EHairSimHairType;
using HairSim::HairSimAuthoredPartAsset;
using HairSim::HairSimBoneSkinningData;

/// The bone that the hair object hangs under, whose motion the strands' roots follow.
constexpr const char* kAnchor = "HeadLine";

Vec4 ToVec4(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}

/// The arrays of a set of strands with `vertices` points each: the guides, then the followers of each guide in turn.
struct StrandArrays {
    int guides = 0, vertices = 0, followers = 0;
    std::vector<Vec4> positions, refVectors, globalRotations, localRotations, tangents, followRootOffsets, strandUV;
    std::vector<float> restLengths, thicknessCoeffs;
    std::vector<std::int32_t> strandTypes, triangleIndices;
    /// One for each guide: all on bone 0, which moves as the anchor does.
    std::vector<HairSimBoneSkinningData> skinning;

    int strands() const { return guides * (followers + 1); }

    void Add(const std::vector<glm::vec3>& points, glm::vec3 offset, glm::vec2 uv) {
        const int n = static_cast<int>(points.size());
        const auto direction = [&](int i) {
            return glm::normalize(i + 1 < n ? points[i + 1] - points[i] : points[i] - points[i - 1]);
        };
        // Each frame is carried on from its parent's by the least turn, so the strand does not twist.
        glm::quat global = FrameAlong(direction(0), {0, 1, 0});
        glm::quat parent = global;
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                global = glm::normalize(RotationBetween(direction(i - 1), direction(i)) * parent);
            positions.emplace_back(points[i], i == 0 ? 0.0f : 1.0f);
            globalRotations.push_back(ToVec4(global));
            localRotations.push_back(ToVec4(i == 0 ? global : glm::normalize(glm::inverse(parent) * global)));
            refVectors.emplace_back(i == 0 ? points[0] : glm::inverse(parent) * (points[i] - points[i - 1]), 0.0f);
            tangents.emplace_back(direction(i), 0.0f);
            restLengths.push_back(i + 1 < n ? glm::distance(points[i], points[i + 1]) : 0.0f);
            const float along = static_cast<float>(i) / static_cast<float>(n - 1);
            thicknessCoeffs.push_back(1 - 0.8f * along * along);
            parent = global;
        }
        followRootOffsets.emplace_back(offset, 0.0f);
        strandUV.emplace_back(uv, LengthOf(points), 0.0f);
        strandTypes.push_back(0);
    }

    static StrandArrays Of(const std::vector<StrandBundle>& bundles, int vertices, int followers) {
        StrandArrays arrays{.guides = static_cast<int>(bundles.size()), .vertices = vertices, .followers = followers};
        for (const StrandBundle& bundle : bundles) {
            arrays.Add(bundle.guide.points, glm::vec3(0), bundle.guide.uv);
            arrays.skinning.push_back({.weight0 = 1});
        }
        for (const StrandBundle& bundle : bundles) {
            for (const glm::vec3& offset : bundle.followerOffsets) {
                std::vector<glm::vec3> follower = bundle.guide.points;
                for (glm::vec3& point : follower)
                    point += offset;
                arrays.Add(follower, offset, bundle.guide.uv);
            }
        }
        // Two corners for each point, two triangles for each segment.
        for (int strand = 0; strand < arrays.strands(); ++strand) {
            for (int i = 0; i + 1 < vertices; ++i) {
                const std::int32_t b = 2 * (strand * vertices + i);
                arrays.triangleIndices.insert(arrays.triangleIndices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
            }
        }
        return arrays;
    }

    template <class Record>
    void AssignTo(Record& record) const {
        record.m_numGuideStrands = guides;
        record.m_numVerticesPerStrand = vertices;
        record.m_numFollowStrandsPerGuide = followers;
        record.m_numGuideVertices = guides * vertices;
        record.m_numTotalStrands = strands();
        record.m_numTotalVertices = strands() * vertices;
        record.m_positions = positions;
        record.m_refVectors = refVectors;
        record.m_globalRotations = globalRotations;
        record.m_localRotations = localRotations;
        record.m_tangents = tangents;
        record.m_restLengths = restLengths;
    }

    void AssignToPart(HairSim::HairSimPartAsset& part) const {
        AssignTo(part);
        part.m_strandUV = strandUV;
        part.m_followRootOffsets = followRootOffsets;
        part.m_strandTypes = strandTypes;
        part.m_thicknessCoeffs = thicknessCoeffs;
        part.m_triangleIndices = triangleIndices;
        part.m_boneSkinningData = skinning;
    }
};

/// The tone of the hair that a picture of cards shows, as a texture for its strands: the mean of its pixels, each as
/// much as it covers, fully covered. The hair's dye tints cards and strands alike, so strands drawn without it would be
/// paler than the cards by as much as the cards' texture is darker than white.
Ref<ADE::TextureDataEntity> StrandTone(const std::string& name, const Picture& cards) {
    glm::vec3 sum(0);
    float cover = 0;
    for (const glm::vec4& pixel : cards.pixels()) {
        sum += glm::vec3(pixel) * pixel.a;
        cover += pixel.a;
    }
    return ToTexture(name, Picture(glm::ivec2(4), cover > 0 ? glm::vec4(sum / cover, 1) : glm::vec4(1)));
}

/// The four materials of a part: its strands, drawn by `strandShader` with the texture `tone` where given, then one for
/// each sub-mesh of its mesh, which show the cards' texture.
Ref<ADE::MaterialArrayDataEntity> PartMaterials(const std::string& name, const Ref<ADE::TextureDataEntity>& cards,
                                                const Ref<ADE::TextureDataEntity>& tone,
                                                const std::string& strandShader = "HairSim/StrandColor") {
    auto group = MakeRef<ADE::MaterialArrayDataEntity>();
    auto strands = NewMaterial(name + "-strands", "");
    strands->shaderName = strandShader;
    strands->colorParams.emplace_back("_MainColor", Color(1));
    if (tone) {
        strands->useSharedTextureTable = true;
        strands->textureParams.emplace_back("_MainTex", group->AddSharedTexture(tone));
    }
    group->setItem(0, strands);
    const std::int32_t texture = cards ? group->AddSharedTexture(cards) : -1;
    for (int i = 1; i <= 3; ++i) {
        auto mesh = NewMaterial(name + "-mesh" + std::to_string(i - 1), "ECAvatarHairTwice");
        mesh->colorParams.emplace_back("_MainColor", Color(1));
        if (texture >= 0) {
            mesh->useSharedTextureTable = true;
            mesh->textureParams.emplace_back("_MainTex", texture);
        }
        group->setItem(i, mesh);
    }
    return group;
}

std::shared_ptr<HairSimAuthoredPartAsset> NewPart(const std::string& name, EHairSimHairType type, const Json& physics) {
    auto part = std::make_shared<HairSimAuthoredPartAsset>();
    part->m_name = name;
    part->m_type = type;
    HairSim::HairSimAssetPhysicsConfig& config = part->m_physicsConfig;
    config.damping = physics.at("damping");
    config.gravityMagnitude = physics.at("gravity");
    config.stiffnessForLocalShapeMatching = physics.at("localStiffness");
    config.stiffnessForGlobalShapeMatching = physics.at("globalStiffness");
    config.globalShapeMatchingEffectiveRange = physics.at("globalRange");
    config.lengthConstraintIterations = physics.at("lengthIterations");
    config.windStrength = physics.at("wind");
    HairSim::HairSimAssetRenderConfig& render = part->m_renderConfig;
    render.thinTip = true;
    // Full width from the root, so that the hair stays thick over the scalp, and half of it at the tip.
    part->m_ThicknessCurve = engine::AnimationCurve::EaseInOut(0, 1, 1, 0.5f);
    render.expandPixels = 0.5f;
    render.fiberRadius = 0.00004f;
    return part;
}

/// The middle of a lock of cards at even heights, as the lines of a strand skeleton, from the top down: the lock is
/// cut into `strands` slices round the neck, each with the same number of points.
std::vector<std::vector<glm::vec3>> SpinesOf(const Model& lock, int strands, int vertices) {
    std::vector<std::pair<float, int>> around;
    for (int i = 0; i < static_cast<int>(lock.vertices.size()); ++i) {
        const glm::vec3 p = lock.vertices[i].position;
        around.emplace_back(engine::Atan2(p.x, p.z), i);
    }
    std::ranges::sort(around);
    std::vector<std::vector<glm::vec3>> spines;
    for (int s = 0; s < strands; ++s) {
        const size_t first = around.size() * s / strands, last = around.size() * (s + 1) / strands;
        float top = -1e9f, bottom = 1e9f;
        for (size_t k = first; k < last; ++k) {
            top = std::max(top, lock.vertices[around[k].second].position.y);
            bottom = std::min(bottom, lock.vertices[around[k].second].position.y);
        }
        const float step = (top - bottom) / static_cast<float>(vertices - 1);
        std::vector<glm::vec3> spine;
        for (int i = 0; i < vertices; ++i) {
            const float height = top - step * static_cast<float>(i);
            glm::vec3 sum(0);
            float count = 0;
            for (size_t k = first; k < last; ++k) {
                const glm::vec3 p = lock.vertices[around[k].second].position;
                if (std::abs(p.y - height) <= step * 0.5f) {
                    sum += p;
                    ++count;
                }
            }
            spine.push_back(count > 0 ? glm::vec3(sum.x / count, height, sum.z / count)
                                      : glm::vec3(spine.empty() ? glm::vec3(0, height, 0) : spine.back()) -
                                            glm::vec3(0, step, 0));
        }
        spines.push_back(std::move(spine));
    }
    return spines;
}

/// Where a point lies nearest along each spine: the distance, the segment and the share of its way along it.
struct Along {
    float distance;
    int segment;
    float t;
};

Along NearestAlong(const std::vector<glm::vec3>& spine, glm::vec3 p) {
    Along best{1e9f, 0, 0};
    for (int i = 0; i + 1 < static_cast<int>(spine.size()); ++i) {
        const glm::vec3 d = spine[i + 1] - spine[i];
        const float t = glm::clamp(glm::dot(p - spine[i], d) / glm::dot(d, d), 0.0f, 1.0f);
        if (const float distance = glm::distance(p, spine[i] + d * t); distance < best.distance)
            best = {distance, i, t};
    }
    return best;
}

/// A lock of cards bound to a strand skeleton of its own: each vertex hangs from the two nearest skeleton strands,
/// except at its top, where the cards go on into the skinned cap.
struct SkeletonLock {
    StrandArrays skeleton;
    Ref<ADE::MeshDataEntity> mesh;
    HairSim::HairSimAssetMeshSkinningData skinning;
};

std::vector<std::vector<glm::ivec3>> ByHeight(const Model& model) {
    // Three sub-meshes, one for each mesh material, from the top down.
    float top = -1e9f, bottom = 1e9f;
    for (const Vertex& vertex : model.vertices) {
        top = std::max(top, vertex.position.y);
        bottom = std::min(bottom, vertex.position.y);
    }
    std::vector<std::vector<glm::ivec3>> parts(3);
    for (const glm::ivec3 t : model.triangles) {
        const float y = model.vertices[t.x].position.y;
        parts[std::min(2, static_cast<int>((top - y) / (top - bottom + 1e-6f) * 3))].push_back(t);
    }
    std::erase_if(parts, [](const auto& part) { return part.empty(); });
    return parts;
}

/// `seam` is the height of the lowest vertex of the skinned cards that the lock's cards go on from: a vertex above it
/// keeps the body's weights that the cap's copy of it has, so that the cards stay whole where cap and lock meet, and
/// below it the skeleton takes over within the recipe's "blend".
SkeletonLock BindToSkeleton(const std::string& name, Model lock, const Json& recipe, const Rig& rig, float seam) {
    const int strands = recipe.at("strands"), vertices = recipe.at("vertices");
    const std::vector<std::vector<glm::vec3>> spines = SpinesOf(lock, strands, vertices);
    SkeletonLock bound;
    for (const std::vector<glm::vec3>& spine : spines) {
        bound.skeleton.Add(spine, glm::vec3(0), glm::vec2(0));
        bound.skeleton.skinning.push_back({.weight0 = 1});
    }
    bound.skeleton.guides = strands;
    bound.skeleton.vertices = vertices;

    // One bone for each skeleton vertex, placed at its frame.
    Rig bones;
    std::map<std::int32_t, std::int32_t> strandBoneOf;
    HairSim::HairSimAssetMeshSkinningData& skinning = bound.skinning;
    for (int i = 0; i < strands * vertices; ++i) {
        const Vec4 q = bound.skeleton.globalRotations[i];
        const std::string bone = "StrandBone" + std::to_string(i);
        bones.bones.push_back(
            {.name = bone, .position = Vec3(bound.skeleton.positions[i]), .rotation = glm::quat(q.w, q.x, q.y, q.z)});
        strandBoneOf[engine::NameHash(bone)] = i;
        skinning.m_strandBoneBindPoseInverseMatrixs.push_back(glm::inverse(bones.World(i)));
    }
    // The body's bones that the top of the lock keeps, placed after the skeleton's as they are in the bind pose.
    std::map<int, int> bodyBoneOf;
    const float blend = recipe.at("blend");
    for (Vertex& vertex : lock.vertices) {
        const float onSkeleton = glm::clamp((seam - vertex.position.y) / blend, 0.0f, 1.0f);
        Weights body;
        if (onSkeleton < 1)
            for (const auto& [bone, share] : vertex.weights) {
                const auto [slot, isNew] = bodyBoneOf.try_emplace(bone, static_cast<int>(bones.bones.size()));
                if (isNew) {
                    const glm::mat4 world = rig.World(bone);
                    bones.bones.push_back({.name = rig.bones[bone].name,
                                           .position = glm::vec3(world[3]),
                                           .rotation = glm::quat_cast(glm::mat3(world))});
                    strandBoneOf[engine::NameHash(rig.bones[bone].name)] =
                        -static_cast<std::int32_t>(skinning.m_otherBoneNameHashs.size()) - 1;
                    skinning.m_otherBoneNameHashs.push_back(engine::NameHash(rig.bones[bone].name));
                    skinning.m_otherBoneBindPoseInverseMatrixs.push_back(glm::inverse(world));
                }
                body[slot->second] = share * (1 - onSkeleton);
            }
        std::vector<std::pair<Along, int>> nearest;
        for (int s = 0; s < strands; ++s)
            nearest.emplace_back(NearestAlong(spines[s], vertex.position), s);
        std::ranges::sort(nearest, {}, [](const auto& entry) { return entry.first.distance; });
        Weights weights;
        for (size_t k = 0; k < std::min<size_t>(2, nearest.size()); ++k) {
            const auto& [along, s] = nearest[k];
            const float share = 1 / (along.distance + 0.01f);
            weights[s * vertices + along.segment] += share * (1 - along.t);
            weights[s * vertices + along.segment + 1] += share * along.t;
        }
        weights = Strongest(weights);
        for (auto& [bone, share] : weights)
            share *= onSkeleton;
        weights.merge(body);
        vertex.weights = Strongest(weights);
    }
    bound.mesh = ToMesh(name, lock, bones, ByHeight(lock));
    for (const std::int32_t hash : bound.mesh->boneNames())
        skinning.m_boneIndex2StrandBoneIndexs.push_back(strandBoneOf.at(hash));

    HairSim::HairSimAssetStrandData skeleton;
    bound.skeleton.AssignTo(skeleton);
    skeleton.m_boneSkinningDatas = bound.skeleton.skinning;
    skinning.m_strandSkeletonData = std::move(skeleton);
    skinning.m_rootBoneNameHash = engine::NameHash(kAnchor);
    skinning.m_rootBoneBindPoseInverseMatrix = glm::inverse(rig.World(rig.IndexOf(kAnchor)));
    return bound;
}

/// The skin that strands stay outside: the head and the body, in the pose everything is bound in.
Model SkinOf(const Studio& studio) {
    Model skin = studio.head.face();
    skin.Append(Reposed(studio.head.body(), studio.head.WithMarkers(studio.figure.rig()), studio.rig));
    return skin;
}

} // namespace

Ref<ADE::AvatarStrandHairDataEntity> StrandStyle(const Studio& studio, const std::string& id, const Model& cards,
                                                 const Picture& texture, const Json& recipe) {
    const Json& settings = recipe.at("strands");
    const Rig& rig = studio.rig;
    const Model skin = SkinOf(studio);
    const StrandGrower grower(cards, studio.head, skin, settings);
    Dice dice(settings.at("seed").get<std::uint64_t>());

    // The cards below the head hang from strand skeletons, behind the neck and in front of it; the rest is skinned.
    const float split = settings.at("split"), back = settings.at("back");
    const auto below = [&](const Vertex& v) { return v.position.y < split; };
    const Model cap = cards.Where([&](const Vertex& v) { return !below(v); });
    const Model backLock = cards.Where([&](const Vertex& v) { return below(v) && v.position.z < back; });
    const Model frontLocks = cards.Where([&](const Vertex& v) { return below(v) && v.position.z >= back; });
    // A card that crosses the split is cut between cap and lock along the edges of its triangles, a little below it.
    float seam = split;
    for (const Vertex& vertex : cap.vertices)
        seam = std::min(seam, vertex.position.y);

    // Guides whose tips hang in the back lock are constrained to its skeleton; the others move freely.
    const int vertices = settings.at("vertices"), followers = settings.at("followers");
    const float spread = settings.at("spread"), longest = settings.at("longest");
    std::vector<StrandBundle> free, held;
    const Json& face = settings.at("face");
    const float halfWidth = face.at("halfWidth"), front = face.at("front"), eyeLevel = face.at("below");
    const auto overFace = [&](glm::vec3 p) { return std::abs(p.x) < halfWidth && p.z > front; };
    for (const glm::vec3& root : grower.Roots(settings.at("guides"), dice)) {
        auto guide = grower.Grow(root, vertices, longest);
        if (!guide)
            continue;
        const glm::vec3 tip = guide->points.back();
        // Those that the cards of the fringe lead down over the face would hang over her eyes as a veil, and so would
        // those that cross in front of her eyes on their way to her temples, pressed round her eye sockets.
        if (overFace(tip) || std::ranges::any_of(guide->points, [&](glm::vec3 p) {
                return overFace(p) && studio.head.ToFace(p).y < eyeLevel;
            }))
            continue;
        (tip.y < split && tip.z < back ? held : free).push_back(grower.Bundle(*guide, followers, spread, dice));
    }
    const Json& undercoat = settings.at("undercoat");
    std::vector<StrandBundle> undercoatStrands;
    for (const glm::vec3& root : grower.Roots(undercoat.at("roots"), dice)) {
        if (auto strand = grower.Grow(root, undercoat.at("vertices"), undercoat.at("length")))
            undercoatStrands.push_back({*std::move(strand), {}});
    }

    const auto hair = MakeRef<ADE::AvatarStrandHairDataEntity>();
    hair->m_type = HairSim::HairSimType::HST_Hair;
    hair->m_root_bone_bind_pose = rig.World(rig.IndexOf(kAnchor));
    hair->m_bone_bind_matrix_inverses = {glm::inverse(hair->m_root_bone_bind_pose)};
    const Json& wind = recipe.at("wind");
    hair->m_wind_config.m_wind_force = wind.at("force");
    if (wind.contains("sleep")) {
        hair->m_wind_config.m_min_sleep_duration = wind.at("sleep").at(0);
        hair->m_wind_config.m_max_sleep_duration = wind.at("sleep").at(1);
    }
    hair->m_asset_path = "HairSim/" + id;
    const Ref<ADE::TextureDataEntity> cardTexture = ToTexture(id, texture);
    const Ref<ADE::TextureDataEntity> strandTone = StrandTone(id + "-tone", texture);
    const Json& physics = settings.at("physics");

    Json freePhysics = physics;
    if (settings.contains("freePhysics"))
        freePhysics.merge_patch(settings.at("freePhysics"));
    const auto strandsPart = NewPart("Strands", EHairSimHairType::EHSHT_Strand, freePhysics);
    StrandArrays::Of(free, vertices, followers).AssignToPart(*strandsPart);
    strandsPart->m_renderConfig.materialArrayData = PartMaterials(id + "-strands", nullptr, strandTone);

    const auto backPart = NewPart("Back", EHairSimHairType::EHSHT_StrandWithMesh, physics);
    StrandArrays::Of(held, vertices, followers).AssignToPart(*backPart);
    SkeletonLock backBound = BindToSkeleton(id + "-back", backLock, settings.at("skeleton"), rig, seam);
    backPart->m_mesh_data = backBound.mesh;
    backBound.skinning.m_constrainedWithStrandBoneUsed = true;
    backPart->m_physicsConfig.constrainedIntensityWithStrandBone = settings.at("held");
    // Each held guide follows the skeleton strand nearest its tip.
    for (const StrandBundle& bundle : held) {
        const auto& skeleton = *backBound.skinning.m_strandSkeletonData;
        int nearest = 0;
        float distance = 1e9f;
        for (int s = 0; s < skeleton.m_numGuideStrands; ++s) {
            const Vec3 tip(skeleton.m_positions[(s + 1) * skeleton.m_numVerticesPerStrand - 1]);
            if (const float d = glm::distance(tip, bundle.guide.points.back()); d < distance) {
                distance = d;
                nearest = s;
            }
        }
        backBound.skinning.m_constrainedBoneStrandIndexs.push_back(nearest);
    }
    backPart->m_mesh_skinning_data = std::move(backBound.skinning);
    backPart->m_renderConfig.materialArrayData = PartMaterials(id + "-back", cardTexture, strandTone);

    const auto locksPart = NewPart("Locks", EHairSimHairType::EHSHT_StrandMesh, physics);
    SkeletonLock locksBound = BindToSkeleton(id + "-locks", frontLocks, settings.at("skeleton"), rig, seam);
    locksPart->m_mesh_data = locksBound.mesh;
    locksPart->m_mesh_skinning_data = std::move(locksBound.skinning);
    locksPart->m_renderConfig.materialArrayData = PartMaterials(id + "-locks", cardTexture, strandTone);

    const auto capPart = NewPart("Cap", EHairSimHairType::EHSHT_SkinnedMesh, physics);
    capPart->m_mesh_data = ToMesh(id + "-cap", cap, rig, ByHeight(cap));
    capPart->m_renderConfig.materialArrayData = PartMaterials(id + "-cap", cardTexture, strandTone);

    const auto undercoatPart = NewPart("Undercoat", EHairSimHairType::EHSHT_StrandStatic, physics);
    StrandArrays::Of(undercoatStrands, undercoat.at("vertices"), 0).AssignToPart(*undercoatPart);
    undercoatPart->m_renderConfig.materialArrayData = PartMaterials(id + "-undercoat", nullptr, strandTone);

    // The strands' shading normals point away from the middle of the head, so that their light and their glow
    // against a back light follow the shape of the hair as a whole rather than each ribbon facing the camera. The
    // undercoat lies under the rest, where neither shows, and is spared the pass that makes them.
    const glm::vec3 centre = studio.head.FromFace(ToVec3(settings.at("normalCentre")));
    for (const auto& part : {strandsPart, backPart})
        part->m_normal_center_data = HairSim::HairSimAssetNormalCenterData{
            .m_type = HairSim::EHairSimNormalCenterType::EHSNCT_Point, .m_point = centre};
    hair->m_part_assets = {strandsPart, backPart, locksPart, capPart, undercoatPart};
    return hair;
}

namespace {

Bytes CollisionFile(const Studio& studio, const Json& recipe) {
    const Rig& rig = studio.rig;
    const float lowest = recipe.at("lowest");
    const Model skin = SkinOf(studio).Where([&](const Vertex& v) { return v.position.y > lowest; });
    // Strands blown across her face would otherwise find their way into the openings of her eyes and mouth.
    Model closed = skin;
    FillHoles(closed, recipe.at("holes"));
    // The field's cost goes with the triangles, and its cells are far coarser than the skin's.
    Model body = Simplified(closed, recipe.at("triangles"));
    Enclose(body, skin, recipe.at("reach"));
    if (const float off = FarthestDistance(skin, body); off > recipe.at("tolerance").get<float>())
        throw std::runtime_error("the collision mesh lies " + std::to_string(off * 1000) + " mm off the skin");
    // The field tells inside from outside by the normals at the nearest point of the mesh, so they are this mesh's
    // own. The skin's normals at the vertices that the simplification kept can lean far off its coarser surface:
    // behind her right ear, where her head meets her neck, they called samples a centimetre inside her head outside,
    // and a strand that the wind pressed there stayed 8 mm inside with its neighbours under her skin.
    for (std::size_t i = 0; i < body.vertices.size(); ++i)
        body.vertices[i].weld = static_cast<int>(i);
    body.ComputeNormals();

    HairSim::HairSimPartCollisionAsset part;
    part.m_num_cells_in_x_axis = recipe.at("cells");
    part.m_sdf_coll_margin = recipe.at("margin");
    const int root = rig.IndexOf(recipe.at("root"));
    part.m_root_bone_name_hash = engine::NameHash(rig.bones[root].name);
    const glm::mat4 toRoot = glm::inverse(rig.World(root));
    part.m_bounds_min = Vec3(1e9f);
    part.m_bounds_max = Vec3(-1e9f);
    std::map<int, std::int32_t> slots;
    for (const Vertex& vertex : body.vertices) {
        part.m_vertices.push_back(vertex.position);
        part.m_normals.push_back(vertex.normal);
        const Vec3 local(toRoot * glm::vec4(vertex.position, 1));
        part.m_bounds_min = glm::min(part.m_bounds_min, local);
        part.m_bounds_max = glm::max(part.m_bounds_max, local);
        std::array<std::pair<std::int32_t, float>, 4> influences{};
        int k = 0;
        for (const auto& [bone, share] : Strongest(vertex.weights)) {
            const auto [slot, isNew] = slots.try_emplace(bone, static_cast<std::int32_t>(slots.size()));
            if (isNew) {
                part.m_useful_bone_index_to_name_hash_mapping.push_back(engine::NameHash(rig.bones[bone].name));
                part.m_useful_bone_bind_matrix_inverses.push_back(glm::inverse(rig.World(bone)));
            }
            influences.at(k++) = {slot->second, share};
        }
        part.m_bone_skinning_datas.push_back({influences[0].first, influences[1].first, influences[2].first,
                                              influences[3].first, influences[0].second, influences[1].second,
                                              influences[2].second, influences[3].second});
    }
    part.m_triangles_indices = ToIndices(body.triangles);
    HairSim::HairSimCollisionAsset asset;
    asset.m_part_assets.push_back(std::move(part));
    return FileOf(asset);
}

/// The hairs of the face's own eyebrows, each rooted in a triangle of the head and combed out from the nose.
Bytes EyebrowFile(const Studio& studio, const Json& recipe) {
    const Head& head = studio.head;
    const Model& model = head.model();
    const int faceVertices = static_cast<int>(head.face().vertices.size());
    const Mask brows = EyebrowMask(head, recipe.at("proxy"));
    const SkinDepth skin(head.face());
    const int vertices = recipe.at("vertices");
    const float length = recipe.at("length"), threshold = recipe.at("cover");
    const glm::vec2 low = ToVec2(recipe.at("from")), high = ToVec2(recipe.at("to"));

    SurfaceDraw candidates(model);
    for (int t = 0; t < static_cast<int>(model.triangles.size()); ++t) {
        const glm::ivec3 c = model.triangles[t];
        if (std::max({c.x, c.y, c.z}) >= faceVertices)
            continue;
        const glm::vec3 face = head.ToFace(
            (model.vertices[c.x].position + model.vertices[c.y].position + model.vertices[c.z].position) / 3.0f);
        if (face.z >= 0 && std::abs(face.x) >= low.x && std::abs(face.x) <= high.x && face.y >= low.y &&
            face.y <= high.y)
            candidates.Add(t);
    }

    if (candidates.empty())
        throw std::runtime_error("the eyebrows' place holds no triangle of the head");
    Dice dice(recipe.at("seed").get<std::uint64_t>());
    std::vector<StrandBundle> hairs;
    std::vector<std::int32_t> triangles;
    std::vector<Vec3> barycentric;
    const int count = recipe.at("strands");
    for (int attempt = 0; attempt < count * 20 && static_cast<int>(hairs.size()) < count; ++attempt) {
        int triangle = 0;
        const SurfacePoint point = candidates.Draw(dice, &triangle);
        const glm::vec3 root = model.At(point, &Vertex::position);
        const glm::vec3 face = head.ToFace(root);
        if (brows(face) < threshold)
            continue;
        const glm::vec3 normal = glm::normalize(model.At(point, &Vertex::normal));
        // Near the nose the hairs stand up, further out they lie along the brow towards the temple.
        const float out = glm::clamp((std::abs(face.x) - low.x) / (high.x - low.x), 0.0f, 1.0f);
        const float angle = glm::radians(glm::mix(70.0f, 8.0f, out) + (dice.Next() - 0.5f) * 20.0f);
        glm::vec3 direction(std::copysign(std::cos(angle), face.x), std::sin(angle), 0);
        direction = glm::normalize(direction - normal * glm::dot(direction, normal) + normal * 0.2f);
        Strand hair{.uv = model.At(point, &Vertex::uv)};
        const float own = length * (0.7f + 0.6f * dice.Next());
        for (int k = 0; k < vertices; ++k) {
            const float along = static_cast<float>(k) / static_cast<float>(vertices - 1);
            // Each hair arcs back towards the skin.
            const glm::vec3 p = root + direction * own * along - normal * own * 0.25f * along * along;
            hair.points.push_back(k == 0 ? root + normal * 2e-4f : skin.Outside(p, 2e-4f));
        }
        triangles.push_back(triangle);
        barycentric.push_back(point.shares);
        hairs.push_back({std::move(hair), {}});
    }
    if (hairs.empty())
        throw std::runtime_error("no eyebrow hair grew");

    const auto part = std::make_shared<HairSimAuthoredPartAsset>();
    part->m_name = "Eyebrows";
    StrandArrays::Of(hairs, vertices, 0).AssignToPart(*part);
    part->m_StrandToTriangleUsed = true;
    part->m_StrandToTriangleIndices = std::move(triangles);
    part->m_StrandToTriangleBarycentric = std::move(barycentric);
    part->m_mesh_data = ToMesh(kHeadMesh, model, studio.rig);
    part->m_renderConfig.fiberRadius = 0.00003f;
    part->m_renderConfig.thinTip = true;
    auto materials = PartMaterials("fine-eyebrows", nullptr, nullptr, "HairSim/FineStrandColor");
    materials->Item(0)->colorParams = {{"_MainColor", Color(ToColor(recipe.at("color")), 1)}};
    part->m_renderConfig.materialArrayData = materials;

    const auto hair = MakeRef<ADE::AvatarStrandHairDataEntity>();
    hair->m_type = HairSim::HairSimType::HST_Fine;
    hair->m_root_bone_bind_pose = studio.rig.World(studio.rig.IndexOf(kAnchor));
    hair->m_bone_bind_matrix_inverses = {glm::inverse(hair->m_root_bone_bind_pose)};
    hair->m_part_assets = {part};
    hair->m_asset_path = recipe.at("packagedAs");
    return FileOf(*hair);
}

} // namespace

void WriteStrandResources(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("strands");
    output.Resource(recipe.at("collision").at("packagedAs").get<std::string>() + ".bytes",
                    CollisionFile(studio, recipe.at("collision")));
    output.Resource(recipe.at("eyebrows").at("packagedAs").get<std::string>() + ".bytes",
                    EyebrowFile(studio, recipe.at("eyebrows")));
}

} // namespace Sample
