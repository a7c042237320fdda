/*
 * Gives the content tests their common ground: builders for file bytes and messages, a request
 * that bundles box, content and answer counter, and a fixture that runs the content manager
 * against a local server. A test puts bytes up with Serve() or Package(), asks with Ask() or
 * Reload(), and lets Succeeds() run frames until the answer is there. The constructor starts the
 * contents before a test can ask for any, and NewProcess() starts them again after a restart.
 */
#pragma once

#include "content/ContentManager.h"
#include "content/RawFileContent.h"
#include "content/assets/AssetCache.h"
#include "content/assets/AssetManager.h"
#include "core/MainThreadWork.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "net/NetClient.h"
#include "net/schema/ECDef.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/TestServer.h"

namespace test {

namespace qn = com::corvantad::qn;

inline std::string TextOf(const Ref<AIO::DataChunk>& chunk) {
    // A null chunk becomes an empty string, so a content without data can be compared like any
    // other.
    const Bytes bytes = chunk ? chunk->ToBytes() : Bytes();
    return {bytes.begin(), bytes.end()};
}

// The vertex count marks a file: different counts give different bytes, and the tests compare
// against a second call with the same arguments.
inline std::string MeshFile(int vertexCount, AIO::FileInfo::EncryptMethod packing = {}) {
    const auto mesh = MakeRef<ADE::MeshDataEntity>();
    ADE::MeshDataEntity::Contents contents;
    contents.channels.vertices.assign(vertexCount, {1, 2, 3});
    mesh->Assign(contents);
    return TextOf(AIO::ASerialization::SaveToDataChunk(mesh, AIO::ResourcePlatform::Any, packing));
}

/// One white pixel.
inline std::string TextureFile() {
    const auto texture = MakeRef<ADE::TextureDataEntity>();
    texture->setWidth(1);
    texture->setHeight(1);
    texture->setFormat(4);
    texture->setMipCount(1);
    // The buffer has to match the size set above: 1 x 1 pixel of 4 bytes.
    texture->setTextureBuffer(MakeRef<AIO::DataChunk>(Bytes(4, 255)));
    return TextOf(AIO::ASerialization::SaveToDataChunk(texture));
}

/// The message of a closet item with one component, in the slot `key`.
inline qn::SKUAdapter ItemMessage(const std::string& id, std::uint32_t key, const std::string& meshId,
                                  const std::string& baseResourceId = {}, std::vector<std::uint32_t> conflicts = {}) {
    auto component = qn::SKUComponent::CreateBuilder();
    // A key of 2013 gives category 2 and sub-category 13.
    component.SetComponentId(id).SetName(id).SetSkinOverlayMask(0).SetCategory(key / 1000).SetSubCategory(key % 1000);
    component.SetMeshId(meshId).SetBaseResourceId(baseResourceId);
    auto sku = qn::SKU::CreateBuilder();
    sku.SetSkuId(id).AddRangeConflictTypes(conflicts).AddComponents(component.Build());
    return qn::SKUAdapter::CreateBuilder().SetClosetItemOrSkuId(id).SetSku(sku.Build()).Build();
}

/// A request under a result box of its own.
template <class Content>
struct Request {
    auto callback() const {
        // Captures the shared counter and not the request, so the callback can outlive the
        // request, and copies of a request count together.
        return [answers = answers](const std::shared_ptr<Content>&) { ++*answers; };
    }

    ResultBoxPtr box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    std::shared_ptr<int> answers = std::make_shared<int>(0);
    Ref<Content> content;
};

/// A base of its own, so that the server outlives the engine.
struct ContentServer {
    // As the first base of ContentTest it is built before GraphicsTest and destroyed after it.
    TestServer server;
};

/// The content manager over the local server.
class ContentTest : protected ContentServer, public GraphicsTest {
protected:
    ContentTest() { StartContents(); }
    // Runs before the base destructors, so the contents go while the engine is still there.
    ~ContentTest() override { manager().Shutdown(); }

    static ContentManager& manager() { return ContentManager::instance(); }

    void StartContents() {
        AssetManager::Initialize();
        // Both server addresses are set before the manager starts, so the first request already
        // finds them.
        AssetManager::setResServerUrl(server.baseUrl());
        AssetCache::AsyncLoadAssetInfoTable("1.0", 1, 0, {});
        NetClient::Initialize();
        NetClient::instance()->setLogicURL(server.baseUrl());
        manager().Initialize();
    }
    // The manager is shut down before the engine restarts. What is in memory goes, while the cache
    // on disk and the server's record of requests stay.
    void NewProcess() {
        manager().Shutdown();
        Restart();
        StartContents();
    }

    void Serve(const std::string& id, std::string_view bytes) const {
        server.folder.Write("content/resfile/" + id + ".bytes", bytes);
    }
    void Package(const std::string& type, std::string_view id, std::string_view bytes) const {
        package.Write(fmt::format("streaming/corvanta/kolmar/content/{}/{}_t0_agl3.bytes", type, id), bytes);
    }
    // The default is the part that download URLs share, so it counts all downloads; an id narrows
    // the count to its own.
    std::size_t Fetches(const std::string& id = "loadResource") const { return server.Requests(id).size(); }
    // Leaves the file in place with 2 bytes, so finding that it exists is not enough to accept it.
    static void Damage(const std::string& path) { std::filesystem::resize_file(path, 2); }

    /// Runs frames, each with the manager's update, until `condition` holds.
    [[nodiscard]] bool UpdateUntil(const std::function<bool()>& condition) {
        return FramesUntil([&] {
            manager().Update();
            // The application, which would renew the budget, is not running.
            MainThreadWork::RenewHeavyWorkBudget();
            return condition();
        });
    }

    template <class Content = RawFileContent>
    static Request<Content> Ask(const std::string& id, std::any appData = {}, bool replace = false) {
        Request<Content> request;
        // The answer may come during this call, before the content is assigned, so the callback
        // touches nothing but the counter.
        request.content =
            manager().AsyncRequestContent<Content>(request.box, std::move(appData), id, request.callback(), replace);
        return request;
    }
    template <class Content>
    static Request<Content> Reload(const Ref<Content>& content) {
        Request<Content> request;
        request.content = manager().AsyncReloadContentWithContentDataReady(request.box, *content, request.callback());
        return request;
    }

    /// Waits for the one answer, and checks that the box and the content agree about it.
    template <class Content>
    bool Succeeds(const Request<Content>& request) {
        EXPECT_TRUE(UpdateUntil([&] { return *request.answers > 0; }));
        // The wait ends as soon as one answer is there; this catches a second one.
        EXPECT_EQ(*request.answers, 1);
        // A halted box means an error or a cancel, so a cancelled request counts as not succeeded,
        // and its content must not be available either.
        EXPECT_EQ(request.content->isAvailable(), !request.box->shouldHalt());
        return !request.box->shouldHalt();
    }
    /// Waits until the request is the content's only holder, which a cache write is as well.
    template <class Content>
    void AwaitCacheWrite(const Request<Content>& request) {
        EXPECT_TRUE(UpdateUntil([&] { return request.content->refCount() == 1; }));
    }
};

} // namespace test
