#include "tests/e2e/SampleTest.h"

#include <sys/wait.h>

using testing::HasSubstr;
using testing::Not;

namespace {

class Exit : public test::SampleTest {
protected:
    /// Runs exiting-host on a data folder of its own and returns its exit code, and in `err` what it wrote there.
    int RunExitingHost(std::string& err) {
        const test::TempFolder folder;
        const std::string command =
            fmt::format("'{}' '{}' '{}' {} 2>'{}/err'", (test::BuildFolder() / "bin/exiting-host").string(),
                        options.packageFolder, folder.path().string(), server.configUrl(), folder.path().string());
        const int status = std::system(command.c_str());
        err = test::ReadFile(folder.path() / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

// The stages of a load still run on the workers while the process ends, and the module is quit only after the other
// statics have gone.
TEST_F(Exit, AHostThatExitsWhileALoadIsOnTheWorkersEndsCleanly) {
    for (int run = 0; run < 10; ++run) {
        std::string err;
        EXPECT_EQ(RunExitingHost(err), 0) << "run " << run << "\n" << err;
        EXPECT_THAT(err, Not(HasSubstr("Sanitizer"))) << "run " << run;
    }
}
