/*
 * Turns a clip name into a clip by way of a name-keyed cache: a hit answers before the call
 * returns, a miss loads the bundle under "clip/" and decodes its bytes. The result goes into the
 * cache before the caller hears of it.
 */
#include "avatar/animation/ECAnimationClipGetter.h"

#include "avatar/animation/VNAnimationClip.h"
#include "content/assets/AssetManager.h"
#include "engine/assets/TextAsset.h"
#include "io/Utility.h"
#include "ui/TipCriticalErrorWindow.h"

namespace {

Ref<VNAnimationClip> ReadClip(AssetReference& bundle, const std::string& assetPath) {
    const Handle<engine::TextAsset> file =
        bundle.LoadFromAssetBundle("", AssetResourceType::AnimationClip).As<engine::TextAsset>();
    if (!file || file->bytes().empty()) {
        Log::Warning("load clip file failed from server, assetPath:  {}", assetPath);
        return nullptr;
    }
    try {
        // A missing or empty file is only logged, whereas bytes that throw while being decoded
        // bring up the critical error window; both end as null.
        return ABase::Utility::ReadFromFileBytes<VNAnimationClip>(ByteView(file->bytes()));
    } catch (...) {
        TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        return nullptr;
    }
}

} // namespace

void ECAnimationClipGetter::AsyncGetAnimationClip(const std::string& clipName, Callback callback) {
    const Ref<VNAnimationClip> cached = _ClipMap.TryGetValue(clipName);
    if (cached || clipName.empty())
        return callback(cached);

    const std::string assetPath = "clip/" + clipName;
    AssetManager::AsyncLoadAssetBundle(
        assetPath, [clipName, assetPath, callback = std::move(callback)](const AssetReferencePtr& bundle) {
            // Requests that overlapped share one load, and the first of them has filled the cache.
            Ref<VNAnimationClip> clip = Instance()._ClipMap.TryGetValue(clipName);
            if (!clip) {
                clip = ReadClip(*bundle, assetPath);
                // A failed read stores null, which the lookups take for a miss, so a later request
                // loads again.
                Instance()._ClipMap.Set(clipName, clip);
            }
            callback(clip);
        });
}
