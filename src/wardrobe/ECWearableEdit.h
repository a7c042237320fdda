#pragma once

// The wardrobe editors: each puts one shop product on the main avatar, or takes one off, and rebuilds the avatar where
// it stands. What they write goes into the stored suit's slots, which the next upload sends. Main thread only.

#include "core/AsyncResultBox.h"
#include "core/Types.h"

#include <cstdint>
#include <memory>
#include <string>

class AvatarEx;
class ContentBase;
class SkuAdapterContent;

namespace AShop {
class SkuAdapterInfo;
}

class ECWearableEdit {
public:
    /// Runs once. Success comes only after the avatar is rebuilt; the content is none when it was never requested.
    using TakeOnCallback = std::function<void(bool success, const std::shared_ptr<SkuAdapterContent>& content)>;

    explicit ECWearableEdit(std::int32_t productTagsHash) : _ProductTagsHash(productTagsHash) {}
    virtual ~ECWearableEdit() = default;

    std::int32_t productTagsHash() const { return _ProductTagsHash; }

    /// Puts the product on. Only the latest take-on of any editor goes on: starting one cancels `resultBox` of the one
    /// pending, which then calls back false. Without a main avatar, its document or its suit it calls back false.
    /// Returns the requested content, none when nothing was requested.
    std::shared_ptr<SkuAdapterContent> AsyncTakeOnClosetItem(const std::shared_ptr<AShop::SkuAdapterInfo>& closetItem,
                                                             const ResultBoxPtr& resultBox, TakeOnCallback callback);
    /// The same with the item of that id in the current role's closet; false and none when it has none.
    virtual std::shared_ptr<ContentBase>
    AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId, TakeOnCallback callback);
    /// Takes every worn item of that id off and dresses the freed slots from the born suit. `callback` may be empty.
    virtual void AsyncTakeOffClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId,
                                        Action callback);
    /// Ends the editor.
    virtual void Destroy() {}

protected:
    /// The result box of the take-on that is pending, of whichever editor; none when there is none.
    static ResultBoxPtr& lastTakeOnAsyncRequest();

    const std::int32_t _ProductTagsHash;
};

/// The hair panel's editor.
class ECHairEdit final : public ECWearableEdit {
public:
    using ECWearableEdit::ECWearableEdit;
};

/// Garments: before a take-on it takes off what the product displaces, and afterwards dresses the freed slots from the
/// born suit.
class ECClothEdit final : public ECWearableEdit {
public:
    using ECWearableEdit::AsyncTakeOnClosetItem;
    using ECWearableEdit::ECWearableEdit;

    std::shared_ptr<ContentBase> AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId,
                                                       TakeOnCallback callback) override;
    void Destroy() override;

    /// Takes every worn item of that id off but shoes, and clears the skin masks when a cloth layer went.
    void SetClosetItemInvalid(const std::string& closetItemId);
};

/// Decorations, which come off one model at a time.
class ECPeiJianEdit final : public ECWearableEdit {
public:
    using ECWearableEdit::AsyncTakeOnClosetItem;
    using ECWearableEdit::ECWearableEdit;

    std::shared_ptr<ContentBase> AsyncTakeOnClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId,
                                                       TakeOnCallback callback) override;
    void AsyncTakeOffClosetItem(const ResultBoxPtr& resultBox, const std::string& closetItemId,
                                Action callback) override;
};

/// Nails.
class ECMeiJiaEdit final : public ECWearableEdit {
public:
    using ECWearableEdit::ECWearableEdit;
};

/// Eyes.
class ECMeiTongEdit final : public ECWearableEdit {
public:
    using ECWearableEdit::ECWearableEdit;
};
