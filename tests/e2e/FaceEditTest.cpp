#include "engine/graphics/Image.h"
#include "tests/e2e/FaceShapeCommands.h"
#include "tests/e2e/SampleTest.h"
#include "tools/host/MouseFingers.h"

#include <fstream>
#include <numbers>

namespace {

using namespace testing;
using namespace test;

// Slots of the face-shape table.
constexpr int kOtherChinSlot = 0;
constexpr int kParallelEyelidSlot = 26;
// At 30 frames a second, the shortest camera glide.
constexpr int kGlideFrames = 9;

class FaceEdit : public test::SampleTest {
protected:
    void EnterEditing() {
        StartAndLogIn();
        ASSERT_TRUE(Loads());
        ASSERT_EQ(Call(kEnter), "{}");
    }

    Json Answer(std::string_view command, const Json& body) { return Json::parse(Call(command, body)); }

    /// Sends the command and counts the frames until its reply, which must come alone.
    int FramesToAnswer(std::string_view command, const Json& body, Json& reply) {
        const int id = NextId();
        const std::string head = fmt::format("{}#{} ", command, id);
        Send(command, id, body);
        for (int frames = 1; frames < 600; ++frames) {
            const Lines lines = Frames(1);
            if (lines.empty())
                continue;
            EXPECT_THAT(lines, ElementsAre(StartsWith(head)));
            reply = Json::parse(lines.back().substr(head.size()));
            return frames;
        }
        ADD_FAILURE() << "no reply to " << head;
        return 0;
    }

    static std::vector<std::string> KeysOf(const Json& reply) {
        std::vector<std::string> keys;
        for (const auto& entry : reply.items())
            keys.push_back(entry.key());
        return keys;
    }

    float SliderOf(int slot) { return Answer(kEditMode, {{"paramKind", 0}, {"paramID", slot}}).at("val"); }

    const Json hostSize{{"x", 36}, {"y", 64}};
};

TEST_F(FaceEdit, AnEditModeAnswersWhereTheHandleSitsOnceTheCameraHasArrived) {
    EnterEditing();
    Json reply;
    EXPECT_GE(FramesToAnswer(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}}, reply), kGlideFrames);
    EXPECT_THAT(KeysOf(reply), ElementsAre("val", "screenPosition", "screenDim", "viewDistance"));
    EXPECT_EQ(reply["val"], 0);
    EXPECT_EQ(reply["screenDim"], hostSize);
    EXPECT_NEAR(reply["viewDistance"].get<float>(), 1, 0.01);
    // The chin lies on screen, in front of the camera.
    const Json& handle = reply["screenPosition"];
    EXPECT_THAT(handle["x"].get<float>(), AllOf(Gt(0), Lt(36)));
    EXPECT_THAT(handle["y"].get<float>(), AllOf(Gt(0), Lt(64)));
    EXPECT_GT(handle["z"].get<float>(), 0);

    // The preset is where the camera is, so the same mode answers at once.
    EXPECT_EQ(FramesToAnswer(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}}, reply), 1);
}

TEST_F(FaceEdit, ASliderKeepsWholePercentsBetweenMinusOneAndOne) {
    EnterEditing();
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}});
    const std::vector<std::pair<double, double>> cases = {{0.999, 0.99}, {-1.7, -1}, {0.00005, 0}, {-0.5, -0.5}};
    for (const auto& [sent, kept] : cases) {
        const Json reply = Answer(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", sent}});
        EXPECT_THAT(KeysOf(reply), ElementsAre("val", "screenPosition", "screenDim")) << sent;
        EXPECT_EQ(reply["val"], kept) << sent;
        EXPECT_EQ(reply["screenDim"], hostSize) << sent;
    }
}

TEST_F(FaceEdit, AResetWithoutAPairLeavesTheOtherChinSlidersAlone) {
    EnterEditing();
    Call(kSet, {{"paramKind", 0}, {"paramID", kOtherChinSlot}, {"val", 0.5}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    EXPECT_EQ(Answer(kReset, {{"paramKind", 0}, {"paramID", kChinSlot}})["val"], 0);
    EXPECT_EQ(SliderOf(kOtherChinSlot), 0.5);
}

TEST_F(FaceEdit, TheJawLineHasSixPointsThatMoveWithoutDepth) {
    EnterEditing();
    Json reply;
    EXPECT_GE(FramesToAnswer(kEditMode, {{"paramKind", 7}, {"paramID", 0}}, reply), kGlideFrames);
    EXPECT_THAT(KeysOf(reply), ElementsAre("val", "screenPositions", "cvDistances", "screenDim", "viewDistance"));
    EXPECT_EQ(reply["cvDistances"], Json::parse("[0, 0.2, 0.4, 0.6, 0.8, 1]"));
    ASSERT_THAT(reply["val"], SizeIs(6));
    EXPECT_THAT(reply["screenPositions"], SizeIs(6));
    const Json origin{{"x", 0}, {"y", 0}, {"z", 0}};
    EXPECT_EQ(reply["val"].front(), origin);
    EXPECT_EQ(reply["val"].back(), origin);
    for (const Json& point : reply["val"])
        EXPECT_EQ(point["z"], 0);

    const Json delta{{"x", 0.5}, {"y", -0.25}, {"z", 1}};
    reply = Answer(kSet, {{"paramKind", 7}, {"paramID", 0}, {"val", {{"pointIndex", 2}, {"delta", delta}}}});
    EXPECT_EQ(reply["val"][2], Json::parse(R"({"x": 0.5, "y": -0.25, "z": 0})"));
}

TEST_F(FaceEdit, HostIndicesOutsideTheRegionChangeNothing) {
    EnterEditing();
    const Json entered = Answer(kEditMode, {{"paramKind", 1}, {"paramID", 1}});
    ASSERT_THAT(entered["val"], Not(IsEmpty()));
    const Json delta{{"x", 0}, {"y", -0.01}, {"z", 0.01}};
    for (const int index : {-1, 1000}) {
        const Json moved =
            Answer(kSet, {{"paramKind", 1},
                          {"paramID", 1},
                          {"val", {{"cvIndex", index}, {"delta", delta}, {"effectDist", 0.02}, {"powerParam", 2}}}});
        EXPECT_EQ(moved["val"], entered["val"]) << index;
    }
    const Json moved = Answer(
        kSet, {{"paramKind", 1}, {"paramID", 1}, {"val", {{"cvIndex", 0}, {"delta", delta}, {"effectDist", 0.02}}}});
    ASSERT_NE(moved["val"], entered["val"]);
    for (const int index : {-1, 1000}) {
        EXPECT_EQ(Answer(kReset, {{"paramKind", 1}, {"paramID", index}})["val"], moved["val"]) << index;
        EXPECT_EQ(Call("MedicalBeautyState+StartCompareControlVertexShape", {{"regionIndex", index}}), "{}");
        EXPECT_EQ(Answer(kGet, {{"paramKind", 1}})["val"], moved["val"]) << index;
    }
}

TEST_F(FaceEdit, ComparingAllShowsTheLoadedFaceAndTheEndPutsTheEditBack) {
    EnterEditing();
    Call(kEditMode, {{"paramKind", 0}, {"paramID", kParallelEyelidSlot}});
    Call(kSet, {{"paramKind", 0}, {"paramID", kParallelEyelidSlot}, {"val", 1}});
    Call(kSet, {{"paramKind", 5}, {"typeVal", 2}, {"densityVal", 40}});
    Call(kSet, {{"paramKind", 4}, {"paramID", 0}, {"val", 0.5}});
    const auto face = [this] {
        return Json{SliderOf(kParallelEyelidSlot), Answer(kGet, {{"paramKind", 3}}), Answer(kGet, {{"paramKind", 4}}),
                    Answer(kGet, {{"paramKind", 5}})};
    };
    const Json edited = face();
    ASSERT_EQ(edited[1]["val"], 1) << "the double eyelid is on";

    EXPECT_EQ(Call("MedicalBeautyState+StartCompareAll"), "{}");
    EXPECT_EQ(face(), Json::parse(R"([0, {"val": 0},
        {"hairLineBaseVal": 0, "hairLineTipVal": 0, "hairFringeVal": 0, "hairLineRectVal": 0},
        {"eyebrowType": 0, "eyebrowDensity": 0}])"));
    EXPECT_EQ(Call("MedicalBeautyState+EndCompareAll"), "{}");
    EXPECT_EQ(face(), edited);

    // An end without a start changes nothing.
    Call("MedicalBeautyState+EndCompareAll");
    EXPECT_EQ(face(), edited);
}

TEST_F(FaceEdit, OutsideTheStateOnlyEnterAndTheReadingAnswer) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    Send("CosmetState+Enter", NextId());
    Frames(1);
    const std::vector<std::pair<std::string, Json>> silent = {
        {"SaveToServer", {}},
        {"DeleteAvatar", {{"avatarId", "avatar-2"}}},
        {"EnterParamEditMode", {}},
        {"SetFaceShapeParam", {{"paramKind", 0}, {"val", 1}}},
        {"ResetFaceShapeParam", {}},
        {"ResetBlendShapeGroup", {{"blendShapeGroup", {2}}}},
        {"SetEnableScopedRegionCameraController", {{"enabled", true}}},
        {"StartCompareBlendShape", {{"blendShapeGroup", {2}}}},
        {"EndCompareBlendShape", {}},
        {"StartCompareControlVertexShape", {}},
        {"EndCompareControlVertexShape", {}},
        {"StartCompareCurveLineWithBlendShape", {}},
        {"EndCompareCurveLineWithBlendShape", {}},
        {"StartCompareAll", {}},
        {"EndCompareAll", {}},
    };
    for (const auto& [method, body] : silent)
        Send("MedicalBeautyState+" + method, NextId(), body);
    EXPECT_THAT(Frames(60), IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(server.folder.path() / "avatars/avatar-2.pb"));
    EXPECT_EQ(Call(kGet, {{"paramKind", 4}}), "{}");

    ASSERT_EQ(Call(kEnter), "{}");
    EXPECT_THAT(KeysOf(Answer(kGet, {{"paramKind", 4}})),
                ElementsAre("hairLineBaseVal", "hairLineTipVal", "hairFringeVal", "hairLineRectVal"));
    EXPECT_EQ(Answer(kGet, {{"paramKind", 5}}), Json::parse(R"({"eyebrowType": 0, "eyebrowDensity": 0})"));
    EXPECT_EQ(Answer(kSet, {}), Json::parse(R"({"screenDim": {"x": 0, "y": 0}})"));
    // An empty group is not answered.
    Send("MedicalBeautyState+ResetBlendShapeGroup", NextId(), {{"blendShapeGroup", Json::array()}});
    EXPECT_THAT(Frames(5), IsEmpty());
}

TEST_F(FaceEdit, ASavedFaceIsWhatTheServerServesAfterARestart) {
    EnterEditing();
    Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
    EXPECT_EQ(Answer("MedicalBeautyState+SaveToServer", {}),
              Json::parse(R"({"errorCode": 0, "avatarId": "avatar-1"})"));

    // Without the module's own copy, so that only the server can hold the face.
    module.reset();
    std::filesystem::remove_all(persist);
    EnterEditing();
    EXPECT_EQ(SliderOf(kChinSlot), 0.5);
}

TEST_F(FaceEdit, DeletingAnAvatarLeavesTheMainOneAndAnUnknownOneFails) {
    EnterEditing();
    const Json deleted = Answer("MedicalBeautyState+DeleteAvatar", {{"avatarId", "avatar-2"}});
    EXPECT_EQ(deleted, Json::parse(R"({"errorCode": 0, "avatarId": "avatar-1"})"));
    EXPECT_FALSE(std::filesystem::exists(server.folder.path() / "avatars/avatar-2.pb"));
    EXPECT_FALSE(Loads(kLoadOther, {{"avatarId", "avatar-2"}}));
    EXPECT_EQ(Answer("MedicalBeautyState+DeleteAvatar", {{"avatarId", "nobody"}})["errorCode"], 9);
}

TEST_F(FaceEdit, ACameraMoveCutShortIsAnsweredOnce) {
    struct Cut {
        const char* name;
        std::function<void()> send;
        bool leavesTheState;
    };
    const std::vector<Cut> cuts = {
        {"leaving for home",
         [&] {
             Send("StateManager+EnterState", NextId(), {{"stateName", "HomeState"}});
         },
         true},
        {"entering again", [&] { Send(kEnter, NextId()); }, true},
        {"unloading the main avatar", [&] { Send(kUnload, NextId()); }, false},
        {"shutting down", [&] { Send("System+Shutdown", NextId()); }, true},
    };
    for (const Cut& cut : cuts) {
        module.reset();
        EnterEditing();
        const int move = NextId();
        Send(kEditMode, move, {{"paramKind", 0}, {"paramID", kChinSlot}});
        Frames(3);
        cut.send();
        const Lines lines = Frames(60);
        const std::string head = fmt::format("{}#{} ", kEditMode, move);
        const auto isReply = [&](const std::string& line) { return line.starts_with(head); };
        const auto replies = std::ranges::count_if(lines, isReply);
        EXPECT_EQ(replies, 1) << cut.name;
        if (cut.leavesTheState) {
            EXPECT_THAT(lines, Contains(head + "{}")) << cut.name << ": the state is no longer in front";
        }
    }
}

/// A picture large enough to tell one feature of the face from another.
class FaceEditOnScreen : public FaceEdit {
protected:
    FaceEditOnScreen() {
        options.width = 180;
        options.height = 320;
    }

    struct Pixel {
        int x, y; ///< In the picture's rows, from the top.
    };
    /// A reply's screen position, counted from the bottom left.
    Pixel HandleOf(const Json& reply) const {
        const Json& at = reply.at("screenPosition");
        return {static_cast<int>(std::lround(at["x"].get<float>())),
                options.height - 1 - static_cast<int>(std::lround(at["y"].get<float>()))};
    }

    /// How far, in pixels, the handle lies from the nearest pixel that differs between the two pictures.
    static double DistanceToChange(const corvanta::Picture& a, const corvanta::Picture& b, Pixel handle) {
        double nearest = std::numeric_limits<double>::infinity();
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const std::size_t pixel = 4 * (static_cast<std::size_t>(y) * a.width + x);
                const auto differs = [&](int i) { return std::abs(a.pixels[pixel + i] - b.pixels[pixel + i]) > 8; };
                if (differs(0) || differs(1) || differs(2))
                    nearest = std::min(nearest, std::hypot(x - handle.x, y - handle.y));
            }
        }
        return nearest;
    }

    /// For looking at: the picture with a small cross at each handle, into the folder named by CORVANTA_TEST_PICTURES.
    static void SaveMarked(corvanta::Picture picture, const std::vector<Pixel>& handles, const std::string& name) {
        const char* folder = std::getenv("CORVANTA_TEST_PICTURES");
        if (!folder || !*folder)
            return;
        for (const Pixel handle : handles) {
            for (int d = -3; d <= 3; ++d) {
                for (const auto& [x, y] : {std::pair(handle.x + d, handle.y), std::pair(handle.x, handle.y + d)}) {
                    if (x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
                        std::uint8_t* pixel = &picture.pixels[4 * (static_cast<std::size_t>(y) * picture.width + x)];
                        pixel[0] = 255, pixel[1] = 0, pixel[2] = 255;
                    }
                }
            }
        }
        // The engine's images start at the bottom row.
        engine::Image image{picture.width, picture.height, {}};
        const std::size_t row = 4 * static_cast<std::size_t>(picture.width);
        for (std::size_t top = picture.pixels.size(); top >= row; top -= row)
            image.rgba.insert(image.rgba.end(), picture.pixels.begin() + (top - row), picture.pixels.begin() + top);
        const std::vector<std::uint8_t> png = engine::EncodePng(image);
        std::filesystem::create_directories(folder);
        std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::ssize(png));
    }
};

TEST_F(FaceEditOnScreen, EachHandleLiesWhereItsSliderChangesThePictureAlsoWithTheAvatarTurned) {
    EnterEditing();
    const struct {
        const char* name;
        int kind;
        int slot;
    } features[] = {{"chin", 0, kChinSlot}, {"nose", 0, 17}, {"eye corner", 0, 24}, {"hairline", 4, 0}};
    // Within a few pixels of what the slider moves: the width of the nose's tip at this size.
    constexpr double kNear = 6;
    int checked = 0;
    for (const float yaw : {0.0f, 30.0f}) {
        Ask("Avatar+SetProperties", 1,
            {{"id", "avatar-1"}, {"flags", 2}, {"rotation", {{"x", 0}, {"y", yaw}, {"z", 0}}}});
        for (const auto& feature : features) {
            SCOPED_TRACE(fmt::format("{} at {} degrees", feature.name, yaw));
            const Pixel entered = HandleOf(Answer(kEditMode, {{"paramKind", feature.kind}, {"paramID", feature.slot}}));
            const auto set = [&](float value) {
                return HandleOf(Answer(kSet, {{"paramKind", feature.kind}, {"paramID", feature.slot}, {"val", value}}));
            };
            const corvanta::Picture unchanged = Look();
            const Pixel low = set(-1);
            const corvanta::Picture lowered = Look();
            const Pixel high = set(1);
            const corvanta::Picture raised = Look();
            set(0);
            const bool inPicture =
                entered.x >= 0 && entered.x < options.width && entered.y >= 0 && entered.y < options.height;
            // Turned, the preset's camera may frame where the feature was without the feature itself.
            if (yaw != 0 && !inPicture)
                continue;
            EXPECT_TRUE(inPicture);
            ++checked;
            EXPECT_LE(DistanceToChange(unchanged, raised, entered), kNear);
            EXPECT_LE(DistanceToChange(lowered, unchanged, low), kNear);
            EXPECT_LE(DistanceToChange(unchanged, raised, high), kNear);
            SaveMarked(raised, {entered, high}, fmt::format("face-edit-handle-{}-{}", feature.name, yaw));
        }
    }
    EXPECT_GE(checked, 6) << "the chin and the hairline stay in the picture when turned";
}

TEST_F(FaceEdit, ASaveCutShortIsAnsweredOnceAndTheNextSaveGoesOut) {
    constexpr const char* kSave = "MedicalBeautyState+SaveToServer";
    const std::pair<const char*, std::function<void()>> cuts[] = {
        {"leaving for home",
         [&] {
             Send("StateManager+EnterState", NextId(), {{"stateName", "HomeState"}});
         }},
        {"entering again", [&] { Send(kEnter, NextId()); }},
        {"unloading the main avatar",
         [&] {
             Send(kUnload, NextId(), {{"avatarId", ""}});
         }},
    };
    EnterEditing();
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        Call(kSet, {{"paramKind", 0}, {"paramID", kChinSlot}, {"val", 0.5}});
        server.Fail(server::Fault::Stall(), 1, "avatar/main");
        const std::size_t uploads = server.Requests("avatar/main").size();
        const int save = NextId();
        Send(kSave, save);
        // The suit sync runs on a worker first, which takes as long as the machine makes it.
        Until([&](const Lines&) { return server.Requests("avatar/main").size() > uploads; }, "the upload");
        ASSERT_EQ(server.Requests("avatar/main").size(), uploads + 1);
        cut();
        Frames(3);
        server.ReleaseStalled();
        const std::string head = fmt::format("{}#{} ", kSave, save);
        Until(head);
        const Lines later = Frames(30);
        EXPECT_EQ(std::ranges::count_if(later, [&](const std::string& line) { return line.starts_with(head); }), 0);

        // The upload has ended, so the next one is not refused as running still.
        ASSERT_TRUE(Loads());
        ASSERT_EQ(Call(kEnter), "{}");
        EXPECT_EQ(Answer(kSave, {})["errorCode"], 0);
    }
}

/// The face-region camera in the chin's mode, on a screen as tall as a phone's.
class FaceRegionCamera : public FaceEdit {
protected:
    FaceRegionCamera() {
        options.width = 180;
        options.height = 320;
    }

    Json EnterTheChin() { return Answer(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}}); }
    void SwitchOn() {
        ASSERT_EQ(Call("MedicalBeautyState+SetEnableScopedRegionCameraController", {{"enabled", true}}), "{}");
    }
    /// Once the camera has come to rest: the chin's mode again, which switches the face-region camera off and answers
    /// at once, the camera staying where it is.
    Json Settled() {
        Frames(45);
        Json reply;
        EXPECT_EQ(FramesToAnswer(kEditMode, {{"paramKind", 0}, {"paramID", kChinSlot}}, reply), 1);
        return reply;
    }

    /// Touches as the host hands them on, and a frame for them.
    void Touch(const std::vector<MouseFingers::Touch>& touches) {
        for (const MouseFingers::Touch& touch : touches)
            module->Touch(touch.finger, touch.phase, touch.x, touch.y);
        Frames(1);
    }
    /// Two fingers on the middle row, `span` pixels apart, that part by `step` pixels a frame (close, when negative).
    void Pinch(float span, float step, int frames) {
        const float x = static_cast<float>(options.width) / 2;
        const float y = static_cast<float>(options.height) / 2;
        for (int i = 0; i <= frames; ++i) {
            const auto phase = i == 0       ? corvanta::TouchPhase::Began
                               : i < frames ? corvanta::TouchPhase::Moved
                                            : corvanta::TouchPhase::Ended;
            span += phase == corvanta::TouchPhase::Moved ? step : 0;
            Touch({{0, phase, x - span / 2, y}, {1, phase, x + span / 2, y}});
        }
    }

    struct Shift {
        float x, y;
    };
    static Shift HandleShift(const Json& from, const Json& to) {
        const auto along = [&](const char* axis) {
            return to["screenPosition"][axis].get<float>() - from["screenPosition"][axis].get<float>();
        };
        return {along("x"), along("y")};
    }
    /// Pixels to a metre across the view at the depth of the reply's handle.
    float PixelsPerMetre(const Json& reply) const {
        return static_cast<float>(options.height) / 2 / std::tan(kHalfFieldOfView) /
               reply["screenPosition"]["z"].get<float>();
    }

    /// The scene's cameras see 15.6 degrees from top to bottom; the chin's preset takes in 0.34 m where it looks.
    static constexpr double kHalfFieldOfView = 7.8 * std::numbers::pi / 180;
    const double chinViewDistance = 0.17 / std::tan(kHalfFieldOfView);
};

TEST_F(FaceRegionCamera, TwoFingersZoomWithinTheBoxAndTheNextEditModeReportsTheDistance) {
    EnterEditing();
    ASSERT_NEAR(EnterTheChin()["viewDistance"].get<double>(), 1, 0.01);
    const struct {
        const char* name;
        float span;
        float step;
        double restsAt;
    } cases[] = {
        // Parting fingers bring the camera as near as 0.15 m, from where it glides back to 96 % of the way in.
        {"parting", 20, 10, chinViewDistance - 0.96 * (chinViewDistance - 0.15)},
        // Closing ones take it 5 cm farther back, and it glides to 4.5 cm.
        {"closing", 160, -10, chinViewDistance + 0.9 * 0.05},
    };
    for (const auto& [name, span, step, restsAt] : cases) {
        SwitchOn();
        // A pinch covers a share of the distance left, so it takes a user several for the whole way.
        for (int pinch = 0; pinch < 8; ++pinch)
            Pinch(span, step, 14);
        EXPECT_NEAR(Settled()["viewDistance"].get<double>(), restsAt / chinViewDistance, 1e-3) << name;
    }
}

TEST_F(FaceRegionCamera, OneFingerSlidesTheFaceAlongWithinTheBox) {
    EnterEditing();
    const Json before = EnterTheChin();
    SwitchOn();
    // 80 px up and 80 to the right: farther than the box lets the point looked at go.
    const MouseFingers::Touch start{0, corvanta::TouchPhase::Began, 90, 160};
    Touch({start});
    for (int i = 1; i <= 20; ++i)
        Touch({{0, corvanta::TouchPhase::Moved, start.x + 4.0f * i, start.y + 4.0f * i}});
    Touch({{0, corvanta::TouchPhase::Ended, start.x + 80, start.y + 80}});
    const Json after = Settled();

    const auto [x, y] = HandleShift(before, after);
    EXPECT_NEAR(x, y, 1) << "the face follows the finger";
    EXPECT_GT(x, 0);
    // The point looked at goes up to the edge of the box, 99 % of 6 cm, short of it by less than one step of the
    // finger, and glides back against the swipe by a tenth of the screen's width.
    const float edge = 0.99f * 0.06f * PixelsPerMetre(after);
    const float fingerStep = 4 * std::numbers::sqrt2_v<float>;
    EXPECT_THAT(std::hypot(x, y), AllOf(Le(edge - 18 + 1), Ge(edge - fingerStep - 18 - 1)));
    EXPECT_NEAR(after["viewDistance"].get<double>(), before["viewDistance"].get<double>(), 1e-4)
        << "a slide keeps the distance";
}

TEST_F(FaceRegionCamera, InTheWindowTheWheelZoomsAndTheMouseSlidesAsFingersDo) {
    EnterEditing();
    EnterTheChin();
    MouseFingers mouse(options.height);
    MouseFingers::Clock::time_point now;
    const auto turn = [&](int notches) {
        SwitchOn();
        for (int notch = 0; notch < 3; ++notch) {
            Touch(mouse.Wheel(notches, 90, 160, now));
            now += std::chrono::milliseconds(50);
        }
        EXPECT_THAT(mouse.Rest(now), IsEmpty()) << "the wheel has rested too short a time";
        now += std::chrono::milliseconds(250);
        const std::vector<MouseFingers::Touch> lifted = mouse.Rest(now);
        EXPECT_THAT(lifted, AllOf(SizeIs(2), Each(Field(&MouseFingers::Touch::phase, corvanta::TouchPhase::Ended))));
        Touch(lifted);
        return Settled()["viewDistance"].get<double>();
    };
    // Forwards parts the fingers, and the camera comes nearer; back, it goes farther away again.
    const double nearer = turn(1);
    EXPECT_LT(nearer, 0.95);
    EXPECT_GT(turn(-1), nearer + 0.01);

    const Json unslid = Settled();
    SwitchOn();
    // Down and to the right in the window, whose rows count from the top.
    Touch(mouse.Button(true, 90, 160));
    for (int i = 1; i <= 10; ++i)
        Touch(mouse.Motion(90 + 4 * i, 160 + 4 * i));
    Touch(mouse.Button(false, 130, 200));
    const auto [x, y] = HandleShift(unslid, Settled());
    EXPECT_GT(x, 5);
    EXPECT_LT(y, -5);
}

} // namespace
