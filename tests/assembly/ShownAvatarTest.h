#pragma once

#include "avatar/AvatarEx.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/TestServer.h"

/// Throws when the sample has not been built.
std::filesystem::path SampleFolder();

/// A base of its own, so that the server outlives the engine.
struct SampleServer {
    SampleServer();

    test::TestServer server;
};

/// The whole module over the sample content, with "avatar-1" loaded as the main avatar.
class ShownAvatarTest : private SampleServer, public test::GraphicsTest {
protected:
    using Json = test::FakeHost::Json;

    void SetUp() override;
    void TearDown() override;

    /// Sends a command and runs frames until its reply, whose body it returns.
    Json Ask(const std::string& type, const std::string& method, const Json& body = Json::object());
    /// True when it went without an error.
    bool Rebuild(AvatarUseCase useCase = AvatarUseCase::Normal);

    AvatarData& document() const { return *avatar->avatarData(); }
    Handle<Node> Bone(std::string_view name) const;
    /// None when the avatar shows no such piece.
    Handle<engine::SkinnedMeshRenderer> Piece(const std::string& name) const;

    Handle<AvatarEx> avatar;

private:
    int m_lastInstanceId = 0;
};
