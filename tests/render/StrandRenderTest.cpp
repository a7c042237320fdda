#include "avatar/BoneHashNameHelper.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimEffectiveTransmittanceComputer.h"
#include "avatar/strand/HairSimHelper.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObject.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/graphics/Graphics.h"
#include "hair/HairSimPartAsset.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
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

/// A hair-strand part drawn where its asset puts the strands, without simulating them.
struct StillStrands final : HairSimObjectPartHairStrand {
    void updatePart(float, const HairSimCollisionMeshes&, bool) override { calculateValues(); }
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
    config.fiberRadius = 0.003f;
    return asset;
}

/// The hair manager with its strand switch on, drawing one hair object of one part.
class StrandRenderTest : public test::RenderTest {
protected:
    StrandRenderTest() {
        BoneHashNameHelper::Init();
        engine::Screen::Resize(256, 256);
        LookFrom({0, 0.1f, -2.2f}, Vec3(0, -0.1f, 0));
        manager = HairSimManager::instance();
        manager->m_strand_opened = true;
        manager->_ResolveColorMat = test::MakeMaterial("HairSim/StrandResolve");
        auto entity = MakeRef<ADE::AvatarStrandHairDataEntity>();
        entity->m_bone_bind_matrix_inverses = {engine::Mat4(1)};
        object = Node::Create("Hair", Node::Create("Root"))->AddComponent<HairSimObject>();
        EXPECT_TRUE(object->initializeObject(MakeRef<AvatarStrandHairData>(entity), nullptr));
    }

    void Wear(const std::shared_ptr<HairSimPartAsset>& asset, const Color& color) {
        const Handle<engine::Material> material = test::MakeMaterial("HairSim/StrandColor");
        material->SetColor("_MainColor", color);
        asset->m_renderConfig.colorMaterial = material;
        auto part = std::make_shared<StillStrands>();
        part->initializeObjectPart(object->data(), asset, nullptr);
        object->m_parts.push_back(part);
    }

    /// The shadow map and the screen shadow, cast by a full-strength light at `lightAt`.
    void CastShadowFrom(const Vec3& lightAt) {
        Add<CustomLightShadowMapGenerator>([](auto& generator) {
            generator.m_resolution = ESMR_512_512;
            generator.m_camera_orthographic_size = 1.5f;
            generator.m_camera_target_offset = Vec3(0);
            generator.m_camera_distance = 3;
        });
        Add<CustomLightScreenShadowGenerator>();
        AddLight<CustomLightDirectional>(lightAt, [](auto& light) {
            light.m_shadow_opened = true;
            light.m_shadow_strength = 1;
            light.m_shadow_range = 8;
        });
    }

    /// Hair over a floor, seen from above and in front, with a light straight above that casts shadow.
    void HairOverAFloorLitFromAbove() {
        LookFrom({0, 3, -1.5f}, Vec3(0, -0.6f, 0));
        ShowFloor(Lit())->setLocalPosition({0, -0.6f, 0});
        CastShadowFrom({0.01f, 3, 0});
        Wear(Hairdo(1500, 24), Color(0.3f, 0.18f, 0.1f, 1));
    }

    Handle<HairSimManager> manager;
    Handle<HairSimObject> object;
};

/// The mean difference of the channels of two pictures over a square of pixels around a point.
float Difference(const test::Picture& a, const test::Picture& b, glm::ivec2 centre, int half) {
    float sum = 0;
    int count = 0;
    for (int y = centre.y - half; y <= centre.y + half; ++y) {
        for (int x = centre.x - half; x <= centre.x + half; ++x) {
            const Color p = a.at(x, y), q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            ++count;
        }
    }
    return sum / float(3 * count);
}

TEST_F(StrandRenderTest, LitStrandsLieOverWhatIsBehindThem) {
    test::Show(test::MakeSphere(), Lit(Color(0.8f, 0.6f, 0.5f, 1)), Vec3(0), Vec3(0.98f));
    AddLight<CustomLightDirectional>({0.5f, 1.5f, -2});
    const test::Picture bare = Draw();
    Wear(Hairdo(1500, 24), Color(0.3f, 0.18f, 0.1f, 1));
    const test::Picture picture = Draw();
    picture.Save("strands-lit");

    // Over the front of the ball the hair shows; beside the ball, where no strand hangs, nothing changes.
    const glm::ivec2 front = camera->WorldToScreenPoint(Vec3(0, 0.1f, -0.5f));
    EXPECT_GT(Difference(picture, bare, front, 8), 0.05f);
    const glm::ivec2 beside = camera->WorldToScreenPoint(Vec3(0.6f, 0.55f, 0));
    EXPECT_EQ(Difference(picture, bare, beside, 4), 0);
}

/// The mean of the three channels over a square of pixels.
float Brightness(const test::Picture& picture, glm::ivec2 centre, int half) {
    test::Picture black = picture;
    std::fill(black.pixels.begin(), black.pixels.end(), Color(0, 0, 0, 1));
    return Difference(picture, black, centre, half);
}

TEST_F(StrandRenderTest, HairThatTheTablesSayIsBehindMuchHairIsDarker) {
    AddLight<CustomLightDirectional>({0.5f, 1.5f, -2});
    Wear(Hairdo(1500, 24), Color(0.3f, 0.18f, 0.1f, 1));
    const glm::ivec2 front = camera->WorldToScreenPoint(Vec3(0, 0.1f, -0.5f));
    const float open = Brightness(Draw(), front, 8);
    ASSERT_GT(open, 0.05f);

    // Tables of two by two texels, each layer of optical depth 1, with every strand far behind the first: the light
    // crosses nine layers.
    engine::ShaderState& shared = globals();
    std::vector<float> table;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x)
            table.insert(table.end(), 3, float((x + 1) * (y + 1)));
    }
    const Owned<engine::ComputeBuffer> tables[3]{HairSimHelper::InitializeBufferWithData(table, 4),
                                                 HairSimHelper::InitializeBufferWithData(table, 4),
                                                 HairSimHelper::InitializeBufferWithData(table, 4)};
    shared.SetBuffer("_CustomEffectiveTransmittanceOpticalDepthBuffer1", tables[0]);
    shared.SetBuffer("_CustomEffectiveTransmittanceOpticalDepthBuffer2", tables[1]);
    shared.SetBuffer("_CustomEffectiveTransmittanceOpticalDepthBuffer3", tables[2]);
    shared.SetInt("_CustomEffectiveTransmittanceDepthMapSize", 2);
    shared.SetMatrix("_CustomEffectiveTransmittanceDepthMapVP", glm::scale(engine::Mat4(1), Vec3(1, 1, 0.001f)));
    shared.SetTexture("_CustomEffectiveTransmittanceDepthMap", engine::Texture2D::blackTexture());
    shared.SetFloat("_CustomEffectiveTransmittanceLayerInterval", 1e-5f);
    const test::Picture shaded = Draw();
    shaded.Save("strands-behind-hair");
    EXPECT_LT(Brightness(shaded, front, 8), 0.7f * open);
    shared.SetInt("_CustomEffectiveTransmittanceDepthMapSize", 1);
}

TEST_F(StrandRenderTest, StrandsShadowTheFloorBelowThemOnlyWithTheStrandSwitchOn) {
    manager->_ShadowDepthMat = test::MakeMaterial("HairSim/StrandShadowMap");
    manager->_ScreenShadowMat = test::MakeMaterial("HairSim/StrandScreenShadow");
    HairOverAFloorLitFromAbove();
    const auto shadowUnder = [&] {
        Frame();
        const test::Picture shadow = test::ReadPixels(globals().GetTexture("_CustomScreenShadow"));
        return Seen(shadow, Vec3(0, -0.6f, -0.5f)).r; // Under the hair, and not hidden by it.
    };
    const test::Picture picture = Draw();
    picture.Save("strands-shadow");
    EXPECT_GT(shadowUnder(), 0.2f);
    EXPECT_EQ(Seen(test::ReadPixels(globals().GetTexture("_CustomScreenShadow")), Vec3(1.5f, -0.6f, 0.8f)).r, 0)
        << "far from the hair";
    manager->m_strand_opened = false;
    EXPECT_EQ(shadowUnder(), 0);
}

/// A strand covers a small share of the pixels it is drawn in, so in the screen shadow it writes the see-through
/// surface's share alone and leaves that of the floor seen through it as the floor's own.
TEST_F(StrandRenderTest, StrandsLeaveTheScreenShadowOfWhatIsBehindThem) {
    manager->_ShadowDepthMat = test::MakeMaterial("HairSim/StrandShadowMap");
    HairOverAFloorLitFromAbove();
    const auto screenShadow = [&] {
        Frame();
        return test::ReadPixels(globals().GetTexture("_CustomScreenShadow"));
    };
    const test::Picture floorOnly = screenShadow();
    manager->_ScreenShadowMat = test::MakeMaterial("HairSim/StrandScreenShadow");
    const test::Picture withStrands = screenShadow();
    ASSERT_EQ(withStrands.pixels.size(), floorOnly.pixels.size());
    int changedRed = 0, changedGreen = 0;
    for (std::size_t i = 0; i < withStrands.pixels.size(); ++i) {
        changedRed += std::abs(withStrands.pixels[i].r - floorOnly.pixels[i].r) > 0.01f;
        changedGreen += std::abs(withStrands.pixels[i].g - floorOnly.pixels[i].g) > 0.01f;
    }
    EXPECT_EQ(changedRed, 0);
    EXPECT_GT(changedGreen, 100) << "the strands' own shadow";
}

/// A back light that casts shadow: the ball keeps it from the hair in front, but the light that the thin hair at the
/// crown lets through reaches the viewer.
TEST_F(StrandRenderTest, ThinHairGlowsAgainstABackLight) {
    manager->_ShadowDepthMat = test::MakeMaterial("HairSim/StrandShadowMap");
    manager->_ScreenShadowMat = test::MakeMaterial("HairSim/StrandScreenShadow");
    test::Show(test::MakeSphere(), Lit(Color(0.8f, 0.6f, 0.5f, 1)), Vec3(0), Vec3(0.98f));
    CastShadowFrom({0.3f, 0.8f, 3});
    AddLight<CustomLightDirectional>({0.5f, 1.5f, -2}, [](auto& light) { light.m_intensity = 0.3f; });
    Wear(Hairdo(1500, 24), Color(0.3f, 0.18f, 0.1f, 1));
    const glm::ivec2 crown = camera->WorldToScreenPoint(Vec3(0, 0.52f, 0));
    const float unlit = Brightness(Draw(), crown, 3);
    manager->_EffectiveTransmittanceDepthMat = test::MakeMaterial("HairSim/StrandTransmittanceDepth");
    manager->_EffectiveTransmittanceOpticalDepthMat = test::MakeMaterial("HairSim/StrandTransmittanceOpticalDepth");
    Add<HairSimEffectiveTransmittanceComputer>([](auto& computer) {
        computer.m_resolution = EETMR_256_256;
        computer.m_camera_target_offset = Vec3(0);
        computer.m_camera_distance = 2;
        computer.m_camera_near_clip = 0;
        computer.m_camera_far_clip = 4;
    });
    Draw(); // The tables of one frame are read in the next.
    const test::Picture picture = Draw();
    picture.Save("strands-backlit");
    EXPECT_GT(Brightness(picture, crown, 3), unlit + 0.03f) << "thin hair at the top glows";
}

/// Against a back light, hair glows most at its outline, where its shading normals lie across the view: with normals
/// that point away from the middle of the hairdo, weighing the outline more makes the crown's outline glow more; with
/// normals that all face the viewer, it changes nothing there.
TEST_F(StrandRenderTest, BackLitHairGlowsMostWhereItsNormalsLieAcrossTheView) {
    manager->_ShadowDepthMat = test::MakeMaterial("HairSim/StrandShadowMap");
    manager->_ScreenShadowMat = test::MakeMaterial("HairSim/StrandScreenShadow");
    manager->_EffectiveTransmittanceDepthMat = test::MakeMaterial("HairSim/StrandTransmittanceDepth");
    manager->_EffectiveTransmittanceOpticalDepthMat = test::MakeMaterial("HairSim/StrandTransmittanceOpticalDepth");
    CastShadowFrom({0.3f, 0.8f, 3});
    Add<HairSimEffectiveTransmittanceComputer>([](auto& computer) {
        computer.m_resolution = EETMR_256_256;
        computer.m_camera_target_offset = Vec3(0);
        computer.m_camera_distance = 2;
    });
    // The crown's outline, seen from the front and a little above.
    const glm::ivec2 crown = camera->WorldToScreenPoint(Vec3(0, 0.5f, 0));
    // The brightness there with the outline weighed 1 and 4 times, for normals given by `normalOf(position, tangent)`.
    const auto glow = [&](auto normalOf) {
        const auto asset = Hairdo(1500, 24);
        asset->m_normal_used = true;
        for (size_t v = 0; v < asset->m_positions.size(); ++v)
            asset->m_normals.push_back(normalOf(Vec3(asset->m_positions[v]), Vec3(asset->m_tangents[v])));
        Wear(asset, Color(0.3f, 0.18f, 0.1f, 1));
        std::array<float, 2> brightness{};
        for (int i = 0; i < 2; ++i) {
            asset->m_renderConfig.colorMaterial->SetFloat("_ScatterEdge", i == 0 ? 1.0f : 4.0f);
            Draw(); // The tables of one frame are read in the next.
            brightness[i] = Brightness(Draw(), crown, 6);
        }
        object->m_parts.back()->uninitializeObjectPart();
        object->m_parts.pop_back();
        return brightness;
    };
    const auto outward = glow([](Vec3 p, Vec3 t) { return glm::normalize(p - t * glm::dot(p, t)); });
    EXPECT_GT(outward[0], 0.02f) << "the outline glows";
    EXPECT_GT(outward[1], 1.5f * outward[0]) << "the more, the more the outline is weighed";
    const auto facing = glow([](Vec3, Vec3) { return Vec3(0, 0, -1); });
    EXPECT_GT(facing[0], 0.02f);
    EXPECT_NEAR(facing[1], facing[0], 0.1f * facing[0]) << "hair that faces the viewer shows no outline";
}

} // namespace
