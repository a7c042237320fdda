#include "engine/graphics/Material.h"
#include "states/tweens/MaterialVector4Tween.h"
#include "states/tweens/TweenHelper.h"
#include "states/tweens/TweenUpdate.h"
#include "tests/support/EngineTest.h"

using testing::ElementsAre;

namespace {

class TweenTest : public test::EngineTest {
protected:
    template <class Kind = TweenUpdate>
    Handle<Kind> Run(float duration, float from, float to) {
        const Handle<Kind> tween = Kind::Add(node, duration, to)->From(from);
        tween->UpdateCallback = [this](float value) { values.push_back(value); };
        tween->AddCompletionHandler([this](const auto&) { ++completions; });
        return tween;
    }

    Handle<Node> node = Node::Create();
    std::vector<float> values;
    int completions = 0;
};

} // namespace

TEST(Easing, EveryKindRunsFromBeginToEndWithoutAJump) {
    for (const engine::EasingFunction ease : TweenHelper::easings()) {
        EXPECT_EQ(ease(0, 2, 3, 10), 2);
        EXPECT_EQ(ease(10, 2, 3, 10), 5);
        for (float time = 0; time < 10000; ++time)
            ASSERT_NEAR(ease(time, 0, 1, 10000), ease(time + 1, 0, 1, 10000), 0.02f);
    }
}

TEST(Easing, KindsHaveTheirShapes) {
    using enum EaseKind;
    const std::tuple<EaseKind, float, float> cases[] = {
        {Linear, 0.25f, 0.25f},
        {Back_EaseIn, 0.42f, -0.1f},
        {Bounce_EaseOut, 1 / 2.75f, 1},
        {Bounce_EaseOut, 1.5f / 2.75f, 0.75f},
        {Circular_EaseIn, 0.6f, 0.2f},
        {Cubic_EaseInOut, 0.25f, 0.0625f},
        {Elastic_EaseOut, 0.15f, 1.35355f},
        {Exponential_EaseIn, 0.9f, 0.5f},
        {Quadratic_EaseOut, 0.5f, 0.75f},
        {Quartic_EaseOutIn, 0.75f, 0.53125f},
        {Quintic_EaseIn, 0.5f, 0.03125f},
        {static_cast<EaseKind>(39), 1 / 3.0f, 0.5f},
    };
    for (const auto& [kind, time, expected] : cases)
        EXPECT_NEAR(TweenHelper::easing(kind)(time, 0, 1, 1), expected, 1e-4f) << static_cast<int>(kind);
}

TEST_F(TweenTest, EndsOnItsExactValueAndCompletesOnce) {
    Run(1, 2, 4);
    Frames(5, 0.375f);
    EXPECT_THAT(values, ElementsAre(2.75f, 3.5f, 4));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ASecondRunReplacesTheFirstOfItsKindOnly) {
    const auto first = Run(1, 0, 1);
    Run<TweenUpdate1>(1, 0, 100);
    Frame(0.5f);
    EXPECT_EQ(Run(1, 10, 20), first);
    Frames(2, 0.5f);
    EXPECT_THAT(values, ElementsAre(0.5f, 50, 15, 100, 20));
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, AHandlerMayStartTheTweenAgain) {
    Run(1, 0, 1)->AddCompletionHandler([this](const auto&) { Run(1, 5, 6); });
    Frames(3, 1);
    EXPECT_THAT(values, ElementsAre(1, 6));
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, PingPongTurnsBackAfterItsDelayAndNeverCompletes) {
    const auto tween = Run(1, 0, 4);
    tween->style = engine::Tween::Style::PingPong;
    tween->delay = 1;
    Frames(4, 0.75f);
    EXPECT_THAT(values, ElementsAre(2, 3, 0));
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, OnlyTheSingleFloatTweenOvershoots) {
    const auto back = TweenHelper::easing(EaseKind::Back_EaseIn);
    Run(1, 0, 1)->easing = back;
    const auto record = [this](const auto&, float first, float second) { values.push_back(first + second); };
    TweenUpdate_ObjectFloatFloat::Add(node, 1)->bindParams(node, 1, 2, 10, 20, record)->easing = back;
    Frame(0.4f);
    EXPECT_THAT(values, ElementsAre(testing::Lt(0), 11));
}

TEST_F(TweenTest, AMaterialTweenGoesOnFromWhereItStands) {
    const auto material = engine::Create<engine::Material>(Handle<engine::Shader>());
    const auto tween = MaterialVector4Tween::Add(node, 1, 4, 0, 0, 0);
    Frame(0.5f);
    tween->targetMaterial = material;
    tween->attributeName = "_Color";
    MaterialVector4Tween::Add(node, 1, Vec4(0, 8, 0, 0));
    Frame(0.5f);
    EXPECT_EQ(material->GetVector("_Color"), Vec4(1, 4, 0, 0));
}
