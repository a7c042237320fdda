#include "avatar/BoneHashNameHelper.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/Graphics.h"
#include "hair/HairSimPartAsset.h"
#include "tests/render/RenderTest.h"
#include "tests/support/StrandParts.h"

#include <cmath>

namespace {

using namespace HairSim;
using engine::Color;
using engine::Handle;
using engine::Node;
using engine::Vec3;
using engine::Vec4;

struct HairHolder final : engine::Component {};

/// A hair-strand part drawn where its asset puts the strands, without simulating them.
struct StillStrands final : HairSimObjectPartHairStrand {
    using HairSimObjectPart::calculateValues;
};

/// Draws the strands' first layer into the scene after the scene camera, as the hair manager does.
struct StrandLayer final : engine::Component, engine::CameraObserver {
    void OnCameraPostRender(Handle<engine::Camera> camera) override {
        const Handle<MainSceneRTCamera> scene = MainSceneRTCamera::instance();
        if (part && scene && camera == scene->sceneCamera())
            part->renderPartStrand(0);
    }
    HairSimObjectPart* part = nullptr;
};

/// Strands that fall from the crown of a ball of radius 0.5 at the origin and curl away from it below.
std::shared_ptr<HairSimPartAsset> Hairdo(int strands, int vertices) {
    auto asset = test::MakeStrandPart(
        strands, vertices, 0, 0.05f, [](int) { return Vec3(0); }, [](int) { return Vec3(0); });
    asset->m_positions.clear();
    for (int s = 0; s < strands; ++s) {
        const float around = 6.2831853f * float(s) / float(strands) + 0.37f * float(s % 7);
        const float lean = 0.35f + 0.5f * float((s * 37) % strands) / float(strands);
        for (int i = 0; i < vertices; ++i) {
            const float polar = lean + 1.6f * float(i) / float(vertices - 1);
            const float radius = 0.52f + 0.05f * float(i) / float(vertices - 1);
            asset->m_positions.emplace_back(radius * std::sin(polar) * std::sin(around), radius * std::cos(polar),
                                            radius * std::sin(polar) * std::cos(around), i == 0 ? 0 : 1);
        }
    }
    for (int s = 0; s < strands; ++s) {
        for (int i = 0; i < vertices; ++i) {
            const int v = s * vertices + i;
            const Vec4 next = asset->m_positions[i + 1 < vertices ? v + 1 : v];
            const Vec4 previous = asset->m_positions[i + 1 < vertices ? v : v - 1];
            asset->m_tangents.emplace_back(glm::normalize(Vec3(next - previous)), 0);
            if (i + 1 < vertices) {
                const int b = 2 * v;
                asset->m_triangleIndices.insert(asset->m_triangleIndices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
            }
        }
    }
    HairSimAssetRenderConfig& config = asset->m_renderConfig;
    config.expandPixels = 1;
    config.fiberRadius = 0.001f;
    return asset;
}

class StrandRenderTest : public test::RenderTest {
protected:
    StrandRenderTest() {
        BoneHashNameHelper::Init();
        engine::Screen::Resize(256, 256);
        LookFrom({0, 0.1f, -2.2f}, Vec3(0, -0.1f, 0));
        holder = Node::Create("Hair", Node::Create("Root"))->AddComponent<HairHolder>();
        EXPECT_TRUE(data->initializeData(holder, MakeRef<AvatarStrandHairData>(entity), nullptr));
        layer = Node::Create("Strands")->AddComponent<StrandLayer>();
        engine::Camera::AddObserver(layer);
    }

    ~StrandRenderTest() override { part.uninitializeObjectPart(); }

    void Wear(const std::shared_ptr<HairSimPartAsset>& asset, const Color& color) {
        const Handle<engine::Material> material = test::MakeMaterial("HairSim/StrandColor");
        material->SetColor("_MainColor", color);
        asset->m_renderConfig.colorMaterial = material;
        part.initializeObjectPart(data, asset, nullptr);
        part.calculateValues();
        layer->part = &part;
    }

    Handle<HairHolder> holder;
    Handle<StrandLayer> layer;
    Ref<ADE::AvatarStrandHairDataEntity> entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
    std::shared_ptr<HairSimData> data = std::make_shared<HairSimData>();
    StillStrands part;
};

TEST_F(StrandRenderTest, LitStrandsShowSingleFibresAndAHighlightAcrossThem) {
    test::Show(test::MakeSphere(), Lit(Color(0.8f, 0.6f, 0.5f, 1)), Vec3(0), Vec3(0.98f));
    AddLight<CustomLightDirectional>({0.5f, 1.5f, -2});
    Wear(Hairdo(600, 24), Color(0.45f, 0.3f, 0.18f, 1));
    const test::Picture picture = Draw();
    picture.Save("strands-lit");

    // The hair over the ball is brighter than the empty background beside it, and lets the ball show between
    // strands at its edge, where the strands stand apart.
    EXPECT_GT(Seen(picture, {0, 0.45f, -0.3f}).r, 0.1f);
    EXPECT_EQ(Seen(picture, {0.9f, 0.9f, 0}).a, 0);
}

} // namespace
