/*
 * Checks make-up entities from file bytes to runtime data: reading by sub-category, upgrading the
 * old body format, borrowing a decal from a template, and the triangle table for face regions.
 * MakeUpFile builds the same body under any tag, so a test can vary just the kind or the body
 * format. The tag in the file has to agree with the kind that reads it.
 */
#include "core/AsyncResultBox.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "io/ASerialization.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"

namespace {

using AAsyncRequest::AsyncResultBox;
using AModules::AvatarFaceDecal::DecalRegionType;
using test::HandMadeFile;
using testing::ElementsAre;
using MakeUpTest = test::EngineTest;

/// One colour, and a decal of an empty place and a layer over the mouth.
Ref<AIO::DataChunk> MakeUpFile(std::string_view tag, int bodyFormat = 1) {
    HandMadeFile file(tag, 0);
    // The colour's lowest byte is its first component, so 0x04030201 comes back as Color32(1, 2,
    // 3, 4). The final true announces the decal that follows.
    file(bodyFormat, "", 1, 0x04030201, true);
    file.writer.BeginFile("facdecal", 0);
    // Two places: -1 leaves the first empty, so Item(0) is null and the layer is found at Item(1).
    // Places keep their index and are not closed up.
    file(2, -1, 0, 0, 8, 0.25f);
    file.writer.WriteEmbedObject(MakeRef<ADE::MaterialDataEntity>());
    file.writer.EndFile();
    // Body format 0 has one more block after the decal. It must be read past, and is not written
    // back.
    if (bodyFormat == 0)
        file(1, "spare", 2, 0, 0);
    return file.Finish();
}

ResultBoxPtr NewBox() {
    return std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
}

TEST_F(MakeUpTest, EveryKindIsReadByItsSubCategoryAndBuildsDownToItsMaterials) {
    const std::pair<std::uint32_t, const char*> kinds[] = {{20, "facelip_"},  {40, "facfouda"},  {50, "eyeshdw_"},
                                                           {60, "eyeliner"},  {80, "faccheek"},  {90, "facbrght"},
                                                           {100, "facedark"}, {110, "eyebrow_"}, {120, "wface___"}};
    for (const auto& [subCategory, tag] : kinds) {
        SCOPED_TRACE(tag);
        const auto entity = AvatarDefHelper::ReadFaceDecalContainerDataEntity(subCategory, MakeUpFile(tag));
        const RuntimeRef data(AvatarDefHelper::CreateDataInstance(entity).As<AvatarFaceDecalContainerData>());
        // The material's state is checked straight after this call, so the build has to finish
        // without further frames.
        data->AsyncBuildRuntimeData(NewBox());

        EXPECT_FALSE(data->decalData()->Item(0));
        const AvatarFaceDecalLayerData& layer = *data->decalData()->Item(1);
        EXPECT_EQ(layer.decalLayerData()->decalRegionType(), DecalRegionType::Mouth);
        EXPECT_EQ(layer.materialData()->state(), AvatarAccessoryDataBase::State::FullyReady);
        EXPECT_THAT(data->skuColorValue(), ElementsAre(Color32(1, 2, 3, 4)));
    }
    // Sub-category 70 has no reader here, and the eyelash entity has no runtime instance: the
    // first throws, the second gives null.
    EXPECT_THROW(AvatarDefHelper::ReadFaceDecalContainerDataEntity(70, MakeUpFile("eyelash_")),
                 engine::NullReferenceError);
    EXPECT_FALSE(AvatarDefHelper::CreateDataInstance(MakeRef<ADE::AvatarEyelashDataEntity>()));
}

TEST_F(MakeUpTest, OldBodyIsWrittenBackWithoutItsColourSets) {
    const auto lip = ABase::Utility::ReadFromFileBytes<ADE::AvatarLipDataEntity>(MakeUpFile("facelip_", 0));
    // Format 0 goes in and format 1 comes out, byte for byte equal to a file made in the new
    // format.
    EXPECT_EQ(ABase::Utility::WriteToDataChunk(*lip)->ToBytes(), MakeUpFile("facelip_")->ToBytes());
    test::ExpectSurvivesDamage(*lip);
    test::ExpectSurvivesDamage(*lip->decalData());
}

TEST_F(MakeUpTest, TemplateLendsItsDecalAndMustBeOfTheSameKind) {
    const std::pair<Ref<AIO::DataChunk>, bool> cases[] = {
        {MakeUpFile("faccheek"), true}, {MakeUpFile("facelip_"), false}, {nullptr, false}};
    for (const auto& [file, usable] : cases) {
        // This file names the template "base" and ends after a colour count of zero, with no decal
        // of its own, which is why a dependency is needed.
        const auto cheek = HandMadeFile("faccheek", 0)(1, "base", 0).ReadAs<ADE::AvatarCheekDataEntity>();
        EXPECT_TRUE(cheek->NeedLoadDependency());

        const ResultBoxPtr box = NewBox();
        cheek->ReadTemplate(box, file);
        EXPECT_EQ(box->hasError(), !usable);
        EXPECT_EQ(bool(MakeRef<AvatarCheekData>(cheek)->decalData()), usable);
        // Any file settles the dependency, even one of the wrong kind that only sets the error. A
        // null file leaves it open.
        EXPECT_EQ(cheek->NeedLoadDependency(), !file);
    }
}

TEST_F(MakeUpTest, TriangleTableComesBackFromItsFile) {
    using Table = ADE::AvatarFaceDecalMeshTrianglesDataEntity;
    const auto table = MakeRef<Table>();
    const std::vector<std::int32_t> eyelid{0, 2, 3};
    // The last argument bounds the indices: 3 is valid among 4 vertices, but with a bound of 3 the
    // same list is refused and the region stays empty.
    table->SetTriangles(DecalRegionType::Eyelid, eyelid, 4);
    table->SetRegion(DecalRegionType::Eyeliner, {1, 2, 3, 4});
    EXPECT_THROW(table->SetTriangles(DecalRegionType::Mouth, eyelid, 3), engine::ArgumentError);

    const auto loaded = AIO::ASerialization::LoadFromDataChunk<Table>(AIO::ASerialization::SaveToDataChunk(table));
    EXPECT_EQ(loaded->Item(DecalRegionType::Eyelid), eyelid);
    EXPECT_TRUE(loaded->Item(DecalRegionType::Mouth).empty());
    EXPECT_EQ(loaded->regions().at(10), Vec4(1, 2, 3, 4));
}

} // namespace
