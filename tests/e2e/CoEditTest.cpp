// Co-editing through a real broker. The module is alice; the other users are plain clients of the broker that speak
// the link's messages by hand (docs/host-protocol.md), so they can also send what a module never would.

#include "tests/e2e/FaceShapeCommands.h"
#include "tests/e2e/SampleTest.h"
#include "tests/support/Broker.h"

#include <cstring>
#include <limits>
#include <thread>

namespace {

using namespace testing;
using namespace test;

constexpr const char* kStart = "CloudStationState+Start";
constexpr const char* kModify = "CloudStationState+ModifyOtherAvatar";
constexpr const char* kBroadcastShape = "CloudStationState+BroadcastShapeParams";
constexpr const char* kNotice = "CloudStationState+OtherAvatarNotify";

// The link's messages, as bytes.
std::string U32(std::uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
std::string Text(const std::string& text) {
    return U32(static_cast<std::uint32_t>(text.size())) + text;
}
std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (const float value : values) {
        bytes.resize(bytes.size() + 4);
        std::memcpy(bytes.data() + bytes.size() - 4, &value, 4);
    }
    return bytes;
}
std::string Message(std::uint32_t type, const std::string& body = {}) {
    return U32(type) + U32(0) + body;
}
std::uint32_t TypeOf(const std::string& message) {
    std::uint32_t type = ~0u;
    if (message.size() >= 4)
        std::memcpy(&type, message.data(), 4);
    return type;
}
std::string Placement(float cameraX) {
    return Message(10, Text("avatar-1") + Floats({0, 0, 0}) + Floats({0, 0, 0, 1}) + Floats({1, 1, 1}) +
                           Floats({cameraX, 1.5f, 1}) + Floats({0, 1, 0, 0}) + Floats({30, 0.1f, 100}));
}

class CoEdit : public test::SampleTest {
protected:
    /// Alice in the face-shape state with the channel started and her inbox subscribed.
    /// `peer` asks to edit alice's avatar, and her host is told.
    void AskedForControlBy(test::BrokerClient& peer) {
        peer.SendTo("alice", Message(0, Text("avatar-1")));
        UntilSaid(kNotice);
    }
    void EnterAsAlice() {
        StartAndLogIn();
        ASSERT_TRUE(Loads());
        ASSERT_EQ(Call(kEnter), "{}");
        ASSERT_EQ(Call(kStart, {{"host", "127.0.0.1"},
                                {"port", broker.port()},
                                {"user", "alice"},
                                {"passwd", broker.password("alice")}}),
                  "{}");
        ASSERT_TRUE(broker.WaitForInbox("alice"));
    }

    /// Runs frames until `client` has received `count` messages, or a second of real time has passed.
    std::vector<test::BrokerClient::Message> ReceivedBy(test::BrokerClient& client, size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(count ? 10 : 1);
        while (client.Received().size() < std::max<size_t>(count, 1) && std::chrono::steady_clock::now() < limit) {
            AddLines(Frames(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return client.Received();
    }
    /// Runs frames for a while of real time, for what must not happen, and returns what the module said.
    Lines Settle(std::chrono::milliseconds time = std::chrono::milliseconds(400)) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            AddLines(Frames(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::exchange(said, {});
    }
    void AddLines(const Lines& lines) { said.insert(said.end(), lines.begin(), lines.end()); }
    /// Runs frames until the module says something that contains `text`, and returns all it said.
    Lines UntilSaid(std::string_view text) {
        Lines lines = std::exchange(said, {});
        if (std::ranges::none_of(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }))
            for (const std::string& line : Until(text))
                lines.push_back(line);
        return lines;
    }

    float Chin() { return Json::parse(Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}})).at("val"); }

    test::Broker broker{{"alice", "bob", "carol"}};
    Lines said;
};

TEST_F(CoEdit, TheOwnerIsToldAndFollowsOnlyItsEditorAndOnlyWhatCanBeRead) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    test::BrokerClient carol(broker, "carol", "carol-1");

    bob.SendTo("alice", Message(0, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":0,"formUserId":"bob"})")));
    auto toBob = ReceivedBy(bob, 1);
    ASSERT_THAT(toBob, SizeIs(1));
    EXPECT_EQ(toBob[0].bytes, Message(1, Text("avatar-1") + std::string(1, '\1')));

    // Alice also edits bob's avatar, which lets her broadcast, so that bob gets a table with the chin at 0.5.
    Send(kModify, NextId(), {{"userId", "bob"}, {"avatarId", "avatar-1"}, {"needRemoteAccept", false}});
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    ASSERT_EQ(Call(kBroadcastShape, {{"isDiscrete", true}}), "{}");
    // The request, the camera step's placement and the table.
    toBob = ReceivedBy(bob, 4);
    ASSERT_THAT(toBob, SizeIs(4));
    EXPECT_EQ(TypeOf(toBob[1].bytes), 0);
    EXPECT_EQ(TypeOf(toBob[2].bytes), 10);
    const std::string chinAtHalf = toBob[3].bytes;
    ASSERT_EQ(TypeOf(chinAtHalf), 6);
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    ASSERT_EQ(Chin(), 0);

    // Bytes that cannot be read, or that must not act, change nothing; neither does the same table from carol.
    const std::string cut = chinAtHalf.substr(0, chinAtHalf.size() - 7);
    for (const std::string& bad :
         {std::string("\6\0\0", 3), Message(42), cut, Placement(std::numeric_limits<float>::quiet_NaN()),
          Message(6, "\1"), Message(6, "\1" + Text("avatar-1") + std::string(1, '\0'))}) {
        bob.SendTo("alice", bad);
    }
    carol.SendTo("alice", chinAtHalf);
    carol.SendTo("alice", Message(2, Text("")));
    Settle();
    EXPECT_EQ(Chin(), 0);

    // The editor's own table arrives in the frame that it does.
    bob.SendTo("alice", chinAtHalf);
    Settle();
    EXPECT_EQ(Chin(), 0.5);

    // The editor gives up; whatever it sends later changes nothing.
    bob.SendTo("alice", Message(2, Text("")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":2,"formUserId":"bob"})")));
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    bob.SendTo("alice", chinAtHalf);
    Settle();
    EXPECT_EQ(Chin(), 0);
    EXPECT_THAT(carol.Received(), ElementsAre(Field(&test::BrokerClient::Message::bytes, Message(3, Text("")))))
        << "a stranger's exit is still answered";
}

TEST_F(CoEdit, ASmoothShapeBlendsOnlyTheSlidersLinearlyAndLeavesAComparisonItsOwnStart) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    AskedForControlBy(bob);
    // Alice edits bob's avatar too, and so gets the table that bob will send back: the chin at 0.5, the hairline moved.
    Send(kModify, NextId(), {{"userId", "bob"}, {"needRemoteAccept", false}});
    const auto hairline = [&] { return Json::parse(Call(kGet, {{"paramKind", 4}})).at("hairLineBaseVal"); };
    const Json ownHairline = hairline();
    Call(kEditMode, {{"paramKind", 4}, {"paramID", 0}});
    Call(kSet, {{"paramKind", 4}, {"paramID", 0}, {"val", 0.5}});
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    ASSERT_EQ(Call(kBroadcastShape, {{"isDiscrete", false}}), "{}");
    std::string smooth;
    ASSERT_TRUE(Until(
                    [&](const Lines&) {
                        for (const auto& message : bob.Received())
                            if (TypeOf(message.bytes) == 6)
                                smooth = message.bytes;
                        return !smooth.empty();
                    },
                    "the smooth table")
                    .empty());
    ASSERT_EQ(smooth[8], '\0') << "sent as a smooth change";
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kReset, {{"paramKind", 4}, {"paramID", 0}});
    ASSERT_EQ(hairline(), ownHairline);

    // At a fixed step of 1/30 s the blend takes 24 frames, each a 24th of the way.
    bob.SendTo("alice", smooth);
    std::vector<float> steps;
    for (int frame = 0; frame < 600 && (steps.empty() || steps.back() < 0.5f); ++frame) {
        const float chin = Chin();
        if (chin > 0)
            steps.push_back(chin);
    }
    ASSERT_THAT(steps, SizeIs(AllOf(Ge(20), Le(26))));
    EXPECT_NEAR(steps[steps.size() / 2], 0.25, 0.05);
    EXPECT_TRUE(std::ranges::is_sorted(steps));
    EXPECT_EQ(hairline(), ownHairline) << "the blend keeps this side's hairline";

    // A comparison that a takeover runs through ends on the shape that it began with.
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.3}});
    Call("MedicalBeautyState+StartCompareBlendShape", {{"blendShapeGroup", {kChinSlot}}});
    bob.SendTo("alice", smooth);
    for (int frame = 0; frame < 600 && Chin() < 0.5f; ++frame) {
    }
    Call("MedicalBeautyState+EndCompareBlendShape");
    EXPECT_NEAR(Chin(), 0.3, 0.005);
}

TEST_F(CoEdit, APlacementMovesTheOwnersViewInAGlide) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    AskedForControlBy(bob);
    const corvanta::Picture before = Look();
    bob.SendTo("alice", Placement(0.6f));
    Settle();
    Frames(30);
    EXPECT_GT(Difference(Look(), before), 0.2) << "the camera moved far to one side";
}

TEST_F(CoEdit, AnEyelidFadeThatCutsAGlideShortPutsTheCameraWhereItWasGoing) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    AskedForControlBy(bob);
    // The fade and the glide share the avatar's tween of one kind; the fade starts a few frames into the glide.
    const corvanta::Picture before = Look();
    bob.SendTo("alice", Placement(0.6f));
    for (int frame = 0; frame < 600 && Difference(Look(), before) < 0.01; ++frame) {
    }
    Call(kSet, {{"paramKind", 3}, {"val", 1}});
    Frames(40);
    const corvanta::Picture cut = Look();

    // The same glide, undisturbed.
    bob.SendTo("alice", Placement(0));
    Settle();
    bob.SendTo("alice", Placement(0.6f));
    Settle();
    Frames(40);
    EXPECT_LT(Difference(Look(), cut), 0.01);
}

TEST_F(CoEdit, TheEditorGetsOneResultForEachRequestAndSendsItsCameraWhileItControls) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    test::BrokerClient carol(broker, "carol", "carol-1");
    const auto answer = [](bool accepted) {
        return Message(1, Text(accepted ? "avatar-1" : "") + std::string(1, accepted ? '\1' : '\0'));
    };

    // A silent peer: the first request is dropped when the second comes, and the second waits.
    int first = NextId();
    Send(kModify, first, {{"userId", "dave"}, {"needRemoteAccept", true}});
    Settle();
    const int second = NextId();
    Send(kModify, second, {{"userId", "bob"}, {"avatarId", "avatar-1"}, {"needRemoteAccept", true}});
    EXPECT_THAT(Settle(), ElementsAre(fmt::format(R"({}#{} {{"result":-1}})", kModify, first)));
    ASSERT_THAT(ReceivedBy(bob, 1),
                ElementsAre(Field(&test::BrokerClient::Message::bytes, Message(0, Text("avatar-1")))));

    // An answer from somebody who was not asked completes nothing; the peer's own does, once.
    carol.SendTo("alice", answer(true));
    EXPECT_THAT(Settle(), IsEmpty());
    bob.SendTo("alice", answer(true));
    bob.SendTo("alice", answer(true));
    EXPECT_THAT(Settle(), ElementsAre(fmt::format(R"({}#{} {{"result":0}})", kModify, second)));

    // Controlling, a camera step sends the placement when the camera arrives.
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    auto toBob = ReceivedBy(bob, 2);
    ASSERT_THAT(toBob, SizeIs(2));
    EXPECT_EQ(TypeOf(toBob[1].bytes), 10);

    // A forced request takes control at once; a refusal gives -1 and takes the control back.
    first = NextId();
    Send(kModify, first, {{"userId", "bob"}, {"needRemoteAccept", false}});
    Settle();
    bob.SendTo("alice", answer(false));
    EXPECT_THAT(Settle(), ElementsAre(fmt::format(R"({}#{} {{"result":-1}})", kModify, first)));
    Call(kEditMode, {{"paramKind", 2}, {"paramID", 0}});
    EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(3)) << "no placement once the control is gone";

    // The owner ends the joint edit: alice is told, answers, and sends nothing more.
    Send(kModify, NextId(), {{"userId", "bob"}, {"needRemoteAccept", false}});
    Settle();
    bob.SendTo("alice", Message(4, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":4,"formUserId":"bob"})")));
    toBob = ReceivedBy(bob, 5);
    ASSERT_THAT(toBob, SizeIs(5));
    EXPECT_EQ(toBob[4].bytes, Message(5, Text("")));
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(5));
}

TEST_F(CoEdit, AClosedStateOrAShutdownInTheMiddleOfAJointEditLeavesNothingBehind) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");

    // The editor's state closes before the owner answers: the request still gets its one result.
    const int asked = NextId();
    Send(kModify, asked, {{"userId", "bob"}, {"avatarId", "avatar-1"}, {"needRemoteAccept", true}});
    ASSERT_THAT(ReceivedBy(bob, 1), SizeIs(1));
    Send("CosmetState+Enter", NextId());
    Settle();
    bob.SendTo("alice", Message(1, Text("avatar-1") + std::string(1, '\1')));
    EXPECT_THAT(Settle(), Contains(fmt::format(R"({}#{} {{"result":-1}})", kModify, asked)));

    // Back in the face-shape state, alice is controlled by bob, who sends a smooth shape and a placement; the module
    // shuts down while the blend and the glides run.
    ASSERT_EQ(Call(kEnter), "{}");
    AskedForControlBy(bob);
    Send(kModify, NextId(), {{"userId", "bob"}, {"needRemoteAccept", false}});
    ASSERT_EQ(Call(kBroadcastShape, {{"isDiscrete", false}}), "{}");
    std::string smooth;
    Until(
        [&](const Lines&) {
            for (const auto& message : bob.Received())
                if (TypeOf(message.bytes) == 6)
                    smooth = message.bytes;
            return !smooth.empty();
        },
        "the smooth table");
    bob.SendTo("alice", smooth);
    bob.SendTo("alice", Placement(0.2f));
    Settle(std::chrono::milliseconds(100));
    ShutDownAndResume();
    bob.SendTo("alice", Placement(0.4f));
    bob.SendTo("alice", smooth);
    Settle();

    // After the resume the host starts the channel again, and a joint edit works as before.
    LogIn("avatar-1");
    ASSERT_TRUE(Loads());
    ASSERT_EQ(Call(kEnter), "{}");
    ASSERT_EQ(
        Call(kStart,
             {{"host", "127.0.0.1"}, {"port", broker.port()}, {"user", "alice"}, {"passwd", broker.password("alice")}}),
        "{}");
    ASSERT_TRUE(broker.WaitForInbox("alice", 2));
    bob.SendTo("alice", Message(0, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":0,"formUserId":"bob"})")));
}

TEST_F(CoEdit, ALostBrokerIsOneNoticeAndTheChannelComesBackWithoutANewStart) {
    EnterAsAlice();
    broker.Stop();
    const Lines lost = UntilSaid(kNotice);
    EXPECT_THAT(lost, Contains(HasSubstr(R"({"resultCode":2,"formUserId":""})")));
    EXPECT_THAT(Settle(std::chrono::milliseconds(2500)), Not(Contains(HasSubstr(kNotice))));

    broker.Start();
    ASSERT_TRUE(broker.WaitForInbox("alice", 2));
    test::BrokerClient bob(broker, "bob", "bob-1");
    Send(kModify, NextId(), {{"userId", "bob"}, {"avatarId", "avatar-1"}, {"needRemoteAccept", true}});
    EXPECT_THAT(ReceivedBy(bob, 1),
                ElementsAre(Field(&test::BrokerClient::Message::bytes, Message(0, Text("avatar-1")))));
    for (const auto& [user, password] : broker.passwords())
        EXPECT_THAT(broker.Log(), Not(HasSubstr(password))) << user;
}

} // namespace
