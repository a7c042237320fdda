#pragma once

#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "core/Types.h"
#include "render/CustomLightManager.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Material;
} // namespace engine

namespace HairSim {

class HairSimCollisionMesh;
class HairSimData;
class HairSimPartAsset;
class HairSimRandomWind;
class HairSimRuntimeDataStrand;
class HairSimRuntimeDataStrandStatic;
class HairSimSimulationSkinnedStrand;
class HairSimSimulationStrand;
class HairSimSimulationStrandStatic;

using HairSimCollisionMeshes = std::vector<std::shared_ptr<HairSimCollisionMesh>>;

/// The number of strand copies drawn for a level-of-detail weight, and the share of each copy's strands that shows.
struct HairSimInstanceLOD {
    static constexpr int kMaxRatios = 16;
    int count = 1;
    std::array<float, kMaxRatios> ratios{};
};
/// 1 near (`lodValue` 1) gives all `instanceCount` copies, 0 far gives one; in between the last copy fades in.
HairSimInstanceLOD CalculateInstanceLOD(float lodValue, int instanceCount);
/// The hair manager's smoothed step, which the strand simulations take; 0 without a manager.
float ManagerPhysicalTimeStep();
/// 1 at `nearDistance`, falling to 0 over `width` beyond it.
float CalculateDistanceFade(float depth, float nearDistance, float width);

/// The last camera-render notice that a part was told of, and what it means for the part's drawing.
class HairSimCameraRenderNotifyRecognizer {
public:
    void receiving(const CameraRenderNotice& notice) { m_notice = notice; }
    const CameraRenderNotice& notice() const { return m_notice; }

    /// Before the render of a shadow map (its clip pass) or of the screen shadow that strands take part in.
    bool inRenderShadowMapStrand() const;
    bool inRenderScreenShadowStrand() const;
    /// Before a shadow-map or screen-shadow render that draws the materials whose tag the notice names with the
    /// notice's value; `material`'s shader must carry that value.
    bool inRenderShadowMapMesh(const Handle<engine::Material>& material) const;
    bool inRenderScreenShadowMesh(const Handle<engine::Material>& material) const;

private:
    bool TagMatches(const Handle<engine::Material>& material) const;

    CameraRenderNotice m_notice;
};

/// One part of a shown strand hair: its distance fade, its level of detail and the last camera-render notice. Each
/// kind pairs runtime data, which own the part's GPU buffers, with a simulation that moves them, and draws from those
/// buffers (docs/strand-hair.md). The hair object initialises a part right after making it, updates it and asks it to
/// draw while its asset is enabled, and uninitialises it before dropping it. Main thread only.
class HairSimObjectPart {
public:
    HairSimObjectPart() = default;
    virtual ~HairSimObjectPart() = default;
    HairSimObjectPart(const HairSimObjectPart&) = delete;
    HairSimObjectPart& operator=(const HairSimObjectPart&) = delete;

    /// Nothing without data.
    virtual void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                      const std::shared_ptr<HairSimPartAsset>& part_asset,
                                      const std::shared_ptr<HairSimRandomWind>& random_wind);
    virtual void uninitializeObjectPart();
    virtual void onCameraRenderNotify(const CameraRenderNotice& notice);
    /// Fade and level of detail; the kinds then update and simulate while visible.
    virtual void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF);

    virtual void reSimulationObject() = 0;
    /// The meshes, after the scene camera.
    virtual void renderPartMesh() = 0;
    /// The strands into the manager's first (step 0) or second (step 1) strand layer.
    virtual void renderPartStrand(int step) = 0;
    virtual void renderPartShadowMapStrand(const Handle<engine::Material>& material) = 0;
    virtual void renderPartScreenShadowStrand(const Handle<engine::Material>& material) = 0;
    virtual void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>& material) = 0;
    virtual void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>& material) = 0;
    virtual void renderForTest() {}

    bool isPartEnabled() const;
    bool isPartVisible() const { return _FadeAlpha > 0.00001f; }
    bool isPartCastShadow() const;
    bool isPartReceiveShadow() const;
    bool isPartComputingEffectiveTransmittance() const { return isPartReceiveShadow(); }

    const std::shared_ptr<HairSimPartAsset>& partAsset() const { return m_part_asset; }
    const HairSimCameraRenderNotifyRecognizer* notifyRecognizer() const {
        return m_camera_render_notify_recognizer.get();
    }
    float fadeAlpha() const { return _FadeAlpha; }
    /// The layer of the hair object's node, into which its meshes are queued; 0 without one.
    int objectLayer() const;
    float lodValue() const { return _LODValue; }
    int lodInstanceCount() const { return _LODInstanceCount; }
    const std::array<float, HairSimInstanceLOD::kMaxRatios>& lodInstanceVisibleRatios() const {
        return _LODInstanceVisibleRatios;
    }

protected:
    /// The fade and level of detail from the hair object's depth in the main scene camera; both stay 1 without that
    /// camera.
    void calculateValues();

    std::shared_ptr<HairSimData> m_data;
    std::shared_ptr<HairSimPartAsset> m_part_asset;
    std::unique_ptr<HairSimCameraRenderNotifyRecognizer> m_camera_render_notify_recognizer;
    float _FadeAlpha = 1;
    float _LODValue = 1;
    int _LODInstanceCount = 1;
    std::array<float, HairSimInstanceLOD::kMaxRatios> _LODInstanceVisibleRatios{};
};

/// Makes a part's runtime data and its simulation, and initialises both; `args` go to the runtime data after the
/// data and asset.
template <class Runtime, class Simulation, class... Args>
void MakeRuntimeAndSimulation(std::shared_ptr<Runtime>& runtime, std::shared_ptr<Simulation>& simulation,
                              const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset, const Args&... args) {
    runtime = std::make_shared<Runtime>();
    runtime->Initialize(data, part_asset, args...);
    simulation = std::make_shared<Simulation>();
    simulation->Initialize(data, part_asset, runtime);
}
/// Clears both and lets them go.
template <class Runtime, class Simulation>
void ClearRuntimeAndSimulation(std::shared_ptr<Runtime>& runtime, std::shared_ptr<Simulation>& simulation) {
    if (runtime)
        runtime->Clear();
    if (simulation)
        simulation->Clear();
    runtime.reset();
    simulation.reset();
}

/// The buffers that a strand draw reads, under the names that the strand shaders give them.
struct HairSimStrandDrawBuffers {
    Handle<engine::ComputeBuffer> positions;
    Handle<engine::ComputeBuffer> tangents;
    bool normalsUsed = false;
    Handle<engine::ComputeBuffer> normals;
    Handle<engine::ComputeBuffer> growthRotations;
    Handle<engine::ComputeBuffer> growthPlanes;
    Handle<engine::ComputeBuffer> triangleIndices;
    Handle<engine::ComputeBuffer> thicknessCurve;
    Handle<engine::ComputeBuffer> thicknessCoeffs;
};

/// What the strand-drawing kinds share: their materials' values, and the three draws of Part kinds that show strands.
class HairSimObjectPartStrandDrawing : public HairSimObjectPart {
public:
    void renderPartShadowMapStrand(const Handle<engine::Material>& material) override;
    void renderPartScreenShadowStrand(const Handle<engine::Material>& material) override;
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>& material) override;
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>& material) override;

    /// The part's settings and buffers, then the hair manager's stage textures and view size.
    void SetMaterialParams(engine::Material& material) const;
    void SetShadowMaterialParams(engine::Material& shadow_material, bool is_screen_shadow,
                                 const Handle<engine::Material>& color_material) const;
    void SetEffectiveTransmittanceMaterialParams(engine::Material& material,
                                                 const Handle<engine::Material>& color_material) const;

protected:
    /// None while the part has no buffers.
    virtual HairSimStrandDrawBuffers drawBuffers() const = 0;
    /// Fine hair always has normals and names them as such.
    virtual bool normalsAlwaysSet() const { return false; }

    void RenderColor(int pass) const;
    void RenderShadow(const Handle<engine::Material>& material, bool is_screen_shadow) const;
    void RenderEffectiveTransmittanceMap(const Handle<engine::Material>& material) const;

private:
    int TriangleVertexCount() const;
};

/// Strands that the GPU simulates: hair strands, fur, and the strands of a part with a mesh.
class HairSimObjectPartStrand : public HairSimObjectPartStrandDrawing {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override;

    const std::shared_ptr<HairSimRuntimeDataStrand>& runtimeData() const { return m_runtime_data_strand; }
    const std::shared_ptr<HairSimSimulationStrand>& simulation() const { return m_simulation_strand; }

protected:
    HairSimStrandDrawBuffers drawBuffers() const override;

    std::shared_ptr<HairSimRuntimeDataStrand> m_runtime_data_strand;
    std::shared_ptr<HairSimSimulationStrand> m_simulation_strand;
};

class HairSimObjectPartHairStrand : public HairSimObjectPartStrand {
public:
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
    void renderPartMesh() override {}
    void renderPartStrand(int step) override { RenderColor(step); }
};

/// Simulated like hair strands, and drawn only into shadows.
class HairSimObjectPartFur : public HairSimObjectPartHairStrand {
public:
    void renderPartStrand(int) override {}
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>&) override {}
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>&) override {}
};

/// Strands skinned rigidly to the bones.
class HairSimObjectPartStrandStatic : public HairSimObjectPartStrandDrawing {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override {}

    const std::shared_ptr<HairSimRuntimeDataStrandStatic>& runtimeData() const { return m_runtime_data_strand_static; }

protected:
    HairSimStrandDrawBuffers drawBuffers() const override;

    std::shared_ptr<HairSimRuntimeDataStrandStatic> m_runtime_data_strand_static;
    std::shared_ptr<HairSimSimulationStrandStatic> m_simulation_strand_static;
};

class HairSimObjectPartHairStrandStatic : public HairSimObjectPartStrandStatic {
public:
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
    void renderPartMesh() override {}
    void renderPartStrand(int step) override { RenderColor(step); }
};

/// Fine hair standing on the triangles of a skinned mesh, or of the mesh that a blend-shape animator shapes. It is
/// drawn in one pass whatever the step, and into screen shadows only.
class HairSimObjectPartFine : public HairSimObjectPartStrandDrawing {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override;
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
    void renderPartMesh() override {}
    void renderPartStrand(int) override { RenderColor(0); }
    void renderPartShadowMapStrand(const Handle<engine::Material>&) override {}
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>&) override {}
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>&) override {}

    const std::shared_ptr<HairSimRuntimeDataSkinnedStrand>& runtimeData() const {
        return m_runtime_data_skinned_strand;
    }

    /// The animator whose shaped mesh the strands follow; set by the hair object before initialisation, and read
    /// only then (the runtime data keep it and fetch its buffers every frame).
    HairSimBlendShapeSource m_blend_shapes;

protected:
    HairSimStrandDrawBuffers drawBuffers() const override;
    bool normalsAlwaysSet() const override { return true; }

    std::shared_ptr<HairSimRuntimeDataSkinnedStrand> m_runtime_data_skinned_strand;
    std::shared_ptr<HairSimSimulationSkinnedStrand> m_simulation_skinned_strand;
};

} // namespace HairSim
