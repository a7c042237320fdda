#pragma once

#include "avatar/strand/HairSimObjectPart.h"

namespace HairSim {

class HairSimSimulationSkinnedMesh;
class HairSimSimulationStrandMesh;

/// How the mesh kinds hand their moved vertices to the mesh materials: as vertex textures (strand meshes) or as
/// buffers (skinned meshes), under "g_VertexPositions", "g_VertexNormals" and "g_VertexTangents". The materials carry
/// the keyword "_KEYWORDVERTEXREPLACE_PNTT2DB" either way; their shaders read whichever is bound.
struct HairSimMeshDrawing {
    Handle<engine::Mesh> mesh;
    Handle<engine::RenderTexture> positionTexture, normalTexture, tangentTexture;
    Handle<engine::ComputeBuffer> positionBuffer, normalBuffer, tangentBuffer;
};

/// Draws a mesh part's three sub-meshes with their materials right after the scene camera, and queues them into a
/// shadow-map or screen-shadow render when the notice before it concerns their material. Mesh drawing does not
/// depend on the hair manager's strand switch.
class HairSimMeshRenderer {
public:
    /// All passes of each material into the active target (`as_shadow` false), or queued for the notified camera
    /// alone, on the hair object's layer, when the part casts or receives shadow as that render needs.
    static void RenderMesh(const HairSimObjectPart& part, const HairSimMeshDrawing& drawing, bool as_shadow,
                           const Handle<engine::Camera>& camera, int layer);
    /// Queues the part's mesh for the render that `notice` announces, while the part is visible.
    static void QueueForNotice(const HairSimObjectPart& part, const HairSimMeshDrawing& drawing,
                               const CameraRenderNotice& notice);
};

/// The kinds that show only a mesh: they queue it into shadow renders from the notices and draw it after the scene
/// camera, and draw no strands.
class HairSimObjectPartMeshOnly : public HairSimObjectPart {
public:
    /// Records the notice and, while visible, queues the mesh for the render that follows it.
    void onCameraRenderNotify(const CameraRenderNotice& notice) override;
    void renderPartMesh() override;
    void renderPartStrand(int) override {}
    void renderPartShadowMapStrand(const Handle<engine::Material>&) override {}
    void renderPartScreenShadowStrand(const Handle<engine::Material>&) override {}
    void renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>&) override {}
    void renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>&) override {}

protected:
    /// None while the part has no mesh to draw.
    virtual HairSimMeshDrawing meshDrawing() const = 0;
};

/// A mesh moved by its simulated strand skeleton (part kind StrandMesh).
class HairSimObjectPartStrandMesh : public HairSimObjectPartMeshOnly {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override;

    const std::shared_ptr<HairSimRuntimeDataStrandMesh>& runtimeData() const { return m_runtime_data_strand_mesh; }
    const std::shared_ptr<HairSimSimulationStrandMesh>& simulation() const { return m_simulation_strand_mesh; }

protected:
    HairSimMeshDrawing meshDrawing() const override;

    std::shared_ptr<HairSimRuntimeDataStrandMesh> m_runtime_data_strand_mesh;
    std::shared_ptr<HairSimSimulationStrandMesh> m_simulation_strand_mesh;
};

class HairSimObjectPartHairStrandMesh : public HairSimObjectPartStrandMesh {
public:
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
};

/// A mesh posed by the avatar's bones on the GPU (part kind SkinnedMesh).
class HairSimObjectPartSkinnedMesh : public HairSimObjectPartMeshOnly {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override {}

    const std::shared_ptr<HairSimRuntimeDataSkinnedMesh>& runtimeData() const { return m_runtime_data_skinned_mesh; }

protected:
    HairSimMeshDrawing meshDrawing() const override;

    std::shared_ptr<HairSimRuntimeDataSkinnedMesh> m_runtime_data_skinned_mesh;
    std::shared_ptr<HairSimSimulationSkinnedMesh> m_simulation_skinned_mesh;
};

class HairSimObjectPartHairSkinnedMesh : public HairSimObjectPartSkinnedMesh {
public:
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
};

/// Simulated strands and a mesh moved by its own strand skeleton, which pulls the strands towards its bones (part
/// kind StrandWithMesh).
class HairSimObjectPartHairSWM : public HairSimObjectPartStrand {
public:
    void initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                              const std::shared_ptr<HairSimPartAsset>& part_asset,
                              const std::shared_ptr<HairSimRandomWind>& random_wind) override;
    void uninitializeObjectPart() override;
    void reSimulationObject() override;
    void onCameraRenderNotify(const CameraRenderNotice& notice) override;
    void updatePart(float dt, const HairSimCollisionMeshes& collision_meshs, bool collision_response_SDF) override;
    void renderPartMesh() override;
    void renderPartStrand(int step) override { RenderColor(step); }

    const std::shared_ptr<HairSimRuntimeDataStrandMesh>& meshRuntimeData() const { return m_runtime_data_strand_mesh; }
    /// False for a part whose mesh, mesh skinning or strand skeleton is missing: its strands are not drawn either.
    bool hasMesh() const;

protected:
    /// None without the mesh.
    HairSimStrandDrawBuffers drawBuffers() const override;

    std::shared_ptr<HairSimRuntimeDataStrandMesh> m_runtime_data_strand_mesh;
    std::shared_ptr<HairSimSimulationStrandMesh> m_simulation_strand_mesh;
};

} // namespace HairSim
