#pragma once

#include "states/tweens/MaterialVector4Tween.h"

namespace engine {
class Renderer;
}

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

    Handle<engine::Material> _LastMaterial;
    Owned<engine::Material> _RuntimeMaterial;
    Handle<engine::Renderer> _MeshRenderer;
};
