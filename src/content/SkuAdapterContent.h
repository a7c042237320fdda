#pragma once

#include "content/ContentBase.h"
#include "core/AsyncWorkSet.h"

class RawFileContent;

namespace AShop {
class SkuAdapter;
}

/// A closet item: one SKU with all its resources. Its app data is the item's `com::corvantad::qn::SKUAdapter` message.
///
/// It comes from the cache, else from the package, else it is built from that message, with each resource fetched as a
/// raw file. One that was built is cached whole, so that the next run reads one file.
class SkuAdapterContent final : public ContentBase {
public:
    static constexpr std::string_view kTypeName = "ecclosetitem";

    using ContentBase::ContentBase;

    /// None after a failed load.
    const Ref<AShop::SkuAdapter>& skuAdapter() const { return _SKUAdapter; }

    float assumedSelfLoadProgressRatio() const override { return 0.1f; }
    bool shouldLoadBySelf() const override { return true; }
    void AsyncStartLoadBySelf(const ResultBoxPtr& resultBox, SuccessCallback finishedCallback) override;
    /// Builds the item from its message; `data` is not used.
    void AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                            Action safeCallback) override;
    void AsyncRebuildWithContentDataReady(const ResultBoxPtr& resultBox, Action selfFinishCallback) override;
    void OnReady() override;
    void OnDestroy() override;
    /// Also rejects the resource files that the item was built from.
    void RejectData() override;

private:
    class ResourceLoads;

    void DoLoadFromCache(const ResultBoxPtr& resultBox, const Action& done);
    void DoLoadFromStreamingAssetsOrServer(const ResultBoxPtr& resultBox, const Action& done);
    void DoLoadFromPackagedBytes(const ResultBoxPtr& resultBox, AIO::Stream& bytes, const Action& done);
    void DoBuildClothesDataFromLocalData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& file,
                                         const Action& done);
    /// `fromCache`: an adapter read from the cache, which on failure is removed and fetched again instead.
    void BuildFromAdapter(const ResultBoxPtr& resultBox, const Ref<AShop::SkuAdapter>& adapter, const Action& done,
                          bool fromCache = false);
    void DoLoadFromServer(const ResultBoxPtr& resultBox, const Action& done);
    void OnResourcesLoaded(const ResultBoxPtr& resultBox, const Action& done);

    std::any dataToCache() const override;
    void DoCacheToLocalT(const CacheFiles& files, const std::any& data) const override;
    void setSkuAdapter(Ref<AShop::SkuAdapter> adapter);

    Ref<AShop::SkuAdapter> _SKUAdapter;
    /// Those that the item was last built from. Their memory only: the manager collects them as ever.
    std::vector<std::shared_ptr<RawFileContent>> _ResourceFiles;
    AsyncWorkSet _AsyncWorkSet;
    /// Built from the message, and so not in the cache yet.
    bool _LoadFromServer = true;
};
