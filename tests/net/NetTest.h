#pragma once

#include "net/NetClient.h"
#include "tessil/api/net.h"
#include "tests/support/TestServer.h"

namespace test {

/// A request client that talks to a local server.
class NetTest : public EngineTest {
protected:
    /// Long enough for a loaded machine to answer, short enough to wait for.
    static constexpr float kShortTimeout = 0.25f;

    NetTest() {
        NetClient::Initialize();
        client().setLogicURL(server.baseUrl());
    }
    ~NetTest() override { TessilEnvironment_Shutdown(1); }

    static NetClient& client() { return *NetClient::instance(); }

    [[nodiscard]] bool WaitForBoxes(std::size_t count) {
        return FramesUntil([&] { return host.BoxContents().size() >= count; });
    }
    [[nodiscard]] bool WaitForRequests(std::size_t count) {
        return FramesUntil([&] { return server.Requests().size() >= count; });
    }
    void ConfirmTip() {
        host.Confirm(host.SentOfType("MessageBox").back());
        Frame();
    }
    /// Gives whatever must not happen the time to happen.
    void Settle() {
        int frames = 0;
        ASSERT_TRUE(FramesUntil([&] { return ++frames > 30; }));
    }
    static void StartNativeLibrary() { TessilEnvironment_Initialize("tests", "", "", "", "", 1); }

    TestServer server;
};

} // namespace test
