#pragma once

// The shop's products (SPUs) and their SKUs, as far as this process has met them. They outlive a shutdown.
// Main thread only.

#include "core/Types.h"
#include "net/schema/ECDef.h"
#include "wardrobe/CommodityCategory.h"

#include <map>
#include <optional>

namespace AIO {
class DataChunk;
}

namespace AShop {

class SkuAdapter;

/// One SKU of a product. It is loaded once it has an adapter, which describes the SKU but holds none of its resources.
class SkuAdapterInfo {
public:
    SkuAdapterInfo(std::string spuId, com::corvantad::qn::SKUInfo summary)
        : _SPUId(std::move(spuId)), m_summary(std::move(summary)) {}

    const com::corvantad::qn::SKUInfo& summary() const { return m_summary; }
    const std::string& skuId() const { return m_summary.SkuId(); }

    void SetSKU(const com::corvantad::qn::SKU& pbSKU, Ref<SkuAdapter> adapter);
    // Each is none until the SKU is set.
    const Ref<SkuAdapter>& skuAdapater() const { return _SKUAdapater; }
    /// What a suit stores of a worn product, and what its content is requested with.
    const std::optional<com::corvantad::qn::SKUAdapter>& pbItem() const { return _PbItem; }
    /// That message, encoded on first use. A failure raises the critical error box and gives none.
    Ref<AIO::DataChunk> pbItemDataChunk();

    void OnDestroy();

private:
    std::string _SPUId;
    com::corvantad::qn::SKUInfo m_summary;
    Ref<SkuAdapter> _SKUAdapater;
    Ref<AIO::DataChunk> _PbSKUAdapterDataChunk;
    std::optional<com::corvantad::qn::SKUAdapter> _PbItem;
};

class SpuInfo {
public:
    using SkuPtr = std::shared_ptr<SkuAdapterInfo>;
    using SkuCallback = std::function<void(const SkuPtr&)>;

    SpuInfo(com::corvantad::qn::SPUInfo summary, CommodityCategory category)
        : productCategory(category), m_summary(std::move(summary)) {}

    /// Calls back once: at once with a SKU that is loaded, else when the shop has answered. Null is a failure, after
    /// which the next call asks again. With the category Unknown the SKU's tags decide the product's.
    static void AsyncLoadSKU(const std::string& spuId, const std::string& skuId, CommodityCategory category,
                             SkuCallback callback);

    const com::corvantad::qn::SPUInfo& summary() const { return m_summary; }
    const std::string& spuId() const { return m_summary.SpuId(); }
    const std::vector<SkuPtr>& skuInfos() const { return _SKUInfos; }
    /// Null when the product has no such SKU yet.
    SkuPtr GetSKUAdapterInfo(const std::string& skuId) const;
    /// Null for an empty id.
    SkuPtr GetOrCreateSKUAdapterInfo(const std::string& skuId);

    /// A category, or an ECClosetHelper::ProductTagsHash.
    CommodityCategory productCategory;

private:
    com::corvantad::qn::SPUInfo m_summary;
    std::vector<SkuPtr> _SKUInfos;
};

class SpuManager {
public:
    static SpuManager& instance() { return Global<SpuManager>(); }

    /// Null for an empty id. A product that exists keeps its category.
    std::shared_ptr<SpuInfo> GetOrCreateSPUInfo(const std::string& spuId, CommodityCategory category);

private:
    std::map<std::string, std::shared_ptr<SpuInfo>> _SPUInfos;
};

} // namespace AShop
