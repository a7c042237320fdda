#include "engine/graphics/Shader.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenAOGenerator.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

// Where shapes meet each other, the wall and the floor, less of the surroundings reaches them.
void ScreenSpaceOcclusion(Stage& stage, bool with) {
    test::Show(test::MakeQuad(), Lit({0.85f, 0.85f, 0.82f, 1}), {0, 0.7f, 0.45f}, Vec3(3, 1.4f, 1));
    const Handle<Node> ground =
        test::Show(test::MakeQuad(), Lit({0.6f, 0.6f, 0.6f, 1}), {0, 0.002f, 0}, Vec3(3, 1.4f, 1))->node();
    ground->setLocalEulerAngles({90, 0, 0});
    test::Show(test::MakeCube(), Lit({0.8f, 0.55f, 0.3f, 1}), {-0.45f, 0.25f, 0.2f}, Vec3(0.5f));
    test::Show(test::MakeSphere(), Lit({0.35f, 0.55f, 0.85f, 1}), {0.4f, 0.3f, 0.1f}, Vec3(0.6f));
    stage.LookFrom({0.1f, 1.2f, -1.8f}, {0, 0.35f, 0.2f});
    // Occlusion only takes from the light of the surroundings, which the stage has none of: an even grey sky.
    engine::Shader::globals().SetVector("_DiffuseLightSphere0", Vec4(Vec3(1.6f), 0));
    stage.AddToLightRoot<CustomLightGPassGenerator>();
    if (with)
        stage.AddToLightRoot<CustomLightScreenAOGenerator>([](auto& occlusion) {
            occlusion.m_SSAO_do = true;
            occlusion.m_SSAO_radius = 0.3f;
        });
}

} // namespace Gallery
