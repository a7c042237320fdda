#pragma once

// The closet service. The module's own flows do not use it: worn items come inside the avatar, others from the shop.

#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

/// A closet request keeps its last answer when the server reports an error.
template <class Response>
class NetClosetOperation : public NetOperation<Response> {
protected:
    explicit NetClosetOperation(int messageId)
        : NetOperation<Response>(ServicePathEnum::AvatarStoreService, messageId) {}

private:
    void OnResponsed(NetMessage::ErrorCode errorCode, AIO::Stream& response) override {
        if (errorCode == NetMessage::ErrorCode::OK)
            this->resp = Response::ParseFrom(response);
    }
};

/// Whose closet is asked.
struct ClosetTarget {
    /// When empty, it becomes the current role's id as the body is built.
    std::string targetRoleId;

protected:
    const std::string& ResolveRoleId();
};

/// One page of a closet.
class NetRequireClosetItems final : public NetClosetOperation<com::corvantad::qn::ResponseClosetItems>,
                                    public ClosetTarget {
public:
    NetRequireClosetItems() : NetClosetOperation(200000) {}

    int pageIndex = 0;
    int pageCount = 0;
    int itemCountPerPage = 0;
    int productTagsHash = 0;

    std::string hostURL() const override;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

class NetRequireClosetItem final : public NetClosetOperation<com::corvantad::qn::ResponseClosetItem>,
                                   public ClosetTarget {
public:
    NetRequireClosetItem() : NetClosetOperation(200001) {}

    std::string closetItemId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

class NetRequireGenClosetItemFromProduct final
    : public NetClosetOperation<com::corvantad::qn::ResponseGenClosetItemFromProduct> {
public:
    NetRequireGenClosetItemFromProduct() : NetClosetOperation(200002) {}

    std::string commodityId;
    std::string productId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

/// Deletes from the current role's closet.
class NetRequireDeleteClosetItem final : public NetClosetOperation<com::corvantad::qn::ResponseDeleteClosetItem> {
public:
    NetRequireDeleteClosetItem() : NetClosetOperation(200003) {}

    std::string closetItemId;

private:
    Ref<AIO::Stream> BuildMessage() override;
};

class NetRequireIsClosetItemsExist final : public NetClosetOperation<com::corvantad::qn::ResponseIsClosetItemsExist>,
                                           public ClosetTarget {
public:
    NetRequireIsClosetItemsExist() : NetClosetOperation(200010) {}

    std::vector<std::string> closetItemIdList;

private:
    Ref<AIO::Stream> BuildMessage() override;
};
