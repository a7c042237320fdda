#include "avatar/strand/HairSimObjectPart.h"

#include "hair/HairSimPartAsset.h"

namespace HairSim {

void HairSimObjectPart::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                             const std::shared_ptr<HairSimPartAsset>& part_asset,
                                             const std::shared_ptr<HairSimRandomWind>& /*random_wind*/) {
    if (!data)
        return;
    m_data = data;
    m_part_asset = part_asset;
    m_camera_render_notify_recognizer = std::make_unique<HairSimCameraRenderNotifyRecognizer>();
}

void HairSimObjectPart::uninitializeObjectPart() {
    m_data = nullptr;
    m_part_asset = nullptr;
    m_camera_render_notify_recognizer = nullptr;
}

void HairSimObjectPart::onCameraRenderNotify(const CameraRenderNotice& notice) {
    if (m_camera_render_notify_recognizer)
        m_camera_render_notify_recognizer->receiving(notice);
}

void HairSimObjectPart::updatePart(float /*dt*/,
                                   const std::vector<std::shared_ptr<HairSimCollisionMesh>>& /*collision_meshs*/,
                                   bool /*collision_response_SDF*/) {}

bool HairSimObjectPart::isPartEnabled() const {
    return m_part_asset && m_part_asset->m_enabled;
}

bool HairSimObjectPart::isPartCastShadow() const {
    return m_part_asset && m_part_asset->m_renderConfig.castShadow;
}

bool HairSimObjectPart::isPartReceiveShadow() const {
    return m_part_asset && m_part_asset->m_renderConfig.receiveShadow;
}

} // namespace HairSim
