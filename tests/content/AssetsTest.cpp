/*
 * Tests how assets are loaded, shared, kept and released, with a package folder, a store on disk
 * and a local server behind the asset manager. A test puts files into the package or on the server
 * and asks for them by path. A packaged file answers within the call, while a download needs
 * frames to run, so those tests wait until the fixture's count of answers is reached. They then
 * look at the shared reference, the stored file, the server's requests and the errors that the
 * host was told of. The later tests do the same for what is built on top: load queues,
 * collections, tables, basic resources and animation clips.
 */
#include "avatar/animation/ECAnimationClipGetter.h"
#include "avatar/animation/ECAnimationManager.h"
#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "content/assets/AssetCache.h"
#include "content/assets/AssetCollection.h"
#include "content/assets/AssetManager.h"
#include "content/assets/AssetTable.h"
#include "content/assets/BasicResourceBundle.h"
#include "core/AppConfig.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/scene/Node.h"
#include "io/DataChunk.h"
#include "io/Stream.h"
#include "io/Utility.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/HandMadeFile.h"
#include "tests/support/TestServer.h"

using engine::AssetBundleWriter;
using engine::TextAsset;
using testing::ElementsAre;
using Status = AssetReference::Status;
using Type = AssetResourceType;

namespace {

std::string FileOf(const AssetBundleWriter& writer) {
    const Bytes bytes = writer.ToBytes();
    return {bytes.begin(), bytes.end()};
}

// Each object's text is made from its name, so a test can tell which one it got. A repeated name
// adds a second object instead of replacing the first.
std::string BundleOfTexts(std::initializer_list<const char*> names) {
    AssetBundleWriter writer;
    for (const char* name : names)
        writer.AddText(name, fmt::format("text of {}", name));
    return FileOf(writer);
}

/// What a raw file on the server holds: one framed file.
std::string RawFile() {
    // A download of raw bytes is accepted only as such a framed file, whereas packaged files may
    // hold anything, such as the "xyz" below.
    return test::Text(test::HandMadeFile("remote__", 0)(7, 8.5f).Finish());
}

std::string BytesOf(const AssetReferencePtr& asset) {
    return test::Text(MakeRef<AIO::DataChunk>(asset->rawBytesStream()->natvieHandle()));
}

/// A base of its own, so that the server outlives the engine.
struct Serving {
    test::TestServer server;
};

// Bases are destroyed in the reverse of this order, so Serving has to stay first.
class AssetsTest : protected Serving, public test::GraphicsTest {
protected:
    AssetsTest() {
        AssetManager::Initialize();
        AssetManager::setResServerUrl(server.baseUrl());
        // The 7 is the resource version: it goes out with each download and decides whether stored
        // files are kept.
        AssetCache::AsyncLoadAssetInfoTable("1.0", 7, 0, {});
    }

    // Names are given in lower case and with their extension, as the loader looks them up: a
    // request for "Content/ABC" as raw bytes reads content/abc.bytes.
    void Package(const std::string& name, std::string_view bytes) const {
        package.Write("streaming/corvanta/kolmar/" + name, bytes);
    }
    // Each call adds one answer, also when the load fails or joins one that is already running.
    AssetReferencePtr Load(std::string_view path, Type type = Type::RawBytes) {
        return AssetManager::AsyncLoadAssetBundle(path, type, [this](const auto&) { ++answers; });
    }

    int answers = 0;
};

} // namespace

TEST_F(AssetsTest, APackagedFileAnswersAtOnceFromItsStart) {
    Package("content/abc.bytes", "xyz");
    std::string read;
    const auto readOne = [&](const AssetReferencePtr& asset) { read += char(asset->rawBytesStream()->ReadByte()); };
    const auto first = AssetManager::AsyncLoadAssetBundle("Content/ABC", Type::RawBytes, readOne);
    EXPECT_EQ(AssetManager::AsyncLoadAssetBundle("content/abc", Type::RawBytes, readOne), first);
    // Both callers share one stream, which is rewound before each answer; without that the second
    // would read "y".
    EXPECT_EQ(read, "xx");
    // A path that climbs out of its folder is refused with an exception, before any answer.
    EXPECT_THROW(Load("content/../../secret"), engine::ArgumentError);
}

TEST_F(AssetsTest, AMissingFileIsFetchedOnceForAllWhoAsk) {
    const std::string remote = RawFile();
    // The name holds an ampersand and a space, so it reaches the server whole only if it is
    // escaped in the query.
    server.folder.Write("res/a&b c.bytes", remote);
    // The first waiter throws. That must reach the host as an error but not keep the second waiter
    // from its answer.
    AssetManager::AsyncLoadAssetBundle("A&b c", Type::RawBytes, [](const auto&) { throw std::runtime_error("bad"); });
    const auto asset = Load("a&b c");
    // Even a heavy collection must leave a reference alone while its download is under way.
    AssetManager::GarbageCollection(GCLevel::Heavy, false);
    ASSERT_TRUE(FramesUntil([&] { return answers == 1; }));

    EXPECT_EQ(BytesOf(asset), remote);
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Query("version"), "7");
    EXPECT_EQ(server.Requests()[0].Query("platform"), "Android");
    EXPECT_EQ(test::ReadFile(AssetManager::persistDir() + "assets/a&b c.bytes"), remote);
}

TEST_F(AssetsTest, ADownloadThatIsNotTheFileFailsItsWaitersOnceAndTheNextLoadAsksAgain) {
    const std::string remote = RawFile();
    server.folder.Write("res/gone.bytes", remote);
    const std::string cached = AssetManager::persistDir() + "assets/gone.bytes";
    // Each fault comes with the start of the message it should log: an error status or an empty
    // body brought no data, while a body that is not a whole framed file is refused after it has
    // arrived.
    const std::tuple<const char*, server::Fault, const char*> rows[] = {
        {"404", server::Fault::Status(404), "The download of gone brought no data"},
        {"empty 200", server::Fault::Reply({}), "The download of gone brought no data"},
        {"a page", server::Fault::Reply({.body = "<html></html>"}), "The download of gone from "},
        {"half", server::Fault::Halve(), "The download of gone from "},
        {"garbled", server::Fault::Garble(), "The download of gone from "},
    };
    for (const auto& [name, fault, logged] : rows) {
        SCOPED_TRACE(name);
        answers = 0;
        // The fault hits one request only, so the retry further down gets the real file.
        server.Fail(fault, 1, "gone");
        const auto asset = Load("gone");
        Load("gone");
        ASSERT_TRUE(FramesUntil([&] { return answers == 2; }));
        EXPECT_EQ(asset->status(), Status::Failed);
        EXPECT_FALSE(asset->rawBytesStream());
        EXPECT_FALSE(std::filesystem::exists(cached));
        EXPECT_TRUE(Logged(logged));

        // The failed reference is reused: asking again starts a new download for it instead of
        // making a second reference.
        EXPECT_EQ(Load("gone"), asset);
        ASSERT_TRUE(FramesUntil([&] { return answers == 3; }));
        EXPECT_EQ(asset->status(), Status::Loaded);
        EXPECT_EQ(BytesOf(asset), remote);
        EXPECT_EQ(test::ReadFile(cached), remote);
        // Both the reference and the stored file must go, or the next row would be answered from
        // them and never meet its fault.
        asset->DestroyAsset();
        std::filesystem::remove(cached);
    }
    // Two requests per row: the one that failed, shared by two waiters, and the one that worked.
    EXPECT_EQ(server.Requests("gone").size(), 2 * std::size(rows));
    EXPECT_THAT(host.sent, testing::IsEmpty());
}

TEST_F(AssetsTest, AFileThatTheCacheCannotWriteStillLoads) {
    const std::string remote = RawFile();
    server.folder.Write("res/raw.bytes", remote);
    const std::string cached = AssetManager::persistDir() + "assets/raw.bytes";
    // A directory in the file's place makes the write fail, yet the bytes in memory are good and
    // must still be delivered.
    std::filesystem::create_directories(cached);
    const auto asset = Load("raw");
    ASSERT_TRUE(FramesUntil([&] { return answers == 1; }));
    EXPECT_EQ(asset->status(), Status::Loaded);
    EXPECT_EQ(BytesOf(asset), remote);
    EXPECT_TRUE(std::filesystem::is_directory(cached));
    EXPECT_TRUE(Logged("cannot write " + cached));
}

TEST_F(AssetsTest, AClipAskedForInEveryFrameOfItsDownloadPlaysOnlyForAManagerThatIsStillThere) {
    const auto clip = MakeRef<VNAnimationClip>();
    clip->name = "wave";
    clip->length = 5;
    AssetBundleWriter bundle;
    bundle.AddBytes("wave", ABase::Utility::WriteToDataChunk(*clip)->ToBytes());
    server.folder.Write("res/clip/wave.kolmar3d", FileOf(bundle));

    const auto askThrice = [] {
        const Handle<VNAnimator> animator = Node::Create("dancer")->AddComponent<VNAnimator>();
        animator->setRuntimeAnimatorController(std::make_shared<VNRuntimeAnimatorController>());
        const auto manager = ECGeneralAnimationManager::Create(animator, nullptr, nullptr, nullptr);
        manager->PlayAndStopAtEnd("wave");
        for (int frame = 0; frame < 3; ++frame)
            manager->FrameUpdate();
        return manager;
    };
    // The returned manager is not kept, so it goes at the end of this statement while its animator
    // lives on. The next case is the reverse: the manager stays and its animator is destroyed.
    const Handle<VNAnimator> abandoned = askThrice()->animator;
    const auto orphan = askThrice();
    engine::DestroyImmediate(orphan->animator->node());
    const auto patient = askThrice();

    ASSERT_TRUE(FramesUntil([&] { return patient->animator->GetCurrentAnimatorStateInfo(0).length == 5; }));
    // No clip was started on it, although the download it had asked for succeeded.
    EXPECT_EQ(abandoned->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    // Three managers asked in three frames each, nine times in all, and still share one download.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_THAT(host.BoxContents(), testing::IsEmpty());
}

TEST_F(AssetsTest, StoredFilesLastAsLongAsTheResourceVersion) {
    const std::string stored = data.Write("corvanta/assets/old.bytes", "old");
    // The same version has to come first: after the change to 8 the file is gone and could not
    // show that it is kept.
    for (const auto& [version, kept] : {std::pair(7, true), std::pair(8, false)}) {
        AssetCache::Shutdown();
        AssetCache::AsyncLoadAssetInfoTable("1.0", version, 0, {});
        EXPECT_EQ(std::filesystem::exists(stored), kept);
    }
}

TEST_F(AssetsTest, BytesThatAreNoBundleAreGivenUpOn) {
    Package("junk.kolmar3d", "junk");
    server.folder.Write("res/junk.kolmar3d", "more junk");
    const auto asset = Load("junk", Type::GeneralAsset);
    ASSERT_TRUE(FramesUntil([&] { return answers == 1; }));
    EXPECT_EQ(asset->status(), Status::NotAvailabl);
    // The bad bundle in the package sends the loader to the server, where it tries three times
    // before it gives up.
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_FALSE(asset->LoadFromAssetBundle("", Type::GeneralAsset) || asset->rawBytesStream());
}

TEST_F(AssetsTest, ReleasingAReplacedReferenceLeavesItsSuccessor) {
    Package("a.bytes", "a");
    AssetReferencePtr old = Load("a");
    old->ManualGrab();
    old->DestroyAsset();
    const auto successor = Load("a");
    // The old reference has the same path as its successor. Releasing it clears the caller's
    // pointer, but must not take the newer entry out of the manager's table.
    AssetManager::UnGrabAsset(old);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(Load("a"), successor);
}

TEST_F(AssetsTest, ADelayedCollectionWaitsForAFrameAfterTheLastOneAndSparesWhatIsHeld) {
    Package("held.bytes", "1");
    Package("idle.bytes", "2");
    const auto held = Load("held");
    held->ManualGrab();
    const auto idle = Load("idle");

    // The delayed collection is only noted here. An update in the same frame does not carry it
    // out; one after a further frame does.
    AssetManager::GarbageCollection(GCLevel::Trivial, true);
    AssetManager::GarbageCollection(GCLevel::None, false);
    AssetManager::Update();
    EXPECT_FALSE(idle->isUnloaded());
    Frame();
    AssetManager::Update();
    // Unloaded although the test still has a pointer to it: only a grab protects an asset from
    // collection, not a plain reference.
    EXPECT_TRUE(idle->isUnloaded());
    EXPECT_FALSE(held->isUnloaded());
}

TEST_F(AssetsTest, ObjectsOutliveTheRawDataButNotTheReference) {
    Package("clip.kolmar3d", BundleOfTexts({"main", "twin", "twin"}));
    const std::size_t objectsBefore = engine::LiveObjectCount();
    const auto asset = Load("clip", Type::Unknown);
    EXPECT_EQ(asset->LoadFromAssetBundle("", Type::AnimationClip).As<TextAsset>()->text(), "text of main");
    // Loading an object takes in the whole bundle, after which the raw data is let go. Later
    // requests are served from the objects.
    EXPECT_FALSE(asset->assetBundle() || asset->rawBytesStream());
    // The folder part of a name is ignored. The type still has to fit: the same object asked for
    // as a texture gives null.
    EXPECT_TRUE(asset->LoadFromAssetBundle("any/folder/twin", Type::TextAsset));
    EXPECT_FALSE(asset->LoadFromAssetBundle("twin", Type::Texture));
    // One main and two twins: objects with the same name are all loaded, and all belong to the
    // reference.
    EXPECT_EQ(engine::LiveObjectCount(), objectsBefore + 3);

    asset->DestroyAsset();
    EXPECT_EQ(engine::LiveObjectCount(), objectsBefore);
}

TEST_F(AssetsTest, AQueueHoldsItsAssetsUntilItIsCleared) {
    Package("a.bytes", "a");
    const auto queue = std::make_shared<AssetLoadQueue>();
    AssetReferencePtr asset;
    queue->Add("a", Type::RawBytes, [&](const AssetReferencePtr& loaded) { asset = loaded; });
    queue->AsyncLoadAll([&] { ++answers; });
    EXPECT_EQ(answers, 1);
    // The first load has already finished, but a queue can be started only once.
    EXPECT_THROW(queue->AsyncLoadAll({}), engine::InvalidOperationError);
    AssetManager::GarbageCollection(GCLevel::Trivial, false);
    EXPECT_FALSE(asset->isUnloaded());
    queue->Clear();
    EXPECT_TRUE(asset->isUnloaded());
}

TEST_F(AssetsTest, ACollectionLoadsItsCompleteEntriesAndIgnoresAnswersAfterAClear) {
    Package("near.kolmar3d", BundleOfTexts({"near"}));
    server.folder.Write("res/far.kolmar3d", BundleOfTexts({"far"}));
    const auto collection = Node::Create()->AddComponent<AssetCollection>();
    // Keys, paths and types are matched by position. The second entry has no key and the fourth
    // path has neither key nor type, so both are passed over, and near and far remain.
    collection->lists() = {{"near", "", "far"}, {"Near", "keyless", "far", "surplus"}, {3, Type::TextAsset}};

    const auto instance = collection->CreateInstance();
    // Its callback must not run: far is still downloading when the instance is cleared.
    instance->AsyncLoad([] { ADD_FAILURE(); });
    EXPECT_TRUE(instance->GetAssetRef("near"));
    instance->Clear();
    // Joins the download that the instance began, so its answer shows that the file has arrived
    // after the clear.
    const auto far = Load("far", Type::TextAsset);
    ASSERT_TRUE(FramesUntil([&] { return answers == 1; }));
    // The late answer did not make the cleared instance hold the asset after all.
    EXPECT_TRUE(far->isNotUsed());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AssetsTest, ATableTakesItsObjectsWithIt) {
    AssetBundleWriter writer;
    writer.Add("table", AssetTable::kTypeName,
               {{"keyNames", {"hello", "gone", ""}}, {"assets", {"text", "?", "text"}}});
    writer.AddText("text", "hello");
    Package("table.kolmar3d", FileOf(writer));
    const auto asset = Load("table", Type::GeneralAsset);
    const auto table = asset->LoadFromAssetBundle("table", Type::GeneralAsset).As<AssetTable>();
    const auto text = table->GetAsset<TextAsset>("hello");
    // Of three entries one is left: "gone" names an object that the bundle lacks, and the last has
    // an empty key.
    EXPECT_EQ(table->assetMap().size(), 1u);
    EXPECT_EQ(text->text(), "hello");
    engine::DestroyImmediate(table);
    EXPECT_FALSE(text);
    AssetManager::Shutdown();
}

TEST_F(AssetsTest, BasicResourcesAreServedByNameUntilShutdown) {
    AssetBundleWriter writer;
    // Three kinds of entry: a material in the bundle, a shader given by its shader name, and a
    // shader in the bundle.
    const BasicResourceBundle::ResourceItem items[] = {
        {.resName = "HeadMat", .inBundleName = "head"},
        {.resName = "Alias", .stringValue = "Util/SimpleScreenQuad"},
        {.resName = "Bundled", .inBundleName = "quad"},
    };
    BasicResourceBundle::Write(writer, "App", items);
    writer.AddMaterial("head", {.shader = "Util/SimpleScreenQuad", .floats = {{"_Gloss", 2}}});
    writer.AddShader("quad", "Util/SimpleScreenQuad");
    Package("basic_resources.kolmar3d", FileOf(writer));
    const auto asset = Load(BasicResourceBundle::NameInStreamingAssets, Type::GeneralAsset);

    // The resources were written for "App", and until that name is set none are found for the
    // running app.
    BasicResourceBundle::SetAssetReference(asset);
    EXPECT_TRUE(Logged("BasicResourceBundle lost!"));
    AppConfig::setAppName("App");
    BasicResourceBundle::SetAssetReference(asset);

    const auto resources = BasicResourceBundle::instance();
    for (const char* key : {"Alias", "Bundled", "Util/SimpleScreenQuad"})
        EXPECT_EQ(resources->TryLoadShader(key), engine::Shader::Find("Util/SimpleScreenQuad")) << key;
    EXPECT_FALSE(resources->LoadTexture("HeadMat"));
    // A missing resource yields a material with the default shader rather than null, so the caller
    // can still draw.
    EXPECT_EQ(resources->CloneMaterial("Nope")->shader()->name(), "Corvanta/DefaultShader");
    EXPECT_TRUE(Logged("BasicResourceBundle failed to find resource: Nope"));
    const auto original = resources->LoadMaterial("HeadMat");
    const auto clone = resources->CloneMaterial("HeadMat");

    BasicResourceBundle::Shutdown();
    EXPECT_FALSE(resources || original);
    EXPECT_TRUE(asset->isUnloaded());
    // The original went with the bundle, but a clone belongs to its caller and keeps its values.
    EXPECT_EQ(clone->GetFloat("_Gloss"), 2);
}

TEST_F(AssetsTest, AClipIsFetchedOnceAndKeptAndABadOneGivesNone) {
    AssetBundleWriter wave;
    wave.AddText("wave",
                 test::Text(test::HandMadeFile("vnclip__", 0).Obsolete("Wave")(2.0f, 25.0f, 51, true, 0).Finish()));
    server.folder.Write("res/clip/wave.kolmar3d", FileOf(wave));
    Package("clip/junk.kolmar3d", BundleOfTexts({"junk"}));
    Package("clip/empty.kolmar3d", BundleOfTexts({}));

    std::vector<Ref<VNAnimationClip>> clips;
    const auto get = [&](const char* name) {
        ECAnimationClipGetter::Instance().AsyncGetAnimationClip(name, [&](const auto& clip) { clips.push_back(clip); });
    };
    get("Wave");
    get("Wave");
    ASSERT_TRUE(FramesUntil([&] { return clips.size() == 2; }));
    EXPECT_EQ(clips[0], clips[1]);

    // Lets go of the test's own references, so the clip can come back at once only if the getter
    // kept it.
    clips.clear();
    for (const char* name : {"Wave", "", "junk", "empty"})
        get(name);
    // No frames are run in between: the kept clip, the empty name and the two packaged files all
    // answer within the call, the failures with null.
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0]->frameCount, 51);
    EXPECT_TRUE(clips[0]->initPose()) << "The cache must hold the clip when its users let go.";
    EXPECT_FALSE(clips[1] || clips[2] || clips[3]);
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
}
