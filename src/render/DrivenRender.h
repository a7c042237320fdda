#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

enum EPlatformViewType { EPVT_GenericView, EPVT_LeftEyeView, EPVT_RightEyeView };

/// The view that the render driver hands to every step.
class DRRenderParams {
public:
    explicit DRRenderParams(Handle<engine::Camera> renderCamera) : m_render_camera(renderCamera) {}

    /// Makes a step's own camera see this view.
    void deployParamsToCamera(engine::Camera& camera) const;

    const Handle<engine::Camera>& renderCamera() const { return m_render_camera; }
    int getViewWidth() const { return m_render_camera->pixelWidth(); }
    int getViewHeight() const { return m_render_camera->pixelHeight(); }
    int getCameraCullingMask() const { return m_camera_culling_mask; }
    float getVREyeConverageAngle() const { return m_VR_eye_converage_angle; }

    void setCameraClearFlags(engine::CameraClearFlags flags) { m_camera_clear_flags = flags; }
    void setCameraCullingMask(int mask) { m_camera_culling_mask = mask; }
    void setViewLocalPosition(const Vec3& position) { m_view_local_position = position; }
    void setViewLocalRotation(const Quat& rotation) { m_view_local_rotation = rotation; }
    void setViewFOV(float degrees) { m_view_fov = degrees; }
    void setVREyeConverageAngle(float degrees) { m_VR_eye_converage_angle = degrees; }

    EPlatformViewType m_view_type = EPVT_GenericView;

private:
    Handle<engine::Camera> m_render_camera;
    engine::CameraClearFlags m_camera_clear_flags = engine::CameraClearFlags::Nothing;
    int m_camera_culling_mask = 0;
    Vec3 m_view_local_position{0};
    Quat m_view_local_rotation = engine::kNoRotation;
    float m_view_fov = 30;
    float m_VR_eye_converage_angle = 0;
};

/// A render step. It overrides the one-off pair for work that is the same for every view, or the per-view pair.
/// The updates also run while it does not draw: that is where it releases textures and publishes neutral values.
class DrivenRender : public engine::Component {
public:
    virtual bool DRRenderEnabled() const = 0;
    virtual void DROneOffUpdate(const DRRenderParams& /*params*/) {}
    virtual void DROneOffRender(const DRRenderParams& /*params*/) {}
    virtual void DRMultipleUpdate(const DRRenderParams& /*params*/) {}
    virtual void DRMultipleRender(const DRRenderParams& /*params*/) {}
};
