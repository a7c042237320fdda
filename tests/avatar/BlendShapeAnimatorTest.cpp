/*
 * Drives the blend shape animator through frames and compares the GPU buffers it fills with
 * positions worked out on the CPU. The fixture builds a quad on one bone, and `Shapes` and `Clips`
 * hand the animator its data before the first frame or an explicit `Initialize`. A weight, set by
 * hand or by a clip, moves rest positions into the working buffer, and the bones carry those into
 * the transformed buffer. The later tests cover components that borrow that buffer, and textures
 * laid over the material's colour texture by the same weights.
 */
#include "avatar/blendshape/BlendShapeAnimator.h"

#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/graphics/Texture.h"
#include "tests/support/GraphicsTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Handle;
using engine::Node;
using engine::Owned;
using engine::Vec3;
using engine::Vec4;
using Clip = BlendShapeAnimator::AnimationClipInfo;

// Three plain floats, the element layout in which `Read` and `Borrower` take positions and normals
// back from the buffers.
struct Point {
    float x, y, z;
    Vec3 vec() const { return {x, y, z}; }
};

// The quad lies in the plane z = 0 and `kDelta` points along z, so a morph shows up in a
// coordinate that is 0 at rest.
const std::vector<Vec3> kRest{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
const Vec3 kDelta(0, 0, 0.1f);

// Compares by distance, because results that have passed through shaders need not match to the
// last bit. A failure prints both points.
testing::AssertionResult NearPoint(const Vec3& actual, const Vec3& expected) {
    if (glm::distance(actual, expected) < 1e-5f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Curve values are percentages: 100 stands for a shape weight of 1. Each curve is flat, so the
// expected weight doesn't depend on when within the clip a frame samples it.
Clip ConstantClip(std::string name, const std::vector<std::pair<std::string, float>>& curves, float length = 2) {
    Clip clip{.name = std::move(name), .length = length, .loop = true};
    for (const auto& [shape, value] : curves)
        clip.shapeCurves.push_back({.propertyName = "blendShape." + shape,
                                    .propertyNameHash = BlendShapeAnimator::calculatePropertyNameHash(shape),
                                    .curve = engine::AnimationCurve::Linear(0, value, 1, value)});
    return clip;
}

/// A quad on a skinned renderer under "Head", with the animator on "Head" as the scene places it.
class BlendShapeAnimatorTest : public test::GraphicsTest {
protected:
    BlendShapeAnimatorTest() {
        head = Node::Create("Head");
        bone = Node::Create("Bone", head);
        const Handle<Node> face = Node::Create("Face", head);
        mesh = engine::Create<engine::Mesh>();
        mesh->setVertices(kRest);
        mesh->setNormals(std::vector<Vec3>(4, Vec3(0, 0, -1)));
        mesh->SetTriangles({0, 2, 1, 1, 2, 3});
        // All four vertices hang wholly on bone 0. With the identity bind pose, moving `bone`
        // moves the entire quad by the same amount.
        mesh->setBoneWeights(std::vector<engine::BoneWeight>(4, {{0, 0, 0, 0}, {1, 0, 0, 0}}));
        mesh->setBindPoses({engine::Mat4(1)});
        renderer = face->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->setSharedMesh(mesh);
        renderer->setBones({bone});
        renderer->setSharedMaterials({test::MakeMaterial("Corvanta/DefaultShader")});
        animator = head->AddComponent<BlendShapeAnimator>();
        animator->skinnedMeshRenderer = renderer;
    }

    /// Shapes that each move vertices 1 and 2 by `kDelta`.
    Handle<BlendShapeSetMeshData> Shapes(const std::vector<std::string>& names) {
        shapes = engine::Create<BlendShapeSetMeshData>();
        shapes->meshVertexCount = 4;
        for (const std::string& name : names) {
            // The start offset is the array size before this shape's entries go in, so the order
            // of the pushes matters. For two shapes the offsets are 0 and 2, each with a count of
            // 2.
            shapes->blendShapes.push_back({name, std::int32_t(shapes->mergedIndicesInMesh.size()), 2});
            for (const int v : {1, 2}) {
                shapes->mergedIndicesInMesh.push_back(v);
                shapes->mergedDeltaPositions.push_back(kDelta);
                shapes->mergedDeltaNormals.push_back(Vec3(0));
                shapes->mergedDeltaTangents.push_back(Vec4(0));
            }
        }
        // Replaces the animator's whole list, so a test names all its shapes in one call.
        // `animator` must already point at the component under test.
        animator->shapeSetMeshDatas = {shapes};
        return shapes;
    }

    void Clips(std::vector<Clip> clips) {
        // The parameter hides the member of the same name, hence `this->`.
        this->clips = engine::Create<BlendShapeSetAnimationData>();
        this->clips->clips = std::move(clips);
        animator->shapeSetAnimationDatas = {this->clips};
    }

    // Copies a buffer back from the GPU. The buffer exists only once the animator has been set up,
    // so run a frame or `Initialize` first.
    std::vector<Vec3> Read(int slot) const {
        std::vector<Vec3> points;
        for (const Point& p : animator->buffer(slot)->GetData<Point>())
            points.push_back(p.vec());
        return points;
    }

    Handle<Node> head;
    Handle<Node> bone;
    Owned<engine::Mesh> mesh;
    Handle<engine::SkinnedMeshRenderer> renderer;
    Handle<BlendShapeAnimator> animator;
    Owned<BlendShapeSetMeshData> shapes;
    Owned<BlendShapeSetAnimationData> clips;
};

// The two curves add up, 0.6 + 0.6 = 1.2, and the sum is not cut off at 1. Vertex 1 therefore goes
// from (1, 0, 0) to (1, 0, 0.12), and to (1, 2, 0.12) once the bone has raised it.
TEST_F(BlendShapeAnimatorTest, TwoCurvesAtSixtyOnOneShapeMoveItsVerticesByOnePointTwoDeltas) {
    Shapes({"smile"});
    Clips({ConstantClip("idle", {{"smile", 60}, {"smile", 60}})});
    animator->isPlayRandomClip = true;
    animator->idleClipRate = 1;
    bone->setLocalPosition({0, 2, 0});
    Frames(2);

    ASSERT_TRUE(animator->isActive());
    // The animator draws through its own internal renderer, so the source renderer has to be off
    // or the face would be drawn twice.
    EXPECT_FALSE(renderer->enabled());
    EXPECT_NEAR(animator->GetBlendShapeWeight("smile"), 1.2f, 1e-6f);
    const std::vector<Vec3> working = Read(BlendShapeAnimator::Positions);
    const std::vector<Vec3> skinned = Read(BlendShapeAnimator::TransformedPositions);
    for (int v = 0; v < 4; ++v) {
        const Vec3 expected = kRest[v] + (v == 1 || v == 2 ? 1.2f * kDelta : Vec3(0));
        EXPECT_TRUE(NearPoint(working[v], expected)) << v;
        // The bone carries the morphed vertex into the space of the renderer's parent.
        EXPECT_TRUE(NearPoint(skinned[v], expected + Vec3(0, 2, 0))) << v;
    }
}

TEST_F(BlendShapeAnimatorTest, SetBlendShapeWeightHoldsUntilAClipRecomputesIt) {
    Shapes({"smile", "frown"});
    Clips({ConstantClip("idle", {{"frown", 100}})});
    Frame();
    animator->SetBlendShapeWeight("smile", 0.5f);
    // A name that no shape has is ignored and must not disturb the weight set just before.
    animator->SetBlendShapeWeight("nobody", 1);
    Frames(2);
    EXPECT_TRUE(NearPoint(Read(BlendShapeAnimator::Positions)[1], kRest[1] + 0.5f * kDelta));

    animator->isPlayRandomClip = true;
    animator->idleClipRate = 1;
    Frame();
    // The clip has no curve for "smile", yet its weight falls from 0.5 to 0: a playing clip
    // recomputes the weights of shapes it doesn't mention too.
    EXPECT_EQ(animator->GetBlendShapeWeight("smile"), 0);
    EXPECT_NEAR(animator->GetBlendShapeWeight("frown"), 1, 1e-5f);
    EXPECT_TRUE(NearPoint(Read(BlendShapeAnimator::Positions)[1], kRest[1] + kDelta));
}

TEST_F(BlendShapeAnimatorTest, ANewClipCrossfadesFromTheWeightsOfBeforeTheFirstStartOfTheFrame) {
    Shapes({"smile", "frown"});
    Clips({ConstantClip("smile", {{"smile", 100}}), ConstantClip("frown", {{"frown", 100}}),
           ConstantClip("short", {{"frown", 100}}, 0.005f)});
    Frame();
    // Asking for the clip of 0.005 seconds leaves the animator without a current clip.
    animator->PlayClip("short");
    EXPECT_FALSE(animator->currentClip());
    animator->PlayClip("smile");
    animator->isPlayRandomClip = true;
    animator->idleClipRate = 2; // The idle clip, which none has: no clip is drawn.
    Frames(3);
    ASSERT_NEAR(animator->GetBlendShapeWeight("smile"), 1, 1e-5f);

    // Both starts fall between two frames. The fade must begin from the weights before the first
    // of them, "smile" at 1, so fading to "smile" again leaves it at 1 and never lets "frown" in.
    animator->PlayClip("frown");
    animator->PlayClip("smile");
    Frame(BlendShapeAnimator::TransitionTime / 2);
    EXPECT_NEAR(animator->clipsBlendAlpha(), 0.5f, 1e-3f);
    EXPECT_NEAR(animator->GetBlendShapeWeight("smile"), 1, 1e-5f);
    EXPECT_EQ(animator->GetBlendShapeWeight("frown"), 0);
    // Interrupts the fade halfway. The new one begins from "smile" 1 and "frown" 0, so after half
    // a transition both stand at 0.5.
    animator->PlayClip("frown");
    Frame(BlendShapeAnimator::TransitionTime / 2);
    EXPECT_NEAR(animator->GetBlendShapeWeight("smile"), 0.5f, 1e-3f);
    EXPECT_NEAR(animator->GetBlendShapeWeight("frown"), 0.5f, 1e-3f);
    // Runs past the end of the fade, when the next clip becomes the current one and the next slot
    // empties.
    Frame(BlendShapeAnimator::TransitionTime);
    ASSERT_TRUE(animator->currentClip());
    EXPECT_EQ(animator->currentClip()->name, "frown");
    EXPECT_FALSE(animator->nextClip());
    EXPECT_EQ(animator->GetBlendShapeWeight("smile"), 0);
}

TEST_F(BlendShapeAnimatorTest, AShapeNamedTwiceLeavesTheAnimatorInactive) {
    Shapes({"smile", "smile"});
    // Called directly rather than left to a frame, so that the exception arrives here. The
    // animator must then report itself inactive and offer no buffer to borrowers.
    EXPECT_THROW(animator->Initialize(true), engine::DuplicateKeyError);
    EXPECT_FALSE(animator->isActive());
    EXPECT_FALSE(animator->transformedPositionBuffer());
}

TEST_F(BlendShapeAnimatorTest, AMaterialSlotOutsideTheListUsesTheFirstAndEverySlotDrawsTheBuffers) {
    Shapes({"smile"});
    const auto second = test::MakeMaterial("Corvanta/DefaultShader");
    for (const int index : {-1, 5}) {
        // The list is set afresh in each pass, so the second index is tried against the same
        // starting point as the first.
        renderer->setSharedMaterials({test::MakeMaterial("Corvanta/DefaultShader"), second});
        animator->targetMaterialIndex = index;
        animator->Initialize(true);
        const auto& drawn = animator->internalMeshRenderer()->sharedMaterials();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(animator->targetMaterialIndex, 0);
        EXPECT_EQ(drawn[0], animator->internalMaterial()) << index;
        EXPECT_TRUE(drawn[0]->IsKeywordEnabled("_KEYWORDVERTEXREPLACE_PNT"));
        // The other slot draws from the buffers too, not the mesh's rest pose.
        EXPECT_NE(drawn[1], second);
        EXPECT_TRUE(drawn[1]->IsKeywordEnabled("_KEYWORDVERTEXREPLACE_PNT"));
        // The keyword goes on a copy. Set on the shared material itself, it would also reach other
        // renderers that use that material.
        EXPECT_FALSE(second->IsKeywordEnabled("_KEYWORDVERTEXREPLACE_PNT"));
    }
}

TEST_F(BlendShapeAnimatorTest, MoreBonesThanTheMeshWeighsUploadOnlyTheMatrixThatFits) {
    Shapes({"smile"});
    // With no weights in the mesh, a vertex follows bone 0. Three bones meet a single bind pose,
    // so one matrix is uploaded, and vertex 3 goes from (1, 1, 0) to (4, 1, 0).
    mesh->setBoneWeights({});
    renderer->setBones({bone, Node::Create("Other", head), Node::Create("Third", head)});
    bone->setLocalPosition({3, 0, 0});
    Frames(2);
    ASSERT_EQ(animator->buffer(BlendShapeAnimator::BoneMatrices)->count(), 1);
    EXPECT_TRUE(NearPoint(Read(BlendShapeAnimator::TransformedPositions)[3], kRest[3] + Vec3(3, 0, 0)));
}

TEST_F(BlendShapeAnimatorTest, EachVertexTakesTheWeightedBlendOfItsBonesInAnySlot) {
    Shapes({"smile"});
    const Handle<Node> turned = Node::Create("Turned", head);
    const Handle<Node> raised = Node::Create("Raised", head);
    // Each bone gets a different transform, so reading the wrong index or weight slot gives a
    // visibly different point.
    bone->setLocalPosition({1, 0, 0});
    turned->setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    raised->setLocalPosition({0, 0, 2});
    renderer->setBones({bone, turned, raised});
    // One bind pose per bone, so that all three matrices are uploaded.
    mesh->setBindPoses({engine::Mat4(1), engine::Mat4(1), engine::Mat4(1)});
    // One bone; two; the weight in the last slots only; an index past the bones, which reads the last.
    mesh->setBoneWeights({{{0, 0, 0, 0}, {1, 0, 0, 0}},
                          {{1, 2, 0, 0}, {0.25f, 0.75f, 0, 0}},
                          {{0, 0, 1, 2}, {0, 0, 0.5f, 0.5f}},
                          {{7, 0, 0, 0}, {1, 0, 0, 0}}});
    Frames(2);

    const std::vector<Handle<Node>> bones{bone, turned, raised};
    const std::vector<engine::BoneWeight>& weights = mesh->boneWeights();
    const std::vector<Vec3> positions = Read(BlendShapeAnimator::TransformedPositions);
    const std::vector<Vec3> normals = Read(BlendShapeAnimator::TransformedNormals);
    for (int v = 0; v < 4; ++v) {
        // Starts from zero, not the identity, because the weighted matrices are summed. Vertex 1
        // takes a quarter of `turned`, which sends (1, 0, 0) to (0, 0, -1), and three quarters of
        // `raised`, which sends it to (1, 0, 2). The blend is (0.75, 0, 1.25).
        glm::mat4 blend(0.0f);
        for (int slot = 0; slot < 4; ++slot)
            blend += bones[std::min(weights[v].boneIndex[slot], 2)]->localToWorldMatrix() * weights[v].weight[slot];
        EXPECT_TRUE(NearPoint(positions[v], Vec3(blend * Vec4(kRest[v], 1)))) << v;
        // A normal takes no translation, hence the 3x3 part. A blend of rotations can shorten it,
        // here to about 0.79 for vertex 1, so it is normalized again.
        EXPECT_TRUE(NearPoint(normals[v], glm::normalize(glm::mat3(blend) * Vec3(0, 0, -1)))) << v;
    }
}

TEST_F(BlendShapeAnimatorTest, ClearReleasesTheBuffersThatOthersBorrow) {
    Shapes({"smile"});
    Frame();
    // The handle doesn't own the buffer. It turns null when the animator releases it, so a
    // borrower has to test its handle before use after a `Clear`.
    const Handle<engine::ComputeBuffer> borrowed = animator->transformedPositionBuffer();
    ASSERT_TRUE(borrowed);
    EXPECT_TRUE(animator->initialNormalBuffer());
    animator->Clear();
    EXPECT_FALSE(borrowed);
    EXPECT_FALSE(animator->transformedPositionBuffer());
    EXPECT_FALSE(head->Find("__InternalMesh_"));
}

/// Reads the animator's output in its own late update, as the hair manager does for fine hair.
class Borrower final : public engine::Component {
public:
    Handle<BlendShapeAnimator> animator;
    std::vector<Vec3> seen;

private:
    void LateUpdate() override {
        // Must come before the read: this late update runs ahead of the animator's own, and the
        // buffer would otherwise still hold the previous frame's shapes.
        animator->UpdateFrame();
        seen.clear();
        for (const Point& p : animator->transformedPositionBuffer()->GetData<Point>())
            seen.push_back(p.vec());
    }
};

TEST_F(BlendShapeAnimatorTest, ABorrowerWhoseLateUpdateComesFirstMeetsTheShapesOfThatFrame) {
    // The borrower enlists before the animator, so that its late update runs first.
    engine::DestroyImmediate(animator);
    const Handle<Borrower> borrower = Node::Create("Borrower")->AddComponent<Borrower>();
    animator = head->AddComponent<BlendShapeAnimator>();
    animator->skinnedMeshRenderer = renderer;
    borrower->animator = animator;
    // Called after `animator` has been replaced, because `Shapes` writes to whatever component
    // that member points at.
    Shapes({"smile"});
    Frame();
    // Ends on 0 after 1 to show that the vertex returns to rest when no shape is weighted and the
    // shape dispatch is skipped.
    for (const float weight : {0.5f, 1.0f, 0.0f}) {
        animator->SetBlendShapeWeight("smile", weight);
        const int dispatches = Count([&] { Frame(); }).dispatches;
        ASSERT_EQ(borrower->seen.size(), 4u);
        EXPECT_TRUE(NearPoint(borrower->seen[1], kRest[1] + weight * kDelta)) << weight;
        // Its own late update found the frame made: rest copy, the shape when weighted, skinning.
        EXPECT_EQ(dispatches, weight > 0 ? 3 : 2) << weight;
    }
}

/// Frames at weights 0 and 1, or a single frame, of small solid textures.
class BlendShapeTextureTest : public BlendShapeAnimatorTest {
protected:
    Handle<engine::Texture2D> Solid(engine::Color color) {
        const Handle<engine::Texture2D> texture = engine::Create<engine::Texture2D>(4, 4);
        texture->SetPixels(std::vector<engine::Color>(16, color));
        // The list keeps the textures alive for the length of the test, as callers receive plain
        // handles.
        owned.emplace_back(texture);
        return texture;
    }

    Owned<BlendShapeSetTextureData> textures = engine::Create<BlendShapeSetTextureData>();
    std::vector<Owned<engine::Texture2D>> owned;
};

TEST(BlendShapeTextureLayers, InterpolateBetweenTheFramesAroundTheWeight) {
    Owned<engine::Texture2D> a = engine::Create<engine::Texture2D>(1, 1), b = engine::Create<engine::Texture2D>(1, 1);
    const auto shape = [&](float low, float high) {
        return BlendShapeSetTextureData::ShapeTexture{
            "s", {{.weight = low, .frameTex = a}, {.weight = high, .frameTex = b}}};
    };
    // A weight of 0.25 between frames at 0 and 1 splits 0.75 to 0.25, and each share is scaled by
    // the weight itself, giving 0.1875 and 0.0625.
    const auto layers = ShapeTextureLayers(shape(0, 1), 0.25f, 14);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_FLOAT_EQ(layers[0].weight, 0.75f * 0.25f);
    EXPECT_FLOAT_EQ(layers[1].weight, 0.25f * 0.25f);
    // The lower frame's weight is not taken from the shape's.
    const auto upper = ShapeTextureLayers(shape(0.5f, 1), 0.75f, 14);
    ASSERT_EQ(upper.size(), 2u);
    EXPECT_FLOAT_EQ(upper[0].weight, 0);
    EXPECT_FLOAT_EQ(upper[1].weight, 0.75f);
    // The last argument caps the number of layers: both frames would contribute, but one fits.
    EXPECT_EQ(ShapeTextureLayers(shape(0, 1), 0.25f, 1).size(), 1u);
}

TEST_F(BlendShapeTextureTest, FramesAreLaidOverTheColourTextureAndStopAtFourteenLayers) {
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i)
        names.push_back("shape" + std::to_string(i));
    Shapes(names);
    const Handle<engine::Texture2D> base = Solid({0, 0, 1, 1});
    renderer->sharedMaterial()->SetTexture("_MainTex", base);
    // Thirteen shapes of one frame in the left half, and a last of two frames.
    for (int i = 0; i < 13; ++i)
        textures->shapeTextures.push_back(
            {names[i], {{.weight = 1, .destUV = {0, 0, 0.5f, 1}, .frameTex = Solid({1, 0, 0, 1})}}});
    // Brings the possible layers to 13 + 2 = 15, one more than the limit.
    textures->shapeTextures.push_back(
        {names[13], {{.weight = 0, .frameTex = Solid({0, 1, 0, 1})}, {.weight = 1, .frameTex = Solid({0, 1, 0, 1})}}});
    animator->shapeSetTextureDatas = {textures};
    Frame();
    ASSERT_TRUE(animator->blendColorRenderTexture());
    EXPECT_EQ(animator->internalMaterial()->GetTexture("_MainTex"), animator->blendColorRenderTexture());

    Frame();
    test::Picture untouched = test::ReadPixels(animator->blendColorRenderTexture());
    // With all weights at 0 the composite still shows the base colour, not an empty texture.
    EXPECT_TRUE(test::Near(untouched.at(0, 0), {0, 0, 1, 1}));

    animator->SetBlendShapeWeight(names[0], 1);
    Frame();
    test::Picture picture = test::ReadPixels(animator->blendColorRenderTexture());
    EXPECT_TRUE(test::Near(picture.at(0, 0), {1, 0, 0, 1}));
    // The shape's target area ends at half the width, so column 3 keeps the blue of the base.
    EXPECT_TRUE(test::Near(picture.at(3, 0), {0, 0, 1, 1}));

    for (const std::string& name : names)
        animator->SetBlendShapeWeight(name, 0.5f);
    Frame();
    EXPECT_EQ(animator->textureLayers().size(), 14u);
    // The cut falls inside the last shape: its first frame takes layer 14 and its second is
    // dropped.
    EXPECT_EQ(animator->textureLayers().back().tex, textures->shapeTextures[13].frames[0].frameTex);
}

} // namespace
