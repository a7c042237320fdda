#include "content/assets/AssetManager.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/DataChunk.h"
#include "io/Stream.h"
#include "io/Utility.h"
#include "net/operations/AvatarDataBridge.h"
#include "net/operations/NetRequireCreateAvatar.h"
#include "net/operations/NetRequireDeleteAvatar.h"
#include "net/operations/NetRequireUpdateAvatar.h"
#include "tests/net/NetTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <gmock/gmock.h>

namespace {

namespace qn = com::corvantad::qn;
namespace fs = std::filesystem;
using Index = AvatarData::TextureIndex;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string AllOf(AIO::Stream& stream) {
    std::string bytes(stream.Length(), '\0');
    stream.Read({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

qn::AvatarData Record(int key) {
    return qn::AvatarData::CreateBuilder()
        .AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(key).SetValue(1).Build())
        .Build();
}

std::string Encoded(const wire::MessageBase& message) {
    const auto bytes = message.ToByteArray();
    return {bytes.begin(), bytes.end()};
}

Ref<AIO::DataChunk> Chunk(std::string_view text) {
    return MakeRef<AIO::DataChunk>(BytesOf(text));
}

/// The bytes pairs of a record, as keys and texts.
std::vector<std::pair<int, std::string>> BytesPairs(const qn::AvatarData& record) {
    std::vector<std::pair<int, std::string>> pairs;
    for (int i = 0; i < record.BPairCount(); ++i) {
        const auto value = record.GetBPair(i).Value();
        pairs.emplace_back(record.GetBPair(i).Key(), std::string(value.begin(), value.end()));
    }
    return pairs;
}

class AvatarRequests : public test::NetTest {
protected:
    AvatarRequests() { AssetManager::Initialize(); }
    ~AvatarRequests() override {
        changes.Reset();
        changes.setIsUploading(false);
    }

    Ref<NetRequireUpdateAvatar> Update(const std::string& avatarId) {
        auto request = MakeRef<NetRequireUpdateAvatar>();
        request->roleId = "demo";
        request->avatarId = avatarId;
        return request;
    }

    /// The finished files in an avatar's field cache, by name. A file still being written lies under a
    /// temporary name until it is whole, and is left out.
    static std::map<std::string, std::string> Cached(const std::string& avatarId) {
        std::map<std::string, std::string> files;
        const fs::path folder = AssetManager::persistDir() + "roles/demo/" + avatarId;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() != ".tmp")
                    files[entry.path().filename().string()] = test::ReadFile(entry.path());
            }
        }
        return files;
    }

    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();

    bool Exchange(const Ref<NetMessage>& request) {
        std::optional<bool> result;
        request->Send([&](bool success) { result = success; });
        EXPECT_TRUE(FramesUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    Ref<NetRequireDeleteAvatar> Delete(const std::string& avatarId) {
        auto request = MakeRef<NetRequireDeleteAvatar>();
        request->roleId = "demo";
        request->avatarId = avatarId;
        return request;
    }

    /// Sends a create that the server answers by naming `avatarId`, or with `errorCode`; returns its body.
    qn::RequireCreateAvatar Create(const Ref<NetRequireCreateAvatar>& request, const std::string& avatarId,
                                   int errorCode = 0) {
        server.Fail(test::TestServer::CreateAnswer(avatarId, errorCode));
        EXPECT_EQ(Exchange(request), errorCode == 0);
        const server::Request sent = server.Requests().back();
        EXPECT_EQ(sent.path + "#" + sent.Header("x-message-id"), "/avatar/main#20000");
        return qn::RequireCreateAvatar::ParsePartialFrom(BytesOf(sent.body));
    }

    bool Holds(const std::string& avatarId) const {
        return std::filesystem::exists(server.folder.path() / "avatars" / (avatarId + ".pb"));
    }
};

// In the bodies, an octal escape is a tag or a length.
TEST_F(AvatarRequests, BagSendsNoChunkAndAnEmptyChunkAsKeysWithoutBytesAndLeavesOutAnEmptyToken) {
    const auto bag = MakeRef<AModules::AvatarDataBridge>();
    bag->AddBinary(0, MakeRef<AIO::DataChunk>(BytesOf("p")));
    bag->AddBinary(3, nullptr);
    bag->AddBinary(5, MakeRef<AIO::DataChunk>(Bytes{}));
    bag->AddString(13, "");
    bag->AddInt(14, 300);

    const auto body = AModules::PBMessageHelper::UpdateAvatar("r", "a", *bag, "");
    EXPECT_TRUE(body->isReadMode());
    EXPECT_EQ(AllOf(*body), std::string("\12\1r\22\1a\32\34"
                                        "\12\5\10\0\22\1p"
                                        "\12\2\10\3"
                                        "\12\2\10\5"
                                        "\22\4\10\15\22\0"
                                        "\32\5\10\16\20\254\2",
                                        36));
}

TEST_F(AvatarRequests, DeleteRemovesTheAvatarAndNamesTheFirstOneLeft) {
    for (const char* id : {"b", "c", "a"})
        server.Store(fmt::format("avatars/{}.pb", id), Record(0));

    const auto first = Delete("b");
    first->deleteAvatarSeverCallBackUrl = "http://host/done";
    first->extParam = "x";
    ASSERT_TRUE(Exchange(first));
    EXPECT_FALSE(Holds("b"));
    EXPECT_EQ(first->resp->RoleId(), "demo");
    EXPECT_EQ(first->resp->AvatarId(), "a");
    EXPECT_EQ(first->resp->NewAvatarId(), "a");
    const server::Request sent = server.Requests().back();
    EXPECT_EQ(sent.path + "#" + sent.Header("x-message-id"), "/avatar/main#20003");
    const auto body = qn::RequireDeleteAvatar::ParseFrom(BytesOf(sent.body));
    EXPECT_EQ(body.RoleId(), "demo");
    EXPECT_EQ(body.AvatarId(), "b");
    EXPECT_EQ(body.DeleteAvatarSeverCallBackUrl(), "http://host/done");
    EXPECT_EQ(body.ExtParam(), "x");

    ASSERT_TRUE(Exchange(Delete("a")));
    const auto last = Delete("c");
    ASSERT_TRUE(Exchange(last));
    EXPECT_EQ(last->resp->AvatarId(), "");
    EXPECT_EQ(last->resp->NewAvatarId(), "");
}

TEST_F(AvatarRequests, DeleteOfAnAvatarTheServerDoesNotHoldFailsWithoutAnAnswer) {
    server.Store("avatars/kept.pb", Record(0));
    const auto request = Delete("gone");
    EXPECT_FALSE(Exchange(request));
    EXPECT_FALSE(request->resp);
    EXPECT_TRUE(Holds("kept"));
}

TEST_F(AvatarRequests, AcceptedUpdateIsStoredAndCachedAsSentEvenWhenTheSetEmptiesMeanwhile) {
    server.Store("avatars/one.pb",
                 qn::AvatarData::CreateBuilder()
                     .AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(0).SetValue(BytesOf("old")).Build())
                     .AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(3).SetValue(BytesOf("mesh")).Build())
                     .Build());
    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    changes.Add(AvatarData::TextureFieldTraits(Index::HeadCurrentTex), Chunk("plain texture"));
    changes.Add(AvatarData::TextureFieldTraits(Index::HeadImage), Chunk("portrait"));
    changes.Add(AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::CachedHead), Chunk("edited head"));
    changes.AddTexture(Index::BodyCurrentTex);
    changes.setIsUploading(true);

    const auto request = Update("one");
    request->otherAvatarToken = "granted";
    server.Fail(server::Fault::Stall());
    std::optional<bool> result;
    request->Send([&](bool success) { result = success; });
    ASSERT_TRUE(WaitForRequests(1));
    // The main avatar goes while the upload runs.
    changes.Reset();
    server.ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ(request->resp->AvatarId(), "one");

    const auto sent = qn::RequireUpdateAvatar::ParsePartialFrom(BytesOf(server.Requests()[0].body));
    EXPECT_EQ(sent.OtherAvatarToken(), "granted");
    EXPECT_THAT(BytesPairs(sent.AvatarData()),
                ElementsAre(Pair(0, "primary"), Pair(4, "portrait"), Pair(206, "edited head")));
    EXPECT_THAT(BytesPairs(qn::AvatarData::ParseFrom(BytesOf(test::ReadFile(server.folder.path() / "avatars/one.pb")))),
                ElementsAre(Pair(0, "primary"), Pair(3, "mesh"), Pair(4, "portrait"), Pair(206, "edited head")));
    ASSERT_TRUE(FramesUntil([&] { return Cached("one").size() == 4; }));
    EXPECT_THAT(Cached("one"),
                ElementsAre(Pair("cachedHeadMeshData.obj", "edited head"), Pair("headImage.jpg", "portrait"),
                            Pair("headTexCurrent.jpg", "plain texture"), Pair("primaryData.obj", "primary")));
    EXPECT_FALSE(changes.hasDirtyMembers());
}

TEST_F(AvatarRequests, RefusedUpdateKeepsEveryChangeAndCachesNothing) {
    changes.Add(AvatarData::PrimaryDataFieldTrait(), Chunk("primary"));
    const auto request = Update("unknown");
    EXPECT_FALSE(Exchange(request));
    EXPECT_FALSE(request->resp);
    EXPECT_TRUE(changes.hasDirtyMembers());
    Settle();
    EXPECT_TRUE(Cached("unknown").empty());
}

TEST_F(AvatarRequests, AcceptedUpdateKeepsTheMarkOfASlotThatChangedAgainAndCachesTheSuitItHeld) {
    server.Store("avatars/one.pb", Record(0));
    auto suit = MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>());
    const Ref<ADE::AvatarClothesSuitInstanceDataEntity> stored = suit->dataEntity();
    const AvatarClothesSuitSlotTrait& hairSlot = *AvatarClothesSuitSlotTraits::GetTraitByCategory(
        AvatarModelCategory::Ornament, AvatarModelSubCategory_Ornament::Hair);
    const AvatarClothesSuitSlotTrait& braSlot = *AvatarClothesSuitSlotTraits::GetTraitByCategory(
        AvatarModelCategory::SortedCloth, AvatarModelSubCategory_SortedCloth::Bra);
    const auto putOn = [&](const AvatarClothesSuitSlotTrait& slot, const char* id, int stamp, const char* sku) {
        return suit->RecreateClothesItem(static_cast<std::uint32_t>(slot.category), slot.subCategory, id, stamp,
                                         Chunk(sku));
    };
    const auto hair = putOn(hairSlot, "hair", 5, "hair sku");
    hair->setExtraDocDataChunk(Chunk("colour"));
    hair->setExtraFileData(Chunk("fit"));
    putOn(braSlot, "bra", 2, "bra sku")->setExtraFileData(Chunk("mask"));

    const auto request = Update("one");
    request->setClothesSuitInstance(suit);
    suit = nullptr;
    server.Fail(server::Fault::Stall());
    std::optional<bool> result;
    request->Send([&](bool success) { result = success; });
    ASSERT_TRUE(WaitForRequests(1));
    hairSlot.SetEntitySlotDirty(*stored, true);
    server.ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);

    // In the order of the slot table, cloth layers first; a cloth layer's extra file stays out.
    const auto body = qn::RequireUpdateAvatar::ParsePartialFrom(BytesOf(server.Requests()[0].body));
    EXPECT_FALSE(body.HasOtherAvatarToken());
    const qn::AvatarData sent = body.AvatarData();
    EXPECT_THAT(BytesPairs(sent), ElementsAre(Pair(35, "bra sku"), Pair(36, ""), Pair(37, ""), Pair(15, "hair sku"),
                                              Pair(16, "colour"), Pair(17, "fit")));
    ASSERT_EQ(sent.SPairCount(), 2);
    EXPECT_EQ(sent.GetSPair(0).Key(), 33);
    EXPECT_EQ(sent.GetSPair(0).Value(), "bra");
    EXPECT_EQ(sent.GetSPair(1).Value(), "hair");
    ASSERT_EQ(sent.IPairCount(), 2);
    EXPECT_EQ(sent.GetIPair(0).Value(), 2);
    EXPECT_EQ(sent.GetIPair(1).Key(), 14);
    EXPECT_EQ(sent.GetIPair(1).Value(), 5);

    EXPECT_TRUE(hairSlot.isEntitySlotDirty(*stored));
    EXPECT_FALSE(braSlot.isEntitySlotDirty(*stored));
    ASSERT_TRUE(FramesUntil([&] { return Cached("one").contains("clothesSuit.obj"); }));
    const auto cachedSuit = ABase::Utility::ReadFromFileBytes<ADE::AvatarClothesSuitInstanceDataEntity>(
        MakeRef<AIO::DataChunk>(BytesOf(Cached("one").at("clothesSuit.obj"))));
    EXPECT_EQ(braSlot.GetEntityItem(*cachedSuit)->id, "bra");
}

TEST_F(AvatarRequests, CreateSendsItsFourFieldsAndTheOriginalHeadTextureAndCachesEverythingUnderTheNewId) {
    auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = "demo";
    request->createAvatarSeverCallBackUrl = "http://host/made";
    request->extParam = "x";
    request->primaryData = Chunk("primary");
    request->eyelashMeshData = Chunk("lashes");
    const auto textures = std::make_shared<NetRequireCreateAvatar::TextureDatas>();
    (*textures)[static_cast<std::size_t>(Index::HeadImage)] = Chunk("portrait");
    (*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)] = Chunk("face");
    (*textures)[static_cast<std::size_t>(Index::HeadNormalTex)] = Chunk("normals");
    request->TakeoverTexutreDatas(textures);

    const qn::RequireCreateAvatar body = Create(request, "new-1");
    EXPECT_EQ(body.RoleId(), "demo");
    EXPECT_EQ(body.CreateAvatarSeverCallBackUrl(), "http://host/made");
    EXPECT_EQ(body.ExtParam(), "x");
    EXPECT_THAT(BytesPairs(body.AvatarData()),
                ElementsAre(Pair(0, "primary"), Pair(3, ""), Pair(158, "lashes"), Pair(205, ""), Pair(5, "face")));
    EXPECT_EQ(body.AvatarData().SPairCount(), 0);
    EXPECT_FALSE(request->primaryData);
    EXPECT_THAT(Cached("new-1"), ElementsAre(Pair("eyelashMeshData.obj", "lashes"), Pair("headImage.jpg", "portrait"),
                                             Pair("headNormalTex.png", "normals"), Pair("headTexOriginal.jpg", "face"),
                                             Pair("primaryData.obj", "primary")));
    EXPECT_TRUE(fs::is_directory(AssetManager::persistDir() + "roles/demo/tmp"));
}

TEST_F(AvatarRequests, CreateSendsEverySlotOfTheSuitWithItsExtraFileAndCachesTheSuit) {
    auto suit = MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>());
    const AvatarClothesSuitSlotTrait& braSlot = *AvatarClothesSuitSlotTraits::GetTraitByCategory(
        AvatarModelCategory::SortedCloth, AvatarModelSubCategory_SortedCloth::Bra);
    suit->RecreateClothesItem(static_cast<std::uint32_t>(braSlot.category), braSlot.subCategory, "bra", 2,
                              Chunk("bra sku"))
        ->setExtraFileData(Chunk("mask"));
    auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = "demo";
    request->clothesSuitInstance = suit;

    const qn::AvatarData sent = Create(request, "new-2").AvatarData();
    // 38 blocks: the three shoe slots share one, which is sent once.
    ASSERT_EQ(sent.SPairCount(), 38);
    ASSERT_EQ(sent.IPairCount(), 38);
    ASSERT_EQ(sent.BPairCount(), 4 + 38 * 3);
    const auto pairs = BytesPairs(sent);
    const auto block = std::ranges::find(pairs, std::pair<int, std::string>(35, "bra sku"));
    ASSERT_NE(block, pairs.end());
    EXPECT_THAT(block[2], Pair(37, "mask"));
    int filled = 0;
    for (int i = 0; i < sent.SPairCount(); ++i) {
        if (!sent.GetSPair(i).Value().empty()) {
            ++filled;
            EXPECT_EQ(sent.GetSPair(i).Key(), 33);
        }
    }
    EXPECT_EQ(filled, 1);
    const auto cachedSuit = ABase::Utility::ReadFromFileBytes<ADE::AvatarClothesSuitInstanceDataEntity>(
        MakeRef<AIO::DataChunk>(BytesOf(Cached("new-2").at("clothesSuit.obj"))));
    EXPECT_EQ(braSlot.GetEntityItem(*cachedSuit)->id, "bra");
}

TEST_F(AvatarRequests, CreateFailsAndCachesNothingWhenRefusedOrAnsweredWithAnIdThatCannotNameAFolder) {
    const struct {
        std::string avatarId;
        int errorCode;
    } answers[] = {{"new-3", 3}, {"../new-3", 0}, {"", 0}, {"a/new-3", 0}, {"..", 0}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.avatarId);
        auto request = MakeRef<NetRequireCreateAvatar>();
        request->roleId = "demo";
        request->primaryData = Chunk("primary");
        const auto textures = std::make_shared<NetRequireCreateAvatar::TextureDatas>();
        (*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)] = Chunk("face");
        (*textures)[static_cast<std::size_t>(Index::BodyCurrentTex)] = Chunk("body");
        request->TakeoverTexutreDatas(textures);
        server.Fail(server::Fault::Reply({.errorCode = answer.errorCode,
                                          .body = Encoded(qn::ResponseCreateAvatar::CreateBuilder()
                                                              .SetRoleId("demo")
                                                              .SetAvatarId(answer.avatarId)
                                                              .SetAvatarData(qn::AvatarData{})
                                                              .Build())}));
        EXPECT_FALSE(Exchange(request));
        EXPECT_FALSE(request->resp);
        EXPECT_FALSE(request->primaryData);
        // What the sender still holds of the array is empty, so its own clear has nothing left to release.
        for (const Ref<AIO::DataChunk>& slot : *textures)
            EXPECT_FALSE(slot);
    }
    const fs::path roles = AssetManager::persistDir() + "roles";
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(roles))
        written.push_back(fs::relative(entry.path(), roles).string());
    EXPECT_THAT(written, ElementsAre("demo", "demo/tmp"));
    EXPECT_TRUE(Logged("cannot be read"));
}

TEST_F(AvatarRequests, CreateBuiltAgainSendsTheSameBody) {
    auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = "demo";
    request->primaryData = Chunk("primary");
    const auto textures = std::make_shared<NetRequireCreateAvatar::TextureDatas>();
    (*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)] = Chunk("face");
    request->TakeoverTexutreDatas(textures);

    const std::string first = AllOf(*request->BuildMessage());
    const std::string second = AllOf(*request->BuildMessage());
    EXPECT_EQ(second, first);
    EXPECT_THAT(BytesPairs(qn::RequireCreateAvatar::ParsePartialFrom(BytesOf(second)).AvatarData()),
                ElementsAre(Pair(0, "primary"), Pair(3, ""), Pair(158, ""), Pair(205, ""), Pair(5, "face")));
}

TEST_F(AvatarRequests, CreateWhoseBuildFailedHalfWayKeepsEveryUploadForTheNext) {
    auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = "demo";
    request->primaryData = Chunk("primary");
    request->headMeshData = Chunk("head");
    request->eyelashMeshData = Chunk("lashes");
    request->detectedFaceShapeData = Chunk("shape");
    const auto textures = std::make_shared<NetRequireCreateAvatar::TextureDatas>();
    (*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)] = Chunk("face");
    request->TakeoverTexutreDatas(textures);
    // The suit comes last, and one without its stored entity cannot be sent.
    request->clothesSuitInstance = MakeRef<AvatarClothesSuitInstance>(nullptr);
    EXPECT_FALSE(request->bodyFailed());
    EXPECT_ANY_THROW(request->BuildMessage());
    EXPECT_TRUE(request->bodyFailed());
    EXPECT_TRUE((*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)]);

    request->clothesSuitInstance = nullptr;
    const qn::AvatarData sent = Create(request, "new-4").AvatarData();
    EXPECT_THAT(BytesPairs(sent), ElementsAre(Pair(0, "primary"), Pair(3, "head"), Pair(158, "lashes"),
                                              Pair(205, "shape"), Pair(5, "face")));
    EXPECT_THAT(Cached("new-4"), ElementsAre(Pair("detectedFaceShape.obj", "shape"),
                                             Pair("eyelashMeshData.obj", "lashes"), Pair("headMeshData.obj", "head"),
                                             Pair("headTexOriginal.jpg", "face"), Pair("primaryData.obj", "primary")));
}

TEST_F(AvatarRequests, CreateForARoleIdThatCannotNameAFolderIsNeverBuiltOrSent) {
    for (const char* roleId : {"../x", "..", "a/b"}) {
        SCOPED_TRACE(roleId);
        auto request = MakeRef<NetRequireCreateAvatar>();
        request->roleId = roleId;
        request->primaryData = Chunk("primary");
        EXPECT_FALSE(Exchange(request));
        EXPECT_TRUE(request->bodyFailed());
    }
    EXPECT_THAT(server.Requests(), IsEmpty());
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "x"));
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles/a"));
}

TEST_F(AvatarRequests, CreateRoundTripStoresTheAvatarOnTheServerAndCachesItsFieldsUnderTheNewId) {
    auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = "demo";
    request->primaryData = Chunk("primary");
    request->headMeshData = Chunk("head");
    const auto textures = std::make_shared<NetRequireCreateAvatar::TextureDatas>();
    (*textures)[static_cast<std::size_t>(Index::HeadOriginalTex)] = Chunk("face");
    (*textures)[static_cast<std::size_t>(Index::BodyCurrentTex)] = Chunk("body");
    request->TakeoverTexutreDatas(textures);

    ASSERT_TRUE(Exchange(request));
    const std::string avatarId = request->resp->AvatarId();
    EXPECT_EQ(request->resp->RoleId(), "demo");
    ASSERT_TRUE(Holds(avatarId));
    const auto stored =
        qn::AvatarData::ParseFrom(BytesOf(test::ReadFile(server.folder.path() / "avatars" / (avatarId + ".pb"))));
    EXPECT_THAT(BytesPairs(stored), ElementsAre(Pair(0, "primary"), Pair(3, "head"), Pair(5, "face")));
    EXPECT_EQ(request->resp->AvatarData(), stored);
    EXPECT_THAT(Cached(avatarId), ElementsAre(Pair("bodyTexCurrent.jpg", "body"), Pair("headMeshData.obj", "head"),
                                              Pair("headTexOriginal.jpg", "face"), Pair("primaryData.obj", "primary")));
}

} // namespace
