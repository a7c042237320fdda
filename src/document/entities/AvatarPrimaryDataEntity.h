#pragma once

#include "document/entities/IDParameterTable.h"
#include "tessil/api/data_records.h"

namespace ADE {

class MeshDataEntity;
class MeshDiffDataEntity;

/// The face and body numbers of an avatar, with its face-shape table. A new one describes the standard avatar.
class AvatarPrimaryDataEntity final : public NativeDataEntity {
public:
    enum class FieldIndex : std::uint32_t {
        FaceBrightMultiply,
        BodyBrightMultiply,
        IntHeight,
        IntWeight,
        DemobrasionBilateral,
        Whiten,
        FatAlpha_Shoulder,
        FatAlpha_Waist,
        LipAlpha,
        LipBrightness,
        LipGloss,
        LipHue,
        PupilDist,
        HairLineBase,
        HairLineTip,
        HairFringe,
        HairLineRect,
        SkullScale = 20,
        NeckScale,
        FaceWidthScale,
        EyeballScale,
    };
    using HeadLandmarks = ADE_HeadLandmarks;

    AvatarPrimaryDataEntity();
    /// Unlike the other wrappers, adds a reference of its own: the handle stays the document's.
    explicit AvatarPrimaryDataEntity(TessilHandle handle);

    /// The same table for as long as this entity lives.
    const Ref<IDParameterTable>& faceShapeParamters();

    float GetFloat(FieldIndex field) const;
    void SetFloat(FieldIndex field, float value);

    /// Centimetres.
    float initHeight() const { return GetFloat(FieldIndex::IntHeight); }
    /// Kilograms.
    float initWeight() const { return GetFloat(FieldIndex::IntWeight); }
    float pupilDist() const { return GetFloat(FieldIndex::PupilDist); }
    float skullScale() const { return GetFloat(FieldIndex::SkullScale); }
    float neckScale() const { return GetFloat(FieldIndex::NeckScale); }
    float eyeballScale() const { return GetFloat(FieldIndex::EyeballScale); }

    /// Works out the six measures below, which are stored, from the avatar's head and the standard head.
    void MeasureHead(const MeshDataEntity& standardHead, const MeshDiffDataEntity& head,
                     const HeadLandmarks& landmarks);
    float headScale() const;
    float eyeWidthScale() const;
    float headOffset() const;
    float mouthWidthScale() const;
    float upperMouthOffsetZ() const;
    float lowerMouthOffsetZ() const;

    /// Empties the face-shape table.
    void ResetShapeParams();
    /// Copies everything, the face-shape table's contents included.
    void CopyFrom(const AvatarPrimaryDataEntity& from);

private:
    void OnDestroy() override;

    Ref<IDParameterTable> _FaceShapeParameters;
};

} // namespace ADE
