#include "engine/graphics/Image.h"
#include "tests/e2e/ReferenceHost.h"

#include <spawn.h>
#include <unistd.h>

#include <fstream>
#include <thread>

using testing::HasSubstr;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

/// The Java host and the C++ host, side by side on one script.
class JavaHost : public test::SampleHost {
protected:
    static constexpr const char* kArguments = "--headless --size 90x160 --fixed-step 0.0333 --seed 1";

    /// Runs `program` on `script` in a fresh data folder, and returns its standard output.
    std::string Output(std::string_view program, const std::string& script) {
        for (const fs::directory_entry& entry : fs::directory_iterator(data.path()))
            fs::remove_all(entry.path());
        EXPECT_EQ(Run(script, kArguments, {}, program), 0) << program << ": " << Read("err");
        return Read("out");
    }

    engine::Image Picture(const char* name) const {
        const std::string png = Read(name);
        return engine::DecodePng(std::vector<std::uint8_t>(png.begin(), png.end()));
    }

    /// The Java host with the host's classes from `classes`, when given, in place of its jar.
    static std::string JavaWith(const fs::path& classes, std::string_view javaOptions = {}) {
        const std::string options = javaOptions.empty() ? "" : fmt::format("JAVA_TOOL_OPTIONS='{}'", javaOptions);
        const std::string host = classes.empty() ? "" : fmt::format("AVATAR_JAVA_HOST_CLASSES='{}'", classes.string());
        return fmt::format("{} {} '{}'", host, options, (test::BuildFolder() / "bin/avatar-java-host").string());
    }
};

TEST_F(JavaHost, GivesTheSameLinesAndPicturesAsTheCppHost) {
    const std::string script = test::kShowAvatar1 + R"({"do":"screenshot","path":"avatar.png"}
{"type":"System","method":"CaptureScreen","instanceId":4,"body":{"capturedImagePathName":"portrait.png"}}
{"do":"frames","count":10}
{"do":"focus","value":false}
{"do":"pause","value":true}
{"do":"frames","count":2}
{"do":"pause","value":false}
{"do":"focus","value":true}
{"type":"X","method":"😀","instanceId":6,"body":{}}
{"do":"frames","count":2}
)";
    const std::string cpp = Output("avatar-host", script);
    const engine::Image cppAvatar = Picture("avatar.png");
    const engine::Image cppPortrait = Picture("portrait.png");

    const std::string java = Output("avatar-java-host", script);
    EXPECT_EQ(java, cpp);
    for (const char* line :
         {R"({"type":"User","method":"SetLoginData","instanceId":1,"body":{}})",
          R"({"type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":2,)"
          R"("body":{"resultCode":0}})",
          R"({"event":"onApplicationFocus","value":false})", R"({"event":"onApplicationPause","value":true})",
          R"({"event":"onApplicationPause","value":false})"})
        EXPECT_THAT(java, HasSubstr(line));
    // The method's name crossed into the module as UTF-8, surrogate pair and all.
    EXPECT_THAT(Read("err"), HasSubstr("method:😀"));

    const engine::Image javaAvatar = Picture("avatar.png");
    EXPECT_EQ(javaAvatar.height, 160);
    EXPECT_TRUE(javaAvatar.rgba == cppAvatar.rgba);
    EXPECT_TRUE(Picture("portrait.png").rgba == cppPortrait.rgba);
}

TEST_F(JavaHost, StartsAgainInTheJavaMachineAfterAShutdown) {
    const std::string java = Output("avatar-java-host", R"({"do":"wait","for":{"event":"on3DInitialized"},"seconds":120}
{"type":"System","method":"Shutdown","instanceId":5,"body":{}}
{"do":"wait","for":{"event":"onDetachContext"}}
{"do":"pause","value":true}
{"do":"pause","value":false}
{"do":"wait","for":{"event":"on3DInitialized"},"seconds":120}
)");
    const std::string started = R"({"event":"on3DInitialized"})";
    EXPECT_NE(java.find(started), java.rfind(started)) << java;
}

TEST_F(JavaHost, ABatchOfHundredsOfEventsPassesTheMachinesChecksOfEveryNativeCall) {
    constexpr int kBatch = 600;
    Json batch = Json::array();
    for (int i = 0; i < kBatch; ++i)
        batch.push_back({{"type", "Nobody"}, {"method", "Knows"}, {"instanceId", i + 1}, {"body", Json::object()}});
    const std::string script = R"({"do":"wait","for":{"event":"on3DInitialized"},"seconds":120}
)" + batch.dump() + R"(
{"do":"frames","count":2}
)";
    // The machine checks every call of the binding: local references beyond the frame's room, calls with an exception
    // pending, strings and arrays released as they were taken.
    ASSERT_EQ(RunCommand(script, JavaWith(fs::path(), "-Xcheck:jni"), kArguments), 0) << Read("err");
    const std::string log = Read("err");
    EXPECT_THAT(log, testing::Not(HasSubstr("WARNING")));
    EXPECT_THAT(log, testing::Not(HasSubstr("FATAL")));
    std::size_t unknown = 0;
    for (auto at = log.find("method:Knows"); at != std::string::npos; at = log.find("method:Knows", at + 1))
        ++unknown;
    EXPECT_EQ(unknown, kBatch);
}

TEST_F(JavaHost, RunsTheModuleInsideTheJavaMachinesProcess) {
    data.Write("in", test::kShowAvatar1);
    const std::string command =
        fmt::format("cd '{}' && exec '{}' --package '{}' --data . --config-url {} {} <in >out 2>err",
                    data.path().string(), (test::BuildFolder() / "bin/avatar-java-host").string(),
                    packageFolder.string(), server.configUrl(), kArguments);
    const char* arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t host = 0;
    ASSERT_EQ(posix_spawn(&host, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments), environ), 0);

    std::string maps;
    for (int wait = 0; wait < 1200 && Read("out").find("on3DInitialized") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream file(fmt::format("/proc/{}/maps", host));
    maps.assign(std::istreambuf_iterator<char>(file), {});
    int status = 0;
    waitpid(host, &status, 0);

    EXPECT_THAT(maps, HasSubstr("/libjvm.so"));
    EXPECT_THAT(maps, HasSubstr("/libcorvanta-jni.so"));
    EXPECT_THAT(maps, HasSubstr("/libcorvanta.so"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read("err");
}

TEST_F(JavaHost, WithoutAHostClassOrActivityItFailsWithOneLineThatNamesWhatIsMissing) {
    // The host's classes, unpacked, so that one can be left out.
    const test::TempFolder unpacked;
    ASSERT_EQ(std::system(fmt::format("cd '{}' && '{}' xf '{}'", unpacked.path().string(), CORVANTA_JAR_TOOL,
                                      (test::BuildFolder() / "lib/avatar-java-host.jar").string())
                              .c_str()),
              0);
    const fs::path classes = unpacked.path() / "com/corvanta/avatar";
    const std::string frames = R"({"do":"frames","count":3})";

    ASSERT_EQ(RunCommand(frames, JavaWith(unpacked.path(), "-Davatar.activity=none"), "--size 36x64"), 0);
    EXPECT_THAT(Read("err"), HasSubstr("The host has no activity."));
    EXPECT_THAT(Read("out"), testing::Not(HasSubstr("on3DInitialized")));

    fs::remove(classes / "sdk/Environment.class");
    ASSERT_EQ(RunCommand(frames, JavaWith(unpacked.path()), "--size 36x64"), 0);
    EXPECT_THAT(Read("err"), HasSubstr("the host lacks the class com.corvanta.avatar.sdk.Environment"));
    EXPECT_THAT(Read("out"), testing::Not(HasSubstr("on3DInitialized")));

    fs::remove(classes / "PageEventHub.class");
    EXPECT_EQ(RunCommand(frames, JavaWith(unpacked.path()), "--size 36x64"), 1);
    EXPECT_EQ(Read("err"), "avatar-java-host: the host lacks the class com.corvanta.avatar.PageEventHub\n");
    EXPECT_EQ(Read("out"), "");
    // None of them brought the machine down.
    for (const fs::directory_entry& entry : fs::directory_iterator(data.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("hs_err")) << entry.path();
}

} // namespace
