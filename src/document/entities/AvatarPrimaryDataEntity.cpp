/*
 * Wraps the native record of an avatar's face and body numbers. The numbers are not copied: each
 * getter asks the native side, and each setter writes there. The one thing kept here is the
 * wrapper of the face-shape table, made on first request.
 */
#include "document/entities/AvatarPrimaryDataEntity.h"

#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/NativeExchange.h"

namespace ADE {
namespace {

constexpr const char* kCreationFailure = "AvatarPrimaryDataEntity.New";

} // namespace

AvatarPrimaryDataEntity::AvatarPrimaryDataEntity() : NativeDataEntity(ADE_AvatarPrimaryData_New(), kCreationFailure) {}

AvatarPrimaryDataEntity::AvatarPrimaryDataEntity(TessilHandle handle) : NativeDataEntity(handle, kCreationFailure) {
    // The base class takes over one reference, and this adds another, so destroying the wrapper
    // does not use up the document's own.
    RefNative(handle);
}

const Ref<IDParameterTable>& AvatarPrimaryDataEntity::faceShapeParamters() {
    // Made once and then returned again, so callers share one table object.
    if (!_FaceShapeParameters && nativeHandle())
        _FaceShapeParameters = MakeRef<IDParameterTable>(ADE_AvatarPrimaryData_GetFaceShapeParams(nativeHandle()));
    return _FaceShapeParameters;
}

float AvatarPrimaryDataEntity::GetFloat(FieldIndex field) const {
    // The enumerator's value is the native field number, for example 20 for SkullScale and 23 for
    // EyeballScale, so inserting or reordering enumerators would address other fields.
    return ADE_AvatarPrimaryData_GetFloat(nativeHandle(), static_cast<std::uint32_t>(field), 0);
}

void AvatarPrimaryDataEntity::SetFloat(FieldIndex field, float value) {
    RequireAccepted(ADE_AvatarPrimaryData_SetFloat(nativeHandle(), static_cast<std::uint32_t>(field), 0, value),
                    "AvatarPrimaryDataEntity.SetFloat");
}

void AvatarPrimaryDataEntity::MeasureHead(const MeshDataEntity& standardHead, const MeshDiffDataEntity& head,
                                          const HeadLandmarks& landmarks) {
    // The getters below return stored results and do not measure again, so call this after the
    // head changes.
    RequireAccepted(
        ADE_AvatarPrimaryData_MeasureHead(nativeHandle(), standardHead.nativeHandle(), head.nativeHandle(), &landmarks),
        "AvatarPrimaryDataEntity.MeasureHead");
}

float AvatarPrimaryDataEntity::headScale() const {
    return ADE_AvatarPrimaryData_GetHeadScale(nativeHandle());
}

float AvatarPrimaryDataEntity::eyeWidthScale() const {
    return ADE_AvatarPrimaryData_GetEyeWidthScale(nativeHandle());
}

float AvatarPrimaryDataEntity::headOffset() const {
    return ADE_AvatarPrimaryData_GetHeadOffset(nativeHandle());
}

float AvatarPrimaryDataEntity::mouthWidthScale() const {
    return ADE_AvatarPrimaryData_GetMouthWidthScale(nativeHandle());
}

float AvatarPrimaryDataEntity::upperMouthOffsetZ() const {
    return ADE_AvatarPrimaryData_GetUpperMouthOffsetZ(nativeHandle());
}

float AvatarPrimaryDataEntity::lowerMouthOffsetZ() const {
    return ADE_AvatarPrimaryData_GetLowerMouthOffsetZ(nativeHandle());
}

void AvatarPrimaryDataEntity::ResetShapeParams() {
    // Works on the native record and leaves _FaceShapeParameters in place, so a table handed out
    // earlier is still the one that faceShapeParamters returns. The same holds for CopyFrom.
    ADE_AvatarPrimaryData_ResetShapeParams(nativeHandle());
}

void AvatarPrimaryDataEntity::CopyFrom(const AvatarPrimaryDataEntity& from) {
    ADE_AvatarPrimaryData_CopyFrom(nativeHandle(), from.nativeHandle());
}

void AvatarPrimaryDataEntity::OnDestroy() {
    // The table, which was obtained through the native handle, is let go before the base class
    // tears down.
    _FaceShapeParameters = nullptr;
    NativeDataEntity::OnDestroy();
}

} // namespace ADE
