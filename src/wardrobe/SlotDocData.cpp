/*
 * Creates, writes and reads the document of a make-up slot. The slot chosen at construction picks
 * the file tag and the starting opacity, but the body does not name it, so a body must be read
 * into an object made for the same slot.
 */
#include "wardrobe/SlotDocData.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

AvatarClothesSuitSlotFaceDecalDocDataBase::AvatarClothesSuitSlotFaceDecalDocDataBase(
    ClothesSuitOrnamentIndex::Value slot)
    : m_slot(slot), _DecalOpaque(slot == ClothesSuitOrnamentIndex::WholeFace ? 1.0f : 0.5f) {}

AIO::FileTag AvatarClothesSuitSlotFaceDecalDocDataBase::headerTag() const {
    switch (m_slot) {
    case ClothesSuitOrnamentIndex::Lip: return "cssdlip_";
    case ClothesSuitOrnamentIndex::FaceFoundation: return "cssdff__";
    case ClothesSuitOrnamentIndex::EyeShadow: return "cssdes__";
    case ClothesSuitOrnamentIndex::Eyeliner: return "cssdel__";
    case ClothesSuitOrnamentIndex::EyeLash: return "cssdels_";
    case ClothesSuitOrnamentIndex::Cheek: return "cssdck__";
    case ClothesSuitOrnamentIndex::FaceBright: return "cssdfb__";
    case ClothesSuitOrnamentIndex::FaceDark: return "cssdfd__";
    case ClothesSuitOrnamentIndex::Eyebrow: return "cssdeb__";
    case ClothesSuitOrnamentIndex::WholeFace: return "cssdwf__";
    // Any other slot gets the empty tag, as in the base class.
    default: return {};
    }
}

void AvatarClothesSuitSlotFaceDecalDocDataBase::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(latestVersion());
    writer.Write(_DecalOpaque);
    writer.Write(_ShapeContentId);
}

void AvatarClothesSuitSlotFaceDecalDocDataBase::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    // It has to be consumed although nothing uses it, or the opacity would be read from its bytes.
    reader.ReadInt32(); // The body's own version, of which there is only one.
    _DecalOpaque = reader.ReadSingle();
    _ShapeContentId = reader.ReadString();
}
