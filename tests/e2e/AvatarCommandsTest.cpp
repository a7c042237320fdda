/*
 * Plays the host: the tests send text commands to the module and judge it by the lines it answers,
 * the requests that reach the sample server and the pictures it renders. A reply repeats the id of
 * its command after the '#', while the messages that the module sends unasked carry a negative one
 * here. The login names the avatar that a main load fetches, so a test that needs an avatar
 * starts, logs in and loads before it acts. Sending only posts a command; waiting for lines or
 * running frames lets longer work finish.
 */
#include "core/Types.h"
#include "engine/graphics/Image.h"
#include "tests/e2e/SampleTest.h"

namespace {

using namespace testing;
using server::Fault;

class AvatarCommands : public test::SampleTest {};

TEST_F(AvatarCommands, WithoutALastAvatarThereIsNothingToLoad) {
    Start();
    // Having no avatar to load counts as success: the reply is 0 and no request goes out.
    EXPECT_THAT(Ask(kLoadMain, 1), ElementsAre(EndsWith(R"(#1 {"resultCode":0})")));
    // With nothing to fetch, the load ends while Enter is still being handled, so its message
    // precedes the reply to Enter. A load that takes frames reports after that reply, as in the
    // next test.
    EXPECT_THAT(Ask("LoadAvatarState+Enter", 2),
                ElementsAre(R"(LoadAvatarState+OnAvatarLoaded#-2 {"resultCode":0})", "LoadAvatarState+Enter#2 {}"));
    EXPECT_THAT(server.Requests("avatar/main"), IsEmpty());
}

TEST_F(AvatarCommands, TheLoadingStateRaisesTheErrorFirstAndReportsEvenWhenItIsClosed) {
    // This id cannot name a folder in the cache, so the load fails at once, inside Enter.
    StartAndLogIn("../x");
    Send("LoadAvatarState+Enter", 1);
    EXPECT_THAT(Until("OnAvatarLoaded"), ElementsAre(StartsWith("CriticalErrorBox+Show"),
                                                     EndsWith(R"({"resultCode":-1})"), "LoadAvatarState+Enter#1 {}"));
    Ask("LoadAvatarState+Exit", 2);

    LogIn("avatar-1");
    Send("LoadAvatarState+Enter", 3);
    // Leaving the state does not cancel the load, which still has to report its success.
    Send("LoadAvatarState+Exit", 4);
    EXPECT_THAT(Until("OnAvatarLoaded"), ElementsAre("LoadAvatarState+Enter#3 {}", EndsWith(R"({"resultCode":0})")));
}

TEST_F(AvatarCommands, AnExpiredTokenIsReportedToTheHost) {
    StartAndLogIn();
    // Only the first request for the avatar is answered with the error code. The lines up to the
    // box must then hold exactly one message about the token.
    server.Fail(Fault::ErrorCode(8), 1, "avatar/main");
    Send(kLoadMain, 1);
    EXPECT_THAT(Until("Box+"), Contains(StartsWith("User+OnTokenExpired#-")).Times(1));
}

TEST_F(AvatarCommands, TheLoginOutlivesAShutdown) {
    StartAndLogIn();
    ShutDownAndResume();

    // No login is sent after the resume, so the key and the session in these headers can only come
    // from the one before the shutdown.
    EXPECT_TRUE(Loads());
    EXPECT_EQ(server.Requests("avatar/main").back().Header("authorization"), "key");
    EXPECT_EQ(server.Requests("avatar/main").back().Header("x-session"), "0:demo:1");
}

TEST_F(AvatarCommands, AnotherAvatarStandsBesideTheMainOneUntilItTakesItsPlace) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    ASSERT_TRUE(Loads(kLoadOther, {{"avatarId", "avatar-2"}}));
    // The command named no role, so the files go below a folder that stands in for it.
    EXPECT_TRUE(std::filesystem::exists(persist / "roles/_other_role_/avatar-2"));

    // Only the role avatar's content is kept, so this would ask the server had the other one taken its place.
    Frames(5);
    ASSERT_TRUE(Loads());
    // One request for each avatar: the repeated main load was answered from the content that was
    // kept.
    EXPECT_THAT(server.Requests("avatar/main"), SizeIs(2));
    EXPECT_TRUE(IsRegistered("avatar-2"));

    // Only the flag differs from the earlier load of avatar-2. It makes this the main avatar and
    // removes avatar-1.
    ASSERT_TRUE(Loads(kLoadOther, {{"avatarId", "avatar-2"}, {"isMainAvatar", true}}));
    EXPECT_FALSE(IsRegistered("avatar-1"));
    // An unknown id gets the same reply as a successful unload, so only the registration shows
    // what happened. Without an id, the main avatar is unloaded, which by now is avatar-2.
    EXPECT_EQ(Call(kUnload, {{"avatarId", "nobody"}}), "{}");
    EXPECT_TRUE(IsRegistered("avatar-2"));
    EXPECT_EQ(Call(kUnload), "{}");
    EXPECT_FALSE(IsRegistered("avatar-2"));
}

TEST_F(AvatarCommands, FlagsChooseThePropertiesThatAreSetAndRead) {
    StartAndLogIn();
    const corvanta::Picture emptyStage = Look();
    ASSERT_TRUE(Loads());
    const auto get = [this](int flags) { return Call("Avatar+GetProperties", {{"id", "avatar-1"}, {"flags", flags}}); };
    // The body always holds a position and a rotation, and never a scale or a visibility, so the
    // flags alone decide what is applied and what falls back to a default.
    const auto set = [this](int flags) {
        const Json position{{"x", 0.5}, {"y", 0}, {"z", -1}};
        return Ask("Avatar+SetProperties", 1,
                   {{"id", "avatar-1"},
                    {"flags", flags},
                    {"position", position},
                    {"rotation", {{"x", 0}, {"y", -90}, {"z", 0}}}});
    };

    EXPECT_EQ(get(0), R"({"flags":0})");
    // Bit 1 stands for the position, 2 for the rotation, 4 for the scale and 8 for the visibility.
    // Setting answers with no line at all.
    EXPECT_THAT(set(1 | 2), IsEmpty());
    // 1 + 4 + 8 gives the 13 that comes back, and the rotation, though it was set, is left out
    // because bit 2 is missing.
    EXPECT_EQ(
        Json::parse(get(1 | 4 | 8)),
        Json::parse(R"({"position":{"x":0.5,"y":0,"z":-1},"scale":{"x":1,"y":1,"z":1},"visible":true,"flags":13})"));
    // Angles are read back between 0 and 360, so the -90 that was set returns as 270.
    EXPECT_NEAR(Json::parse(get(2)).at("rotation").at("y").get<float>(), 270, 0.01);

    // What is left out counts as zero, or as hidden.
    set(4);
    EXPECT_EQ(Json::parse(get(4)).at("scale").at("x"), 0);
    EXPECT_LT(Difference(Look(), emptyStage), 0.01);
    set(8);
    EXPECT_EQ(get(8), R"({"visible":false,"flags":8})");
}

TEST_F(AvatarCommands, InTheCosmeticsStateTheHostsTouchesTurnTheAvatarUpToItsLimit) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    const auto yaw = [this] {
        const Json properties = Json::parse(Call("Avatar+GetProperties", {{"id", "avatar-1"}, {"flags", 2}}));
        return properties.at("rotation").at("y").get<float>();
    };
    // The touch goes from x = 1 at step 0 to x = 36 at step 7, one frame for each step. The 60
    // frames afterwards let any movement that follows the release end before the angle is read.
    const auto drag = [this] {
        for (int step = 0; step < 8; ++step) {
            const auto phase = step == 0   ? corvanta::TouchPhase::Began
                               : step == 7 ? corvanta::TouchPhase::Ended
                                           : corvanta::TouchPhase::Moved;
            module->Touch(0, phase, static_cast<float>(1 + 5 * step), 32);
            Frames(1);
        }
        Frames(60);
    };
    drag();
    EXPECT_EQ(yaw(), 0) << "nothing listens before the state is entered";

    Send("CosmetState+Enter", NextId());
    Frames(1);
    drag();
    // A drag to the right turns the avatar to its left, as far as the first stage allows.
    EXPECT_NEAR(yaw(), 360 - 33, 0.01);
}

TEST_F(AvatarCommands, SwitchingTheMainAvatarCarriesNothingFromOneToTheOther) {
    const std::filesystem::path photo = data.path() / "portrait.png";
    // The view of the cosmetics state and the portrait, each as many frames after the load.
    const auto show = [&](const std::string& avatarId) {
        LogIn(avatarId);
        EXPECT_TRUE(Loads());
        Frames(20);
        const corvanta::Picture view = Look();
        Send("System+DepressRender", 0, {{"renderType", 0}});
        Send("System+CaptureScreen", NextId(), {{"capturedImagePathName", photo.string()}});
        // The capture has these four frames to write its file, which is read right afterwards.
        Frames(4);
        Send("System+DepressRender", 0, {{"renderType", 1}});
        const std::string file = test::ReadFile(photo);
        const engine::Image portrait = engine::DecodePng(Bytes(file.begin(), file.end()));
        // Were the file left in place, a later capture that wrote nothing would pass off this
        // portrait as its own.
        std::filesystem::remove(photo);
        return std::pair{view, corvanta::Picture{portrait.width, portrait.height, portrait.rgba}};
    };
    // Destroying the module drops everything it held in memory, while its files on disk stay. The
    // state is entered before the load, so that the view is framed as in the rounds that follow.
    const auto inNewProcess = [&](const std::string& avatarId) {
        module.reset();
        StartAndLogIn(avatarId);
        Send("CosmetState+Enter", NextId());
        return show(avatarId);
    };
    const auto [view, portrait] = inNewProcess("avatar-1");
    const auto [otherView, otherPortrait] = show("avatar-2");
    // The avatars must differ by more than the 0.035 allowed below, or a picture of the wrong one
    // could pass for the right one.
    ASSERT_GT(Difference(otherView, view), 0.04);
    ASSERT_GT(Difference(otherPortrait, portrait), 0.04);
    const auto [viewAgain, portraitAgain] = show("avatar-1");
    const auto [otherViewAlone, otherPortraitAlone] = inNewProcess("avatar-2");

    // Not the face or the skin, the make-up, the body's shape, the light or the framing. The first avatar's hair has a
    // wind, which draws from the shared generator, so the idle pose that later draws pick may differ from the first,
    // and the soft occlusion along her outline with it; in her portraits only the light that her body bounces onto
    // the face, by a few levels.
    EXPECT_LT(Difference(viewAgain, view), 0.035);
    EXPECT_LE(LargestDifference(portraitAgain, portrait), 6);
    EXPECT_TRUE(otherViewAlone.pixels == otherView.pixels);
    EXPECT_TRUE(otherPortraitAlone.pixels == otherPortrait.pixels);
}

TEST_F(AvatarCommands, ASkuIsAskedForOnceAndAnUnknownOneEveryTime) {
    StartAndLogIn();
    const auto load = [this](const char* spuId, const char* skuId) {
        return Call("SpuInfo+LoadSku", {{"spuId", spuId}, {"skuId", skuId}});
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(load("hair", "hair-bob"), R"({"result":0})");
        EXPECT_EQ(load("hair", "hair-none"), R"({"result":-1})");
    }
    EXPECT_EQ(load("", "hair-bob"), R"({"result":-1})");
    EXPECT_EQ(load("hair", ""), R"({"result":-1})");
    // hair-bob is asked for once and hair-none in both rounds, which makes three. The calls with
    // an empty id fail without reaching the server.
    EXPECT_THAT(server.Requests("mall/sku"), SizeIs(3));
}

TEST_F(AvatarCommands, TheCreationChecksThePhotographsThatTheHostHandedTheModule) {
    StartAndLogIn("");
    const auto photo = [&](const char* name) {
        const std::string file = test::ReadFile(sample / "photos" / name);
        return std::vector<std::uint8_t>(file.begin(), file.end());
    };
    // The command that enters the state carries no pictures, so the photographs have to be handed
    // over before it.
    module->SetFacePhotos(photo("no-face.png"), photo("side.png"));
    const int id = NextId();
    Send("CreateAvatarState+Enter", id);
    EXPECT_THAT(Until("OnCreationFailed"),
                ElementsAre(fmt::format("CreateAvatarState+Enter#{} {{}}", id),
                            AllOf(StartsWith("CreateAvatarState+OnCreationFailed#-"), EndsWith(R"( {"reason":1})"))));
    // The failure is final: neither a second message nor a box follows it.
    EXPECT_THAT(Frames(10), IsEmpty());
}

} // namespace
