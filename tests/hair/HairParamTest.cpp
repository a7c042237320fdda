#include "hair/HairParam.h"

#include "core/JsonValueUtil.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"

namespace {

using test::HandMadeFile;
using HairParamTest = test::EngineTest;

TEST_F(HairParamTest, SlidersRunFromBlackThroughTheHueToColdWhite) {
    const struct {
        float hue, brightness;
        Color32 expected;
    } cases[] = {
        {0.3f, 0, {6, 6, 6, 255}},
        {0, 0.25f, {75, 37, 37, 255}}, // V = 1 - sin 45, S = 0.5
        {0, 0.5f, {255, 0, 0, 255}},
        {1, 0.5f, {255, 0, 0, 255}},
        {0.5f, 0.75f, {128, 255, 255, 255}}, // 127.5 goes to the even side
        {0.3f, 1, {231, 240, 255, 255}},
        {0, 0.975f, {250, 230, 255, 255}}, // half way from red, by magenta: 288.5 degrees
        {NAN, NAN, {6, 6, 6, 255}},
        {-0.5f, 0.5f, {0, 255, 255, 255}},
    };
    for (const auto& [hue, brightness, expected] : cases)
        EXPECT_EQ(HairParam::CalculateColor(hue, brightness), expected) << hue << ", " << brightness;
}

TEST_F(HairParamTest, ReadsEveryVersion) {
    const Color main(0.1f, 0.2f, 0.3f, 1), transparent(0.4f, 0.5f, 0.6f, 1);

    const auto sliders = HandMadeFile("hairpm__", 0)(1, 0.0f, 0.5f).ReadAs<HairParam>();
    EXPECT_EQ(sliders->GetHairColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(JsonValueUtil::GetFloat(sliders->extraParams, "_FinishCorrectHSBLuminanceMin"), 0);

    const auto oneMap = HandMadeFile("hairpm__", 1)(0, main, 0.7f, R"({"a":2})").ReadAs<HairParam>();
    EXPECT_EQ(oneMap->GetHairColor(), main);
    EXPECT_EQ(oneMap->extraParams["a"], 2);
    EXPECT_TRUE(oneMap->matTExtraParams.is_null());

    const auto latest = HandMadeFile("hairpm__", 2)(0, main, 0.7f, "", transparent, R"({"b":"x"})").Finish();
    const auto param = ABase::Utility::ReadFromFileBytes<HairParam>(latest);
    EXPECT_EQ(param->matTRgbaColor, transparent);
    EXPECT_EQ(param->brightness, 0.7f);
    EXPECT_EQ(ABase::Utility::WriteToDataChunk(*param)->ToBytes(), latest->ToBytes());

    EXPECT_THROW(HandMadeFile("hairpm__", 1)(1, 0.0f, 0.5f, "[1]").ReadAs<HairParam>(), engine::InvalidCastError);
}

TEST_F(HairParamTest, SurvivesDamage) {
    const auto param = MakeRef<HairParam>();
    param->SetRGBAColor(Color(1), {{"a", 1}}, Color(0), {{"b", "1,1,1,1"}});
    test::ExpectSurvivesDamage(*param);
}

} // namespace
