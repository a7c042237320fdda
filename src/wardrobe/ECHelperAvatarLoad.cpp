/*
 * Loads an avatar's content, then builds its suit's runtime data, and hands the content over only
 * when both have succeeded. Each stage checks the content and the result box again, because either
 * may have failed while the stage ran. The check of the cached files runs on each delivery, before
 * the suit is looked at.
 */
#include "content/ContentManager.h"
#include "document/AvatarData.h"
#include "render/LastFrameSceneRT.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECHelper.h"

namespace ECHelper {
namespace {

using ContentCallback = std::function<void(const Ref<AvatarContent>&)>;

/// None once the content has failed or been destroyed.
Ref<AvatarClothesSuitInstance> SuitOf(const AvatarContent& content) {
    return content.isAvailable() && content.avatarData() ? content.avatarData()->clothesSuitInstance() : nullptr;
}

// An error that has already halted the box is kept, as it tells more than the general one, which
// is set only for a failure that left no trace in this box.
void Fail(const ResultBoxPtr& resultBox, const ContentCallback& callback) {
    if (!resultBox->shouldHalt())
        resultBox->SetError(nullptr, "NetGeneralError");
    callback(nullptr);
}

void AsyncBuildSuit(const ResultBoxPtr& resultBox, const Ref<AvatarContent>& content, const ContentCallback& callback) {
    const Ref<AvatarClothesSuitInstance> suit = SuitOf(*content);
    if (!suit || resultBox->shouldHalt())
        return Fail(resultBox, callback);
    // The callback holds the content, so it stays alive until the build has answered.
    suit->AsyncBuildRuntimeData(resultBox, [resultBox, content, callback] {
        // A build that was cleared, or that failed under another load's box, leaves nothing in this one.
        const Ref<AvatarClothesSuitInstance> built = SuitOf(*content);
        // The suit is looked up anew, since the content may have failed or been destroyed during
        // the build.
        if (!built || built->state() != AvatarAccessoryDataBase::State::FullyReady || resultBox->shouldHalt())
            return Fail(resultBox, callback);
        callback(content);
    });
}

} // namespace

void AsyncForceLoadAndBuildAvatarData(const ResultBoxPtr& resultBox, const AvatarContent::AppData& appData,
                                      const std::string& avatarId, bool reload, ContentCallback callback) {
    const auto delivered = [resultBox, callback](const std::shared_ptr<AvatarContent>& content) {
        // Called for its effects only. The failure it finds may belong to another content, so this
        // load goes on and is judged by its own content and box.
        CheckContentResourceOK();
        AsyncBuildSuit(resultBox, content, callback);
    };
    try {
        ContentManager::instance().AsyncRequestContent<AvatarContent>(resultBox, appData, avatarId, delivered, reload);
    } catch (const engine::KeyNotFoundError& error) {
        // The content manager has not been started.
        resultBox->SetError(std::current_exception(), "GeneralError", error.what());
        callback(nullptr);
    }
}

bool CheckContentResourceOK() {
    if (!ContentBase::isLatestContentResourceError()) {
        // Starts a new list, so that a later failure deletes only the files cached after this
        // check.
        ContentBase::ClearLatestCacheFilePathList();
        return true;
    }
    ContentBase::RemoveLatestCacheFiles();
    // With the flag reset, one failure is reported once: the next call gives true unless another
    // content has failed by then.
    ContentBase::setIsLatestContentResourceError(false);
    LastFrameSceneRT::instance().setPauseSceneRender(true);
    return false;
}

} // namespace ECHelper
