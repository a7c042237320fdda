#include "tests/e2e/ModuleLog.h"
#include "tests/e2e/SampleTest.h"

namespace {

using SpringHair = test::SampleTest;

// "avatar-1" wears the ponytail on springs with a wind, "avatar-2" long hair that does not move, "avatar-3" a braid on
// springs without wind. Under the sanitizers, a spring or a wind left stepping what a change destroyed is a fault.
TEST_F(SpringHair, HairOnSpringsGivesWayToOtherHairThroughLoadsAReloadAndAResume) {
    const test::ModuleLog log;
    StartAndLogIn("avatar-1");
    ASSERT_TRUE(Loads());
    Frames(10);
    for (const char* avatar : {"avatar-2", "avatar-3", "avatar-1"}) {
        SCOPED_TRACE(avatar);
        LogIn(avatar);
        ASSERT_TRUE(Loads());
        Frames(10);
    }
    ASSERT_TRUE(Loads(kLoadOther, {{"avatarId", "avatar-3"}}));
    Frames(10);
    EXPECT_EQ(Call(kUnload), "{}");
    ASSERT_TRUE(Loads());
    Frames(10);

    ShutDownAndResume();
    LogIn("avatar-3");
    ASSERT_TRUE(Loads());
    Frames(10);
    EXPECT_EQ(log.Text().find("[error]"), std::string::npos) << log.Text();
}

} // namespace
