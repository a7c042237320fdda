/*
 * Follows raw files from the server or the package to the requester, and downloads on into the
 * cache on disk, then does the same for the shapes that local table rows build from such files.
 * The raw file tests serve good, broken, late or missing bytes and compare the answer with the
 * cache files and the number of fetches. The shape tests load a row with AsyncLoadContent() and
 * read the result back with shapeData(). NewProcess() clears memory between loads, so a file that
 * then needs no new fetch came from disk.
 */
#include "content/LocalShapes.h"
#include "document/entities/MaterialData.h"
#include "document/entities/TextureData.h"
#include "tessil/api/net.h"
#include "tests/content/ContentTest.h"
#include "ui/TipCriticalErrorWindow.h"

namespace Table = AContent::LocalContentTable;
using server::Fault;
using test::MeshFile, test::TextOf;

namespace {

using RawFileTest = test::ContentTest;

TEST_F(RawFileTest, ADownloadIsCachedUnpackedAndFetchedAgainOnlyWhenDamaged) {
    // Both special characters have a meaning in a URL. The request must carry them as %26 and %23,
    // while the cache file keeps the id as it is.
    const std::string id = "a&b#c";
    const std::string plain = MeshFile(100);
    Serve(id, MeshFile(100, AIO::FileInfo::EncryptMethod::SevenZip));
    const std::string cached = AssetManager::persistDir() + "content/resfile/a&b#c_t0_agl3";
    const auto load = [&] {
        NewProcess();
        const auto request = Ask(id);
        EXPECT_TRUE(Succeeds(request));
        EXPECT_EQ(TextOf(request.content->binaryData()), plain);
        // The server sent the packed form, but the cache holds the unpacked one.
        EXPECT_EQ(test::ReadFile(cached + ".bytes"), plain);
        return Fetches();
    };
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(Ask(id).content->remoteURL(),
              server.baseUrl() + "/loadResource?resourceId=a%26b%23c&resourceTypeName=resfile&resPF=agl3&level=t0");
    // The count runs on across restarts, so a 1 here means that the second load came from the
    // cache.
    EXPECT_EQ(load(), 1);
    Damage(cached + ".bytes");
    EXPECT_EQ(load(), 2);
    // The bytes are intact, but without the CRC file beside them the cached copy is not accepted.
    std::filesystem::remove(cached + ".crc");
    EXPECT_EQ(load(), 3);
}

TEST_F(RawFileTest, OnlyListedAndBuiltInIdsComeFromThePackage) {
    const std::string listed(Table::contentInfos().back().contentId);
    // Three vertex counts give three different files, so the delivered bytes tell which source
    // answered.
    const std::string packaged = MeshFile(1);
    const std::string served = MeshFile(2);
    const std::string builtIn = MeshFile(3);
    Package("resfile", listed, packaged);
    // Present in the package but missing from the table, so the served copy must win. That is the
    // one fetch counted at the end.
    Package("resfile", "unlisted", packaged);
    Serve("unlisted", served);
    package.Write("resources/Content/resfile/_born1.bytes", builtIn);

    const std::pair<std::string, std::string> cases[] = {{listed, packaged}, {"unlisted", served}, {"_born1", builtIn}};
    for (const auto& [id, expected] : cases) {
        // Nobody holds it while it loads, and a collection runs in every frame.
        const test::Request<RawFileContent> request;
        std::optional<std::string> delivered;
        manager().AsyncRequestContent<RawFileContent>(
            request.box, {}, id, [&](const auto& file) { delivered = TextOf(file->binaryData()); });
        ASSERT_TRUE(UpdateUntil([&] { return manager().SetCheckDeadContents(), delivered.has_value(); }));
        EXPECT_EQ(delivered, expected);
        EXPECT_FALSE(request.box->shouldHalt()) << id;
    }
    EXPECT_EQ(Fetches(), 1);
}

TEST_F(RawFileTest, WhatCannotBeHadFailsWithoutTouchingTheCache) {
    package.Write("resources/secret.bytes", "secret");
    // These fail before anything is sent. The fourth would climb from
    // resources/Content/resfile/_born by three levels to resources/secret.bytes, which exists, so
    // it fails for its path and not for want of a file.
    for (const char* id : {"../x", "..", "a\\b", "_born/../../../secret", "_bornMissing"})
        EXPECT_FALSE(Succeeds(Ask(id))) << id;
    EXPECT_EQ(Fetches(), 0);

    EXPECT_FALSE(Succeeds(Ask("missing")));
    EXPECT_FALSE(Succeeds(Ask("missing too")));
    // Two loads failed, yet there is one box.
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("NetGeneralError"));
    EXPECT_EQ(host.SentOfType("CriticalErrorBox").back()["body"]["actionType"],
              static_cast<int>(TipCriticalErrorWindow::ActionType::Relogin_QuitApp));
    // The closing & ties the match to this id, as the URL of the other missing one goes on after
    // the word.
    EXPECT_TRUE(Logged("The server answered 404 to " + server.baseUrl() + "/loadResource?resourceId=missing&"));
    EXPECT_TRUE(
        Logged("the server turned down the resource " + server.baseUrl() + "/loadResource?resourceId=missing&"));
    EXPECT_FALSE(std::filesystem::exists(ContentBase::contentCacheFolderPath()));

    // The failure is not remembered: once the file is there, the same id loads.
    Serve("missing", MeshFile(5));
    const auto again = Ask("missing");
    EXPECT_TRUE(Succeeds(again));
    EXPECT_EQ(TextOf(again.content->binaryData()), MeshFile(5));
}

TEST_F(RawFileTest, BytesThatAreNoWholeFileFailTheLoadAndAreNotCached) {
    const std::string plain = MeshFile(100);
    const std::string packed = MeshFile(100, AIO::FileInfo::EncryptMethod::SevenZip);
    std::string garbled = plain;
    // One flipped bit in the middle leaves the head and the length right, so the checksum has to
    // find it.
    garbled[garbled.size() / 2] ^= 1;
    // The answers run from no bytes through a missing head and a wrong length to a wrong checksum.
    // The logged text shows which check ended the load.
    const struct {
        const char* id;
        std::string answer;
        std::string logged;
    } cases[] = {
        {"empty", "", "The resource empty came without bytes."},
        {"page", "<html>Bad gateway</html>", "the bytes do not begin with a frame head"},
        {"half", plain.substr(0, plain.size() / 2), fmt::format(" bytes where the head announces {}", plain.size())},
        {"longer", plain + "more", fmt::format(" bytes where the head announces {}", plain.size())},
        {"garbled", garbled, "the CRC in the head does not match the bytes"},
        {"cut", packed.substr(0, 80), " bytes where the head announces "},
    };
    for (const auto& c : cases) {
        Serve(c.id, c.answer);
        const auto request = Ask(c.id);
        EXPECT_FALSE(Succeeds(request)) << c.id;
        EXPECT_FALSE(request.content->binaryData()) << c.id;
        EXPECT_TRUE(Logged(c.logged)) << c.id;
        // The error is shown when the box is told to process it, so the last box on the host
        // belongs to this case.
        request.box->CheckAndProcessError();
        EXPECT_EQ(host.BoxContents().back(), "IOException") << c.id;
        EXPECT_FALSE(std::filesystem::exists(request.content->localCacheFilePath())) << c.id;
        EXPECT_FALSE(std::filesystem::exists(request.content->localCacheCrcFilePath())) << c.id;
    }
}

TEST_F(RawFileTest, ADownloadThatArrivesAfterItsLoadHasEndedOrItsContentWasRejectedWritesNothing) {
    for (const bool rejected : {false, true}) {
        SCOPED_TRACE(rejected ? "its content was rejected" : "its load was cancelled");
        const std::string id = rejected ? "rejected" : "late";
        Serve(id, MeshFile(3));
        const auto request = Ask(id);
        if (rejected)
            request.content->RejectData();
        else
            request.box->Cancel();
        // The request was answered when its load ended, so the wait is for the download: the
        // server has seen it, and nothing but the request holds the content any more.
        ASSERT_TRUE(UpdateUntil([&] { return Fetches(id) == 1 && request.content->refCount() == 1; }));
        // Gives a late write some frames in which to show itself.
        Frames(5);
        EXPECT_EQ(*request.answers, 1);
        EXPECT_FALSE(request.content->isAvailable());
        EXPECT_FALSE(request.content->binaryData());
        EXPECT_FALSE(std::filesystem::exists(request.content->localCacheFilePath()));
        EXPECT_FALSE(std::filesystem::exists(request.content->localCacheCrcFilePath()));

        // The same id still loads afterwards and writes to the very path that was empty before,
        // which shows that the checks above looked in the right place.
        EXPECT_TRUE(Succeeds(Ask(id)));
        EXPECT_TRUE(std::filesystem::exists(request.content->localCacheFilePath()));
    }
}

TEST_F(RawFileTest, ANetworkFailureWaitsForTheUserAndATimeOutIsTriedThreeTimesFirst) {
    ANet_SetTimeout(0.25f);
    // A time-out is tried three times before the user is asked; a 503 or a body cut short leads to
    // the box after one attempt.
    const struct {
        const char* id;
        Fault fault;
        std::size_t attempts;
    } cases[] = {{"stalled", Fault::Stall(), 3}, {"down", Fault::Status(503), 1}, {"short", Fault::CutShort(), 1}};
    for (const auto& c : cases) {
        Serve(c.id, MeshFile(4));
        // Fails exactly the attempts expected before the box, so the one that follows the
        // confirmation gets through.
        server.Fail(c.fault, static_cast<int>(c.attempts), c.id);
        // Otherwise the wait below would end at once on the box of the previous case.
        host.sent.clear();
        const auto request = Ask(c.id);
        ASSERT_TRUE(UpdateUntil([&] { return !host.BoxContents().empty(); }));
        EXPECT_EQ(Fetches(c.id), c.attempts);
        // The load is on hold and has not failed, so the requester hears nothing until the user
        // confirms.
        EXPECT_EQ(*request.answers, 0);

        // The longer limit is set before the retry, so that the good answer does not time out as
        // well.
        ANet_SetTimeout(15);
        server.ReleaseStalled();
        host.Confirm(host.SentOfType("MessageBox").at(0));
        EXPECT_TRUE(Succeeds(request));
        EXPECT_EQ(TextOf(request.content->binaryData()), MeshFile(4));
    }
}

class LocalShapesTest : public test::ContentTest {
protected:
    const Table::ContentInfo& Row(const char* name, std::string_view file) const {
        // The name must be that of a table row, since the result is used directly.
        const Table::ContentInfo& row = *Table::GetContentInfoByName(name);
        Package("resfile", row.contentId, file);
        return row;
    }
    Ref<AvatarAccessoryDataBase> Load(const Table::ContentInfo& row) {
        int answers = 0;
        // Counts an answer only if it carries this very row; a different row or none would let the
        // wait run out.
        Table::AsyncLoadContent(box, row.contentId, [&](const auto* loaded) { answers += loaded == &row; });
        EXPECT_TRUE(UpdateUntil([&] { return answers == 1; }));
        return Table::shapeData(row);
    }

    // Shared by the loads of a test, so a box that is not halted at the end speaks for all of
    // them.
    ResultBoxPtr box = test::Request<RawFileContent>().box;
};

TEST_F(LocalShapesTest, ARowKeepsItsBuiltShapeUntilItIsIdle) {
    const auto& lip = Row("shape_lip_yuanbao_001", test::TextureFile());
    const auto& lash = Row("eyelash_001", MeshFile(3));
    const auto& brow = Row("eyebrow_qiubo_001", TextOf(ABase::Utility::WriteToDataChunk(ADE::MaterialDataEntity())));

    const auto texture = Load(lip).As<TextureData>();
    ASSERT_TRUE(texture && texture->tex());
    EXPECT_TRUE(Load(lash).As<MeshData>());
    EXPECT_TRUE(Load(brow) && Table::shapeMaterialData(brow));
    EXPECT_FALSE(box->shouldHalt());

    // After these frames lip is loaded again and lash is not, so the first check finds lash idle
    // and lip in use.
    Frames(5);
    EXPECT_EQ(Load(lip).get(), texture.get());
    Table::CheckUnloadIdleContent(false);
    EXPECT_TRUE(Table::shapeData(lip));
    EXPECT_FALSE(Table::shapeData(lash));
    Table::CheckUnloadIdleContent(true);
    // The forced check destroys the texture as well, although the test still holds the shape.
    EXPECT_FALSE(Table::shapeData(lip) || texture->tex());
}

TEST_F(LocalShapesTest, ARequestInAnyFrameOfALoadSharesItsOutcome) {
    for (const bool intact : {false, true}) {
        const auto& lip = Row("shape_lip_yuanbao_001", intact ? test::TextureFile() : "junk");
        // That the first requester gives up concerns nobody else.
        Table::AsyncLoadContent(box, lip.contentId, [](const auto*) {});
        box->Cancel();

        int waiting = 0;
        bool ended = false;
        ASSERT_TRUE(UpdateUntil([&] {
            if (ended)
                return true;
            // Adds one requester a frame until one is answered, so requests meet the load at its
            // different stages. It counts before the call, because the answer may come within it.
            ++waiting;
            const ResultBoxPtr own = test::Request<RawFileContent>().box;
            // The copy of the box keeps it alive until the answer, long after this frame's local
            // is gone.
            Table::AsyncLoadContent(own, lip.contentId, [&, own](const auto*) {
                const auto shape = Table::shapeData(lip).As<TextureData>();
                EXPECT_EQ(shape && shape->tex(), intact);
                EXPECT_EQ(own->hasError(), !intact);
                --waiting;
                ended = true;
            });
            return false;
        }));
        EXPECT_EQ(waiting, 0);
        // The next round asks for the same row, so both the files and the memory of this one have
        // to go.
        std::filesystem::remove_all(ContentBase::contentCacheFolderPath());
        NewProcess();
    }
}

TEST_F(LocalShapesTest, ADamagedOrUnknownShapeIsAnsweredWithoutData) {
    // A damaged file is still answered with its row, which Load() waits for; what is missing is
    // the shape.
    EXPECT_FALSE(Load(Row("eyelash_001", "junk")));
    EXPECT_TRUE(box->hasError());
    bool answeredWithNone = false;
    Table::AsyncLoadContent(box, "unknown", [&](const auto* row) { answeredWithNone = !row; });
    // No frame has run, so an unknown id is answered within the call, with null for the row.
    EXPECT_TRUE(answeredWithNone);
}

} // namespace
