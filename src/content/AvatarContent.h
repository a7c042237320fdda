#pragma once

#include "content/ContentBase.h"
#include "document/entities/AvatarAccessoryDataBase.h"

class AvatarData;
class AvatarDataCache;
class SkuAdapterContent;

namespace com::corvantad::qn {
class AvatarData;
}

/// One avatar, by its id: the document from the avatar server and the field cache, with the make-up shapes and the
/// closet items of its worn suit. When it is ready the suit's slots have their runtime data, not yet built.
class AvatarContent final : public ContentBase {
public:
    static constexpr std::string_view kTypeName = "ecavatar";

    /// What a request passes as its app data.
    struct AppData {
        explicit AppData(std::string role, std::string token = {})
            : roleId(role.empty() ? "_other_role_" : std::move(role)), avatarToken(std::move(token)) {}

        std::string roleId;
        /// Grants access to another user's avatar; may be empty.
        std::string avatarToken;
    };

    AvatarContent(std::any appData, std::string id, const StatePtr& state);

    /// None before the server has answered, and once the content is destroyed.
    const Ref<AvatarData>& avatarData() const { return _AvatarData.ref(); }
    void setAvatarData(Ref<AvatarData> document);

    Ref<AvatarAccessoryDataBase> contentData() const override;
    std::string localCacheFilePath() const override;
    std::string localCacheCrcFilePath() const override;
    float assumedSelfLoadProgressRatio() const override { return 0.3f; }
    bool shouldLoadBySelf() const override { return true; }

    void AsyncStartLoadBySelf(const ResultBoxPtr& resultBox, SuccessCallback downloadFinishCallback) override;
    /// `data` is an avatar message, encoded or as the chunk's unserialized object.
    void AsyncSetBinaryData(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& data,
                            Action finishCallback) override;
    /// Loads the worn suit again; the document stays.
    void AsyncRebuildWithContentDataReady(const ResultBoxPtr& resultBox, Action finishCallback) override;
    void OnDestroy() override;

    /// Makes the next load of the suit leave the body's skin mask as it is. That load clears it.
    bool keepLastBodySkinMaskTexture = false;

private:
    class SuitLoad;

    /// Throws for a manual content, which has none.
    const AppData& avatarAppData() const;
    void OnDocumentFilled(const ResultBoxPtr& resultBox, const Action& finishCallback);
    void AsyncStartLoadClothesSuitInstance(const ResultBoxPtr& resultBox, Action finishCallback);

    std::any dataToCache() const override;
    void DoCacheToLocalT(const CacheFiles& files, const std::any& data) const override;

    RuntimeRef<AvatarData> _AvatarData;
    std::shared_ptr<const com::corvantad::qn::AvatarData> _PDAvatarData;
    std::shared_ptr<AvatarDataCache> _AvatarDataCache;
    std::vector<Ref<SkuAdapterContent>> _ChildrenContents;
    /// Whether `_PDAvatarData` is the server's answer to the current load.
    bool _LoadFromServer = false;
};
