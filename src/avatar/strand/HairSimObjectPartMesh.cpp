#include "avatar/strand/HairSimObjectPartMesh.h"

#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "avatar/strand/HairSimSkinnedSimulations.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "hair/HairSimPartAsset.h"

namespace HairSim {

namespace {

int ObjectLayer(const std::shared_ptr<HairSimData>& data) {
    const Handle<Node> node = data ? data->objectNode() : Handle<Node>{};
    return node ? node->layer() : 0;
}

HairSimMeshDrawing StrandMeshDrawing(const std::shared_ptr<HairSimRuntimeDataStrandMesh>& runtime) {
    if (!runtime || !runtime->isUsable())
        return {};
    HairSimMeshDrawing drawing;
    drawing.mesh = runtime->m_renderred_mesh;
    drawing.positionTexture = runtime->g_MeshVertexPositions;
    drawing.normalTexture = runtime->g_MeshVertexNormals;
    drawing.tangentTexture = runtime->g_MeshVertexTangents;
    return drawing;
}

HairSimMeshDrawing SkinnedMeshDrawing(const std::shared_ptr<HairSimRuntimeDataSkinnedMesh>& runtime) {
    if (!runtime || !runtime->isUsable())
        return {};
    HairSimMeshDrawing drawing;
    drawing.mesh = runtime->m_renderred_mesh;
    drawing.positionBuffer = runtime->g_MeshVertexPositions;
    drawing.normalBuffer = runtime->g_MeshVertexNormals;
    drawing.tangentBuffer = runtime->g_MeshVertexTangents;
    return drawing;
}

void RenderSubMesh(const HairSimObjectPart& part, const HairSimMeshDrawing& drawing, bool as_shadow,
                   const Handle<engine::Camera>& camera, int layer, const Handle<engine::Material>& material,
                   int subMesh) {
    if (!drawing.mesh || subMesh >= drawing.mesh->subMeshCount() || !material)
        return;
    // A material names one kind: the buffers of a skinned mesh, or the textures of a strand mesh. The other kind is
    // set to none, so that a material that served both never reads stale data.
    material->SetTexture("g_VertexPositions", drawing.positionTexture);
    material->SetTexture("g_VertexNormals", drawing.normalTexture);
    material->SetTexture("g_VertexTangents", drawing.tangentTexture);
    material->SetBuffer("g_VertexPositions", drawing.positionBuffer);
    material->SetBuffer("g_VertexNormals", drawing.normalBuffer);
    material->SetBuffer("g_VertexTangents", drawing.tangentBuffer);

    if (!as_shadow) {
        for (int pass = 0; pass < material->passCount(); ++pass)
            engine::Graphics::DrawMeshNow(drawing.mesh, Mat4(1), material, pass, subMesh);
        return;
    }
    const HairSimCameraRenderNotifyRecognizer* recognizer = part.notifyRecognizer();
    if (!recognizer)
        return;
    bool queue = false;
    if (recognizer->inRenderShadowMapMesh(material))
        queue = part.isPartCastShadow();
    else if (recognizer->inRenderScreenShadowMesh(material))
        queue = part.isPartReceiveShadow();
    if (!queue)
        return;
    engine::Graphics::QueuedDraw draw;
    draw.mesh = drawing.mesh;
    draw.material = material;
    draw.subMesh = subMesh;
    draw.layer = layer;
    draw.camera = camera;
    engine::Graphics::DrawMesh(std::move(draw), Mat4(1));
}

} // namespace

void HairSimMeshRenderer::RenderMesh(const HairSimObjectPart& part, const HairSimMeshDrawing& drawing, bool as_shadow,
                                     const Handle<engine::Camera>& camera, int layer) {
    if (!part.partAsset())
        return;
    const HairSimAssetRenderConfig& config = part.partAsset()->m_renderConfig;
    RenderSubMesh(part, drawing, as_shadow, camera, layer, config.meshColorMaterial0, 0);
    RenderSubMesh(part, drawing, as_shadow, camera, layer, config.meshColorMaterial1, 1);
    RenderSubMesh(part, drawing, as_shadow, camera, layer, config.meshColorMaterial2, 2);
}

// Strand mesh

void HairSimObjectPartStrandMesh::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                       const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                       const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    m_runtime_data_strand_mesh = std::make_shared<HairSimRuntimeDataStrandMesh>();
    m_runtime_data_strand_mesh->Initialize(data, part_asset, random_wind);
    m_simulation_strand_mesh = std::make_shared<HairSimSimulationStrandMesh>();
    m_simulation_strand_mesh->Initialize(data, part_asset, m_runtime_data_strand_mesh);
}

void HairSimObjectPartStrandMesh::uninitializeObjectPart() {
    if (m_runtime_data_strand_mesh)
        m_runtime_data_strand_mesh->Clear();
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->Clear();
    m_runtime_data_strand_mesh.reset();
    m_simulation_strand_mesh.reset();
    HairSimObjectPart::uninitializeObjectPart();
}

void HairSimObjectPartStrandMesh::reSimulationObject() {
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->reSimulationObject();
}

void HairSimObjectPartHairStrandMesh::onCameraRenderNotify(const CameraRenderNotice& notice) {
    HairSimObjectPart::onCameraRenderNotify(notice);
    if (isPartVisible())
        HairSimMeshRenderer::RenderMesh(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), true, notice.camera,
                                        ObjectLayer(m_data));
}

void HairSimObjectPartHairStrandMesh::updatePart(float dt, const HairSimCollisionMeshes& collision_meshs,
                                                 bool collision_response_SDF) {
    calculateValues();
    if (!isPartVisible() || !m_runtime_data_strand_mesh || !m_runtime_data_strand_mesh->isUsable())
        return;
    m_runtime_data_strand_mesh->updateRuntimeData(dt);
    m_simulation_strand_mesh->physicalTimeStep = ManagerPhysicalTimeStep();
    m_simulation_strand_mesh->DoUpdate(dt, collision_meshs, collision_response_SDF);
}

void HairSimObjectPartHairStrandMesh::renderPartMesh() {
    HairSimMeshRenderer::RenderMesh(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), false, {}, 0);
}

// Skinned mesh

void HairSimObjectPartSkinnedMesh::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                        const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                        const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    m_runtime_data_skinned_mesh = std::make_shared<HairSimRuntimeDataSkinnedMesh>();
    m_runtime_data_skinned_mesh->Initialize(data, part_asset);
    m_simulation_skinned_mesh = std::make_shared<HairSimSimulationSkinnedMesh>();
    m_simulation_skinned_mesh->Initialize(data, part_asset, m_runtime_data_skinned_mesh);
}

void HairSimObjectPartSkinnedMesh::uninitializeObjectPart() {
    if (m_runtime_data_skinned_mesh)
        m_runtime_data_skinned_mesh->Clear();
    if (m_simulation_skinned_mesh)
        m_simulation_skinned_mesh->Clear();
    m_runtime_data_skinned_mesh.reset();
    m_simulation_skinned_mesh.reset();
    HairSimObjectPart::uninitializeObjectPart();
}

void HairSimObjectPartHairSkinnedMesh::onCameraRenderNotify(const CameraRenderNotice& notice) {
    HairSimObjectPart::onCameraRenderNotify(notice);
    if (isPartVisible())
        HairSimMeshRenderer::RenderMesh(*this, SkinnedMeshDrawing(m_runtime_data_skinned_mesh), true, notice.camera,
                                        ObjectLayer(m_data));
}

void HairSimObjectPartHairSkinnedMesh::updatePart(float dt, const HairSimCollisionMeshes&, bool) {
    calculateValues();
    // A part without a mesh has nothing to update.
    if (!m_runtime_data_skinned_mesh || !m_runtime_data_skinned_mesh->isUsable())
        return;
    m_runtime_data_skinned_mesh->updateRuntimeData(dt);
    if (isPartVisible())
        m_simulation_skinned_mesh->DoUpdate(dt);
}

void HairSimObjectPartHairSkinnedMesh::renderPartMesh() {
    HairSimMeshRenderer::RenderMesh(*this, SkinnedMeshDrawing(m_runtime_data_skinned_mesh), false, {}, 0);
}

// Strands with a mesh

void HairSimObjectPartHairSWM::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                    const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                    const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPartStrand::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    m_runtime_data_strand_mesh = std::make_shared<HairSimRuntimeDataStrandMesh>();
    m_runtime_data_strand_mesh->Initialize(data, part_asset, random_wind);
    m_simulation_strand_mesh = std::make_shared<HairSimSimulationStrandMesh>();
    m_simulation_strand_mesh->Initialize(data, part_asset, m_runtime_data_strand_mesh);
}

void HairSimObjectPartHairSWM::uninitializeObjectPart() {
    if (m_runtime_data_strand_mesh)
        m_runtime_data_strand_mesh->Clear();
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->Clear();
    m_runtime_data_strand_mesh.reset();
    m_simulation_strand_mesh.reset();
    HairSimObjectPartStrand::uninitializeObjectPart();
}

void HairSimObjectPartHairSWM::reSimulationObject() {
    HairSimObjectPartStrand::reSimulationObject();
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->reSimulationObject();
}

void HairSimObjectPartHairSWM::onCameraRenderNotify(const CameraRenderNotice& notice) {
    HairSimObjectPart::onCameraRenderNotify(notice);
    if (isPartVisible())
        HairSimMeshRenderer::RenderMesh(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), true, notice.camera,
                                        ObjectLayer(m_data));
}

void HairSimObjectPartHairSWM::updatePart(float dt, const HairSimCollisionMeshes& collision_meshs,
                                          bool collision_response_SDF) {
    calculateValues();
    if (!isPartVisible() || !m_runtime_data_strand_mesh || !m_runtime_data_strand)
        return;
    // The strands are pulled towards the skeleton simulated just before them; without a mesh they move alone.
    if (!m_runtime_data_strand_mesh->isUsable()) {
        m_runtime_data_strand->updateRuntimeData(dt);
        m_simulation_strand->physicalTimeStep = ManagerPhysicalTimeStep();
        m_simulation_strand->DoUpdate(dt, collision_meshs, collision_response_SDF);
        return;
    }
    m_simulation_strand_mesh->physicalTimeStep = m_simulation_strand->physicalTimeStep = ManagerPhysicalTimeStep();
    m_runtime_data_strand_mesh->updateRuntimeData(dt);
    m_simulation_strand_mesh->DoUpdate(dt, collision_meshs, collision_response_SDF);
    m_runtime_data_strand->updateRuntimeData(dt);
    m_simulation_strand->DoUpdateForStrandWithMesh(dt, collision_meshs, collision_response_SDF,
                                                   *m_runtime_data_strand_mesh);
}

void HairSimObjectPartHairSWM::renderPartMesh() {
    HairSimMeshRenderer::RenderMesh(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), false, {}, 0);
}

} // namespace HairSim
