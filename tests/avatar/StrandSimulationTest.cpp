// The strand-hair simulations as their parts run them, on runtime data filled by hand.
#include "avatar/strand/HairSimCollisionMesh.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "avatar/strand/HairSimSkinnedSimulations.h"
#include "engine/base/Error.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/StrandParts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
using namespace HairSim;
using HairSimHelper::InitializeBufferWithData;
using HairSimHelper::InitializeBufferWithOutData;
using test::CubeCollision;

// One frame at sixty a second, so a frame count divided by 60 is a time in seconds: the 300 frames
// of the settling test last five.
constexpr float kStep = 1.0f / 60;

// Guide strands hanging from (0.1 g, 0, 0) down the y axis, vertices 0.1 apart, each with its followers 0.01 along
// z, and physics that leave them still: no gravity, no damping, no wind.
std::shared_ptr<HairSimPartAsset> HangingStrands(int guides, int verticesPerStrand, int followers = 0) {
    auto asset = test::MakeStrandPart(
        guides, verticesPerStrand, followers, 0.1f, [](int g) { return Vec3(0.1f * g, 0, 0); },
        [](int) { return Vec3(0, 0, 0.01f); });
    HairSimAssetPhysicsConfig& p = asset->m_physicsConfig;
    p.gravityMagnitude = 0;
    p.damping = 0;
    p.windStrength = 0;
    // Without this pull towards the rest shape, the positions that a test sets or a collision
    // causes are not drawn back to where the strands began.
    p.stiffnessForGlobalShapeMatching = 0;
    p.VSPAccelThreshold = 1e9f;
    return asset;
}

std::shared_ptr<HairSimRuntimeDataStrand> StrandBuffers(const HairSimPartAsset& asset) {
    return test::MakeStrandBuffers(asset);
}

// Returns a copy of the whole buffer, so a result taken before a further DoUpdate keeps the older
// positions. The buffer must hold four floats per element.
std::vector<Vec4> Read(const Handle<engine::ComputeBuffer>& buffer) {
    return buffer->GetData<Vec4>();
}

using StrandSimulationTest = test::GraphicsTest;

// Counts dispatches instead of looking at positions. Initialising costs one dispatch, and each
// local shape iteration adds one: three iterations take 4 + 3 = 7 in a later update and 8 in the
// first.
TEST_F(StrandSimulationTest, AnUpdateDispatchesTheStepsInitialisingOnlyAfterARestart) {
    struct Case {
        int localIterations;
        int first, later;
    };
    for (const Case c : {Case{0, 5, 4}, Case{3, 8, 7}}) {
        auto asset = HangingStrands(2, 4);
        asset->m_physicsConfig.localShapeConstraintIterations = c.localIterations;
        auto data = std::make_shared<HairSimData>();
        HairSimSimulationStrand simulation;
        simulation.Initialize(data, asset, StrandBuffers(*asset));
        EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, c.first);
        EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, c.later);
        // A restart makes the next update initialise again, so its count goes back to that of the
        // first one.
        simulation.reSimulationObject();
        EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, c.first);
        // The update itself takes the request back once it has initialised; otherwise every later
        // frame would put the strands back to their start.
        EXPECT_FALSE(simulation.needInitializeDatas());
    }
}

TEST_F(StrandSimulationTest, StrandsUnderTheDefaultPhysicsSettleWithoutStretchingAndFollowAMovingHead) {
    // Strands standing out sideways from the head at rest: gravity bends them down against their shape.
    auto asset = HangingStrands(8, 16);
    for (int s = 0; s < 8; ++s)
        for (int i = 0; i < 16; ++i) {
            // Positions, reference vectors and rest lengths must change together, or the
            // constraints would pull the strand back to the spacing of 0.1 from HangingStrands. A
            // w of 0 marks the root, which stays exactly on the head, and 1 a vertex that the
            // simulation moves.
            asset->m_positions[s * 16 + i] = Vec4(0.1f * s + 0.02f * i, 0, 0, i == 0 ? 0 : 1);
            asset->m_refVectors[s * 16 + i] = Vec4(i == 0 ? 0 : 0.02f, 0, 0, 0);
            asset->m_restLengths[s * 16 + i] = 0.02f;
        }
    // The default physics but softer shape matching, as hair that moves has it.
    asset->m_physicsConfig = HairSimAssetPhysicsConfig{};
    // The fresh config above has also dropped the zeros that HangingStrands put in for gravity,
    // damping and wind, so the strands are no longer left still.
    asset->m_physicsConfig.stiffnessForGlobalShapeMatching = 0.1f;
    asset->m_physicsConfig.stiffnessForLocalShapeMatching = 0.5f;
    auto buffers = StrandBuffers(*asset);
    HairSimSimulationStrand simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, buffers);
    // The head rests for 60 frames, moves for 60 and rests again for the last 180, which gives the
    // strands three seconds to settle before the final checks.
    for (int frame = 0; frame < 300; ++frame) {
        // The head moves 0.5 along z over the second second.
        const float z = std::clamp((frame - 60) / 60.0f, 0.0f, 1.0f) * 0.5f;
        // The matrix has to be in the buffer before the update of the same frame, which reads it
        // to place the roots. At frame 90, for example, z is 30 / 60 * 0.5 = 0.25.
        buffers->g_BoneSkinningMatrix->SetData(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 0, z))});
        simulation.DoUpdate(kStep, {}, false);
        // Halfway through the movement the head is at full speed, so the lag of the tip, vertex 15
        // of the first strand, shows clearly.
        if (frame == 90) {
            const std::vector<Vec4> p = Read(buffers->g_HairVertexPositions);
            EXPECT_LT(p[15].z, p[0].z - 0.01f) << "the tip trails the moving root";
        }
    }
    const std::vector<Vec4> p = Read(buffers->g_HairVertexPositions);
    for (int s = 0; s < 8; ++s) {
        // Compared exactly: the roots are placed by the bone matrix alone, and the clamp makes the
        // last z exactly 0.5.
        EXPECT_EQ(Vec3(p[s * 16]), Vec3(0.1f * s, 0, 0.5f)) << "the root on the head";
        for (int i = 1; i < 16; ++i) {
            // An assertion rather than an expectation, so that a simulation that blew up stops at
            // its first bad vertex instead of reporting up to 120 of them.
            ASSERT_TRUE(std::isfinite(p[s * 16 + i].y));
            // The tolerance is one percent of the segment's rest length of 0.02.
            EXPECT_NEAR(glm::distance(Vec3(p[s * 16 + i]), Vec3(p[s * 16 + i - 1])), 0.02f, 2e-4f) << s << " " << i;
        }
        EXPECT_LT(p[s * 16 + 15].y, -0.01f) << "the tip droops";
        EXPECT_GT(p[s * 16 + 15].x, 0.1f * s) << "but keeps to its side";
        EXPECT_NEAR(p[s * 16 + 15].z, 0.5f, 0.01f) << "and came to rest behind the head";
    }
}

// One part has strands without a single segment, the other has no strands at all. Both must be
// harmless in either kind of update, since a part may be run before or without anything to
// simulate.
TEST_F(StrandSimulationTest, PartsWithoutBuffersOrWithStrandsOfOneVertexDispatchNothing) {
    auto data = std::make_shared<HairSimData>();
    auto single = HangingStrands(3, 1);
    auto empty = std::make_shared<HairSimPartAsset>();
    for (const auto& asset : {single, empty}) {
        HairSimSimulationStrand simulation;
        simulation.Initialize(data, asset, StrandBuffers(*asset));
        EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, 0);
        // These bones hold no buffers, so the count of zero also shows that the update returns
        // before it would bind them to a kernel.
        auto bones = std::make_shared<HairSimRuntimeDataStrandMesh>();
        EXPECT_EQ(Count([&] { simulation.DoUpdateForStrandWithMesh(kStep, {}, true, *bones); }).dispatches, 0);
    }
}

// With an intensity of 1 the bound guide takes over the whole movement of its bones, 0.3 along x;
// with 0 it stays where it hung. The second guide is bound to nothing and must stay at x = 0.1 in
// both cases.
TEST_F(StrandSimulationTest, GuidesOfAPartWithAMeshFollowTheirStrandBonesByTheIntensity) {
    for (const float intensity : {1.0f, 0.0f}) {
        // Two guides of five vertices; the first is bound to a bone strand of three vertices that has moved by 0.3
        // along x.
        auto asset = HangingStrands(2, 5);
        asset->m_physicsConfig.constrainedIntensityWithStrandBone = intensity;
        asset->m_mesh_skinning_data.emplace();
        // The reference points into the two nested optionals, so it is good only as long as
        // neither of them is emplaced again or reset.
        HairSimAssetStrandData& skeleton = asset->m_mesh_skinning_data->m_strandSkeletonData.emplace();
        skeleton.m_numGuideStrands = skeleton.m_numTotalStrands = 1;
        skeleton.m_numVerticesPerStrand = skeleton.m_numGuideVertices = skeleton.m_numTotalVertices = 3;
        // The three bones span the same 0.4 as the guide's five vertices, with segments twice as
        // long. The guide's vertices 1 and 3 therefore lie midway between two bones, and the
        // movement has to be interpolated for them.
        skeleton.m_positions = {{0, 0, 0, 0}, {0, -0.2f, 0, 1}, {0, -0.4f, 0, 1}};
        auto own = StrandBuffers(*asset);
        own->g_ConstrainedWithStrandBoneUsed = true;
        // One entry per guide, giving the bone strand it is bound to; -1 leaves the guide free.
        own->g_ConstrainedBoneStrandIndexs = InitializeBufferWithData(std::vector<int>{0, -1});
        HairSimRuntimeDataStrandMesh bones;
        std::vector<Vec4> moved = skeleton.m_positions;
        for (Vec4& p : moved)
            p.x += 0.3f;
        // The bones come with both their initial and their current positions, because the guide
        // follows the difference between the two and not the bones' absolute place.
        bones.g_InitialHairPositions = InitializeBufferWithData(skeleton.m_positions);
        bones.g_HairVertexPositions = InitializeBufferWithData(moved);
        bones.g_HairRestLengthSRV = InitializeBufferWithData(std::vector<float>(3, 0.2f));

        HairSimSimulationStrand simulation;
        simulation.Initialize(std::make_shared<HairSimData>(), asset, own);
        simulation.DoUpdateForStrandWithMesh(kStep, {}, false, bones);
        const std::vector<Vec4> p = Read(own->g_HairVertexPositions);
        for (int i = 1; i < 5; ++i) {
            EXPECT_NEAR(p[i].x, 0.3f * intensity, 1e-5f) << intensity << " " << i;
            // The second guide's vertices start at index 5, after the five of the first.
            EXPECT_NEAR(p[5 + i].x, 0.1f, 1e-5f) << "the free guide";
        }
    }
}

TEST_F(StrandSimulationTest, TheFieldsGridFollowsTheBoundsInSinglePrecision) {
    struct Case {
        Vec3 min, max;
        int cellsInX;
        float cellSize, border;
        int x, y, z, groups;
    };
    for (const Case& c : {Case{{-1, 0, -1}, {1, 4, 1}, 16, 0.125f, 1.5f, 40, 56, 40, 1960},
                          Case{Vec3(-0.5f), Vec3(0.5f), 10, 0.1f, 0.8f, 25, 25, 25, 0}}) {
        const HairSimSdfGrid grid = HairSimSdfGrid::Around(c.min, c.max, c.cellsInX);
        EXPECT_FLOAT_EQ(grid.cellSize, c.cellSize);
        EXPECT_FLOAT_EQ(grid.border, c.border);
        EXPECT_EQ(glm::ivec3(grid.cellsX, grid.cellsY, grid.cellsZ), glm::ivec3(c.x, c.y, c.z));
        // The grid starts one border below the box's lower corner on each axis, and the comparison
        // is exact.
        EXPECT_EQ(grid.origin, c.min - Vec3(c.border));
        // A group count of 0 in a case means that it is not checked there.
        if (c.groups > 0) {
            EXPECT_EQ(grid.fieldGroups(), c.groups);
        }
    }
    for (const int cells : {0, -3, 100000})
        EXPECT_THROW(HairSimSdfGrid::Around(Vec3(-1), Vec3(1), cells), engine::InvalidDataError) << cells;
    // The cell size is the width in x divided by the cell count, so a box that is flat in x would
    // give cells of size zero.
    EXPECT_THROW(HairSimSdfGrid::Around(Vec3(1, 0, 0), Vec3(1, 1, 1), 10), engine::InvalidDataError) << "no width";
    // A hundred cells across 0.01 are 0.0001 wide, which would need a million of them along y and
    // as many along z. The count asked for is fine in itself; the box's proportions make it too
    // large.
    EXPECT_THROW(HairSimSdfGrid::Around(Vec3(0), Vec3(0.01f, 100, 100), 100), engine::InvalidDataError)
        << "too many cells";
}

TEST_F(StrandSimulationTest, StrandsThatEndInsideTheCollisionMeshArePushedOutOfIt) {
    auto collision = std::make_shared<HairSimCollisionMesh>();
    collision->initializeCollisionMesh(std::make_shared<const HairSimPartCollisionAsset>(CubeCollision(1.5f)));
    // The margin is given in cells: 1.5 of them, each 0.1 wide, make 0.15.
    EXPECT_FLOAT_EQ(collision->collisionMargin(), 0.15f);
    // The cube's bone has moved the cube down by 0.5.
    const Owned<Node> bone = engine::Create<Node>("CubeBone");
    bone->setPosition(Vec3(0, -0.5f, 0));
    HairSimData data;
    // The cube's bone is looked up by this name hash, so the node must be in the map before
    // SkinTheMesh runs.
    data.m_namehash_to_bone_transform[7] = bone;
    // Skinning comes before the field is built, since the field is made from the skinned
    // triangles; in the other order it would show the cube where it was before.
    collision->SkinTheMesh(kStep, data);
    collision->AccumulateSDF(kStep, data);
    // The cube spans 0.5 to each side of its bone, which is now at y = -0.5, so its lower corner
    // is at (-0.5, -1, -0.5) and its top face at y = 0. The grid starts a border of 0.8 below that
    // corner.
    EXPECT_EQ(collision->grid().origin, Vec3(-0.5f, -1, -0.5f) - Vec3(0.8f));

    // A strand of two vertices whose tip lies 0.05 inside the cube's top face.
    auto asset = HangingStrands(1, 2);
    asset->m_positions[1] = Vec4(0.1f, -0.05f, 0.1f, 1);
    // The root is at the origin, so this is the distance between the two vertices, 0.15. With the
    // rest length already met, the length constraint has no cause to move the tip, and what moves
    // it is the collision.
    asset->m_restLengths[0] = glm::length(Vec3(asset->m_positions[1]));
    auto buffers = StrandBuffers(*asset);
    HairSimSimulationStrand simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, buffers);
    simulation.DoUpdate(kStep, {collision}, true);
    const Vec4 tip = Read(buffers->g_HairVertexPositions)[1];
    EXPECT_GT(tip.y, 0.1f) << "out past the top face by about the margin";
    // The top face is at y = 0, so the tip should come to rest one margin of 0.15 above it. The
    // tolerance is a fifth of a cell, as the field is sampled and not exact.
    EXPECT_NEAR(tip.y, 0.15f, 0.02f);

    // The same again without the collision response stays inside.
    simulation.reSimulationObject();
    // The restart before this puts the tip back to the asset's position inside the cube. Without
    // it the tip would start from outside, where the last update had left it, and the check below
    // would prove nothing.
    simulation.DoUpdate(kStep, {collision}, false);
    EXPECT_LT(Read(buffers->g_HairVertexPositions)[1].y, 0);

    // In a finer field, whose band of four cells reaches some 0.2 in, the tip placed in the middle of the cube still
    // leaves it.
    HairSimPartCollisionAsset fine = CubeCollision(1.5f);
    // Twice the default count halves the cells to 0.05, so four of them cover 0.2 while the middle
    // of the cube is 0.5 from its faces.
    fine.m_num_cells_in_x_axis = 20;
    auto finer = std::make_shared<HairSimCollisionMesh>();
    finer->initializeCollisionMesh(std::make_shared<const HairSimPartCollisionAsset>(fine));
    finer->SkinTheMesh(kStep, data);
    finer->AccumulateSDF(kStep, data);
    // Guards the setup: the tip is 0.47 from the nearest face, so the test reaches beyond the band
    // only while the band is narrower than that. If the cells grew, the test would pass without
    // testing anything.
    ASSERT_LT(finer->grid().cellSize * 4, 0.45f);
    auto deep = HangingStrands(1, 2);
    deep->m_positions[0] = Vec4(0.03f, 0.2f, 0.02f, 0);
    deep->m_positions[1] = Vec4(0.03f, -0.5f, 0.02f, 1);
    // From the root at y = 0.2 to the tip at -0.5, so that here too the length constraint is met
    // at the start.
    deep->m_restLengths[0] = 0.7f;
    auto deepBuffers = StrandBuffers(*deep);
    HairSimSimulationStrand deepSimulation;
    deepSimulation.Initialize(std::make_shared<HairSimData>(), deep, deepBuffers);
    deepSimulation.DoUpdate(kStep, {finer}, true);
    const Vec4 left = Read(deepBuffers->g_HairVertexPositions)[1];
    // The largest distance from the cube's centre (0, -0.5, 0) along one axis. Above 0.5 the tip
    // is outside, whichever face it left by.
    EXPECT_GT(std::max({std::abs(left.x), std::abs(left.z), std::abs(left.y + 0.5f)}), 0.5f)
        << left.x << ", " << left.y << ", " << left.z;
}

TEST_F(StrandSimulationTest, AFieldMovesNoVertexBeyondItsOpenMeshsBox) {
    // The cube without its top face, as a mesh cut from the body is open where it was cut. Above the opening, in the
    // cube's cross-section, the nearest point of the mesh lies on the rim of a side face, behind which a point reads
    // as inside: the field would push it down towards the rim. Beyond the mesh's box it is left alone; beside a side
    // face, within the box, it still goes out.
    HairSimPartCollisionAsset open = CubeCollision(1.5f);
    // Six indices are the two triangles of one face. The vertices stay, as the side faces share
    // the box's upper edge.
    open.m_triangles_indices.erase(open.m_triangles_indices.begin() + 18, open.m_triangles_indices.begin() + 24);
    auto collision = std::make_shared<HairSimCollisionMesh>();
    collision->initializeCollisionMesh(std::make_shared<const HairSimPartCollisionAsset>(open));
    const Owned<Node> bone = engine::Create<Node>("CubeBone");
    HairSimData data;
    data.m_namehash_to_bone_transform[7] = bone;
    collision->SkinTheMesh(kStep, data);
    collision->AccumulateSDF(kStep, data);

    auto asset = HangingStrands(2, 2);
    // The cube spans -0.5 to 0.5 here. The first tip is 0.28 above the opening, more than the
    // margin of 0.15, but within the cross-section, 0.05 from the plane of the side face. The
    // second is 0.05 outside that face, so the margin still has to push it on.
    const Vec4 above(0.45f, 0.78f, 0.1f, 1), beside(0.55f, 0.4f, 0.1f, 1);
    asset->m_positions = {Vec4(0.45f, 0.88f, 0.1f, 0), above, Vec4(0.55f, 0.5f, 0.1f, 0), beside};
    // A segment's length is stored at its upper vertex, so the last vertex of each strand has 0.
    asset->m_restLengths = {0.1f, 0, 0.1f, 0};
    auto buffers = StrandBuffers(*asset);
    HairSimSimulationStrand simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, buffers);
    simulation.DoUpdate(kStep, {collision}, true);
    const auto positions = Read(buffers->g_HairVertexPositions);
    EXPECT_LT(glm::distance(Vec3(positions[1]), Vec3(above)), 1e-4f)
        << positions[1].x << ", " << positions[1].y << ", " << positions[1].z;
    EXPECT_GT(positions[3].x, 0.6f) << "out of the side face";
}

TEST_F(StrandSimulationTest, AFieldRebuiltAfterTheMeshMovedIsTheFieldBuiltThereAtOnce) {
    // The cube's skinning bone moves it across the grid, which stays with the root bone: the samples near where it
    // was go back to the large distance, as if no field had been there before.
    HairSimPartCollisionAsset cube = CubeCollision(1.5f);
    // The cube is now skinned by bone 8, while the grid still follows bone 7. With one bone for
    // both, the grid would move along and no sample would be left behind.
    cube.m_useful_bone_index_to_name_hash_mapping = {8};
    const Owned<Node> root = engine::Create<Node>("Root"), bone = engine::Create<Node>("CubeBone");
    HairSimData data;
    data.m_namehash_to_bone_transform[7] = root;
    data.m_namehash_to_bone_transform[8] = bone;
    const auto asset = std::make_shared<const HairSimPartCollisionAsset>(cube);
    // One mesh keeps its field from step to step; the other is set up anew in each pass and serves
    // as the reference.
    HairSimCollisionMesh moved, there;
    moved.initializeCollisionMesh(asset);
    moved.SkinTheMesh(kStep, data);
    moved.AccumulateSDF(kStep, data);
    // Every target keeps the cube inside the grid, which reaches from -1.3 to about 1.3: at x =
    // 0.6 its far side is at 1.1. The last one goes back close to the start, over samples written
    // earlier.
    for (const Vec3& to : {Vec3(0.6f, 0, 0), Vec3(-0.3f, 0.2f, 0.5f), Vec3(0.05f, 0, 0)}) {
        bone->setPosition(to);
        moved.SkinTheMesh(kStep, data);
        moved.AccumulateSDF(kStep, data);
        there.initializeCollisionMesh(asset);
        there.SkinTheMesh(kStep, data);
        there.AccumulateSDF(kStep, data);
        const auto field = moved.signedDistanceField()->GetData<float>();
        // Compared exactly and sample by sample, so a single stale value fails the test.
        EXPECT_EQ(field, there.signedDistanceField()->GetData<float>()) << to.x << ", " << to.y << ", " << to.z;
        // Both far and near samples must exist, or two fields that were empty throughout would
        // pass as equal.
        const auto far = std::ranges::count_if(field, [](float d) { return d > 1e9f; });
        EXPECT_GT(far, 0);
        EXPECT_LT(far, static_cast<long>(field.size()));
        // Gives the reference up so that the next pass starts without any earlier field.
        there.uninitializeCollisionMesh();
    }
}

TEST_F(StrandSimulationTest, ABoneHashWithoutItsBindPoseIsOutOfRange) {
    HairSimPartCollisionAsset cube = CubeCollision(1);
    // Two hashes for a cube that has a bind pose for one bone. Setting the mesh up accepts this;
    // the mismatch comes out when SkinTheMesh asks for the second pose.
    cube.m_useful_bone_index_to_name_hash_mapping = {7, 8};
    HairSimCollisionMesh collision;
    collision.initializeCollisionMesh(std::make_shared<const HairSimPartCollisionAsset>(cube));
    HairSimData data;
    EXPECT_THROW(collision.SkinTheMesh(kStep, data), engine::OutOfRangeError);
}

TEST_F(StrandSimulationTest, AStrandMeshWithAnEmptySkeletonIsStillSkinnedAndOneWithoutItsMeshDataIsNot) {
    auto asset = HangingStrands(0, 0);
    asset->m_mesh_skinning_data.emplace().m_strandSkeletonData.emplace();
    auto d = std::make_shared<HairSimRuntimeDataStrandMesh>();
    HairSimSimulationStrandMesh simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, d);
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, 0) << "nothing to draw";

    // The mesh of one vertex follows the root, 1 up.
    d->m_renderred_mesh = engine::Create<engine::Mesh>();
    // The simulation shares this runtime data, so what is filled in here takes effect in the next
    // update without another Initialize.
    d->g_MeshRootSkinningMatrix = glm::translate(Mat4(1), Vec3(0, 1, 0));
    d->g_MeshInitialVertexPositions = InitializeBufferWithData(std::vector<Vec3>{Vec3(0.5f, 0, 0)});
    d->g_MeshInitialVertexNormals = InitializeBufferWithData(std::vector<Vec3>{Vec3(0, 0, 1)});
    d->g_MeshInitialVertexTangents = InitializeBufferWithData(std::vector<Vec4>{Vec4(1, 0, 0, 1)});
    d->g_MeshVertexPositions = HairSimHelper::InitializeTextureBuffer(1);
    d->g_MeshVertexNormals = HairSimHelper::InitializeTextureBuffer(1);
    d->g_MeshVertexTangents = HairSimHelper::InitializeTextureBuffer(1);
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep, {}, true); }).dispatches, 1);
    const test::Picture positions = test::ReadPixels(d->g_MeshVertexPositions);
    // The texture holds one number per texel, so a vertex takes three in a row: x, y and z.
    EXPECT_EQ(Vec3(positions.at(0, 0).r, positions.at(1, 0).r, positions.at(2, 0).r), Vec3(0.5f, 1, 0));
    d->m_renderred_mesh.Reset();
}

TEST_F(StrandSimulationTest, FineHairFindsItsTrianglesInTheFirstUpdateOnly) {
    auto asset = HangingStrands(1, 2);
    auto d = std::make_shared<HairSimRuntimeDataSkinnedStrand>();
    HairSimSimulationSkinnedStrand simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, d);
    // Without skinning matrices the update does nothing, and it does not count as the first one
    // either: the next still takes three dispatches.
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 0) << "a part that was left out";
    d->g_StrandSkinningMatrixs = InitializeBufferWithData(std::vector<Mat4>{Mat4(1)});
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 3);
    // The triangle found for each strand is kept, so later updates save that dispatch until a
    // restart asks for it again.
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 2);
    simulation.reSimulationObject();
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 3);
}

TEST_F(StrandSimulationTest, FineHairOnBlendShapesFollowsTheAnimatorsBuffersWhileItHasThem) {
    auto asset = HangingStrands(1, 2);
    auto d = std::make_shared<HairSimRuntimeDataSkinnedStrand>();
    d->g_StrandSkinningMatrixs = InitializeBufferWithData(std::vector<Mat4>{Mat4(1)});
    const Owned<engine::ComputeBuffer> animatorBuffer = InitializeBufferWithOutData(3, 16);
    bool animatorHasBuffers = false;
    d->m_use_blend_shapes = true;
    // The buffers are asked for through a callback because the animator may gain or lose them
    // between updates. It captures the flag by reference, so switching the flag below changes what
    // the next update gets.
    d->m_blend_shapes = [&] {
        const Handle<engine::ComputeBuffer> b =
            animatorHasBuffers ? Handle<engine::ComputeBuffer>(animatorBuffer) : nullptr;
        return HairSimBlendShapeBuffers{b, b, b, b};
    };
    HairSimSimulationSkinnedStrand simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, d);
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 0) << "not placed before the animator starts";
    animatorHasBuffers = true;
    // One dispatch more than without blend shapes, in the first update as in the later ones.
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 4);
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 3);
    animatorHasBuffers = false;
    // Once placed, the strands need no animator: the blend step drops out and the skinning goes
    // on.
    EXPECT_EQ(Count([&] { simulation.DoUpdate(kStep); }).dispatches, 2) << "skinned in their last shape";
}

TEST_F(StrandSimulationTest, AStrandMeshFollowsItsSimulatedSkeleton) {
    // A skeleton of one strand of three bones hanging from the origin; the mesh's one vertex sits on the last bone.
    auto asset = HangingStrands(0, 0);
    HairSimAssetStrandData& skeleton = asset->m_mesh_skinning_data.emplace().m_strandSkeletonData.emplace();
    const auto bones = test::MakeStrandPart(
        1, 3, 0, 0.1f, [](int) { return Vec3(0); }, [](int) { return Vec3(0); });
    // Without followers the guides are all the strands there are, so each pair of counts is equal.
    skeleton.m_numGuideStrands = skeleton.m_numTotalStrands = 1;
    skeleton.m_numVerticesPerStrand = skeleton.m_numGuideVertices = skeleton.m_numTotalVertices = 3;
    skeleton.m_positions = bones->m_positions;
    skeleton.m_refVectors = bones->m_refVectors;
    skeleton.m_globalRotations = bones->m_globalRotations;
    skeleton.m_restLengths = bones->m_restLengths;
    skeleton.m_boneSkinningDatas = bones->m_boneSkinningData;
    auto d = std::make_shared<HairSimRuntimeDataStrandMesh>();
    HairSimHelper::InitializeSimulatedStrandBuffers(*d, skeleton, skeleton.m_boneSkinningDatas,
                                                    std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 0, 1))});
    d->g_StrandFollowRootOffset = InitializeBufferWithOutData(1, 16);
    std::vector<Mat4> bindInverse;
    // Bone i hangs at y = -0.1 i, so its inverse bind pose moves up by 0.1 i. For the last bone
    // this takes the vertex from (0, -0.2, 0) to the origin, and the bone's simulated place then
    // takes it to (0, -0.2, 1).
    for (int i = 0; i < 3; ++i)
        bindInverse.push_back(glm::translate(Mat4(1), Vec3(0, 0.1f * i, 0)));
    d->g_MeshBindPoseInverseMatrixs = InitializeBufferWithData(bindInverse);
    // Filled only to have one matrix per bone. The update must overwrite them, as these starting
    // values hold no movement along z.
    d->g_MeshSkinningMatrixsStrandBone = InitializeBufferWithData(bindInverse);
    // The mesh numbers its own bones: its bone 0, which carries the vertex's full weight, is bone
    // 2 of the strand.
    d->g_MeshBoneIndex2StrandBoneIndexs = InitializeBufferWithData(std::vector<int>{2});
    d->g_MeshSkinningDatas = InitializeBufferWithData(std::vector<HairSimBoneSkinningData>{{.weight0 = 1}});
    d->g_MeshInitialVertexPositions = InitializeBufferWithData(std::vector<Vec3>{Vec3(0, -0.2f, 0)});
    d->g_MeshVertexPositions = HairSimHelper::InitializeTextureBuffer(1);
    d->m_renderred_mesh = engine::Create<engine::Mesh>();
    HairSimSimulationStrandMesh simulation;
    simulation.Initialize(std::make_shared<HairSimData>(), asset, d);
    simulation.DoUpdate(kStep, {}, false);
    // The skeleton's bones moved 1 along z with their skinning, while the mesh's root stayed: the vertex goes along.
    EXPECT_EQ(Vec3(Read(d->g_HairVertexPositions)[2]), Vec3(0, -0.2f, 1));
    const test::Picture positions = test::ReadPixels(d->g_MeshVertexPositions);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(Vec3(positions.at(0, 0).r, positions.at(1, 0).r, positions.at(2, 0).r),
                                           Vec3(0, -0.2f, 1), 1e-5f)));
    d->m_renderred_mesh.Reset();
}

TEST_F(StrandSimulationTest, SkinnedAndStaticPartsDispatchTheirKernelsOnlyWithTheirData) {
    auto data = std::make_shared<HairSimData>();
    // Two guides with one follower each make four strands of three vertices, 12 in all, which is
    // the size of the buffers below.
    auto asset = HangingStrands(2, 3, 1);
    HairSimSimulationSkinnedMesh mesh;
    mesh.Initialize(data, asset, std::make_shared<HairSimRuntimeDataSkinnedMesh>());
    EXPECT_EQ(Count([&] { mesh.DoUpdate(kStep); }).dispatches, 0) << "a skinned-mesh part without a mesh";
    auto skinned = std::make_shared<HairSimRuntimeDataSkinnedMesh>();
    skinned->g_MeshSkinningMatrixs =
        InitializeBufferWithData(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 1, 0))});
    skinned->g_MeshSkinningDatas = InitializeBufferWithData(std::vector<HairSimBoneSkinningData>(2000, {.weight0 = 1}));
    skinned->g_MeshInitialVertexPositions = InitializeBufferWithData(std::vector<Vec3>(2000, Vec3(0.5f, 0, 0)));
    skinned->g_MeshVertexPositions = InitializeBufferWithOutData(2000, 12);
    mesh.Initialize(data, asset, skinned);
    EXPECT_EQ(Count([&] { mesh.DoUpdate(kStep); }).dispatches, 1);
    // Looking at the last of 2000 vertices shows that the one dispatch covers the whole mesh and
    // not just its beginning.
    EXPECT_EQ(skinned->g_MeshVertexPositions->GetData<Vec3>()[1999], Vec3(0.5f, 1, 0));

    auto statics = std::make_shared<HairSimRuntimeDataStrandStatic>();
    HairSimSimulationStrandStatic still;
    still.Initialize(data, asset, statics);
    EXPECT_EQ(Count([&] { still.DoUpdate(kStep); }).dispatches, 0) << "without buffers";
    statics->g_SkinningMatrixs = InitializeBufferWithData(std::vector<Mat4>{glm::translate(Mat4(1), Vec3(0, 1, 0))});
    statics->g_SkinningDatas = InitializeBufferWithData(asset->m_boneSkinningData);
    statics->g_InitialHairPositions = InitializeBufferWithData(asset->m_positions);
    statics->g_HairVertexPositions = InitializeBufferWithData(asset->m_positions);
    statics->g_StrandFollowRootOffset = InitializeBufferWithData(asset->m_followRootOffsets);
    for (auto* buffer :
         {&statics->g_HairVertexTangents, &statics->g_GrowthL2WRotations, &statics->g_GrowthPlaneEquations})
        *buffer = InitializeBufferWithOutData(12, 16);
    EXPECT_EQ(Count([&] { still.DoUpdate(kStep); }).dispatches, 2) << "no normal centre, no normals";
    const std::vector<Vec4> p = Read(statics->g_HairVertexPositions);
    // The tip of the first guide hangs at y = -0.2 and its bone is 1 up, which gives 0.8.
    EXPECT_EQ(Vec3(p[2]), Vec3(0, 0.8f, 0));
    EXPECT_EQ(Vec3(p[11]), Vec3(0.1f, 0.8f, 0.01f)) << "the second guide's follower";
}

} // namespace
