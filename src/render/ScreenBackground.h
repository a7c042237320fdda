#pragma once

#include "engine/graphics/RenderTexture.h"
#include "states/tweens/MaterialVector4Tween.h"

#include <memory>

namespace engine {
class Camera;
class CommandBuffer;
class Renderer;
} // namespace engine

/// A picture that covers the screen behind the scene, drawn with its own copy of a material.
class ScreenBackground : public engine::Component {
public:
    /// Fades the colour of the background on its node: `MaterialVector4Tween::Add<TweenColor>(node, seconds, color)`.
    class TweenColor : public MaterialVector4Tween {
    public:
        void Reset() override;
    };

    /// Shifts every background sideways for one eye of a stereo view.
    static void SetVREye(bool isLeftOrRight);
    /// Draws the material of the background named "SceneBackground" into the active target.
    static void ManuallyRenderPreviewBackground();

    /// While it lives, `camera`'s renders into `target` copy in the picture that the background named "SceneBackground"
    /// drew last, before the opaque objects, instead of drawing it: the same pixels, drawn anew only when its texture
    /// (not the texture's pixels), colour or offset or the target's shape change. The background draws itself as before
    /// when it is off or hidden from the camera, lies in front of the scene, has another shader than the plain one, or
    /// the camera draws into part of the target.
    class Copied {
    public:
        Copied(engine::Camera& camera, const Handle<engine::RenderTexture>& target);
        Copied(const Copied&) = delete;
        Copied& operator=(const Copied&) = delete;
        ~Copied();

    private:
        engine::Camera& m_camera;
        Handle<ScreenBackground> m_background;
    };

    /// Takes over `material` and `renderQueue`; call it after changing them.
    void UpdateData();
    /// Turns white and covers the scene.
    void SetShelterScene();
    Handle<engine::Material> runtimeMaterial() const { return _RuntimeMaterial; }

    /// None for a plain one of "Util/SimpleScreenQuad", which has a "_MainTex" and a "_Color".
    Handle<engine::Material> material;
    int renderQueue = 1000;

private:
    void Awake() override;
    void OnDestroy() override;

    /// What the copy shows: the texture, colour and offset of the runtime material, and the target's shape.
    struct CopyKey {
        std::uint64_t texture = 0;
        Color color;
        Vec4 offset;
        engine::RenderTextureDesc target;
        bool operator==(const CopyKey&) const = default;
    };
    /// Draws the copy anew if what it shows has changed, and has `camera` copy it in. False when it cannot stand in.
    bool BeginCopy(engine::Camera& camera, const Handle<engine::RenderTexture>& target);
    void EndCopy(engine::Camera& camera);

    Handle<engine::Material> _LastMaterial;
    Owned<engine::Material> _RuntimeMaterial;
    Handle<engine::Renderer> _MeshRenderer;
    Owned<engine::RenderTexture> _Copy;
    CopyKey _CopyKey;
    std::shared_ptr<engine::CommandBuffer> _CopyCommands;
};
