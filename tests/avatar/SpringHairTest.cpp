/*
 * Runs hair strands through the spring simulation and compares the buffers it leaves with
 * positions worked out by hand. The first tests call the free helpers for strand layout, default
 * settings, yaw, colliders and wind; the rest place a component on a small skeleton, step frames
 * and read bones or skinned vertices back. Bone 0 in those buffers is the root, and the first
 * strand's bone k is entry 1 + k. Wind is calm and the curves set here are constant, so a strand's
 * final shape follows from gravity, stiffness and colliders.
 */
#include "avatar/spring/SpringHair.h"

#include "avatar/BoneHashNameHelper.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/base/Error.h"
#include "engine/graphics/Shader.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringColliders.h"
#include "hair/SpringManagerData.h"
#include "io/DataChunk.h"
#include "io/Utility.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/StrandHair.h"

#include <gtest/gtest.h>

namespace {

using namespace SpringDynamics;
using engine::Handle;
using engine::Mat4;
using engine::Node;
using engine::Quat;
using engine::Vec3;
using engine::Vec4;

// Three packed floats, 12 bytes, the layout in which the positions are read back and uploaded.
struct Point {
    float x, y, z;
    Vec3 vec() const { return {x, y, z}; }
};

constexpr float kSegment = 0.1f;
const Vec3 kHeadLine(0, 1.5f, 0);

/// Strands of `kSegment` bones with one vertex at each bone, and a calm wind, so that only what a test sets moves them.
Ref<AvatarHairData> MakeHair(const std::vector<int>& strandBones, bool withWind = true) {
    return MakeRef<AvatarHairData>(
        test::MakeStrandHair({.strandBones = strandBones, .headLine = kHeadLine, .segment = kSegment}, withWind));
}

// Gives each of `count` strands the same flat curve: both keys hold `value`, so it applies along
// the whole strand.
void SetCurve(std::vector<std::optional<engine::AnimationCurve>>& curves, int count, float value) {
    curves.assign(count, engine::AnimationCurve::EaseInOut(0, value, 1, value));
}

class SpringHairTest : public test::GraphicsTest {
protected:
    SpringHairTest() {
        BoneHashNameHelper::Init();
        root = Node::Create("Root");
        headLine = Node::Create("HeadLine", root);
        headLine->setLocalPosition(kHeadLine);
    }

    // Initialises the component directly, so the simulation and its buffers exist on return,
    // before any frame has run.
    Handle<SpringHair> Place(const Ref<AvatarHairData>& hair) {
        const Handle<SpringHair> component = root->AddComponent<SpringHair>();
        component->Initialize(hair, {}, nullptr, nullptr);
        return component;
    }

    static std::vector<Vec3> Read(const SpringHair& hair, int slot) {
        std::vector<Vec3> points;
        for (const Point& p : hair.runtimeData()->buffer(slot)->GetData<Point>())
            points.push_back(p.vec());
        return points;
    }

    Handle<Node> root;
    Handle<Node> headLine;
};

TEST(SpringHairStrands, FollowTheBonesHungFromTheRoot) {
    // Root, then strands of 5, 3 and 4 bones.
    std::vector<std::int32_t> hashes{100}, parents{0};
    for (const int run : {5, 3, 4})
        for (int k = 0; k < run; ++k) {
            // The parent goes in before the bone's own hash, while `hashes.back()` is still the
            // previous bone of the strand.
            parents.push_back(k == 0 ? 100 : hashes.back());
            hashes.push_back(int(hashes.size()) + 100);
        }
    const SpringHairStrands strands = FindSpringHairStrands(hashes, parents);
    ASSERT_EQ(strands.strands.size(), 3u);
    // The longest strand has 5 bones but the common size comes out as 8. The root takes index 0,
    // so the strands start at 1, 1 + 5 = 6 and 6 + 3 = 9.
    EXPECT_EQ(strands.maxNumOfBonesPerStrand, 8);
    const std::vector<std::pair<int, int>> expected{{5, 1}, {3, 6}, {4, 9}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::pair(strands.strands[i].boneCount, strands.strands[i].rootBoneIndex), expected[i]);

    std::vector<std::int32_t> longHashes{100}, longParents{0};
    for (int k = 0; k < 40; ++k) {
        longParents.push_back(k == 0 ? 100 : longHashes.back());
        longHashes.push_back(k + 101);
    }
    const SpringHairStrands longStrand = FindSpringHairStrands(longHashes, longParents);
    EXPECT_EQ(longStrand.strands.at(0).boneCount, 32);
    EXPECT_EQ(longStrand.maxNumOfBonesPerStrand, 32);

    // One bone for each of 97 strands is past the table.
    std::vector<std::int32_t> manyHashes{100}, manyParents{0};
    for (int s = 0; s < 97; ++s) {
        manyHashes.push_back(s + 101);
        manyParents.push_back(100);
    }
    EXPECT_THROW(FindSpringHairStrands(manyHashes, manyParents), engine::OutOfRangeError);
    // With one strand fewer, 96, the table is exactly full.
    manyHashes.pop_back();
    manyParents.pop_back();
    EXPECT_EQ(FindSpringHairStrands(manyHashes, manyParents).strands.size(), 96u);
}

TEST(SpringHairSettings, GrowOnlyWhatIsMissing) {
    std::vector<float> dampings{0.9f};
    // The stored 0.9 stays and the default fills the two missing places; a list longer than
    // needed, as the counts below, is not cut.
    CheckStrandsFloats(dampings, 3, 0.3f);
    EXPECT_EQ(dampings, (std::vector<float>{0.9f, 0.3f, 0.3f}));
    std::vector<std::int32_t> counts{1, 2, 3, 4};
    CheckStrandsIntegers(counts, 3, 3);
    EXPECT_EQ(counts.size(), 4u);
    std::vector<std::optional<engine::AnimationCurve>> curves(1);
    curves[0].emplace(std::vector<engine::Keyframe>{{0.5f, 9}});
    // A list of curves that is too short is filled anew from the start: even the stored curve, a
    // single key of 9, gives way to a two-key curve of 0.7.
    CheckStrandsCurve(curves, 2, 0.7f, 0.7f);
    ASSERT_EQ(curves.size(), 2u);
    for (const auto& curve : curves) {
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->length(), 2);
        EXPECT_FLOAT_EQ(curve->Evaluate(0.3f), 0.7f);
    }
    // Long enough, with a stored strand that has no curve: only that one gets the default.
    std::vector<std::optional<engine::AnimationCurve>> stored(2);
    stored[0].emplace(std::vector<engine::Keyframe>{{0.5f, 9}});
    CheckStrandsCurve(stored, 2, 0.7f, 0.7f);
    ASSERT_TRUE(stored[0] && stored[1]);
    EXPECT_EQ(stored[0]->length(), 1);
    EXPECT_FLOAT_EQ(stored[1]->Evaluate(0.3f), 0.7f);
}

TEST(SpringHairMotion, YawChangesWrapIntoAHalfTurnEitherWay) {
    // The result lies above -180 and up to 180: 10 to 350 is 340, taken as 340 - 360 = -20, and an
    // exact half turn comes out as +180 in both directions.
    const std::vector<std::tuple<float, float, float>> cases{
        {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {180, 0, 180}, {90, -90, 180}, {5, 25, 20}, {-170, 170, -20}};
    for (const auto& [from, to, change] : cases)
        EXPECT_NEAR(WrapYawChange(from, to), change, 1e-4f) << from << " to " << to;
}

TEST(SpringHairMotion, CollidersGoOutAsWorldSegmentsLowestTopFirst) {
    SpringHairColliderShape capsule{.kind = SpringHairColliderShape::Kind::Capsule,
                                    .center = Vec3(0, 0.1f, 0),
                                    .radius = 0.1f,
                                    .height = 0.6f,
                                    .direction = 2,
                                    .damp = 0.5f,
                                    .localToWorld = engine::TRS(Vec3(1, 2, 3), engine::kNoRotation, Vec3(2))};
    // Half of 0.6 less 0.1 leaves 0.2 along z, which the scale doubles to 0.4 around z = 3. The
    // centre's height becomes 2 + 2 × 0.1 = 2.2.
    const SpringHairCollider c = MakeSpringHairCollider(capsule);
    // Half the height less the radius along z, scaled by the node but for the radius.
    EXPECT_EQ(c.center1AndRadius, Vec4(1, 2.2f, 3.4f, 0.1f));
    EXPECT_EQ(Vec3(c.center2AndRadiusSquared), Vec3(1, 2.2f, 2.6f));
    EXPECT_FLOAT_EQ(c.center2AndRadiusSquared.w, 0.01f);
    EXPECT_EQ(c.param, Vec4(0.5f, 0, 0, 0));

    SpringHairColliderShape sphere{
        .kind = SpringHairColliderShape::Kind::Sphere, .center = Vec3(0, 1, 0), .radius = 0.2f};
    const SpringHairCollider s = MakeSpringHairCollider(sphere);
    EXPECT_EQ(Vec3(s.center1AndRadius), Vec3(s.center2AndRadiusSquared));

    // `param.x` numbers the three so that they can be told apart once sorted. Counting the radius,
    // their tops are at 0.6, 1.1 and 0.6, so `high`, given first, has to end up last.
    const SpringHairCollider low{Vec4(0, 0, 0, 0.1f), Vec4(0, 0.5f, 0, 0.01f), Vec4(0)};
    const SpringHairCollider high{Vec4(0, 1, 0, 0.1f), Vec4(0, 1, 0, 0.01f), Vec4(1)};
    const SpringHairCollider tie{Vec4(0, 0.55f, 0, 0.05f), Vec4(0, 0, 0, 0.01f), Vec4(2)};
    std::array<SpringHairCollider, 15> out{};
    // A mark in the fourth slot shows that sorting three colliders leaves the slot after them as
    // it was.
    out[3].param.x = 7;
    const std::vector<SpringHairCollider> in{high, low, tie};
    ASSERT_EQ(SortSpringHairColliders(in, out), 3);
    EXPECT_EQ(out[0].param.x, 0);
    EXPECT_EQ(out[1].param.x, 2);
    EXPECT_EQ(out[2].param.x, 1);
    EXPECT_EQ(out[3].param.x, 7);

    // The output holds 15, so 5 of the 20 are dropped without an error.
    std::vector<SpringHairCollider> twenty(20, low);
    EXPECT_EQ(SortSpringHairColliders(twenty, out), 15);
}

TEST(SpringHairMotion, WindVectorsAreTheDirectionTurnedFortyDegrees) {
    // Without wind the directions vanish, but the fourth component still carries the last
    // argument.
    const auto calm = SpringHairWindVectors(Vec3(0), 0, 12);
    for (const Vec4& v : calm)
        EXPECT_EQ(v, Vec4(0, 0, 0, 12));
    // Along the base direction there is no turn to make: each vector is the base turned by 40 degrees about its
    // axis, which for the upright axes is a turn of 40 degrees away from it, and keeps the part along the others.
    const Vec3 base(0.5403023f, 0, 0.84147096f);
    // The base has length 1, so a wind of strength 2 gives vectors of length 2, and halving them
    // below leaves pure directions to compare.
    const auto along = SpringHairWindVectors(base, 2, 0);
    for (int k = 0; k < 4; ++k) {
        const Vec3 v = Vec3(along[k]) / 2.0f;
        EXPECT_NEAR(glm::length(v), 1, 1e-5f);
        if (k < 2)
            EXPECT_NEAR(glm::dot(v, base), std::cos(glm::radians(40.0f)), 1e-5f);
        else
            EXPECT_NEAR(v.z, base.z, 1e-5f);
    }
}

TEST_F(SpringHairTest, AStrandAtRestIsSkinnedWhereItsMeshIs) {
    const Ref<AvatarHairData> data = MakeHair({4, 3});
    const Handle<SpringHair> hair = Place(data);
    ASSERT_TRUE(hair->simulation());
    EXPECT_EQ(hair->runtimeData()->numOfTotalStrands, 2);
    // The root counts as a bone of its own: 1 + 4 + 3 = 8.
    EXPECT_EQ(hair->runtimeData()->numOfTotalStrandBones, 8);
    EXPECT_EQ(hair->simulation()->numOfStrandsPerThreadGroup(), 16);
    Frames(3);
    const std::vector<Vec3> skinned = Read(*hair, SpringHair::MeshTransformedPositions);
    const std::vector<Vec3> rest = Read(*hair, SpringHair::MeshPositions);
    ASSERT_EQ(skinned.size(), 8u);
    for (std::size_t i = 0; i < skinned.size(); ++i)
        EXPECT_LT(glm::distance(skinned[i], rest[i]), 1e-5f) << i;
    // Still in the silent frames: every bone at its rest position in the world.
    EXPECT_GT(hair->simulation()->remainSilentFrameCount(), 0);
    // Entry 3 is the first strand's third bone, two segments of 0.1 from the first; the strands
    // lie level towards -x.
    const std::vector<Vec3> bones = Read(*hair, SpringHair::HairVertexPositions);
    EXPECT_LT(glm::distance(bones[3], kHeadLine + Vec3(-0.2f, 0, 0)), 1e-5f);
}

TEST_F(SpringHairTest, TheFirstTwoSecondsStepAtAFixedTime) {
    const Handle<SpringHair> hair = Place(MakeHair({3}));
    Frame(0.1f);
    EXPECT_FLOAT_EQ(hair->simulation()->simulationShader()->GetFloat("g_TimeStep"), 0.025f);
    // Twenty frames of 0.1 make up the two seconds and still step by 0.025; the next one uses its
    // own 0.1.
    Frames(19, 0.1f);
    EXPECT_FLOAT_EQ(hair->simulation()->simulationShader()->GetFloat("g_TimeStep"), 0.025f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(hair->simulation()->simulationShader()->GetFloat("g_TimeStep"), 0.1f);
}

TEST_F(SpringHairTest, WithoutStiffnessAStrandHangsStraightDownAtItsLength) {
    const Ref<AvatarHairData> data = MakeHair({5});
    // Nothing holds the shape any more, so gravity turns the level strand until it hangs below its
    // first bone.
    SetCurve(data->springManagerData()->stiffnessForceScaleCurves, 1, 0);
    // Stored strands without a gravity or radius curve take the defaults: full gravity, no radius.
    data->springManagerData()->gravityForceScaleCurves.assign(1, std::nullopt);
    data->springManagerData()->boneRadiusCurves.assign(1, std::nullopt);
    const Handle<SpringHair> hair = Place(data);
    Frames(240);
    EXPECT_TRUE(hair->simulation()->firstUpdated());
    const std::vector<Vec3> bones = Read(*hair, SpringHair::HairVertexPositions);
    const std::vector<Vec3> skinned = Read(*hair, SpringHair::MeshTransformedPositions);
    for (int k = 0; k < 5; ++k) {
        // The first bone, k = 0, stays on the head line; each later one hangs another 0.1 lower.
        const Vec3 expected = kHeadLine + Vec3(0, -kSegment * float(k), 0);
        EXPECT_LT(glm::distance(bones[1 + k], expected), 2e-3f) << k;
        EXPECT_LT(glm::distance(skinned[1 + k], bones[1 + k]), 1e-4f) << k;
        // For k = 0 the distance would be the one from the root to the first bone, which is no
        // segment of the strand.
        if (k > 0) {
            EXPECT_NEAR(glm::distance(bones[k], bones[k + 1]), kSegment, 1e-4f) << k;
        }
    }
}

TEST_F(SpringHairTest, AStoredHairTextIsReadAndSimulatedWhenTheComponentStarts) {
    const Ref<ADE::AvatarHairDataEntity> entity =
        test::MakeStrandHair({.strandBones = {5}, .headLine = kHeadLine, .segment = kSegment});
    SetCurve(entity->springManagerData->stiffnessForceScaleCurves, 1, 0);
    // The component takes its stored form as raw bytes, so the entity is written to a data chunk
    // and copied in as it is; `Initialize` is not called from here.
    const Bytes bytes = ABase::Utility::WriteToDataChunk(*entity)->ToBytes();
    const Handle<SpringHair> hair = root->AddComponent<SpringHair>();
    hair->hairDataText.assign(bytes.begin(), bytes.end());
    // Reading waits for the component to start, which happens in the first frame.
    EXPECT_FALSE(hair->simulation());
    Frame();
    ASSERT_TRUE(hair->simulation());
    EXPECT_EQ(hair->runtimeData()->numOfTotalStrands, 1);
    EXPECT_EQ(hair->runtimeData()->numOfTotalStrandBones, 6);
    Frames(240);
    EXPECT_TRUE(hair->simulation()->firstUpdated());
    // Stored level and without stiffness, the strand falls to hang straight down.
    const std::vector<Vec3> bones = Read(*hair, SpringHair::HairVertexPositions);
    EXPECT_LT(glm::distance(bones[5], kHeadLine + Vec3(0, -4 * kSegment, 0)), 2e-3f);
}

TEST_F(SpringHairTest, AStiffStrandKeepsItsShapeAndFollowsTheHead) {
    const Ref<AvatarHairData> data = MakeHair({4});
    SetCurve(data->springManagerData()->stiffnessForceScaleCurves, 1, 1);
    // Without gravity, stiffness alone decides the shape, so the strand has to stay level.
    data->springManagerData()->gravityForce = 0;
    const Handle<SpringHair> hair = Place(data);
    Frames(40);
    headLine->setLocalPosition(kHeadLine + Vec3(0.2f, 0, 0.1f));
    Frames(120);
    const std::vector<Vec3> bones = Read(*hair, SpringHair::HairVertexPositions);
    // The head's shift of 0.2 and 0.1 goes to every bone: the first is at x = 0.2, the last at 0.2
    // - 0.3 = -0.1.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(glm::distance(bones[1 + k], kHeadLine + Vec3(0.2f - kSegment * float(k), 0, 0.1f)), 1e-3f) << k;
}

TEST_F(SpringHairTest, BonesStayOutOfTheColliders) {
    const Ref<AvatarHairData> data = MakeHair({5});
    SetCurve(data->springManagerData()->stiffnessForceScaleCurves, 1, 0);
    SetCurve(data->springManagerData()->boneRadiusCurves, 1, 0.01f);
    const Handle<SpringHair> hair = Place(data);
    // A ball just below the strand's first bone, a little off its line.
    const Vec3 centre = kHeadLine + Vec3(0.03f, -0.2f, 0);
    const Handle<Node> bone = Node::Create("Ball", root);
    // The node sits 0.1 below the ball and the collider's own centre makes up for it, so the
    // offset has to be applied for the ball to be where it is measured.
    bone->setLocalPosition(centre - Vec3(0, 0.1f, 0));
    const Handle<VNSphereCollider> ball = bone->AddComponent<VNSphereCollider>();
    ball->center = Vec3(0, 0.1f, 0);
    ball->radius = 0.08f;
    // Neither a destroyed nor a disabled collider counts.
    const Handle<VNSphereCollider> disabled = bone->AddComponent<VNSphereCollider>();
    // So large that it would take in the whole strand and push the bones far away if it were
    // counted.
    disabled->radius = 1;
    disabled->setEnabled(false);
    hair->simulation()->colliders = {Handle<VNCollider>(), disabled, ball};
    Frames(240);
    EXPECT_EQ(hair->simulation()->colliderCount(), 1);
    const std::vector<Vec3> bones = Read(*hair, SpringHair::HairVertexPositions);
    // Ball and bone keep 0.08 + 0.01 = 0.09 between their centres. The first bone is left out, as
    // it is held to the head.
    for (int k = 1; k < 5; ++k)
        EXPECT_GE(glm::distance(bones[1 + k], centre), 0.09f - 1e-4f) << k;
    // Pushed to the far side of the ball, as the ball sits off the line to +x.
    EXPECT_LT(bones[5].x, kHeadLine.x - 0.01f);

    // Without collision the third bone hangs 0.2 below the head line again, just 0.03 from the
    // ball's centre.
    hair->simulation()->collision = false;
    Frames(240);
    EXPECT_LT(glm::distance(Read(*hair, SpringHair::HairVertexPositions)[3], centre), 0.09f);
}

TEST_F(SpringHairTest, TheRenderersBoxHoldsTheMeshWhereverTheHeadTakesTheStrands) {
    const Ref<AvatarHairData> data = MakeHair({4, 3});
    SetCurve(data->springManagerData()->stiffnessForceScaleCurves, 2, 0);
    const Handle<SpringHair> hair = Place(data);
    ASSERT_TRUE(hair->hairMeshRenderer());
    for (int turn = 0; turn < 12; ++turn) {
        headLine->setLocalPosition(kHeadLine + Vec3(0.8f * std::sin(float(turn)), 0, 0.6f * std::cos(float(turn))));
        headLine->setLocalRotation(engine::AngleAxis(40.0f * float(turn % 3), Vec3(0, 0, 1)));
        Frames(20);
        const engine::Bounds box = hair->hairMeshRenderer()->bounds();
        // About the strands' length around their first bones, not a box that never culls.
        EXPECT_LT(glm::length(box.extents), 1.0f) << turn;
        for (const Vec3& v : Read(*hair, SpringHair::MeshTransformedPositions)) {
            // The skinned positions are local to the component's node while the box is in world
            // space.
            const Vec3 world = engine::TransformPoint(root->localToWorldMatrix(), v);
            EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(world - box.center), box.extents + 1e-4f)))
                << turn << ": " << world.x << " " << world.y << " " << world.z;
        }
    }
}

TEST_F(SpringHairTest, TheVertexReplacingVariantDrawsWhatTheBuffersHold) {
    const Handle<engine::Camera> camera = Node::Create("Eye")->AddComponent<engine::Camera>();
    camera->setBackgroundColor({0, 0, 0, 1});
    camera->node()->setPosition({0, 0, -3});
    camera->node()->LookAt(Vec3(0));
    // Takes its position from `meshVertex()` and paints plain red, so one look at the centre pixel
    // tells which vertices were used.
    const Handle<engine::Shader> shader = engine::Shader::FromSource(R"(@shader "Test/Replaced"
#include "lighting/mesh_vertex.glsl"
@cull off
@vertex
void main() { gl_Position = u_ViewProjection * vec4(meshVertex().position, 1.0); }
@fragment
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 0.0, 1.0); }
)");
    const Owned<engine::Material> material = engine::Create<engine::Material>(shader);
    // The mesh's own vertices lie far out of view; the buffers put them around the centre.
    const Handle<engine::Mesh> quad = test::MakeQuad();
    std::vector<Point> positions, normals;
    for (const Vec3& v : quad->vertices())
        positions.push_back({v.x, v.y, v.z});
    for (const Vec3& n : quad->normals())
        normals.push_back({n.x, n.y, n.z});
    std::vector<Vec3> away = quad->vertices();
    for (Vec3& v : away)
        v += Vec3(100, 0, 0);
    quad->setVertices(away);
    // The quad's own vertices now lie 100 to the side and could be culled; with these bounds it is
    // submitted either way, so only the source of the vertices counts.
    quad->setBounds({Vec3(0), Vec3(1e6f)});
    // Strides of 12, 12 and 16 bytes: three packed floats for a position or normal, four for a
    // tangent.
    const Owned<engine::ComputeBuffer> p = engine::Create<engine::ComputeBuffer>(int(positions.size()), 12);
    const Owned<engine::ComputeBuffer> n = engine::Create<engine::ComputeBuffer>(int(normals.size()), 12);
    const Owned<engine::ComputeBuffer> t = engine::Create<engine::ComputeBuffer>(int(positions.size()), 16);
    p->SetData(positions);
    n->SetData(normals);
    t->SetData(quad->tangents());
    material->SetBuffer("g_VertexPositions", p);
    material->SetBuffer("g_VertexNormals", n);
    material->SetBuffer("g_VertexTangents", t);
    test::Show(quad, material);

    Frame();
    EXPECT_TRUE(test::Near(test::ReadScreen().center(), {0, 0, 0, 1}));
    // The buffers were bound for the black frame as well, so the keyword alone makes the
    // difference.
    material->EnableKeyword("_KEYWORDVERTEXREPLACE_PNT");
    Frame();
    EXPECT_TRUE(test::Near(test::ReadScreen().center(), {1, 0, 0, 1}));
}

TEST_F(SpringHairTest, WithoutWindSettingsInitializeFailsOnceAndKeepsNoSimulation) {
    const Handle<SpringHair> hair = root->AddComponent<SpringHair>();
    // `false` leaves the wind settings out. The failure must not leave a half-built simulation,
    // and the later frames must not try again.
    EXPECT_THROW(hair->Initialize(MakeHair({3}, false), {}, nullptr, nullptr), engine::NullReferenceError);
    EXPECT_EQ(hair->simulation(), nullptr);
    Frames(3);
    EXPECT_EQ(hair->simulation(), nullptr);
}

TEST_F(SpringHairTest, RefittingWithoutAnAvatarChangesNothing) {
    const Handle<SpringHair> hair = Place(MakeHair({3}));
    const std::vector<Vec3> before = Read(*hair, SpringHair::MeshPositions);
    hair->EditUpdateHairLineMesh(true, nullptr, nullptr);
    EXPECT_EQ(Read(*hair, SpringHair::MeshPositions), before);
}

TEST_F(SpringHairTest, ClearingReleasesTheBuffersTheMaterialReadsAndTheWindsCallback) {
    const Ref<AvatarHairData> data = MakeHair({3});
    const Handle<SpringHair> hair = Place(data);
    Frames(2);
    ASSERT_TRUE(data->randomWindData()->callback);
    // The handle does not own the buffer, so it turns false as soon as the component has released
    // it.
    const Handle<engine::ComputeBuffer> positions = hair->getResultVertexCBPosition();
    ASSERT_TRUE(positions);
    engine::DestroyImmediate(hair);
    EXPECT_FALSE(positions);
    EXPECT_FALSE(root->Find("__InternalMesh"));
    // The record stays with the hair data, and calls nothing that is gone.
    EXPECT_FALSE(data->randomWindData()->callback);
    // Frames after the release would bring out a callback still pointing into the destroyed
    // component.
    Frames(2);
}

} // namespace
