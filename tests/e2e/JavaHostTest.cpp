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

/// How many times `text` holds `part`.
std::size_t Count(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/// The POSIX locale, and Java's default charset ASCII.
constexpr std::string_view kAsciiJava = "LC_ALL=C JAVA_TOOL_OPTIONS=-Dfile.encoding=US-ASCII";

/// The Java host and the C++ host, side by side on one script.
class JavaHost : public test::SampleHost {
protected:
    /// With a fixed step and the module's work awaited, two cold runs show the same frames.
    static constexpr const char* kArguments = "--headless --size 90x160 --fixed-step 0.0333 --wait-for-work --seed 1";

    /// Runs `program` on `script` in a fresh data folder, and returns its standard output.
    std::string Output(std::string_view program, const std::string& script, std::string_view prefix = {}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(data.path()))
            fs::remove_all(entry.path());
        EXPECT_EQ(Run(script, kArguments, prefix, program), 0) << program << ": " << Read("err");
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
    std::string shown = test::kShowAvatar1;
    // A poll in place of the wait for the load: its query goes again every third frame until the avatar is built.
    const std::string loaded = R"({"do":"wait","for":{"instanceId":2,"body":{"resultCode":0}},"seconds":120})";
    const std::string query = R"({"type":"Avatar","method":"GetProperties","instanceId":7,"body":{"id":"x"}})";
    ASSERT_NE(shown.find(loaded), std::string::npos);
    shown.replace(shown.find(loaded), loaded.size(),
                  R"({"do":"poll","send":)" + query +
                      R"(,"until":{"instanceId":2,"body":{"resultCode":0}},"every":3,"seconds":120})");
    const std::size_t started = shown.find('\n') + 1;
    const std::string script = shown.substr(0, started) + R"({"do":"screenshot","path":"empty.png"}
)" + shown.substr(started) +
                               R"({"do":"screenshot","path":"avatar.png"}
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
    ASSERT_GE(Count(cpp, R"("instanceId":7)"), 2) << "the load took fewer frames than the poll's round: " << cpp;
    const engine::Image cppAvatar = Picture("avatar.png");
    const engine::Image cppPortrait = Picture("portrait.png");

    // With Java's default charset ASCII, the host's streams are UTF-8 all the same. (The launcher turns the POSIX
    // locale into C.UTF-8 for the file names, which would make the default UTF-8 too.)
    const std::string java = Output("avatar-java-host", script, kAsciiJava);
    EXPECT_EQ(java, cpp);
    for (const char* line :
         {R"({"type":"User","method":"SetLoginData","instanceId":1,"body":{}})",
          R"({"type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":2,)"
          R"("body":{"resultCode":0}})",
          R"({"event":"onApplicationFocus","value":false})", R"({"event":"onApplicationPause","value":true})",
          R"({"event":"onApplicationPause","value":false})", R"({"event":"done","do":"poll"})"})
        EXPECT_THAT(java, HasSubstr(line));
    // The method's name crossed into the module as UTF-8, surrogate pair and all.
    EXPECT_THAT(Read("err"), HasSubstr("method:😀"));

    const engine::Image javaAvatar = Picture("avatar.png");
    ASSERT_EQ(javaAvatar.height, 160);
    // The avatar stands in the middle of the picture, where the scene before her load showed none.
    const engine::Image empty = Picture("empty.png");
    ASSERT_EQ(empty.rgba.size(), javaAvatar.rgba.size());
    int covered = 0;
    int middle = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 30; x < 60; ++x, ++middle) {
            const std::size_t at = 4 * static_cast<std::size_t>(y * javaAvatar.width + x);
            for (std::size_t channel = 0; channel < 3; ++channel)
                if (std::abs(javaAvatar.rgba[at + channel] - empty.rgba[at + channel]) > 24) {
                    ++covered;
                    break;
                }
        }
    EXPECT_GT(covered, middle / 2);
    EXPECT_TRUE(javaAvatar.rgba == cppAvatar.rgba);
    EXPECT_TRUE(Picture("portrait.png").rgba == cppPortrait.rgba);
}

TEST_F(JavaHost, TakesTheWindowOptionsAndRejectsWhatTheCppHostRejects) {
    // There is no window to place, but the option is the C++ host's, and so is its check.
    EXPECT_EQ(
        Run(R"({"do":"frames","count":1})", "--size 36x64 --position -10,20 --wait-for-work", {}, "avatar-java-host"),
        0)
        << Read("err");
    for (const char* line : {R"({"do":"poll","send":1,"until":{}})", R"({"do":"poll","send":{},"until":{},"every":0})",
                             R"({"do":"poll","send":{},"until":2})"}) {
        EXPECT_EQ(Run(line, "--size 36x64", {}, "avatar-java-host"), 2) << line;
        EXPECT_THAT(Read("err"), HasSubstr("avatar-java-host: line 1: ")) << line;
    }
    EXPECT_EQ(Run("", "--position 5", {}, "avatar-java-host"), 2);
    EXPECT_THAT(Read("err"), HasSubstr("X,Y"));
}

TEST_F(JavaHost, NamesItsFilesInUtf8UnderThePosixLocale) {
    EXPECT_EQ(Run(R"({"do":"frames","count":1}
{"do":"screenshot","path":"bild-ü.png"}
)",
                  "--headless --size 36x64", kAsciiJava, "avatar-java-host"),
              0)
        << Read("err");
    EXPECT_EQ(Picture("bild-ü.png").width, 36);
}

TEST_F(JavaHost, TheJavaClassHoldsWhenTheHostsClassesThrowCloseItOrCallFromAnotherThread) {
    ASSERT_EQ(RunCommand("", fmt::format("LC_ALL=C '{}'", (test::BuildFolder() / "e2e/java-checks").string()), ""), 0)
        << Read("out") << Read("err");
    EXPECT_EQ(Read("out"), "checked: a ReadEvents that throws counts as no events\n"
                           "checked: each envelope comes as a boxed event 10 without a second parameter\n"
                           "checked: an onEvent that throws loses that one envelope\n"
                           "checked: an SdkClient method that throws leaves the module running\n"
                           "checked: another thread gets an IllegalStateException\n"
                           "checked: close from onEvent frees the module after the frame\n"
                           "checked: close from the quit request frees the module after the frame\n"
                           "dropped: a module left to the cleaner's report\n");
    const std::string log = Read("err");
    for (const char* line :
         {"corvanta-jni: PageEventHub.ReadEvents threw:", "corvanta-jni: PageEventHub.onEvent threw:",
          "corvanta-jni: SdkClient.onApplicationPause threw:",
          "corvanta: an AvatarModule was dropped without close(); it is left running"})
        EXPECT_THAT(log, HasSubstr(line));
    // The machine checked every native call.
    EXPECT_THAT(log, testing::Not(HasSubstr("WARNING")));
    EXPECT_THAT(log, testing::Not(HasSubstr("FATAL")));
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
    // Half of them are answered in the same frame, so that the envelopes going out fill a frame of references too.
    const Json login = {{"accountId", "demo"}, {"roleId", "demo"}, {"lastAvatarId", "avatar-1"}};
    for (int i = 0; i < kBatch; ++i)
        if (i % 2 == 0)
            batch.push_back({{"type", "Nobody"}, {"method", "Knows"}, {"instanceId", i + 1}, {"body", Json::object()}});
        else
            batch.push_back({{"type", "User"}, {"method", "SetLoginData"}, {"instanceId", i + 1}, {"body", login}});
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
    EXPECT_EQ(Count(log, "method:Knows"), kBatch / 2);
    EXPECT_EQ(Count(Read("out"), R"("method":"SetLoginData")"), kBatch / 2);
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
    EXPECT_EQ(Count(Read("err"), "The host has no activity."), 1) << Read("err");
    EXPECT_THAT(Read("out"), testing::Not(HasSubstr("on3DInitialized")));

    fs::remove(classes / "sdk/Environment.class");
    ASSERT_EQ(RunCommand(frames, JavaWith(unpacked.path()), "--size 36x64"), 0);
    EXPECT_EQ(Count(Read("err"), "the host lacks the class com.corvanta.avatar.sdk.Environment"), 1) << Read("err");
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
