/*
 * Loads what a SKU's make-up depends on, claims slots for the SKU in a suit and fills them with
 * runtime data built by category, and reads and writes the adapter's file. Asynchronous loads are
 * counted on a wait counter, whose WaitAll runs the caller's callback. Errors while loading or
 * filling go to the result box, and onDataUnusable is called where a component itself fails.
 * Callbacks may empty the adapter in the middle of a call, so the loops either work on a copy of
 * the SKU or test it again.
 */
#include "wardrobe/SkuAdapter.h"

#include "content/ContentBase.h"
#include "core/WaitCounter.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "io/ABinaryWriter.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

namespace AShop {
namespace {

using ABase::Utility::IsNullOrEmpty;
using Data = Ref<AvatarAccessoryDataBase>;
using SlotItems = AvatarClothesSuitInstance::SlotItems;

/// The message key for a product whose files are unusable.
constexpr const char* kBadProductTip = "NetBadAndNeedRelogin";

// Requires the resource to be there, so builders for which it is optional test for it first; the
// nail's is required.
template <class Entity>
Ref<Entity> ReadBaseResource(const SkuComponent& component) {
    Require(component.baseResourceData, "The ornament's base resource");
    return ABase::Utility::ReadFromFileBytes<Entity>(component.baseResourceData);
}

Data BuildGarment(const SkuComponent& component) {
    const auto entity = MakeRef<ADE::AvatarClothesDataEntity>();
    component.SetToClothesDataEntity(*entity);
    return MakeRef<AvatarClothesData>(entity);
}

Data BuildDecoration(const SkuComponent& component) {
    const auto entity = MakeRef<ADE::AvatarDecorationDataEntity>();
    component.SetToDecorationDataEntity(*entity);
    return MakeRef<AvatarDecorationData>(entity);
}

// The fit is set before the base resource is looked at, so a hair that is built as a decoration
// gets it too.
Data BuildHair(const SkuComponent& component, const SlotItems& slot) {
    if (const Ref<AIO::DataChunk>& fit = slot.clothesItem->extraFileData(); !IsNullOrEmpty(fit))
        slot.runtimeItem->setHairDiffData(AIO::ASerialization::LoadFromDataChunk<ADE::MeshDiffDataEntity>(fit));
    if (IsNullOrEmpty(component.baseResourceData))
        return BuildDecoration(component);

    const auto entity = ReadBaseResource<ADE::AvatarHairDataEntity>(component);
    // The component's own materials and lighting replace those of the base resource only when it
    // has them.
    if (component.materialDatas)
        entity->setMaterialDatas(component.materialDatas);
    if (component.lightingData)
        entity->setLightingData(component.lightingData);
    return MakeRef<AvatarHairData>(entity);
}

Data BuildEyeball(const SkuComponent& component) {
    // No base resource means nothing to show, not an error, so Require is not reached.
    if (!component.baseResourceData)
        return nullptr;
    return MakeRef<AvatarEyeballData>(ReadBaseResource<ADE::AvatarEyeballDataEntity>(component));
}

Data BuildEyelash(const SkuComponent& component, std::vector<Color32> colors) {
    if (!component.baseResourceData)
        return nullptr;
    const auto data = MakeRef<AvatarEyelashData>(ReadBaseResource<ADE::AvatarEyelashDataEntity>(component));
    data->setSkuColorValue(std::move(colors));
    return data;
}

Data BuildMakeUp(const SkuComponent& component, std::vector<Color32> colors) {
    // AsyncLoadDependencyFromContent has the component read this entity. While it is null, nothing
    // is built and no error is raised.
    if (!component.decalContainerDataEntity)
        return nullptr;
    Data data = AvatarDefHelper::CreateDataInstance(component.decalContainerDataEntity);
    data.As<AvatarFaceDecalContainerData>()->setSkuColorValue(std::move(colors));
    return data;
}

Data BuildOrnament(const SkuComponent& component, const SlotItems& slot, std::vector<Color32> colors) {
    using Ornament = AvatarModelSubCategory_Ornament;
    switch (static_cast<Ornament>(component.subCategory)) {
    case Ornament::Hair: return BuildHair(component, slot);
    case Ornament::EyeBall: return BuildEyeball(component);
    case Ornament::Nail: return MakeRef<AvatarNailData>(ReadBaseResource<ADE::AvatarNailDataEntity>(component));
    case Ornament::EyeLash: return BuildEyelash(component, std::move(colors));
    // Every ornament not named above counts as make-up.
    default: return BuildMakeUp(component, std::move(colors));
    }
}

/// None when the component has nothing to show.
Data BuildRuntimeData(const SkuComponent& component, const SlotItems& slot, std::vector<Color32> colors) {
    switch (static_cast<AvatarModelCategory>(component.category)) {
    case AvatarModelCategory::SortedCloth:
    case AvatarModelCategory::Shoe: return BuildGarment(component);
    case AvatarModelCategory::Ornament: return BuildOrnament(component, slot, std::move(colors));
    case AvatarModelCategory::Decoration: return BuildDecoration(component);
    default: return nullptr;
    }
}

void LoadStoredMask(AvatarClothesSuitInstance& suit, const SlotItems& slot, const WaitCounterPtr& waitCounter,
                    ContentBase* requetor) {
    const Ref<AIO::DataChunk> mask = slot.clothesItem->extraFileData();
    // A mask that the suit already has for this slot is kept and not loaded again.
    if (slot.runtimeItem->skinMaskTexture() || IsNullOrEmpty(mask))
        return;
    // Must run once for each count added. The requetor is released first, because removing the
    // last count may let the final callback run.
    const auto done = [waitCounter, release = requetor ? requetor->AddNoneContentDependant() : Action()] {
        if (release)
            release();
        waitCounter->RemoveWaitCount();
    };
    // Counted before the load starts, so that a load which ends at once has a count to remove.
    waitCounter->AddWaitCount();
    try {
        suit.AsyncLoadClothsMaskTexture(slot.runtimeItem->trait(), mask, [done](const auto&) { done(); });
    } catch (...) {
        // A load that failed to start gives its count back here, or WaitAll would wait for it
        // forever. The exception goes on to the caller, which records it.
        done();
        throw;
    }
}

/// The adapter's own fields, which version 11 dropped.
void SkipOldPrefix(AIO::ABinaryReader& reader, std::uint32_t version) {
    // The values are dropped, but they must be read to bring the reader to the SKU's flag. Version
    // 10 has five texts; version 9 has four, then a number array and a string array.
    const int textCount = version == 10 ? 5 : 4;
    for (int i = 0; i < textCount; ++i)
        version >= 9 ? reader.ReadString() : reader.ReadStringObsolete();
    if (version <= 9) {
        reader.ReadUIntArray();
        version == 9 ? reader.ReadStringArray() : reader.ReadStringArrayObsolete();
    }
}

} // namespace

void SkuAdapter::AsyncLoadDependencyFromContent(const ResultBoxPtr& resultBox, ContentBase& dependent,
                                                Action safeCallback) {
    const auto waitCounter = std::make_shared<ABase::WaitCounter>();
    // By index, because a load may raise a box, which may empty this adapter.
    for (std::size_t i = 0; sku && i < sku->components.size(); ++i) {
        try {
            if (!sku->components[i].ReadDecalContainer())
                continue;
            // Held in a local, because starting the load may clear the component it came from.
            if (const auto entity = sku->components[i].decalContainerDataEntity; entity->NeedLoadDependency())
                entity->AsyncLoadDependencyFromContents(resultBox, dependent, waitCounter);
        } catch (...) {
            // The loop goes on with the other components, so onDataUnusable may be called more
            // than once.
            resultBox->SetError(std::current_exception(), kBadProductTip);
            if (onDataUnusable)
                onDataUnusable();
        }
    }
    // Reached after errors too: the callback tells that the loads have ended, not that they
    // succeeded.
    waitCounter->WaitAll(std::move(safeCallback));
}

void SkuAdapter::ReplaceClothesSuitInstanceEntityData(const std::string& closetItemOrSkuId,
                                                      const Ref<AIO::DataChunk>& pbItemDataChunk,
                                                      AvatarClothesSuitInstance& suitInstance) const {
    if (!hasComponents())
        return;
    const Sku worn = *sku; // Emptying a slot runs callbacks, which may empty this adapter.
    // Taken once, so that the claimed slots and the items recreated below share one stamp.
    const std::int32_t stamp = suitInstance.dataEntity()->getNextStamp();
    // Comes before the loop, because it may empty slots that the loop then fills.
    suitInstance.SetItemOwnerByConflictTypes(closetItemOrSkuId, worn.claimedTypes(), worn.invalidConflictTypes(), stamp,
                                             true);
    for (const SkuComponent& component : worn.components)
        suitInstance.RecreateClothesItem(component.category, component.subCategory, closetItemOrSkuId, stamp,
                                         pbItemDataChunk);
}

// The message is a copy because callers pass a slot's own, which the slot drops when it gets new bytes.
void SkuAdapter::AsyncSetToClothesSuitInstanceRuntimeData(const ResultBoxPtr& resultBox,
                                                          AvatarClothesSuitInstance& suitInstance,
                                                          com::corvantad::qn::SKUAdapter pbClosetItem,
                                                          std::int32_t stamp, bool forceOverride, Action callback,
                                                          ContentBase* requetor) const {
    const auto waitCounter = std::make_shared<ABase::WaitCounter>();
    try {
        if (hasComponents()) {
            const std::string& itemId = pbClosetItem.ClosetItemOrSkuId();
            // Encoded once and shared by the slots of all components.
            const auto itemBytes = MakeRef<AIO::DataChunk>(pbClosetItem);
            const Sku worn = *sku;
            suitInstance.SetItemOwnerByConflictTypes(itemId, worn.claimedTypes(), worn.invalidConflictTypes(), stamp,
                                                     forceOverride);
            for (const SkuComponent& component : worn.components) {
                SetModelDataToClothesSuitInstanceRuntimeData(itemId, itemBytes, component, suitInstance, forceOverride,
                                                             resultBox, waitCounter, requetor);
                // An error that was in the box before this call also ends the loop, after the
                // first component.
                if (resultBox->hasError())
                    break;
            }
        }
    } catch (...) {
        resultBox->SetError(std::current_exception(), "MemoryError");
    }
    // Also reached without components or after an error, so the callback still comes. It may run
    // after the caller's own try block has been left, so what it throws is shown as a critical
    // error here.
    waitCounter->WaitAll([callback = std::move(callback)] {
        try {
            if (callback)
                callback();
        } catch (...) {
            TipCriticalErrorWindow::ShowCurrentError("MemoryError",
                                                     TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
        }
    });
}

void SkuAdapter::SetModelDataToClothesSuitInstanceRuntimeData(
    const std::string& closetItemId, const Ref<AIO::DataChunk>& appClosetItemData, const SkuComponent& itemModel,
    AvatarClothesSuitInstance& suitInstance, bool forceOverride, const ResultBoxPtr& resultBox,
    const WaitCounterPtr& waitCounter, ContentBase* requetor) const {
    const std::optional<SlotItems> slot =
        suitInstance.RequestClothesRuntimeItem(closetItemId, itemModel.category, itemModel.subCategory);
    // Unless forced, a slot whose stored item is not valid is left as it is, with no error.
    if (!slot || (!forceOverride && !slot->clothesItem->isValid()))
        return;
    try {
        slot->clothesItem->id = closetItemId;
        slot->clothesItem->setAppClosetItemData(appClosetItemData);

        const auto category = static_cast<AvatarModelCategory>(itemModel.category);
        // Only these categories keep a mask in the extra file data; for hair the same field holds
        // the fit that BuildHair reads.
        if (category == AvatarModelCategory::SortedCloth || category == AvatarModelCategory::Shoe)
            LoadStoredMask(suitInstance, *slot, waitCounter, requetor);
        // Data already there is kept, so a repeated load does not build it again; the id and
        // message above are renewed regardless. The component comes from the caller, so the
        // adapter may have no SKU, and then there are no colours.
        if (!slot->runtimeItem->data())
            slot->runtimeItem->setData(
                BuildRuntimeData(itemModel, *slot, sku ? sku->colorValues() : std::vector<Color32>()));
    } catch (...) {
        // The error is stored with the item's id before onDataUnusable runs. It is not thrown
        // further, so the caller has to look at the result box.
        resultBox->SetError(std::current_exception(), kBadProductTip, slot->clothesItem->id);
        if (onDataUnusable)
            onDataUnusable();
    }
}

void SkuAdapter::WriteTo(AIO::ABinaryWriter& writer) const {
    // The flag lets ReadFrom tell an adapter without a SKU from one with an empty SKU.
    writer.Write(sku.has_value());
    if (sku)
        sku->WriteTo(writer);
}

void SkuAdapter::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    if (header.ver <= 10)
        SkipOldPrefix(reader, header.ver);
    // The old SKU is dropped and a new one read into, since Sku::ReadFrom leaves fields that an
    // old version lacks untouched.
    sku.reset();
    if (reader.ReadBoolean())
        sku.emplace().ReadFrom(reader, header);
}

void SkuAdapter::OnDestroy() {
    // Only the components go; ids and colours stay readable. From then on hasComponents is false,
    // so putting the SKU on a suit does nothing, and a running dependency loop ends at its next
    // size test.
    if (sku)
        sku->components.clear();
    ObjectReference::OnDestroy();
}

} // namespace AShop
