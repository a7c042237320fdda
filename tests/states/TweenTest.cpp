/*
 * Checks the easing curves by themselves and then the tweens that use them. The easing tests call
 * each curve with a time, a begin value, a change and a duration. The tween tests put their tweens
 * on the one node of the fixture and step the frames by hand with chosen lengths. Callbacks gather
 * the values and count the completions, so the order of the collected values also shows in which
 * frame each tween moved.
 */
#include "engine/graphics/Material.h"
#include "states/tweens/MaterialVector4Tween.h"
#include "states/tweens/TweenHelper.h"
#include "states/tweens/TweenUpdate.h"
#include "tests/support/EngineTest.h"

using testing::ElementsAre;

namespace {

class TweenTest : public test::EngineTest {
protected:
    // A second call with the same kind takes over the tween already on the node, so a test can
    // restart one simply by calling this again. Handlers are attached after the start and thus
    // belong to the new run.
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
        // The third argument is the change and not the end value: 2 + 3 = 5.
        EXPECT_EQ(ease(10, 2, 3, 10), 5);
        // The bound leaves room for the steepest step: a circular curve covers about sqrt(2 /
        // 10000) = 0.014 in its last ten-thousandth.
        for (float time = 0; time < 10000; ++time)
            ASSERT_NEAR(ease(time, 0, 1, 10000), ease(time + 1, 0, 1, 10000), 0.02f);
    }
}

TEST(Easing, KindsHaveTheirShapes) {
    using enum EaseKind;
    // Kind, time and expected value for a run from 0 to 1 in one second. The cast 39 is the sine's
    // out form, the third of the last family: sin(90 degrees / 3) = 0.5.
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

TEST(Easing, EveryKindFollowsTheStandardEquationInBothHalves) {
    // Worked out apart from the code, from the published equations, at 0.3 and 0.7 of the way; each family in the
    // order in, in-out, out, out-in.
    // clang-format off
    constexpr std::array<std::pair<float, float>, 41> kExpected{{
        {0.30000f, 0.70000f},  // Linear
        {-0.08020f, 0.09287f}, {-0.07883f, 1.07883f}, {0.90713f, 1.08020f}, {0.54968f, 0.45032f},  // Back
        {0.06937f, 0.31937f}, {0.04500f, 0.95500f}, {0.68062f, 0.93063f}, {0.38625f, 0.61375f},  // Bounce
        {0.04606f, 0.28586f}, {0.10000f, 0.90000f}, {0.71414f, 0.95394f}, {0.45826f, 0.54174f},  // Circular
        {0.02700f, 0.34300f}, {0.10800f, 0.89200f}, {0.65700f, 0.97300f}, {0.46800f, 0.53200f},  // Cubic
        {-0.00391f, 0.12500f}, {0.02394f, 0.97606f}, {0.87500f, 1.00391f}, {0.49219f, 0.50781f},  // Elastic
        {0.00781f, 0.12500f}, {0.03125f, 0.96875f}, {0.87500f, 0.99219f}, {0.49219f, 0.50781f},  // Exponential
        {0.09000f, 0.49000f}, {0.18000f, 0.82000f}, {0.51000f, 0.91000f}, {0.42000f, 0.58000f},  // Quadratic
        {0.00810f, 0.24010f}, {0.06480f, 0.93520f}, {0.75990f, 0.99190f}, {0.48720f, 0.51280f},  // Quartic
        {0.00243f, 0.16807f}, {0.03888f, 0.96112f}, {0.83193f, 0.99757f}, {0.49488f, 0.50512f},  // Quintic
        {0.10899f, 0.54601f}, {0.20611f, 0.79389f}, {0.45399f, 0.89101f}, {0.40451f, 0.59549f},  // Sine
    }};
    // clang-format on
    for (std::size_t kind = 0; kind < kExpected.size(); ++kind) {
        // The row number is the enumerator's value, so the rows must keep the order of the enum:
        // one for linear and four for each of ten families.
        const engine::EasingFunction ease = TweenHelper::easing(static_cast<EaseKind>(kind));
        // A duration of 2 makes 0.6 and 1.4 the 0.3 and 0.7 of the table, and catches a curve that
        // takes the time for the fraction.
        EXPECT_NEAR(ease(0.6f, 0, 1, 2), kExpected[kind].first, 1e-4f) << kind;
        EXPECT_NEAR(ease(1.4f, 0, 1, 2), kExpected[kind].second, 1e-4f) << kind;
    }
}

TEST_F(TweenTest, EndsOnItsExactValueAndCompletesOnce) {
    Run(1, 2, 4);
    // The third frame reaches 1.125 s and is held to the end value 4. The last two frames must add
    // neither a value nor a completion.
    Frames(5, 0.375f);
    EXPECT_THAT(values, ElementsAre(2.75f, 3.5f, 4));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ASecondRunReplacesTheFirstOfItsKindOnly) {
    const auto first = Run(1, 0, 1);
    Run<TweenUpdate1>(1, 0, 100);
    Frame(0.5f);
    // The same kind on the same node gives back the same tween, now running from 10 to 20.
    EXPECT_EQ(Run(1, 10, 20), first);
    Frames(2, 0.5f);
    EXPECT_THAT(values, ElementsAre(0.5f, 50, 15, 100, 20));
    // One completion is the replacement's and one the other kind's. A handler left over from the
    // replaced run would make it three.
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, AHandlerMayStartTheTweenAgain) {
    // The restart happens inside the completion of the first run and first moves in the next
    // frame. The handler must not carry over to the new run, or the third frame would add another
    // 6.
    Run(1, 0, 1)->AddCompletionHandler([this](const auto&) { Run(1, 5, 6); });
    Frames(3, 1);
    EXPECT_THAT(values, ElementsAre(1, 6));
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, OnlyARestartWhileItRunsTellsTheOwnerOfTheRunThatWasCutShort) {
    std::string told;
    const auto watch = [&](const Handle<TweenUpdate2>& tween, char owner) {
        tween->AddInterruptionHandler([&told, owner, tween](const auto& interrupted) {
            // The handler runs while the old target is still in place, so the restart has to
            // report the interruption before it writes its own values.
            EXPECT_EQ(interrupted, tween);
            // The run that was cut short is still as it stood.
            EXPECT_EQ(tween->to, owner == 'a' ? 1 : 2);
            told += owner;
        });
        return tween;
    };
    watch(Run<TweenUpdate2>(1, 0, 1), 'a');
    Frame(0.5f);
    // The restart inside Run interrupts the first run before the handler for 'b' is attached,
    // which is why only 'a' is told.
    watch(Run<TweenUpdate2>(1, 0, 2), 'b');
    EXPECT_EQ(told, "a");
    Frames(2, 0.5f);
    EXPECT_EQ(completions, 1) << "the first run never completes";
    // By now the second run has finished, so this start interrupts nothing. Disabling the third
    // run then makes the fourth start over a stopped one.
    watch(Run<TweenUpdate2>(1, 0, 3), 'c')->setEnabled(false);
    Run<TweenUpdate2>(1, 0, 4);
    EXPECT_EQ(told, "a") << "neither a finished nor a stopped run is interrupted";
}

TEST_F(TweenTest, APositionTweenGlidesFromWhereTheNodeStands) {
    node->setPosition({1, 2, 3});
    const auto glide = engine::Tween::Get<engine::PositionTween>(node, 1);
    glide->to = {3, 2, 1};
    Frame(0.25f);
    EXPECT_EQ(node->position(), Vec3(1.5f, 2, 2.5f));
    Frames(3, 0.25f);
    EXPECT_EQ(node->position(), Vec3(3, 2, 1));
    // Asking for the tween again takes the node's present position as the new start.
    EXPECT_EQ(engine::Tween::Get<engine::PositionTween>(node, 1)->from, Vec3(3, 2, 1));
}

TEST_F(TweenTest, PingPongTurnsBackAfterItsDelayAndNeverCompletes) {
    const auto tween = Run(1, 0, 4);
    tween->style = engine::Tween::Style::PingPong;
    tween->delay = 1;
    Frames(4, 0.75f);
    // The frames end at 0.75, 1.5, 2.25 and 3 s. The first falls within the delay and gives no
    // value; the others are 0.5, 1.25 and 2 runs in, thus 2, 3 on the way back, and 0. The delay
    // is not repeated at the turn.
    EXPECT_THAT(values, ElementsAre(2, 3, 0));
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, OnlyTheSingleFloatTweenOvershoots) {
    const auto back = TweenHelper::easing(EaseKind::Back_EaseIn);
    Run(1, 0, 1)->easing = back;
    const auto record = [this](const auto&, float first, float second) { values.push_back(first + second); };
    TweenUpdate_ObjectFloatFloat::Add(node, 1)->bindParams(node, 1, 2, 10, 20, record)->easing = back;
    Frame(0.4f);
    // At 0.4 the curve is about -0.1. The single float follows it below zero, while the pair is
    // held at its start values, 1 + 10 = 11.
    EXPECT_THAT(values, ElementsAre(testing::Lt(0), 11));
}

TEST_F(TweenTest, AMaterialTweenGoesOnFromWhereItStands) {
    const auto material = engine::Create<engine::Material>(Handle<engine::Shader>());
    const auto tween = MaterialVector4Tween::Add(node, 1, 4, 0, 0, 0);
    Frame(0.5f);
    // The material arrives only after half of the first run, so the value reached, (2, 0, 0, 0),
    // can come only from the tween itself. Half of the way from there to (0, 8, 0, 0) is (1, 4, 0,
    // 0).
    tween->targetMaterial = material;
    tween->attributeName = "_Color";
    MaterialVector4Tween::Add(node, 1, Vec4(0, 8, 0, 0));
    Frame(0.5f);
    EXPECT_EQ(material->GetVector("_Color"), Vec4(1, 4, 0, 0));
}
