#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"
#include "hair/HairSimTypes.h"
#include "render/CustomLightManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BlendShapeAnimator;
namespace engine {
class Material;
}

namespace HairSim {

class AvatarStrandHairData;
class HairSimCollisionAsset;
class HairSimCollisionMesh;
class HairSimData;
class HairSimObjectPart;
class HairSimRandomWind;
struct HairSimBlendShapeBuffers;
using HairSimBlendShapeSource = std::function<HairSimBlendShapeBuffers()>;

/// The part object for a part of a hair, by the hair's type and the part's kind, or none for a pair that has none.
/// Fine hair follows `blendShapes` when they have buffers at its initialisation.
std::shared_ptr<HairSimObjectPart> CreateObjectPart(HairSimType hairType, EHairSimHairType partKind,
                                                    const HairSimBlendShapeSource& blendShapes);

/// One strand hair worn by one avatar: its wind, its collision meshes and a part object for each part of its asset.
/// Once initialised it is registered with the hair manager, which updates it every frame, tells it of camera-render
/// notices and asks it to draw; it passes each request through its switches to the parts that are enabled, visible
/// and, for shadows, cast or receive them. Main thread only.
class HairSimObject final : public engine::Component {
public:
    /// False without a hair file or for one that does not read; no collision file gives no collision meshes.
    bool initializeObject(const std::optional<Bytes>& asset_file, const std::optional<Bytes>& collision_asset_file);
    /// False without a hair, or when its data cannot be set up.
    bool initializeObject(const Ref<AvatarStrandHairData>& asset, std::shared_ptr<HairSimCollisionAsset> collision);
    /// Makes the wind, the collision meshes and the parts, takes the hair's root pose and registers. False without
    /// data.
    bool initializeObject(const std::shared_ptr<HairSimData>& data);
    /// Unregisters (from a manager that still exists), lets every part and collision mesh go and the data let go of
    /// the hair. Safe to call again.
    void uninitializeObject();

    void updateObject(float dt);
    void onCameraRenderNotify(const CameraRenderNotice& notice);
    void renderMesh();
    void renderStrand(int step);
    void renderShadowMapStrand(const Handle<engine::Material>& material);
    void renderScreenShadowStrand(const Handle<engine::Material>& material);
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>& material);
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>& material);
    void renderForTest();
    void reSimulationObject();
    /// HST_Hair and false without data or hair; else the hair's type, which a damaged file may hold outside the three.
    bool getHairSimType(HairSimType& type) const;

    const std::shared_ptr<HairSimData>& data() const { return m_data; }
    const std::vector<std::shared_ptr<HairSimCollisionMesh>>& collisionMeshes() const { return m_collision_meshs; }
    const std::shared_ptr<HairSimRandomWind>& randomWind() const { return m_random_wind; }

    /// Used only when the object sets itself up from them as it starts.
    std::optional<Bytes> m_asset_file;
    std::optional<Bytes> m_collision_asset_file;
    /// The face whose shapes fine hair follows; set where the object is placed, and may be none.
    Handle<BlendShapeAnimator> m_blend_shape_animator;
    bool m_do_collision = true;
    bool m_do_update = true;
    bool m_do_render_object = true;
    bool m_do_render_shadow = true;
    bool m_do_render_effective_transmittance = true;
    bool m_do_render_for_test_collision = false;
    bool m_do_render_for_test_part = false;
    bool m_do_auto_run = false;
    /// One for each part of the hair that has a part object, in the hair's order.
    std::vector<std::shared_ptr<HairSimObjectPart>> m_parts;

private:
    void Start() override;
    void OnDestroy() override { uninitializeObject(); }

    void createWind();
    void createCollisionMeshs();
    void createObjectParts();
    void setupTransform();
    /// The parts that are enabled and pass `filter`, in order; a copy, since a part may call out.
    template <class Filter>
    std::vector<std::shared_ptr<HairSimObjectPart>> PartsWhere(Filter filter) const;
    /// A request to those parts, when the object's switch allows it.
    template <class Filter, class Request>
    void Forward(bool allowed, Filter filter, Request request) const;

    std::shared_ptr<HairSimData> m_data;
    std::vector<std::shared_ptr<HairSimCollisionMesh>> m_collision_meshs;
    std::shared_ptr<HairSimRandomWind> m_random_wind;
};

} // namespace HairSim
