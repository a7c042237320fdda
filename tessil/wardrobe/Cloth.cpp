// Garment deformation: the baked clips of a garment, posed with its bones, into three vertex textures.

#include "tessil/api/wardrobe.h"
#include "tessil/core/Object.h"
#include "tessil/data/Checks.h"
#include "tessil/data/ClothData.h"
#include "tessil/data/DataObject.h"
#include "tessil/data/Mesh.h"
#include "tessil/gl/Texture.h"
#include "tessil/io/DataChunk.h"
#include "tessil/wardrobe/ClothPose.h"

#include <GLES3/gl31.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

namespace tessil {
namespace {

// Staging holds one float per texel, and a vertex takes four in a row, so a row fits 1024
// vertices. Vertex 1500 starts in row 1 at column 4 * (1500 - 1024) = 1904.
constexpr std::uint32_t kTextureWidth = 4096;
constexpr std::uint32_t kVerticesPerRow = kTextureWidth / 4;

/// Three float textures of one garment, and what is written into them.
class VertexTextures {
public:
    // The row count rounds up: 1024 vertices give one row, 1025 give two. It is computed first
    // because the textures and the staging are sized from it.
    explicit VertexTextures(std::size_t vertexCount)
        : m_rows(static_cast<std::uint32_t>((vertexCount + kVerticesPerRow - 1) / kVerticesPerRow)),
          m_textures{gl::OwnedTexture::FloatData(kTextureWidth, m_rows),
                     gl::OwnedTexture::FloatData(kTextureWidth, m_rows),
                     gl::OwnedTexture::FloatData(kTextureWidth, m_rows)} {
        // Whole rows are staged, as the upload covers the full texture; the floats past the last
        // vertex stay zero.
        for (std::vector<float>& staging : m_staging)
            staging.resize(std::size_t{kTextureWidth} * m_rows);
    }

    std::array<GLuint, 3> names() const { return {m_textures[0].name(), m_textures[1].name(), m_textures[2].name()}; }

    // Stages all three attributes and uploads them together. Needs at least one vertex, and no
    // more than the constructor was given, since nothing here checks the staging's bounds.
    void Write(const PosedVertices& vertices) {
        Stage(m_staging[0], vertices.positions, 1.0f);
        Stage(m_staging[1], vertices.normals, 0.0f);
        // Tangents already have four floats each and go over in one run, handedness included,
        // while positions and normals need a fourth float added.
        std::copy_n(glm::value_ptr(vertices.tangents.front()), 4 * vertices.tangents.size(), m_staging[2].begin());
        const std::array<gl::FloatUpload, 3> uploads{{{m_textures[0].name(), m_staging[0]},
                                                      {m_textures[1].name(), m_staging[1]},
                                                      {m_textures[2].name(), m_staging[2]}}};
        gl::UploadFloats(kTextureWidth, m_rows, uploads);
    }

private:
    static void Stage(std::vector<float>& staging, std::span<const glm::vec3> values, float w) {
        for (std::size_t v = 0; v < values.size(); ++v) {
            float* texel = &staging[4 * v];
            texel[0] = values[v].x;
            texel[1] = values[v].y;
            texel[2] = values[v].z;
            texel[3] = w;
        }
    }

    // Stays declared ahead of the textures: members are initialised in declaration order, and
    // theirs reads it.
    std::uint32_t m_rows;
    std::array<gl::OwnedTexture, 3> m_textures;
    std::array<std::vector<float>, 3> m_staging;
};

struct Deformation {
    // The parameter `pose` is moved from once the member is built, so everything later goes
    // through `this->pose`. The members that take their size from it have to be declared after it.
    Deformation(ClothPose pose, std::optional<glm::mat4> rootBind, Ptr<DataObject<ClothAnimationSet>> clips,
                std::uint32_t skeletonBoneCount, bool heldAtStart)
        : pose(std::move(pose)), rootBind(rootBind), clips(std::move(clips)), skeletonBoneCount(skeletonBoneCount),
          heldAtStart(heldAtStart), textures(this->pose.vertexCount()), boneMatrices(this->pose.boneCount()),
          displacements(this->pose.vertexCount()) {
        posed.Resize(this->pose.vertexCount());
        // The textures show the rest shape until the first frame is posed, and Initialize reads
        // the same rest positions from `posed` for the bounds.
        this->pose.Rest(posed);
        textures.Write(posed);
    }

    ClothPose pose;
    /// The bind pose of the mesh's root bone, when it skins the mesh.
    std::optional<glm::mat4> rootBind;
    Ptr<DataObject<ClothAnimationSet>> clips;
    std::uint32_t skeletonBoneCount;
    // Both clips are then sampled at time 0, whatever times a frame passes.
    bool heldAtStart;
    VertexTextures textures;
    /// Refilled every frame.
    PosedVertices posed;
    // These two are sized once, for the mesh's bones and vertices, and overwritten in each frame
    // that finds its clip.
    std::vector<glm::mat4> boneMatrices;
    std::vector<glm::vec3> displacements;
};

// Empty before Initialize, after Clear and after an Initialize that failed; frames are then
// ignored.
struct Cloth final : Object {
    std::optional<Deformation> deformation;
};

Mesh ReadMesh(TessilHandle chunk) {
    DataObject<Mesh> object;
    Require(Load(object, Cast<DataChunk>(chunk)), "The garment mesh cannot be read.");
    return std::move(object.edit());
}

// Gives the first clip of that hash that has frames, or null. The pointer leads into the set and
// holds only while its clips stay unchanged.
const ClothClip* FindClip(const ClothAnimationSet& set, std::uint32_t nameHash, std::size_t vertexCount) {
    // Initialize checked this too, but the set is an object reached through a pointer, not a copy,
    // so each frame looks again before its displacements are indexed by vertex.
    if (set.vertexCount != vertexCount)
        return nullptr;
    for (const ClothClip& clip : set.clips) {
        if (clip.nameHash == nameHash && clip.frameCount > 0)
            return &clip;
    }
    return nullptr;
}

// Builds the displacements from one or two clips, poses the garment with them and uploads the
// result. The buffers in `cloth` carry the data from step to step, so the order matters.
void Frame(Deformation& cloth, std::span<const float> boneMatrices, float legScale, std::uint32_t curClip,
           float curTime, std::uint32_t nextClip, float nextTime, float transition) {
    const std::size_t vertexCount = cloth.pose.vertexCount();
    const ClothAnimationSet& set = cloth.clips->value();
    const ClothClip* current = FindClip(set, curClip, vertexCount);
    // With no usable current clip the textures keep what was last written, and the bone matrices
    // are not even checked.
    if (!current)
        return;
    // The transition still counts: the blend then runs between the first frames of the two clips.
    if (cloth.heldAtStart)
        curTime = nextTime = 0;
    // Overwrites every displacement, so it has to come before the blend, which starts from what is
    // there. With 4 here, 8 in the next clip and a transition of 0.25, the blend leaves 5.
    SampleClip(*current, curTime, cloth.displacements);
    // A hash of 0 means no next clip. One that is not found is treated alike, and the current clip
    // stands alone.
    if (const ClothClip* next = nextClip != 0 ? FindClip(set, nextClip, vertexCount) : nullptr)
        BlendClip(*next, nextTime, transition, cloth.displacements);

    const std::size_t boneCount = cloth.boneMatrices.size();
    // The caller may send one matrix more than the mesh has bones. For 30 bones, 480 floats are
    // the plain set and 496 include the extra one; any other size is refused.
    const bool withClothDown = boneMatrices.size() == 16 * (boneCount + 1);
    Require(withClothDown || boneMatrices.size() == 16 * boneCount,
            "The garment's bone matrices do not match its mesh.");
    for (std::size_t i = 0; i < boneCount; ++i)
        cloth.boneMatrices[i] = glm::make_mat4(&boneMatrices[16 * i]);
    // A mesh rigged with a "cloth_down" of its own swings as its skinning turns it. One without hangs its swing from
    // the avatar's, which comes last and sits at the hips with their axes: at rest the mesh's root bone.
    std::optional<glm::mat3> swingFrame;
    // Multiplying by the root's bind pose gives the turn since binding, as a skinning matrix does.
    // Without a root bind the frame stays empty, and the swing is added before skinning.
    if (withClothDown && cloth.rootBind)
        swingFrame = RotationOf(glm::make_mat4(&boneMatrices[16 * boneCount]) * *cloth.rootBind);
    cloth.pose.Pose(cloth.boneMatrices, cloth.displacements, legScale, swingFrame, cloth.posed);
    cloth.textures.Write(cloth.posed);
}

/// What every frame of the clips may reach: culling and the shadow's fit go by the bounds of the static mesh, which
/// are those of the rest.
std::pair<glm::vec3, glm::vec3> ReachOf(std::span<const glm::vec3> rest, const ClothAnimationSet& clips) {
    // The box starts inside out, so the first point sets both corners.
    std::pair<glm::vec3, glm::vec3> box{glm::vec3(std::numeric_limits<float>::max()),
                                        glm::vec3(std::numeric_limits<float>::lowest())};
    const auto add = [&box](glm::vec3 point) {
        box.first = glm::min(box.first, point);
        box.second = glm::max(box.second, point);
    };
    for (const glm::vec3 point : rest)
        add(point);
    for (const ClothClip& clip : clips.clips) {
        // Frames lie one after another, a displacement for each vertex. With 100 vertices, entry
        // 250 belongs to vertex 50 of frame 2. The remainder needs a rest shape that is not empty.
        for (std::size_t i = 0; i < clip.displacements.size(); ++i)
            add(rest[i % rest.size()] + clip.displacements[i]);
    }
    return box;
}

} // namespace
} // namespace tessil

using namespace tessil;

TessilHandle AModules_AvatarCloth_New() {
    return Guard([] { return New<Cloth>().Detach(); });
}

// Builds the deformation, which uploads the rest shape, and returns the three texture names with
// the bounds over all clip frames.
AModules_AvatarCloth_InitializeResult Cloth_AvatarCloth_Initialize(TessilHandle cloth, TessilHandle clothesMeshChunk,
                                                                   uint32_t /*skinOverlayMask*/,
                                                                   TessilHandle clothAnimationSet,
                                                                   const AModules_AvatarCloth_BoneInfo* /*boneInfos*/,
                                                                   uint32_t boneInfoCount, bool depressAnimation) {
    return Guard([&]() -> AModules_AvatarCloth_InitializeResult {
        Cloth& object = Cast<Cloth>(cloth);
        // Dropped before anything can fail, so a failed call leaves the cloth empty and not with
        // its former garment.
        object.deformation.reset();
        Ptr<DataObject<ClothAnimationSet>> clips(&Cast<DataObject<ClothAnimationSet>>(clothAnimationSet));
        Mesh mesh = ReadMesh(clothesMeshChunk);
        std::optional<glm::mat4> rootBind;
        // Has to be looked up before the mesh is moved into the pose. A root that is not among the
        // bones leaves `rootBind` empty.
        if (const auto root = std::ranges::find(mesh.boneNames, mesh.rootBoneName); root != mesh.boneNames.end())
            rootBind = mesh.bindPoses.at(static_cast<std::size_t>(root - mesh.boneNames.begin()));
        ClothPose pose(std::move(mesh));
        // The tangent copy takes the first element and the bounds take a remainder by the vertex
        // count, so neither can work on an empty mesh.
        Require(pose.vertexCount() > 0, "A deformed garment needs vertices.");
        Require(clips->value().vertexCount == pose.vertexCount(),
                "The garment's cloth clips are for a mesh of another size.");
        const Deformation& made =
            object.deformation.emplace(std::move(pose), rootBind, std::move(clips), boneInfoCount, depressAnimation);
        const std::array<GLuint, 3> names = made.textures.names();
        // `posed` still holds the rest shape here, as no frame has run yet.
        const auto [low, high] = ReachOf(made.posed.positions, made.clips->value());
        AModules_AvatarCloth_InitializeResult result{names[0], names[1], names[2], {}, {}};
        std::copy_n(glm::value_ptr(low), 3, result.boundsMin);
        std::copy_n(glm::value_ptr(high), 3, result.boundsMax);
        return result;
    });
}

// The skeleton and the root matrix are not read; the skeleton's bone count only has to equal the
// one given to Initialize.
void AModules_AvatarCloth_CalculateFrameData(TessilHandle cloth, const AModules_AvatarCloth_BoneData* /*skeleton*/,
                                             uint32_t skeletonBoneCount, const float* /*toRootMatrix*/, float legScale,
                                             const float* clothSkinBoneWorldMatrixs, uint32_t clothSkinBoneCount,
                                             uint32_t curClipNameHash, float curClipNormalizedTime,
                                             uint32_t nextClipNameHash, float nextClipNormalizedTime,
                                             float clipTransitionNormalizedTime) {
    Guard([&] {
        std::optional<Deformation>& deformation = Cast<Cloth>(cloth).deformation;
        if (!deformation)
            return;
        Require(skeletonBoneCount == deformation->skeletonBoneCount, "The skeleton is not the one the garment has.");
        // A null pointer is accepted with a count of zero, which makes an empty span.
        Require(clothSkinBoneWorldMatrixs != nullptr || clothSkinBoneCount == 0, "A required argument is null.");
        // The count is widened before it is multiplied, so that the product is not formed in 32
        // bits.
        Frame(*deformation, std::span(clothSkinBoneWorldMatrixs, 16 * std::size_t{clothSkinBoneCount}), legScale,
              curClipNameHash, curClipNormalizedTime, nextClipNameHash, nextClipNormalizedTime,
              clipTransitionNormalizedTime);
    });
}

// The textures go with the deformation, so the names Initialize returned must no longer be used.
// The handle can be initialised again.
void AModules_AvatarCloth_Clear(TessilHandle cloth) {
    Guard([&] { Cast<Cloth>(cloth).deformation.reset(); });
}
