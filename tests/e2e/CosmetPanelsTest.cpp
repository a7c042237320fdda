#include "tests/e2e/SampleTest.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using namespace testing;

constexpr const char* kEnterPanel = "CosmetState+EnterSubState";
constexpr const char* kExitPanel = "CosmetState+ExitSubState";
constexpr const char* kTakeOn = "CosmetSubState+TakeOn";
constexpr const char* kSkin = "SkinState+SetSkinParams";
constexpr int kSkinPanel = 0;
constexpr int kHairPanel = 1;

class CosmetPanels : public test::SampleTest {
protected:
    void EnterCosmetics() {
        StartAndLogIn();
        ASSERT_TRUE(Loads());
        EXPECT_THAT(Ask("CosmetState+Enter", NextId()), IsEmpty());
    }

    /// What the module says within a few frames of the command, which it must not answer.
    Lines Unanswered(std::string_view command, const Json& body) {
        Send(command, NextId(), body);
        return Frames(5);
    }

    Json TakeOnBody(const std::string& skuId) const {
        return {{"subState", kHairPanel}, {"spuId", skuId}, {"skuId", skuId}};
    }

    /// The mean of red, green and blue, from 0 to 255, over the pixels that show skin: lit, and redder than blue by
    /// more than the backdrop, the clothes and the hair are. Lighter skin raises it; the idle's sway only moves a few
    /// pixels along the skin's edges in or out, where the picture is large enough.
    static double SkinLevel(const corvanta::Picture& picture) {
        double sum = 0;
        int count = 0;
        for (std::size_t pixel = 0; pixel < picture.pixels.size(); pixel += 4) {
            const int red = picture.pixels[pixel], green = picture.pixels[pixel + 1], blue = picture.pixels[pixel + 2];
            if (red > 100 && red > blue + 25) {
                sum += red + green + blue;
                ++count;
            }
        }
        return count > 0 ? sum / 3 / count : 0;
    }

    /// The stored avatar's bytes at the server.
    std::string StoredAvatar() const {
        std::ifstream file(server.folder.path() / "avatars/avatar-1.pb", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
};

/// How far the idle motion between two looks moves the skin's level.
constexpr double kStill = 1;

} // namespace

TEST_F(CosmetPanels, APanelAnswersOnceItIsEnteredAndOnlyWithTheCosmeticsStateInFront) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    // Without the state in front, the panels' commands do nothing.
    EXPECT_THAT(Unanswered(kTakeOn, TakeOnBody("hair-bob")), IsEmpty());
    EXPECT_THAT(Unanswered(kExitPanel, {{"subState", kHairPanel}}), IsEmpty());

    EXPECT_THAT(Ask("CosmetState+Enter", NextId()), IsEmpty());
    EXPECT_EQ(Call(kEnterPanel, {{"subState", kHairPanel}}), R"({"result":0})");
    EXPECT_THAT(Unanswered(kEnterPanel, {{"subState", kHairPanel}}), IsEmpty());
    for (const int number : {-1, 2, 7})
        EXPECT_THAT(Unanswered(kEnterPanel, {{"subState", number}}), IsEmpty()) << number;
    EXPECT_EQ(Call(kEnterPanel, {}), R"({"result":0})");
    // The skin panel takes nothing on.
    EXPECT_THAT(Unanswered(kTakeOn, {{"subState", kSkinPanel}, {"spuId", "hair-bob"}, {"skuId", "hair-bob"}}),
                IsEmpty());

    ASSERT_EQ(Call("MedicalBeautyState+Enter"), "{}");
    Send(kEnterPanel, NextId(), {{"subState", kHairPanel}});
    EXPECT_THAT(Until("Box+"), Contains(AllOf(StartsWith("CriticalErrorBox+Show"), HasSubstr("GeneralError"))));
}

TEST_F(CosmetPanels, TheSkinChangesOnlyWhileItsPanelIsEntered) {
    // Large enough that the skin covers more than its edges.
    options.width *= 4;
    options.height *= 4;
    EnterCosmetics();
    const double start = SkinLevel(Look());
    ASSERT_NEAR(SkinLevel(Look()), start, kStill);

    // Not yet entered.
    EXPECT_THAT(Unanswered(kSkin, {{"dermabrasionVal", 0.8}, {"whitenVal", 0.3}}), IsEmpty());
    EXPECT_NEAR(SkinLevel(Look()), start, kStill);

    ASSERT_EQ(Call(kEnterPanel, {{"subState", kSkinPanel}}), R"({"result":0})");
    Ask(kSkin, NextId(), {{"dermabrasionVal", 0.8}, {"whitenVal", 0.3}});
    const double lighter = SkinLevel(Look());
    EXPECT_GT(lighter, start + 4 * kStill);

    // Left: the skin stays as it was last drawn.
    EXPECT_THAT(Unanswered(kExitPanel, {{"subState", kSkinPanel}}), IsEmpty());
    Ask(kSkin, NextId(), {});
    EXPECT_NEAR(SkinLevel(Look()), lighter, kStill);
}

TEST_F(CosmetPanels, OfTwoTakeOnsOnlyTheSecondIsWornWhereTheAvatarStandsAndItsColourOutlivesTheState) {
    EnterCosmetics();
    const Json place{{"id", "avatar-1"},
                     {"flags", 3},
                     {"position", {{"x", 0.25}, {"y", 0}, {"z", -0.5}}},
                     {"rotation", {{"x", 0}, {"y", 30}, {"z", 0}}}};
    Ask("Avatar+SetProperties", NextId(), place);
    const std::string placed = Call("Avatar+GetProperties", {{"id", "avatar-1"}, {"flags", 3}});
    ASSERT_EQ(Call(kEnterPanel, {{"subState", kHairPanel}}), R"({"result":0})");

    const int first = NextId();
    const int second = NextId();
    Send(kTakeOn, first, TakeOnBody("hair-long"));
    Send(kTakeOn, second, TakeOnBody("hair-bob"));
    // The cancelled take-on answers when its content arrives, which may be after the other has been worn.
    const auto reply = [](int id) { return fmt::format("{}#{} ", kTakeOn, id); };
    const auto bothAnswered = [&](const Lines& lines) {
        return std::ranges::count_if(lines, [&](const std::string& line) {
                   return line.starts_with(reply(first)) || line.starts_with(reply(second));
               }) == 2;
    };
    EXPECT_THAT(Until(bothAnswered, "both replies"),
                UnorderedElementsAre(reply(first) + R"({"result":-1})", reply(second) + R"({"result":0})"));
    EXPECT_EQ(Call("Avatar+GetProperties", {{"id", "avatar-1"}, {"flags", 3}}), placed);

    // Leaving the state with the hair panel active keeps the colour on the document, which the next save sends.
    const auto save = [this] {
        EXPECT_EQ(Call("MedicalBeautyState+Enter"), "{}");
        EXPECT_THAT(Call("MedicalBeautyState+SaveToServer"), HasSubstr(R"("errorCode":0)"));
        return StoredAvatar();
    };
    const std::string worn = save();
    EXPECT_NE(worn.find("hair-bob"), std::string::npos);
    EXPECT_EQ(worn.find("hair-long"), std::string::npos);
    ASSERT_THAT(Ask("CosmetState+Enter", NextId()), IsEmpty());
    ASSERT_EQ(Call(kEnterPanel, {{"subState", kHairPanel}}), R"({"result":0})");
    EXPECT_THAT(Ask("HairState+SetHairColor", NextId(), {{"extraParams", "auburn"}}), IsEmpty());
    EXPECT_NE(save(), worn);
}
