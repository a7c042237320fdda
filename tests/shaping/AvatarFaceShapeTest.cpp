/*
 * Checks how face sliders are stored as whole percentages under hashed shape names, and what the
 * functions that read the same table make of them. The tests write through SetSliderValue and read
 * the raw bytes back, which shows which shape a slider's sign selects. The eyebrow test needs no
 * table.
 */
#include "shaping/AvatarFaceShape.h"

#include "document/entities/IDParameterTable.h"
#include "engine/base/NameHash.h"

#include <gtest/gtest.h>

namespace AModules::AvatarFaceShape {
namespace {

using enum BlendShapeParam;

class AvatarFaceShapeTest : public testing::Test {
protected:
    // Looks past the slider functions at the stored byte. The tests expect 0 for a shape that was
    // cleared.
    int Percent(std::string_view shape) const { return table->GetByteParam(engine::NameHash(shape)); }

    Ref<ADE::IDParameterTable> table = MakeRef<ADE::IDParameterTable>();
};

TEST_F(AvatarFaceShapeTest, SliderIsStoredInWholePercentUnderItsShapesNames) {
    // 0.999 is cut to 99 and not rounded up, and -1.5 further down is limited to 100.
    SetSliderValue(*table, XiaBa_C_10, 0.999f);
    SetSliderValue(*table, ZuiBa_C_10, 1);
    // For this slider a negative value goes to the "_p_" shape. The 1 set just before must leave
    // nothing behind, so "_n_" reads 0.
    SetSliderValue(*table, ZuiBa_C_10, -0.5f);
    SetSliderValue(*table, JawProfile_L_Y_30, -1.5f);
    EXPECT_EQ(Percent("xiaba_p_c_10"), 99);
    EXPECT_EQ(Percent("zuiba_p_c_10"), 50);
    EXPECT_EQ(Percent("zuiba_n_c_10"), 0);
    EXPECT_EQ(Percent("xiahe_n_l_y_30"), 100);
    EXPECT_FLOAT_EQ(GetSliderValue(*table, ZuiBa_C_10), -0.5f);
}

TEST_F(AvatarFaceShapeTest, DoubleEyelidFamiliesExcludeEachOther) {
    EXPECT_FALSE(CheckEyelidType(YanJiao_C_10, table.get()));
    SetSliderValue(*table, PingXingShuang_C_10, 0.4f);
    EXPECT_FALSE(CheckEyelidType(BiTou_C_10, table.get()));

    // The check also writes: it clears the other family and sets this one's "c_10" shape to 100,
    // though the slider asked about is C_15.
    EXPECT_TRUE(CheckEyelidType(ShanXingShuang_C_15, table.get()));
    EXPECT_EQ(Percent("shanxingshuang_c_10"), 100);
    EXPECT_EQ(Percent("pingxingshuang_p_c_10"), 0);

    SetSliderValue(*table, PingXingShuang_C_20, 0.3f);
    // The slider is set before the check here, so its 30 must survive while the other family drops
    // to 0.
    EXPECT_TRUE(CheckEyelidType(PingXingShuang_C_20, table.get()));
    EXPECT_EQ(Percent("shanxingshuang_c_10"), 0);
    EXPECT_EQ(Percent("pingxingshuang_p_c_20"), 30);
}

TEST_F(AvatarFaceShapeTest, OnlyTheAffectedFeaturesNeedAnUpdate) {
    // An empty table stands for the last state, so only what is set in the other one counts as a
    // change.
    const Ref<ADE::IDParameterTable> last = MakeRef<ADE::IDParameterTable>();
    SetSliderValue(*table, PingGuoJi_C_10, 1);
    table->SetByteParam(0xFFFFFFFD, 80);
    EXPECT_FALSE(CheckNeedUpdateHairMesh(*table, *last));
    EXPECT_FALSE(CheckNeedUpdateEyelid(*table, *last));
    EXPECT_TRUE(CheckNeedUpdateEyebrow(*table, *last));
    SetSliderValue(*table, TaiYangXue_C_10, -0.1f);
    EXPECT_TRUE(CheckNeedUpdateHairMesh(*table, *last));
    EXPECT_FALSE(CheckNeedUpdateEyeOverlayShadow(*table, *last));
}

TEST_F(AvatarFaceShapeTest, EveryEyebrowStyleHasItsThreeDensities) {
    for (std::uint8_t style = 1; style < 13; ++style) {
        // Tests both sides of each limit: 39 and 40, 79 and 80. Only the first pair spells out its
        // type, which the others take over.
        for (const auto& [density, suffix] : {std::pair(39, "_qian"), {40, "_zhong"}, {79, "_zhong"}, {80, "_shen"}}) {
            const ContentInfo* info = GetEyebrowContentInfo(style, density);
            ASSERT_TRUE(info) << int{style};
            EXPECT_TRUE(info->name.ends_with(suffix));
        }
    }
    EXPECT_FALSE(GetEyebrowContentInfo(0, 50));
    EXPECT_FALSE(GetEyebrowContentInfo(13, 50));
}

} // namespace
} // namespace AModules::AvatarFaceShape
