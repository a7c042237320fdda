#pragma once

#include "core/ObjectReferenceContainers.h"
#include "core/Types.h"

class VNAnimationClip;

using AAnimationClipDictionary = ABase::ObjectReferenceDictionary<VNAnimationClip>;

/// Fetches the clips that come one to a bundle, and keeps them for good.
class ECAnimationClipGetter {
public:
    using Callback = std::function<void(const Ref<VNAnimationClip>&)>;

    static ECAnimationClipGetter& Instance() { return Global<ECAnimationClipGetter>(); }

    /// Calls back once, with the clip or with none; at once when the clip is cached or the name is empty.
    void AsyncGetAnimationClip(const std::string& clipName, Callback callback);

private:
    AAnimationClipDictionary _ClipMap;
};
