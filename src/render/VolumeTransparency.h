#pragma once

#include "core/SettingFields.h"
#include "core/Types.h"
#include "engine/scene/Component.h"
#include "render/RenderLayers.h"

namespace engine {
class Camera;
class Material;
class RenderTexture;
} // namespace engine

/// Splits the main scene's render: the volume shapes of layer 13 alone, kept aside, then everything else, with the
/// shapes laid over it after the opaque objects. A volume shape writes its colour premultiplied and what it lets
/// through in alpha; the camera's clear colour is taken out of that again before the shapes are laid over the scene.
class VolumeTransparentController : public engine::Component {
public:
    static constexpr int kVolumeLayer = RenderLayers::kVolume;
    static const SettingFields<VolumeTransparentController>& settingFields();

    bool isAvalid() const;
    /// Renders the camera's frame. `camera_final_rendered` is false during the render of the shapes alone and true
    /// for the last render, so that the camera's image effects work on the finished frame alone.
    void volumeTransparentRenderFlow(const Handle<engine::Camera>& render_camera, bool& camera_final_rendered);
    void createAndRecreateResources(const engine::RenderTexture& camera_target_texture);
    void releaseResources();

    bool m_do = true;
    Owned<engine::Material> m_material;
    Owned<engine::RenderTexture> m_backup_render_texture;

private:
    void OnDestroy() override { releaseResources(); }
};

/// A see-through shape on a mesh of layer 13, drawn with its own copy of its renderer's material.
class VolumeTransparentObject : public engine::Component {
public:
    Owned<engine::Material> m_material;

    float m_radius = 0.5f;
    float m_alpha_curve_param0 = 0;
    float m_alpha_curve_param1 = 0;
    float m_alpha_curve_param2 = 1;
    float m_alpha_exponent = 1;

protected:
    virtual void initObject() = 0;
    virtual void lateUpdateObject() = 0;
    /// The shape's own values.
    void SetShape();

private:
    void Awake() override;
    void LateUpdate() override;
};

class VolumeTransparentObjectSphere : public VolumeTransparentObject {
    void initObject() override;
    void lateUpdateObject() override { SetShape(); }
};

class VolumeTransparentObjectCube : public VolumeTransparentObject {
    void initObject() override;
    void lateUpdateObject() override { SetShape(); }
};
