/*
 * Takes the module from creation to on3DInitialized and back down through Shutdown or Quit, with
 * faulty servers, damaged packages and hosts that interfere on the way. The tests queue commands,
 * run frames and compare the lines the module says, often as a complete list, so that an extra box
 * or a second start shows up. Shutdown leaves a module that Pause(false) starts again, while Quit
 * is final for it. Lines already returned by one call do not appear in the next, so the order of
 * the reads matters.
 */
#include "tessil/api/core.h"
#include "tests/e2e/ModuleTest.h"

#include <thread>

using server::Fault;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

using StartUp = test::ModuleTest;
using Shutdown = test::ModuleTest;

// The doubled brace is a literal one, and the text stops before the closing brace so that further
// fields may follow. CriticalBox("GeneralError") looks for
// {"actionType":0,"content":"GeneralError".
auto CriticalBox(std::string_view key, int action = 0) {
    return HasSubstr(fmt::format(R"({{"actionType":{},"content":"{}")", action, key));
}

} // namespace

TEST_F(StartUp, AttachesFetchesOnceReportsTheSceneAndShowsTheBackground) {
    Send("SceneLoadingState+Enter", 1);
    Create();
    EXPECT_THAT(Until("on3DInitialized"),
                ElementsAre("onAttachContext", "SceneLoadingState+OnSceneLoaded#-2 {}", "on3DInitialized"));
    EXPECT_EQ(server.Requests().size(), 1u);

    // The backdrop is a light grey, and lightest above the middle.
    const corvanta::Picture picture = module->ReadFrame();
    // Pixels lie row by row with four bytes each, red first. In a picture 36 wide, red(18, 25) is
    // byte 4 * (25 * 36 + 18) = 3672.
    const auto red = [&](int x, int y) { return picture.pixels.at(4 * (y * picture.width + x)); };
    EXPECT_NEAR(red(18, 25), 0.8 * 255, 2);
    EXPECT_GT(red(18, 0), red(18, 63) + 10);
}

TEST_F(StartUp, AServerThatIsDownRaisesOneTipWhoseConfirmationFetchesAgain) {
    server.Fail(Fault::Drop());
    Create();
    EXPECT_THAT(Until("MessageBox"), ElementsAre("onAttachContext", HasSubstr("NetGeneralError")));
    EXPECT_THAT(Frames(5), IsEmpty());
    Confirm();
    // No second onAttachContext: the confirmation carries the same start-up on instead of
    // beginning a new one.
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("on3DInitialized"));
}

TEST_F(StartUp, AConfigurationThatCannotBeUsedRaisesABoxThatOffersANewTry) {
    constexpr int kReloginOrQuit = 1;
    for (const std::string body :
         {R"({"res_url": "", "server_url": "", "resource": "1", "resource_crc": "0", "version": "1"})", "[1]",
          "{\"res_url\": ", ""}) {
        server.Fail(Fault::Reply({.body = body}));
        Create();
        EXPECT_THAT(Until("Box").back(), CriticalBox("NetGeneralError", kReloginOrQuit)) << body;
    }
}

TEST_F(StartUp, AResourceVersionThatIsNotDecimalTextStopsItSilently) {
    // The version is the number 1 here, not the text "1".
    server.folder.Write("config.json", R"({"resource": 1})");
    Create();
    Frames(1);
    // The query raises a box until the configuration is held.
    for (int attempts = 0; Ask("System+GetConfigValueInAppInfo", 1).back() != "System+GetConfigValueInAppInfo#1 {}";) {
        // Arrival of the configuration depends on real time, not on frames. With 10 ms a turn, the
        // test gives up after about 30 seconds.
        ASSERT_LT(++attempts, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frames(1);
    }
    EXPECT_THAT(Frames(10), IsEmpty());
}

TEST_F(StartUp, AnArchiveMissingFromThePackageComesFromTheServer) {
    const fs::path archive = package.path() / kAssetFolder / "ad/be_agl3.bytes";
    // The server's copy is read from the package, so this has to come before the removal.
    server.folder.Write("res/ad/be_agl3.bytes", test::ReadFile(archive));
    fs::remove(archive);
    Create();
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
    EXPECT_EQ(server.Requests("ad/be_agl3.bytes").size(), 1u);
}

TEST_F(StartUp, ADamagedBeautyArchiveRaisesTheBox) {
    package.Write(kAssetFolder + std::string("ad/be_agl3.bytes"), "not an archive");
    Create();
    EXPECT_THAT(Until("Box"), ElementsAre("onAttachContext", CriticalBox("GeneralError")));
}

TEST_F(StartUp, TheContentCacheIsWipedOncePerContentVersionWhenTheServerAsks) {
    // The runs build on each other through the data folder. "Content" does not match, as case
    // counts; "content" then keeps the file because the version is still 1; version 2 wipes it,
    // with the flag found inside a list; the same version again does not.
    const std::tuple<const char*, const char*, bool> runs[] = {
        {"1", "Content", true}, {"1", "content", true}, {"2", "logs,content", false}, {"2", "content", true}};
    for (const auto& [version, flags, kept] : runs) {
        const std::string cached = data.Write("corvanta/part/content/resfile/a.bytes", "a");
        package.Write("resources/Config/config.json",
                      Json{{"CorvantaVersion", version}, {"PersistPart", "/part"}}.dump());
        server.folder.Write("config.json", Json{{"clearFlags", flags}}.dump());
        Start();
        EXPECT_EQ(fs::exists(cached), kept) << version << ' ' << flags;
    }
}

TEST_F(StartUp, WhatPreventsItIsToldToTheHost) {
    // The options are captured by reference, so the change to the package folder further down
    // reaches the last call.
    const auto reason = [&] { return corvanta::AvatarModule::Create(options, host()).error; };
    Create();
    EXPECT_THAT(reason(), HasSubstr("one engine"));
    // While this module runs, the refusal would be about the one engine and not about the package.
    module->Quit();
    package.Write("resources/Config/scene.json", "{}");
    EXPECT_THAT(reason(), HasSubstr("scene.json"));
    // The unusable scene.json stays in place, so the error has to name the missing config.json in
    // spite of it.
    fs::remove(package.path() / "resources/Config/config.json");
    EXPECT_THAT(reason(), HasSubstr("config.json"));
    options.packageFolder += "/nowhere";
    EXPECT_THAT(reason(), HasSubstr("nowhere"));
}

TEST_F(Shutdown, AtAnyFrameOfStartUpDetachesRepliesAndCanBeResumed) {
    // One archive comes from the server, so that start-up takes several frames after the configuration.
    const fs::path archive = package.path() / kAssetFolder / "ad/sa_agl3.bytes";
    server.folder.Write("res/ad/sa_agl3.bytes", test::ReadFile(archive));
    fs::remove(archive);
    // Taken before the first module exists, so that a native object left behind by a round shows
    // as a difference at its end.
    const std::int64_t nativeObjects = Object_GetLiveCount();

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Create();
        // Two rounds share each frame count from 0 to 9, one with clearEverything 0 and one with
        // 1. Round 7 shuts down after 3 frames with 1, then idles for 7 % 3 = 1 frame.
        EXPECT_THAT(Frames(round / 2), testing::Each(testing::Not(HasSubstr("Box"))));
        Send("System+Shutdown", 1, {{"clearEverything", round % 2}});
        // Two shutdowns in one batch give a single detach, and both are answered in the frame
        // after it.
        EXPECT_EQ(Ask("System+Shutdown", 2).back(), "onDetachContext");
        EXPECT_THAT(Frames(1), ElementsAre("System+Shutdown#1 {}", "System+Shutdown#2 {}"));
        EXPECT_THAT(Frames(round % 3), IsEmpty());

        module->Pause(false);
        EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
        module->Quit();
        EXPECT_THAT(Frames(1), ElementsAre("onDetachContext"));
        EXPECT_EQ(Object_GetLiveCount(), nativeObjects);
    }
}

TEST_F(Shutdown, AResumeFetchesTheConfigurationOnlyIfItHadNotArrived) {
    server.Fail(Fault::Stall());
    Create();
    while (server.Requests().empty())
        Frames(1);
    for (int round = 0; round < 20; ++round) {
        Send("System+Shutdown", 1);
        Until("System+Shutdown#1");
        module->Pause(false);
        Until("on3DInitialized");
    }
    // The first shutdown comes while the first fetch is stalled, so that resume fetches again. The
    // other 19 find the configuration held and add nothing to the 2.
    EXPECT_EQ(server.Requests("config.json").size(), 2u);
    server.ReleaseStalled();
}

TEST_F(Shutdown, AResumeRaisesItsOwnTipWhenTheLastOneWasNeverAnswered) {
    server.Fail(Fault::Drop());
    Create();
    Until("MessageBox");
    Ask("System+Shutdown", 1);
    // The resumed module has to fail as well, or there would be no second tip to wait for. A tip
    // still counted as open from before the shutdown would keep it from appearing.
    server.Fail(Fault::Drop());
    module->Pause(false);
    Until("MessageBox");
    Confirm();
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("on3DInitialized"));
}

TEST_F(Shutdown, WhatTheHostQueuesOnDetachCannotDisturbTheTeardown) {
    Start();
    listener = [&](const std::string& line) {
        if (line != "onDetachContext")
            return;
        // Queued from inside the teardown that request 1 set off: it gets its reply, but no second
        // onDetachContext.
        Send("System+Shutdown", 2);
        Send("System+SetAppInfoURL", 3);
    };
    EXPECT_THAT(Ask("System+Shutdown", 1), ElementsAre("onDetachContext"));
    EXPECT_THAT(Frames(3), testing::UnorderedElementsAre("System+Shutdown#1 {}", "System+Shutdown#2 {}"));
    module->Pause(false);
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
}

TEST_F(Shutdown, TheHostMayQuitFromInsideTheRequestToDoSo) {
    Start();
    // The listener does not look at the line, so Quit is called again from inside onDetachContext,
    // and must still detach only once.
    listener = [&](const std::string&) { module->Quit(); };
    EXPECT_THAT(Ask("System+Quit", 1), ElementsAre("onQuitRequested", "onDetachContext"));
    module->Pause(false);
    // Unlike after a shutdown, resuming brings nothing back.
    EXPECT_THAT(Frames(2), IsEmpty());
}

TEST_F(Shutdown, CommandsThatMeetNoCameraControllerRaiseTheBoxOnlyWhileRunning) {
    // Before start-up has finished there is no camera controller.
    Send("CosmetState+Enter", 1);
    Create();
    EXPECT_THAT(Until("Box"), ElementsAre("onAttachContext", CriticalBox("GeneralError")));
    module->Quit();

    // After a teardown in the same batch nothing is there, and no box may be raised. What the failed command leaves
    // of its batch waits for the resumed module.
    Start();
    Send("System+Shutdown", 3);
    // Fails without a box and without a reply, and ends the batch: 5 and 6 are answered only
    // between the attach and on3DInitialized of the resume.
    Send("CosmetState+Enter", 4);
    Send("StateManager+EnterState", 5, {{"stateName", "HomeState"}});
    EXPECT_THAT(Ask("System+GetConfigValueInAppInfo", 6, {{"version", 0}}), ElementsAre("onDetachContext"));
    EXPECT_THAT(Frames(1), ElementsAre("System+Shutdown#3 {}"));
    module->Pause(false);
    EXPECT_THAT(Until("on3DInitialized"),
                ElementsAre("onAttachContext", "StateManager+EnterState#5 {}",
                            R"(System+GetConfigValueInAppInfo#6 {"version":"1.0.0"})", "on3DInitialized"));
}

TEST_F(Shutdown, AConfigurationThatArrivesAfterAResumeStartsTheModuleOnce) {
    server.Fail(Fault::Stall());
    Create();
    while (server.Requests().empty())
        Frames(1);
    Ask("System+Shutdown", 1);
    // Takes the reply to the shutdown out of the way, so that the frame after the resume shows the
    // attach alone.
    Frames(1);
    module->Pause(false);
    EXPECT_THAT(Frames(1), ElementsAre("onAttachContext"));
    server.ReleaseStalled();
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("on3DInitialized"));
    // An answer to the other fetch may still come in during these frames, and must not start the
    // module a second time.
    EXPECT_THAT(Frames(10), IsEmpty());
}

TEST_F(StartUp, ABasicBundleThatNeverLoadsIsGivenUpOnAfterThreeFetches) {
    package.Write(kAssetFolder + std::string("basic_resources.kolmar3d"), "not a bundle");
    // The server's copy is no better, so fetching again cannot help. Start-up has to finish
    // without the bundle after the third try.
    server.folder.Write("res/basic_resources.kolmar3d", "not a bundle either");
    Create();
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
    EXPECT_EQ(server.Requests("basic_resources.kolmar3d").size(), 3u);
    EXPECT_THAT(Frames(3), IsEmpty());
}

TEST_F(Shutdown, TakenByABoxThatTheStartQueueRaisesItStopsThatStartUp) {
    // The box polls the host from inside the queue's answer, so the teardown runs in the middle of the start-up.
    const fs::path archive = package.path() / kAssetFolder / "ad/be_agl3.bytes";
    const std::string good = test::ReadFile(archive);
    package.Write(kAssetFolder + std::string("ad/be_agl3.bytes"), "not an archive");
    listener = [&](const std::string& line) {
        if (line.find("Box") != std::string::npos)
            Send("System+Shutdown", 1);
    };
    Create();
    EXPECT_THAT(Until("System+Shutdown#1"), testing::Contains("onDetachContext"));
    // Otherwise a later box would send another shutdown into the resumed start-up.
    listener = nullptr;
    package.Write(kAssetFolder + std::string("ad/be_agl3.bytes"), good);
    EXPECT_THAT(Frames(3), IsEmpty());
    module->Pause(false);
    EXPECT_THAT(Until("on3DInitialized"), ElementsAre("onAttachContext", "on3DInitialized"));
}
