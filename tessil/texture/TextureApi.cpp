// The C interface of texture entities, families and the encoder.

#include "tessil/core/Environment.h"
#include "tessil/gl/Canvas.h"
#include "tessil/io/ChunkHandle.h"
#include "tessil/texture/TextureFamily.h"

using namespace tessil;

namespace {

// Serves the four shape getters: the member pointer picks the field, and the cast turns the format
// enum into its number as well.
template <class Field>
uint32_t GetField(TessilHandle entity, Field TextureShape::*field) {
    return Guard([&] { return static_cast<uint32_t>(Cast<TextureEntity>(entity).shape.*field); });
}

// Changes one field of the shape and leaves the buffer alone, so the two may disagree until the
// caller has set everything. The value is not checked here; holdsPixels and Decode compare shape
// and buffer later.
template <class Field>
void SetField(TessilHandle entity, Field TextureShape::*field, uint32_t value) {
    Guard([&] { Cast<TextureEntity>(entity).shape.*field = static_cast<Field>(value); });
}

/// Reads the texture now, on the main thread, and returns the rest of the work, which any thread may do.
auto PrepareEncoding(uint32_t texture, const char* name, bool hasAlpha, uint32_t mipCount, int32_t quality) {
    // The captures are evaluated when the lambda is made, not when it runs: the GL read happens
    // here, and the name is copied because the caller's pointer need not outlive a background job.
    // A null name becomes an empty one.
    return [=, name = std::string(name ? name : ""), pixels = gl::ReadBack(texture)] {
        auto entity = TextureEntity::Encode(pixels, hasAlpha, mipCount, static_cast<TextureEntity::Quality>(quality));
        entity->setName(name);
        return entity;
    };
}

} // namespace

TessilHandle ADE_TextureDataEntity_New() {
    // Detach gives up the local pointer's hold, so the entity outlives this call and belongs to
    // whoever has the handle.
    return Guard([] { return New<TextureEntity>().Detach(); });
}

uint32_t ADE_TextureDataEntity_GetWidth(TessilHandle entity) {
    return GetField(entity, &TextureShape::width);
}
uint32_t ADE_TextureDataEntity_GetHeight(TessilHandle entity) {
    return GetField(entity, &TextureShape::height);
}
uint32_t ADE_TextureDataEntity_GetFormat(TessilHandle entity) {
    return GetField(entity, &TextureShape::format);
}
uint32_t ADE_TextureDataEntity_GetMipCount(TessilHandle entity) {
    return GetField(entity, &TextureShape::mipCount);
}

void ADE_TextureDataEntity_SetWidth(TessilHandle entity, uint32_t value) {
    SetField(entity, &TextureShape::width, value);
}
void ADE_TextureDataEntity_SetHeight(TessilHandle entity, uint32_t value) {
    SetField(entity, &TextureShape::height, value);
}
void ADE_TextureDataEntity_SetFormat(TessilHandle entity, uint32_t value) {
    SetField(entity, &TextureShape::format, value);
}
void ADE_TextureDataEntity_SetMipCount(TessilHandle entity, uint32_t value) {
    SetField(entity, &TextureShape::mipCount, value);
}

uint32_t ADE_TextureDataEntity_GetName(TessilHandle entity, char* buffer, uint32_t capacity) {
    // Copies at most `capacity` bytes, adds no terminator and returns the number copied: "stone"
    // with a capacity of 3 writes "sto" and returns 3. A result equal to the capacity may
    // therefore mean a shortened name.
    return Guard([&] { return static_cast<uint32_t>(Cast<TextureEntity>(entity).name().copy(buffer, capacity)); });
}

void ADE_TextureDataEntity_SetName(TessilHandle entity, const char* name) {
    Guard([&] { Cast<TextureEntity>(entity).setName(name ? name : ""); });
}

TessilChunk ADE_TextureDataEntity_GetData(TessilHandle entity) {
    return Guard([&] { return ToCaller(Cast<TextureEntity>(entity).buffer); });
}

void ADE_TextureDataEntity_SetData(TessilHandle entity, TessilHandle chunk) {
    // The entity refers to the caller's chunk itself rather than to a copy of its bytes. A null
    // chunk clears the buffer.
    Guard([&] { Cast<TextureEntity>(entity).buffer = chunk ? &Cast<DataChunk>(chunk) : nullptr; });
}

bool ADE_TextureDataEntity_HoldsPixels(TessilHandle entity) {
    return Guard([&] { return Cast<TextureEntity>(entity).holdsPixels(); });
}

bool ADE_TextureDataEntity_Decompress(TessilHandle entity) {
    return Guard([&] { return Cast<TextureEntity>(entity).Decompress(); });
}

TessilHandle AModules_TextureFamily_New() {
    return Guard([] { return New<TextureFamily>().Detach(); });
}

void AModules_TextureFamily_SetExternalTexture(TessilHandle family, uint32_t key, uint32_t texture, uint32_t mipCount,
                                               bool isRenderTarget) {
    Guard([&] { Cast<TextureFamily>(family).SetExternal(key, texture, mipCount, isRenderTarget); });
}

void AModules_TextureFamily_RemoveTexture(TessilHandle family, uint32_t key) {
    Guard([&] { Cast<TextureFamily>(family).Remove(key); });
}

void AModules_TextureFamily_ClearTextures(TessilHandle family) {
    Guard([&] { Cast<TextureFamily>(family).Clear(); });
}

// Overwrites the key's texture in place, so its GL name and its revision stay as they are. A
// failure leaves the digest alone, because Forget comes after the copy.
bool AModules_TextureFamily_UpdateTexture(TessilHandle family, uint32_t key, uint32_t sourceTexture) {
    return Guard([&] {
        const TextureFamily::Texture* target = Cast<TextureFamily>(family).Find(key);
        if (!target || !glIsTexture(sourceTexture))
            throw std::invalid_argument("a texture to update from or to is missing");
        gl::Canvas(target->info.texHandle).Copy(sourceTexture);
        // The digest described the pixels that were just replaced. Forgetting goes by GL name, so
        // another key that holds the same texture loses its digest too.
        Cast<TextureFamily>(family).Forget(target->info.texHandle);
        return true;
    });
}

uint32_t AModules_TextureFamily_GetPixelsDigest(TessilHandle family, uint32_t key) {
    return Guard([&] {
        const TextureFamily::Texture* texture = Cast<TextureFamily>(family).Find(key);
        // 0 stands both for a key without a texture and for a texture whose digest is unknown.
        return texture ? texture->digest : 0;
    });
}

TessilTextureInfo AModules_TextureFamily_LoadTextureWithDataEntity(TessilHandle family, uint32_t key,
                                                                   TessilHandle entity, bool ignoreMips) {
    return Guard([&] { return Cast<TextureFamily>(family).Load(key, Cast<TextureEntity>(entity), ignoreMips); });
}

void AModules_TextureFamily_AsyncLoadTextureWithDataEntity(TessilHandle family, uint32_t key, TessilHandle entity,
                                                           bool ignoreMips, TessilTextureLoaded callback) {
    Guard([&] {
        // A missing entity fails like an empty one: through the callback, which the caller waits for.
        const TextureEntity* source = TryCast<TextureEntity>(entity);
        Cast<TextureFamily>(family).LoadAsync(key, source ? *source : TextureEntity(), ignoreMips, callback);
    });
}

TessilHandle AModules_TextureSaver_SyncSave(uint32_t texture, const char* name, bool hasAlpha, uint32_t mipCount,
                                            int32_t quality) {
    // The second pair of parentheses runs the prepared work at once, so the encoding blocks the
    // calling thread.
    return Guard([&] { return PrepareEncoding(texture, name, hasAlpha, mipCount, quality)().Detach(); });
}

void AModules_TextureSaver_AsyncSave(uint32_t texture, const char* name, bool hasAlpha, uint32_t mipCount,
                                     int32_t quality, uint64_t ticket, TessilTextureSaved callback) {
    const bool started = Guard([&] {
        // Shared by the two lambdas: the job fills it, and the completion then detaches the entity
        // for the callback.
        const auto result = std::make_shared<Ptr<TextureEntity>>();
        // The texture is read back while this argument is being built, before any job exists. If
        // that throws, nothing is queued and `started` stays false.
        RunInBackground(
            [result, encode = PrepareEncoding(texture, name, hasAlpha, mipCount, quality)] { *result = encode(); },
            [result, ticket, callback] { callback(ticket, result->Detach()); });
        return true;
    });
    // With no job queued, the completion above will not run, so the ticket is answered here with a
    // null entity.
    if (!started)
        Guard([&] { PostToMain([ticket, callback] { callback(ticket, nullptr); }); });
}
