#pragma once

#include "document/AvatarServerFieldID.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "wardrobe/RuntimeClothesItem.h"

#include <array>
#include <map>
#include <optional>

namespace ADE {
class MaterialArrayDataEntity;
class MeshDataEntity;
} // namespace ADE

/// Where a mask may be kept (see AModules_ClothesSuitInstance_UpdateBodyMaskTexture): the digest of the pixels of the
/// colours that it is drawn from, and the start of the paths of the files that keep it. Either empty keeps nothing.
struct KeptMask {
    std::uint32_t colorDigest = 0;
    std::string keptIn;
};

/// What an avatar wears: the stored suit, the runtime data of each worn item, and the skin masks. Building or
/// referencing the suit builds or references every item. It may be made on a worker; all else is main thread only.
///
/// A product owns the slots that its conflict list names, also those in which it puts nothing.
class AvatarClothesSuitInstance final : public RuntimeDataOf<ADE::AvatarClothesSuitInstanceDataEntity> {
public:
    using RuntimeClothesItem = ::RuntimeClothesItem;
    /// Null in an empty slot.
    using RuntimeItemPtr = std::shared_ptr<RuntimeClothesItem>;
    using TextureCallback = std::function<void(Handle<engine::Texture>)>;

    struct SlotItems {
        RuntimeItemPtr runtimeItem;
        std::shared_ptr<ADE::ClothesItem> clothesItem;
    };

    explicit AvatarClothesSuitInstance(const Ref<ADE::AvatarClothesSuitInstanceDataEntity>& dataEntity);

    TessilHandle nativeHandle() const { return _NativeHandle.get(); }
    /// H0 without shoes.
    AvatarModelSubCategory_Shoe heelHeightGrade() const;

    /// Creates neither item.
    SlotItems GetClosetSuitItem(const AvatarClothesSuitSlotTrait& trait);
    /// Both items of a slot, created if need be. None unless the slot exists and `ownerItemId` owns it.
    std::optional<SlotItems> RequestClothesRuntimeItem(const std::string& ownerItemId, std::uint32_t category,
                                                       std::uint32_t subCategory);
    /// A runtime item for the trait to put in its slot.
    RuntimeItemPtr AddClothesItem(const AvatarClothesSuitSlotTrait& trait);
    /// Destroys the item that `runtimeItem` holds, which is empty by the time the item's destruction runs.
    static void ClearRuntimeClothesItem(RuntimeItemPtr& runtimeItem);

    /// Claims the slots of `conflictTypes`, except the unsupported ones. A product that is newly put on takes and
    /// empties them all. One that is worn already gets those that have no owner and carry no other stamp, so worn
    /// products must claim newest first.
    void SetItemOwnerByConflictTypes(const std::string& owerItemId, std::span<const std::uint32_t> conflictTypes,
                                     std::span<const std::uint32_t> unsupportedConflictTypes, std::int32_t stamp,
                                     bool editorNewAndForceOverride);
    /// Puts a product in a slot, whose runtime item goes. Null when there is no such slot.
    std::shared_ptr<ADE::ClothesItem> RecreateClothesItem(std::uint32_t category, std::uint32_t subCategory,
                                                          const std::string& itemId, std::int32_t stamp,
                                                          const Ref<AIO::DataChunk>& appItemData);
    /// Takes a product off. Owners and dirty flags stay.
    void SetClosetItemInvalid(std::string closetItemId);
    /// Restores the suit from a backup. Slots with the same product in both keep their items.
    void CopyFromDataEntity(const ADE::AvatarClothesSuitInstanceDataEntity& srcEntity);

    /// Brings the stored suit up to date for an upload. A failure goes to `resultBox`; the callback runs either way.
    void AsyncSyncRuntimeDataToDataEntity(const ResultBoxPtr& resultBox, const Action& callback);

    /// Holds the masks, under the ids of the server fields that store them. None once the suit is destroyed.
    Ref<AModules::TextureFamily> nativeTextureFamily() override;
    Handle<engine::Texture> GetMaskTexture(AvatarServerFieldID key) const;
    void RemoveMaskTexture(AvatarServerFieldID key);
    Handle<engine::Texture> bodySkinMaskTex() const;

    // Each draws a mask, which has the colours of its first texture and no alpha where that is hidden. When it cannot
    // be drawn, that texture itself is returned.
    Handle<engine::Texture>
    UpdateBodyMaskTexture(const Handle<engine::Texture>& srcColorTex,
                          std::span<const Ref<ADE::TextureDataEntity>> upperLayerMaskTextureDataEntities,
                          const KeptMask& kept = {});
    /// Begins decoding on tessil's threads the garments' masks that the next UpdateBodyMaskTexture with the same masks
    /// and `kept` multiplies in, unless `kept` keeps the mask that it would draw. Whether it began any.
    static bool BeginBodyMaskCovers(std::span<const Ref<ADE::TextureDataEntity>> upperLayerMaskTextureDataEntities,
                                    const KeptMask& kept);
    /// Whether every decode begun by BeginBodyMaskCovers and not yet taken has finished, so that the body mask that
    /// takes them does not wait for them.
    static bool BodyMaskCoversDecoded();
    /// `srcAlphaTex` may be none; only a mask without it is kept.
    Handle<engine::Texture> UpdateBodyMaskTextureWithColorAndAlpha(const Handle<engine::Texture>& srcColorApha,
                                                                   const Handle<engine::Texture>& srcAlphaTex,
                                                                   const KeptMask& kept = {});
    /// The layers are those that AModules::SkinMaskTexGenerator holds. The files of `kept.keptIn`, unless empty, keep
    /// what the last few garments over the layer hide of it, so that a later build with the same garments finds it
    /// there, and with the digest of the texture's pixels the last few masks too.
    Handle<engine::Texture> UpdateClothesMaskTexture(const AvatarClothesSuitSlotTrait& trait,
                                                     std::uint32_t targetLayerID,
                                                     const Handle<engine::Texture>& targetLayerTex,
                                                     std::span<const std::uint32_t> upperLayers,
                                                     const KeptMask& kept = {});

    // Each loads a stored mask and calls back once; with no texture when that failed.
    void AsyncLoadBodyMaskTexture(const Ref<AIO::DataChunk>& textureDataChunk, TextureCallback callback);
    void AsyncLoadClothsMaskTexture(const AvatarClothesSuitSlotTrait& trait,
                                    const Ref<AIO::DataChunk>& textureDataChunk, TextureCallback callback);
    /// Removes the textures of the body's and the cloth layers' masks. Their stored bytes stay.
    void ClearSkinMaskTextures();
    /// Removes masks along with their stored bytes, so that they are drawn anew.
    void ClearSkinMask(bool clearBodySKin, bool clearClothesSkin);

    /// Keeps the garment that the trait's slot holds, built and with its textures, while the suit is referenced, so
    /// that TakeKeptGarment can give it to the slot again rather than its being built and its textures decoded anew.
    /// One for each slot.
    void KeepGarment(const AvatarClothesSuitSlotTrait& trait);
    /// Gives the runtime item, if it holds no data, the garment kept for its slot, if that shows `mesh` in `materials`.
    /// Whether it did.
    bool TakeKeptGarment(RuntimeClothesItem& item, const ADE::MeshDataEntity* mesh,
                         const ADE::MaterialArrayDataEntity* materials);

    /// Also destroys every runtime item, and lets the kept garments go.
    void ClearRuntimeData() override;

    std::array<RuntimeItemPtr, ClothesSuitClothLayerIndex::Num> clothLayerRuntimeItems;
    std::array<RuntimeItemPtr, ClothesSuitOrnamentIndex::Num> ornamentRuntimeItems;
    RuntimeItemPtr sockRuntimeItem;
    RuntimeItemPtr shoeRuntimeItem;
    std::array<RuntimeItemPtr, ClothesSuitDecorationIndex::Num> decorationRuntimeItems;

private:
    void ClaimWornSlot(const AvatarClothesSuitSlotTrait& trait, const std::string& owner, std::int32_t stamp);
    void TakeOverSlot(const AvatarClothesSuitSlotTrait& trait, const std::string& owner, std::int32_t stamp);
    /// True when a runtime item had to go.
    bool CopySlotFrom(const AvatarClothesSuitSlotTrait& trait, const ADE::AvatarClothesSuitInstanceDataEntity& source);
    void AsyncLoadMaskTexture(AvatarServerFieldID key, const Ref<AIO::DataChunk>& textureDataChunk,
                              TextureCallback callback);
    void DestroyRuntimeItems();
    void OnDestroy() override;

    ABase::NativeRef _NativeHandle;
    Ref<AModules::TextureFamily> _NativeTextureFamily;
    /// The next runtime item's key among the dependencies; never reused.
    std::int32_t _ClothesDataKeyStart = 1000;
    std::map<const AvatarClothesSuitSlotTrait*, RuntimeRef<AvatarAccessoryDataBase>> _KeptGarments;
};
