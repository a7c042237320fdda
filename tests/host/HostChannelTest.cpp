/*
 * Queues events as the host page would and looks at the messages that come back. A command names a
 * type, a method and an instanceId; the client finds the invoke registered under that name, runs
 * its HandleInvoke, and the invoke may Reply. Calls that start on this side take ids counting down
 * from −2, and an answer with such an id runs the callback waiting for it. The queue is polled by
 * ReadAndDispatchPageEvents, called directly in some tests and reached through Frame in others.
 * Echo and Runs note which commands ran and in what order.
 */
#include "core/ModuleShutdown.h"
#include "core/Types.h"
#include "host/HostCalls.h"
#include "host/PageEventHub.h"
#include "host/SdkClient.h"
#include "tests/support/EngineTest.h"
#include "ui/BasicTipWindow.h"
#include "ui/TipCriticalErrorWindow.h"

namespace {

using PageEventHub::ReadAndDispatchPageEvents;
using testing::ElementsAre;
using TipCriticalErrorWindow::ActionType;

// Shared between a test and the Echo objects that the client runs, since the tests hold no Echo
// themselves. The action in during is run once, inside the next Echo handled.
struct Runs {
    std::vector<int> ids;
    Action during;
};

/// Notes its id and replies with the body it was given.
struct Echo : SdkInvokes::SdkInvokeBase {
    Echo() : SdkInvokeBase("Test", "Echo", true) {}
    Json BuildInvokeBody() const override { return received; }
    void HandleInvoke(const Json& body) override {
        received = body;
        // The action is taken out before it runs, because it may cause another Echo to be handled
        // inside it, which would otherwise run it again. The id is noted afterwards, so a nested
        // command stands before the outer one in ids.
        if (const Action during = std::exchange(Global<Runs>().during, nullptr))
            during();
        Global<Runs>().ids.push_back(instanceId);
        // The reply's body comes from BuildInvokeBody, which returns received, so received must be
        // set before this.
        Reply();
    }

    Json received;
};

class HostChannelTest : public test::EngineTest {
protected:
    HostChannelTest() { SdkApp::SdkClient::RegisterSDKInvoke<Echo>(); }
    Runs& runs = Global<Runs>();
};

TEST_F(HostChannelTest, ReplyKeepsTheHostsIdAndCallsCountDown) {
    host.Queue("Test", "Echo", 7, {{"b", 1}, {"a", 2}});
    EXPECT_TRUE(ReadAndDispatchPageEvents());
    TipCriticalErrorWindow::ShowMe({}, "MemoryError", ActionType::Retry_QuiApp);
    BasicTipWindow::ShowDialog(BasicTipActionType::Ok_Cancel, "NetNotAvailable", {}, "Yes");

    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].dump(), R"({"type":"Test","method":"Echo","instanceId":7,"body":{"b":1,"a":2}})");
    // The two boxes take −2 and −3, which keeps them apart from the 7 that the host chose. A label
    // or title that is not given goes out as null.
    EXPECT_EQ(host.sent[1].dump(), R"({"type":"CriticalErrorBox","method":"Show","instanceId":-2,)"
                                   R"("body":{"actionType":2,"content":"MemoryError","customLabel":null}})");
    EXPECT_EQ(host.sent[2].dump(), R"({"type":"MessageBox","method":"Show","instanceId":-3,"body":{"actionType":2,)"
                                   R"("title":null,"content":"NetNotAvailable","okLabel":"Yes","cancelLabel":null}})");
    EXPECT_FALSE(ReadAndDispatchPageEvents());
}

TEST_F(HostChannelTest, AnswerRunsTheChosenCallbackOnce) {
    const std::pair<Json, std::string> cases[] = {
        {{{"okActionNotified", 1}, {"cancelActionNotified", 1}}, "ok"},
        {{{"okActionNotified", 0}, {"cancelActionNotified", 2}}, "cancel"},
        {nullptr, ""},
    };
    // Ok is preferred when both are set, a value of 2 still runs cancel a single time, and an
    // empty answer runs neither.
    for (const auto& [answer, expected] : cases) {
        std::string pressed;
        TipCriticalErrorWindow::ShowMe(
            {}, "GeneralError", ActionType::QuitApp, [&](const Action&) { pressed += "ok"; },
            [&](const Action&) { pressed += "cancel"; });
        host.Queue("CriticalErrorBox", "Show", host.sent.back()["instanceId"], answer);
        // This answers the same box again. The first answer has used the call up, so nothing is
        // added to pressed, not even after the null one.
        host.Confirm(host.sent.back());
        Frame();
        EXPECT_EQ(pressed, expected);
    }
}

TEST_F(HostChannelTest, FailedEventKeepsTheRestOfItsBatchForTheNextPoll) {
    for (const char* malformed : {"not json", "[]", R"({"type":"Test","method":"Echo"})", R"({"body":5})"}) {
        runs.ids.clear();
        host.QueueText(malformed);
        host.Queue("Test", "Echo", 1);
        // The bad event is gone once it has thrown, while Echo 1 behind it stays queued, so the
        // next poll runs 1 and then 2. The texts fail as no JSON, no object, no id and no command
        // name.
        EXPECT_THROW(ReadAndDispatchPageEvents(), engine::FormatError) << malformed;
        host.Queue("Test", "Echo", 2);
        ReadAndDispatchPageEvents();
        EXPECT_THAT(runs.ids, ElementsAre(1, 2));
    }
}

TEST_F(HostChannelTest, BoxRaisedByACommandDispatchesFurtherCommandsAndSurvivesABadOne) {
    runs.during = [this] {
        host.Queue("Test", "Echo", 2);
        host.QueueText("junk");
        TipCriticalErrorWindow::ShowQuitAppTip();
    };
    host.Queue("Test", "Echo", 1);
    Frame();
    // Showing the box dispatches what is queued while Echo 1 is still inside its action, so 2 is
    // noted first. The junk behind it neither throws out of the box nor keeps the box from being
    // answered below.
    EXPECT_THAT(runs.ids, ElementsAre(2, 1));
    host.Confirm(host.sent.front());
    Frame();
    EXPECT_THAT(host.notifications, ElementsAre("onQuitRequested"));
}

TEST_F(HostChannelTest, AnswerToTheReplyOfACommandWithoutIdDoesNotRunItAgain) {
    host.Queue("Test", "Echo", 0);
    Frame();
    // The reply does not go out under 0 but under a fresh id, −2. An answer to that id must not
    // lead back to the Echo and run it a second time.
    ASSERT_EQ(host.sent.at(0)["instanceId"], -2);
    host.Confirm(host.sent[0]);
    Frame();
    EXPECT_THAT(runs.ids, ElementsAre(0));
}

TEST_F(HostChannelTest, UnknownCommandsAndOtherEventsGoUnanswered) {
    host.Queue("Test", "Echo", 1);
    // Echo is registered, so it is the event type alone that keeps this one from being run.
    host.queued.back().eventType = static_cast<int>(PageEventHub::EventType::BackButtonPressed);
    host.Queue("Test", "Missing", 2);
    Frame();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(Logged("c Not supported NativeInvoe. type:Test method:Missing"));
    // The fixture's constructor has already registered Echo, so this is the second time in the
    // same test.
    EXPECT_THROW(SdkApp::SdkClient::RegisterSDKInvoke<Echo>(), engine::DuplicateKeyError);
}

TEST_F(HostChannelTest, ShutdownSilencesOnlyTheCriticalBox) {
    ModuleShutdown::setShutdowning(true);
    TipCriticalErrorWindow::ShowQuitAppTip();
    BasicTipWindow::ShowDialog(BasicTipActionType::Ok, "IOException");
    // The quit box raised first is missing from the list, while the ordinary box still goes out
    // during shutdown.
    EXPECT_THAT(host.BoxContents(), ElementsAre("IOException"));
}

TEST_F(HostChannelTest, CallsCarryTheirBodiesAndAnAnswerToOneRaisesNothing) {
    using namespace SdkInvokes;
    using Reason = CreateAvatarState_OnCreationFailed::FailReason;
    CallHost<SceneLoadingState_OnSceneLoaded>();
    CallHost<LoadAvatarState_OnAvatarLoaded>(-1);
    CallHost<CreateAvatarState_OnAvatarCreated>();
    CallHost<CreateAvatarState_OnCreationFailed>(Reason::SideImageWrong);
    CallHost<User_OnTokenExpired>();
    // In the body resultCode comes before formUserId, although the arguments are passed the other
    // way round.
    CallHost<CloudStationState_OtherAvatarNotify>("peer", 4);
    CallHost<CloudStationState_OtherAvatarNotify>("", 2);

    std::vector<std::string> sent;
    for (const Json& envelope : host.sent)
        sent.push_back(envelope.dump());
    EXPECT_THAT(sent,
                ElementsAre(R"({"type":"SceneLoadingState","method":"OnSceneLoaded","instanceId":-2,"body":{}})",
                            R"({"type":"LoadAvatarState","method":"OnAvatarLoaded","instanceId":-3,)"
                            R"("body":{"resultCode":-1}})",
                            R"({"type":"CreateAvatarState","method":"OnAvatarCreated","instanceId":-4,"body":{}})",
                            R"({"type":"CreateAvatarState","method":"OnCreationFailed","instanceId":-5,)"
                            R"("body":{"reason":2}})",
                            R"({"type":"User","method":"OnTokenExpired","instanceId":-6,"body":{}})",
                            R"({"type":"CloudStationState","method":"OtherAvatarNotify","instanceId":-7,)"
                            R"("body":{"resultCode":4,"formUserId":"peer"}})",
                            R"({"type":"CloudStationState","method":"OtherAvatarNotify","instanceId":-8,)"
                            R"("body":{"resultCode":2,"formUserId":""}})"));

    // Only the co-editing notice waits for an answer, and any body will do; a second answer finds nothing to run.
    const std::vector<Json> calls = host.sent;
    for (int round = 0; round < 2; ++round) {
        for (const Json& call : calls)
            host.Queue(call["type"], call["method"], call["instanceId"], {{"resultCode", 7}});
        Frame();
    }
    // Two rounds give fourteen answers to seven calls. A box or a reply raised by one of them
    // would lengthen host.sent, while calls is a copy and keeps its size.
    EXPECT_EQ(host.sent.size(), calls.size());
}

} // namespace
