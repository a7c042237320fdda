/*
 * Runs the mesh and texture shapers on small flat inputs, mostly sheets of 11 by 11 vertices,
 * where the expected shifts can be worked out by hand. The fixture holds a head sheet, an output
 * diff and a parameter table that belongs to `primary`. A typical test builds a shaper, binds it
 * to head and table, sets parameters and bakes into `out`, and Moved then gives a vertex's shift
 * from the head. The body and lash tests go through the native avatar calls instead, and register
 * the standard meshes as a resource archive before they bake.
 */
#include "shaping/Shapers.h"

#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/base/NameHash.h"
#include "io/ASerialization.h"
#include "io/ResourceArchiveWriter.h"
#include "shaping/AvatarFaceShape.h"
#include "tessil/api/shaping.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Near.h"

#include <numeric>

namespace AModules {
namespace {

using namespace ADE;
using ABase::NativeRef;
using engine::NameHash;
using test::Near;

constexpr int kSide = 11;

/// The vertex of a sheet in column `x` and row `y`, both from 0 to 10.
constexpr int At(int x, int y) {
    return y * kSide + x;
}

/// A square of 10 cm that faces +z, with a vertex every centimetre.
Ref<MeshDataEntity> Sheet(Vec3 corner, Vec3 rowStep = {0, 0.01f, 0}) {
    MeshDataEntity::Contents sheet{.trianglesGroup = {{}}};
    for (int i = 0; i < kSide * kSide; ++i) {
        // Row by row from the corner: i = 12 is x = 1, y = 1 and closes the first square with the
        // triangles 12, 11, 1 and 11, 0, 1, both counter-clockwise as seen from +z.
        const int x = i % kSide, y = i / kSide;
        sheet.channels.vertices.push_back(corner + Vec3(0.01f * x, 0, 0) + rowStep * float(y));
        sheet.channels.normals.push_back(engine::kForward);
        sheet.channels.tangents.emplace_back(1, 0, 0, -1);
        if (x > 0 && y > 0)
            sheet.trianglesGroup[0].insert(sheet.trianglesGroup[0].end(),
                                           {i, i - 1, i - kSide, i - 1, i - kSide - 1, i - kSide});
    }
    const Ref<MeshDataEntity> mesh = MakeRef<MeshDataEntity>();
    mesh->Assign(sheet);
    return mesh;
}

// What BakeLeaningBody hands out: the unfitted sheet to compare with, the avatar that a refit is
// called on, and the fitted mesh.
struct LeaningBody {
    Ref<MeshDataEntity> standard;
    NativeRef avatar;
    Ref<MeshDataEntity> body;
};

class ShapersTest : public test::EngineTest {
protected:
    ShapersTest() {
        AvatarConfig_Initialize(
            nullptr, 0, [](const char* name) { return NameHash(name); }, 1024, 1024);
    }

    /// The head's positions, and nothing else, each moved by `move`.
    Ref<MeshDiffDataEntity> HeadShape(const std::function<Vec3(Vec3)>& move = [](Vec3) { return Vec3(0); }) {
        MeshChannels channels;
        for (const Vec3& vertex : head->vertices())
            channels.vertices.push_back(vertex + move(vertex));
        const Ref<MeshDiffDataEntity> diff = MakeRef<MeshDiffDataEntity>();
        diff->Assign(0, channels);
        return diff;
    }

    // Brings `out` up to date with its native side first, so normals and tangents read from it
    // after this call are those of the last bake as well.
    Vec3 Moved(int vertex) {
        out->UpdateFromNative();
        return out->vertices()[vertex] - head->vertices()[vertex];
    }

    void AddStandardMeshes(const Ref<MeshDataEntity>& body) {
        ResourceArchiveWriter archive;
        archive.AddStandardData(StandardAvatarDataType::HeadMesh, 0,
                                AIO::ASerialization::SaveToDataChunk(head)->ToBytes());
        archive.AddStandardData(StandardAvatarDataType::BodySkinMesh, 0,
                                AIO::ASerialization::SaveToDataChunk(body)->ToBytes());
        AResourceManager::AddResourceArchive("sa", AIO::Stream(archive.ToBytes(), AIO::ReadWriteMode::Read), false);
    }

    /// A standard body sheet behind the head, baked against a head that leans forward with its height.
    LeaningBody BakeLeaningBody() {
        // The sheet's rows run from y = -0.1 to 0, so its top row lies on the head's bottom row.
        LeaningBody made{Sheet({-0.05f, -0.1f, 0.1f}), NativeRef::Adopt(AModules_AvatarEx_New()), {}};
        AddStandardMeshes(made.standard);
        // Moves the head by 1 cm at y = 0 and by 11 cm at y = 0.1: a slope of 45 degrees that
        // changes the normals at the seam too.
        const auto leaning = HeadShape([](Vec3 p) { return Vec3(0, 0, 0.01f + p.y); });
        made.body =
            MakeRef<MeshDataEntity>(AModules_AvatarEx_BakeBodyMesh(made.avatar.get(), leaning->nativeHandle(), 100));
        return made;
    }

    Ref<MeshDataEntity> head = Sheet({-0.05f, 0, 0.1f});
    Ref<MeshDiffDataEntity> out = MakeRef<MeshDiffDataEntity>();
    Ref<AvatarPrimaryDataEntity> primary = MakeRef<AvatarPrimaryDataEntity>();
    // Taken from `primary`, which must therefore be declared above it; a value set here is seen by
    // a shaper that is given `primary`.
    Ref<IDParameterTable> table = primary->faceShapeParamters();
};

TEST_F(ShapersTest, BlendShapesFollowTheBoundTableAndTurnTheNormals) {
    // Tilts the whole sheet by 45 degrees at full weight.
    BlendShapeMeshDataEntity::Shape tilt{"tilt"};
    for (int i = 0; i < kSide * kSide; ++i) {
        tilt.indices.push_back(i);
        tilt.deltaPositions.emplace_back(0, 0, head->vertices()[i].x);
    }
    const auto shapes = MakeRef<BlendShapeMeshDataEntity>();
    shapes->AddShape(kSide * kSide, tilt);
    shapes->AddShape(kSide * kSide, {"shangyanjian_p_c_10", {0}, {{0, 0.01f, 0}}, {{0, 1, 0}}});

    const auto baker = MakeRef<BlendShape>();
    AvatarFaceShape::SetBlendShapeAmplifies(*baker);
    ASSERT_TRUE(baker->InitializeMesh(*head, *shapes, *table, false));
    const auto target = MakeRef<IDParameterTable>();
    target->SetByteParam(NameHash("tilt"), 100);
    target->SetByteParam(NameHash("shangyanjian_p_c_10"), 40);

    baker->MixShapeParameters(*table, *target, 0.5f);
    ASSERT_TRUE(baker->BakeAndAccumMesh(*out, *HeadShape()));
    // Halfway to the target the weights are 0.5 and 0.2. z is 0.5 * -0.05, the x of vertex 0; y is
    // 0.2 * 0.01 = 0.002, raised by an amplification of 1.5 to 0.003.
    EXPECT_TRUE(Near(Moved(0), {0, 0.003f, -0.025f}));

    baker->MixShapeParameters(*table, *target, 1);
    baker->BakeAndAccumMesh(*out, *HeadShape());
    EXPECT_TRUE(Near(Moved(At(10, 5)), {0, 0, 0.05f}));
    EXPECT_TRUE(Near(out->normals()[At(10, 5)], engine::Normalize(Vec3(-1, 0, 1))));
    EXPECT_TRUE(Near(out->tangents()[At(10, 5)], engine::Normalize(Vec3(1, 0, 1))));

    EXPECT_FALSE(baker->BakeAndAccumMesh(*out, *MakeRef<MeshDiffDataEntity>())) << "a diff that is too short";
}

TEST_F(ShapersTest, TextureShapeIsLaidOverItsArea) {
    const auto base = MakeRef<TextureDataEntity>();
    base->setWidth(2);
    base->setHeight(1);
    base->setFormat(4);
    base->setMipCount(1);
    base->setTextureBuffer(MakeRef<AIO::DataChunk>(Bytes(8, 100)));
    const auto shapes = MakeRef<BlendShapeTextureDataEntity>();
    shapes->AddShape("blush", {0.5f, 0, 0.5f, 1}, 1, 1, std::vector{Color32(200, 0, 100, 255)});
    table->SetByteParam(NameHash("blush"), 50);

    const auto baker = MakeRef<BlendShape>();
    const auto result = MakeRef<TextureDataEntity>();
    // The mesh shapes are empty, but this call is still needed: it binds the table, which
    // InitializeTexture does not take.
    baker->InitializeMesh(*head, *MakeRef<BlendShapeMeshDataEntity>(), *table, false);
    ASSERT_TRUE(baker->InitializeTexture(*shapes, *base, *result));
    baker->BakeAndAccumTexture();
    // At weight 0.5 the second pixel goes from 100, 100, 100 to 150, 50, 100; its alpha stays 100
    // although the shape's is 255.
    EXPECT_EQ(result->textureBuffer()->ToBytes(), (Bytes{100, 100, 100, 100, 150, 50, 100, 100}));
}

TEST_F(ShapersTest, ControlVertexMovesByItsDeltaAndFadesOutAroundIt) {
    std::vector<std::int32_t> all(kSide * kSide);
    std::iota(all.begin(), all.end(), 0);
    const auto regions = MakeRef<ControlVertexShapeDataEntity>();
    regions->AddRegion(
        "nose_",
        {.topY = 0.07f, .topHalfWidth = 0.04f, .bottomY = 0.03f, .bottomHalfWidth = 0.04f, .topFadeDist = 0.02f},
        std::vector{At(5, 7), At(5, 5), At(5, 3)}, std::vector{0.0f, 0.5f, 1.0f}, all);
    const auto shaper = MakeRef<ControlVertexShape>(regions);
    ASSERT_TRUE(shaper->InitializeForFrontFace(*head, *table));

    // The last two arguments are the spread along the line and the power of the falloff: halfway
    // down, the share is (1 - 0.5)^2 = 0.25.
    shaper->AdjustParamWithMoveControlVertex(0, 0, {0, -0.002f, 0.004f}, 1, 2);
    // Control vertex 3 and region 1 do not exist, so these two calls must change nothing.
    shaper->AdjustParamWithMoveControlVertex(0, 3, Vec3(1), 1, 1);
    shaper->AdjustParamWithMoveControlVertex(1, 0, Vec3(1), 1, 1);
    EXPECT_TRUE(
        Near(ControlVertexShape::UnpackVec3Position(table->GetUIntParam(NameHash("nose_0"))), {0, -0.002f, 0.004f}));

    shaper->BakeAndAccumMesh(*out, *HeadShape());
    // Beside the line the share falls over the half-width: column 7 is 2 cm out of 4, so 0.5.
    // Above topY it falls over topFadeDist: row 8 is 1 cm out of 2, so 0.5 again.
    const std::pair<int, float> shares[] = {{At(5, 7), 1}, {At(5, 5), 0.25f}, {At(5, 3), 0}, {At(7, 7), 0.5f},
                                            {At(9, 7), 0}, {At(5, 8), 0.5f},  {At(5, 9), 0}};
    for (const auto& [vertex, share] : shares)
        EXPECT_NEAR(Moved(vertex).z, 0.004f * share, 1e-6f) << vertex;

    const auto edited = MakeRef<IDParameterTable>();
    // The copy keeps the moved value while the reset clears the bound table, so it has to be made
    // first: the mix of 0 and 4 mm then gives 2 mm.
    edited->CopyFrom(*table);
    shaper->ResetShapeParams(0);
    shaper->MixShapeParameters(*table, *edited, 0.5f);
    // `out` is both source and target here, so the 2 mm are added to the 4 mm of the bake before.
    shaper->BakeAndAccumMesh(*out, *out);
    EXPECT_NEAR(Moved(At(5, 7)).z, 0.006f, 1e-6f);
}

TEST_F(ShapersTest, AControlVertexMovedOntoItsNeighbourPushesItOnAndFoldsNothing) {
    std::vector<std::int32_t> all(kSide * kSide);
    std::iota(all.begin(), all.end(), 0);
    const auto regions = MakeRef<ControlVertexShapeDataEntity>();
    regions->AddRegion("chin_",
                       {.topY = 0.07f,
                        .topHalfWidth = 0.04f,
                        .bottomY = 0.03f,
                        .bottomHalfWidth = 0.04f,
                        .topFadeDist = 0.02f,
                        .bottomFadeDist = 0.05f},
                       std::vector{At(5, 7), At(5, 5), At(5, 3)}, std::vector{0.0f, 0.5f, 1.0f}, all);
    const auto shaper = MakeRef<ControlVertexShape>(regions);
    ASSERT_TRUE(shaper->InitializeForFrontFace(*head, *table));

    // 2 cm down, onto the next control vertex, with no spread along the line.
    const Vec3 delta(0, -0.02f, 0.01f);
    // A spread of 0.1 does not reach the neighbours, which lie 0.5 away, so the lower one moves
    // only because it is pushed.
    shaper->AdjustParamWithMoveControlVertex(0, 1, delta, 0.1f, 2);
    shaper->BakeAndAccumMesh(*out, *HeadShape());
    EXPECT_TRUE(Near(Moved(At(5, 5)), delta, 1e-4f));
    // The one below keeps half of its 2 cm gap: it ends 1 cm under the moved one.
    EXPECT_NEAR(Moved(At(5, 3)).y, -0.01f, 1e-4f);
    EXPECT_NEAR(Moved(At(5, 7)).y, 0, 1e-6f);

    // Every column still runs from the top down, so no triangle has turned over.
    out->UpdateFromNative();
    const auto vertices = out->vertices();
    for (int x = 0; x < kSide; ++x) {
        for (int y = 1; y < kSide; ++y)
            EXPECT_GT(vertices[At(x, y)].y, vertices[At(x, y - 1)].y) << x << ", " << y;
    }
}

TEST_F(ShapersTest, BodyMeetsTheHeadAtTheSeam) {
    const auto [standard, avatar, body] = BakeLeaningBody();

    EXPECT_TRUE(Near(body->vertices()[At(3, 10)], {-0.02f, 0, 0.11f}));
    EXPECT_TRUE(Near(body->normals()[At(3, 10)], engine::Normalize(Vec3(0, -1, 1))));
    // Of the 1 cm shift at the seam, half is left 3 cm below it and none 7 cm below it.
    EXPECT_NEAR(body->vertices()[At(3, 7)].z, 0.105f, 1e-5f);
    EXPECT_EQ(body->vertices()[At(3, 3)], standard->vertices()[At(3, 3)]);

    EXPECT_FALSE(AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(avatar.get(), body->nativeHandle(), out->nativeHandle()));
    ASSERT_TRUE(
        AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(avatar.get(), body->nativeHandle(), HeadShape()->nativeHandle()));
    EXPECT_NEAR(body->GetVertices(true)[At(3, 7)].z, 0.1f, 1e-6f);
}

TEST_F(ShapersTest, ARefitOfTheBodyKeepsNothingOfTheHeadBefore) {
    const auto [standard, avatar, body] = BakeLeaningBody();
    // Makes sure the first fit did turn the normals; without that the loop below would prove
    // little.
    ASSERT_FALSE(Near(body->normals()[At(3, 10)], engine::kForward));

    ASSERT_TRUE(
        AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(avatar.get(), body->nativeHandle(), HeadShape()->nativeHandle()));
    body->Update(false);
    for (int vertex = 0; vertex < kSide * kSide; ++vertex) {
        EXPECT_TRUE(Near(body->vertices()[vertex], standard->vertices()[vertex])) << vertex;
        EXPECT_TRUE(Near(body->normals()[vertex], engine::kForward)) << vertex;
        EXPECT_TRUE(Near(Vec3(body->tangents()[vertex]), {1, 0, 0})) << vertex;
    }
}

TEST_F(ShapersTest, LashesFollowTheirRootsNotWhatIsNearTheirTips) {
    AddStandardMeshes(head);
    // Grows from row 2 of the head and curls up in front of row 7.
    const Ref<MeshDataEntity> source = Sheet({-0.05f, 0.02f, 0.1f}, {0, 0.005f, 0.002f});
    const NativeRef avatar = NativeRef::Adopt(AModules_AvatarEx_New());
    const auto lashes = MakeRef<MeshDataEntity>(
        AModules_AvatarEx_BakeEyelashMesh(avatar.get(), source->nativeHandle(), HeadShape()->nativeHandle()));

    // The limit lies between rows 4 and 5: the skin at the roots (y = 0.02) sinks by 3 mm, while
    // that behind the tips (y = 0.07) rises by 2 cm.
    const auto shape = HeadShape([](Vec3 p) { return Vec3(0, p.y < 0.045f ? -0.003f : 0.02f, 0); });
    // No lash mesh is passed: the avatar updates the one it baked, which `lashes` refers to.
    ASSERT_TRUE(AModules_AvatarEx_UpdateEyelashMeshhWithHeadMesh(avatar.get(), shape->nativeHandle()));
    EXPECT_TRUE(Near(lashes->GetVertices(true)[At(5, 10)] - source->vertices()[At(5, 10)], {0, -0.003f, 0}));
}

TEST_F(ShapersTest, HairFollowsTheScalpAndTheHairlineValues) {
    const Ref<MeshDataEntity> mesh = Sheet({-0.05f, 0, 0.11f});
    const auto hair = MakeRef<MeshHairDataEntity>();
    hair->Assign(mesh, nullptr, {.hairlineWeights = std::vector(kSide * kSide, Vec4(0, 0, 0.5f, 0))});
    const auto shape = MakeRef<MeshHairShape>();
    ASSERT_EQ(shape->Initialize(*hair, *out), kSide * kSide);

    shape->UpdateShapeMeshWithHeadMesh(*head, *HeadShape([](Vec3) { return Vec3(0.004f, 0, 0); }));
    table->SetFloatParam(AvatarFaceShape::ParamKey_hairFringe, 7);
    table->SetFloatParam(AvatarFaceShape::ParamKey_hairLineBase, 1);
    shape->UpdateMesh(*primary);
    // Moved measures from the head: 4 mm in x follow the scalp, 1 cm in z is the sheet's own
    // distance from it, and the 1 cm in y comes from the hairline values at weight 0.5.
    EXPECT_TRUE(Near(Moved(At(5, 8)), {0.004f, 0.01f, 0.01f}));
}

} // namespace
} // namespace AModules
