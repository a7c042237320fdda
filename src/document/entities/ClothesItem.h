#pragma once

#include "core/Types.h"

#include <memory>
#include <string>

class AvatarClothesSuitItemSlotDocDataBase;
class AvatarClothesSuitSlotFaceDecalDocDataBase;
class HairParam;
struct AvatarClothesSuitSlotTrait;

namespace AIO {
class ABinaryReader;
class ABinaryWriter;
class DataChunk;
struct FileInfo;
} // namespace AIO

namespace com::corvantad::qn {
class SKUAdapter;
}

namespace ADE {

/// What a stored suit knows of the product in one slot. The objects that it parses from its bytes are made on first
/// use, which throws when the bytes are damaged.
class ClothesItem {
public:
    static constexpr std::int32_t INVALID_STAMP = -1;

    explicit ClothesItem(const AvatarClothesSuitSlotTrait& trait) : _Trait(&trait) {}

    const AvatarClothesSuitSlotTrait& trait() const { return *_Trait; }

    /// The encoded shop message of the product.
    const Ref<AIO::DataChunk>& appClosetItemData() const { return _AppClosetItemDataChunk; }
    void setAppClosetItemData(Ref<AIO::DataChunk> chunk);
    /// The framed file of the slot's document, or of the hair's colour.
    const Ref<AIO::DataChunk>& extraDocDataChunk() const { return _ExtraDocDataChunk; }
    void setExtraDocDataChunk(Ref<AIO::DataChunk> chunk) { _ExtraDocDataChunk = std::move(chunk); }
    /// A garment's skin mask, or the hair's fit to the head.
    const Ref<AIO::DataChunk>& extraFileData() const { return _ExtraFileDataChunk; }
    void setExtraFileData(Ref<AIO::DataChunk> chunk) { _ExtraFileDataChunk = std::move(chunk); }

    // Each is null when there is nothing to parse it from.
    std::shared_ptr<const com::corvantad::qn::SKUAdapter> pbAppClosetItemData();
    std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> docData();
    std::shared_ptr<AvatarClothesSuitSlotFaceDecalDocDataBase> faceDecalDocData();
    /// To change the colour use the suit's EditHairParam, or the change is never saved.
    Ref<HairParam> hairParam();
    void setHairParam(Ref<HairParam> param) { _DocumentData = std::move(param); }

    /// The document that is held already, or else a default one: the bytes are not consulted.
    std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> GetOrCreateDocData();

    /// Whether a product is worn here. A slot that a product only claims has an item without an id.
    bool isValid() const;

    /// Puts another product in the slot. A document or hair colour that is held stays, so it carries over.
    void Reset(std::string itemId, std::int32_t itemStamp, Ref<AIO::DataChunk> appItemData);
    /// Takes the id and the stamp and shares the bytes.
    void CopyFrom(const ClothesItem& other);
    void OnDestroy();

    void WriteTo(AIO::ABinaryWriter& writer) const;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header);

    std::string id;
    /// Grows with every product put on; all the slots of one product have the same.
    std::int32_t stamp = 0;

private:
    const AvatarClothesSuitSlotTrait* _Trait;
    Ref<AIO::DataChunk> _ExtraDocDataChunk;
    Ref<AIO::DataChunk> _ExtraFileDataChunk;
    Ref<AIO::DataChunk> _AppClosetItemDataChunk;
    std::shared_ptr<const com::corvantad::qn::SKUAdapter> _pbAppClosetItemData;
    std::shared_ptr<AvatarClothesSuitItemSlotDocDataBase> _ExtraDocData;
    Ref<HairParam> _DocumentData;
};

/// What is known of a slot but not stored.
struct ClothesItemHelperData {
    /// Marks a change, with a stamp that no other change in the process has.
    void MarkDirty();

    /// Changed since the last upload.
    bool dirty = false;
    /// Stands for the latest change, so that an upload can tell whether the slot has changed again since it was sent.
    std::uint64_t changeStamp = 0;
    /// The product that holds the slot, even if it puts nothing there.
    std::string ownerItemId;
};

} // namespace ADE
