/*
 * Works out how a hair part fades and thins with distance, feeds its settings and buffers to the
 * strand shaders and issues the procedural draws. A part is initialised with the hair's data and
 * its asset, updated each frame, and then drawn with the fade, instance count and ratios that the
 * update left in its members. The drawing code is shared: strand, static and fine parts each
 * supply their own buffers through drawBuffers. Shadow draws also depend on the last camera-render
 * notice the part was given. On release, the simulation and runtime data go before the base state.
 */
#include "avatar/strand/HairSimObjectPart.h"

#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "avatar/strand/HairSimSkinnedSimulations.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "hair/HairSimPartAsset.h"
#include "render/MainSceneRTCamera.h"

#include <algorithm>
#include <cmath>

namespace HairSim {

namespace {

/// The hair manager's textures of the stage being drawn and the view's size.
void ApplyManagerMaterialParams(engine::Material& material) {
    // Asks for the existing manager, since instance() could make a new one during teardown.
    // Without a manager the material keeps the values it had.
    if (const Handle<HairSimManager> manager = HairSimManager::existing())
        manager->SetMaterialParams(material);
}

} // namespace

// The step is a mean over recent frames, so one long frame hardly moves it: 99 records of 0.0167 s
// and one of 0.1 s give about 0.0175 s. Without a manager the step is 0.
float ManagerPhysicalTimeStep() {
    const Handle<HairSimManager> manager = HairSimManager::existing();
    return manager ? manager->PhysicalTimeStep() : 0;
}

// Turns a LOD value between 0 and 1 into a number of instances and a weight for each, so that the
// last instance fades instead of appearing at once. With 5 instances and a value of 0.6 the level
// is 1 + 4 * 0.6 = 3.4, so the count is 4 and the ratios are 1, 1, 1, 0.4 and then 0.
HairSimInstanceLOD CalculateInstanceLOD(float lodValue, int instanceCount) {
    HairSimInstanceLOD lod;
    float last = 1;
    // Values close to either end snap to one instance or to all of them, with full weight.
    // Otherwise 0.0005 with 5 instances would give a level of 1.002 and draw a second instance at
    // a weight of 0.002.
    if (lodValue <= 0.001f) {
        lod.count = 1;
    } else if (lodValue >= 0.999f) {
        lod.count = instanceCount;
    } else {
        const float level = 1 + static_cast<float>(instanceCount - 1) * lodValue;
        lod.count = static_cast<int>(std::ceil(level));
        const float whole = std::floor(level);
        // On a whole level the fraction is 0, which would hide the last instance counted, so it
        // gets full weight instead. With 5 instances and a value of 0.5 the level is 3, the count
        // is 3 and the third ratio is 1.
        last = level == whole ? 1 : std::clamp(level - whole, 0.0f, 1.0f);
    }
    // Entries past the count become 0. With a count above kMaxRatios every entry is 1, and the
    // partial weight has no place in the array.
    for (int i = 0; i < HairSimInstanceLOD::kMaxRatios; ++i)
        lod.ratios[i] = i < lod.count - 1 ? 1 : i == lod.count - 1 ? last : 0;
    return lod;
}

// Gives 1 up to nearDistance and falls in a straight line to 0 at nearDistance + width. With a
// near distance of 2 and a width of 4, depth 3 gives (6 - 3) / 4 = 0.75, and depth 6 or more gives
// 0. Written as a negated comparison, the width test also catches NaN.
float CalculateDistanceFade(float depth, float nearDistance, float width) {
    // A width of nothing (or less) stands for no fade at all.
    if (!(width > 0))
        return 1;
    return std::clamp((nearDistance + width - depth) / width, 0.0f, 1.0f);
}

// The recogniser

bool HairSimCameraRenderNotifyRecognizer::inRenderShadowMapStrand() const {
    // Both the kind and the flag have to fit: a shadow-map notice with bparam0 false is no turn
    // for strands.
    return m_notice.type == ECRNTBeforeRenderShadowMap && m_notice.bparam0;
}

bool HairSimCameraRenderNotifyRecognizer::inRenderScreenShadowStrand() const {
    return m_notice.type == ECRNTBeforeRenderScreenShadow && m_notice.bparam0;
}

// Mesh passes are recognised by a material tag instead of bparam0. The notice carries the tag's
// name in sparam0 and the wanted value in sparam1; a null material does not match.
bool HairSimCameraRenderNotifyRecognizer::TagMatches(const Handle<engine::Material>& material) const {
    return material && material->GetTag(m_notice.sparam0) == m_notice.sparam1;
}

bool HairSimCameraRenderNotifyRecognizer::inRenderShadowMapMesh(const Handle<engine::Material>& material) const {
    return m_notice.type == ECRNTBeforeRenderShadowMap && TagMatches(material);
}

bool HairSimCameraRenderNotifyRecognizer::inRenderScreenShadowMesh(const Handle<engine::Material>& material) const {
    return m_notice.type == ECRNTBeforeRenderScreenShadow && TagMatches(material);
}

// The abstract part

void HairSimObjectPart::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                             const std::shared_ptr<HairSimPartAsset>& part_asset,
                                             const std::shared_ptr<HairSimRandomWind>&) {
    // Without data the part gets no asset, so it counts as not enabled. This return does not stop
    // an overriding method, which is why the subclasses below test the data again after calling
    // the base.
    if (!data)
        return;
    m_data = data;
    m_part_asset = part_asset;
    m_camera_render_notify_recognizer = std::make_unique<HairSimCameraRenderNotifyRecognizer>();
}

void HairSimObjectPart::uninitializeObjectPart() {
    m_data.reset();
    // Letting the asset go is what turns the part off: isPartEnabled and both shadow tests become
    // false, and TriangleVertexCount becomes 0.
    m_part_asset.reset();
    m_camera_render_notify_recognizer.reset();
}

void HairSimObjectPart::onCameraRenderNotify(const CameraRenderNotice& notice) {
    // The recogniser exists only between initialisation and release, so notices outside that time
    // are dropped.
    if (m_camera_render_notify_recognizer)
        m_camera_render_notify_recognizer->receiving(notice);
}

void HairSimObjectPart::updatePart(float, const HairSimCollisionMeshes&, bool) {
    // The strand, static and fine updates below replace this one and call calculateValues
    // themselves before they simulate.
    calculateValues();
}

bool HairSimObjectPart::isPartEnabled() const {
    return m_part_asset && m_part_asset->m_enabled;
}

int HairSimObjectPart::objectLayer() const {
    const Handle<Node> node = m_data ? m_data->objectNode() : Handle<Node>{};
    return node ? node->layer() : 0;
}

bool HairSimObjectPart::isPartCastShadow() const {
    return m_part_asset && m_part_asset->m_renderConfig.castShadow;
}

bool HairSimObjectPart::isPartReceiveShadow() const {
    return m_part_asset && m_part_asset->m_renderConfig.receiveShadow;
}

void HairSimObjectPart::calculateValues() {
    if (!m_part_asset)
        return;
    const HairSimAssetRenderConfig& config = m_part_asset->m_renderConfig;
    const Handle<MainSceneRTCamera> scene = MainSceneRTCamera::instance();
    const Handle<Node> node = m_data ? m_data->objectNode() : Handle<Node>{};
    // These stand when there is no scene camera or node: no fade, and all instances at full
    // weight. They are set again on every call, so values from an earlier distance do not linger
    // once the camera is gone.
    _FadeAlpha = 1;
    _LODValue = 1;
    if (scene && scene->sceneCamera() && node) {
        // Only z in camera space is used, so this is depth along the view axis and not the
        // straight distance: a hair at the edge of the view fades like one in the middle at the
        // same depth. The absolute value makes the sign convention of the view axis irrelevant.
        const Vec4 view = scene->sceneCamera()->worldToCameraMatrix() * Vec4(node->position(), 1);
        const float depth = std::abs(view.z);
        _FadeAlpha = CalculateDistanceFade(depth, config.nearFadeDist, config.fadeWidth);
        // A second ramp over the same depth, independent of the fade. With a near distance of 1
        // and a range of 4, depth 3 gives 0.5, which for 5 instances means 3 of them.
        _LODValue = CalculateDistanceFade(depth, config.LODNearDistance, config.LODRange);
    }
    const HairSimInstanceLOD lod = CalculateInstanceLOD(_LODValue, config.instanceCount);
    _LODInstanceCount = lod.count;
    _LODInstanceVisibleRatios = lod.ratios;
}

// Drawing strands

void HairSimObjectPartStrandDrawing::SetMaterialParams(engine::Material& material) const {
    if (!m_part_asset)
        return;
    const HairSimAssetRenderConfig& config = m_part_asset->m_renderConfig;
    material.SetFloat("g_FiberRadius", config.fiberRadius);
    material.SetFloat("g_ExpandPixels", config.expandPixels);
    material.SetFloat("g_COETransparent", _FadeAlpha);
    material.SetFloat("g_COEExtraExpandPixelNearDistance", config.extraExpandPixelNearDistance);
    material.SetFloat("g_COEExtraExpandPixelRange", config.extraExpandPixelRange);
    material.SetFloat("g_COEExtraExpandPixelValue0", config.extraExpandPixelValue0);
    material.SetFloat("g_COEExtraExpandPixelValue1", config.extraExpandPixelValue1);
    // Belongs with _LODInstanceCount, which the draws use as their number of instances. Both come
    // from the same call of calculateValues and have to stay paired, or the partly faded instance
    // would not be the last one drawn.
    material.SetFloatArray("g_COELODInstanceVisibleRatios", _LODInstanceVisibleRatios);
    material.SetInt("g_bThinTip", config.thinTip ? 1 : 0);
    material.SetFloat("g_instanceOffset", config.instanceOffset);
    material.SetFloat("g_divergeOffset", config.divergeOffset);
    material.SetInt("g_NumVerticesPerStrand", m_part_asset->m_numVerticesPerStrand);
    material.SetInt("g_NumTotalStrands", m_part_asset->m_numTotalStrands);

    // Asked for at every draw and not kept, so the draw follows the buffers the runtime data hold
    // at that moment.
    const HairSimStrandDrawBuffers buffers = drawBuffers();
    const bool normals = normalsAlwaysSet() || buffers.normalsUsed;
    material.SetBuffer("g_HairVertexPositions", buffers.positions);
    // Written whether normals are used or not. On a shared material, a 1 left by the part before
    // would make the shader read that part's normals.
    material.SetInt("g_SkinedMeshNormalsUsed", normals ? 1 : 0);
    // A shadow material is shared by every part, so a part without normals leaves the last part's buffer there; the
    // shaders read it only under the flag.
    if (normals)
        material.SetBuffer("g_SkinedMeshNormals", buffers.normals);
    material.SetBuffer("g_HairVertexTangents", buffers.tangents);
    material.SetBuffer("g_GrowthL2WRotations", buffers.growthRotations);
    material.SetBuffer("g_GrowthPlaneEquations", buffers.growthPlanes);
    material.SetBuffer("g_TriangleIndicesBuffer", buffers.triangleIndices);
    material.SetBuffer("g_ThicknessCurve", buffers.thicknessCurve);
    material.SetBuffer("g_ThicknessCoeffs", buffers.thicknessCoeffs);

    // These values depend on the stage and camera being drawn, so they have to be set again for
    // every draw.
    ApplyManagerMaterialParams(material);
}

void HairSimObjectPartStrandDrawing::SetShadowMaterialParams(engine::Material& shadow_material, bool is_screen_shadow,
                                                             const Handle<engine::Material>& color_material) const {
    constexpr const char* kShadowMapKeyword = "_KEYWORDUSESHADOWMAP_ID1";
    // The keyword follows the part's own colour material and is turned off when there is none. It
    // is written both ways because the shared material would otherwise keep the last part's
    // setting. The shadow-map pass leaves it alone.
    if (is_screen_shadow)
        shadow_material.SetKeyword(kShadowMapKeyword,
                                   color_material && color_material->IsKeywordEnabled(kShadowMapKeyword));
    SetMaterialParams(shadow_material);
}

void HairSimObjectPartStrandDrawing::SetEffectiveTransmittanceMaterialParams(
    engine::Material& material, const Handle<engine::Material>& color_material) const {
    // Texture, tint and density are read from the colour material at each draw, so a change there
    // shows in the transmittance maps too. The texture and the tint change their property names on
    // the way, while the density keeps its own.
    if (color_material) {
        material.SetTexture("_EffectiveTransmittanceMainTex", color_material->GetTexture("_MainTex"));
        material.SetColor("_EffectiveTransmittanceMainColor", color_material->GetColor("_MainColor"));
        material.SetFloat("_EffectiveTransmittanceDensity", color_material->GetFloat("_EffectiveTransmittanceDensity"));
    }
    SetMaterialParams(material);
}

int HairSimObjectPartStrandDrawing::TriangleVertexCount() const {
    // The draw is procedural: it runs one vertex for each entry of the index list, which the
    // shader gets as g_TriangleIndicesBuffer. A list of 300 entries gives 300 vertices per
    // instance. No asset and an empty list both give 0, and the draws then return early.
    return m_part_asset ? static_cast<int>(m_part_asset->m_triangleIndices.size()) : 0;
}

void HairSimObjectPartStrandDrawing::RenderColor(int pass) const {
    const Handle<engine::Material> material =
        m_part_asset ? m_part_asset->m_renderConfig.colorMaterial : Handle<engine::Material>{};
    // A part without runtime data returns an empty buffer set, so the test of the positions stops
    // it before anything is bound.
    if (TriangleVertexCount() == 0 || !material || !drawBuffers().positions)
        return;
    SetMaterialParams(*material);
    engine::Graphics::DrawProceduralNow(material, pass, TriangleVertexCount(), _LODInstanceCount);
}

void HairSimObjectPartStrandDrawing::RenderShadow(const Handle<engine::Material>& material,
                                                  bool is_screen_shadow) const {
    // A count other than 0 also proves that m_part_asset is set, which the lines below rely on
    // when they read it without a test. RenderEffectiveTransmittanceMap depends on the same rule.
    if (TriangleVertexCount() == 0 || !material || !drawBuffers().positions)
        return;
    SetShadowMaterialParams(*material, is_screen_shadow, m_part_asset->m_renderConfig.colorMaterial);
    // The asset can ask for a single shadow instance, which saves drawing the rest. Otherwise the
    // shadow uses as many instances as the colour draw, so the two thin out together.
    const int instances = m_part_asset->m_renderConfig.instanceSingleShadow ? 1 : _LODInstanceCount;
    engine::Graphics::DrawProceduralNow(material, 0, TriangleVertexCount(), instances);
}

void HairSimObjectPartStrandDrawing::RenderEffectiveTransmittanceMap(const Handle<engine::Material>& material) const {
    if (TriangleVertexCount() == 0 || !material || !drawBuffers().positions)
        return;
    SetEffectiveTransmittanceMaterialParams(*material, m_part_asset->m_renderConfig.colorMaterial);
    engine::Graphics::DrawProceduralNow(material, 0, TriangleVertexCount(), _LODInstanceCount);
}

void HairSimObjectPartStrandDrawing::renderPartShadowMapStrand(const Handle<engine::Material>& material) {
    // The call alone is not enough: the last notice must also announce a shadow-map pass for
    // strands. A part that is not initialised has no recogniser and draws nothing.
    if (m_camera_render_notify_recognizer && m_camera_render_notify_recognizer->inRenderShadowMapStrand())
        RenderShadow(material, false);
}

void HairSimObjectPartStrandDrawing::renderPartScreenShadowStrand(const Handle<engine::Material>& material) {
    if (m_camera_render_notify_recognizer && m_camera_render_notify_recognizer->inRenderScreenShadowStrand())
        RenderShadow(material, true);
}

void HairSimObjectPartStrandDrawing::renderEffectiveTransmittanceDepthMapStrand(
    const Handle<engine::Material>& material) {
    // Unlike the shadow draws, this one does not ask the part's recogniser, which holds the light
    // manager's notices; the transmittance notices go to the hair manager. The caller therefore
    // has to choose the right moment.
    RenderEffectiveTransmittanceMap(material);
}

void HairSimObjectPartStrandDrawing::renderEffectiveTransmittanceOpticalDepthMapStrand(
    const Handle<engine::Material>& material) {
    // Draws exactly as for the depth map; the difference lies in the material the caller passes.
    RenderEffectiveTransmittanceMap(material);
}

// Simulated strands

void HairSimObjectPartStrand::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                   const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                   const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    MakeRuntimeAndSimulation(m_runtime_data_strand, m_simulation_strand, data, part_asset, random_wind);
}

void HairSimObjectPartStrand::uninitializeObjectPart() {
    // Goes before the base release, the reverse of the set-up order, so the simulation and runtime
    // data are cleared while the part still holds the data and asset they were made from.
    ClearRuntimeAndSimulation(m_runtime_data_strand, m_simulation_strand);
    HairSimObjectPart::uninitializeObjectPart();
}

void HairSimObjectPartStrand::reSimulationObject() {
    if (m_simulation_strand)
        m_simulation_strand->reSimulationObject();
}

HairSimStrandDrawBuffers HairSimObjectPartStrand::drawBuffers() const {
    if (!m_runtime_data_strand)
        return {};
    const HairSimRuntimeDataStrand& r = *m_runtime_data_strand;
    // Filled by position, so the order has to follow the members of HairSimStrandDrawBuffers. Two
    // buffers of the same type swapped here would still compile and reach the shader under each
    // other's names.
    return {r.g_HairVertexPositions, r.g_HairVertexTangents, r.g_HairVertexNormalUsed,
            r.g_HairVertexNormals,   r.g_GrowthL2WRotations, r.g_GrowthPlaneEquations,
            r.g_triangleIndices,     r.g_ThicknessCurve,     r.g_ThicknessCoeffs};
}

void HairSimObjectPartHairStrand::updatePart(float dt, const HairSimCollisionMeshes& collision_meshs,
                                             bool collision_response_SDF) {
    // Comes before the visibility test so that fade and LOD are refreshed for hidden parts too. A
    // hidden part stops right after it, and its simulation is not stepped.
    calculateValues();
    if (!isPartVisible() || !m_runtime_data_strand || !m_simulation_strand)
        return;
    m_runtime_data_strand->updateRuntimeData(dt);
    // Set before DoUpdate, which also gets the raw frame time: the simulation is given both the
    // averaged step and this frame's dt.
    m_simulation_strand->physicalTimeStep = ManagerPhysicalTimeStep();
    m_simulation_strand->DoUpdate(dt, collision_meshs, collision_response_SDF);
}

// Static strands

void HairSimObjectPartStrandStatic::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                         const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                         const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    // The wind is not passed on here, so static strands are made without it.
    MakeRuntimeAndSimulation(m_runtime_data_strand_static, m_simulation_strand_static, data, part_asset);
}

void HairSimObjectPartStrandStatic::uninitializeObjectPart() {
    ClearRuntimeAndSimulation(m_runtime_data_strand_static, m_simulation_strand_static);
    HairSimObjectPart::uninitializeObjectPart();
}

HairSimStrandDrawBuffers HairSimObjectPartStrandStatic::drawBuffers() const {
    if (!m_runtime_data_strand_static)
        return {};
    const HairSimRuntimeDataStrandStatic& r = *m_runtime_data_strand_static;
    return {r.g_HairVertexPositions, r.g_HairVertexTangents, r.g_HairVertexNormalUsed,
            r.g_HairVertexNormals,   r.g_GrowthL2WRotations, r.g_GrowthPlaneEquations,
            r.g_triangleIndices,     r.g_ThicknessCurve,     r.g_ThicknessCoeffs};
}

// The collision arguments are left unnamed because static strands do not use them; their
// simulation gets only the frame time.
void HairSimObjectPartHairStrandStatic::updatePart(float dt, const HairSimCollisionMeshes&, bool) {
    calculateValues();
    if (!isPartVisible() || !m_runtime_data_strand_static || !m_simulation_strand_static)
        return;
    m_runtime_data_strand_static->updateRuntimeData(dt);
    m_simulation_strand_static->DoUpdate(dt);
}

// Fine hair

void HairSimObjectPartFine::initializeObjectPart(const std::shared_ptr<HairSimData>& data,
                                                 const std::shared_ptr<HairSimPartAsset>& part_asset,
                                                 const std::shared_ptr<HairSimRandomWind>& random_wind) {
    HairSimObjectPart::initializeObjectPart(data, part_asset, random_wind);
    if (!data)
        return;
    MakeRuntimeAndSimulation(m_runtime_data_skinned_strand, m_simulation_skinned_strand, data, part_asset,
                             m_blend_shapes);
}

void HairSimObjectPartFine::uninitializeObjectPart() {
    ClearRuntimeAndSimulation(m_runtime_data_skinned_strand, m_simulation_skinned_strand);
    HairSimObjectPart::uninitializeObjectPart();
}

void HairSimObjectPartFine::reSimulationObject() {
    if (m_simulation_skinned_strand)
        m_simulation_skinned_strand->reSimulationObject();
}

void HairSimObjectPartFine::updatePart(float dt, const HairSimCollisionMeshes&, bool) {
    calculateValues();
    // Only the runtime data are tested, though the simulation is used as well: this relies on the
    // two being made and cleared as a pair. Data that are present but not usable also stop the
    // update.
    if (!isPartVisible() || !m_runtime_data_skinned_strand || !m_runtime_data_skinned_strand->isUsable())
        return;
    m_runtime_data_skinned_strand->updateRuntimeData(dt);
    m_simulation_skinned_strand->DoUpdate(dt);
}

HairSimStrandDrawBuffers HairSimObjectPartFine::drawBuffers() const {
    // The same usability test as in updatePart. An empty set has no positions, so the shared draws
    // skip the part.
    if (!m_runtime_data_skinned_strand || !m_runtime_data_skinned_strand->isUsable())
        return {};
    const HairSimRuntimeDataSkinnedStrand& r = *m_runtime_data_skinned_strand;
    // The flag is a constant here and not read from the runtime data, so fine hair binds its
    // normals at every draw.
    return {r.g_StrandVertexPositions, r.g_StrandVertexTangents, true,
            r.g_StrandVertexNormals,   r.g_GrowthL2WRotations,   r.g_GrowthPlaneEquations,
            r.g_triangleIndices,       r.g_ThicknessCurve,       r.g_ThicknessCoeffs};
}

} // namespace HairSim
