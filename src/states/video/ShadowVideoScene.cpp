/*
 * Plays a video into the main texture of the floor's material and switches the floor between that
 * and its own shade. Show puts the clip, the player and the components that steer it on one node.
 * SetShown looks up the node and the floor at each call, so no handles are kept between calls.
 */
#include "states/video/ShadowVideoScene.h"

#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/scene/Node.h"
#include "engine/video/VideoPlayer.h"
#include "render/StudioFloor.h"
#include "states/video/VNVideoController.h"
#include "states/video/VNVideoPlayer.h"

namespace ShadowVideoScene {

namespace {

// VNVideoControllerExample looks for the same name with a literal of its own, so the two must
// change together.
constexpr const char* kNode = "Scene";

/// Keeps the clip for as long as the node lives.
class ShadowVideoClip final : public engine::Component {
public:
    Owned<engine::VideoClip> clip;
};

} // namespace

Handle<Node> Show(const std::string& video) {
    // Whatever node bears the name counts, and `video` is then ignored: a call with another video
    // keeps the first.
    if (const Handle<Node> existing = Node::FindInScene(kNode))
        return existing;
    const Handle<Node> scene = Node::Create(kNode);
    const auto player = scene->AddComponent<engine::VideoPlayer>();
    const auto kept = scene->AddComponent<ShadowVideoClip>();
    kept->clip = engine::Create<engine::VideoClip>(video);
    player->setClip(kept->clip);
    // The player gets a target only when the floor has a material.
    if (const Handle<StudioFloor> floor = Node::FindComponentInScene<StudioFloor>(); floor && floor->floorMaterial()) {
        player->setTargetMaterial(floor->floorMaterial(), "_MainTex");
        SetShown(true);
    }
    // Has to be on the node by the example's first successful Update, which looks for it just
    // once. It takes over the engine player added above instead of creating a second one.
    scene->AddComponent<VNVideoPlayer>();
    scene->AddComponent<VNVideoControllerExample>();
    return scene;
}

void SetShown(bool shown) {
    const Handle<Node> scene = Node::FindInScene(kNode);
    const Handle<StudioFloor> floor = Node::FindComponentInScene<StudioFloor>();
    if (!floor || !floor->floorMaterial())
        return;
    // Hiding changes only this flag; the texture stays on the material.
    floor->shadeGiven = shown;
    if (shown) {
        // No shadow until the first frame, nor when the video cannot be read.
        const Handle<engine::VideoPlayer> player = scene ? scene->GetComponent<engine::VideoPlayer>() : nullptr;
        const Handle<engine::Texture> frame = player ? player->texture() : nullptr;
        floor->floorMaterial()->SetTexture("_MainTex",
                                           frame ? frame : Handle<engine::Texture>(engine::Texture2D::whiteTexture()));
    }
}

} // namespace ShadowVideoScene
