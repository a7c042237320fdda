/*
 * Encodes engine textures into texture entities, and on request into data chunks, at one quality
 * setting shared by all saves. A background save is queued under the texture's instance id and
 * handed to the library; OnSaveCallback takes it out again and passes the entity on. The chunk
 * variant is AsyncSave with a callback that serialises the entity. Failures go into the result
 * box, if there is one, before the caller's callback gets an empty reference.
 */
#include "document/TextureSaver.h"

#include "core/NativeCallback.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/graphics/Texture.h"
#include "io/ASerialization.h"
#include "tessil/api/texture.h"
#include "ui/BootStringTable.h"

#include <map>

namespace AModules::TextureSaver {

using ADE::TextureDataEntity, engine::Texture;

namespace {

struct State {
    Quality quality = Quality::Fast;
    /// By the id of the engine texture. Its GPU name would not do: the next texture may get it.
    std::map<std::uint64_t, EntityCallback> saveCallbackQueue;
};

void RecordFailure(const ResultBoxPtr& resultBox) {
    if (resultBox)
        resultBox->SetError(nullptr, BootStringTable::Get("MemoryError"));
}

void OnSaveCallback(std::uint64_t textureId, TessilHandle entityHandle) {
    // Taken out of the queue before it is called, so the callback may start another save of the
    // same texture.
    const auto pending = Global<State>().saveCallbackQueue.extract(textureId);
    if (!pending) {
        // Nobody is left to take over the entity, for instance after Shutdown has emptied the
        // queue, so its reference is given back here.
        ABase::AObject::UnrefNative(entityHandle);
        return;
    }
    GuardNativeCallback("TextureSaver.OnSaveCallback",
                        [&] { pending.mapped()(entityHandle ? MakeRef<TextureDataEntity>(entityHandle) : nullptr); });
}

} // namespace

Quality quality() {
    return Global<State>().quality;
}

void setQuality(Quality quality) {
    Global<State>().quality = quality;
}

Ref<TextureDataEntity> SyncSave(const Handle<Texture>& nativeTex, bool hasAlpha) {
    return MakeRef<TextureDataEntity>(
        AModules_TextureSaver_SyncSave(nativeTex->nativeTexture(), nativeTex->name().c_str(), hasAlpha,
                                       nativeTex->mipmapCount(), static_cast<int>(quality())));
}

Ref<AIO::DataChunk> SyncSaveToDataChunk(const Handle<Texture>& nativeTex, bool hasAlpha,
                                        AIO::ResourcePlatform resourcePlatform, EncryptMethod encryptMethod) {
    return AIO::ASerialization::SaveToDataChunk(SyncSave(nativeTex, hasAlpha), resourcePlatform, encryptMethod);
}

void AsyncSave(ResultBoxPtr resultBox, const Handle<Texture>& nativeTex, bool hasAlpha, EntityCallback callback) {
    const Texture& texture = *nativeTex;
    auto completion = [resultBox = std::move(resultBox),
                       callback = std::move(callback)](const Ref<TextureDataEntity>& entity) {
        // The error is recorded first, so the callback can already read it from the result box.
        if (!entity)
            RecordFailure(resultBox);
        if (callback)
            callback(entity);
    };
    // Queued before the library starts, so the completion finds its entry. A second save of a
    // texture still in the queue throws before any encoding begins; its callback is not called,
    // and the first save goes on undisturbed.
    if (!Global<State>().saveCallbackQueue.try_emplace(texture.instanceId(), std::move(completion)).second)
        throw engine::DuplicateKeyError("The texture is being encoded already: " + texture.name());
    AModules_TextureSaver_AsyncSave(texture.nativeTexture(), texture.name().c_str(), hasAlpha, texture.mipmapCount(),
                                    static_cast<int>(quality()), texture.instanceId(), OnSaveCallback);
}

void AsyncSaveToDataChunk(const ResultBoxPtr& resultBox, const Handle<Texture>& nativeTex, bool hasAlpha,
                          AIO::ResourcePlatform resourcePlatform, ChunkCallback callback, EncryptMethod encryptMethod) {
    AsyncSave(resultBox, nativeTex, hasAlpha,
              [=, callback = std::move(callback)](const Ref<TextureDataEntity>& entity) {
                  // Stays empty when either the encoding or the serialising fails, so the callback
                  // has one case to check.
                  Ref<AIO::DataChunk> chunk;
                  try {
                      if (entity)
                          chunk = AIO::ASerialization::SaveToDataChunk(entity, resourcePlatform, encryptMethod);
                  } catch (...) {
                      Log::Exception("TextureSaver.AsyncSaveToDataChunk");
                      // Covers the serialising alone; AsyncSave has already recorded a failed
                      // encoding before this lambda runs.
                      RecordFailure(resultBox);
                  }
                  if (callback)
                      callback(chunk);
              });
}

void Shutdown() {
    // The queue is swapped for an empty one first, so a completion that arrives later finds no
    // entry and a callback can't alter the map being walked.
    for (const auto& pending : std::exchange(Global<State>().saveCallbackQueue, {}))
        Log::Guard("TextureSaver.Shutdown", [&] { pending.second(nullptr); });
}

} // namespace AModules::TextureSaver
