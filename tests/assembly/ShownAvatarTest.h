#pragma once

#include "avatar/AvatarEx.h"
#include "net/schema/ECDef.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/TestServer.h"
#include "ui/WindowManager.h"

/// Throws when the sample has not been built.
std::filesystem::path SampleFolder();

/// A base of its own, so that the server outlives the engine.
class SampleServer {
public:
    /// Serves the sample's data in place, or a copy of it that the test may change.
    explicit SampleServer(bool copyData);

    /// The data that is served.
    const std::filesystem::path& serverData() const { return m_root; }

protected:
    /// Stops the server and starts another on the same data.
    void RestartServer();

    std::optional<test::TestServer> server;

private:
    test::TempFolder m_copy;
    std::filesystem::path m_root;
};

/// The whole module over the sample content, with "avatar-1" (or `avatarId`) loaded as the main avatar.
class ShownAvatarTest : protected SampleServer, public test::GraphicsTest {
protected:
    using Json = test::FakeHost::Json;

    /// With `copyServerData` the test may change what the server holds.
    explicit ShownAvatarTest(bool copyServerData = false, std::string avatarId = "avatar-1")
        : SampleServer(copyServerData), m_avatarId(std::move(avatarId)) {}

    void SetUp() override;
    void TearDown() override;
    /// Shuts the module and the server down and starts both again over the same folders, as new processes would, with
    /// "avatar-1" loaded again.
    void RestartModuleAndServer();

    /// Sends a command and runs frames until its reply, whose body it returns.
    Json Ask(const std::string& type, const std::string& method, const Json& body = Json::object());
    /// True when it went without an error.
    bool Rebuild(AvatarUseCase useCase = AvatarUseCase::Normal);
    /// The bodies of the main avatar's uploads that the server has had.
    std::vector<com::corvantad::qn::RequireUpdateAvatar> Uploads() const;

    /// Brings the state named `State::kName` in front, as entering it by name does, and gives it.
    template <class State>
    std::shared_ptr<State> OpenInFront() {
        WindowManager::instance().OpenWindow(State::kName, true, {}, true);
        return WindowManager::instance().forgroundMainWindowAs<State>();
    }
    /// Brings the home state in front, which closes the one that was.
    void LeaveForHome();

    AvatarData& document() const { return *avatar->avatarData(); }
    Handle<Node> Bone(std::string_view name) const;
    /// None when the avatar shows no such piece.
    Handle<engine::SkinnedMeshRenderer> Piece(const std::string& name) const;
    /// Puts the spring hair back at rest and stops its steps until the next rebuild. Its swing in the wind lights what
    /// is near through the bounced light, whichever way the camera looks, so pictures then depend on frames alone.
    void HoldHairStill() const;

    Handle<AvatarEx> avatar;

private:
    int m_lastInstanceId = 0;
    std::string m_avatarId;
};
