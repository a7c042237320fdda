#pragma once

#include "core/AObject.h"
#include "core/Types.h"

namespace ADE {
class AvatarPrimaryDataEntity;
class BlendShapeMeshDataEntity;
class BlendShapeTextureDataEntity;
class ControlVertexShapeDataEntity;
class IDParameterTable;
class MeshDataEntity;
class MeshDiffDataEntity;
class MeshHairDataEntity;
class TextureDataEntity;
} // namespace ADE

/// The native library's shapers. Each keeps what it is initialised with, and writes only the native side of a diff:
/// call its UpdateFromNative to see the result. tessil/api/shaping.h has the details.
namespace AModules {

class NativeShaper : public ABase::AObject {
public:
    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

protected:
    NativeShaper(TessilHandle handle, const char* failure) : _NativeHandle(ABase::NativeRef::Adopt(handle, failure)) {}
    void OnDestroy() override { _NativeHandle.Reset(); }

private:
    ABase::NativeRef _NativeHandle;
};

/// Adds blend shapes to a head, weighted by a parameter table that it reads anew at every bake.
class BlendShape final : public NativeShaper {
public:
    BlendShape();

    void Clear();
    /// With `skipZeroWeightShape`, shapes that have no weight now never get one.
    bool InitializeMesh(const ADE::MeshDataEntity& baseMeshData,
                        const ADE::BlendShapeMeshDataEntity& blendShapeMeshData,
                        ADE::IDParameterTable& shapeParamterData, bool skipZeroWeightShape);
    void SetShapeAmplify(std::uint32_t paramId, float amplify);
    /// False, leaving `outMesh` alone, when `curMesh` does not fit the base mesh.
    bool BakeAndAccumMesh(ADE::MeshDiffDataEntity& outMesh, const ADE::MeshDiffDataEntity& curMesh);
    /// After InitializeMesh. Without it BakeAndAccumTexture has nothing to do.
    bool InitializeTexture(const ADE::BlendShapeTextureDataEntity& shapes, const ADE::TextureDataEntity& baseTexture,
                           ADE::TextureDataEntity& outTexture);
    void BakeAndAccumTexture();
    void MixShapeParameters(const ADE::IDParameterTable& fromShapeParamTable,
                            const ADE::IDParameterTable& toShapeParamTable, float alpha);
};

/// Bends the profile of the nose and the chin through their control vertices.
class ControlVertexShape final : public NativeShaper {
public:
    /// `dataEntity` holds the head's regions.
    explicit ControlVertexShape(Ref<ADE::ControlVertexShapeDataEntity> dataEntity);

    const Ref<ADE::ControlVertexShapeDataEntity>& dataEntity() const { return m_dataEntity; }
    bool InitializeForFrontFace(const ADE::MeshDataEntity& refMeshDataEntity, ADE::IDParameterTable& shapeParameters);
    bool BakeAndAccumMesh(ADE::MeshDiffDataEntity& outMesh, const ADE::MeshDiffDataEntity& curMesh);
    void AdjustParamWithMoveControlVertex(std::uint32_t regionIndex, std::uint32_t controlVertIndex, Vec3 delta,
                                          float effectDist, float powerParam);
    void ResetShapeParams(std::uint32_t regionIndex);
    void MixShapeParameters(const ADE::IDParameterTable& fromShapeParamTable,
                            const ADE::IDParameterTable& toShapeParamTable, float alpha);
    static Vec3 UnpackVec3Position(std::uint32_t val);

private:
    void OnDestroy() override;

    Ref<ADE::ControlVertexShapeDataEntity> m_dataEntity;
};

/// Fits a mesh hair to a head and to the hairline values.
class MeshHairShape final : public NativeShaper {
public:
    MeshHairShape();

    int Initialize(const ADE::MeshHairDataEntity& meshHair, ADE::MeshDiffDataEntity& outMeshDiff);
    void UpdateShapeMeshWithHeadMesh(const ADE::MeshDataEntity& headMesh, const ADE::MeshDiffDataEntity& headMeshDiff);
    void UpdateMesh(const ADE::AvatarPrimaryDataEntity& primaryData);
};

namespace AvatarFaceShape {
/// Call on every baker of the face shape: the upper eyelid's shape is made half as strong again.
void SetBlendShapeAmplifies(BlendShape& blendShapeContoller);
} // namespace AvatarFaceShape

} // namespace AModules
