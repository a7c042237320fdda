// Co-editing through a real broker. The module is alice; the other users are plain clients of the broker that speak
// the link's messages by hand (docs/host-protocol.md), so they can also send what a module never would.

#include "net/schema/AvatarDef.h"
#include "tests/e2e/FaceShapeCommands.h"
#include "tests/e2e/ModuleLog.h"
#include "tests/e2e/SampleTest.h"
#include "tests/support/Broker.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

namespace {

using namespace testing;
using namespace test;
namespace qn = com::corvantad::qn;

constexpr const char* kStart = "CloudStationState+Start";
constexpr const char* kModify = "CloudStationState+ModifyOtherAvatar";
constexpr const char* kBroadcastShape = "CloudStationState+BroadcastShapeParams";
constexpr const char* kBroadcastPrimary = "CloudStationState+BroadcastPrimaryData";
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
std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
std::uint32_t TypeOf(const std::string& message) {
    std::uint32_t type = ~0u;
    if (message.size() >= 4)
        std::memcpy(&type, message.data(), 4);
    return type;
}
std::string Placement(float cameraX, float avatarX = 0) {
    return Message(10, Text("avatar-1") + Floats({avatarX, 0, 0}) + Floats({0, 0, 0, 1}) + Floats({1, 1, 1}) +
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
    /// `peer` controls alice, and has put her camera and avatar at the placement of Placement(0).
    void ControlledAtTheStartPlacement(test::BrokerClient& peer) {
        AskedForControlBy(peer);
        peer.SendTo("alice", Placement(0));
        Settle();
    }
    void EnterAsAlice() {
        StartAndLogIn();
        EnterAndStartTheChannel();
    }
    /// The face-shape state and the channel of a module that is logged in, as for the `starts`th time.
    void EnterAndStartTheChannel(int starts = 1) {
        ASSERT_TRUE(Loads());
        ASSERT_EQ(Call(kEnter), "{}");
        StartTheChannel(starts);
    }
    void StartTheChannel(int starts = 1) {
        ASSERT_EQ(Call(kStart, {{"host", "127.0.0.1"},
                                {"port", broker.port()},
                                {"user", "alice"},
                                {"passwd", broker.password("alice")}}),
                  "{}");
        ASSERT_TRUE(broker.WaitForInbox("alice", starts));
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

    /// Runs frames until `done` holds, for at most ten seconds of real time.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            AddLines(Frames(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Draws frames and returns each, until `done` holds for the last or `limit` frames have passed.
    std::vector<corvanta::Picture> Film(int limit, const std::function<bool(const corvanta::Picture&)>& done = {}) {
        Send("System+DepressRender", 0, {{"renderType", 0}});
        std::vector<corvanta::Picture> film;
        while (static_cast<int>(film.size()) < limit && (film.empty() || !done || !done(film.back()))) {
            AddLines(Frames(1));
            film.push_back(module->ReadFrame());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Send("System+DepressRender", 0, {{"renderType", 1}});
        return film;
    }

    /// One field of the avatar that the server keeps.
    std::string Stored(int field) const {
        const std::string file = ReadFile(server.folder.path() / "avatars/avatar-1.pb");
        const auto avatar = qn::AvatarData::ParseFrom(std::vector<std::uint8_t>(file.begin(), file.end()));
        for (const qn::KeyValueBytes& pair : avatar.BPairList())
            if (pair.Key() == field)
                return {pair.Value().begin(), pair.Value().end()};
        return {};
    }

    float Chin() { return Json::parse(Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}})).at("val"); }

    /// Where the screen shows the chin's handle, with the chin set to 0: one frame a reading.
    Json ChinHandle() {
        return Json::parse(Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}})).at("screenPosition");
    }
    Json Get(int kind) { return Json::parse(Call(kGet, {{"paramKind", kind}})); }

    /// Alice, controlled by bob, also takes control of his avatar, which lets her broadcast to him what he will send
    /// back to her.
    void ControlledByAndControlling(test::BrokerClient& bob) {
        AskedForControlBy(bob);
        Send(kModify, NextId(), {{"userId", "bob"}, {"needRemoteAccept", false}});
        Settle();
    }
    /// Runs `send` and returns the last message of `type` that bob gets after it.
    std::string Relayed(test::BrokerClient& bob, std::uint32_t type, const std::function<void()>& send) {
        const std::size_t before = bob.Received().size();
        send();
        std::string relayed;
        Until(
            [&](const Lines&) {
                const auto received = bob.Received();
                for (std::size_t i = before; i < received.size(); ++i)
                    if (TypeOf(received[i].bytes) == type)
                        relayed = received[i].bytes;
                return !relayed.empty();
            },
            "the message for bob");
        return relayed;
    }

    /// Neither the module's log nor any file of its data folder holds a password.
    void ExpectNoPasswordKept() {
        const std::string log = moduleLog.Text();
        for (const auto& [user, password] : broker.passwords()) {
            EXPECT_THAT(log, Not(HasSubstr(password))) << user;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
                if (!entry.is_regular_file())
                    continue;
                std::ifstream file(entry.path(), std::ios::binary);
                const std::string content{std::istreambuf_iterator<char>(file), {}};
                EXPECT_THAT(content, Not(HasSubstr(password))) << user << " in " << entry.path();
            }
        }
    }

    /// Before the module starts, so that all it logs is read.
    const test::ModuleLog moduleLog;
    test::Broker broker{{"alice", "bob", "carol"}};
    Lines said;
};

TEST_F(CoEdit, TheOwnerIsToldAndFollowsOnlyItsEditorAndOnlyWhatCanBeRead) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    test::BrokerClient carol(broker, "carol", "carol-1");

    bob.SendTo("alice", Message(0, Text("avatar-1")));
    // A call of the module's own, so with a negative id; the sender's name is cut before its client id.
    EXPECT_THAT(UntilSaid(kNotice),
                Contains(MatchesRegex(
                    R"(CloudStationState\+OtherAvatarNotify#-[0-9]+ \{"resultCode":0,"formUserId":"bob"\})")));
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
    const std::string none(1, '\0');
    const std::string bad[] = {std::string("\6\0\0", 3),
                               Message(42),
                               cut,
                               Placement(std::numeric_limits<float>::quiet_NaN()),
                               Placement(0, std::numeric_limits<float>::infinity()),
                               Message(6, "\1"),
                               Message(6, "\1" + Text("avatar-1") + none),
                               Message(8, "\1" + Text("avatar-1") + none)};
    const std::size_t logged = moduleLog.Text().size();
    for (const std::string& bytes : bad)
        bob.SendTo("alice", bytes);
    carol.SendTo("alice", chinAtHalf);
    carol.SendTo("alice", Message(2, Text("")));
    Settle();
    EXPECT_EQ(Chin(), 0);
    // One line for each message dropped, the stranger's table included.
    const std::string log = moduleLog.Text().substr(logged);
    EXPECT_EQ(std::ranges::count(log, '\n'), std::size(bad) + 1) << log;
    EXPECT_EQ(Count(log, "AvatarCloudStation"), std::size(bad) + 1) << log;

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
    ExpectNoPasswordKept();
}

TEST_F(CoEdit, ADiscreteShapeTakesEveryKindInTheFrameItArrives) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    ControlledByAndControlling(bob);
    Call(kEditMode, {{"paramKind", 1}, {"paramID", 1}});
    Settle();
    const auto kinds = [&] { return Json{Get(1), Get(3), Get(4), Get(5)}; };
    const Json own = kinds();

    // Alice shapes a control vertex, the eyelid, the hairline and the eyebrow, and sends the table to bob.
    const Json delta{{"x", 0}, {"y", -0.01}, {"z", 0.01}};
    Call(kSet, {{"paramKind", 1}, {"paramID", 1}, {"val", {{"cvIndex", 0}, {"delta", delta}, {"effectDist", 0.02}}}});
    Call(kSet, {{"paramKind", 3}, {"val", 1}});
    Call(kSet, {{"paramKind", 4}, {"paramID", 0}, {"val", 0.5}});
    Call(kSet, {{"paramKind", 5}, {"typeVal", 2}, {"densityVal", 40}});
    Settle();
    const Json edited = kinds();
    const std::string table = Relayed(bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", true}}); });
    ASSERT_EQ(table[8], '\1') << "sent as a discrete change";

    Call(kReset, {{"paramKind", 1}, {"paramID", 1}});
    Call(kSet, {{"paramKind", 3}, {"val", 0}});
    Call(kReset, {{"paramKind", 4}, {"paramID", 0}});
    Call(kSet, {{"paramKind", 5}, {"typeVal", 0}, {"densityVal", 0}});
    Settle();
    ASSERT_EQ(kinds(), own);

    // Bob's table, back to her: every kind at once, the hairline included.
    bob.SendTo("alice", table);
    ASSERT_TRUE(FramesUntil([&] { return Get(4) != own[2]; }));
    EXPECT_EQ(kinds(), edited);
}

TEST_F(CoEdit, PrimaryDataIsReadAtOnceAndTheSaveKeepsItWithAHeadThatAgrees) {
    constexpr int kPrimaryField = 0;
    constexpr int kHeadField = 206;
    constexpr const char* kSave = "MedicalBeautyState+SaveToServer";
    const Json saved = Json::parse(R"({"errorCode": 0, "avatarId": "avatar-1"})");
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    ControlledByAndControlling(bob);
    Call(kEditMode, {{"paramKind", 1}, {"paramID", 1}});
    const Json delta{{"x", 0}, {"y", -0.02}, {"z", 0.02}};
    Call(kSet, {{"paramKind", 1}, {"paramID", 1}, {"val", {{"cvIndex", 0}, {"delta", delta}, {"effectDist", 0.04}}}});
    const Json edited = Get(1);
    ASSERT_EQ(Json::parse(Call(kSave)), saved);
    const std::string editedHead = Stored(kHeadField);
    const std::string data = Relayed(bob, 8, [&] { Call(kBroadcastPrimary, {{"isDiscrete", true}}); });
    Call(kReset, {{"paramKind", 1}, {"paramID", 1}});
    ASSERT_NE(Get(1), edited);
    ASSERT_EQ(Json::parse(Call(kSave)), saved);
    const std::string primary = Stored(kPrimaryField);
    ASSERT_NE(Stored(kHeadField), editedHead);

    // Bob's data: the table at once, and a save right after it sends the head of that table.
    bob.SendTo("alice", data);
    ASSERT_TRUE(FramesUntil([&] { return Get(1) == edited; }));
    EXPECT_EQ(Json::parse(Call(kSave)), saved);
    EXPECT_NE(Stored(kPrimaryField), primary);
    EXPECT_EQ(Stored(kHeadField), editedHead) << "the saved head agrees with the new table";

    // What the server keeps is the new face.
    module.reset();
    std::filesystem::remove_all(persist);
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    ASSERT_EQ(Call(kEnter), "{}");
    Call(kEditMode, {{"paramKind", 1}, {"paramID", 1}});
    EXPECT_EQ(Get(1), edited);
}

TEST_F(CoEdit, EachEndOfTheJointEditSendsItsOwnMessage) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    // A table with the hairline moved, for bob to send later.
    ControlledByAndControlling(bob);
    const Json ownHairline = Get(4);
    Call(kEditMode, {{"paramKind", 4}, {"paramID", 0}});
    Call(kSet, {{"paramKind", 4}, {"paramID", 0}, {"val", 0.5}});
    const std::string table = Relayed(bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", true}}); });
    Call(kReset, {{"paramKind", 4}, {"paramID", 0}});
    struct Case {
        const char* command;
        std::function<void()> enter;
        std::string sent;
    };
    const Case cases[] = {
        // Alice edits bob's avatar, as she does already.
        {"CloudStationState+ExitModifyOtherAvatarReq", [] {}, Message(2, Text(""))},
        // Alice owns the avatar that bob edits.
        {"CloudStationState+ExitModifyOtherAvatar", [&] { AskedForControlBy(bob); }, Message(4, Text("avatar-1"))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command);
        test.enter();
        const std::string sent = Relayed(bob, TypeOf(test.sent), [&] { EXPECT_EQ(Call(test.command), "{}"); });
        EXPECT_EQ(sent, test.sent);
        // Nothing of the joint edit is left: bob's table changes nothing, and alice's camera steps send nothing.
        const std::size_t received = bob.Received().size();
        bob.SendTo("alice", table);
        Settle();
        EXPECT_EQ(Get(4), ownHairline);
        Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
        Call(kEditMode, {{"paramKind", 2}, {"paramID", 0}});
        Settle();
        EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(received));
    }
}

TEST_F(CoEdit, ThePlacementGlidesAndARestartGoesOnFromWhereBothAre) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    ControlledAtTheStartPlacement(bob);
    Frames(30);
    const corvanta::Picture start = Look();
    const auto differs = [](const corvanta::Picture& a, const corvanta::Picture& b) { return Difference(a, b) > 0; };

    // The avatar alone moves aside, a little farther in each frame.
    bob.SendTo("alice", Placement(0, 0.2f));
    std::vector<corvanta::Picture> film =
        Film(600, [&](const corvanta::Picture& look) { return differs(look, start); });
    ASSERT_TRUE(differs(film.back(), start)) << "the avatar moved";
    const std::vector<corvanta::Picture> rest = Film(40);
    film.insert(film.end(), rest.begin(), rest.end());
    const corvanta::Picture& end = film.back();
    const auto first = std::ranges::find_if(film, [&](const auto& look) { return differs(look, start); });
    const auto biggestStep = [](const corvanta::Picture& from, auto begin, auto end) {
        double biggest = 0;
        for (const corvanta::Picture* last = &from; begin != end; last = &*begin++)
            biggest = std::max(biggest, Difference(*begin, *last));
        return biggest;
    };
    const double step = biggestStep(start, first, film.end());
    ASSERT_LT(step, 0.5 * Difference(end, start)) << "it glides";

    // The camera and the avatar glide back; a placement halfway goes on from where both are, with no jump.
    bob.SendTo("alice", Placement(0.3f, 0));
    film = Film(600, [&](const corvanta::Picture& look) { return differs(look, end); });
    const std::vector<corvanta::Picture> half = Film(6);
    bob.SendTo("alice", Placement(0.3f, 0.2f));
    const std::vector<corvanta::Picture> restarted = Film(30);
    EXPECT_LT(biggestStep(half.back(), restarted.begin(), restarted.end()), 2 * step + 0.01)
        << "no jump at the restart";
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

TEST_F(CoEdit, TheCameraAndTheAvatarEachGlideForSixTenthsOfASecond) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    ControlledAtTheStartPlacement(bob);
    const std::pair<const char*, std::string> cases[] = {{"the camera", Placement(0.3f)},
                                                         {"the avatar", Placement(0.3f, 0.2f)}};
    for (const auto& [what, placement] : cases) {
        SCOPED_TRACE(what);
        // Where the screen shows the chin, frame by frame: the glide moves it far across, her idle sway a little.
        std::vector<float> across{ChinHandle().at("x")};
        bob.SendTo("alice", placement);
        for (int frame = 0; frame < 200; ++frame)
            across.push_back(ChinHandle().at("x"));
        const float distance = std::abs(across.back() - across.front());
        ASSERT_GT(distance, 10) << "pixels";
        // At a fixed step of 1/30 s a glide of 0.6 s takes 18 frames, each an 18th of the way.
        int gliding = 0;
        for (std::size_t i = 1; i < across.size(); ++i)
            gliding += std::abs(across[i] - across[i - 1]) > distance / 18 / 3;
        EXPECT_THAT(gliding, AllOf(Ge(17), Le(19)));
    }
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
    // A screen as tall as a phone's, for the face-region camera's swipe.
    options.width = 180;
    options.height = 320;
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

    // Controlling, a camera step sends the placement when the camera arrives, and so does the end of a swipe of the
    // face-region camera switched on after the control began.
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    auto toBob = ReceivedBy(bob, 2);
    ASSERT_THAT(toBob, SizeIs(2));
    EXPECT_EQ(TypeOf(toBob[1].bytes), 10);
    ASSERT_EQ(Call("MedicalBeautyState+SetEnableScopedRegionCameraController", {{"enabled", true}}), "{}");
    const float x = static_cast<float>(options.width) / 2;
    const float y = static_cast<float>(options.height) / 2;
    for (int i = 0; i <= 20; ++i) {
        const auto phase = i == 0   ? corvanta::TouchPhase::Began
                           : i < 20 ? corvanta::TouchPhase::Moved
                                    : corvanta::TouchPhase::Ended;
        module->Touch(0, phase, x + 2.0f * static_cast<float>(i), y + 2.0f * static_cast<float>(i));
        AddLines(Frames(1));
    }
    toBob = ReceivedBy(bob, 3);
    ASSERT_THAT(toBob, SizeIs(3));
    EXPECT_EQ(TypeOf(toBob[2].bytes), 10);

    // A forced request takes control at once; a refusal gives -1 and takes the control back.
    first = NextId();
    Send(kModify, first, {{"userId", "bob"}, {"needRemoteAccept", false}});
    Settle();
    bob.SendTo("alice", answer(false));
    EXPECT_THAT(Settle(), ElementsAre(fmt::format(R"({}#{} {{"result":-1}})", kModify, first)));
    Call(kEditMode, {{"paramKind", 2}, {"paramID", 0}});
    EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(4)) << "no placement once the control is gone";

    // A stranger's end of the joint edit is answered and told, and ends nothing: the next camera step still goes out.
    Send(kModify, NextId(), {{"userId", "bob"}, {"needRemoteAccept", false}});
    Settle();
    carol.SendTo("alice", Message(4, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":4,"formUserId":"carol"})")));
    EXPECT_THAT(ReceivedBy(carol, 1), Contains(Field(&test::BrokerClient::Message::bytes, Message(5, Text("")))));
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    toBob = ReceivedBy(bob, 6);
    ASSERT_THAT(toBob, SizeIs(6));
    EXPECT_EQ(TypeOf(toBob[5].bytes), 10);

    // The owner ends the joint edit: alice is told, answers, and sends nothing more.
    bob.SendTo("alice", Message(4, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":4,"formUserId":"bob"})")));
    toBob = ReceivedBy(bob, 7);
    ASSERT_THAT(toBob, SizeIs(7));
    EXPECT_EQ(toBob[6].bytes, Message(5, Text("")));
    Call(kEditMode, {{"paramKind", 2}, {"paramID", 0}});
    EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(7));
}

TEST_F(CoEdit, ARoleTakenForAnotherPeerEndsTheOneHeldForTheFirst) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    test::BrokerClient carol(broker, "carol", "carol-1");
    const std::string accepted = Message(1, Text("avatar-1") + std::string(1, '\1'));
    const auto editBob = [&] {
        const int asked = NextId();
        Send(kModify, asked, {{"userId", "bob"}, {"avatarId", "avatar-1"}, {"needRemoteAccept", true}});
        bob.SendTo("alice", accepted);
        EXPECT_THAT(UntilSaid(fmt::format("{}#{} ", kModify, asked)),
                    Contains(fmt::format(R"({}#{} {{"result":0}})", kModify, asked)));
    };

    // Alice edits bob's avatar, and sends him a table with the chin at 0.5 to send back later.
    editBob();
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    const std::string chinAtHalf = Relayed(bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", true}}); });
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Settle();

    // Carol takes control of alice's avatar: alice's edits no longer go to bob.
    AskedForControlBy(carol);
    const std::size_t toBob = ReceivedBy(bob, 0).size();
    Call(kEditMode, {{"paramKind", 2}, {"paramID", 0}});
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Settle();
    EXPECT_THAT(ReceivedBy(bob, 0), SizeIs(toBob)) << "no placement for bob";

    // Alice, edited by carol, edits bob's avatar again: bob, who never asked for alice's, cannot change it.
    editBob();
    bob.SendTo("alice", chinAtHalf);
    Settle();
    EXPECT_EQ(Chin(), 0);
}

TEST_F(CoEdit, ABroadcastWithoutAJointEditSendsNothingAndSaysSo) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    for (const char* broadcast : {kBroadcastShape, kBroadcastPrimary}) {
        SCOPED_TRACE(broadcast);
        const std::size_t logged = Count(moduleLog.Text(), "names no peer");
        EXPECT_EQ(Call(broadcast, {{"userId", "bob"}, {"isDiscrete", true}}), "{}");
        EXPECT_EQ(Count(moduleLog.Text(), "names no peer"), logged + 1);
    }
    EXPECT_THAT(ReceivedBy(bob, 0), IsEmpty());
}

TEST_F(CoEdit, WithoutTheFaceShapeStateTheOwnerIsToldAndRefuses) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    StartTheChannel();
    test::BrokerClient bob(broker, "bob", "bob-1");
    bob.SendTo("alice", Message(0, Text("avatar-1")));
    EXPECT_THAT(UntilSaid(kNotice), Contains(HasSubstr(R"({"resultCode":0,"formUserId":"bob"})")));
    EXPECT_THAT(ReceivedBy(bob, 1),
                ElementsAre(Field(&test::BrokerClient::Message::bytes, Message(1, Text("") + std::string(1, '\0')))));
}

TEST_F(CoEdit, ClosingTheStateInTheMiddleOfABlendAndTheGlidesLeavesTheNextOneAlone) {
    EnterAsAlice();
    test::BrokerClient bob(broker, "bob", "bob-1");
    ControlledByAndControlling(bob);
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    const std::string smooth = Relayed(bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", false}}); });
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    for (const int frames : {0, 6, 20}) {
        SCOPED_TRACE(frames);
        bob.SendTo("alice", smooth);
        bob.SendTo("alice", Placement(0.2f, 0.1f));
        ASSERT_TRUE(FramesUntil([&] { return Chin() != 0; }));
        Frames(frames);
        Send("CosmetState+Enter", NextId());
        Settle();

        ASSERT_EQ(Call(kEnter), "{}");
        const float chin = Chin();
        Frames(30);
        EXPECT_EQ(Chin(), chin) << "no blend goes on";
        Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
        AskedForControlBy(bob);
    }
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
    EXPECT_THAT(moduleLog.Text(),
                HasSubstr("Resp_ProcessMessage_ModifyOtherAvatar responsed but MedicalBeautyState exited."));

    // Back in the face-shape state, alice is controlled by bob, who sends a smooth shape and a placement; the module
    // shuts down at one frame or another of the blend and the glides.
    ASSERT_EQ(Call(kEnter), "{}");
    ControlledByAndControlling(bob);
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    const std::string smooth = Relayed(bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", false}}); });
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    int starts = 1;
    for (const int frames : {0, 5, 17}) {
        SCOPED_TRACE(frames);
        bob.SendTo("alice", smooth);
        bob.SendTo("alice", Placement(0.2f));
        ASSERT_TRUE(FramesUntil([&] { return Chin() != 0; }));
        Frames(frames);
        ShutDownAndResume();
        bob.SendTo("alice", Placement(0.4f));
        bob.SendTo("alice", smooth);
        Settle();

        // After the resume the host starts the channel again, and a joint edit works as before.
        LogIn("avatar-1");
        EnterAndStartTheChannel(++starts);
        if (HasFatalFailure())
            return;
        AskedForControlBy(bob);
    }
}

TEST_F(CoEdit, AnEditorWhoQuitsInTheMiddleOfTheGlidesLeavesTheOwnerWhereTheyEnd) {
    EnterAsAlice();
    std::optional<test::BrokerClient> bob(std::in_place, broker, "bob", "bob-1");
    ControlledByAndControlling(*bob);
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    const std::string smooth = Relayed(*bob, 6, [&] { Call(kBroadcastShape, {{"isDiscrete", false}}); });
    Call(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}});
    bob->SendTo("alice", smooth);
    bob->SendTo("alice", Placement(0.6f));
    ASSERT_TRUE(FramesUntil([&] { return Chin() != 0; }));
    bob.reset();
    Frames(40);
    const corvanta::Picture ended = Look();
    Frames(10);
    EXPECT_EQ(Difference(Look(), ended), 0) << "the glides have come to rest";
    EXPECT_EQ(Chin(), 0.5f);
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
