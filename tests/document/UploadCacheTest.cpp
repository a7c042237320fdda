/*
 * Checks the way from an avatar's changed fields to their files: a test puts chunks into the set
 * returned by AvatarData::dirtyMembers(), has a saver or a direct call write them below roles/,
 * and compares the resulting paths and bytes. Collecting only hands chunks to the saver; the files
 * are expected after AsyncSave has reported back, which takes frames. The last test covers the
 * filling of textures that were added to the set without bytes.
 */
#include "content/assets/AssetManager.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/ADataChunkAsyncSaver.h"
#include "tests/document/DocumentTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using AAsyncRequest::AsyncResultBox;
using Field = AvatarServerFieldID;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

Ref<AIO::DataChunk> Chunk(std::string_view text) {
    return MakeRef<AIO::DataChunk>(Bytes(text.begin(), text.end()));
}

std::string Text(const AIO::DataChunk& chunk) {
    const Bytes bytes = chunk.ToBytes();
    return {bytes.begin(), bytes.end()};
}

class UploadCache : public test::DocumentTest {
protected:
    // The set belongs to AvatarData and not to the fixture, so what a test leaves in it has to be
    // cleared here or the next test could find it.
    ~UploadCache() override { changes.Reset(); }

    /// Each file under the role's folder, as its path there and its bytes.
    static std::vector<std::pair<std::string, std::string>> Cached() {
        std::vector<std::pair<std::string, std::string>> files;
        // The name is appended as plain text, so persistDir() must end in a separator for the
        // folder to lie inside it.
        const fs::path roles = AssetManager::persistDir() + "roles";
        // A recursive iterator throws on a missing folder, while a test in which nothing was
        // written needs an empty list.
        if (!fs::exists(roles))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(roles)) {
            if (entry.is_regular_file())
                files.emplace_back(fs::relative(entry.path(), roles).string(), test::ReadFile(entry.path()));
        }
        return files;
    }

    // ASSERT_TRUE ends only this helper when the saver doesn't report in time; the calling test
    // goes on to its own checks.
    void Save(AIO::ADataChunkAsyncSaver& saver) {
        bool saved = false;
        saver.AsyncSave([&] { saved = true; });
        ASSERT_TRUE(FramesUntil([&] { return saved; }));
    }

    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();
};

TEST_F(UploadCache, CollectingQueuesTheFieldsWithBytesUnderTheGivenIdsAndEmptiesTheSet) {
    AIO::ADataChunkAsyncSaver saver;
    // Collecting from an empty set is allowed and must not even create the folder.
    changes.CollectDirtyFilesToCache(saver, "role", "sent");
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles"));

    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    // This texture has no bytes yet, so it appears in none of the files below, although collecting
    // removes it from the set too.
    changes.AddTexture(Index::HeadImage);
    changes.Add(AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::CachedHead), Chunk("head"));
    changes.CollectDirtyFilesToCache(saver, "role", "sent");
    // The static call puts a chunk into the same saver without going through the set, so one save
    // writes all three files.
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
    // Below roles/role these would name the role's own folder, its parent and a folder one level
    // too deep.
    for (const char* id : {"", "..", "a/b"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(changes.CollectDirtyFilesToCache(saver, "role", id), engine::ArgumentError);
        EXPECT_THROW(AvatarDataDirtyMember::AddDirtyFileToCache(saver, AvatarData::ClothesSuitFieldTrait(),
                                                                Chunk("suit"), "role", id),
                     engine::ArgumentError);
        // Unlike the two calls above, this one must ignore such an id without throwing, as an
        // exception here would fail the test.
        AvatarData::SaveDirtyFieldsToLocalCache("role", id, {{&AvatarData::PrimaryDataFieldTrait(), Chunk("new")}});
    }
    // A refused id leaves the set as it was, so the changes can still be collected under another
    // one.
    EXPECT_TRUE(changes.hasDirtyMembers());
    Save(saver);
    EXPECT_THAT(Cached(), testing::IsEmpty());
}

TEST_F(UploadCache, ACreatedAvatarsFieldsAreWrittenAtOnceLeavingOutEmptyOnes) {
    // No saver and no frames are involved, so the file has to exist when the call returns. An
    // empty chunk and a null one both leave no file.
    AvatarData::SaveDirtyFieldsToLocalCache(
        "role", "created",
        {{&AvatarData::PrimaryDataFieldTrait(), Chunk("primary")},
         {&AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Head), Chunk("")},
         {&AvatarData::DetectedFaceShapeFieldTrait(), nullptr}});
    EXPECT_THAT(Cached(), UnorderedElementsAre(std::pair("role/created/primaryData.obj", "primary")));
}

TEST_F(UploadCache, FillingGivesTheBodyTheSuitsSkinMaskAndCallsBackOnceEveryTextureHasAnswered) {
    const ResultBoxPtr box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    int calls = 0;
    // With nothing to fill, the callback runs before the call returns: calls is 1 without a single
    // frame.
    changes.AsyncFillTextureBytes(box, *document, [&] { ++calls; });
    EXPECT_EQ(calls, 1);

    const auto suit = MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>());
    suit->dataEntity()->setBodySkinMaskTextureBytes(Chunk("mask"));
    document->setClothesSuitInstance(suit);
    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    changes.AddTexture(Index::HeadCurrentTex);
    changes.AddTexture(Index::BodyCurrentTex);
    changes.setIsUploading(true);
    changes.AsyncFillTextureBytes(box, *document, [&] { ++calls; });
    ASSERT_TRUE(FramesUntil([&] { return calls == 2; }));
    // A second callback that came late would show up within these frames.
    Frames(3);
    EXPECT_EQ(calls, 2);
    changes.setIsUploading(false);

    // The head texture is encoded as a framed texture file for its own cache path; the others keep theirs.
    std::vector<std::tuple<Field, std::string, std::string>> filled;
    // Four characters are enough to tell the sources apart: "primary" becomes "prim", and the body
    // texture holds the suit's "mask". ElementsAre also fixes the order of the visit.
    changes.Foreach([&](const AvatarDataDirtyMember::DirtyMemberInfo& info) {
        filled.emplace_back(info.fieldTrait->fieldId(), Text(*info.dataChunk).substr(0, 4),
                            fs::path(info.localCacheFilePath).filename().string());
    });
    EXPECT_THAT(filled, ElementsAre(std::tuple(Field::PrimaryData, "prim", ""),
                                    std::tuple(Field::HeadTexCurrent, "TSLF", "headTexCurrent.jpg"),
                                    std::tuple(Field::BodyTexCurrent, "mask", "")));
}

} // namespace
