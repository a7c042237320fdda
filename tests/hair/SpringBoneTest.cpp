/*
 * Steps spring bones, their colliders and the wind through short simulated spans and compares the
 * tips with positions worked out by hand. The fixture makes a bone one metre long with its forces
 * at 0, so a test switches on just what it looks at and then calls SetUpSprings, which passes the
 * settings to SetupSpringBones and gives back the manager. Frame lets the manager step its bones;
 * one test calls Step and UpdateSpring directly to compare the two. The wind stages are first
 * driven by hand, and then through a RandomWind on the manager's node, whose force is watched on
 * the bone.
 */
#include "hair/SpringBone.h"

#include "engine/base/NameHash.h"
#include "engine/math/Random.h"
#include "engine/scene/Node.h"
#include "hair/RandomWind.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringCollidersData.h"
#include "hair/SpringManagerData.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace SpringDynamics;
using engine::NameHash;

MATCHER_P2(Near, expected, tolerance, "") {
    return glm::distance(arg, expected) < tolerance;
}

bool Finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// A bone at the origin with a child one metre along its local −x, under a manager of its own.
class SpringBoneTest : public test::EngineTest {
protected:
    // The bone gets a parent because the top node of a hair gets no spring, as
    // TheRootHasNoSpringAndABoneAimsAtItsLastChild shows.
    SpringBoneTest() {
        bone = Node::Create("Bone", Node::Create("Hair"));
        child = Node::Create("Child", bone);
        child->setLocalPosition({-1, 0, 0});
        settings->stiffnessForce = 0;
        settings->dragForce = 0;
        settings->gravityForce = 0;
    }

    // Replaces settings->bones with one record, so a test that needs other records calls
    // SetupSpringBones itself. The child is in the map without a record: the bone aims at it, and
    // it gets no spring of its own. Forces are to be set before the call.
    Handle<SpringManager> SetUpSprings() {
        settings->bones = {{.boneNameHash = NameHash("Bone"), .radius = 0.03f}};
        const BoneMap bones{{NameHash("Bone"), bone}, {NameHash("Child"), child}};
        return SetupSpringBones(settings, Node::Create("Holder"), bones, body);
    }
    Handle<SpringBone> Spring() const { return bone->GetComponent<SpringBone>(); }

    std::shared_ptr<SpringManagerData> settings = std::make_shared<SpringManagerData>();
    BoneMap body;
    Handle<Node> bone, child;
};

TEST_F(SpringBoneTest, OneStepMovesTheTipByTheForcesWhateverTheFrameTime) {
    // Both frame times must give the same tip: a frame makes one step, and the forces are not
    // scaled by its length.
    for (const float frameTime : {1.0f / 60, 1.0f / 5}) {
        SCOPED_TRACE(frameTime);
        bone->setLocalRotation(engine::kNoRotation);
        settings->stiffnessForce = 0.05f;
        settings->gravityForce = 0.1f;
        const Handle<SpringManager> manager = SetUpSprings();
        Frame(frameTime);
        // (−1, 0, 0) + 0.05 × (−1, 0, 0) + (0, −0.1, 0), brought back to a length of 1.
        const Vec3 tip(-0.99550f, -0.09481f, 0);
        // Before its length is restored the tip is at (−1.05, −0.1, 0), which is 1.05475 long;
        // −1.05 / 1.05475 = −0.9955 and −0.1 / 1.05475 = −0.0948.
        EXPECT_THAT(Spring()->tip().current, Near(tip, 1e-5f));
        EXPECT_THAT(child->position(), Near(tip, 1e-5f));
        // Setting up again would reuse a spring still on the bone, together with its moved tip, so
        // both components go and the next pass starts afresh.
        engine::DestroyImmediate(manager);
        engine::DestroyImmediate(Spring());
    }
}

TEST_F(SpringBoneTest, ATipAtRestOnItsChildStaysWithoutGravity) {
    settings->stiffnessForce = 0.05f;
    SetUpSprings();
    // Stiffness stretches the tip to −1.05 along the axis and the fixed length brings it back to
    // −1, so ten steps must not add up to a drift.
    Frames(10);
    EXPECT_THAT(child->position(), Near(Vec3(-1, 0, 0), 1e-6f));
}

TEST_F(SpringBoneTest, ALeafBoneAndAZeroAxisStayFinite) {
    settings->gravityForce = 0.1f;
    settings->stiffnessForce = 0.05f;
    const Handle<SpringManager> manager = SetUpSprings();
    const Handle<SpringBone> leaf = child->AddComponent<SpringBone>();
    // An axis of length 0 cannot be normalized without dividing by zero, and the leaf meets the
    // same problem through having no child to aim at.
    Spring()->boneAxis = Vec3(0);
    manager->setSpringBones({Spring(), leaf});
    Frames(5);
    for (const Handle<SpringBone>& spring : {Spring(), leaf}) {
        EXPECT_TRUE(Finite(spring->node()->rotation()));
        EXPECT_FALSE(glm::any(glm::isnan(spring->tip().current)));
    }
    EXPECT_EQ(leaf->segmentLength(), 0);
}

TEST_F(SpringBoneTest, TheTipIsPushedOutOfScaledSpheresAndCapsules) {
    struct Case {
        const char* name;
        bool capsule;
        Vec3 at, scale;
        /// Where the shape pushes the tip from, and how far; no push without one.
        std::optional<Vec3> from;
        // The shape's scaled radius plus the tip's 0.03. The sphere takes its largest scale, 0.1 ×
        // 2 + 0.03 = 0.23, and the capsule the scale across its axis, 0.05 × 2 + 0.03 = 0.13.
        float reach;
    };
    const Vec3 rest(-1, 0, 0);
    // Spheres of radius 0.1 and capsules of radius 0.05 and height 1 along x; the tip's radius is 0.03.
    const std::vector<Case> cases{
        {"sphere, largest scale 2", false, {-1, 0.05f, 0}, {1, 2, 1}, Vec3(-1, 0.05f, 0), 0.23f},
        {"capsule, thickened 2", true, {-1, 0.1f, 0}, {1, 2, 1}, Vec3(-1, 0.1f, 0), 0.13f},
        {"capsule, beyond the straight part", true, {-0.55f, 0.1f, 0}, {1, 2, 1}, Vec3(-0.95f, 0.1f, 0), 0.13f},
        {"capsule, beyond its reach", true, {-0.4f, 0.1f, 0}, {1, 2, 1}, std::nullopt, 0},
        {"capsule, stretched out of reach", true, {-0.4f, 0.1f, 0}, {0.5f, 2, 1}, std::nullopt, 0},
    };
    SetUpSprings();
    // A capsule pushes from the nearest point of its core, whose half length is half the height
    // less the thickened radius: 0.5 − 0.1 = 0.4. Placed at x = −0.55 its core ends at −0.95,
    // about 0.112 from the tip and so within 0.13; placed at −0.4 it ends at −0.8, about 0.224
    // away, and nothing is pushed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle<Node> shape = Node::Create("Shape");
        shape->setLocalPosition(c.at);
        shape->setLocalScale(c.scale);
        if (c.capsule) {
            const Handle<VNCapsuleCollider> capsule = shape->AddComponent<VNCapsuleCollider>();
            capsule->radius = 0.05f;
            capsule->height = 1;
            capsule->direction = 0;
        } else {
            shape->AddComponent<VNSphereCollider>()->radius = 0.1f;
        }
        Spring()->colliders = {shape->GetComponent<VNCollider>()};
        Frame();
        Vec3 expected = rest;
        // The push puts the tip at the reach from that point, and the bone's length of 1 then
        // draws it back. For the sphere this is (−1, 0.05 − 0.23, 0) = (−1, −0.18, 0), normalized
        // to about (−0.9842, −0.1772, 0).
        if (c.from)
            expected = glm::normalize(*c.from + glm::normalize(rest - *c.from) * c.reach);
        EXPECT_THAT(Spring()->tip().current, Near(expected, 1e-5f));

        // Gone, it is passed over, and the tip falls back to rest with nothing else moving it.
        engine::DestroyImmediate(shape);
        // The turn left by the push is undone along with the spring's state, or this case would
        // carry over into the next.
        bone->setLocalRotation(engine::kNoRotation);
        Spring()->Reset();
        Frame();
        EXPECT_THAT(Spring()->tip().current, Near(rest, 1e-5f));
    }
}

// The turn of the first bone carries the riding ball along before the second bone is worked out.
// Collider positions gathered once at the start of a step would therefore give the second bone
// another tip than the updates made bone by bone.
TEST_F(SpringBoneTest, AStepMeetsEachColliderWhereItIsAtTheBonesTurn) {
    // Two chains alike, each of two bones swinging down under gravity past a ball that rides on their first bone and
    // one that stands still and grows; one is stepped by its manager, the other bone by bone outside a step.
    struct Chain {
        Handle<SpringManager> manager;
        Handle<VNSphereCollider> still;
    };
    settings->gravityForce = 0.1f;
    settings->stiffnessForce = 0.01f;
    const auto build = [&](const std::string& prefix) {
        const Handle<Node> first = Node::Create(prefix + "A", Node::Create(prefix + "Hair"));
        const Handle<Node> second = Node::Create(prefix + "B", first);
        second->setLocalPosition({-1, 0, 0});
        Node::Create(prefix + "C", second)->setLocalPosition({-1, 0, 0});
        const Handle<Node> rider = Node::Create(prefix + "Rider", first), still = Node::Create(prefix + "Still");
        rider->setLocalPosition({-2, -0.2f, 0});
        still->setLocalPosition({-1.5f, -0.9f, 0});
        rider->AddComponent<VNSphereCollider>()->radius = 0.3f;
        const Handle<VNSphereCollider> ball = still->AddComponent<VNSphereCollider>();
        ball->radius = 0.4f;
        const std::vector<std::int32_t> colliders{NameHash(prefix + "Rider"), NameHash(prefix + "Still")};
        settings->bones = {{.boneNameHash = NameHash(prefix + "A"), .radius = 0.03f, .colliders = colliders},
                           {.boneNameHash = NameHash(prefix + "B"), .radius = 0.03f, .colliders = colliders}};
        BoneMap hair, bodyBones{{NameHash(prefix + "Rider"), rider}, {NameHash(prefix + "Still"), still}};
        for (const Handle<Node>& node : {first, second, second->children().front()})
            hair[NameHash(node->name())] = node;
        return Chain{SetupSpringBones(settings, Node::Create(prefix + "Holder"), hair, bodyBones), ball};
    };
    const Chain stepped = build("S"), alone = build("O");
    // The first frame starts them, and steps both alike.
    Frame();
    // From here on the chains move by the calls in the loop alone, and both start it from the same
    // state.
    stepped.manager->setEnabled(false);
    alone.manager->setEnabled(false);
    // The second tip meets the grown ball early and the riding one late in the swing.
    bool metStill = false, metRider = false;
    const std::vector<Handle<SpringBone>>& ours = stepped.manager->springBones();
    const Handle<Node> rider = ours[0]->node()->Find("SRider");
    for (int i = 0; i < 30; ++i) {
        // The ball grows after stepping has begun, so a step that held on to an earlier radius
        // would part from the chain that is updated bone by bone.
        if (i == 1)
            stepped.still->radius = alone.still->radius = 0.6f;
        stepped.manager->Step();
        for (const Handle<SpringBone>& bone : alone.manager->springBones())
            bone->UpdateSpring(alone.manager);
        for (std::size_t b = 0; b < 2; ++b) {
            const Handle<SpringBone> theirs = alone.manager->springBones()[b];
            // Equality is exact, with no tolerance: both ways of stepping have to reach the same
            // floats.
            EXPECT_EQ(ours[b]->tip().current, theirs->tip().current) << "step " << i << ", bone " << b;
            EXPECT_EQ(ours[b]->node()->rotation(), theirs->node()->rotation());
        }
        const Vec3 tip = ours[1]->tip().current;
        // Contact holds a tip at the sum of the radii: 0.6 + 0.03 = 0.63 from the still ball and
        // 0.3 + 0.03 = 0.33 from the riding one. The extra 0.01 leaves room for the length being
        // restored after the push. Without these two flags the chains could agree without having
        // touched a ball.
        metStill = metStill || glm::distance(tip, stepped.still->node()->position()) < 0.64f;
        metRider = metRider || glm::distance(tip, rider->position()) < 0.34f;
    }
    EXPECT_TRUE(metStill);
    EXPECT_TRUE(metRider);
}

TEST_F(SpringBoneTest, ScaleCurvesOutliveTheBonesOwnStartAndTheirOwnSettingsAreKept) {
    settings->gravityForce = 0.002f;
    settings->gravityForceScaleCurves = {engine::AnimationCurve::Linear(0, 2, 1, 4)};
    settings->stiffnessForceScaleCurves = {engine::AnimationCurve::Linear(0, 3, 1, 3)};
    const Handle<Node> second = Node::Create("Second", child);
    second->setLocalPosition({-1, 0, 0});
    settings->bones = {{.boneNameHash = NameHash("Bone")},
                       {.boneNameHash = NameHash("Child"), .isUseEachBoneForceSettings = true, .gravityForce = 0.5f}};
    const BoneMap bones{{NameHash("Bone"), bone}, {NameHash("Child"), child}, {NameHash("Second"), second}};
    SetupSpringBones(settings, Node::Create("Holder"), bones, body);
    // The components start in this frame, and the scales given to them at setup have to be there
    // afterwards.
    Frame();
    // A stored record has no place along its strand, so the curves are read at 0.
    EXPECT_EQ(Spring()->gravityForceScale, 2);
    EXPECT_EQ(Spring()->stiffnessForceScale, 3);
    // The scale is kept beside the force and not multiplied into it: 0.002 stays 0.002 with a
    // scale of 2.
    EXPECT_FLOAT_EQ(Spring()->gravityForce, 0.002f);
    const Handle<SpringBone> own = child->GetComponent<SpringBone>();
    EXPECT_EQ(own->gravityForce, 0.5f);
    // A bone with settings of its own takes the force from its record, 0.5, and leaves the shared
    // curve aside, so its scale is 1 and not 2.
    EXPECT_EQ(own->gravityForceScale, 1);
}

TEST_F(SpringBoneTest, TheRootHasNoSpringAndABoneAimsAtItsLastChild) {
    const Handle<Node> hair = Node::Create("Hair");
    const Handle<Node> a = Node::Create("A", hair), b = Node::Create("B", hair);
    const Handle<Node> tip = Node::Create("Tip", a), other = Node::Create("Other", a);
    // The root has a record too, so a missing record is not what keeps the spring off it.
    settings->bones = {{.boneNameHash = NameHash("Hair")}, {.boneNameHash = NameHash("A")}};
    BoneMap bones;
    for (const Handle<Node>& node : {hair, a, b, tip, other})
        bones[NameHash(node->name())] = node;
    const Handle<Node> holder = Node::Create("Holder");
    const Handle<SpringManager> manager = SetupSpringBones(settings, holder, bones, body);
    EXPECT_FALSE(hair->GetComponent<SpringBone>());
    ASSERT_EQ(manager->springBones().size(), 1);
    EXPECT_EQ(a->GetComponent<SpringBone>()->child, other);

    const Handle<SpringBone> first = a->GetComponent<SpringBone>();
    // A second setup on the same holder finds the manager and the spring again, so repeating it
    // adds no components and handles taken earlier still match.
    EXPECT_EQ(SetupSpringBones(settings, holder, bones, body), manager);
    EXPECT_EQ(a->GetComponent<SpringBone>(), first);
    EXPECT_EQ(a->components().size(), 1);
}

TEST_F(SpringBoneTest, CollidersGoOnTheBonesThatThereAreAndAreReused) {
    const Handle<Node> head = Node::Create("Head"), neck = Node::Create("Neck");
    const BoneMap bones{{NameHash("Head"), head}, {NameHash("Neck"), neck}};
    SpringCollidersData list;
    list.bones = {{.boneNameHash = NameHash("Head"), .radius = 0.1f, .damp = 0.2f, .center = Vec3(1)},
                  {.boneNameHash = NameHash("Missing"), .radius = 1},
                  {.boneNameHash = NameHash("Neck"),
                   .radius = 0.05f,
                   .height = 0.2f,
                   .damp = 0.3f,
                   .direction = 0,
                   .center = Vec3(0, 1, 0)}};
    const std::vector<Handle<VNCollider>> colliders = list.SetupColliders(bones);
    // Three records give two colliders, as Missing has no bone in the map. Head names no height
    // and becomes a sphere; Neck, with a height of 0.2, becomes a capsule.
    ASSERT_EQ(colliders.size(), 2);
    const auto sphere = colliders[0].As<VNSphereCollider>();
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->radius, 0.1f);
    EXPECT_EQ(sphere->damp, 0.2f);
    // The centre in the record reaches the capsule but not the sphere, which stays on its bone
    // although its record says (1, 1, 1).
    EXPECT_EQ(sphere->center, Vec3(0));
    const auto capsule = colliders[1].As<VNCapsuleCollider>();
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->radius, 0.05f);
    EXPECT_EQ(capsule->height, 0.2f);
    EXPECT_EQ(capsule->damp, 0.3f);
    EXPECT_EQ(capsule->direction, 0);
    EXPECT_EQ(capsule->center, Vec3(0, 1, 0));

    list.bones[0].radius = 0.2f;
    EXPECT_EQ(list.SetupColliders(bones), colliders);
    EXPECT_EQ(sphere->radius, 0.2f);
    EXPECT_EQ(head->components().size(), 1);

    // A bone names the colliders of the body's bones; one without a collider adds nothing.
    settings->bones = {
        {.boneNameHash = NameHash("Bone"), .colliders = {NameHash("Neck"), NameHash("Child"), NameHash("Head")}}};
    body = bones;
    body[NameHash("Child")] = child;
    SetupSpringBones(settings, Node::Create("Holder"), {{NameHash("Bone"), bone}}, body);
    // The order is that of the record, Neck and then Head, with Child passed over between them.
    EXPECT_EQ(Spring()->colliders, (std::vector<Handle<VNCollider>>{capsule, sphere}));
    settings->bones[0].colliders.clear();
    SetupSpringBones(settings, Node::Create("Holder"), {{NameHash("Bone"), bone}}, body);
    // Emptying the list in the record does not strip the spring, which still has two colliders
    // after the setup.
    EXPECT_EQ(Spring()->colliders.size(), 2);
}

// Wind

WindSettings Gusts(float breezeUp) {
    return {.windForce = 2,
            .minBreezeUpDuration = breezeUp,
            .maxBreezeUpDuration = breezeUp,
            .minReturnCalmDuration = 1,
            .maxReturnCalmDuration = 1,
            .minSleepDuration = 0,
            .maxSleepDuration = 0,
            .minInterruptDuration = 100,
            .maxInterruptDuration = 100};
}

TEST(WindStagesTest, ABreezeUpRisesAlongAQuarterSineAndCalmsInTheSameUpdate) {
    const WindSettings settings = Gusts(1);
    WindStages wind;
    std::vector<float> strengths;
    wind.callback = [&](Vec3 force, float strength, Vec3 direction) {
        strengths.push_back(strength);
        EXPECT_THAT(force, Near(strength * direction, 1e-6f));
    };
    wind.StartSleepStage(settings);
    ASSERT_EQ(wind.state(), eWindState::EWS_BreezeUp);
    // An update reports the strength for the time reached so far and moves the clock on
    // afterwards. The four updates thus see 0, 0.25, 0.5 and 0.75 s, the second giving 2 ×
    // sin(0.25 × 90°) = 0.765. The last one brings the clock to 1 s and ends the stage.
    for (int i = 0; i < 4; ++i)
        wind.DoUpdate(settings, 0.25f, 0.25f);
    EXPECT_THAT(strengths, testing::Pointwise(testing::FloatNear(1e-4f),
                                              std::vector<float>{0, 0.3827f * 2, 0.7071f * 2, 0.9239f * 2}));
    EXPECT_EQ(wind.state(), eWindState::EWS_ReturnCalm);

    // The return to calm starts from the full force, and the strength kept is the breeze-up's last.
    wind.DoUpdate(settings, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(strengths.back(), 2);
    EXPECT_NEAR(wind.curWindStrength(), 0.9239f * 2, 1e-4f);
}

TEST(WindStagesTest, GustsBlowTenToTwentyDegreesUpAndForcedOnesRestart) {
    engine::Random::Seed(7);
    for (int i = 0; i < 50; ++i) {
        const Vec3 gust = WindStages::GustDirection(WindStages::RandomWindDirection());
        EXPECT_NEAR(glm::length(gust), 1, 1e-5f);
        // The gust has a length of 1, so its y is the sine of its angle above the horizontal:
        // 0.174 at 10° and 0.342 at 20°.
        EXPECT_GE(gust.y, std::sin(glm::radians(10.0f)) - 1e-5f);
        EXPECT_LE(gust.y, std::sin(glm::radians(20.0f)) + 1e-5f);
    }
    WindSettings settings = Gusts(1);
    // A sleep of 50 cannot run out in the 9.9 + 0.2 = 10.1 that pass below, so the breeze-up seen
    // at the end is a forced one.
    settings.minSleepDuration = settings.maxSleepDuration = 50;
    WindStages wind;
    wind.StartSleepStage(settings);
    wind.DoUpdate(settings, 0, 9.9f);
    EXPECT_EQ(wind.state(), eWindState::EWS_Sleep);
    wind.DoUpdate(settings, 0, 0.2f);
    EXPECT_EQ(wind.state(), eWindState::EWS_BreezeUp);
}

TEST_F(SpringBoneTest, TheWindBlowsOnTheBonesOnlyWhileAwake) {
    const Handle<SpringManager> manager = SetUpSprings();
    const Handle<RandomWind> wind = manager->node()->AddComponent<RandomWind>();
    auto gusts = std::make_shared<RandomWindBase>();
    static_cast<WindSettings&>(*gusts) = Gusts(0.5f);
    gusts->minSleepDuration = gusts->maxSleepDuration = 0.5f;
    wind->setWindBase(gusts);
    Frame(0.05f);
    int sleeping = 0, blowing = 0;
    for (int i = 0; i < 60; ++i) {
        // The force is that of the stage that the frame stepped, which may end in it.
        const eWindState stepped = gusts->state();
        Frame(0.05f);
        // Outside a sleep a force of 0 is no failure, since a breeze-up begins with a strength of
        // 0; such a frame is just not counted.
        if (stepped == eWindState::EWS_Sleep) {
            EXPECT_EQ(Spring()->springForce, Vec3(0));
            ++sleeping;
        } else if (Spring()->springForce != Vec3(0)) {
            ++blowing;
        }
    }
    // A cycle is 0.5 s of sleep, 0.5 s of breeze-up and 1 s of calm. The 60 frames of 0.05 s cover
    // one and a half of them, which gives both counts room to pass 10.
    EXPECT_GT(sleeping, 10);
    EXPECT_GT(blowing, 10);

    // Only the record set last calls back, and a record outliving the component calls nothing.
    const auto next = std::make_shared<RandomWindBase>();
    wind->setWindBase(next);
    EXPECT_FALSE(gusts->callback);
    EXPECT_TRUE(next->callback);
    engine::DestroyImmediate(wind);
    EXPECT_FALSE(next->callback);
}

} // namespace
