/*
 * Draws the mesh part of a hair and steps the simulations behind it. The runtime data of a part
 * are turned into a HairSimMeshDrawing, and RenderMesh pairs its sub-meshes with the materials of
 * the part's asset. Colour is drawn at once through renderPartMesh, while shadows are queued when
 * a camera-render notice arrives, so that notice must be recorded before the drawing code consults
 * it. In each update the fade is calculated first, then the runtime data are updated, then the
 * simulation that works on them.
 */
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

// Unusable or absent runtime data give an empty drawing, whose null mesh makes RenderSubMesh
// return early, so callers need no check of their own. The buffer fields stay unset here because a
// strand mesh supplies its vertices as textures.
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

// The counterpart for skinned meshes: the members have the same names as in the strand mesh's
// runtime data, but here they fill the buffer fields and leave the textures unset.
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
    // The caller tries three sub-meshes whatever the mesh holds. With two of them, indices 0 and 1
    // pass and index 2 is skipped, since 2 >= 2. An empty material slot is skipped too.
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

    // The colour path draws immediately, with every pass of the material in order, and reads
    // neither camera nor layer. The matrix is the identity, so the draw itself adds no node
    // transform to the bound vertices.
    if (!as_shadow) {
        for (int pass = 0; pass < material->passCount(); ++pass)
            engine::Graphics::DrawMeshNow(drawing.mesh, Mat4(1), material, pass, subMesh);
        return;
    }
    const HairSimCameraRenderNotifyRecognizer* recognizer = part.notifyRecognizer();
    if (!recognizer)
        return;
    bool queue = false;
    // The material decides which shadow render is meant, and the part's settings decide whether it
    // takes part: casting for a shadow map, receiving for a screen shadow. A material that matches
    // the shadow map is not tried as a screen shadow, even when the part casts none. With no match
    // nothing is queued.
    if (recognizer->inRenderShadowMapMesh(material))
        queue = part.isPartCastShadow();
    else if (recognizer->inRenderScreenShadowMesh(material))
        queue = part.isPartReceiveShadow();
    if (!queue)
        return;
    // Unlike the colour path this makes one queued draw, limited to the notice's camera and placed
    // in the layer of the hair object's node.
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

void HairSimMeshRenderer::QueueForNotice(const HairSimObjectPart& part, const HairSimMeshDrawing& drawing,
                                         const CameraRenderNotice& notice) {
    // A part whose fade is 0.00001 or less queues no shadow. This relies on the fade from the
    // latest calculateValues().
    if (part.isPartVisible())
        RenderMesh(part, drawing, true, notice.camera, part.objectLayer());
}

// The kinds that show a mesh alone

void HairSimObjectPartMeshOnly::onCameraRenderNotify(const CameraRenderNotice& notice) {
    // The base call comes first because the queueing below asks the recogniser about the current
    // notice, not the previous one.
    HairSimObjectPart::onCameraRenderNotify(notice);
    HairSimMeshRenderer::QueueForNotice(*this, meshDrawing(), notice);
}

void HairSimObjectPartMeshOnly::renderPartMesh() {
    HairSimMeshRenderer::RenderMesh(*this, meshDrawing(), false, {}, 0);
}

// Strand mesh

void HairSimObjectPartStrandMesh::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                       const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                       const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    // Without data both pointers stay null, which the update, drawing and re-simulation code treat
    // as nothing to do.
    if (data)
        MakeRuntimeAndSimulation(m_runtime_data_strand_mesh, m_simulation_strand_mesh, data, part_asset, random_wind);
}

void HairSimObjectPartStrandMesh::uninitializeObjectPart() {
    // Undoes initialisation in reverse: this class's own objects go first, then the base. Null
    // pointers are accepted, so a part initialised without data can pass through here.
    ClearRuntimeAndSimulation(m_runtime_data_strand_mesh, m_simulation_strand_mesh);
    HairSimObjectPart::uninitializeObjectPart();
}

void HairSimObjectPartStrandMesh::reSimulationObject() {
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->reSimulationObject();
}

HairSimMeshDrawing HairSimObjectPartStrandMesh::meshDrawing() const {
    return StrandMeshDrawing(m_runtime_data_strand_mesh);
}

void HairSimObjectPartHairStrandMesh::updatePart(float dt, const HairSimCollisionMeshes& collision_meshs,
                                                 bool collision_response_SDF) {
    // Must precede the visibility test, which reads the fade set here. A part that has faded out
    // skips both the runtime update and the simulation.
    calculateValues();
    if (!isPartVisible() || !m_runtime_data_strand_mesh || !m_runtime_data_strand_mesh->isUsable())
        return;
    m_runtime_data_strand_mesh->updateRuntimeData(dt);
    // The simulation needs no null check: it is made and dropped together with the runtime data
    // tested above. The step is set before DoUpdate so that it applies to this update.
    m_simulation_strand_mesh->physicalTimeStep = ManagerPhysicalTimeStep();
    m_simulation_strand_mesh->DoUpdate(dt, collision_meshs, collision_response_SDF);
}

// Skinned mesh

void HairSimObjectPartSkinnedMesh::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                        const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                        const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (data)
        MakeRuntimeAndSimulation(m_runtime_data_skinned_mesh, m_simulation_skinned_mesh, data, part_asset);
}

void HairSimObjectPartSkinnedMesh::uninitializeObjectPart() {
    ClearRuntimeAndSimulation(m_runtime_data_skinned_mesh, m_simulation_skinned_mesh);
    HairSimObjectPart::uninitializeObjectPart();
}

HairSimMeshDrawing HairSimObjectPartSkinnedMesh::meshDrawing() const {
    return SkinnedMeshDrawing(m_runtime_data_skinned_mesh);
}

// Here the runtime data are updated even when the part has faded out, and only the simulation
// waits for visibility. Collision meshes are ignored.
void HairSimObjectPartHairSkinnedMesh::updatePart(float dt, const HairSimCollisionMeshes&, bool) {
    calculateValues();
    // A part without a mesh has nothing to update.
    if (!m_runtime_data_skinned_mesh || !m_runtime_data_skinned_mesh->isUsable())
        return;
    m_runtime_data_skinned_mesh->updateRuntimeData(dt);
    if (isPartVisible())
        m_simulation_skinned_mesh->DoUpdate(dt);
}

// Strands with a mesh

void HairSimObjectPartHairSWM::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                    const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                    const std::shared_ptr<HairSimRandomWind>& random_wind) {
    // The base makes the strand pair of runtime data and simulation, and this class adds a second
    // pair for the mesh. updatePart needs both.
    HairSimObjectPartStrand::initializeObjectPart(data, part_asset, random_wind);
    if (data)
        MakeRuntimeAndSimulation(m_runtime_data_strand_mesh, m_simulation_strand_mesh, data, part_asset, random_wind);
}

void HairSimObjectPartHairSWM::uninitializeObjectPart() {
    ClearRuntimeAndSimulation(m_runtime_data_strand_mesh, m_simulation_strand_mesh);
    HairSimObjectPartStrand::uninitializeObjectPart();
}

void HairSimObjectPartHairSWM::reSimulationObject() {
    HairSimObjectPartStrand::reSimulationObject();
    if (m_simulation_strand_mesh)
        m_simulation_strand_mesh->reSimulationObject();
}

void HairSimObjectPartHairSWM::onCameraRenderNotify(const CameraRenderNotice& notice) {
    // Only the mesh is queued here. The strands of this part reach the shadows through the
    // separate strand shadow draws.
    HairSimObjectPart::onCameraRenderNotify(notice);
    HairSimMeshRenderer::QueueForNotice(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), notice);
}
void HairSimObjectPartHairSWM::updatePart(float dt, const HairSimCollisionMeshes& collision_meshs,
                                          bool collision_response_SDF) {
    calculateValues();
    // A part whose mesh records are missing was logged by its runtime data and is neither updated nor drawn.
    if (!isPartVisible() || !hasMesh() || !m_runtime_data_strand)
        return;
    // The strands are pulled towards the skeleton simulated just before them.
    m_simulation_strand_mesh->physicalTimeStep = m_simulation_strand->physicalTimeStep = ManagerPhysicalTimeStep();
    m_runtime_data_strand_mesh->updateRuntimeData(dt);
    m_simulation_strand_mesh->DoUpdate(dt, collision_meshs, collision_response_SDF);
    m_runtime_data_strand->updateRuntimeData(dt);
    // The mesh's runtime data are passed in after their own simulation has run, so the strands
    // follow this frame's skeleton. Stepping the strands first would leave them one frame behind.
    // The dereference relies on the hasMesh() test above.
    m_simulation_strand->DoUpdateForStrandWithMesh(dt, collision_meshs, collision_response_SDF,
                                                   *m_runtime_data_strand_mesh);
}

bool HairSimObjectPartHairSWM::hasMesh() const {
    return m_runtime_data_strand_mesh && m_runtime_data_strand_mesh->isUsable();
}

// Without a usable mesh the strands get no buffers either, even if their own data exist, so that
// strands and mesh appear or stay away together.
HairSimStrandDrawBuffers HairSimObjectPartHairSWM::drawBuffers() const {
    return hasMesh() ? HairSimObjectPartStrand::drawBuffers() : HairSimStrandDrawBuffers{};
}

void HairSimObjectPartHairSWM::renderPartMesh() {
    HairSimMeshRenderer::RenderMesh(*this, StrandMeshDrawing(m_runtime_data_strand_mesh), false, {}, 0);
}

} // namespace HairSim
