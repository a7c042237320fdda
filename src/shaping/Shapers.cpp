/*
 * Passes the calls of three shapers on to the native library, each working through the one handle
 * that its NativeShaper base owns. Inputs and outputs cross as the native handles of the
 * document's entities, so the meshes, tables and textures themselves are not copied here. A shaper
 * is initialised first, then adjusted, and then baked or updated; results land in the entities
 * given to it. A failure shows only in the returned value, since nothing here logs or throws after
 * construction.
 */
#include "shaping/Shapers.h"

#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "shaping/AvatarFaceShape.h"
#include "tessil/api/shaping.h"

namespace AModules {

using namespace ADE;

// The text names the failure that the base reports when the native shaper could not be made.
BlendShape::BlendShape() : NativeShaper(AModules_BlendShape_New(), "BlendShape.New") {}

void BlendShape::Clear() {
    AModules_BlendShape_Clear(nativeHandle());
}

bool BlendShape::InitializeMesh(const MeshDataEntity& baseMeshData, const BlendShapeMeshDataEntity& blendShapeMeshData,
                                IDParameterTable& shapeParamterData, bool skipZeroWeightShape) {
    return AModules_BlendShape_InitializeMesh(nativeHandle(), baseMeshData.nativeHandle(),
                                              blendShapeMeshData.nativeHandle(), shapeParamterData.nativeHandle(),
                                              skipZeroWeightShape);
}

void BlendShape::SetShapeAmplify(std::uint32_t paramId, float amplify) {
    // The exported function is spelled like this, and the call has to match it.
    AModules_BlendShapeSetShapeApmlify(nativeHandle(), paramId, amplify);
}

// Input and output are both diffs, so what one baker writes can be the `curMesh` of another, such
// as ControlVertexShape.
bool BlendShape::BakeAndAccumMesh(MeshDiffDataEntity& outMesh, const MeshDiffDataEntity& curMesh) {
    return AModules_BlendShape_BakeAndAccumMesh(nativeHandle(), outMesh.nativeHandle(), curMesh.nativeHandle());
}

// The output is settled here and not at the bake, which takes no arguments and returns nothing;
// this result is therefore the only sign that the texture cannot be baked.
bool BlendShape::InitializeTexture(const BlendShapeTextureDataEntity& shapes, const TextureDataEntity& baseTexture,
                                   TextureDataEntity& outTexture) {
    return AModules_BlendShape_InitializeTexture(nativeHandle(), shapes.nativeHandle(), baseTexture.nativeHandle(),
                                                 outTexture.nativeHandle());
}

void BlendShape::BakeAndAccumTexture() {
    AModules_BlendShape_BakeAndAccumTexture(nativeHandle());
}

// Both tables are inputs, and `alpha` is passed on without being clamped.
void BlendShape::MixShapeParameters(const IDParameterTable& fromShapeParamTable,
                                    const IDParameterTable& toShapeParamTable, float alpha) {
    AModules_BlendShape_MixShapeParameters(nativeHandle(), fromShapeParamTable.nativeHandle(),
                                           toShapeParamTable.nativeHandle(), alpha);
}

// A null entity is accepted here and shows up later, as false from InitializeForFrontFace.
ControlVertexShape::ControlVertexShape(Ref<ControlVertexShapeDataEntity> dataEntity)
    : NativeShaper(AModules_ControlVertexShape_New(), "ControlVertexShape.New"), m_dataEntity(std::move(dataEntity)) {}

bool ControlVertexShape::InitializeForFrontFace(const MeshDataEntity& refMeshDataEntity,
                                                IDParameterTable& shapeParameters) {
    // The test comes first because the entity's handle is read in the same expression; without an
    // entity, or after OnDestroy has dropped it, the native shaper is not touched.
    return m_dataEntity &&
           AModules_ControlVertexShape_Initialize(nativeHandle(), m_dataEntity->nativeHandle(),
                                                  refMeshDataEntity.nativeHandle(), shapeParameters.nativeHandle());
}

bool ControlVertexShape::BakeAndAccumMesh(MeshDiffDataEntity& outMesh, const MeshDiffDataEntity& curMesh) {
    return AModules_ControlVertexShape_BakeAndAccumMesh(nativeHandle(), outMesh.nativeHandle(), curMesh.nativeHandle());
}

void ControlVertexShape::AdjustParamWithMoveControlVertex(std::uint32_t regionIndex, std::uint32_t controlVertIndex,
                                                          Vec3 delta, float effectDist, float powerParam) {
    // The native side takes the vector as three consecutive floats. `delta` is this call's own
    // copy, so the pointer must not be kept beyond the call.
    AModules_ControlVertexShape_AdjustParamWithMoveControlVertex(nativeHandle(), regionIndex, controlVertIndex,
                                                                 &delta[0], effectDist, powerParam);
}

void ControlVertexShape::ResetShapeParams(std::uint32_t regionIndex) {
    AModules_ControlVertexShape_ResetShapeParams(nativeHandle(), regionIndex);
}

void ControlVertexShape::MixShapeParameters(const IDParameterTable& fromShapeParamTable,
                                            const IDParameterTable& toShapeParamTable, float alpha) {
    AModules_ControlVertexShape_MixShapeParameters(nativeHandle(), fromShapeParamTable.nativeHandle(),
                                                   toShapeParamTable.nativeHandle(), alpha);
}

// Needs no shaper: three coordinates come out of one 32-bit word and are written straight into the
// vector's floats.
Vec3 ControlVertexShape::UnpackVec3Position(std::uint32_t val) {
    Vec3 offset;
    AModules_ControlVertexShape_UnpackVec3Position(val, &offset[0]);
    return offset;
}

void ControlVertexShape::OnDestroy() {
    m_dataEntity = nullptr;
    // The base has to be called, or the native shaper would outlive OnDestroy and last as long as
    // this wrapper.
    NativeShaper::OnDestroy();
}

MeshHairShape::MeshHairShape() : NativeShaper(AModules_MeshHairShape_New(), "MeshHairShape.New") {}

// `outMeshDiff` is named only here. The two update methods have no output of their own and write
// to this diff, so it must be the one whose native side the caller reads afterwards.
int MeshHairShape::Initialize(const MeshHairDataEntity& meshHair, MeshDiffDataEntity& outMeshDiff) {
    return AModules_MeshHairShape_Initialize(nativeHandle(), meshHair.nativeHandle(), outMeshDiff.nativeHandle());
}

// The head is given as its base mesh and the diff on top, so the hair follows the shaped head;
// call it again once that diff has changed.
void MeshHairShape::UpdateShapeMeshWithHeadMesh(const MeshDataEntity& headMesh,
                                                const MeshDiffDataEntity& headMeshDiff) {
    AModules_MeshHairShape_UpdateShapeMeshWithHeadMesh(nativeHandle(), headMesh.nativeHandle(),
                                                       headMeshDiff.nativeHandle());
}

void MeshHairShape::UpdateMesh(const AvatarPrimaryDataEntity& primaryData) {
    AModules_MeshHairShape_UpdateMesh(nativeHandle(), primaryData.nativeHandle());
}

// The factor is stored in the baker it is given, not in a shared table, so a second BlendShape
// needs its own call. Only the id in `maxParamId` is amplified: a weight of 0.4 there acts like
// 0.6.
void AvatarFaceShape::SetBlendShapeAmplifies(BlendShape& blendShapeContoller) {
    blendShapeContoller.SetShapeAmplify(itemOf(BlendShapeParam::ShangYanJian_C_10).maxParamId, 1.5f);
}

} // namespace AModules
