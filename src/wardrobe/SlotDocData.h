#pragma once

#include "document/WearableTypes.h"
#include "io/IVNSerialization.h"

#include <string>

/// What the user has set for the item in one slot of a suit. It is stored, and uploaded, as a framed file.
class AvatarClothesSuitItemSlotDocDataBase : public AIO::IVNSerialization {
public:
    AIO::FileTag headerTag() const override { return {}; }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter&) const override {}
    void ReadFrom(AIO::ABinaryReader&, const AIO::FileInfo&) override {}
};

/// The document of a make-up slot. The slots' documents differ only in their tag and their first opacity.
class AvatarClothesSuitSlotFaceDecalDocDataBase : public AvatarClothesSuitItemSlotDocDataBase {
public:
    float decalOpaque() const { return _DecalOpaque; }
    void setDecalOpaque(float opacity) { _DecalOpaque = opacity; }
    /// The local content that shapes the make-up; empty for the slot's default.
    const std::string& shapeContentId() const { return _ShapeContentId; }
    void setShapeContentId(std::string contentId) { _ShapeContentId = std::move(contentId); }

    AIO::FileTag headerTag() const override;
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

protected:
    explicit AvatarClothesSuitSlotFaceDecalDocDataBase(ClothesSuitOrnamentIndex::Value slot);

private:
    ClothesSuitOrnamentIndex::Value m_slot;
    float _DecalOpaque;
    std::string _ShapeContentId;
};

template <ClothesSuitOrnamentIndex::Value Slot>
class FaceDecalDocData final : public AvatarClothesSuitSlotFaceDecalDocDataBase {
public:
    FaceDecalDocData() : AvatarClothesSuitSlotFaceDecalDocDataBase(Slot) {}
};

using AvatarClothesSuitSlot_LipDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::Lip>;
using AvatarClothesSuitSlot_FaceFoundationDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::FaceFoundation>;
using AvatarClothesSuitSlot_EyeShadowDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::EyeShadow>;
using AvatarClothesSuitSlot_EyeLinerDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::Eyeliner>;
using AvatarClothesSuitSlot_EyeLashDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::EyeLash>;
using AvatarClothesSuitSlot_CheekDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::Cheek>;
using AvatarClothesSuitSlot_FaceBrightDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::FaceBright>;
using AvatarClothesSuitSlot_FaceDarkDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::FaceDark>;
using AvatarClothesSuitSlot_EyeBrowDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::Eyebrow>;
using AvatarClothesSuitSlot_WholeFaceDocData = FaceDecalDocData<ClothesSuitOrnamentIndex::WholeFace>;
