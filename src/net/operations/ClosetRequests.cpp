#include "net/operations/ClosetRequests.h"

#include "core/AppConfig.h"
#include "wardrobe/ECClosetHelper.h"
#include "wardrobe/ECUser.h"

#include <nlohmann/json.hpp>

namespace {

namespace qn = com::corvantad::qn;

std::string CurrentRoleId() {
    return ECUser::instance().curRole().id();
}

} // namespace

const std::string& ClosetTarget::ResolveRoleId() {
    if (targetRoleId.empty())
        targetRoleId = CurrentRoleId();
    return targetRoleId;
}

std::string NetRequireClosetItems::hostURL() const {
    const auto configuration = AppConfig::serverConfig();
    if (!configuration)
        return {};
    const auto url = configuration->find("ec_resource_url");
    return url != configuration->end() && url->is_string() ? url->get<std::string>() : std::string();
}

Ref<AIO::Stream> NetRequireClosetItems::BuildMessage() {
    auto body = qn::RequireClosetItems::CreateBuilder();
    body.SetPageIndex(pageIndex).SetPageCount(pageCount).SetCountPerPage(itemCountPerPage);
    body.AddRangeTags(ECClosetHelper::GetProductTags(productTagsHash));
    return WriteToStream(body.SetRoleId(ResolveRoleId()).Build());
}

Ref<AIO::Stream> NetRequireClosetItem::BuildMessage() {
    return WriteToStream(
        qn::RequireClosetItem::CreateBuilder().SetClosetItemId(closetItemId).SetRoleId(ResolveRoleId()).Build());
}

Ref<AIO::Stream> NetRequireGenClosetItemFromProduct::BuildMessage() {
    auto body = qn::RequireGenClosetItemFromProduct::CreateBuilder();
    return WriteToStream(body.SetCommodityId(commodityId).SetProductId(productId).Build());
}

Ref<AIO::Stream> NetRequireDeleteClosetItem::BuildMessage() {
    return WriteToStream(
        qn::RequireDeleteClosetItem::CreateBuilder().SetClosetItemId(closetItemId).SetRoleId(CurrentRoleId()).Build());
}

Ref<AIO::Stream> NetRequireIsClosetItemsExist::BuildMessage() {
    auto body = qn::RequireIsClosetItemsExist::CreateBuilder();
    return WriteToStream(body.AddRangeClosetItemIdList(closetItemIdList).SetRoleId(ResolveRoleId()).Build());
}
