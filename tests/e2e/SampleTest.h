#pragma once

#include "tests/e2e/ModuleTest.h"

namespace test {

/// The module with the sample package, against a copy of the sample server's data that a test may damage.
class SampleTest : public ModuleTest {
protected:
    static constexpr const char* kLoadMain = "AvatarManager+LoadAndBuildMainAvatar";
    static constexpr const char* kLoadOther = "AvatarManager+LoadOtherAvatar";
    static constexpr const char* kUnload = "AvatarManager+UnloadOtherAvatar";

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(sample / "package")) << "Build the target \"sample\" first.";
        options.packageFolder = sample / "package";
        std::filesystem::copy(sample / "server", server.folder.path(), std::filesystem::copy_options::recursive);
    }

    /// Like a new process over the same data folder. It draws only for Look, which keeps the frames short.
    void StartAndLogIn(const std::string& lastAvatarId = "avatar-1") {
        Start();
        Send("System+DepressRender", 0, {{"renderType", 1}});
        LogIn(lastAvatarId);
    }
    void LogIn(const std::string& lastAvatarId, const std::string& roleId = "demo") {
        Ask("User+SetLoginData", NextId(),
            {{"roleId", roleId}, {"lastAvatarId", lastAvatarId}, {"avatarToken", "key"}});
    }

    void ShutDownAndResume() {
        const int id = NextId();
        Send("System+Shutdown", id, {{"clearEverything", true}});
        Until(fmt::format("Shutdown#{} ", id));
        module->Pause(false);
        Until("on3DInitialized");
    }

    int NextId() { return ++m_lastId; }
    /// Sends a command and returns the body of its reply, which must be all that the module says.
    std::string Call(std::string_view command, const Json& body = Json::object()) {
        const int id = NextId();
        const std::string head = fmt::format("{}#{} ", command, id);
        Send(command, id, body);
        const Lines lines = Until(head);
        EXPECT_THAT(lines, testing::SizeIs(1));
        return lines.back().substr(std::min(head.size(), lines.back().size()));
    }
    bool Loads(std::string_view command = kLoadMain, const Json& body = Json::object()) {
        const std::string reply = Call(command, body);
        EXPECT_THAT(reply, testing::AnyOf(R"({"resultCode":0})", R"({"resultCode":-1})"));
        return reply == R"({"resultCode":0})";
    }
    bool IsRegistered(const std::string& avatarId) { return Call("Avatar+GetProperties", {{"id", avatarId}}) != "{}"; }

    /// Draws two frames and returns the second.
    corvanta::Picture Look() {
        Send("System+DepressRender", 0, {{"renderType", 0}});
        Frames(2);
        corvanta::Picture picture = module->ReadFrame();
        Send("System+DepressRender", 0, {{"renderType", 1}});
        return picture;
    }
    /// The share of the pixels that differ visibly.
    static double Difference(const corvanta::Picture& a, const corvanta::Picture& b) {
        int count = 0;
        for (std::size_t pixel = 0; pixel < a.pixels.size(); pixel += 4) {
            const auto differs = [&](int i) { return std::abs(a.pixels[pixel + i] - b.pixels.at(pixel + i)) > 16; };
            count += differs(0) || differs(1) || differs(2);
        }
        return static_cast<double>(count) / (a.width * a.height);
    }

    /// The most that a channel of a pixel differs by, in levels.
    static int LargestDifference(const corvanta::Picture& a, const corvanta::Picture& b) {
        int largest = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            largest = std::max(largest, std::abs(a.pixels[i] - b.pixels.at(i)));
        return largest;
    }

    const std::filesystem::path sample = BuildFolder().parent_path() / "sample";
    /// Holds the module's caches.
    const std::filesystem::path persist = data.path() / "corvanta/avatar";

private:
    int m_lastId = 100;
};

} // namespace test
