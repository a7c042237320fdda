/*
 * Turns a field's bytes into an object for the avatar document, and a document texture back into
 * bytes. On a worker, the base trait takes the bytes from the message, or else from the cached
 * files, and leaves the parsed object in the context's `param1`; on the main thread that object
 * goes to the document through Apply. The texture traits supply the decoding and can also read
 * their cache file outside such a load, or encode the current texture for a caller to store. The
 * portable variant replaces the decoding step.
 */
#include "document/AvatarDataFieldTrait.h"

#include "content/assets/AssetManager.h"
#include "document/AvatarDataCache.h"
#include "document/TextureSaver.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/base/ThreadPool.h"
#include "engine/graphics/Texture.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

using ABase::Utility::IsNullOrEmpty;
using ADE::TextureDataEntity;
using AIO::DataChunk;

namespace {

// The range check has to come first, because the id becomes an array index. An id within the range
// can still have an empty table entry, and that gives null as well. The pointer may be kept for
// good, since the table is never destroyed.
const AvatarServerFieldInfo* FindServerField(AvatarServerFieldID id) {
    if (!AvatarServerFieldHelper::IsFieldEnumValid(id))
        return nullptr;
    const auto& info = AvatarServerFieldHelper::allFieldInfo()[static_cast<std::size_t>(id)];
    return info ? &*info : nullptr;
}

} // namespace

// When the id has no table entry, `serverField` is null and fieldId() answers None. The default
// cacheFileName() and the cache lookup dereference the pointer without a check, so they need a
// trait that has a server field.
AvatarDataFieldTrait::AvatarDataFieldTrait(AvatarServerFieldID id, std::string propertyName, bool delayed,
                                           bool platformAny)
    : serverField(FindServerField(id)), avatarDataPropertyName(std::move(propertyName)), delayedLoad(delayed),
      forceResourcePlatformAny(platformAny) {}

// Looks at the message's values and nowhere else. A field that is absent or has no bytes gives
// null, which sends the caller on to the cached files.
Ref<DataChunk> AvatarDataFieldTrait::GetOrLoadFieldData(const LoadContext& context) const {
    return AvatarServerFieldHelper::GetFieldBytesValue(context.source->avatarFieldValues, fieldId());
}

void AvatarDataFieldTrait::LoadStage1WorkThreadJob(LoadContext& context) const {
    const Ref<DataChunk> bytes = GetOrLoadFieldData(context);
    if (IsNullOrEmpty(bytes))
        return LoadFromCacheStage1WorkThreadJob(context);

    // Parsing comes before saving, so bytes that make Parse throw are not written to the cache.
    // Should the save throw, `param1` is already set and the second stage can still apply the
    // object.
    context.param1 = Parse(bytes);
    if (const LoadSource& source = *context.source; source.cacheToLocal)
        bytes->SaveToFile(AvatarHelper::GetAvatarFieldCacheDir(source.roleId, source.avatarId, true) + cacheFileName());
}

// The lookup uses the store key, not the file name: "headImage", not "headImage.jpg". A field
// without a cached entry is no error; `param1` stays empty and the second stage passes it over.
void AvatarDataFieldTrait::LoadFromCacheStage1WorkThreadJob(LoadContext& context) const {
    if (const Ref<DataChunk> bytes = context.source->localCachedFileDatas.TryGetValue(serverField->storeKeyName))
        context.param1 = ParseCached(bytes);
}

// For a texture, damaged cached bytes end in the box and an empty result, so the load's result box
// hears nothing of them. For a trait that keeps the default, the exception goes on to the load
// routine, which records it under the property's name.
std::any AvatarDataFieldTrait::ParseCached(const Ref<DataChunk>& bytes) const {
    try {
        return Parse(bytes);
    } catch (...) {
        if (!isDamagedCacheCritical())
            throw;
        // The exception is captured as a pointer that shares ownership, because the box may be
        // shown after this handler has been left.
        engine::RunOnMainThread([error = std::current_exception()] {
            TipCriticalErrorWindow::ShowMe(error, BootStringTable::Get("GeneralError"),
                                           TipCriticalErrorWindow::ActionType::QuitApp);
        });
        return {};
    }
}

void AvatarDataFieldTrait::LoadStage2MainThreadJob(AvatarData& document, const LoadContext& context) const {
    if (context.param1.has_value())
        Apply(document, context.param1);
}

// Textures

AvatarDataTexture2DFieldTrait::AvatarDataTexture2DFieldTrait(AvatarServerFieldID id, std::string propertyName,
                                                             AvatarData::TextureIndex index, bool delayed,
                                                             bool platformAny, bool generated)
    : AvatarDataFieldTrait(id, std::move(propertyName), delayed, platformAny), textureIndex(index),
      genRuntimely(generated) {}

// Parse and DecodeCacheFile both decode through this virtual method, so an override changes how
// message bytes and cache files are read alike.
Ref<TextureDataEntity> AvatarDataTexture2DFieldTrait::DecompressImageDataT(const Ref<DataChunk>& bytes) const {
    auto entity = AIO::ASerialization::LoadFromDataChunk<TextureDataEntity>(bytes);
    entity->DecompressNative();
    return entity;
}

std::any AvatarDataTexture2DFieldTrait::Parse(const Ref<DataChunk>& bytes) const {
    Ref<TextureDataEntity> entity = DecompressImageDataT(bytes);
    // Otherwise the damage would be cached, and show only as a texture that is missing.
    if (!entity->holdsPixels())
        throw engine::FormatError("No picture in " + avatarDataPropertyName + ".");
    return entity;
}

// The cast must name exactly the type that Parse put into the `std::any`; with any other type it
// throws `std::bad_any_cast`.
void AvatarDataTexture2DFieldTrait::Apply(AvatarData& document, const std::any& parsed) const {
    document.LoadNativeTexture(textureIndex, std::any_cast<Ref<TextureDataEntity>>(parsed));
}

std::string AvatarDataTexture2DFieldTrait::GetLocalCacheFilePathName(const AvatarData& document) const {
    return AvatarHelper::GetAvatarFieldCacheDir(document.roleId(), document.avatarId(), true) +
           document.GetTexturePartName(textureIndex) + cacheFileName();
}

// An empty file counts as a missing one and gives null instead of an error.
Ref<TextureDataEntity> AvatarDataTexture2DFieldTrait::DecodeCacheFile(const std::string& path) const {
    const auto file = MakeRef<DataChunk>(path);
    return IsNullOrEmpty(file) ? nullptr : DecompressImageDataT(file);
}

void AvatarDataTexture2DFieldTrait::AsyncLoadFromCache(const ResultBoxPtr& resultBox, AvatarData& document) const {
    Ref<TextureDataEntity> entity;
    try {
        // Building the path is inside the try block too, so a failure there is reported like a
        // failed decode. A missing file is no failure: the method returns and leaves the result
        // box untouched.
        entity = DecodeCacheFile(GetLocalCacheFilePathName(document));
        if (!entity)
            return;
    } catch (...) {
        if (resultBox)
            resultBox->SetError(std::current_exception(),
                                "Failed to load texture. AvatarDataTexture2DFieldTrait.AsyncLoadFromCache.");
        else
            Log::Exception("AvatarDataTexture2DFieldTrait.AsyncLoadFromCache");
        return;
    }
    if (!document.LoadNativeTexture(textureIndex, entity) && resultBox)
        resultBox->SetError(nullptr, BootStringTable::Get("MemoryError"));
}

// A null result has two meanings: there was no texture, or a callback was given and the bytes go
// to it instead.
Ref<DataChunk> AvatarDataTexture2DFieldTrait::AsyncSaveTextureToBytes(const ResultBoxPtr& resultBox,
                                                                      AvatarData& document,
                                                                      SaveCallback callback) const {
    const Handle<engine::Texture> texture = document.GetTexture(textureIndex);
    if (!texture) {
        // The callback runs here too, so a caller that waits for it is not left waiting when there
        // is nothing to encode.
        if (callback)
            callback(nullptr, {});
        return nullptr;
    }
    texture->setName(cacheFileName());
    const auto platform = forceResourcePlatformAny ? AIO::ResourcePlatform::Any : AssetManager::resourcePlatform();
    // The cache file's extension decides about alpha: "headTexCurrent.jpg" is encoded without it,
    // "headGMSATex.png" with it. An empty file name counts as having alpha.
    const bool hasAlpha = !cacheFileName().ends_with(".jpg");
    if (!callback)
        return AModules::TextureSaver::SyncSaveToDataChunk(texture, hasAlpha, platform);

    // The path is taken now, along with the pixels: the eyebrows may change while they are encoded.
    AModules::TextureSaver::AsyncSaveToDataChunk(
        resultBox, texture, hasAlpha, platform,
        [callback = std::move(callback), path = GetLocalCacheFilePathName(document)](const Ref<DataChunk>& bytes) {
            // The lambda owns the callback and the path, so it needs neither the trait nor the
            // document when the encoding ends.
            callback(bytes, path);
        });
    return nullptr;
}

// Tries the bytes as a plain image file first. When that yields no pixels, the base class reads
// the same bytes again as a stored texture entity.
Ref<TextureDataEntity> AvatarDataPortableTexture2DFieldTrait::DecompressImageDataT(const Ref<DataChunk>& bytes) const {
    auto image = TextureDataEntity::FromImageFile(bytes);
    // Only a real image file gets a size back; at 1 x 1, any four bytes would pass for its pixel.
    image->setWidth(0);
    image->DecompressNative();
    return image->holdsPixels() ? image : AvatarDataTexture2DFieldTrait::DecompressImageDataT(bytes);
}

Ref<DataChunk> AvatarDataPortableTexture2DFieldTrait::AsyncSaveTextureToBytes(const ResultBoxPtr&, AvatarData&,
                                                                              SaveCallback callback) const {
    Log::Error("Portable texture save not implemented yet.");
    if (callback)
        callback(nullptr, {});
    return nullptr;
}
