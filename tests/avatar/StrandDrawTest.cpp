/*
 * Renders three straight strands into 64 by 64 textures and reads the pixels back to check ribbon
 * width, fibre cover, depth and layers, after testing level of detail and render notices without
 * drawing. A part is initialised with the shared data and asset, works out its fade and copies,
 * and then draws into whatever target is set. The tests that read strand pixels change the asset
 * before that first step. Where the picture does not matter, the tests count draws and dispatches
 * instead.
 */
#include "avatar/BoneHashNameHelper.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "avatar/strand/HairSimObjectPartMesh.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/scene/Component.h"
#include "hair/HairSimPartAsset.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/StrandParts.h"

#include <gmock/gmock.h>

namespace {

using namespace HairSim;
using engine::Color;
using engine::Handle;
using engine::Node;
using engine::RenderTexture;
using engine::RenderTextureDesc;
using engine::TextureFormat;
using engine::Vec3;
using engine::Vec4;
using testing::ElementsAreArray, testing::FloatNear, testing::Pointwise;

// Does nothing itself; it gives the hair data a component, and with it a node, to hang on.
struct HairHolder final : engine::Component {};

/// A hair-strand part whose fade and level of detail are worked out without moving its strands.
struct StillStrands final : HairSimObjectPartHairStrand {
    using HairSimObjectPart::calculateValues;
};

TEST(StrandLevelOfDetailTest, CopiesAndTheShareOfTheLastFollowTheWeight) {
    struct Case {
        float lod;
        int instanceCount;
        int count;
        std::vector<float> ratios; // The rest are 0.
    };
    // The numbers follow 1 + lod × (copies - 1): 0.6 of 5 copies gives 3.4, so three show whole
    // and a fourth at 0.4, while 0 still leaves one.
    const std::vector<Case> cases{
        {0.6f, 5, 4, {1, 1, 1, 0.4f}},
        {0.5f, 5, 3, {1, 1, 1}},
        {0.0f, 5, 1, {1}},
        {1.0f, 5, 5, {1, 1, 1, 1, 1}},
        // More copies than ratios: each of the 16 shows whole.
        {1.0f, 20, 20, std::vector<float>(16, 1)},
    };
    for (const Case& c : cases) {
        const HairSimInstanceLOD lod = CalculateInstanceLOD(c.lod, c.instanceCount);
        EXPECT_EQ(lod.count, c.count) << c.lod << " of " << c.instanceCount;
        std::vector<float> expected = c.ratios;
        expected.resize(HairSimInstanceLOD::kMaxRatios, 0);
        EXPECT_THAT(lod.ratios, Pointwise(FloatNear(1e-5f), expected)) << c.lod << " of " << c.instanceCount;
    }
}

TEST(StrandLevelOfDetailTest, TheFadeEndsAtItsWidthBeyondTheNearDistance) {
    EXPECT_FLOAT_EQ(CalculateDistanceFade(2, 2, 0.5f), 1);
    // Halfway through the width: 1 - (2.25 - 2) / 0.5 = 0.5.
    EXPECT_FLOAT_EQ(CalculateDistanceFade(2.25f, 2, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(CalculateDistanceFade(2.5f, 2, 0.5f), 0);
    EXPECT_FLOAT_EQ(CalculateDistanceFade(9, 2, 0.5f), 0);
}

TEST(StrandLevelOfDetailTest, AFadeWithoutWidthLeavesTheStrandsWhole) {
    // A width of 0 cannot be divided by and a negative one would turn the fade round, so either
    // switches it off, even at depth 9, far beyond the near distance.
    for (const float width : {0.0f, -1.0f})
        for (const float depth : {0.0f, 2.0f, 9.0f})
            EXPECT_EQ(CalculateDistanceFade(depth, 2, width), 1) << depth << " at width " << width;
}

TEST(StrandNoticeTest, StrandsDrawOnlyBeforeTheLastRenderOfTheirKindAndMeshesByTheirTag) {
    HairSimCameraRenderNotifyRecognizer recognizer;
    const Handle<engine::Material> clip = test::MakeMaterial("vaneth/Global/ShadowMapGenerator");
    // The tag's name is compared as text, so its spelling has to be the same in the material and
    // in the notice.
    clip->SetOverrideTag("CustomRelpacementTagCastShadow", "Clip");

    // `bparam0` lets the strands in, whereas a mesh is judged by its tag, whose value has to equal
    // `sparam1`. The notice opens the shadow map alone, not the screen shadow, and a missing
    // material does not match.
    recognizer.receiving({.type = ECRNTBeforeRenderShadowMap,
                          .sparam0 = "CustomRelpacementTagCastShadow",
                          .sparam1 = "Clip",
                          .bparam0 = true});
    EXPECT_TRUE(recognizer.inRenderShadowMapStrand());
    EXPECT_FALSE(recognizer.inRenderScreenShadowStrand());
    EXPECT_TRUE(recognizer.inRenderShadowMapMesh(clip));
    EXPECT_FALSE(recognizer.inRenderScreenShadowMesh(clip));
    EXPECT_FALSE(recognizer.inRenderShadowMapMesh({}));

    // This notice takes the place of the one before, so the clip material that matched a moment
    // ago no longer does.
    recognizer.receiving({.type = ECRNTBeforeRenderShadowMap,
                          .sparam0 = "CustomRelpacementTagCastShadow",
                          .sparam1 = "Opaque",
                          .bparam0 = false});
    EXPECT_FALSE(recognizer.inRenderShadowMapStrand()) << "not the clip pass";
    EXPECT_FALSE(recognizer.inRenderShadowMapMesh(clip));

    // A notice sent after the render does not let the strands in, even with `bparam0` set.
    recognizer.receiving({.type = ECRNTAfterRenderScreenShadow, .bparam0 = true});
    EXPECT_FALSE(recognizer.inRenderScreenShadowStrand());
}

/// Three vertical strands in front of the camera-less view, in which world and clip space are one: 64 pixels span 2
/// units, so one pixel is 1/32.
class StrandDrawTest : public test::GraphicsTest {
protected:
    static constexpr int kVertices = 8;
    static constexpr float kPixel = 1.0f / 32;

    StrandDrawTest() {
        BoneHashNameHelper::Init();
        const Handle<Node> root = Node::Create("Root");
        holder = Node::Create("Hair", root)->AddComponent<HairHolder>();
        // EXPECT rather than ASSERT, as ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(data->initializeData(holder, MakeRef<AvatarStrandHairData>(entity), nullptr));

        // Eight vertices 1.6 / 7 apart run from y = 0.8 down to -0.8, at x = -0.5, 0 and 0.5. In
        // clip space that leaves an empty margin above the roots and below the tips.
        asset = test::MakeStrandPart(
            3, kVertices, 0, 1.6f / (kVertices - 1), [](int g) { return Vec3(-0.5f + 0.5f * g, 0.8f, -0.5f); },
            [](int) { return Vec3(0); });
        // The strands run straight down, and a ribbon widens across that direction, so its width
        // here is measured along x.
        asset->m_tangents.assign(asset->m_positions.size(), Vec4(0, -1, 0, 0));
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i + 1 < kVertices; ++i) {
                // Each strand vertex gives two ribbon vertices, one at each edge, so strand 1
                // starts at 2 × 8 = 16. Its first segment is the triangles 16, 17, 18 and 18, 17,
                // 19; the last vertex starts no segment.
                const int b = 2 * (s * kVertices + i);
                asset->m_triangleIndices.insert(asset->m_triangleIndices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
            }
        }
        HairSimAssetRenderConfig& config = asset->m_renderConfig;
        config.expandPixels = 3;
        config.extraExpandPixelValue0 = config.extraExpandPixelValue1 = 0;
        config.fiberRadius = 1.5f * kPixel; // The fibre fills the three pixels.
        material = test::MakeMaterial("HairSim/StrandColor");
        material->SetColor("_MainColor", Color(0.6f, 0.4f, 0.2f, 1));
        config.colorMaterial = material;
    }

    ~StrandDrawTest() override {
        // The part goes first, while the textures it drew into still exist; the plain handles do
        // not free them, so they are destroyed by hand.
        part.uninitializeObjectPart();
        for (const auto& texture : {color, depth})
            engine::Destroy(texture);
    }

    /// Pass 0 of the part's strands, the colour and the strand depth.
    void DrawFirstLayer() {
        // The order matters: the part takes the asset here, works out its fade and number of
        // copies from it, and only then can draw. Changes to the asset belong before this call.
        part.initializeObjectPart(data, asset, nullptr);
        part.calculateValues();
        // Colour and strand depth are written together, and the depth test uses the colour
        // texture's 24-bit depth buffer.
        engine::Graphics::TargetScope scope(engine::RenderTarget({color, depth}, color));
        engine::Graphics::Clear(true, true, Color(0, 0, 0, 0));
        part.renderPartStrand(0);
    }

    Handle<HairHolder> holder;
    Ref<ADE::AvatarStrandHairDataEntity> entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
    std::shared_ptr<HairSimData> data = std::make_shared<HairSimData>();
    std::shared_ptr<HairSimPartAsset> asset;
    Handle<engine::Material> material;
    StillStrands part;
    Handle<RenderTexture> color =
        engine::Create<RenderTexture>(RenderTextureDesc{.width = 64, .height = 64, .depthBits = 24});
    Handle<RenderTexture> depth =
        engine::Create<RenderTexture>(RenderTextureDesc{.width = 64, .height = 64, .format = TextureFormat::RFloat});
};

TEST_F(StrandDrawTest, RibbonsAreAsWideAsTheirPixelsAndWriteTheirDepth) {
    DrawFirstLayer();
    const test::Picture picture = test::ReadPixels(color);
    picture.Save("strands-first-layer");
    // Strands at x = -0.5, 0 and 0.5 lie on the edges of pixels 16, 32 and 48: a ribbon of three pixels around x = 0
    // spans 30.5 to 33.5, the centres of pixels 30 to 32.
    std::vector<int> covered;
    for (int x = 0; x < 64; ++x) {
        if (picture.at(x, 32).a > 0.5f)
            covered.push_back(x);
    }
    EXPECT_THAT(covered, ElementsAreArray({14, 15, 16, 30, 31, 32, 46, 47, 48}));
    EXPECT_EQ(picture.at(32, 60).a, 0) << "above the roots";
    EXPECT_GT(picture.at(32, 10).a, 0.5f) << "towards the tips";

    // z = -0.5 is window depth 0.25.
    const test::Picture depths = test::ReadPixels(depth);
    EXPECT_NEAR(depths.at(32, 32).r, 0.25f, 1e-3f);
    // Between two strands the depth texture keeps its clear value.
    EXPECT_EQ(depths.at(24, 32).r, 0);
}

TEST_F(StrandDrawTest, InTheShadowMapARibbonIsTwoPixelsWideAtTheLeast) {
    // One pixel of ribbon and a fibre a fifth of a pixel across: the shadow map's least width has
    // to widen it to two.
    asset->m_renderConfig.expandPixels = 1;
    asset->m_renderConfig.fiberRadius = 0.1f * kPixel;
    asset->m_renderConfig.colorMaterial = test::MakeMaterial("HairSim/StrandShadowMap");
    DrawFirstLayer();
    const test::Picture picture = test::ReadPixels(color);
    std::vector<int> covered;
    for (int x = 0; x < 64; ++x) {
        if (picture.at(x, 32).r > 0)
            covered.push_back(x);
    }
    // Around x = 0, on the edge of pixel 32: from 31 to 33.
    EXPECT_THAT(covered, ElementsAreArray({15, 16, 31, 32, 47, 48}));
}

TEST_F(StrandDrawTest, TheSecondLayerSumsOnlyTheStrandsBehindTheNearest) {
    // The third strand moves behind the second.
    for (int i = 0; i < kVertices; ++i)
        asset->m_positions[2 * kVertices + i] = Vec4(0, asset->m_positions[2 * kVertices + i].y, 0, 1);
    // The first layer writes the nearest depth, that of the second strand at 0.25, and the second
    // layer reads it to leave out what lies there; the third strand is at z = 0, window depth 0.5.
    DrawFirstLayer();
    const Owned<RenderTexture> behind(engine::Create<RenderTexture>(RenderTextureDesc{.width = 64, .height = 64}));
    material->SetTexture("_CustomTDepthTexture", depth);
    {
        const Handle<RenderTexture> target = behind;
        // `depth` is read in this pass and cannot be drawn to at the same time, so the layer gets
        // a texture of its own.
        engine::Graphics::TargetScope scope{engine::RenderTarget(target)};
        engine::Graphics::Clear(false, true, Color(0, 0, 0, 0));
        part.renderPartStrand(1);
    }
    const test::Picture picture = test::ReadPixels(behind);
    EXPECT_EQ(picture.at(15, 32).a, 0) << "the first strand has none behind it";
    EXPECT_NEAR(picture.at(31, 32).a, 1, 0.01f) << "the third, behind the second";
}

TEST_F(StrandDrawTest, AThinnerFibreCoversLessOfItsRibbon) {
    asset->m_renderConfig.fiberRadius = 0.25f * kPixel; // Half a pixel of the three.
    DrawFirstLayer();
    const test::Picture picture = test::ReadPixels(color);
    // A fibre half a pixel across in a ribbon of three covers 0.5 / 3 = 1/6. The cover is spread
    // evenly: pixel 31 is the middle of the ribbon and 32 its edge.
    EXPECT_NEAR(picture.at(32, 32).a, 1.0f / 6, 0.02f);
    EXPECT_NEAR(picture.at(31, 32).a, 1.0f / 6, 0.02f) << "the ribbon stays three pixels wide";
}

TEST_F(StrandDrawTest, APartWithoutTriangleIndicesOrColourMaterialDrawsNothing) {
    for (int drop = 0; drop < 2; ++drop) {
        if (drop == 0)
            asset->m_triangleIndices.clear();
        else
            asset->m_renderConfig.colorMaterial = {};
        const engine::GraphicsCounters counted = Count([&] { DrawFirstLayer(); });
        EXPECT_EQ(counted.draws, 0u) << drop;
        // Released here so that the next round's initialisation takes the changed asset.
        part.uninitializeObjectPart();
    }
}

TEST_F(StrandDrawTest, APartWithAMeshLackingItsMeshRecordsIsNeitherUpdatedNorDrawn) {
    // The same strands as a plain strand part and as a part with a mesh whose mesh, mesh skinning and strand skeleton
    // the file left out.
    HairSimObjectPartHairStrand strands;
    HairSimObjectPartHairSWM withMesh;
    // The plain strand part is the measure: the same calls on the same asset do dispatch and draw,
    // so the zeros of the other part come from its missing records.
    for (HairSimObjectPartStrand* p : std::initializer_list<HairSimObjectPartStrand*>{&strands, &withMesh}) {
        p->initializeObjectPart(data, asset, nullptr);
        engine::Graphics::TargetScope scope(engine::RenderTarget({color, depth}, color));
        const engine::GraphicsCounters counted = Count([&] {
            p->updatePart(1.0f / 60, {}, true);
            p->renderPartMesh();
            p->renderPartStrand(0);
            p->renderPartShadowMapStrand(material);
            p->renderEffectiveTransmittanceDepthMapStrand(material);
        });
        const bool shown = p == &strands;
        EXPECT_EQ(counted.dispatches > 0, shown);
        EXPECT_EQ(counted.draws > 0, shown);
        p->uninitializeObjectPart();
    }
}

/// A mesh material under the hair meshes' keyword takes its vertices from the buffers or the textures bound under
/// the vertex names, whichever is there.
TEST_F(StrandDrawTest, AHairMeshReadsItsVerticesFromBuffersOrTextures) {
    const Handle<engine::Mesh> quad = test::MakeQuad();
    const Handle<engine::Material> mesh = test::MakeMaterial("Corvanta/DefaultShader");
    mesh->EnableKeyword("_KEYWORDVERTEXREPLACE_PNTT2DB");
    const int count = quad->vertexCount();
    std::vector<Vec3> moved, normals(count, Vec3(0, 0, 1));
    // Four floats a vertex, the fourth left at 0, in a row of 4096 texels: vertex v has its x at
    // texel 4v.
    std::vector<float> texels(4096, 0);
    for (int v = 0; v < count; ++v) {
        // The quad, moved to the upper right quarter.
        moved.push_back(quad->vertices()[v] * 0.5f + Vec3(0.5f, 0.5f, -0.5f));
        // Shifting x by one sends the texture's quad to the left half, so that the pixel hit tells
        // which source was read.
        for (int c = 0; c < 3; ++c)
            texels[4 * v + c] = moved.back()[c] - (c == 0 ? 1.0f : 0.0f); // The upper left quarter.
    }
    std::vector<Vec4> tangents(count, Vec4(1, 0, 0, 1));
    const Owned<engine::ComputeBuffer> positionBuffer = HairSimHelper::InitializeBufferWithData(moved);
    const Owned<engine::ComputeBuffer> normalBuffer = HairSimHelper::InitializeBufferWithData(normals);
    const Owned<engine::ComputeBuffer> tangentBuffer = HairSimHelper::InitializeBufferWithData(tangents);

    const auto draw = [&] {
        engine::Graphics::TargetScope scope(color);
        engine::Graphics::Clear(true, true, Color(0, 0, 0, 0));
        engine::Graphics::DrawMeshNow(quad, engine::Mat4(1), mesh, 0);
        return test::ReadPixels(color);
    };
    mesh->SetBuffer("g_VertexPositions", positionBuffer);
    mesh->SetBuffer("g_VertexNormals", normalBuffer);
    mesh->SetBuffer("g_VertexTangents", tangentBuffer);
    test::Picture picture = draw();
    // Pixel 48 is at about 0.5 in clip space and pixel 16 at about -0.5, the middles of the two
    // quarters.
    EXPECT_GT(picture.at(48, 48).a, 0.5f);
    EXPECT_EQ(picture.at(16, 48).a, 0);

    // A vertex texture of one row, as the strand-mesh kinds bind it.
    const Owned<engine::Texture2D> positions(engine::Create<engine::Texture2D>(4096, 1, TextureFormat::RFloat));
    positions->LoadRawTextureData(
        {reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size() * sizeof(float)});
    mesh->SetTexture("g_VertexPositions", positions);
    picture = draw();
    EXPECT_GT(picture.at(16, 48).a, 0.5f) << "the textures, once bound, take over";
    EXPECT_EQ(picture.at(48, 48).a, 0);
}

} // namespace

namespace {

/// Seen from the light, a strand adds its cover to the layer in which it lies behind the first strand: layer k in
/// channel k mod 3 of target k / 3. Without a camera the light's view is the identity, so window depth 0.5 is z = 0
/// and one unit of window depth is two metres.
TEST_F(StrandDrawTest, TheOpticalDepthGoesIntoTheLayerBehindTheFirstStrand) {
    constexpr float kInterval = 0.01f;
    for (Vec4& position : asset->m_positions)
        position.z = 0;
    const Handle<engine::Material> optical = test::MakeMaterial("HairSim/StrandTransmittanceOpticalDepth");
    const Owned<engine::Texture2D> front(engine::Create<engine::Texture2D>(64, 64, TextureFormat::RFloat));
    // The front lies 0.0225 in depth before the strands at 0.5, which is 0.045 metres or 4.5
    // intervals; the half keeps the layer number clear of rounding.
    std::vector<float> frontDepth(64 * 64, 0.5f - 4.5f * kInterval / 2); // The strands lie in layer 4.
    front->LoadRawTextureData({reinterpret_cast<const std::uint8_t*>(frontDepth.data()), frontDepth.size() * 4});
    engine::ShaderState& globals = engine::Shader::globals();
    globals.SetTexture("_CustomEffectiveTransmittanceDepthMap", front);
    globals.SetMatrix("_CustomEffectiveTransmittanceDepthMapVP", engine::Mat4(1));
    globals.SetFloat("_CustomEffectiveTransmittanceLayerInterval", kInterval);

    std::vector<Owned<RenderTexture>> layers;
    for (int i = 0; i < 3; ++i)
        layers.emplace_back(engine::Create<RenderTexture>(RenderTextureDesc{.width = 64, .height = 64}));
    part.initializeObjectPart(data, asset, nullptr);
    part.calculateValues();
    {
        engine::Graphics::TargetScope scope(engine::RenderTarget({layers[0], layers[1], layers[2]}, layers[0]));
        engine::Graphics::Clear(false, true, Color(0, 0, 0, 0));
        part.renderEffectiveTransmittanceOpticalDepthMapStrand(optical);
    }
    // The globals outlast the test while `front` is freed at its end, so the texture is taken out
    // of them.
    globals.SetTexture("_CustomEffectiveTransmittanceDepthMap", {});
    const Color seen[3]{test::ReadPixels(layers[0]).at(32, 32), test::ReadPixels(layers[1]).at(32, 32),
                        test::ReadPixels(layers[2]).at(32, 32)};
    EXPECT_TRUE(test::Near(seen[0], Color(0, 0, 0, 0)));
    EXPECT_TRUE(test::Near(seen[1], Color(0, 1, 0, 0))) << "layer 4 is the second channel of the second target";
    EXPECT_TRUE(test::Near(seen[2], Color(0, 0, 0, 0)));
}

TEST_F(StrandDrawTest, CopiesOfTheStrandsStandBesideThem) {
    const auto coveredInRow = [&] {
        // Each call initialises the part anew and releases it after, so the copies set below are
        // taken up by the second call.
        DrawFirstLayer();
        const test::Picture picture = test::ReadPixels(color);
        part.uninitializeObjectPart();
        int covered = 0;
        for (int x = 0; x < 64; ++x)
            covered += picture.at(x, 32).a > 0.5f ? 1 : 0;
        return covered;
    };
    EXPECT_EQ(coveredInRow(), 9);
    asset->m_renderConfig.instanceCount = 2;
    asset->m_renderConfig.instanceOffset = 0.2f;
    EXPECT_GT(coveredInRow(), 9) << "the second copy of each strand is moved across its root";
}

/// A mesh part draws sub-mesh i with mesh material i, every pass of it, and only where both exist; it queues a
/// sub-mesh for a shadow render whose notice its material's tag matches, if the part casts shadow.
TEST_F(StrandDrawTest, MeshPartsDrawEachSubMeshWithItsMaterialAndQueueItForMatchingShadowRenders) {
    HairSimObjectPartHairSkinnedMesh mesh;
    mesh.initializeObjectPart(data, asset, nullptr);
    HairSimMeshDrawing drawing;
    drawing.mesh = test::MakeQuad();
    // Counts the draws of one call. With `asShadow` they are queued for `camera` and the count
    // stays 0 until it renders.
    const auto draws = [&](bool asShadow, const Handle<engine::Camera>& camera = {}) {
        return Count([&] { HairSimMeshRenderer::RenderMesh(mesh, drawing, asShadow, camera, 0); }).draws;
    };
    HairSimAssetRenderConfig& config = asset->m_renderConfig;
    config.meshColorMaterial0 = test::MakeMaterial("Corvanta/DefaultShader");
    config.meshColorMaterial1 = test::MakeMaterial("Corvanta/DefaultShader");
    config.meshColorMaterial2 = test::MakeMaterial("Corvanta/DefaultShader");
    // Three materials are set but the quad has a single sub-mesh, so the other two have nothing to
    // draw.
    EXPECT_EQ(draws(false), 1u) << "a mesh of one sub-mesh draws only the first";
    drawing.mesh->setSubMeshCount(3);
    for (int i = 1; i < 3; ++i)
        drawing.mesh->SetTriangles(drawing.mesh->GetTriangles(0), i);
    config.meshColorMaterial1 = {};
    EXPECT_EQ(draws(false), 2u) << "a missing material skips its sub-mesh alone";
    // Two passes for sub-mesh 0 and one for sub-mesh 2; sub-mesh 1 still has no material.
    config.meshColorMaterial0 = test::MakeMaterial("HairSim/StrandColor");
    EXPECT_EQ(draws(false), 3u) << "both passes of a material of two";

    // Queued, the draws wait for the camera's render.
    const Handle<engine::Camera> camera = Node::Create("Light")->AddComponent<engine::Camera>();
    // Switched off, it renders only when `Render` is called, so the frames run below draw nothing
    // through it.
    camera->setEnabled(false);
    camera->setTargetTexture(color);
    camera->setCullingMask(1); // The hair object's layer, 0 here.
    camera->SetReplacementShader(engine::Shader::Find("vaneth/Global/ShadowMapGenerator"),
                                 "CustomRelpacementTagCastShadow");
    // Back to a material of one pass, so that every queued sub-mesh is one draw.
    config.meshColorMaterial0 = config.meshColorMaterial2;
    const auto queuedAndDrawn = [&](const CameraRenderNotice& notice) {
        // The notice has to come first: it decides whether the sub-meshes are queued at all.
        // Queuing itself draws nothing.
        mesh.onCameraRenderNotify(notice);
        EXPECT_EQ(draws(true, camera), 0u);
        const auto drawn = Count([&] { camera->Render(); }).draws;
        Frame(); // Which ends the queue.
        return drawn;
    };
    const CameraRenderNotice opaque{.camera = camera,
                                    .type = ECRNTBeforeRenderShadowMap,
                                    .sparam0 = "CustomRelpacementTagCastShadow",
                                    .sparam1 = "Opaque"};
    EXPECT_EQ(queuedAndDrawn(opaque), 2u) << "materials 0 and 2";
    CameraRenderNotice clip = opaque;
    clip.sparam1 = "Clip";
    EXPECT_EQ(queuedAndDrawn(clip), 0u) << "no material of that tag";
    // The notice matches again, so the part's own setting is what keeps the meshes out.
    config.castShadow = false;
    EXPECT_EQ(queuedAndDrawn(opaque), 0u) << "a part that casts no shadow";
    mesh.uninitializeObjectPart();
}

} // namespace
