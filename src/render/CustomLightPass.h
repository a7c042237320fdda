#pragma once

#include "render/CustomLightGenerator.h"
#include "render/CustomLightManager.h"
#include "render/DrivenRender.h"

/// A generator that is a render step. It draws by hand with the camera on its node, which it keeps disabled.
class CustomLightPass : public DrivenRender, public CustomLightGenerator {
public:
    /// The pass camera; none when the node has no camera.
    const Handle<engine::Camera>& peekCamera() const { return m_camera; }
    /// Takes the node's camera and, when there is one, makes the pass's materials.
    void initGenerator();
    void updateGenerator(const LightingFrame& frame) override;

protected:
    /// When the pass is one of the render driver's steps.
    enum class Registration { FromStart, WhileEnabled };

    CustomLightPass(GeneratorKind kind, Registration registration, const char* startLog = nullptr)
        : CustomLightGenerator(kind), m_registration(registration), m_start_log(startLog) {}

    /// 1, 2 or 4 for a ratio of the full, half or quarter view; any other ratio logs `badRatio` and gives 1.
    static int RatioDivisor(int ratio, const char* badRatio);

    virtual int renderPriority() const = 0;
    virtual void CreateMaterials() {}

    /// The pass camera with the view copied in, set to clear to a colour. Throws when there is none.
    engine::Camera& ViewCamera(const DRRenderParams& params, const Color& background) const;

    /// The two notices around a render, and the tag by which its objects are chosen.
    struct Notices {
        ECameraRenderNotifyType before;
        ECameraRenderNotifyType after;
        const char* tag;
    };
    /// Renders once with each material's shader as the replacement. Only the first render clears.
    void RenderSeries(const Notices& notices, std::span<const Owned<engine::Material>> materials) const;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void JoinDriver();

    Registration m_registration;
    const char* m_start_log;
    Handle<engine::Camera> m_camera;
    std::optional<int> m_registered_priority;
};
