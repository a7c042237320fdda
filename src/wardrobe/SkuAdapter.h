#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "wardrobe/Sku.h"

#include <optional>

class AvatarClothesSuitInstance;

namespace com::corvantad::qn {
class SKUAdapter;
}

namespace AShop {

/// Holds one SKU with all its resources, stores it as one file, and puts it on a suit. It may be read on a worker; all
/// else is main thread only.
///
/// A product goes on in two steps: it takes its slots in the stored suit, and then, as on every later load, it fills
/// those that it still owns with runtime data.
class SkuAdapter final : public ABase::ObjectReference, public AIO::IVNSerialization {
public:
    SkuAdapter() = default;
    explicit SkuAdapter(const com::corvantad::qn::SKU& message) : sku(message) {}

    /// Reads the make-up components' entities and loads their templates for `dependent`. Errors go to `resultBox`.
    void AsyncLoadDependencyFromContent(const ResultBoxPtr& resultBox, ContentBase& dependent, Action safeCallback);

    /// The first step, under the suit's next stamp. `pbItemDataChunk` is the product's encoded shop message.
    void ReplaceClothesSuitInstanceEntityData(const std::string& closetItemOrSkuId,
                                              const Ref<AIO::DataChunk>& pbItemDataChunk,
                                              AvatarClothesSuitInstance& suitInstance) const;

    /// The second step. It stops at the first slot that fails, and calls back once, when all that it began has ended.
    void AsyncSetToClothesSuitInstanceRuntimeData(const ResultBoxPtr& resultBox,
                                                  AvatarClothesSuitInstance& suitInstance,
                                                  com::corvantad::qn::SKUAdapter pbClosetItem, std::int32_t stamp,
                                                  bool forceOverride, Action callback,
                                                  ContentBase* requetor = nullptr) const;

    /// The second step for one component. Without `forceOverride` the slot's stored item must be valid. A stored skin
    /// mask is loaded under a count on `waitCounter`, and keeps `requetor` from becoming ready meanwhile.
    void SetModelDataToClothesSuitInstanceRuntimeData(const std::string& closetItemId,
                                                      const Ref<AIO::DataChunk>& appClosetItemData,
                                                      const SkuComponent& itemModel,
                                                      AvatarClothesSuitInstance& suitInstance, bool forceOverride,
                                                      const ResultBoxPtr& resultBox, const WaitCounterPtr& waitCounter,
                                                      ContentBase* requetor = nullptr) const;

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("clstit__"); }
    std::uint32_t latestVersion() const override { return 12; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::optional<Sku> sku;
    /// Called when a component cannot be put on or its make-up cannot be read. Set by whoever can fetch the SKU's
    /// files again, so that the next load does not meet the same data.
    Action onDataUnusable;

private:
    bool hasComponents() const { return sku && !sku->components.empty(); }
    void OnDestroy() override;
};

} // namespace AShop
