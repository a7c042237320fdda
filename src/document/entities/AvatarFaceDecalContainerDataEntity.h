#pragma once

// Make-up. Its nine kinds differ only in their tags.

#include "document/entities/AvatarFaceDecalDataEntity.h"

namespace AIO {
class DataChunk;
}

namespace ADE {

/// A make-up item: default colours, and either a decal of its own or the id of another item whose decal it uses.
class AvatarFaceDecalContainerDataEntity : public AvatarAccessoryDataEntityBase {
public:
    /// The first along the chain of templates; none when there is none.
    Ref<AvatarFaceDecalDataEntity> decalData() const;
    /// Not stored while there is a template id.
    void setDecalData(Ref<AvatarFaceDecalDataEntity> decal) { _DecalData = std::move(decal); }

    /// The content id of the template's file.
    const std::string& templateId() const { return _TemplateId; }
    void setTemplateId(std::string contentId) { _TemplateId = std::move(contentId); }
    const Ref<AvatarFaceDecalContainerDataEntity>& templateDataEntity() const { return _TemplateDataEntity; }
    void setTemplateDataEntity(Ref<AvatarFaceDecalContainerDataEntity> entity) {
        _TemplateDataEntity = std::move(entity);
    }

    const std::vector<Color32>& combineColors() const { return _CombineColors; }
    void setCombineColors(std::vector<Color32> colors) { _CombineColors = std::move(colors); }

    bool NeedLoadDependency() const override { return !_TemplateId.empty() && !_TemplateDataEntity; }
    void AsyncLoadDependencyFromContents(const ResultBoxPtr& resultBox, ContentBase& dependent,
                                         const WaitCounterPtr& waitCounter) override;
    /// Takes the fetched file of the template. A missing or damaged one is recorded in `resultBox`.
    void ReadTemplate(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& file);

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    virtual Ref<AvatarFaceDecalContainerDataEntity> CreateSameKind() const = 0;
    void OnDestroy() override;

    Ref<AvatarFaceDecalContainerDataEntity> _TemplateDataEntity;
    Ref<AvatarFaceDecalDataEntity> _DecalData;
    std::string _TemplateId;
    std::vector<Color32> _CombineColors;
};

template <TagLiteral Tag>
class MakeUpDataEntity final : public Framed<Tag, 0, AvatarFaceDecalContainerDataEntity> {
    Ref<AvatarFaceDecalContainerDataEntity> CreateSameKind() const override { return MakeRef<MakeUpDataEntity>(); }
};

using AvatarLipDataEntity = MakeUpDataEntity<"facelip_">;
using AvatarFacefoundationDataEntity = MakeUpDataEntity<"facfouda">;
using AvatarEyeShadowDataEntity = MakeUpDataEntity<"eyeshdw_">;
using AvatarEyelinerDataEntity = MakeUpDataEntity<"eyeliner">;
using AvatarCheekDataEntity = MakeUpDataEntity<"faccheek">;
using AvatarFacebrightDataEntity = MakeUpDataEntity<"facbrght">;
using AvatarFacedarkDataEntity = MakeUpDataEntity<"facedark">;
using AvatarEyebrowDataEntity = MakeUpDataEntity<"eyebrow_">;
using AvatarWholeFaceDataEntity = MakeUpDataEntity<"wface___">;

} // namespace ADE

/// A make-up item whose template, if it has one, is loaded already.
class AvatarFaceDecalContainerData : public RuntimeDataOf<ADE::AvatarFaceDecalContainerDataEntity> {
public:
    explicit AvatarFaceDecalContainerData(const Ref<ADE::AvatarFaceDecalContainerDataEntity>& dataEntity);

    /// None when the item has no decal, or one without layers.
    const Ref<AvatarFaceDecalData>& decalData() const { return _DecalData; }
    /// The colours of the worn product, or else the item's own.
    std::vector<Color32> skuColorValue() const;
    void setSkuColorValue(std::vector<Color32> colors) { _SKUColorValue = std::move(colors); }

private:
    void OnDestroy() override;

    Ref<AvatarFaceDecalData> _DecalData;
    std::vector<Color32> _SKUColorValue;
};

template <class Entity>
class MakeUpData final : public AvatarFaceDecalContainerData {
public:
    explicit MakeUpData(const Ref<Entity>& dataEntity) : AvatarFaceDecalContainerData(dataEntity) {}
};

using AvatarLipData = MakeUpData<ADE::AvatarLipDataEntity>;
using AvatarFacefoundationData = MakeUpData<ADE::AvatarFacefoundationDataEntity>;
using AvatarEyeShadowData = MakeUpData<ADE::AvatarEyeShadowDataEntity>;
using AvatarEyelinerData = MakeUpData<ADE::AvatarEyelinerDataEntity>;
using AvatarCheekData = MakeUpData<ADE::AvatarCheekDataEntity>;
using AvatarFacebrightData = MakeUpData<ADE::AvatarFacebrightDataEntity>;
using AvatarFacedarkData = MakeUpData<ADE::AvatarFacedarkDataEntity>;
using AvatarEyebrowData = MakeUpData<ADE::AvatarEyebrowDataEntity>;
using AvatarWholeFaceData = MakeUpData<ADE::AvatarWholeFaceDataEntity>;
