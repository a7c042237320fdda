#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/VNAnimationClip.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/MotionFaceEyelashRelation.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/NativeExchange.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "hair/HairSimPartAsset.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringManagerData.h"
#include "tests/entities/EntitySamples.h"
#include "tests/support/EngineTest.h"

namespace test {
namespace {

using namespace ADE;
using testing::ElementsAre;
using testing::Pair;
using Indices = std::vector<std::int32_t>;
using EntityFormatTest = EngineTest;

Ref<AvatarClothAnimationSetDataEntity> ClothAnimation() {
    auto set = MakeRef<AvatarClothAnimationSetDataEntity>();
    set->AddClip("idle", 4, std::vector(8, Vec3(0.1f)));
    return set;
}

Ref<AvatarLightingDataEntity> Lighting() {
    auto lighting = MakeRef<AvatarLightingDataEntity>();
    lighting->setAoTextureData(TextureOf({kGreen}));
    return lighting;
}

Ref<MeshHairDataEntity> MeshHair(const Ref<SkeletonDataEntity>& skeleton) {
    auto hair = MakeRef<MeshHairDataEntity>();
    hair->Assign(MeshOf(), skeleton, {3, std::vector(4, SurfacePoint{{0, 1, 2}, {1, 0, 0}}), std::vector(4, Vec4(1))});
    return hair;
}

Ref<SkeletonDataEntity> HairSkeleton() {
    return SkeletonOf({Bone("Hair", "HeadLine"), Bone("Tail", "Hair")});
}

Bytes MaterialFile(int version) {
    HandBytes body;
    if (version == 8)
        body.Text("id").Text("Skin").Text("face");
    else if (version >= 1)
        body.OldText("Skin").OldText("face");
    body.Ints({1}).OldText("_Color").Floats({1, 0.25f, 0.5f, 0.75f});
    body.Ints({1}).OldText("_Gloss").Floats({0.5f});
    body.Ints({1}).OldText("_Tiling").Floats({4, 1, 2, 3});
    if (version >= 5)
        body.Ints({1}).OldText("FUZZ").Ints({1});
    if (version >= 7)
        body.Flag(false);

    const Bytes texture = FileOf(TextureOf({kRed}));
    body.Ints({1});
    if (version >= 4)
        body.Embed(texture).Ints({1}).OldText("_MainTex").Ints({0});
    else if (version == 3)
        body.OldText("_MainTex").Embed(texture);
    else
        body.OldText("_MainTex").Ints({4}).Raw(Bytes{255, 0, 0, 255});
    if (version == 2)
        body.Ints({4});
    return body.Framed("mat_____", version);
}

Bytes GarmentFile(int version, bool clothFlag = true) {
    HandBytes body;
    body.Ints({1, 50}).Floats({1, 2, 3});
    if (version == 9)
        body.Floats({0.1f, 0.2f, 0.3f, 0.4f}).Text("mask");
    else
        body.Floats({0.4f, 0.1f, 0.2f, 0.3f});
    if (version >= 3 && version <= 8)
        body.OldText("mask");
    body.Embed(FileOf(MeshOf())).Embed(FileOf(QuadSkeleton()));
    const Bytes material = MaterialFile(version % 9);
    body.Embed(version == 0 ? material : HandBytes().Ints({1}).Embed(material).Framed("matgrp__", version % 2));
    if (version >= 5 && version <= 7)
        body.Ints({clothFlag});
    if (version >= 2 && clothFlag)
        body.Embed(FileOf(ClothAnimation()));
    if (version >= 4)
        body.Embed(FileOf(TextureOf({kRed, kRed})));
    if (version >= 6)
        body.Embed(HandBytes().Embed(FileOf(TextureOf({kGreen}))).Framed("lgting__", 0));
    return body.Framed("lcloth__", version);
}

Bytes HairFile(int version, const Ref<SkeletonDataEntity>& skeleton = HairSkeleton()) {
    HandBytes body;
    body.Embed(FileOf(MeshHair(skeleton))).Embed(FileOf(GroupOf({}))).Flag(false);
    body.Embed(FileOf(std::make_shared<SpringDynamics::SpringManagerData>())).Flag(false);
    body.Embed(version == 0 ? HandBytes().Ints({1}).Framed("sbmgr___", 0)
                            : FileOf(std::make_shared<SpringDynamics::RandomWindBase>()));
    return body.OldText("url").Flag(false).Framed("avthair_", version);
}

Bytes StrandHairFile() {
    const auto hair = MakeRef<AvatarStrandHairDataEntity>();
    hair->m_type = HairSim::HairSimType::HST_Fur;
    hair->m_bone_bind_matrix_inverses.emplace_back(2);
    hair->m_part_assets.push_back(std::make_shared<HairSim::HairSimAuthoredPartAsset>());
    hair->m_asset_path = "fur";
    return FileOf(hair);
}

TEST_F(EntityFormatTest, MaterialsOfEveryVersionAreRead) {
    for (int version = 0; version <= 8; ++version) {
        SCOPED_TRACE(version);
        const auto material = Load<MaterialDataEntity>(MaterialFile(version));
        EXPECT_EQ(material->guid, version == 8 ? "id" : "");
        EXPECT_EQ(material->shaderName + material->materialName, version >= 1 ? "Skinface" : "");
        EXPECT_THAT(material->colorParams, ElementsAre(Pair("_Color", Color(0.75f, 0.5f, 0.25f, 1))));
        EXPECT_THAT(material->floatParams, ElementsAre(Pair("_Gloss", 0.5f)));
        EXPECT_THAT(material->vector4Params, ElementsAre(Pair("_Tiling", Vec4(1, 2, 3, 4))));
        EXPECT_EQ(material->keywordParams.size(), version >= 5 ? 1u : 0u);
        EXPECT_THAT(material->textureParams, ElementsAre(Pair("_MainTex", 0)));
        const Ref<TextureDataEntity>& texture = (*material->textureTable)[0];
        EXPECT_EQ(texture->refCount(), 1);
        EXPECT_EQ(texture->format(), version < 2 ? 5u : 4u);
        EXPECT_THAT(texture->textureBuffer()->ToBytes(), ElementsAre(255, 0, 0, 255));
    }
    EXPECT_EQ(FileOf(Load<MaterialDataEntity>(MaterialFile(8))), MaterialFile(8));
}

TEST_F(EntityFormatTest, SharedTextureTableBelongsToTheGroup) {
    const auto sharing = MaterialOf("sharing");
    sharing->useSharedTextureTable = true;
    auto group = Load<MaterialArrayDataEntity>(HandBytes()
                                                   .Ints({3})
                                                   .Embed(FileOf(sharing))
                                                   .Flag(false)
                                                   .Embed(MaterialFile(8))
                                                   .Flag(true)
                                                   .Ints({1})
                                                   .Embed(FileOf(TextureOf({kBlue})))
                                                   .Framed("matgrp__", 2));
    const TextureTablePtr table = group->sharedTextureTable;
    EXPECT_EQ(group->Item(0)->textureTable, table);
    EXPECT_FALSE(group->Item(1));
    EXPECT_NE(group->Item(2)->textureTable, table);

    group->setItem(0, nullptr);
    EXPECT_TRUE((*table)[0]);
    group = nullptr;
    EXPECT_FALSE((*table)[0]);
}

TEST_F(EntityFormatTest, GarmentsOfEveryVersionAreRead) {
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        const auto garment = Reloaded(Load<AvatarClothesDataEntity>(GarmentFile(version)));
        EXPECT_EQ(WearableKey(garment->category, garment->subCategory), 1050u);
        EXPECT_EQ(garment->clothDownLocalRot, engine::MakeQuat(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(garment->skinMaskCachePath, version >= 3 ? "mask" : "");
        EXPECT_EQ(garment->meshData()->subtractInfo.vertCount, 4);
        EXPECT_EQ(garment->skeletonData()->boneCount(), 2);
        EXPECT_EQ(garment->materialArrayData()->Length(), 1);
        EXPECT_EQ(bool(garment->clothAnimSet()), version >= 2);
        EXPECT_EQ(bool(garment->bodyMaskTextureData()), version >= 4);
        EXPECT_EQ(bool(garment->lightingData()), version >= 6);
    }
    const auto still = Load<AvatarClothesDataEntity>(GarmentFile(5, false));
    EXPECT_FALSE(still->clothAnimSet());
    EXPECT_EQ(still->bodyMaskTextureData()->width(), 2);

    // Unlike a hair, a garment builds no group for an empty one.
    HandBytes bare;
    bare.Ints({1, 50}).Floats({1, 2, 3, 0.4f, 0.1f, 0.2f, 0.3f}).Embed(FileOf(MeshOf())).Embed(FileOf(QuadSkeleton()));
    const auto plain = Load<AvatarClothesDataEntity>(bare.Flag(false).Framed("lcloth__", 0));
    EXPECT_FALSE(plain->materialArrayData());
    plain->setMaterialArrayData(GroupOf({}));
    EXPECT_FALSE(MakeRef<AvatarClothesData>(plain)->materialData());
}

TEST_F(EntityFormatTest, DecorationsGainedLightingInVersionOne) {
    HandBytes body;
    body.Embed(FileOf(MeshOf())).Embed(FileOf(GroupOf({}))).Embed(FileOf(QuadSkeleton()));
    body.Embed(HandBytes().Ints({1}).Embed(FileOf(MakeRef<VNAnimationClip>())).Framed("anclarda", 0));
    const auto old = MakeRef<AvatarDecorationData>(Load<AvatarDecorationDataEntity>(body.Framed("decorat_", 0)));
    EXPECT_EQ(old->clipSet()->clips.size(), 1u);
    EXPECT_FALSE(old->lightingData());
    EXPECT_FALSE(old->materialDatas());

    const auto current = Load<AvatarDecorationDataEntity>(body.Embed(FileOf(Lighting())).Framed("decorat_", 1));
    EXPECT_TRUE(Reloaded(current)->lightingData()->aoTextureData());
}

TEST_F(EntityFormatTest, HairSpringsNeedVersionOneAndBonesBelowAHairRoot) {
    BoneHashNameHelper::Init();
    const std::vector<std::pair<Bytes, bool>> cases{
        {HairFile(1), true},
        {HairFile(0), false},
        {HairFile(1, SkeletonOf({Bone("Hair", "HeadLine")})), false},
        {HairFile(1, QuadSkeleton()), false},
        {HairFile(1, nullptr), false},
    };
    for (const auto& [file, springs] : cases) {
        const auto hair = MakeRef<AvatarHairData>(Reloaded(Load<AvatarHairDataEntity>(file)));
        EXPECT_EQ(hair->hasSpringMeshHair(), springs);
        EXPECT_EQ(hair->meshHairData()->baseMeshData()->subtractInfo.vertCount, 4);
        EXPECT_EQ(hair->dataEntity()->hairSimURL, "url");
        EXPECT_EQ(hair->materialDatas()->Length(), 0);
    }
    EXPECT_FALSE(Load<AvatarHairDataEntity>(HairFile(0))->randomWindData);
}

TEST_F(EntityFormatTest, StrandHairIsReadUnlessItsRecordIsOfALaterVersion) {
    const auto hair = Load<AvatarStrandHairDataEntity>(StrandHairFile());
    EXPECT_EQ(hair->m_type, HairSim::HairSimType::HST_Fur);
    EXPECT_THAT(hair->m_bone_bind_matrix_inverses, ElementsAre(Mat4(2)));
    EXPECT_EQ(hair->m_part_assets.size(), 1u);
    EXPECT_EQ(hair->m_asset_path, "fur");

    const auto later = Load<AvatarStrandHairDataEntity>(HandBytes().Ints({1, 2, 1}).Framed("tresh___", 0));
    EXPECT_EQ(later->m_type, HairSim::HairSimType::HST_Hair);
}

TEST_F(EntityFormatTest, LastSaveProtectionFreesTheClothClips) {
    const auto set = Reloaded(ClothAnimation());
    EXPECT_EQ(set->clipInfos().at(engine::NameHash("idle")).frameCount, 2u);
    set->IncSaveProtect();
    set->IncSaveProtect();
    set->DecSaveProtect();
    EXPECT_TRUE(set->nativeHandle());
    set->DecSaveProtect();
    EXPECT_FALSE(set->nativeHandle());
    EXPECT_EQ(set->clipCount(), 1);
}

// Damaged files

/// The file of a `T`, cut at every length and with every byte changed, is either refused or gives a usable object.
template <class T>
void ExpectSurvivesDamage(const Bytes& file, const std::function<void(T&)>& use = {}) {
    const auto loads = [&](Bytes damaged) {
        Reseal(damaged);
        AIO::Stored<T> entity;
        try {
            entity = Load<T>(damaged);
        } catch (const engine::Error&) {
            return false;
        }
        if (use)
            use(*entity);
        return true;
    };
    SCOPED_TRACE(typeid(T).name());
    ASSERT_TRUE(loads(file));
    for (std::size_t at = 0; at < file.size(); ++at) {
        EXPECT_FALSE(loads(Bytes(file.data(), file.data() + at))) << "cut at " << at;
        for (const std::uint8_t flip : {0x01, 0x7F, 0xFF}) {
            Bytes damaged = file;
            damaged[at] ^= flip;
            loads(damaged);
        }
    }
}

template <class T>
Bytes Filled(const std::function<void(T&)>& fill) {
    const AIO::Stored<T> entity = std::make_shared<T>();
    fill(*entity);
    Bytes file = FileOf(entity);
    EXPECT_EQ(FileOf(Load<T>(file)), file) << typeid(T).name();
    return file;
}

template <class T>
void ExpectSurvivesDamageOf(const std::function<void(T&)>& fill, const std::function<void(T&)>& use = {}) {
    ExpectSurvivesDamage<T>(Filled<T>(fill), use);
}

TEST_F(EntityFormatTest, DamagedNativeFilesGiveAnErrorOrAUsableObject) {
    const std::int64_t liveBefore = Object_GetLiveCount();
    const Indices three{0, 1, 2};
    const std::vector<Vec3> points(3, Vec3(1));
    ExpectSurvivesDamage<MeshDataEntity>(FileOf(MeshOf()), [](auto& mesh) {
        const Owned<engine::Mesh> filled = engine::Create<engine::Mesh>();
        mesh.SetToEngineStaticMesh(filled);
        std::vector<Vec3> positions = mesh.vertices().vector();
        QuadSkeleton()->BakeSkinVertPositions(positions, mesh);
    });
    ExpectSurvivesDamage<SkeletonDataEntity>(FileOf(QuadSkeleton()), [](auto& skeleton) { skeleton.bones(); });
    ExpectSurvivesDamageOf<MeshDiffDataEntity>([](auto& diff) { diff.Assign(1, QuadContents().channels); },
                                               [](auto& diff) { diff.UpdateFromNative(); });
    ExpectSurvivesDamageOf<MeshVertMatchDataEntity>(
        [&](auto& match) {
            match.Assign(1, 2, 4, std::vector(3, SurfacePoint{{1, 2, 3}, {1, 0, 0}}), points);
        },
        [](auto& match) {
            const auto diff = MakeRef<MeshDiffDataEntity>();
            diff->Assign(2, QuadContents().channels);
            diff->BuildWithMatchMesh(match, *diff);
        });
    ExpectSurvivesDamageOf<AvatarPrimaryDataEntity>([](auto& data) { data.faceShapeParamters()->SetByteParam(1, 2); });
    ExpectSurvivesDamageOf<ControlVertexShapeDataEntity>(
        [&](auto& shape) { shape.AddRegion("nose", {}, three, std::vector(3, 1.0f), three); },
        [](auto& shape) {
            for (std::uint32_t region = 0; region < shape.subtractInfo.regionCount; ++region)
                shape.GetControlVertexInMeshIndices(region);
        });
    using Region = AModules::AvatarFaceDecal::DecalRegionType;
    ExpectSurvivesDamageOf<AvatarFaceDecalMeshTrianglesDataEntity>(
        [&](auto& table) { table.SetTriangles(Region::Mouth, three, 4); },
        [](auto& table) { EXPECT_EQ(table.Item(Region::Mouth).size() % 3, 0u); });
    ExpectSurvivesDamageOf<DetectedFaceShapeDataEntity>([](auto& face) { face.Assign(4, 4, QuadContents().uvs[0]); });
    ExpectSurvivesDamageOf<BlendShapeMeshDataEntity>([&](auto& set) {
        set.AddShape(4, {"jaw", three, points, points});
    });
    ExpectSurvivesDamageOf<BlendShapeTextureDataEntity>([](auto& set) {
        set.AddShape("jaw", {0, 0, 1, 1}, 2, 1, std::vector{kRed, kBlue});
    });
    ExpectSurvivesDamageOf<SkinnedClothBlueprintDataEntity>([&](auto& blueprint) {
        blueprint.Assign({.positions = NativeArray(points), .deformableTriangles = NativeArray(three)});
    });
    EXPECT_EQ(Object_GetLiveCount(), liveBefore);
}

TEST_F(EntityFormatTest, DamagedFramedFilesGiveAnErrorOrAUsableObject) {
    const std::int64_t liveBefore = Object_GetLiveCount();
    ExpectSurvivesDamage<MaterialDataEntity>(MaterialFile(2));
    ExpectSurvivesDamage<AvatarClothesDataEntity>(
        GarmentFile(8), [](auto& garment) { MakeRef<AvatarClothesData>(Ref<AvatarClothesDataEntity>(&garment)); });
    ExpectSurvivesDamage<AvatarHairDataEntity>(HairFile(1), [](auto& hair) {
        MakeRef<AvatarHairData>(Ref<AvatarHairDataEntity>(&hair))->hasSpringMeshHair();
    });
    ExpectSurvivesDamage<AvatarStrandHairDataEntity>(StrandHairFile());
    ExpectSurvivesDamageOf<AvatarDecorationDataEntity>([](auto& hat) {
        hat.setClipSet(MakeRef<AvatarAnimationSetDataEntity>());
        hat.clipSet()->clips.push_back(MakeRef<VNAnimationClip>());
        hat.setMaterialDatas(GroupOf({MaterialOf("felt"), nullptr}));
        hat.materialDatas()->AddSharedTexture(TextureOf({kRed}));
    });
    ExpectSurvivesDamageOf<VNAnimationClip>(
        [](auto& clip) {
            const auto curve = engine::AnimationCurve::Linear(0, 1, 2, 3);
            clip.nodeCurves.push_back({"Tip", engine::NameHash("Tip"), curve, {}, {}, curve, curve, curve, curve});
            clip.setInitPose(QuadSkeleton());
        },
        [](auto& clip) {
            std::vector<PoseSample> poses(clip.tracks().size());
            for (const float time : {-1.0f, 1.0f, 3.0f})
                clip.tracks().Sample(time, poses);
        });
    ExpectSurvivesDamageOf<AvatarNailDataEntity>([](auto& nail) { nail.setBaseMaterialData(MaterialOf("nail")); });
    ExpectSurvivesDamageOf<NamedMeshVertTableData>([](auto& table) { table.vertInfos = {{"Chin", 1}, {"Nose", 2}}; });
    ExpectSurvivesDamageOf<MotionFaceEyelashRelationDataEntity>([](auto& relation) {
        relation.mDownEyelashLineVertexIndexs = {{1, 2}, {}};
    });
    EXPECT_EQ(Object_GetLiveCount(), liveBefore);
}

} // namespace
} // namespace test
