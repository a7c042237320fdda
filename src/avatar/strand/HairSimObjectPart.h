#pragma once

#include "core/Types.h"
#include "render/CustomLightManager.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
}

namespace HairSim {

class HairSimCollisionMesh;
class HairSimData;
class HairSimPartAsset;
class HairSimRandomWind;

/// The last camera-render notice that a part was told of, by which it knows whether its strands belong into the
/// render that follows.
class HairSimCameraRenderNotifyRecognizer {
public:
    void receiving(const CameraRenderNotice& notice) { m_notice = notice; }
    /// Before a shadow-map render that is the last of its series.
    bool inRenderShadowMapStrand() const { return m_notice.type == ECRNTBeforeRenderShadowMap && m_notice.bparam0; }
    /// Before the last screen-shadow render.
    bool inRenderScreenShadowStrand() const {
        return m_notice.type == ECRNTBeforeRenderScreenShadow && m_notice.bparam0;
    }
    const CameraRenderNotice& notice() const { return m_notice; }

private:
    CameraRenderNotice m_notice;
};

/// One part of a strand hair, as its hair object drives it: initialised once, updated every frame while enabled,
/// told of every camera-render notice, and asked to draw in the hair manager's passes. The kinds of strand and of
/// mesh derive from it. Main thread only.
class HairSimObjectPart {
public:
    HairSimObjectPart() = default;
    virtual ~HairSimObjectPart() = default;
    HairSimObjectPart(const HairSimObjectPart&) = delete;
    HairSimObjectPart& operator=(const HairSimObjectPart&) = delete;

    /// Nothing without data; otherwise keeps the data and the asset, with a new notice record.
    virtual void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                      const std::shared_ptr<HairSimPartAsset>& part_asset,
                                      const std::shared_ptr<HairSimRandomWind>& random_wind);
    /// Lets go of everything the part holds.
    virtual void uninitializeObjectPart();
    virtual void onCameraRenderNotify(const CameraRenderNotice& notice);
    virtual void updatePart(float dt, const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collision_meshs,
                            bool collision_response_SDF);
    virtual void reSimulationObject() = 0;
    virtual void renderPartMesh() = 0;
    virtual void renderPartStrand(int step) = 0;
    virtual void renderPartShadowMapStrand(const Handle<engine::Material>& mat) = 0;
    virtual void renderPartScreenShadowStrand(const Handle<engine::Material>& mat) = 0;
    virtual void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>& mat) = 0;
    virtual void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>& mat) = 0;
    virtual void renderForTest() {}

    /// The asset is present and enabled.
    bool isPartEnabled() const;
    bool isPartVisible() const { return _FadeAlpha > 0.00001f; }
    bool isPartCastShadow() const;
    bool isPartReceiveShadow() const;
    bool isPartComputingEffectiveTransmittance() const { return isPartReceiveShadow(); }

    const std::shared_ptr<HairSimPartAsset>& partAsset() const { return m_part_asset; }
    const HairSimCameraRenderNotifyRecognizer* notifyRecognizer() const {
        return m_camera_render_notify_recognizer.get();
    }

protected:
    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
    std::unique_ptr<HairSimCameraRenderNotifyRecognizer> m_camera_render_notify_recognizer;
    /// Distance fade: 1 near, 0 once the part is too far to be seen.
    float _FadeAlpha = 1;
};

} // namespace HairSim
