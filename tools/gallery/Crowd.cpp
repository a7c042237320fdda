/*
 * Sets up a gallery scene of a ball with an optional audience behind it. Crowd places the ball and
 * the camera, then fills a SceneAudiencesDrawer on an inactive node and activates it last.
 * GroupTexture loads each group's picture from the package and throws when it is missing, which
 * ends the setup before the node is active.
 */
#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "render/SceneAudiencesDrawer.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

namespace {

Handle<engine::Texture2D> GroupTexture(int group) {
    const std::string name = fmt::format("FX/AudienceGroup_{}.png", group);
    const std::optional<Bytes> png = engine::Resources::LoadBytes(name);
    if (!png)
        throw std::runtime_error(fmt::format("The package has no {}.", name));
    return engine::Create<engine::Texture2D>(engine::DecodePng(*png), true);
}

} // namespace

/// Two groups of the sample's figures in the half-circle of seats behind a ball, seen from the front.
void Crowd(Stage& stage, bool with) {
    test::Show(test::MakeSphere(), Lit({0.8f, 0.75f, 0.6f, 1}), {0, 0.5f, 0}, Vec3(1));
    stage.camera()->setFieldOfView(42);
    stage.LookFrom({0, 1.4f, 4}, {0, 0.6f, -20});
    // The ball and the camera are already set, so the views with and without the crowd share the
    // same framing.
    if (!with)
        return;
    const Handle<Node> node = Node::Create("Audience");
    node->SetActive(false);
    const Handle<SceneAudiencesDrawer> crowd = node->AddComponent<SceneAudiencesDrawer>();
    crowd->m_mesh = SceneAudiencesDrawer::MakeFigureCard();
    crowd->m_material = test::MakeMaterial("Corvanta/AudienceFigure");
    // The group number also picks the texture: group 0 has 12 figures with FX/AudienceGroup_0.png,
    // group 1 has 9 with FX/AudienceGroup_1.png.
    for (const auto& [group, count] : {std::pair{0, 12}, {1, 9}})
        crowd->m_audience_group_configs.push_back({.m_audience_count = count,
                                                   .m_texture = GroupTexture(group),
                                                   .m_min_swing_amplitude = 2,
                                                   .m_max_swing_amplitude = 6,
                                                   .m_min_swing_period = 2,
                                                   .m_max_swing_period = 4});
    node->SetActive(true);
}

} // namespace Gallery
