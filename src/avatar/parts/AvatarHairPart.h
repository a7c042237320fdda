#pragma once

#include "avatar/parts/AvatarDecorationHelper.h"
#include "avatar/parts/AvatarPart.h"
#include "avatar/parts/SpringHairHelper.h"

#include <optional>

class HairParam;
namespace HairSim {
class HairSimObject;
}

/// What the suit wears as hair, a hair style or a decoration, in the colour that the user gave it.
class AvatarHairPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::Hair; }
    /// Only the normal use case has hair. A mesh hair needs the head part.
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;

    const Ref<AvatarHairData>& hairData() const { return _HairData.ref(); }
    void setHairData(const Ref<AvatarHairData>& data);
    void setDecorationData(const Ref<AvatarDecorationData>& data);

    /// Refits a mesh hair to the hairline values and, when it has changed, to the head.
    void UpdateHairLineMesh(bool headMeshChanged, const Ref<ADE::MeshDataEntity>& genFaceHeadMeshData,
                            const Ref<ADE::MeshDiffDataEntity>& genFaceHeadDiffMeshData);

    // None stands for the default parameters.
    /// Throws FormatError when extra parameters lack a colour or have a malformed one.
    void SetHairColor(const Ref<HairParam>& hairParam);
    void SetHairBrghtness(const Ref<HairParam>& hairParam);

private:
    template <class Builder>
    void BuildMeshHair(std::optional<Builder>& slot, const Ref<AvatarHairData>& data);
    void BuildDecorationHair(const Ref<AvatarDecorationData>& data);
    /// Strands under the bone "HeadLine", in place of any there before.
    void BuildStrandHair(const Ref<AvatarHairData>& data);
    template <class Builder>
    void AdoptMaterials(Builder& builder);
    void ForEachMaterial(void (*apply)(engine::Material&, const HairParam&), const Ref<HairParam>& hairParam) const;

    std::vector<Handle<engine::Material>> _MainMaterials;
    RuntimeRef<AvatarHairData> _HairData;
    RuntimeRef<AvatarDecorationData> _DecorationData;
    std::optional<AvatarDecorationHelper> _DecorationHelper;
    std::optional<AModules::SpringHairHelper> _SpringHairHelper;
    std::optional<AModules::StaticMeshHairHelper> _StaticMeshHairHelper;
    Handle<HairSim::HairSimObject> _StrandHairObject;
};
