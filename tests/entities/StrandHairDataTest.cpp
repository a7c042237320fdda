/*
 * Builds strand hair data and checks the four render materials that each part receives as copies
 * from its material group. The tests keep pointers to the parts they hand in, so they can read a
 * part's render settings before, during and after a build. Textures on the materials make an
 * asynchronous build last for some frames, which leaves time to clear it halfway. The last cases
 * cover reading from bytes and building as part of a hair item.
 */
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/MaterialData.h"
#include "engine/graphics/Material.h"
#include "hair/HairSimPartAsset.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using HairSim::AvatarStrandHairData;
using HairSim::HairSimPartAsset;
using State = AvatarAccessoryDataBase::State;

/// A part whose group holds `materials`; none makes a part without a group.
std::shared_ptr<HairSimPartAsset> PartOf(std::optional<std::vector<Ref<ADE::MaterialDataEntity>>> materials) {
    auto part = std::make_shared<HairSim::HairSimAuthoredPartAsset>();
    // An empty list still makes a group; only a missing list leaves the part without one.
    if (materials)
        part->m_renderConfig.materialArrayData = GroupOf(*materials);
    return part;
}

/// Each material with a texture, so that an asynchronous build takes frames.
std::vector<Ref<ADE::MaterialDataEntity>> Textured(int count) {
    std::vector<Ref<ADE::MaterialDataEntity>> materials;
    for (int i = 0; i < count; ++i) {
        materials.push_back(MaterialOf("strand" + std::to_string(i)));
        materials.back()->AddTexture("_MainTex", TextureOf({kRed}));
    }
    return materials;
}

// Returns the handles in group order, entry 0 first. They are copies, so a test can hold them past
// a clear and see them turn null.
std::vector<Handle<engine::Material>> MaterialsOf(const HairSimPartAsset& part) {
    const auto& render = part.m_renderConfig;
    return {render.colorMaterial, render.meshColorMaterial0, render.meshColorMaterial1, render.meshColorMaterial2};
}

struct StrandHairBuildTest : GraphicsTest, testing::WithParamInterface<bool> {
    // Uses the parts as they are, without a trip through a file, so the caller's pointers show
    // what the build does to them.
    Ref<AvatarStrandHairData> HairOf(std::vector<std::shared_ptr<HairSimPartAsset>> parts) {
        auto entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
        entity->m_part_assets = std::move(parts);
        return MakeRef<AvatarStrandHairData>(entity);
    }

    /// Builds synchronously or, with the parameter, asynchronously; true once the callback has run.
    bool Build(const Ref<AvatarStrandHairData>& hair) {
        bool done = !GetParam();
        hair->AsyncBuildRuntimeData(
            box, done ? Action() : [&done] { done = true; });
        // A synchronous build returns true whatever came of it, so callers also check the state or
        // the box.
        return FramesUntil([&] { return done; });
    }

    ResultBoxPtr box = NewResultBox();
};
INSTANTIATE_TEST_SUITE_P(Async, StrandHairBuildTest, testing::Bool());

using StrandHairTest = GraphicsTest;

TEST_P(StrandHairBuildTest, EachPartGetsCopiesOfItsFirstFourMaterialsUntilCleared) {
    auto materials = Textured(3);
    // The group becomes strand0, strand1, nothing, strand2. The gap must stay in third place and
    // not be closed by strand2.
    materials.insert(materials.begin() + 2, nullptr);
    const auto part = PartOf(materials);
    const auto bare = PartOf(std::nullopt);
    const auto hair = HairOf({part, bare});
    ASSERT_TRUE(Build(hair));
    EXPECT_EQ(hair->state(), State::FullyReady);
    EXPECT_FALSE(box->hasError());

    const auto made = MaterialsOf(*part);
    EXPECT_TRUE(made[0] && made[1] && made[3]);
    EXPECT_FALSE(made[2]) << "an empty entry";
    // The part gets its own material, not the one that belongs to the group.
    EXPECT_NE(made[0], part->materialArrayData()->Item(0)->runtimeMaterial()) << "a copy";
    EXPECT_TRUE(made[0]->GetTexture("_MainTex"));
    for (const auto& material : MaterialsOf(*bare))
        EXPECT_FALSE(material);

    hair->ClearRuntimeData();
    for (const auto& material : made)
        EXPECT_FALSE(material);
    // The clear also lets go of the group's runtime data, not just of the copies.
    EXPECT_FALSE(part->materialArrayData());
}

TEST_P(StrandHairBuildTest, AGroupOfFewerThanFourFailsItsPartButTheBuildEnds) {
    // Two materials for four places. The part must not be left half filled, so even the first
    // material, which the group does have, stays unset.
    const auto hair = HairOf({PartOf(Textured(2))});
    ASSERT_TRUE(Build(hair));
    EXPECT_TRUE(box->hasError());
    EXPECT_TRUE(GetParam() || hair->state() == State::Deserialized) << "the synchronous build fails with it";
    EXPECT_FALSE(hair->dataEntity()->m_part_assets[0]->m_renderConfig.colorMaterial);
}

TEST_F(StrandHairTest, AStrandHairClearedWhileBuildingMakesNoMaterials) {
    auto entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
    // Four materials are enough for a full part, so nothing but the clear can keep it from getting
    // them.
    const auto part = PartOf(Textured(4));
    entity->m_part_assets = {part};
    auto hair = MakeRef<AvatarStrandHairData>(entity);
    int calls = 0;
    const ResultBoxPtr box = NewResultBox();
    hair->AsyncBuildRuntimeData(box, [&] { ++calls; });
    // Joins the running build; the clear then has to answer both callers.
    hair->AsyncBuildRuntimeData(box, [&] { ++calls; });
    EXPECT_EQ(hair->state(), State::BuildingRuntimeData);
    hair->ClearRuntimeData();
    EXPECT_EQ(calls, 2) << "a clear ends the build for its callers";
    hair = nullptr;
    // Gives the abandoned texture loads time to end. They must not make materials for a hair that
    // is gone.
    Frames(30);
    for (const auto& material : MaterialsOf(*part))
        EXPECT_FALSE(material);
    EXPECT_FALSE(part->materialArrayData());
    EXPECT_FALSE(box->hasError()) << "a clear is no failure";
}

TEST_F(StrandHairTest, AStrandHairIsReadBuiltAndSilentlyNotReadFromBadBytes) {
    // Missing or unreadable bytes give an empty reference instead of an exception.
    EXPECT_FALSE(AvatarStrandHairData::createFrom(std::nullopt));
    EXPECT_FALSE(AvatarStrandHairData::createFrom(Bytes{1, 2, 3}));

    auto entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
    entity->m_part_assets = {PartOf(std::nullopt)};
    const auto hair = AvatarStrandHairData::createFrom(FileOf(entity));
    ASSERT_TRUE(hair);
    // createFrom builds before it returns, so the data is ready without waiting for a frame.
    EXPECT_EQ(hair->state(), State::FullyReady);
    EXPECT_EQ(hair->dataEntity()->m_part_assets.size(), 1u);
}

TEST_F(StrandHairTest, AHairItemBuildsItsStrandsWithIt) {
    auto hairEntity = MakeRef<ADE::AvatarHairDataEntity>();
    auto strands = MakeRef<ADE::AvatarStrandHairDataEntity>();
    const auto part = PartOf(Textured(4));
    strands->m_part_assets = {part};
    hairEntity->setHairSimAsset(strands);
    const RuntimeRef<AvatarHairData> hair = MakeRef<AvatarHairData>(hairEntity);
    ASSERT_TRUE(hair->hairSimAsset());
    // A hair entity without strands has no strand data.
    EXPECT_FALSE(MakeRef<AvatarHairData>(MakeRef<ADE::AvatarHairDataEntity>())->hairSimAsset());

    bool done = false;
    hair->AsyncBuildRuntimeData(NewResultBox(), [&] { done = true; });
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    // The hair's callback must not run before its strands are ready, so no further waiting is
    // needed here.
    EXPECT_EQ(hair->hairSimAsset()->state(), State::FullyReady);
    EXPECT_TRUE(part->m_renderConfig.colorMaterial);
}

} // namespace
} // namespace test
