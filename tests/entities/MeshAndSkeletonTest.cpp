/*
 * Checks mesh, mesh difference, vertex match and skeleton entities against small hand-computed
 * cases, most of them built on one quad with four vertices and two bones. Much of it turns on two
 * layers: the native data, and arrays cached from it that callers may still hold. Writing the
 * native side does not by itself change what a cached array shows, so several cases read, write,
 * refresh and read again in a fixed order. Other cases compare file bytes or node trees to see
 * that a refused call left nothing half done.
 */
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "tessil/api/data.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Near.h"

namespace test {
namespace {

using namespace ADE;
using engine::NameHash;
using testing::ElementsAre;
using MeshTest = EngineTest;
using SkeletonTest = EngineTest;

// 77 is the mesh code that the quad carries and that the match tables below name as their source.
Ref<MeshDiffDataEntity> DiffOf(const MeshChannels& channels) {
    auto diff = MakeRef<MeshDiffDataEntity>();
    diff->Assign(77, channels);
    return diff;
}

// Lists the names in stored order, so a check on the result also covers the order of the bones.
std::vector<std::string> BoneNames(SkeletonDataEntity& skeleton) {
    std::vector<std::string> names;
    for (const auto& bone : skeleton.bones())
        names.push_back(bone.boneName);
    return names;
}

TEST_F(MeshTest, SurvivesEitherByteOrderAndCompression) {
    auto contents = QuadContents();
    // Fills the set that uv3() returns and leaves uv2() empty, so a set that slid into its
    // neighbor's place would be noticed.
    contents.uvs[2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // An empty sub-mesh has to survive as well, or the numbers of those behind it would shift.
    contents.trianglesGroup.emplace_back();
    for (const bool littleEndian : {true, false}) {
        const auto file = AIO::ASerialization::SaveToDataChunk(MeshOf(contents), AIO::ResourcePlatform::Any,
                                                               AIO::FileInfo::EncryptMethod::SevenZip, littleEndian);
        // The checks run on a clone of the loaded mesh, so they cover reading and cloning
        // together.
        const auto mesh = AIO::ASerialization::LoadFromDataChunk<MeshDataEntity>(file)->Clone();
        EXPECT_EQ(mesh->meshCode(), 77u);
        EXPECT_EQ(mesh->guid(), "quad");
        EXPECT_EQ(mesh->vertices().vector(), contents.channels.vertices);
        EXPECT_EQ(mesh->colors32().vector(), contents.channels.colors32);
        EXPECT_EQ(mesh->uv3().vector(), contents.uvs[2]);
        EXPECT_TRUE(mesh->uv2().empty());
        EXPECT_EQ(mesh->trianglesGroup().vector(), contents.trianglesGroup);
        EXPECT_EQ(mesh->bindPoses().vector(), contents.skin.bindPoses);
        EXPECT_EQ(mesh->boneWeights()[3].GetBoneIndex(0), 1);
    }
}

// Each entry spoils valid contents in a single place, mostly by one step past a limit: with four
// vertices index 4 is the first bad one, and with two bones so is bone 2.
TEST_F(MeshTest, InconsistentContentsAreRefused) {
    using Contents = MeshDataEntity::Contents;
    const std::map<std::string, void (*)(Contents&)> faults{
        {"nine sub-meshes", [](Contents& c) { c.trianglesGroup.resize(9); }},
        {"index too large", [](Contents& c) { c.trianglesGroup[0][0] = 4; }},
        {"negative index", [](Contents& c) { c.trianglesGroup[0][0] = -1; }},
        {"broken triangle", [](Contents& c) { c.trianglesGroup[0].pop_back(); }},
        {"short normals", [](Contents& c) { c.channels.normals.pop_back(); }},
        {"long uv", [](Contents& c) { c.uvs[3].resize(5); }},
        {"missing bind pose", [](Contents& c) { c.skin.bindPoses.pop_back(); }},
        {"missing weights", [](Contents& c) { c.skin.boneWeights.pop_back(); }},
        {"unknown bone", [](Contents& c) { c.skin.boneWeights[0].boneIndex3 = 2; }},
    };
    const auto mesh = MeshOf();
    const Bytes before = FileOf(mesh);
    for (const auto& [name, spoil] : faults) {
        Contents contents = QuadContents();
        spoil(contents);
        EXPECT_THROW(mesh->Assign(contents), engine::InvalidDataError) << name;
        // Assign must check everything before it stores anything; equal file bytes show that the
        // old contents are whole.
        EXPECT_EQ(FileOf(mesh), before) << name;
    }
}

// With room for two, the call returns the number copied, 2, not the four vertices of the mesh, and
// the third element keeps its 9.
TEST_F(MeshTest, NativeCopyStopsAtTheCapacity) {
    std::array<Vec3, 3> buffer{Vec3(9), Vec3(9), Vec3(9)};
    EXPECT_EQ(ADE_MeshDataEntity_GetArrayFieldData(MeshOf()->nativeHandle(), ADE_MeshField_Verts, 0, buffer.data(), 2),
              2u);
    EXPECT_THAT(buffer, ElementsAre(Vec3(0), Vec3(1, 0, 0), Vec3(9)));
}

TEST_F(MeshTest, HandedOutArraysOutliveTheCacheAndTheNativeMesh) {
    auto holder = MeshOf();
    const auto mesh = holder.shared();
    // Holding this array keeps its memory in use, so the array made after the update cannot turn
    // up at the same address.
    const auto vertices = mesh->vertices();
    mesh->Update(false);
    EXPECT_NE(mesh->vertices().data(), vertices.data());

    mesh->forceCached = true;
    mesh->Update(false);
    holder = nullptr;
    EXPECT_EQ(mesh->vertices().vector(), vertices.vector());
    // The normals were not read while the native mesh existed, so there is no cached array to fall
    // back on.
    EXPECT_THROW(mesh->normals(), engine::NullReferenceError);
}

// A diff channel counts only if it has one value per vertex; otherwise the mesh's own channel is
// used.
TEST_F(MeshTest, EngineMeshTakesOnlyCompleteDiffChannelsAndFallsBackForBones) {
    const auto mesh = MeshOf();
    const auto renderer = Node::Create("Skin")->AddComponent<engine::SkinnedMeshRenderer>();
    const auto tip = Node::Create("Tip");
    const std::vector<std::vector<std::int32_t>> lists{{0, 1, 2}, {}};

    const auto normalsOnly = DiffOf({.normals = std::vector(4, Vec3(0, 1, 0))});
    // The map knows only the tip, so the other bone falls back to the renderer's node. The given
    // lists replace the mesh's single sub-mesh by two, the second empty.
    const auto filled = mesh->SetToEngineMesh(renderer, {{NameHash("Tip"), tip}}, normalsOnly.get(), lists);
    EXPECT_EQ(filled->vertices(), QuadContents().channels.vertices);
    EXPECT_EQ(filled->normals()[0], Vec3(0, 1, 0));
    EXPECT_EQ(filled->subMeshCount(), 2);
    EXPECT_THAT(renderer->bones(), ElementsAre(renderer->node(), tip));
    EXPECT_EQ(renderer->rootBone(), renderer->node());

    // Three positions for four vertices: the channel is ignored as a whole rather than applied to
    // the first three. The engine mesh already on the renderer is filled again, and without lists
    // it returns to one sub-mesh.
    const auto tooShort = DiffOf({.vertices = std::vector(3, Vec3(5))});
    EXPECT_EQ(mesh->SetToEngineMesh(renderer, {}, tooShort.get()), filled);
    EXPECT_EQ(filled->vertices(), QuadContents().channels.vertices);
    EXPECT_EQ(filled->subMeshCount(), 1);

    // Filling the same mesh as a static one must also remove the weights left from the skinned
    // fill.
    mesh->SetToEngineStaticMesh(filled);
    EXPECT_TRUE(filled->boneWeights().empty());
}

TEST_F(MeshTest, DiffCacheChangesOnlyWhenForcedAndThenInPlace) {
    const auto diff = MakeRef<MeshDiffDataEntity>();
    // The flags choose the channels; here only the positions are copied.
    diff->CopyFrom(*MeshOf(), true, false, false, false);
    EXPECT_EQ(diff->meshCode(), 77u);
    EXPECT_TRUE(diff->normals().empty());

    const auto vertices = diff->vertices();
    // Changes the native positions only. Readers see the cached zeros until UpdateFromNative.
    diff->CopyFrom(*DiffOf({.vertices = std::vector(4, Vec3(5))}));
    EXPECT_EQ(diff->vertices()[0], Vec3(0));
    diff->UpdateFromNative();
    // The refresh writes into the array handed out earlier, unlike the mesh's Update, after which
    // a new array is made.
    EXPECT_EQ(vertices[0], Vec3(5));
}

TEST_F(MeshTest, MatchTableCarriesADiffOverToAnotherTopology) {
    // Each point names three source vertices and their weights. The first is source vertex 2
    // itself, the second the middle between vertices 0 and 1.
    const std::vector<SurfacePoint> points{{{2, 0, 0}, {1, 0, 0}}, {{0, 1, 2}, {0.5f, 0.5f, 0}}};
    const auto match = MakeRef<MeshVertMatchDataEntity>();
    // The points use source vertex 2, which a source of two vertices does not have.
    EXPECT_THROW(match->Assign(5, 77, 2, points), engine::InvalidDataError);
    match->Assign(5, 77, 3, points, std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}});

    const auto result = MakeRef<MeshDiffDataEntity>();
    // The second position is half of (0, 0, 0) plus half of (2, 0, 0) plus its offset (0, 0, 1),
    // giving (1, 0, 1). The mixed normal (0.5, 0.5, 0) is brought back to length one, and half of
    // 255 is rounded up to 128.
    result->BuildWithMatchMesh(*Reloaded(match), *DiffOf({.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}},
                                                          .normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                                          .colors32 = {kRed, kGreen, kBlue}}));
    EXPECT_EQ(result->meshCode(), 5u);
    EXPECT_THAT(result->vertices().vector(), ElementsAre(Vec3(0, 4, 0), Vec3(1, 0, 1)));
    EXPECT_TRUE(Near(result->normals()[1], Vec3(1, 1, 0) * std::sqrt(0.5f)));
    EXPECT_EQ(result->colors32()[1], Color32(128, 128, 0, 255));
    EXPECT_TRUE(result->tangents().empty());

    // The diff has one vertex where the table expects three; the result keeps one vertex for each
    // of the two points.
    result->BuildWithMatchMesh(*match, *DiffOf({.vertices = {{0, 0, 0}}}));
    EXPECT_EQ(result->subtractInfo.vertCount, 2);
}

TEST_F(MeshTest, MatchTableCarriesEachLaterChangeOverAndRedoesAResultChangedElsewhere) {
    const std::vector<SurfacePoint> points{{{2, 0, 0}, {1, 0, 0}}, {{0, 1, 2}, {0.5f, 0.5f, 0}}};
    const auto match = MakeRef<MeshVertMatchDataEntity>();
    match->Assign(5, 77, 3, points, std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}});
    const auto result = MakeRef<MeshDiffDataEntity>();
    const auto carry = [&](std::vector<Vec3> vertices) {
        result->BuildWithMatchMesh(*match, *DiffOf({.vertices = std::move(vertices)}));
        // Reading the positions caches them, so without this refresh the second call would return
        // the values of the first.
        result->UpdateFromNative();
        return result->vertices().vector();
    };

    EXPECT_THAT(carry({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}), ElementsAre(Vec3(0, 4, 0), Vec3(1, 0, 1)));
    // Only source vertex 1 moved, from 2 to 4, so only the second point changes, to x = 2. The
    // next call moves vertex 2 alone and changes only the first point.
    EXPECT_THAT(carry({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}), ElementsAre(Vec3(0, 4, 0), Vec3(2, 0, 1)));
    EXPECT_THAT(carry({{0, 0, 0}, {4, 0, 0}, {0, 6, 0}}), ElementsAre(Vec3(0, 6, 0), Vec3(2, 0, 1)));
    // Overwrites the result from outside. The source then stays the same, so a build that looked
    // only for changes in the source would leave the nines in place.
    result->CopyFrom(*DiffOf({.vertices = std::vector(2, Vec3(9))}));
    EXPECT_THAT(carry({{0, 0, 0}, {4, 0, 0}, {0, 6, 0}}), ElementsAre(Vec3(0, 6, 0), Vec3(2, 0, 1)));
}

// A name may fill 128 places. One letter more is cut off, and after 127 letters the emoji, which
// needs more than the one place left, is dropped whole instead of being split. Names made equal by
// the cut do no harm here, as no hierarchy is created from them.
TEST_F(SkeletonTest, NamesComeBackUpToTheBufferLength) {
    const std::string full(128, 'a'), mixed = "é骨😀";
    const auto skeleton =
        Reloaded(SkeletonOf({Bone(full, ""), Bone(mixed, ""), Bone(full + "b", ""), Bone(full.substr(1) + "😀", "")}));
    EXPECT_THAT(BoneNames(*skeleton), ElementsAre(full, mixed, full, full.substr(1)));
}

TEST_F(SkeletonTest, HierarchyIsReplacedUnlessExistingBonesAreGiven) {
    const auto skeleton = QuadSkeleton();
    const auto holder = Node::Create("Holder");
    BoneMap bones, again;
    const auto first = skeleton->CreateTransformSkeleton(holder, nullptr, bones);
    const auto second = skeleton->CreateTransformSkeleton(holder, nullptr, bones);
    // The replaced hierarchy is checked a frame later, when its nodes are gone.
    Frame();
    EXPECT_FALSE(first);
    EXPECT_THAT(holder->children(), ElementsAre(second));
    const auto tip = bones.at(NameHash("Tip"));
    EXPECT_EQ(tip->position(), Vec3(0, 1, 0));

    tip->setLocalPosition(Vec3(3));
    // Given the existing bones, the call returns their root, fills the second map with the same
    // nodes and leaves the moved tip where it is.
    EXPECT_EQ(skeleton->CreateTransformSkeleton(holder, &bones, again), second);
    EXPECT_EQ(again, bones);
    EXPECT_EQ(tip->position(), Vec3(3));

    // A pose can only be set from the skeleton's root; a call on another bone is refused, and the
    // later one puts the tip back.
    EXPECT_FALSE(skeleton->SetPose(tip, bones));
    EXPECT_TRUE(skeleton->SetPose(second, bones));
    EXPECT_EQ(tip->position(), Vec3(0, 1, 0));

    // A repeated bone name throws, and the holder is left with one child.
    EXPECT_THROW(SkeletonOf({Bone("A", ""), Bone("A", "")})->CreateTransformSkeleton(holder, nullptr, again),
                 engine::DuplicateKeyError);
    EXPECT_EQ(holder->children().size(), 1u);
}

TEST_F(SkeletonTest, SnapshotKeepsOnlyTheChosenBranch) {
    BoneMap bones;
    const auto skeleton = SkeletonOf({Bone("Root", ""), Bone("Leg", "Root"), Bone("Spine", "Root"),
                                      Bone("Head", "Spine"), Bone("Hair", "Head"), Bone("Curl", "Hair")});
    const auto root = skeleton->CreateTransformSkeleton(Node::Create("Holder"), nullptr, bones);
    // Reading the map before the snapshot means that entries kept from here would show below as a
    // wrong parent for the root.
    EXPECT_EQ(skeleton->bonesMap()->size(), 6u);

    // With syncing off, the snapshot changes the bone list but not the native count, which stays
    // at 6.
    skeleton->setNeedSyncToNative(false);
    // Keeps the path from the root to the spine and what hangs below it, stopping before Hair. Leg
    // is off that path, and Curl goes with its parent.
    skeleton->CopySkeleton(root, "Hair", bones.at(NameHash("Spine")));
    EXPECT_THAT(BoneNames(*skeleton), ElementsAre("Root", "Spine", "Head"));
    EXPECT_EQ(skeleton->bonesMap()->at(NameHash("Root")).parentBoneNameHash, NameHash("Holder"));
    EXPECT_EQ(skeleton->boneCount(), 6);
}

TEST_F(SkeletonTest, BakeStopsAtTheFirstEmptyWeightAndAtTheLastRecord) {
    auto contents = QuadContents();
    // The weights are 0.7, 0.3, 0 and 0.5. The third ends the list, so the last one must not
    // count; with it the first vertex would land at x = -0.8.
    contents.skin.boneWeights[0] = {0, 1, 0, 1, 0.7f, 0.3f, 0, 0.5f};
    contents.skin.boneWeights[1] = {};
    auto root = Bone("Root", "");
    // A quarter turn takes (x, y) to (-y, x).
    root.rotation = engine::AngleAxis(90, engine::kForward);
    const auto posed = Reloaded(SkeletonOf({root, Bone("Tip", "Root", {0, 2, 0})}));

    std::vector<Vec3> positions = contents.channels.vertices;
    // A fifth position without a weight record: the bake throws there, after the four before it
    // have been written in place.
    positions.emplace_back(7);
    EXPECT_THROW(posed->BakeSkinVertPositions(positions, *MeshOf(contents)), engine::OutOfRangeError);
    EXPECT_TRUE(Near(positions[0], {-0.3f, 0, 0}));
    EXPECT_EQ(positions[1], Vec3(0));
    // Vertex 3 at (1, 1, 0) follows the tip alone. It lies at (1, 0, 0) from the tip's rest place,
    // which makes (1, 2, 0) with the tip at height 2, and the root's turn takes that to (-2, 1,
    // 0).
    EXPECT_TRUE(Near(positions[3], {-2, 1, 0}));
}

} // namespace
} // namespace test
