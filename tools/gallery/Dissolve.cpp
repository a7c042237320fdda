#include "render/MaterialDissolve.h"
#include "tools/gallery/Gallery.h"

namespace Gallery {

/// A sphere and a cube under one object, half dissolved, in front of a third shape that stays whole.
void Dissolve(Stage& stage, bool with) {
    const Handle<Node> group = Node::Create("Dissolving");
    test::Show(test::MakeSphere(), Lit({0.8f, 0.3f, 0.25f, 1}), {-0.45f, 0.45f, 0}, Vec3(0.8f))
        ->node()
        ->SetParent(group);
    const Handle<Node> cube =
        test::Show(test::MakeCube(), Lit({0.3f, 0.5f, 0.8f, 1}), {0.5f, 0.35f, 0}, Vec3(0.7f))->node();
    cube->SetParent(group);
    cube->setLocalEulerAngles({0, 30, 0});
    test::Show(test::MakeCube(), Lit({0.8f, 0.8f, 0.75f, 1}), {0, 0.5f, 1.2f}, {2.4f, 1, 0.2f});
    const Handle<MaterialDissolve> dissolve = group->AddComponent<MaterialDissolve>();
    dissolve->dissolveEnabled = with;
    dissolve->dissolveValue = 0.45f;
    stage.LookFrom({0.4f, 1.3f, -2.6f}, {0, 0.45f, 0});
}

} // namespace Gallery
