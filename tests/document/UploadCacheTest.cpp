#include "content/assets/AssetManager.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "io/ADataChunkAsyncSaver.h"
#include "tests/document/DocumentTest.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

Ref<AIO::DataChunk> Chunk(std::string_view text) {
    return MakeRef<AIO::DataChunk>(Bytes(text.begin(), text.end()));
}

class UploadCache : public test::DocumentTest {
protected:
    ~UploadCache() override { changes.Reset(); }

    /// Each file under the role's folder, as its path there and its bytes.
    static std::vector<std::pair<std::string, std::string>> Cached() {
        std::vector<std::pair<std::string, std::string>> files;
        const fs::path roles = AssetManager::persistDir() + "roles";
        if (!fs::exists(roles))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(roles)) {
            if (entry.is_regular_file())
                files.emplace_back(fs::relative(entry.path(), roles).string(), test::ReadFile(entry.path()));
        }
        return files;
    }

    void Save(AIO::ADataChunkAsyncSaver& saver) {
        bool saved = false;
        saver.AsyncSave([&] { saved = true; });
        ASSERT_TRUE(FramesUntil([&] { return saved; }));
    }

    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();
};

TEST_F(UploadCache, CollectingQueuesTheFieldsWithBytesUnderTheGivenIdsAndEmptiesTheSet) {
    AIO::ADataChunkAsyncSaver saver;
    changes.CollectDirtyFilesToCache(saver, "role", "sent");
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles"));

    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    changes.AddTexture(Index::HeadImage);
    changes.Add(AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::CachedHead), Chunk("head"));
    changes.CollectDirtyFilesToCache(saver, "role", "sent");
    AvatarDataDirtyMember::AddDirtyFileToCache(saver, AvatarData::ClothesSuitFieldTrait(), Chunk("suit"), "role",
                                               "sent");
    EXPECT_FALSE(changes.hasDirtyMembers());
    Save(saver);
    EXPECT_THAT(Cached(), UnorderedElementsAre(std::pair("role/sent/primaryData.obj", "primary"),
                                               std::pair("role/sent/cachedHeadMeshData.obj", "head"),
                                               std::pair("role/sent/clothesSuit.obj", "suit")));
}

TEST_F(UploadCache, IdsThatCannotNameAFolderWriteNothing) {
    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    AIO::ADataChunkAsyncSaver saver;
    for (const char* id : {"", "..", "a/b"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(changes.CollectDirtyFilesToCache(saver, "role", id), engine::ArgumentError);
        EXPECT_THROW(AvatarDataDirtyMember::AddDirtyFileToCache(saver, AvatarData::ClothesSuitFieldTrait(),
                                                                Chunk("suit"), "role", id),
                     engine::ArgumentError);
        AvatarData::SaveDirtyFieldsToLocalCache("role", id, {{&AvatarData::PrimaryDataFieldTrait(), Chunk("new")}});
    }
    EXPECT_TRUE(changes.hasDirtyMembers());
    Save(saver);
    EXPECT_THAT(Cached(), testing::IsEmpty());
}

TEST_F(UploadCache, ACreatedAvatarsFieldsAreWrittenAtOnceLeavingOutEmptyOnes) {
    AvatarData::SaveDirtyFieldsToLocalCache(
        "role", "created",
        {{&AvatarData::PrimaryDataFieldTrait(), Chunk("primary")},
         {&AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Head), Chunk("")},
         {&AvatarData::DetectedFaceShapeFieldTrait(), nullptr}});
    EXPECT_THAT(Cached(), UnorderedElementsAre(std::pair("role/created/primaryData.obj", "primary")));
}

} // namespace
