#pragma once

#include "tests/e2e/ModuleTest.h"

#include <sys/wait.h>

namespace test {

/// Runs a host program with a script on its standard input, in a data folder of its own, against the local server.
class ReferenceHost : public testing::Test {
protected:
    ReferenceHost() { test::WriteTinyPackage(package); }

    /// Runs avatar-host, or another host program, in the data folder and returns its exit code.
    int Run(std::string_view input, std::string_view arguments = "--headless --size 36x64",
            std::string_view prefix = {}, std::string_view program = "avatar-host") {
        return RunCommand(input, fmt::format("{} '{}'", prefix, (test::BuildFolder() / "bin" / program).string()),
                          arguments);
    }
    /// Runs the host that `command` starts, with the package, data folder and server, in the data folder.
    int RunCommand(std::string_view input, std::string_view command, std::string_view arguments) {
        data.Write("in", input);
        const std::string line =
            fmt::format("cd '{}' && {} --package '{}' --data . --config-url {} {} <in >out 2>err", data.path().string(),
                        command, packageFolder.string(), server.configUrl(), arguments);
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const char* name) const { return test::ReadFile(data.path() / name); }

    test::TestServer server;
    test::TempFolder package;
    test::TempFolder data;
    std::filesystem::path packageFolder = package.path();
};

/// The host programs with the sample package, against a copy of the sample server's data.
class SampleHost : public ReferenceHost {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(sample / "package")) << "Build the target \"sample\" first.";
        packageFolder = sample / "package";
        std::filesystem::copy(sample / "server", server.folder.path(), std::filesystem::copy_options::recursive);
    }

    const std::filesystem::path sample = test::BuildFolder().parent_path() / "sample";
};

/// Logs in, builds "avatar-1" and shows her in the cosmetics state for 40 frames.
inline const std::string kShowAvatar1 = R"({"do":"wait","for":{"event":"on3DInitialized"},"seconds":120}
{"type":"User","method":"SetLoginData","instanceId":1,"body":{"accountId":"demo","roleId":"demo","lastAvatarId":"avatar-1"}}
{"type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":2,"body":{}}
{"do":"wait","for":{"instanceId":2,"body":{"resultCode":0}},"seconds":120}
{"type":"CosmetState","method":"Enter","instanceId":3,"body":{}}
{"do":"frames","count":40}
)";

} // namespace test
