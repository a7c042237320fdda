/*
 * Checks how body measurements are turned into bone transforms. Two synthetic parameter files, for
 * heights 1700 and 1900, feed a BodilyFormAdjuster that works on a standard rig. A test sets
 * height, weight or single measurements, has the pending transforms applied and compares bones
 * with values worked out by hand. Other tests cover the rounding and blending of the configuration
 * alone, incomplete messages, missing bones and the turning of feet by heel grade.
 */
#include "avatar/BoneHashNameHelper.h"
#include "engine/scene/Node.h"
#include "net/schema/AvatarDef.h"
#include "shaping/BodilyFormAdjuster.h"
#include "shaping/BodyFormBones.h"
#include "shaping/HeelGrades.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Near.h"
#include "tests/support/StandardRig.h"

namespace {

using enum EBodilyFormAdjustType;
using test::Near;
namespace qn = com::corvantad::qn;

/// Every standard measurement is 1000, but the bra's (131) and the shoe's (250). The defaults are the standard at
/// weight 50 and 20% more at weight 70.
Json ParamFile(int height, float rootRatio) {
    Json file = {{"height", height},
                 {"root_ratio", rootRatio},
                 {"head_height", 238.4 * rootRatio},
                 {"leg_height", 873.4 * rootRatio},
                 {"neck_height", 79.9 * rootRatio},
                 {"WeightRange", {{"range_min", 50}, {"range_max", 70}}},
                 {"Data", {{{"weight", 50}}, {{"weight", 70}}}}};
    // Goes through the adjuster's own list of parameters, so one added there gets an entry here
    // too.
    for (const auto& [type, key] : BodilyFormConfig::kParameters) {
        const int standard = type == EBFAT_Bra ? 131 : type == EBFAT_Shoe ? 250 : 1000;
        file[key] = standard;
        // Multiplies before dividing, so the integer division cuts off only once: 131 gives a
        // range of 104 to 183 and, at weight 70, a default of 157. The range stands only in the
        // entry for weight 50.
        file["Data"][0][key] = {
            {"default_value", standard}, {"range_min", standard * 8 / 10}, {"range_max", standard * 14 / 10}};
        file["Data"][1][key] = {{"default_value", standard * 12 / 10}};
    }
    return file;
}

class BodilyFormTest : public test::EngineTest {
protected:
    // The files have to be in the package before the adjuster is set up from them.
    // "Config/missing" is listed but not written, which gives the count of 2 out of 3 that the
    // first test looks for. Height 1700 and weight 50 are the standard body, the starting point of
    // each test.
    BodilyFormTest() {
        package.Write("resources/Config/bodily_form_config.json",
                      R"({"StandardData": {"shoe_heel_height": {"10": 17}}, "HeightData": {}, "WeightData": {},
                          "ParamFile": ["Config/1700", "Config/missing", "Config/1900"]})");
        package.Write("resources/Config/1700.json", ParamFile(1700, 1).dump());
        package.Write("resources/Config/1900.json", ParamFile(1900, 1.2f).dump());
        adjuster.initAdjuster(rig);
        adjuster.setParamHW(1700, 50);
    }

    // Bone changes are collected by the setter and reach the nodes only on apply, so a bone read
    // without it could still show its old transform.
    const Node& applied(std::string_view bone) {
        rig->transformSetter().apply();
        return rig->bone(bone);
    }

    Handle<test::StandardRig> rig = test::StandardRig::Create();
    BodilyFormAdjuster adjuster;
};

// With every measurement at its standard, the result must be the base pose itself, so a wrong
// constant for a single bone shows up here by name.
TEST_F(BodilyFormTest, StandardBodyKeepsEveryBoneInPlace) {
    for (const BodyFormBones::BaseBone& base : BodyFormBones::baseBones()) {
        EXPECT_TRUE(Near(applied(base.name).localPosition(), base.position)) << base.name;
        EXPECT_TRUE(Near(applied(base.name).localScale(), Vec3(1))) << base.name;
    }
    EXPECT_TRUE(Logged("BodilyForm config parse paramfiles count(2,3)"));
    EXPECT_FALSE(Logged("not found"));
}

TEST(BodilyFormConfig, StoredFormsRoundToTheirSteps) {
    using Config = BodilyFormConfig;
    // Cups run from 0 to 6, and a cup outside that range counts as 0, so 7 and -1 both give 88. A
    // length goes down to the step it has reached: 215 is still cup 5 because cup 6 starts at 216,
    // and 150 becomes 131. Shoes go down in fives: 237 becomes 235 and 254 is still size 40.
    const struct {
        int (*convert)(int);
        int from;
        int to;
    } cases[] = {
        {Config::braCup2Value, 0, 88},       {Config::braCup2Value, 6, 216},      {Config::braCup2Value, 7, 88},
        {Config::braCup2Value, -1, 88},      {Config::braValue2Cup, 216, 6},      {Config::braValue2Cup, 215, 5},
        {Config::braValue2Cup, 109, 1},      {Config::braValue2Cup, 108, 0},      {Config::braValue2Cup, -5, 0},
        {Config::braValueAdjust, 150, 131},  {Config::braValueAdjust, 195, 195},  {Config::shoeSize2Value, 40, 250},
        {Config::shoeValue2Size, 250, 40},   {Config::shoeValue2Size, 252, 40},   {Config::shoeValue2Size, 254, 40},
        {Config::shoeValueAdjust, 237, 235}, {Config::shoeValueAdjust, 234, 230}, {Config::shoeValueAdjust, 240, 240},
    };
    for (const auto& [convert, from, to] : cases)
        EXPECT_EQ(convert(from), to) << from;
}

TEST_F(BodilyFormTest, BlendsTruncateClampAndKeepWhatBothSidesHave) {
    using Config = BodilyFormConfig;
    Config::BFCItem item;
    // 10 + 0.55 x 10 = 15.5, cut to 15. The factor 1.7 below is limited to 1 and gives the
    // right-hand value, 20.
    item.lerpFrom({.m_default_value = 10}, {.m_default_value = 20}, 0.55f);
    EXPECT_EQ(item.m_default_value, 15);
    item.lerpFrom({.m_default_value = 10}, {.m_default_value = 20}, 1.7f);
    EXPECT_EQ(item.m_default_value, 20);

    // Height 1650 lies a quarter of the way from 1600 to 1800, so the ratio is 1.25 and the bra
    // 100 + 0.25 x 101 = 125.25, cut to 125. The shoe is known only on the left and is dropped.
    Config::BFCData low{{.m_height = 1600, .m_root_ratio = 1}}, high{{.m_height = 1800, .m_root_ratio = 2}};
    low.m_standard_datas = {{EBFAT_Bra, 100}, {EBFAT_Shoe, 200}};
    high.m_standard_datas = {{EBFAT_Bra, 201}};
    low.m_weight_datas = {{40}, {50}, {60}, {70}};
    high.m_weight_datas = {{50}, {60}, {70}};
    Config::BFCData blend;
    blend.lerpFromHeight(low, high, 1650);
    EXPECT_EQ(blend.m_height, 1650);
    EXPECT_FLOAT_EQ(blend.m_root_ratio, 1.25f);
    EXPECT_EQ(blend.m_standard_datas, (Config::ByType<int>{{EBFAT_Bra, 125}}));
    // Four weights meet three, so the fourth has no partner. This is logged, but the blend is
    // still made.
    ASSERT_EQ(blend.m_weight_datas.size(), 3u);
    // The third entries are 60 and 70, and 60 + 0.25 x 10 = 62.5 is cut to 62. Pairing by equal
    // weight would give 70 here.
    EXPECT_EQ(blend.m_weight_datas[2].m_weight, 62) << "paired by position";
    EXPECT_TRUE(Logged("Height lerp weight error: left(1600:4) right(1800:3) not matched"));
}

TEST_F(BodilyFormTest, HeightAndWeightAreInterpolatedAndTheWeightClamped) {
    // Height 1800 is halfway between the files, so the root ratio is 1.1 and the view height 1700
    // x 1.1 = 1870. Weight 55 is a quarter of the way from 50 to 70, so the waist is 1000 + 0.25 x
    // 200 = 1050.
    adjuster.setParamHW(1800, 55);
    EXPECT_TRUE(Near(applied("Root").localScale(), Vec3(1.1f)));
    EXPECT_NEAR(adjuster.getViewHeight(), 1870, 0.01f);
    EXPECT_EQ(adjuster.getParamValue(EBFAT_WaistCircumference), 1050);

    // The height is kept as given, though it lies below both files, and the ratio of the 1700 file
    // is used. The weight is brought down to 70.
    adjuster.setParamHW(1000, 500);
    EXPECT_EQ(adjuster.getBodilyFormParam()->getHeightAndWeight(), std::pair(1000, 70));
    EXPECT_TRUE(Near(applied("Root").localScale(), Vec3(1)));
}

TEST_F(BodilyFormTest, LongerLegsTakeTheirLengthFromTheTorso) {
    // With the default shares, which add up to 1, a standard head gives k = 1, so the legs take Rl = 1.05 and the hips
    // rise by Rhi = (0.0059 + 0.0059 + 1.05 x 0.5141) / (0.0059 + 0.0059 + 0.5141) = 1.048878:
    // 0.9358003 x 1.048878 = 0.98154 and -0.4008677 x 1.05 = -0.420911.
    adjuster.setParamValue(EBFAT_LegLength, 1050);
    EXPECT_NEAR(applied("globalscale").localPosition().y, 0.98154f, 1e-5f);
    EXPECT_NEAR(applied("LeftLeg").localPosition().x, -0.420911f, 1e-6f);
    // The torso gives up what the legs gain: 0.05 x 0.5141 = 0.0257 of the height, taken from its
    // share of 0.28, leaves a scale of about 0.908.
    EXPECT_NEAR(applied("cloth_up").localScale().y, 1 - 0.05f * 0.5141f / 0.28f, 1e-5f);
    EXPECT_NEAR(adjuster.getAdjustAction().legScale(), 1.05f, 1e-5f);

    // A 17 mm heel is 1% of the height, added to the 52.59% below the hips.
    rig->traits.heelGrade = 10;
    // Brings the legs back to their standard after the heel grade has been set, so the hips rise
    // by the heel alone, to about 0.9536.
    adjuster.setParamValue(EBFAT_LegLength, 1000);
    EXPECT_NEAR(applied("globalscale").localPosition().y, 0.9358003f * 0.5359f / 0.5259f, 1e-5f);
}

TEST_F(BodilyFormTest, ALongerHeadShortensTorsoAndLegsAlikeButIsNotScaled) {
    // k = (1 - 1.1 x 0.1041 - 0.0900 - 0.0118) / 0.7941 = 0.986891 scales torso and legs, and the hips come down to
    // (0.0118 + k x 0.5141) / 0.5259 = 0.987185 of their height.
    adjuster.setParamValue(EBFAT_HeadLength, 1100);
    EXPECT_NEAR(applied("Spine1").localPosition().x, -0.1225604f, 1e-6f);
    EXPECT_NEAR(applied("LeftLeg").localPosition().x, -0.3956127f, 1e-6f);
    EXPECT_NEAR(applied("globalscale").localPosition().y, 0.9238080f, 1e-6f);
    EXPECT_TRUE(Near(applied("HeadLine").localPosition(), {-0.02843006f, -0.003998596f, 0}));
    EXPECT_TRUE(Near(applied("HeadLine").localScale(), Vec3(1)));
    EXPECT_TRUE(Near(applied("Neck").localScale(), Vec3(1)));
    EXPECT_NEAR(adjuster.getAdjustAction().legScale(), 0.986891f, 1e-5f);
}

// One body is changed step by step and not reset, so each case must leave the bones of the later
// ones alone. The hips shrink in full, 0.9 for 900, but grow by half, 1.1 for 1200, and stop at
// 1.2. Bra and shoe values are steps and not lengths: size 37 stands for 235, against the standard
// 250.
TEST_F(BodilyFormTest, EachMeasurementScalesItsBones) {
    const struct {
        EBodilyFormAdjustType type;
        int value;
        const char* bone;
        Vec3 scale;
    } cases[] = {
        {EBFAT_NeckCircumference, 1100, "NeckLine", {1, 1.1f, 1.1f}},
        {EBFAT_SkullCircumference, 900, "Head_crash1", {0.9f, 0.9f * 0.985f, 0.9f}},
        {EBFAT_ChestCircumference, 84, "Chest", {1, 0.084f, 0.084f}},
        {EBFAT_Bra, 4, "RightBreast", Vec3(185.0f / 142)},
        {EBFAT_WaistCircumference, 1100, "WaistLine", {1.1f, 1, 1.1f}},
        {EBFAT_HipCircumference, 900, "HipsLine", {1, 0.9f, 0.9f}},
        {EBFAT_HipCircumference, 1200, "HipsLine", {1, 1.1f, 1.1f}},
        {EBFAT_HipCircumference, 5000, "HipsLine", {1, 1.2f, 1.2f}},
        {EBFAT_ArmCircumference, 1100, "RightArm_low", {1, 1.1f, 1.1f}},
        {EBFAT_ThighCircumference, 1100, "LeftLeg_up", {1, 1.1f, 1.1f}},
        {EBFAT_ShankCircumference, 1100, "RightLeg_down", {1, 1.1f, 1.1f}},
        {EBFAT_HandLength, 1100, "LeftHand", {1.1f, 1, 1}},
        {EBFAT_Shoe, 37, "RightFootLine", Vec3(235.0f / 250)},
        {EBFAT_FootHeight, 1100, "LeftFoot_arch", {1, 1.1f, 1}},
    };
    for (const auto& expected : cases) {
        EXPECT_TRUE(adjuster.setParamValue(expected.type, expected.value));
        // The value is given back as it was set, even 5000, for which the bone's scale is limited.
        EXPECT_EQ(adjuster.getParamValue(expected.type), expected.value);
        EXPECT_TRUE(Near(applied(expected.bone).localScale(), expected.scale)) << expected.bone;
    }
    // EBFAT_Num is not a measurement, and setting it is refused.
    EXPECT_FALSE(adjuster.setParamValue(EBFAT_Num, 1));
    // The limit is given as a shoe size too: the file's 250 x 14 / 10 = 350 is 100 above size 40,
    // which at 5 a size makes 60.
    EXPECT_EQ(adjuster.getParamConfig(EBFAT_Shoe)->rmax, 60);
}

// Left and right bones lie on opposite sides of zero, so the signs matter as much as the amounts.
// The heel grade is set to 0 before the measurements, and the foot height is the standard 1000, so
// the last two lines show feet without any extra height.
TEST_F(BodilyFormTest, LengthsMoveTheirBones) {
    rig->traits.heelGrade = 0;
    adjuster.setParamValue(EBFAT_ShoulderWidth, 1020);
    adjuster.setParamValue(EBFAT_ArmLength, 1100);
    adjuster.setParamValue(EBFAT_FootHeight, 1000);
    EXPECT_NEAR(applied("LeftShoulder").localPosition().x, -0.03041916f, 1e-6f);
    EXPECT_NEAR(applied("RightHand").localPosition().x, 0.2627911f, 1e-6f);
    EXPECT_NEAR(applied("LeftFootLine").localPosition().y, 0.05f, 1e-6f);
    EXPECT_NEAR(applied("LeftFoot").localPosition().y, 0.0517499f, 1e-6f);
}

TEST_F(BodilyFormTest, ShortMessageSkipsOnlyTheActionsThatLackAValue) {
    using Part = qn::AvatarBodilyFormParam::Types::BodyPart;
    const auto part = [](int key, int value) { return Part::CreateBuilder().SetKey(key).SetValue(value).Build(); };
    auto message = qn::AvatarBodilyFormParam::CreateBuilder();
    // Only three measurements are sent. Key 7 is the waist, whose 1200 gives the scale 1.2 below.
    // The other two belong to actions that also need values the message lacks, so the breast and
    // the leg must stay as they were.
    message.SetHeight(1700).SetWeight(500).AddParts(part(6, 216)).AddParts(part(11, 1100)).AddParts(part(7, 1200));

    rig->Rebuild();
    adjuster.setParamAccomplished(*AvatarBodilyFormParam::FromPB(message.Build()));
    EXPECT_TRUE(Near(applied("WaistLine").localScale(), {1.2f, 1, 1.2f}));
    EXPECT_TRUE(Near(applied("LeftBreast").localScale(), Vec3(1)));
    EXPECT_FLOAT_EQ(applied("LeftLeg").localPosition().x, -0.4008677f);
    EXPECT_EQ(adjuster.getBodilyFormParam()->m_values.size(), 3u);
    // The weight of a message is kept as sent, unlike in setParamHW, which would have limited 500
    // to 70.
    EXPECT_EQ(adjuster.getBodilyFormParam()->getHeightAndWeight().second, 500);

    // The builder still holds the first three parts, so this one repeats key 7. A repeated key is
    // refused and neither value wins.
    EXPECT_THROW(AvatarBodilyFormParam::FromPB(message.AddParts(part(7, 1)).Build()), engine::DuplicateKeyError);
}

// Renaming a bone makes the lookup by name fail. The body action works bone by bone: "cloth_down"
// already has its 1.05 when "WaistLine" is missed, and the leg that would follow stays put. The
// shoe action does nothing if one foot is incomplete, so the left foot keeps its scale though only
// a right bone is missing.
TEST_F(BodilyFormTest, MissingBoneEndsItsActionAndIsNamed) {
    rig->bone("WaistLine").setName("other");
    rig->bone("RightFoot_arch").setName("other");
    adjuster.setParamValue(EBFAT_LegLength, 1050);
    adjuster.setParamValue(EBFAT_Shoe, 30);
    EXPECT_TRUE(Logged("adjustWholeBodyByCoes BodyLength6 error, bone6 not found"));
    EXPECT_TRUE(Logged("adjustShoe error, boner not found"));
    EXPECT_NEAR(applied("LeftLeg").localPosition().x, -0.4008677f, 1e-6f);
    EXPECT_NEAR(applied("cloth_down").localScale().x, 1.05f, 1e-5f);
    EXPECT_TRUE(Near(applied("LeftFootLine").localScale(), Vec3(1)));
}

TEST_F(BodilyFormTest, HeelGradeTurnsTheFeetThatExist) {
    package.Write("resources/heights.json", R"({"H0": 0, "H100": 0.1})");
    package.Write(
        "resources/Config/heelConfig.json",
        R"({"heelInfos": [{"heelGradeName": "H100", "footRotation": {"x": 1, "w": 1}}, {"heelGradeName": "H0"}]})");
    ASSERT_TRUE(HeelHeightQuery::instance().LoadConfig("heights"));
    EXPECT_EQ(HeelHeightQuery::instance().Query("H100"), 0.1f);
    // A grade that is not in the file gives no value at all, which keeps it apart from "H0", whose
    // height really is 0.
    EXPECT_EQ(HeelHeightQuery::instance().Query("H10"), std::nullopt);

    BoneHashNameHelper::Init();
    HeelGradeAdjuster::instance().AdjustHeelGrade(rig->allBoneMap(), "H100", "H10", 1);
    // The rotation with x and w both 1 is a quarter turn about x once normalised. Half of it is 45
    // degrees, and turning back by that gives 360 - 45 = 315. "H0" has no rotation of its own, and
    // the call before, with the unknown "H10", must not add to the angle.
    HeelGradeAdjuster::instance().AdjustHeelGrade(rig->allBoneMap(), "H100", "H0", 0.5f);
    EXPECT_TRUE(Near(rig->bone("RightFoot").localEulerAngles(), {315, 0, 0}, 1e-3f));
}

} // namespace
