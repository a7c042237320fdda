/*
 * Loads the entity's texture into the native texture family and fetches it under the same key,
 * which both methods must share.
 */
#include "document/entities/TextureData.h"

#include "document/TextureFamily.h"

namespace {
constexpr std::int32_t kTextureKey = 0;
}

Handle<engine::Texture> TextureData::tex() {
    return dataEntity() ? nativeTextureFamily()->GetNativeTexture(kTextureKey) : nullptr;
}

void TextureData::StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& /*resultBox*/, bool forceSync) {
    AsyncLoadTexture(waitCounter, forceSync, kTextureKey, dataEntity());
}
