#pragma once

#include "corvanta/AvatarModule.h"
#include "tests/support/TestServer.h"

namespace test {

/// The folder that holds bin/ and lib/.
std::filesystem::path BuildFolder();

/// Writes the least that the module starts with: its configuration, the real scene without its effects, three empty
/// archives and a basic resource bundle with what the renderer asks for.
void WriteTinyPackage(const TempFolder& package);

/// `effects` with every piece of the scene that it leaves out added, switched on.
nlohmann::ordered_json WithEveryEffect(nlohmann::ordered_json effects);

/// Runs the shared library through its public interface, against the local server.
///
/// What the module says is kept as a transcript: a notification by its name, an envelope as "Type+Method#id body".
class ModuleTest : public testing::Test, private corvanta::HostBridge {
protected:
    using Json = nlohmann::ordered_json;
    using Lines = std::vector<std::string>;

    static constexpr const char* kAssetFolder = "streaming/corvanta/kolmar/";

    ModuleTest();

    /// Makes the module, with the server's URL queued ahead of whatever was sent. It starts with the first frame.
    void Create();
    /// Create, and on to the end of start-up with an empty transcript.
    void Start();

    /// Queues "Type+Method".
    void Send(std::string_view command, int instanceId, const Json& body = Json::object());
    /// Presses OK on the last box.
    void Confirm();

    /// Both return the transcript so far and empty it.
    Lines Frames(int count);
    /// Runs frames until a line contains `text`; fails the test after two minutes.
    Lines Until(std::string_view text);
    /// Runs frames until `done` holds for the transcript so far, which `awaited` describes; fails as Until does.
    Lines Until(const std::function<bool(const Lines&)>& done, std::string_view awaited);
    /// Send, and the transcript of one frame.
    Lines Ask(std::string_view command, int instanceId, const Json& body = Json::object());

    TestServer server;
    TempFolder package;
    TempFolder data;
    corvanta::Options options;
    /// Called with each line as the module says it.
    std::function<void(const std::string&)> listener;

private:
    std::vector<corvanta::PageEvent> ReadEvents() override { return std::exchange(m_queued, {}); }
    void onEvent(int, const std::string& text, const std::optional<std::string>&) override;
    void onAttachContext() override { Note("onAttachContext"); }
    void on3DInitialized() override { Note("on3DInitialized"); }
    void onDetachContext() override { Note("onDetachContext"); }
    void onApplicationFocus(bool hasFocus) override { Note(hasFocus ? "focus" : "blur"); }
    void onApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }
    void onQuitRequested() override { Note("onQuitRequested"); }
    void Note(const std::string& line);

    std::vector<corvanta::PageEvent> m_queued;
    Lines m_transcript;
    Json m_lastBox;

protected:
    corvanta::HostBridge& host() { return *this; }

    /// Last, so that it quits while the rest is still there.
    std::unique_ptr<corvanta::AvatarModule> module;
};

} // namespace test
