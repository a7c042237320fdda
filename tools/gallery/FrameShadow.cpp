/*
 * Reads a JSON description of baked shadow frames, fills a FrameShadowController with its sizes,
 * counts and atlas bytes, and has it pick one frame on a quad that lies just above the stage's
 * floor.
 */
#include "core/Json.h"
#include "engine/platform/Resources.h"
#include "render/FrameShadowController.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

/// One frame of the sample's baked shadow, on the floor.
void FrameShadow(Stage& stage, bool with) {
    const std::optional<std::string> text = engine::Resources::LoadText("FX/FrameShadow");
    if (!text)
        throw std::runtime_error("The package has no frame-shadow atlases.");
    const Json set = Json::parse(*text);
    const Handle<engine::MeshRenderer> patch =
        test::Show(test::MakeQuad(), test::MakeMaterial("Corvanta/FrameShadow"), {0, 0.002f, 0}, Vec3(1.6f));
    patch->node()->setLocalEulerAngles({90, 0, 0});
    const Handle<FrameShadowController> shadow = patch->node()->AddComponent<FrameShadowController>();
    shadow->m_texture_width = set.at("width");
    shadow->m_texture_height = set.at("height");
    // One number serves for both directions, so the grid is as many cells wide as it is high.
    shadow->m_layoutHCount = shadow->m_layoutVCount = set.at("cells");
    shadow->m_frame_count = set.at("frames");
    for (const Json& name : set.at("textures"))
        shadow->m_frame_shadow_texture_binarys.push_back(engine::Resources::LoadBytes(name.get<std::string>()).value());
    // Comes after the sizes, counts and atlases are filled in, and before a frame index is chosen.
    shadow->initControler();
    // In the second atlas.
    shadow->setCurFrameIndex(with ? 70 : -1);
    stage.LookFrom({0, 1.6f, -2.2f}, {0, 0.1f, 0});
}

} // namespace Gallery
