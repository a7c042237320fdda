#pragma once

#include "render/DrivenRender.h"

#include <map>

enum EPlatformType { EPT_PC, EPT_StreamVR };

/// Runs the render steps in ascending priority once a frame and presents the result.
///
/// It takes over the camera on its node, which from then on draws nothing and only gives the steps their view. The
/// clear flags and culling mask that the steps use are those that the camera had when the driver was added.
class PlatformRenderDriver : public engine::Component, public engine::CameraHooks {
public:
    /// Finds the driver or makes one. A driver that makes its own camera has the culling mask 0.
    static Handle<PlatformRenderDriver> getInstance();
    /// None until getInstance has been called.
    static Handle<PlatformRenderDriver> instance();

    const Handle<engine::Camera>& peekMainCamera() const { return m_main_camera; }

    /// A priority that is taken is refused with a log line. Either call, made from inside a step, fails that frame.
    void registerDrivenRender(int priority, Handle<DrivenRender> step);
    void unregisterDrivenRender(int priority);

    /// The texture that is presented.
    const Handle<engine::RenderTexture>& externalFinalRT() const { return m_external_final_RT; }
    void setExternalFinalRT(Handle<engine::RenderTexture> texture) { m_external_final_RT = texture; }
    /// While paused, no step runs and nothing is presented.
    bool pauseRender() const { return _PauseRender; }
    void setPauseRender(bool pause) { _PauseRender = pause; }

    /// The view that the steps get.
    DRRenderParams MakeParams() const;
    void SetSteroMode();
    /// One frame. A step that throws raises the critical error box, and the frame is presented all the same.
    void OnPostRender() override;

    EPlatformType m_platform_type = EPT_PC;
    float m_VR_eye_converage_angle = 4.2f;
    float m_VR_pupillary_distance_time = 1;
    float m_VR_manual_FOV = 110;
    int m_targetFPS = 60;

private:
    void Awake() override { Initialize(); }
    void OnDestroy() override;
    void Initialize();
    void RunSteps();

    Handle<engine::RenderTexture> m_external_final_RT;
    Handle<engine::Camera> m_main_camera;
    engine::CameraClearFlags m_clear_flags = engine::CameraClearFlags::Nothing;
    int m_culling_mask = 0;
    std::map<int, Handle<DrivenRender>> m_driven_renders;
    unsigned m_table_changes = 0;
    bool m_had_initialized = false;
    bool _PauseRender = false;
};
