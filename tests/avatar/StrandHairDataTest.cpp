/*
 * Checks the data that strand hair keeps on the CPU side and the buffers it fills from an asset,
 * before a simulation kernel runs. A fixture builds a small scene and a `HairSimData` for it; the
 * runtime classes are then initialised from that data and a hand-made hair part, and their buffers
 * are read back. Bone and object matrices go from the scene through `updateData` into
 * `HairSimData`, and from there through `updateRuntimeData` into the buffers, so the two calls
 * must come in that order. The later tests cover hair bound to a mesh, with missing records,
 * missing bones and blend shape buffers that belong to another object.
 */
#include "avatar/BoneHashNameHelper.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/scene/Component.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"
#include "tests/support/GraphicsTest.h"

#include <gmock/gmock.h>

namespace {

using namespace HairSim;
using engine::ComputeBuffer;
using engine::Handle;
using engine::Mat4;
using engine::Node;
using engine::Vec3;
using engine::Vec4;
using testing::ElementsAre, testing::FloatNear, testing::Pointwise;

/// The hair object's stand-in: any component gives the working set its place in the scene.
struct HairHolder final : engine::Component {};

std::vector<float> Floats(const Owned<ComputeBuffer>& buffer) {
    return buffer->GetData<float>();
}

std::vector<Mat4> Matrices(const Owned<ComputeBuffer>& buffer) {
    return buffer->GetData<Mat4>();
}

/// `strands` strands of `perStrand` vertices, one metre of hair each, with no curves and no normals.
std::shared_ptr<HairSimPartAsset> Strands(int strands, int perStrand) {
    // Strand s hangs at x = 0.1 s, with vertex v at y = -v / (perStrand - 1): five vertices lie at
    // 0, -0.25, -0.5, -0.75 and -1. `perStrand` must be at least 2, as both this step and the rest
    // length divide by perStrand - 1.
    auto asset = std::make_shared<HairSimPartAsset>();
    asset->m_name = "test";
    asset->m_numGuideStrands = asset->m_numTotalStrands = strands;
    asset->m_numVerticesPerStrand = perStrand;
    asset->m_numGuideVertices = asset->m_numTotalVertices = strands * perStrand;
    for (int s = 0; s < strands; ++s) {
        for (int v = 0; v < perStrand; ++v) {
            asset->m_positions.emplace_back(0.1f * s, -float(v) / float(perStrand - 1), 0, 1);
            asset->m_tangents.emplace_back(0, -1, 0, 0);
            // One length per vertex rather than per segment, so that the array stays parallel to
            // the positions: 5 vertices give 5 entries of 0.25 for 4 segments.
            asset->m_restLengths.push_back(1.0f / float(perStrand - 1));
            asset->m_boneSkinningData.push_back({.weight0 = 1});
        }
        asset->m_followRootOffsets.emplace_back(0);
    }
    asset->m_triangleIndices = {0, 1, 2, 3, 4, 5};
    // These curves are optional values, and `Initialize` fills in a default for a curve that is
    // absent. The test of the defaults depends on them being empty here.
    asset->m_ThicknessCurve.reset();
    asset->m_physicsConfig.gravityCurve.reset();
    asset->m_physicsConfig.stiffnessForLocalShapeCurve.reset();
    return asset;
}

/// A triangle over three vertices, each weighted to bone i of `boneNames`.
Ref<ADE::MeshDataEntity> Triangle(std::vector<std::int32_t> boneNames, std::vector<Mat4> bindPoses) {
    ADE::MeshDataEntity::Contents contents;
    contents.channels.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    contents.channels.normals.assign(3, Vec3(0, 0, -1));
    contents.channels.tangents.assign(3, Vec4(1, 0, 0, 1));
    contents.uvs[0] = {{0, 0}, {1, 0}, {0, 1}};
    contents.trianglesGroup = {{0, 1, 2}};
    // Without names the weights stay empty, which also keeps the modulo below from dividing by
    // zero. One name puts the three vertices on bone 0; two names give bones 0, 1, 0.
    if (!boneNames.empty()) {
        for (int i = 0; i < 3; ++i)
            contents.skin.boneWeights.push_back({.boneIndex0 = i % int(boneNames.size()), .weight0 = 1});
    }
    // Moved after the loop, which still needs the number of names.
    contents.skin.boneNames = std::move(boneNames);
    contents.skin.bindPoses = std::move(bindPoses);
    auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    return mesh;
}

// The scene is Root, below it Head at (0, 1.5, 0), and below that Hair with no offset of its own.
// The hair object's matrix is therefore a plain lift by 1.5, the number that the expected matrices
// below are built from.
class StrandHairDataTest : public test::GraphicsTest {
protected:
    StrandHairDataTest() {
        BoneHashNameHelper::Init();
        root = Node::Create("Root");
        head = Node::Create("Head", root);
        head->setLocalPosition({0, 1.5f, 0});
        holder = Node::Create("Hair", head)->AddComponent<HairHolder>();
        // Set before `initializeData`, which sizes the list of skinning matrices by them: two
        // inverse bind matrices, two skinning matrices.
        entity->m_bone_bind_matrix_inverses = {Mat4(1), glm::translate(Mat4(1), Vec3(0, -1, 0))};
        // An `EXPECT` and not an `ASSERT`, because a fatal assertion returns from its function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(data->initializeData(holder, MakeRef<AvatarStrandHairData>(entity), nullptr));
    }

    static std::int32_t Hash(const std::string& name) { return BoneHashNameHelper::GetBoneNameHash(name); }

    Handle<Node> root, head;
    Handle<HairHolder> holder;
    Ref<ADE::AvatarStrandHairDataEntity> entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
    std::shared_ptr<HairSimData> data = std::make_shared<HairSimData>();
};

// Helper

TEST(StrandHairHelperTest, GroupsOf64CoverEveryItemAndHoldWholeStrands) {
    using namespace HairSimHelper;
    // The division rounds up, so 100 items need 2 groups and 65 already need a second one.
    EXPECT_EQ(ThreadGroupCount(100), 2);
    EXPECT_EQ(ThreadGroupCount(64), 1);
    EXPECT_EQ(ThreadGroupCount(65), 2);
    EXPECT_EQ(ThreadGroupCount(0), 0);
    // This division rounds down, since a strand may not be split: 64 / 20 gives 3 strands, and 4
    // threads of the group stay idle.
    EXPECT_EQ(StrandsPerThreadGroup(16), 4);
    EXPECT_EQ(StrandsPerThreadGroup(20), 3);
    EXPECT_EQ(StrandsPerThreadGroup(0), 0) << "a part without strands divides by nothing";
}

TEST_F(StrandHairDataTest, TextureBuffersHaveARowForEach1024Elements) {
    // An element takes 4 of the 4096 texels in a row, hence 1024 to a row. The rows are rounded
    // up: 5000 / 1024 is 4.9, so 5.
    for (const auto& [count, rows] : std::vector<std::pair<int, int>>{{1024, 1}, {1025, 2}, {5000, 5}}) {
        const Owned<engine::RenderTexture> texture = HairSimHelper::InitializeTextureBuffer(count);
        EXPECT_EQ(texture->width(), 4096);
        EXPECT_EQ(texture->height(), rows) << count;
        EXPECT_EQ(texture->desc().format, engine::TextureFormat::RFloat);
    }
}

TEST_F(StrandHairDataTest, AMissingCurveEasesBetweenItsEndsAndIsKept) {
    std::optional<engine::AnimationCurve> curve;
    Owned<ComputeBuffer> buffer;
    // A single sample cannot span both ends of a curve, so a count of 1 leaves the buffer and the
    // curve untouched.
    HairSimHelper::UpdateCurveBuffer(1, buffer, curve, 2, 3);
    EXPECT_FALSE(buffer);
    EXPECT_FALSE(curve);
    HairSimHelper::UpdateCurveBuffer(2, buffer, curve, 2, 3);
    EXPECT_THAT(Floats(buffer), ElementsAre(2, 3));
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->length(), 2);

    // Samples of an edited curve overwrite the same buffer.
    const Handle<ComputeBuffer> same = buffer;
    // The curve now has a value, so the ends 2 and 3 passed below are ignored and the samples are
    // 5 and 5.
    curve = engine::AnimationCurve::Linear(0, 5, 1, 5);
    HairSimHelper::UpdateCurveBuffer(2, buffer, curve, 2, 3);
    EXPECT_EQ(buffer, same);
    EXPECT_THAT(Floats(buffer), ElementsAre(5, 5));
}

TEST(StrandHairHelperTest, CheckedIndexRaisesOutOfRange) {
    const std::vector<int> values{1, 2};
    EXPECT_EQ(HairSimHelper::CheckedAt(values, 1, "values"), 2);
    EXPECT_THROW(HairSimHelper::CheckedAt(values, 2, "values"), engine::OutOfRangeError);
}

// Working set

TEST_F(StrandHairDataTest, BonesUnderTheRootAreFoundByNameUntilDestroyed) {
    const Handle<Node> neck = Node::Create("Neck", root);
    const Handle<Node> second = Node::Create("Neck", head);
    // Collects again, as both Neck nodes were added after the fixture had set the data up. Of two
    // bones with the same name the first one visited keeps the entry.
    data->collectFullBonesTransform();
    EXPECT_EQ(data->FindBone(Hash("Root")), root);
    EXPECT_EQ(data->FindBone(Hash("Hair")), holder->node());
    EXPECT_EQ(data->FindBone(Hash("Neck")), second) << "depth first: Head's subtree comes before Root's later child";
    engine::DestroyImmediate(neck);

    engine::DestroyImmediate(second);
    // Starts as true, so that the false checked below must have come from the call. The map is not
    // collected again after the destruction: a lookup has to notice by itself that the node is
    // gone, and the skinning matrix then falls back to the identity instead of using the bind
    // matrix passed in.
    bool found = true;
    EXPECT_EQ(data->SkinningMatrix(Hash("Neck"), Mat4(2), found), Mat4(1));
    EXPECT_FALSE(found);
    EXPECT_FALSE(data->FindBone(Hash("Neck")));

    // Not below a bone named "Root": no bones.
    const Handle<HairHolder> loose = Node::Create("Loose")->AddComponent<HairHolder>();
    HairSimData other;
    ASSERT_TRUE(other.initializeData(loose, MakeRef<AvatarStrandHairData>(entity), nullptr));
    // Having no bones is not an error: the set-up above still succeeded.
    EXPECT_TRUE(other.m_namehash_to_bone_transform.empty());
}

TEST_F(StrandHairDataTest, MatricesAreIdentitiesUntilTheFirstUpdate) {
    EXPECT_THAT(data->m_BoneSkinningMatrix_RawDatas, ElementsAre(Mat4(1), Mat4(1)));
    // The update multiplies the object's matrix by each inverse bind matrix. For the second one,
    // the lift of 1.5 and the bind offset of -1 leave a translation by (0, 0.5, 0).
    data->updateData(0);
    const Mat4 object = glm::translate(Mat4(1), Vec3(0, 1.5f, 0));
    EXPECT_THAT(data->m_BoneSkinningMatrix_RawDatas,
                ElementsAre(object, object * glm::translate(Mat4(1), Vec3(0, -1, 0))));
}

TEST_F(StrandHairDataTest, TheHairIsHeldUntilUninitialised) {
    HairSimData set;
    EXPECT_FALSE(set.initializeData(holder, nullptr, nullptr));
    EXPECT_FALSE(set.m_object);

    // A weak pointer watches the hair without keeping it alive. Once the inner block has dropped
    // `created`, the working set is the one owner left, so `expired` tells directly whether the
    // set holds the hair or has let it go.
    std::weak_ptr<AvatarStrandHairData> hair;
    {
        const auto created = MakeRef<AvatarStrandHairData>(entity);
        hair = created.shared();
        ASSERT_TRUE(set.initializeData(holder, created, std::make_shared<HairSimCollisionAsset>()));
    }
    ASSERT_FALSE(hair.expired());
    EXPECT_TRUE(hair.lock()->isRuntimeReferenced());
    EXPECT_TRUE(set.entity());
    set.uninitializeData();
    EXPECT_TRUE(hair.expired());
    EXPECT_FALSE(set.m_collision_asset);
    EXPECT_TRUE(set.m_BoneSkinningMatrix_RawDatas.empty());
}

// Strands

TEST_F(StrandHairDataTest, CurvesWithoutKeysTakeTheirDefaults) {
    const auto asset = Strands(2, 5);
    HairSimRuntimeDataStrand strands;
    strands.Initialize(data, asset, std::make_shared<HairSimRandomWind>());
    // Each curve is sampled once per vertex of a strand, here at t = 0, 0.25, 0.5, 0.75 and 1. The
    // default easing is 3t² - 2t³, which is 0.15625 at a quarter; stiffness runs from 0.75 to 0.6,
    // so its second sample is 0.75 - 0.15 * 0.15625 = 0.7266.
    EXPECT_THAT(Floats(strands.g_GravityCurve), ElementsAre(1, 1, 1, 1, 1));
    EXPECT_THAT(Floats(strands.g_StiffnessForLocalShapeCurve),
                Pointwise(FloatNear(1e-4f), {0.75f, 0.7266f, 0.675f, 0.6234f, 0.6f}));
    EXPECT_THAT(Floats(strands.g_ThicknessCurve), Pointwise(FloatNear(1e-5f), {0.0f, 0.15625f, 0.5f, 0.84375f, 1.0f}));
    EXPECT_TRUE(asset->m_physicsConfig.gravityCurve && asset->m_ThicknessCurve) << "replaced on the asset";
}

TEST_F(StrandHairDataTest, StrandBuffersStartFromTheAssetAndUploadTheBoneMatrices) {
    const auto asset = Strands(2, 5);
    HairSimRuntimeDataStrand strands;
    // The wind is optional: a null one is accepted.
    strands.Initialize(data, asset, nullptr);
    for (const auto* positions : {&strands.g_HairVertexPositions, &strands.g_HairVertexPositionsPrev,
                                  &strands.g_HairVertexPositionsPrevPrev, &strands.g_InitialHairPositions})
        EXPECT_EQ((*positions)->GetData<Vec4>(), asset->m_positions);
    EXPECT_EQ(strands.g_GrowthPlaneEquations->count(), 10);
    EXPECT_EQ(strands.g_BoneSkinningData->stride(), 32);
    EXPECT_EQ(strands.g_BoneSkinningData->GetData<HairSimBoneSkinningData>(), asset->m_boneSkinningData);
    EXPECT_THAT(strands.g_triangleIndices->GetData<int>(), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_FALSE(strands.g_ConstrainedWithStrandBoneUsed);
    EXPECT_FALSE(strands.g_ConstrainedBoneStrandIndexs) << "without a mesh skinning record";

    // `updateData` computes the matrices and `updateRuntimeData` uploads what it finds. In the
    // other order the buffer would still hold the matrices from before the update.
    data->updateData(0);
    strands.updateRuntimeData(0);
    EXPECT_EQ(Matrices(strands.g_BoneSkinningMatrix), data->m_BoneSkinningMatrix_RawDatas);
}

TEST_F(StrandHairDataTest, NormalsAreTheAssetsOrMadeForANormalCentre) {
    struct Case {
        bool own;
        EHairSimNormalCenterType centre;
        bool used;
        bool filled;
    };
    using enum EHairSimNormalCenterType;
    // Normals of the asset are uploaded as they are. Without them, a point or strand centre gets
    // an empty buffer for a kernel to fill, so it reads as zeros, while a line centre gets no
    // buffer.
    for (const Case& c : {Case{true, EHSNCT_None, true, true}, Case{false, EHSNCT_Line, false, false},
                          Case{false, EHSNCT_Point, true, false}, Case{false, EHSNCT_Strand, true, false}}) {
        const auto asset = Strands(1, 4);
        asset->m_normal_used = c.own;
        if (c.own)
            asset->m_normals.assign(4, Vec3(1, 2, 3));
        asset->m_normal_center_data->m_type = c.centre;
        HairSimRuntimeDataStrandStatic strands;
        strands.Initialize(data, asset);
        EXPECT_EQ(strands.g_HairVertexNormalUsed, c.used);
        ASSERT_EQ(bool(strands.g_HairVertexNormals), c.used);
        if (c.used) {
            EXPECT_EQ(strands.g_HairVertexNormals->stride(), 12);
            EXPECT_EQ(strands.g_HairVertexNormals->GetData<Vec3>()[3], c.filled ? Vec3(1, 2, 3) : Vec3(0));
        }
    }
}

TEST_F(StrandHairDataTest, APartWithoutVerticesGetsNothingAndASecondInitializeReleasesTheFirst) {
    const auto asset = Strands(2, 5);
    asset->m_mesh_skinning_data.emplace();
    asset->m_mesh_skinning_data->m_constrainedWithStrandBoneUsed = true;
    asset->m_mesh_skinning_data->m_constrainedBoneStrandIndexs = {1, 0};
    HairSimRuntimeDataStrand strands;
    strands.Initialize(data, asset, nullptr);
    EXPECT_TRUE(strands.g_ConstrainedWithStrandBoneUsed);
    EXPECT_THAT(strands.g_ConstrainedBoneStrandIndexs->GetData<int>(), ElementsAre(1, 0));
    // A handle does not own its buffer and turns false when the buffer is destroyed. That makes it
    // possible to see below that the second `Initialize` released the first set of buffers.
    const Handle<ComputeBuffer> first = strands.g_HairVertexPositions;

    strands.Initialize(data, asset, nullptr);
    EXPECT_FALSE(first);
    EXPECT_TRUE(strands.g_HairVertexPositions);

    // With no vertices `Initialize` still clears what the former call made, including the flag for
    // the bone constraints, and then stops. The update that follows must cope with null buffers.
    asset->m_numTotalVertices = 0;
    strands.Initialize(data, asset, nullptr);
    EXPECT_FALSE(strands.g_HairVertexPositions || strands.g_BoneSkinningMatrix || strands.g_GravityCurve);
    EXPECT_FALSE(strands.g_ConstrainedWithStrandBoneUsed);
    strands.updateRuntimeData(0);
    EXPECT_EQ(strands.m_part_asset, asset) << "Clear keeps the references";
}

// Mesh-bound hair

TEST_F(StrandHairDataTest, AStrandMeshWithoutItsRecordsIsLoggedAndNotSetUp) {
    // Round 0 lacks the mesh and round 1 the skinning record. Round 2 has both, but its record
    // holds no strand skeleton, which is required too.
    for (int missing = 0; missing < 3; ++missing) {
        const auto asset = Strands(1, 4);
        asset->m_name = "bun";
        if (missing != 0)
            asset->m_mesh_data = Triangle({}, {});
        if (missing != 1)
            asset->m_mesh_skinning_data.emplace();
        HairSimRuntimeDataStrandMesh mesh;
        mesh.Initialize(data, asset, nullptr);
        EXPECT_FALSE(mesh.isUsable());
        EXPECT_FALSE(mesh.g_MeshSkinningDatas || mesh.g_MeshVertexPositions);
        mesh.updateRuntimeData(0);
    }
    EXPECT_TRUE(Logged("the hair part bun lacks its mesh"));
}

TEST_F(StrandHairDataTest, AStrandMeshWithAnEmptySkeletonStillGetsItsMeshAndFollowsTheObject) {
    const auto asset = Strands(1, 4);
    asset->m_mesh_data = Triangle({}, {});
    // A reference into the asset, so the edits further down reach the mesh hair through the asset
    // it was initialised with.
    auto& skinning = asset->m_mesh_skinning_data.emplace();
    skinning.m_strandSkeletonData.emplace();
    skinning.m_rootBoneBindPoseInverseMatrix = glm::translate(Mat4(1), Vec3(0, 0, 1));
    HairSimRuntimeDataStrandMesh mesh;
    mesh.Initialize(data, asset, nullptr);
    ASSERT_TRUE(mesh.isUsable());
    EXPECT_FALSE(mesh.g_BoneSkinningMatrix);
    EXPECT_EQ(mesh.g_MeshVertexPositions->height(), 1);
    EXPECT_EQ(mesh.m_renderred_mesh->vertexCount(), 3);
    EXPECT_EQ(mesh.g_MeshRootSkinningMatrix, Mat4(1));
    // With no other bones the buffer still holds one identity, so there is something to bind.
    EXPECT_THAT(Matrices(mesh.g_MeshSkinningMatrixsOtherBone), ElementsAre(Mat4(1)));

    mesh.updateRuntimeData(0);
    EXPECT_EQ(mesh.g_MeshRootWorldPosition, Vec3(0, 1.5f, 0));
    // The object's lift (0, 1.5, 0) times the root's inverse bind offset (0, 0, 1) gives (0, 1.5,
    // 1).
    EXPECT_EQ(mesh.g_MeshRootSkinningMatrix, glm::translate(Mat4(1), Vec3(0, 1.5f, 1)));
    EXPECT_THAT(Matrices(mesh.g_MeshSkinningMatrixsOtherBone), ElementsAre(Mat4(1)));

    // Other bones are skinned by the bones found, and a hash without its bind pose is out of range.
    skinning.m_otherBoneNameHashs = {Hash("Head"), Hash("Nowhere")};
    skinning.m_otherBoneBindPoseInverseMatrixs = {Mat4(1), Mat4(1)};
    mesh.Initialize(data, asset, nullptr);
    mesh.updateRuntimeData(0);
    EXPECT_THAT(Matrices(mesh.g_MeshSkinningMatrixsOtherBone), ElementsAre(head->localToWorldMatrix(), Mat4(1)));
    // Two hashes are left with one bind matrix. The throw comes from the update, without a new
    // `Initialize`, because the update reads the lists on the asset each time.
    skinning.m_otherBoneBindPoseInverseMatrixs.pop_back();
    EXPECT_THROW(mesh.updateRuntimeData(0), engine::OutOfRangeError);

    mesh.Clear();
    EXPECT_FALSE(mesh.m_renderred_mesh || mesh.g_MeshVertexTangents || mesh.g_MeshSkinningDatas);
}

TEST_F(StrandHairDataTest, FineHairOnAMeshWithoutBonesFollowsTheObject) {
    const auto asset = Strands(2, 3);
    asset->m_StrandToTriangleIndices = {0, 0};
    asset->m_StrandToTriangleBarycentric = {{1, 0, 0}, {0, 1, 0}};
    HairSimRuntimeDataSkinnedStrand fine;
    fine.Initialize(data, asset);
    EXPECT_FALSE(fine.isUsable()) << "no mesh to sit on";
    EXPECT_TRUE(Logged("HairSimRuntimeDataSkinnedStrand: the hair part test lacks the mesh"));

    asset->m_mesh_data = Triangle({}, {});
    fine.Initialize(data, asset);
    ASSERT_TRUE(fine.isUsable());
    // The flag tells that there are no bone weights, yet the buffer exists with one element. The
    // normals are counted per strand on the triangle, 2, and per vertex along the hair, 2 * 3 = 6.
    EXPECT_FALSE(fine.g_StrandHaveSkinningDatas);
    EXPECT_EQ(fine.g_StrandSkinningDatas->count(), 1);
    EXPECT_THAT(fine.g_StrandToTriangleVertexIndices->GetData<int>(), ElementsAre(0, 1, 2));
    EXPECT_EQ(fine.g_StrandToTriangleStrandNormals->count(), 2);
    EXPECT_EQ(fine.g_StrandVertexNormals->count(), 6);
    fine.updateRuntimeData(0);
    EXPECT_THAT(Matrices(fine.g_StrandSkinningMatrixs), ElementsAre(holder->node()->localToWorldMatrix()));
}

TEST_F(StrandHairDataTest, FineHairFetchesTheAnimatorsBuffersEveryFrameAndKeepsItsPath) {
    const auto asset = Strands(2, 3);
    asset->m_mesh_data = Triangle({}, {});
    // The animator's buffers, which it releases and makes anew on its own.
    std::array<Owned<ComputeBuffer>, 4> animator;
    const auto make = [&] {
        for (auto& buffer : animator)
            buffer = engine::Create<ComputeBuffer>(3, 12);
    };
    // Captures the array by reference, so each call returns the buffers that are in it at that
    // moment and not those of the time when the lambda was made.
    const HairSimBlendShapeSource source = [&] {
        return HairSimBlendShapeBuffers{animator[0], animator[1], animator[2], animator[3]};
    };

    HairSimRuntimeDataSkinnedStrand fine;
    fine.Initialize(data, asset, source);
    EXPECT_TRUE(fine.g_StrandToTriangleInitialVertexPositions) << "an animator without buffers: no blend shapes";
    make();
    EXPECT_FALSE(fine.blendShapeBuffers().complete()) << "the path chosen at Initialize holds";

    // Now the animator has its buffers, so the blend shape path is chosen and the hair makes no
    // initial vertex buffers of its own. The path stays until the next `Initialize`, but the
    // buffers are asked for anew on each call.
    fine.Initialize(data, asset, source);
    EXPECT_FALSE(fine.g_StrandToTriangleInitialVertexPositions || fine.g_StrandToTriangleInitialVertexNormals);
    EXPECT_EQ(fine.g_StrandToTriangleInitialStrandNormals->count(), 2);
    EXPECT_EQ(fine.blendShapeBuffers().positions, animator[1]);
    for (auto& buffer : animator)
        buffer.Reset();
    EXPECT_FALSE(fine.blendShapeBuffers().complete()) << "released by the animator: the path is skipped";
    make();
    EXPECT_EQ(fine.blendShapeBuffers().tangents, animator[3]) << "rebuilt: fetched anew";
    fine.Clear();
    EXPECT_TRUE(animator[0]) << "borrowed buffers are not released";
}

TEST_F(StrandHairDataTest, FineHairOnBlendShapesFollowsTheObjectNotTheBonesThatPosedTheShapes) {
    const auto asset = Strands(2, 3);
    const Mat4 bind = glm::translate(Mat4(1), Vec3(0, -1, 0));
    asset->m_mesh_data = Triangle({Hash("Head")}, {bind});
    std::array<Owned<ComputeBuffer>, 4> animator;
    for (auto& buffer : animator)
        buffer = engine::Create<ComputeBuffer>(3, 12);
    const HairSimBlendShapeSource source = [&] {
        return HairSimBlendShapeBuffers{animator[0], animator[1], animator[2], animator[3]};
    };
    HairSimRuntimeDataSkinnedStrand fine;
    fine.Initialize(data, asset);
    fine.updateRuntimeData(0);
    EXPECT_TRUE(fine.skinnedByBones());
    // Head's lift of 1.5 and the bind offset of -1 leave 0.5.
    EXPECT_THAT(Matrices(fine.g_StrandSkinningMatrixs), ElementsAre(glm::translate(Mat4(1), Vec3(0, 0.5f, 0))));

    // The animator's shaped vertices are posed by those bones already, in the space of the renderer's parent.
    fine.Initialize(data, asset, source);
    fine.updateRuntimeData(0);
    // The mesh still has its bone, but applying it again would pose the vertices twice, so the
    // object's matrix alone is uploaded.
    EXPECT_FALSE(fine.skinnedByBones());
    EXPECT_THAT(Matrices(fine.g_StrandSkinningMatrixs), ElementsAre(holder->node()->localToWorldMatrix()));
}

TEST_F(StrandHairDataTest, SkinnedMeshesAreSkinnedByTheBonesFoundAndLogTheMissing) {
    const auto asset = Strands(1, 2);
    HairSimRuntimeDataSkinnedMesh skinned;
    skinned.Initialize(data, asset);
    EXPECT_FALSE(skinned.isUsable() || skinned.m_renderred_mesh) << "no mesh, no buffers";
    skinned.updateRuntimeData(0);

    const Mat4 bind = glm::translate(Mat4(1), Vec3(0, -1, 0));
    asset->m_mesh_data = Triangle({Hash("Head"), Hash("Gone")}, {bind, bind});
    skinned.Initialize(data, asset);
    ASSERT_TRUE(skinned.isUsable());
    EXPECT_EQ(skinned.g_MeshVertexPositions->GetData<Vec3>()[1], Vec3(1, 0, 0));
    skinned.updateRuntimeData(0);
    // A bone that is not found gets the identity, without the bind matrix, and keeps its slot, so
    // the bone indices in the weights stay valid.
    EXPECT_THAT(Matrices(skinned.g_MeshSkinningMatrixs),
                ElementsAre(glm::translate(Mat4(1), Vec3(0, 0.5f, 0)), Mat4(1)));
    EXPECT_TRUE(Logged("HairSimRuntimeDataSkinnedMesh, some bone not found!"));
}

} // namespace
