/*
 * Builds small binary files by hand, value after value, and checks that the hair and spring
 * records read from them hold those values in the right fields. PartFile wraps a single part
 * record so that it can be read as a file, and MakePartFile lays such a file out for a chosen
 * version of its skinning block. The other files are put together inside their tests with the same
 * HandMadeFile. Records of an unknown version, writing back and damaged input are covered too.
 */
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringCollidersData.h"
#include "hair/SpringManagerData.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"

namespace {

using namespace HairSim;
using namespace SpringDynamics;
using ABase::Utility::ReadFromFileBytes, ABase::Utility::WriteToDataChunk;
using test::HandMadeFile;
using testing::ElementsAre;
using HairRecordsTest = test::EngineTest;

/// A file whose body is one part record.
struct PartFile : AIO::IVNSerialization {
    AIO::FileTag headerTag() const override { return "part____"; }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override { part->WriteTo(writer); }
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) override {
        // The plain part that was read is copied into the base of an authored one, because a part
        // straight from a reader refuses to be written. Without the copy a PartFile could be read
        // but not written back.
        const auto authored = std::make_shared<HairSimAuthoredPartAsset>();
        static_cast<HairSimPartAsset&>(*authored) = *HairSimPartAsset::ReadFrom(reader);
        part = authored;
    }

    std::shared_ptr<HairSimPartAsset> part;
};

/// Numbers the floats as it goes, so that a field that is read from the wrong place shows.
Ref<AIO::DataChunk> MakePartFile(int skinningVersion) {
    // The values must stand in the order in which the reader takes them, with a list given as its
    // count and then its items: 1, 0.5f is a list of one rest length. One value too many or too
    // few shifts what follows.
    HandMadeFile file("part____", 0);
    float next = 0;
    const auto floats = [&](int count) {
        while (count-- > 0)
            file(++next);
    };
    file(0, "fringe", 2, true, 1, 2, 3, 4, 5, 6);
    file(1, Vec4(1, 2, 3, 4), 0, 0, 0, 0, 0, 0, 0, 0, 1, 0.5f, 0, false); // up to the thickness curve
    file(1, 7, 0, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f);                          // skinning
    file(false, false, true, 1, Vec3(9), 0, 1, 8, false);                 // no normals, no centre, a bun
    // The twenty floats here are 3 to 22, which puts damping at 4 and rapidMoveSwayWave2APFL at 17
    // to 20; the seven after the flag are 23 to 29, with windStrength at 28.
    file(0), floats(2), file(11, 12), floats(20), file(true), floats(7), file(false, false);        // physics: 1 to 29
    file(0), floats(2), file(true, 13), floats(2), file(true, false, true), floats(8), file(false); // render: 30 to 41
    file(false, false, true, skinningVersion, false);
    // Version 0 has the first of these two blocks, version 2 the second, and version 1 both, so
    // the conditions overlap at 1.
    if (skinningVersion <= 1)
        file(1, 3, 0, 0, 0, Vec4(1, 0, 0, 0));
    file(1, 21, 0);
    if (skinningVersion >= 1)
        file(1, Mat4(2), 1, 22);
    return file(23, Mat4(3), true, 1, 24).Finish();
}

TEST_F(HairRecordsTest, PartIsReadFieldByFieldWithEveryVersionOfItsSkinning) {
    for (const int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        const auto part = ReadFromFileBytes<PartFile>(MakePartFile(version))->part;
        EXPECT_EQ(part->m_type, EHairSimHairType::EHSHT_StrandMesh);
        EXPECT_EQ(part->m_numTotalVertices, 6);
        EXPECT_THAT(part->m_restLengths, ElementsAre(0.5f));
        EXPECT_EQ(part->m_boneSkinningData.at(0).boneIndex0, 7);
        EXPECT_FALSE(part->m_normal_center_data);
        EXPECT_THAT(part->m_pBunUpperIndices, ElementsAre(8));
        EXPECT_EQ(part->m_physicsConfig.damping, 4);
        EXPECT_EQ(part->m_physicsConfig.rapidMoveSwayWave2APFL, Vec4(17, 18, 19, 20));
        EXPECT_EQ(part->m_physicsConfig.windStrength, 28);
        EXPECT_FALSE(part->m_renderConfig.castShadow);
        // 41 is the last of the numbered floats, so one skipped or read twice before it shows
        // here.
        EXPECT_EQ(part->m_renderConfig.LODRange, 41);

        const HairSimAssetMeshSkinningData& skinning = part->m_mesh_skinning_data.value();
        EXPECT_EQ(skinning.m_boneSkinningDatasObsolete.size(), version <= 1 ? 1U : 0U);
        EXPECT_EQ(skinning.m_otherBoneNameHashs.size(), version >= 1 ? 1U : 0U);
        EXPECT_EQ(skinning.m_rootBoneNameHash, 23);
        EXPECT_THAT(skinning.m_constrainedBoneStrandIndexs, ElementsAre(24));
    }
}

TEST_F(HairRecordsTest, OnlyAnAuthoredPartCanBeWritten) {
    const auto file = MakePartFile(2);
    // Skinning of version 2 comes back byte for byte, its version number included.
    EXPECT_EQ(WriteToDataChunk(*ReadFromFileBytes<PartFile>(file))->ToBytes(), file->ToBytes());

    const auto hair = MakeRef<ADE::AvatarStrandHairDataEntity>();
    hair->m_part_assets = {std::make_shared<HairSimAuthoredPartAsset>()};
    // The entity is written with an authored part, but reading it back gives a plain one, so
    // writing the loaded entity throws.
    const auto loaded = ReadFromFileBytes<ADE::AvatarStrandHairDataEntity>(WriteToDataChunk(*hair));
    EXPECT_THROW(WriteToDataChunk(*loaded), engine::InvalidOperationError);
}

TEST_F(HairRecordsTest, RecordOfALaterVersionFailsTheRead) {
    EXPECT_THROW(HandMadeFile("part____", 0)(1).ReadAs<PartFile>(), engine::FormatError);

    // The record's own version is 0 here, and the unknown 1 belongs to the one part in its list.
    // createFrom turns the failure into nullptr and a single MemoryError box, where ReadAs above
    // throws.
    const Bytes collision = HandMadeFile("tresh___", 0)(0, 1, 1, Mat4(0)).Finish()->ToBytes();
    EXPECT_EQ(HairSimCollisionAsset::createFrom(collision), nullptr);
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));

    // The file's own record has nothing after it, so it may be skipped.
    EXPECT_TRUE(HandMadeFile("tresh___", 0)(1).ReadAs<HairSimCollisionAsset>()->m_part_assets.empty());
}

TEST_F(HairRecordsTest, CollisionFileIsReadFieldByField) {
    HandMadeFile file("tresh___", 0);
    file(0, 1, 0, 32, 0.5f, 77, Vec3(-2), Vec3(2), 1, Vec3(1), 1, Vec3(0, 1, 0), 3, 0, 0, 0, 0, 1, Mat4(4), 1, 78);
    const auto asset = HairSimCollisionAsset::createFrom(file.Finish()->ToBytes());
    const HairSimPartCollisionAsset& part = asset->m_part_assets.at(0);
    EXPECT_EQ(part.m_num_cells_in_x_axis, 32);
    EXPECT_EQ(part.m_bounds_max, Vec3(2));
    EXPECT_THAT(part.m_normals, ElementsAre(Vec3(0, 1, 0)));
    EXPECT_THAT(part.m_useful_bone_index_to_name_hash_mapping, ElementsAre(78));
    test::ExpectSurvivesDamage(*asset);
}

TEST_F(HairRecordsTest, SpringFilesAreReadFieldByField) {
    package.Write("resources/Face/colliders.bytes",
                  test::Text(HandMadeFile("spcd____", 0)(1, 55, 0.1f, 0.2f, 0.3f, 2, Vec3(1, 2, 3)).Finish()));
    // The resource is named without the resources folder and the .bytes ending of the file written
    // above.
    const auto colliders = SpringCollidersData::LoadFromResource("Face/colliders");
    EXPECT_EQ(colliders->bones.at(0).damp, 0.3f);
    EXPECT_EQ(colliders->bones.at(0).center, Vec3(1, 2, 3));
    EXPECT_THROW(SpringCollidersData::LoadFromResource("Face/absent"), engine::FileNotFoundError);

    HandMadeFile file("sbmgr___", 0);
    file(1, 9, 56, 0.01f, 1, 55, true, 1.0f, 2.0f, 3.0f);
    // The 7 is the manager's own gravityForce, kept apart from the bone's 3 above. The 2 near the
    // end counts the radius curves: false gives an empty optional, and true a curve that equals a
    // default one.
    file(4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0, 1, 9.0f, 0, 1, 10, 0, 0, 0, 0, 1, 11.0f, 2, false, true, 8, 8, 0);
    const auto settings = file.ReadAs<SpringManagerData>();
    EXPECT_THAT(settings->bones.at(0).colliders, ElementsAre(55));
    EXPECT_EQ(settings->bones.at(0).gravityForce, 3);
    EXPECT_EQ(settings->gravityForce, 7);
    EXPECT_THAT(settings->localShapeIterateCounts, ElementsAre(10));
    EXPECT_THAT(settings->backLeftRightSwaySpeedLimits, ElementsAre(11.0f));
    EXPECT_THAT(settings->boneRadiusCurves, ElementsAre(std::nullopt, engine::AnimationCurve()));

    // The eight numbers are read as separate durations in pairs of minimum and maximum, so 4 and 5
    // are the return to calm and 8 and 9 the interrupt.
    const auto wind = HandMadeFile("sbwind__", 0)(1.0f, Vec4(2, 3, 4, 5), Vec4(6, 7, 8, 9)).ReadAs<RandomWindBase>();
    EXPECT_EQ(wind->maxReturnCalmDuration, 5);
    EXPECT_EQ(wind->minInterruptDuration, 8);
    // This type is read under the tag of the spring manager's file, and the 1 in the body does not
    // reach windForce.
    EXPECT_EQ(HandMadeFile("sbmgr___", 0)(1).ReadAs<RandomWindConfig_Deprecated>()->windForce, 0);

    test::ExpectSurvivesDamage(*colliders);
    test::ExpectSurvivesDamage(*settings);
    test::ExpectSurvivesDamage(*wind);
}

TEST_F(HairRecordsTest, PartSurvivesDamage) {
    test::ExpectSurvivesDamage(*ReadFromFileBytes<PartFile>(MakePartFile(2)));
}

} // namespace
