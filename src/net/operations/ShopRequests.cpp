#include "net/operations/ShopRequests.h"

namespace APlainNet {

namespace {

namespace qn = com::corvantad::qn;

template <class Body>
auto ListBuilder(const ListQuery& query) {
    auto body = Body::CreateBuilder();
    body.SetProductCategory(query.productCategory);
    body.SetPageIndex(query.pageIndex).SetPageSize(query.pageSize).SetPageCount(query.pageCount);
    if (!query.nameLike.empty())
        body.SetNameLike(query.nameLike);
    return body;
}

} // namespace

Ref<AIO::Stream> SKURequest::BuildMessage() {
    return WriteToStream(qn::PlainRequireSKU::CreateBuilder().SetSkuId(skuId).Build());
}

Ref<AIO::Stream> SKUInfoListForSPURequest::BuildMessage() {
    return WriteToStream(qn::PlainRequireSKUInfoListForSPU::CreateBuilder().SetSpuId(spuId).Build());
}

Ref<AIO::Stream> SPUInfoListRequest::BuildMessage() {
    auto body = ListBuilder<qn::PlainRequireSPUInfoList>(*this);
    if (!brandId.empty())
        body.SetBrandId(brandId);
    return WriteToStream(body.Build());
}

Ref<AIO::Stream> BrandInfoListRequest::BuildMessage() {
    return WriteToStream(ListBuilder<qn::PlainRequireBrandInfoList>(*this).Build());
}

} // namespace APlainNet
