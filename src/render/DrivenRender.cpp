/*
 * Copies the view's camera onto a step's own camera, then lays the per-view settings over the
 * copy, which would otherwise overwrite them.
 */
#include "render/DrivenRender.h"

#include "engine/scene/Node.h"

void DRRenderParams::deployParamsToCamera(engine::Camera& camera) const {
    camera.CopyFrom(*m_render_camera);
    camera.setClearFlags(m_camera_clear_flags);
    camera.setCullingMask(m_camera_culling_mask);
    camera.node()->setLocalPosition(m_view_local_position);
    camera.node()->setLocalRotation(m_view_local_rotation);
    camera.setFieldOfView(m_view_fov);
    // Drops a custom projection that came with the copy, so that the field of view set above takes
    // effect.
    camera.ResetProjectionMatrix();
}
