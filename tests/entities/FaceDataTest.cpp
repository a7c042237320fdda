#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MotionFaceEyelashRelation.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/EngineTest.h"

namespace test {
namespace {

using namespace ADE;
using testing::ElementsAre;
using Field = AvatarPrimaryDataEntity::FieldIndex;
using Indices = std::vector<std::int32_t>;
using FaceDataTest = EngineTest;

TEST_F(FaceDataTest, FaceShapeTableStaysBoundThroughCopyLoadAndReset) {
    const auto peer = MakeRef<AvatarPrimaryDataEntity>();
    peer->SetFloat(Field::IntHeight, 165);
    peer->faceShapeParamters()->SetByteParam(7, 40);
    peer->faceShapeParamters()->SetFloatParam(static_cast<std::uint32_t>(-10), 0.5f);

    const auto own = MakeRef<AvatarPrimaryDataEntity>();
    const Ref<IDParameterTable> table = own->faceShapeParamters();
    table->SetByteParam(1, 1);
    own->CopyFrom(*peer);
    EXPECT_EQ(own->initHeight(), 165);
    EXPECT_EQ(table->GetByteParam(7), 40);
    EXPECT_EQ(table->byteParamsCount(), 1);

    own->ResetShapeParams();
    EXPECT_EQ(table->byteParamsCount(), 0);
    EXPECT_EQ(peer->faceShapeParamters()->GetByteParam(7), 40);

    AIO::ASerialization::LoadFromBytes(*own, FileOf(peer));
    EXPECT_EQ(table->GetFloatParam(static_cast<std::uint32_t>(-10)), 0.5f);
}

TEST_F(FaceDataTest, WrapperOfADocumentsHandleHoldsItsOwnReference) {
    auto document = MakeRef<AvatarPrimaryDataEntity>();
    auto wrapper = MakeRef<AvatarPrimaryDataEntity>(document->nativeHandle());
    document = nullptr;
    EXPECT_EQ(wrapper->skullScale(), 1);

    const auto table = wrapper->faceShapeParamters().shared();
    wrapper = nullptr;
    EXPECT_THROW(table->GetByteParam(0), engine::InvalidOperationError);
}

TEST_F(FaceDataTest, MeasuresCompareTheHeadWithTheStandardOne) {
    // Crown, chin, the four eye corners, the mouth's corners and the two lips.
    const std::vector<Vec3> standard{{0, 1.7f, 0},  {0, 1.5f, 0},    {-0.04f, 0, 0}, {-0.02f, 0, 0}, {0.02f, 0, 0},
                                     {0.04f, 0, 0}, {-0.025f, 0, 0}, {0.025f, 0, 0}, {0, 0, 0.09f},  {0, 0, 0.08f}};
    const std::vector<Vec3> own{{0, 1.7f, 0},   {0, 1.45f, 0},  {-0.046f, 0, 0}, {-0.02f, 0, 0}, {0.02f, 0, 0},
                                {0.046f, 0, 0}, {-0.02f, 0, 0}, {0.02f, 0, 0},   {0, 0, 0.08f},  {0, 0, 0.083f}};
    const auto standardHead = MeshOf({.channels = {standard}});
    const auto head = MakeRef<MeshDiffDataEntity>();
    head->Assign(0, {own});
    const auto measured = MakeRef<AvatarPrimaryDataEntity>();
    measured->MeasureHead(*standardHead, *head, {0, 1, {2, 3}, {4, 5}, {6, 7}, 8, 9});
    EXPECT_THROW(measured->MeasureHead(*standardHead, *head, {0, 1, {2, 3}, {4, 5}, {6, 7}, 8, 10}),
                 engine::InvalidDataError);

    const auto data = Reloaded(measured);
    EXPECT_THAT((std::array{data->headScale(), data->eyeWidthScale(), data->headOffset(), data->mouthWidthScale(),
                            data->upperMouthOffsetZ(), data->lowerMouthOffsetZ()}),
                testing::Pointwise(testing::FloatNear(1e-5f), std::array{0.8f, 1.1f, 0.05f, 0.8f, -0.01f, 0.003f}));
}

TEST_F(FaceDataTest, ControlVertexRegionsAreFoundByName) {
    const auto written = MakeRef<ControlVertexShapeDataEntity>();
    written->AddRegion("empty_", {}, {}, {}, Indices{1, 2});
    written->AddRegion("chin_side_", {.topY = 1.529f}, Indices{30, 31}, std::vector{0.0f, 0.01f}, Indices{29, 30, 31});
    const auto shape = Reloaded(written);

    ASSERT_EQ(shape->GetRegionIndex("chin_side_"), 1u);
    EXPECT_EQ(shape->GetRegion(1)->info.topY, 1.529f);
    EXPECT_THAT(shape->GetControlVertexInMeshIndices(1).vector(), ElementsAre(30, 31));
    EXPECT_THAT(shape->GetControlVertexDistances(1).vector(), ElementsAre(0.0f, 0.01f));
    EXPECT_THAT(shape->GetRegion(1)->GetControlVertexNameHashes("chin_side_"),
                ElementsAre(engine::NameHash("chin_side_0"), engine::NameHash("chin_side_1")));

    EXPECT_FALSE(shape->GetRegion(0));
    EXPECT_TRUE(shape->GetControlVertexInMeshIndices(0).empty());
    EXPECT_THROW(shape->GetRegion(shape->GetRegionIndex("unknown")), engine::OutOfRangeError);
}

TEST_F(FaceDataTest, NamedVerticesAreReadAndSearched) {
    const auto table = Load<NamedMeshVertTableData>(
        HandBytes().Ints({1}).Text("Chin").Ints({12}).Floats({1, 2, 3}).Framed("mhnmvt__", 0));
    ASSERT_TRUE(table->FindVertInfo("Chin"));
    EXPECT_EQ(table->FindVertInfo("Chin")->index, 12u);
    EXPECT_EQ(table->FindVertInfo("Chin")->pos, Vec3(1, 2, 3));
    EXPECT_FALSE(table->FindVertInfo("Nose"));

    NamedMeshVertTableData twice;
    twice.vertInfos = {{"Chin"}, {"Chin"}};
    EXPECT_THROW(twice.FindVertInfo("Chin"), engine::DuplicateKeyError);
}

TEST_F(FaceDataTest, EyelashLinesShareTheirRootsUAndHalf) {
    MeshDataEntity::Contents lashes;
    lashes.uvs[0] = {{0, 0.5f}, {1e-4f, 0.9f}, {0, 0.7f}, {2e-4f, 0.6f}, {0, 1}, {0, 0.4f}, {0, 0.1f}};
    for (const Vec2 uv : lashes.uvs[0])
        lashes.channels.vertices.emplace_back(uv, 0);
    MotionFaceEyelashRelationTable table{.mUpEyelidRootVertexInfos = {{"between", {0.5f, 1, 0}}},
                                         .mUpEyelashRootVertexInfos = {{"up", {0, 0.5f, 0}}},
                                         .mDownEyelidRootVertexInfos = {{"corner", {2, 0, 0}}},
                                         .mDownEyelashRootVertexInfos = {{"down", {0, 0.4f, 0}}}};
    const auto relation = Reloaded(table.buildDataEntity(MeshOf(), MeshOf(lashes)));
    EXPECT_THAT(relation->mUpEyelidRootVertexIndexs, ElementsAre(2));
    EXPECT_THAT(relation->mUpEyelashLineVertexIndexs, ElementsAre(Indices{0, 2, 1}));
    EXPECT_THAT(relation->mDownEyelidRootVertexIndexs, ElementsAre(1));
    EXPECT_THAT(relation->mDownEyelashLineVertexIndexs, ElementsAre(Indices{6, 5}));

    table.mDownEyelidRootVertexInfos[0].mPosition = Vec3(1e6f);
    EXPECT_FALSE(table.buildDataEntity(MeshOf(), MeshOf(lashes)));
    EXPECT_TRUE(Logged("type name:DownEyelid, vertex name:corner"));
}

} // namespace
} // namespace test
