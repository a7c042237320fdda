#pragma once

#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

/// The shop's requests, which travel without an envelope. An empty filter text is not sent.
namespace APlainNet {

class SKURequest final : public NetOperation<com::corvantad::qn::PlainResponseSKU> {
public:
    SKURequest() : NetOperation(ServicePathEnum::GetSKUService) {}

    std::string skuId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

class SKUInfoListForSPURequest final : public NetOperation<com::corvantad::qn::PlainResponseSKUInfoListForSPU> {
public:
    SKUInfoListForSPURequest() : NetOperation(ServicePathEnum::SKUInfoListService) {}

    std::string spuId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

/// Which page of which list is asked for.
struct ListQuery {
    int productCategory = 0;
    int pageIndex = 0;
    int pageSize = 0;
    int pageCount = 0;
    std::string nameLike;
};

class SPUInfoListRequest final : public NetOperation<com::corvantad::qn::PlainResponseSPUInfoList>, public ListQuery {
public:
    SPUInfoListRequest() : NetOperation(ServicePathEnum::SPUInfoListService) {}

    std::string brandId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

class BrandInfoListRequest final : public NetOperation<com::corvantad::qn::PlainResponseBrandInfoList>,
                                   public ListQuery {
public:
    BrandInfoListRequest() : NetOperation(ServicePathEnum::BrandInfoListService) {}

private:
    Ref<AIO::Stream> BuildMessage() override;
};

} // namespace APlainNet
