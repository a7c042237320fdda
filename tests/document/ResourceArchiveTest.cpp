/*
 * Registers archives built in memory and checks how standard avatar data are found in them, cached
 * and dropped, and how the beauty editor starts from its archive. The fixture's writer collects
 * entries for the whole test, and `Add` registers a snapshot of them under a name, so a later
 * `Add` also holds the earlier entries. Archives and loaded data are held outside the fixture, and
 * the `Shutdown` calls within the tests reset them.
 */
#include "document/StandardAvatarData.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "io/DataChunk.h"
#include "io/ResourceArchiveWriter.h"
#include "shaping/BeautyEditor.h"
#include "tests/support/EngineTest.h"

using namespace AModules::AResourceManager;
using enum StandardAvatarDataType;
using testing::ElementsAre;

namespace {

template <class Entity>
Bytes FileOfEmpty() {
    return MakeRef<AIO::DataChunk>(AIO_Serialization_SaveToDataChunk(MakeRef<Entity>()->nativeHandle(), 0, 0, true))
        ->ToBytes();
}

class ResourceArchiveTest : public test::EngineTest {
protected:
    /// The stream is gone when this returns.
    void Add(const std::string& name, bool autoRemove = false) const {
        AddResourceArchive(name, *MakeRef<AIO::Stream>(writer.ToBytes(), AIO::ReadWriteMode::Read), autoRemove);
    }

    AModules::ResourceArchiveWriter writer;
};

} // namespace

TEST_F(ResourceArchiveTest, StandardDataAreLoadedOnceAndKeptUntilEverythingIsCleared) {
    writer.AddStandardData(HeadMesh, 0, FileOfEmpty<ADE::MeshDataEntity>());
    writer.AddStandardData(Skeleton, 100, FileOfEmpty<ADE::SkeletonDataEntity>());
    writer.AddStandardData(FaceDecalMeshTrianglesData, 0, FileOfEmpty<ADE::AvatarFaceDecalMeshTrianglesDataEntity>());
    writer.AddVertMatchData(HeadVertMatchData, 1, 2, FileOfEmpty<ADE::MeshVertMatchDataEntity>());
    Add("sa");
    // The head mesh is stored under 0 and asked for with 100, so 0 serves as the fallback. It does
    // not work the other way: the skeleton stored under 100 is not found for 0 below.
    const auto loadAll = [] {
        return std::tuple(LoadStandardAvatarMeshData(HeadMesh, 100), LoadStandardAvatarSkeletonData(Skeleton, 100),
                          LoadFaceDecalMeshTrianglesData(),
                          LoadStandardAvatarMeshVertMatchData(HeadVertMatchData, 1, 2));
    };
    const auto first = loadAll();
    EXPECT_TRUE(std::get<0>(first)->forceCached && std::get<3>(first));
    // The two numbers are ordered: the entry for 1 and 2 does not serve 2 and 1. This loader
    // returns nothing for a missing entry where the skeleton's throws.
    EXPECT_FALSE(LoadStandardAvatarMeshVertMatchData(HeadVertMatchData, 2, 1));
    EXPECT_THAT([] { LoadStandardAvatarSkeletonData(Skeleton, 0); },
                testing::ThrowsMessage<engine::Error>("NetResourceNotFound"));

    // With false the archives go but the loaded data stay, and the same objects are handed out
    // again. With true these go too, and with no archive left the loading throws.
    Shutdown(false);
    EXPECT_FALSE(IsResourceArchiveAdded("sa"));
    EXPECT_TRUE(loadAll() == first);
    Shutdown(true);
    EXPECT_THROW(loadAll(), engine::Error);
}

TEST_F(ResourceArchiveTest, OnlyAnAutoRemovedArchiveReplacesOneOfItsName) {
    Add("sa");
    writer.AddStandardData(EyeMesh, 0, FileOfEmpty<ADE::MeshDataEntity>());
    // Stores a skeleton where a mesh is expected, so that loading it fails on its type although
    // the entry exists.
    writer.AddStandardData(NailMesh, 0, FileOfEmpty<ADE::SkeletonDataEntity>());
    Add("sa");
    // The second archive had the eye mesh, so its absence shows that the name kept its first
    // archive. Adding it with automatic removal replaces that one.
    EXPECT_THROW(LoadStandardAvatarMeshData(EyeMesh, 0), engine::Error);
    Add("sa", true);
    EXPECT_TRUE(LoadStandardAvatarMeshData(EyeMesh, 0));
    EXPECT_THROW(LoadStandardAvatarMeshData(NailMesh, 0), engine::Error);
}

TEST_F(ResourceArchiveTest, TheBeautyEditorStartsOnceAndNeedsItsArchive) {
    namespace Editor = AModules::BeautyEditor;
    std::vector<bool> reports;
    const auto initialize = [&] { Editor::AsyncInitialize([&](bool ready) { reports.push_back(ready); }); };
    EXPECT_THROW(initialize(), engine::InvalidProgramError);
    // A start that failed still has to be shut down before the next try; without that, a further
    // call throws, as seen below.
    Editor::Shutdown();

    Add("be");
    initialize();
    // The start runs on over later frames, so taking the archive away now makes it fail there,
    // with a box instead of an exception to the caller.
    RemoveResourceArchive("be");
    ASSERT_TRUE(FramesUntil([&] { return !host.BoxContents().empty(); }));
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
    EXPECT_THROW(initialize(), engine::InvalidOperationError);
    Editor::Shutdown();

    Add("be");
    initialize();
    ASSERT_TRUE(FramesUntil([&] { return !reports.empty(); }));
    // Once the editor is ready, another call reports at once: no frame passes before the two
    // reports are checked.
    initialize();
    EXPECT_THAT(reports, ElementsAre(true, true));
}
