/*
 * Finds or creates the entries for products and their SKUs, and loads a SKU from the shop on
 * demand. AsyncLoadSKU gets the product from SpuManager and the SKU's entry from the product, then
 * sends a request whose answer fills that entry through SetSKU. The entries are shared, so whoever
 * holds one sees it become loaded.
 */
#include "wardrobe/SpuManager.h"

#include "io/DataChunk.h"
#include "net/operations/ShopRequests.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECClosetHelper.h"
#include "wardrobe/SkuAdapter.h"

#include <algorithm>

namespace qn = com::corvantad::qn;

namespace AShop {

void SkuAdapterInfo::SetSKU(const qn::SKU& pbSKU, Ref<SkuAdapter> adapter) {
    auto item = qn::SKUAdapter::CreateBuilder();
    _PbItem = item.SetClosetItemOrSkuId(pbSKU.SkuId()).SetSpuId(_SPUId).SetSku(pbSKU).SetFromSystem(0).Build();
    // Drops the encoding of the previous message, so that pbItemDataChunk encodes the new one.
    _PbSKUAdapterDataChunk = nullptr;
    _SKUAdapater = std::move(adapter);
}

Ref<AIO::DataChunk> SkuAdapterInfo::pbItemDataChunk() {
    try {
        if (!_PbSKUAdapterDataChunk && _PbItem)
            _PbSKUAdapterDataChunk = MakeRef<AIO::DataChunk>(*_PbItem);
        return _PbSKUAdapterDataChunk;
    } catch (...) {
        // Nothing was cached, so a later call tries the encoding again.
        TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        return nullptr;
    }
}

// Without its adapter the SKU counts as not loaded and AsyncLoadSKU requests it again. The message
// stays, so its bytes can still be encoded anew.
void SkuAdapterInfo::OnDestroy() {
    _PbSKUAdapterDataChunk = nullptr;
    _SKUAdapater = nullptr;
}

SpuInfo::SkuPtr SpuInfo::GetSKUAdapterInfo(const std::string& skuId) const {
    const auto found = std::ranges::find(_SKUInfos, skuId, &SkuAdapterInfo::skuId);
    return found != _SKUInfos.end() ? *found : nullptr;
}

SpuInfo::SkuPtr SpuInfo::GetOrCreateSKUAdapterInfo(const std::string& skuId) {
    if (skuId.empty())
        return nullptr;
    if (SkuPtr existing = GetSKUAdapterInfo(skuId))
        return existing;
    // The name is a placeholder, and SetSKU does not replace this summary.
    const qn::SKUInfo summary = qn::SKUInfo::CreateBuilder().SetSkuId(skuId).SetName("__").Build();
    return _SKUInfos.emplace_back(std::make_shared<SkuAdapterInfo>(spuId(), summary));
}

void SpuInfo::AsyncLoadSKU(const std::string& spuId, const std::string& skuId, CommodityCategory category,
                           SkuCallback callback) {
    const auto product = SpuManager::instance().GetOrCreateSPUInfo(spuId, category);
    const SkuPtr info = product ? product->GetOrCreateSKUAdapterInfo(skuId) : nullptr;
    // The callback runs here before AsyncLoadSKU returns, with null when either id is empty.
    if (!info || info->skuAdapater())
        return callback(info);

    const auto request = MakeRef<APlainNet::SKURequest>();
    request->skuId = skuId;
    request->Send([request, product, info, category, callback = std::move(callback)](bool success) {
        if (!success || !request->resp || !request->resp->HasSku())
            return callback(nullptr);
        const qn::SKU sku = request->resp->Sku();
        // Tests the category passed to this call, not the product's own, so a call with Unknown
        // replaces one that was set earlier.
        if (category == CommodityCategory::Unknown) {
            const auto listed = sku.TagsList();
            const std::vector<std::string> tags(listed.begin(), listed.end());
            product->productCategory =
                static_cast<CommodityCategory>(ECClosetHelper::FindBestAvailableProductTagsHash(tags));
        }
        // Another request for it may have been answered first.
        if (!info->skuAdapater())
            info->SetSKU(sku, MakeRef<SkuAdapter>(sku));
        callback(info);
    });
}

std::shared_ptr<SpuInfo> SpuManager::GetOrCreateSPUInfo(const std::string& spuId, CommodityCategory category) {
    if (spuId.empty())
        return nullptr;
    // The lookup inserts a null entry for a new id, which is filled through the reference; an
    // empty id must therefore be turned away first.
    std::shared_ptr<SpuInfo>& product = _SPUInfos[spuId];
    if (!product) {
        product = std::make_shared<SpuInfo>(qn::SPUInfo::CreateBuilder().SetSpuId(spuId).SetName("ManualSPU").Build(),
                                            category);
    }
    return product;
}

} // namespace AShop
