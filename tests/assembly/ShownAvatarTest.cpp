/*
 * Starts the whole module against the built sample and lets tests talk to it as its host would.
 * SetUp links the sample's package folders, hands over the server's address, waits for the
 * module's start and loads the avatar. From then on commands go through Ask, which runs frames
 * until the reply arrives. The remaining helpers look into the loaded avatar or into what the
 * server has received.
 */
#include "tests/assembly/ShownAvatarTest.h"

#include "app/AvatarScene.h"
#include "app/GameInit.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "hair/SpringBone.h"
#include "states/SimpleStates.h"
#include "wardrobe/ECAvatarManager.h"

namespace fs = std::filesystem;

// The path starts from the running executable, so the tests do not depend on the working
// directory.
fs::path SampleFolder() {
    fs::path folder = fs::canonical("/proc/self/exe").parent_path() / "../../sample";
    if (!fs::exists(folder / "server"))
        throw std::runtime_error("Build the target \"sample\" first.");
    return folder;
}

SampleServer::SampleServer(bool copyData) : m_root(SampleFolder() / "server") {
    if (copyData) {
        fs::copy(m_root, m_copy.path(), fs::copy_options::recursive);
        m_root = m_copy.path();
    }
    RestartServer();
}

// The module learns of the new server through SetUp, which queues its configUrl().
void SampleServer::RestartServer() {
    server.reset();
    server.emplace(server::AvatarServer::Options{.root = m_root});
}

void ShownAvatarTest::SetUp() {
    for (const char* folder : {"resources", "streaming"}) {
        // SetUp runs again in RestartModuleAndServer, and making a link that already exists would
        // throw. Removing a link leaves the sample it points to untouched.
        fs::remove_all(package.path() / folder);
        fs::create_directory_symlink(SampleFolder() / "package" / folder, package.path() / folder);
    }
    // Ask counts its ids from 1, so 0 cannot be mistaken for one of its commands.
    host.Queue("System", "SetAppInfoURL", 0, {{"url", server->configUrl()}});
    AvatarScene::Assemble();
    // Not Frame, whose poll would come before the module has registered its commands.
    runningEngine->Frame(kFrameTime);
    ASSERT_TRUE(FramesUntil([this] { return host.notifications.back() == "on3DInitialized"; }));

    Ask("User", "SetLoginData", {{"roleId", "demo"}, {"lastAvatarId", m_avatarId}});
    ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
    avatar = ECAvatarManager::mainAvatar();
}

void ShownAvatarTest::TearDown() {
    EXPECT_THAT(host.BoxContents(), testing::IsEmpty());
    if (const Handle<GameInit> gameInit = GameInit::instance())
        gameInit->Shutdown(true, true);
}

void ShownAvatarTest::RestartModuleAndServer() {
    if (const Handle<GameInit> gameInit = GameInit::instance())
        gameInit->Shutdown(true, true);
    Restart();
    // After tessil has hung up, which ends the old server's connections.
    RestartServer();
    // Old messages must go before SetUp runs. A left-over "on3DInitialized" would end its wait at
    // once, and as the ids start at 1 again, Ask could take an old reply for a new one.
    host.sent.clear();
    host.notifications.clear();
    m_lastInstanceId = 0;
    SetUp();
}

// The reply is searched for afresh after the wait, since messages arriving meanwhile may move the
// stored ones. When none comes before FramesUntil gives up, the result is an empty Json.
ShownAvatarTest::Json ShownAvatarTest::Ask(const std::string& type, const std::string& method, const Json& body) {
    const int id = ++m_lastInstanceId;
    const auto reply = [this, id] {
        return std::ranges::find_if(host.sent, [id](const Json& envelope) { return envelope["instanceId"] == id; });
    };
    host.Queue(type, method, id, body);
    return FramesUntil([&] { return reply() != host.sent.end(); }) ? (*reply())["body"] : Json();
}

bool ShownAvatarTest::Rebuild(AvatarUseCase useCase) {
    const auto box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    std::string callbacks;
    avatar->AsyncRebuild(
        box, useCase, [&callbacks] { callbacks += "built "; }, [&callbacks] { callbacks += "done"; });
    // No frame runs in between, so both callbacks must have come, once each and in this order, by
    // the time AsyncRebuild returns.
    EXPECT_EQ(callbacks, "built done");
    return !box->hasError();
}

std::vector<com::corvantad::qn::RequireUpdateAvatar> ShownAvatarTest::Uploads() const {
    std::vector<com::corvantad::qn::RequireUpdateAvatar> bodies;
    for (const server::Request& request : server->Requests("avatar/main")) {
        if (request.Header("x-message-id") == "20002")
            bodies.push_back(com::corvantad::qn::RequireUpdateAvatar::ParsePartialFrom(
                Bytes(request.body.begin(), request.body.end())));
    }
    return bodies;
}

Handle<Node> ShownAvatarTest::Bone(std::string_view name) const {
    const BoneMap& bones = avatar->allBoneMap();
    const auto bone = bones.find(engine::NameHash(name));
    return bone != bones.end() ? bone->second : nullptr;
}

Handle<engine::SkinnedMeshRenderer> ShownAvatarTest::Piece(const std::string& name) const {
    // Piece("Head") looks for "__Mesh_Head", and Piece("__SpringHair_") for
    // "__Mesh___SpringHair_".
    const Handle<Node> node = avatar->holderTransform()->Find("__Mesh_" + name);
    return node ? node->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
}

void ShownAvatarTest::HoldHairStill() const {
    const auto springs = avatar->holderTransform()->GetComponent<SpringDynamics::SpringManager>();
    if (!springs)
        return;
    // Switching the manager off would by itself freeze the hair wherever its last step left it, so
    // each bone is also turned back to its rest rotation.
    springs->setEnabled(false);
    for (const Handle<SpringDynamics::SpringBone>& bone : springs->springBones()) {
        bone->Begin();
        bone->node()->setLocalRotation(bone->restLocalRotation());
    }
}

void ShownAvatarTest::LeaveForHome() {
    WindowManager::instance().OpenWindow(SdkApp::HomeState::kName, true, {}, true);
}
