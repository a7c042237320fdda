#include "hair/HairColoring.h"

#include "hair/HairParam.h"
#include "tests/support/GraphicsTest.h"

namespace {

class HairColoringTest : public test::EngineTest {
protected:
    HairColoringTest() {
        hair->Reset();
        hair->rgbaColor = {0.1f, 0.2f, 0.3f, 0.4f};
        hair->matTRgbaColor = {0.5f, 0.6f, 0.7f, 0.8f};
        hair->matTExtraParams["_SpecularColor"] = " 0.25, 0.,1e0 ,0.5";
    }

    Handle<engine::Material> Dyed(const std::string& shaderName) const {
        const Handle<engine::Material> material = test::MakeMaterial("Corvanta/DefaultShader");
        material->shader()->setName(shaderName);
        material->SetColor("_MainColor", Color(0.9f));
        HairColoring::SetColor(*material, *hair);
        HairColoring::SetBrightness(*material, *hair);
        material->shader()->setName("Corvanta/DefaultShader");
        return material;
    }

    Ref<HairParam> hair = MakeRef<HairParam>();
};

} // namespace

TEST_F(HairColoringTest, TheShadersNamePicksTheParameters) {
    const auto twice = Dyed("ECAvatarHairTransparent ECAvatarHairTwice");
    EXPECT_EQ(twice->GetColor("_MainColor"), Color(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(twice->GetColor("_SpecularColor"), Color(1));
    EXPECT_EQ(twice->GetFloat("_AdjustAlbedoColorGradationHalftone"), 0.5f);

    const auto transparent = Dyed("ECAvatarHairTransparent");
    EXPECT_EQ(transparent->GetColor("_MainColor"), Color(0.5f, 0.6f, 0.7f, 0.9f));
    EXPECT_EQ(transparent->GetColor("_SpecularColor"), Color(0.25f, 0, 1, 0.5f));

    const auto ribbon = Dyed("Cloth");
    EXPECT_EQ(ribbon->GetColor("_MainColor"), hair->rgbaColor);
    EXPECT_FALSE(ribbon->HasProperty("_FinishCorrectHSBLuminance"));
}

TEST_F(HairColoringTest, BrightnessRunsBetweenTheBoundsWhichAreZeroWithoutParameters) {
    hair->extraParams["_FinishCorrectHSBLuminanceMin"] = "0.2";
    hair->extraParams["_FinishCorrectHSBLuminanceMax"] = 0.4;
    for (const auto& [brightness, luminance] : {std::pair(-1.0f, 0.4f), {0.25f, 0.2f}, {0.5f, 0}, {0.75f, 0.1f}}) {
        hair->brightness = brightness;
        EXPECT_FLOAT_EQ(Dyed("ECAvatarHairTwice")->GetFloat("_FinishCorrectHSBLuminance"), luminance);
    }
    hair->extraParams = nullptr;
    EXPECT_EQ(Dyed("ECAvatarHairTwice")->GetFloat("_FinishCorrectHSBLuminance"), 0);
}

TEST_F(HairColoringTest, AColourThatIsNotFourNumbersIsRefused) {
    const auto material = test::MakeMaterial("Corvanta/Avatar/ECAvatarHairTwice");
    for (const char* text : {"", "1,1,1", "1,1,1,1,1", "1;1;1;1", "1,1,red,1"}) {
        hair->extraParams["_ShadowColor"] = text;
        EXPECT_THROW(HairColoring::SetColor(*material, *hair), engine::FormatError) << text;
    }
}

TEST_F(HairColoringTest, APresetGivesTwentyParametersWithItsColoursAsText) {
    const auto preset = test::MakeMaterial("Corvanta/DefaultShader");
    preset->SetColor("_ShadowColor", {1, 0.5f, 0, 1});
    preset->SetColor("_RimColorEnd1", {0.123456789f, 1e-8f, 250, -0.25f});
    preset->SetFloat("_SpecularIntensityMultiple", 1.5f);
    preset->SetFloat("_FinishCorrectHSBLuminanceMax", 0.25f);

    const Json params = HairColoring::PresetParams(*preset);
    EXPECT_EQ(params.size(), 20);
    EXPECT_EQ(params["_ShadowColor"], "1,0.5,0,1");
    EXPECT_EQ(params["_RimColorEnd1"], "0.1234568,1e-08,250,-0.25");
    // Not set in the preset: zero.
    EXPECT_EQ(params["_SSSColor2"], "0,0,0,0");
    EXPECT_EQ(params["_SpecularIntensityMultiple"], 1.5);
    EXPECT_EQ(params["_FinishCorrectHSBLuminanceMax"], 0.25);
    EXPECT_EQ(params["_AdjustAlbedoBlendValue1"], 0);

    // What a preset gives, the hair takes back unchanged.
    hair->extraParams = params;
    EXPECT_EQ(Dyed("ECAvatarHairTwice")->GetColor("_RimColorEnd1"), Color(0.1234568f, 1e-8f, 250, -0.25f));
}
