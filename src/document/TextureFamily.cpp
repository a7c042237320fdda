/*
 * Keeps engine textures and the native library's view of them in step, key by key. A synchronous
 * load clears the key, prepares a target where the pixels' size is known, lets the library fill it
 * and then wraps or confirms the result. A background load does the same in two halves: the
 * callback waits in the global PendingLoads, which also keeps the family alive, until
 * OnLoadTextureCallback finds it by native handle. Callbacks can run in the middle of a removal or
 * a new load, so entries are taken out of the tables before their callbacks are called.
 */
#include "document/TextureFamily.h"

#include "core/NativeCallback.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/RenderTexture.h"
#include "io/ASerialization.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

namespace AModules {

using engine::RenderTexture, engine::Texture, engine::Texture2D, engine::TextureFormat;
using TipCriticalErrorWindow::ActionType;

namespace {

constexpr int kBlockSize = 4;
/// The body's mask and those of the garments under others, with room for one more.
constexpr std::size_t kSpareTargets = 4;

/// Where native completions find their families: exactly those that have loads pending. The callbacks are kept here
/// rather than in the family, since they hold its owner.
class PendingLoads {
public:
    // An empty result means that the family has nothing pending, because Complete erases a route
    // together with its last callback.
    Ref<TextureFamily> FindFamily(TessilHandle handle) const {
        const auto route = m_routes.find(handle);
        return route == m_routes.end() ? nullptr : route->second.family;
    }

    // The new callback is in place before the superseded one is told that it gets nothing, so
    // whatever that one does meets a consistent table.
    void Add(TextureFamily& family, std::uint32_t key, TextureFamily::LoadCallback callback) {
        Route& route = m_routes[family.nativeHandle()];
        route.family = Ref<TextureFamily>(&family);
        // The callback of the load that was just dropped may have started another.
        if (const auto superseded = std::exchange(route.callbacks[key], std::move(callback)))
            superseded(nullptr);
    }

    /// Runs the key's callback, if it has one. The family is released only afterwards.
    void Complete(TessilHandle handle, std::uint32_t key, const Handle<Texture>& texture) {
        const auto route = m_routes.find(handle);
        if (route == m_routes.end())
            return;
        // The route may hold the last reference to the family, and it can be erased just below, so
        // a reference is taken first.
        const Ref<TextureFamily> family = route->second.family;
        // Extracting the entry before the call lets the callback start another load of the same
        // key without its new entry being removed here.
        const auto pending = route->second.callbacks.extract(key);
        if (route->second.callbacks.empty())
            m_routes.erase(route);
        if (pending)
            pending.mapped()(texture);
    }

    void AbandonAll() {
        // The table is emptied before the first callback runs, so callbacks can't disturb the
        // loop. Each is guarded on its own, so one that throws doesn't keep the others from being
        // told.
        for (const auto& route : std::exchange(m_routes, {})) {
            for (const auto& pending : route.second.callbacks)
                Log::Guard("TextureFamily.Shutdown", [&] { pending.second(nullptr); });
        }
    }

private:
    struct Route {
        Ref<TextureFamily> family;
        std::map<std::uint32_t, TextureFamily::LoadCallback> callbacks;
    };

    std::map<TessilHandle, Route> m_routes;
};

// An exception from the callback ends here in the error box, so it doesn't pass into the code that
// completes the load.
void Deliver(const TextureFamily::LoadCallback& callback, const Handle<Texture>& texture) {
    try {
        if (callback)
            callback(texture);
    } catch (...) {
        TipCriticalErrorWindow::ShowCurrentError("MemoryError", ActionType::QuitApp);
    }
}

// Reports failure as an empty handle, so the caller has one case to deal with. A render texture is
// made from its size alone; format and mip count count only for plain textures.
Handle<Texture> TryCreate(int width, int height, TextureFormat format, int mipCount, bool isRT) {
    try {
        if (!isRT)
            return engine::Create<Texture2D>(width, height, format, mipCount > 1);
        Owned<RenderTexture> texture = engine::Create<RenderTexture>(engine::RenderTextureDesc{width, height});
        // Ownership is given up only for a texture whose storage exists. Otherwise the Owned
        // destroys it on return.
        return texture->IsCreated() ? texture.Detach() : nullptr;
    } catch (...) {
        Log::Exception("TextureFamily.SetTexture");
        return nullptr;
    }
}

bool IsBlockCompressed(TextureFormat format) {
    return format == TextureFormat::DXT1 || format == TextureFormat::DXT5 || format == TextureFormat::ETC2_RGB ||
           format == TextureFormat::ETC2_RGBA8;
}

} // namespace

TextureFamily::TextureFamily() : TextureFamily(AModules_TextureFamily_New()) {}

TextureFamily::TextureFamily(TessilHandle handle)
    : _NativeHandle(ABase::NativeRef::Adopt(handle, "TextureFamily.New")) {}

Handle<Texture> TextureFamily::GetNativeTexture(std::uint32_t key) const {
    const auto entry = _NativeTextures.find(key);
    return entry == _NativeTextures.end() ? nullptr : entry->second.get();
}

// Gives 0 as well once OnDestroy has released the native handle.
std::uint32_t TextureFamily::PixelsDigest(std::uint32_t key) const {
    return _NativeHandle ? AModules_TextureFamily_GetPixelsDigest(nativeHandle(), key) : 0;
}

// Needs a live native handle. The library learns the texture's GPU name before the key takes
// ownership, and the caller must not destroy the texture afterwards.
void TextureFamily::Store(std::uint32_t key, const Handle<Texture>& texture, int mipCount, bool isRT) {
    AModules_TextureFamily_SetExternalTexture(nativeHandle(), key, texture->nativeTexture(), mipCount, isRT);
    _NativeTextures[key].Reset(texture);
}

void TextureFamily::Drop(std::uint32_t key) {
    // The library forgets the texture before the engine one is destroyed or put among the spares,
    // so it doesn't keep a name that is no longer the key's.
    if (_NativeHandle)
        AModules_TextureFamily_RemoveTexture(nativeHandle(), key);
    const auto entry = _NativeTextures.find(key);
    if (entry == _NativeTextures.end())
        return;
    // Moved out before the entry is erased, since erasing would destroy it. If it doesn't become a
    // spare, it is destroyed when this method returns.
    Owned<Texture> texture = std::move(entry->second);
    _NativeTextures.erase(entry);
    if (!m_keepsSpareTargets || !texture || !texture.As<RenderTexture>())
        return;
    // With four spares kept, a fifth pushes out the oldest, which is at the front.
    if (m_spareTargets.size() == kSpareTargets)
        m_spareTargets.erase(m_spareTargets.begin());
    m_spareTargets.push_back(std::move(texture));
}

// The returned texture belongs to no one until the caller stores it under a key, as SetTexture
// does.
Handle<Texture> TextureFamily::TakeSpareTarget(int width, int height) {
    const engine::RenderTextureDesc desc{width, height};
    const auto spare = std::ranges::find_if(m_spareTargets, [&](const Owned<Texture>& texture) {
        const Handle<RenderTexture> target = texture.As<RenderTexture>();
        return target && target->desc() == desc;
    });
    if (spare == m_spareTargets.end())
        return nullptr;
    Handle<Texture> texture = spare->Detach();
    m_spareTargets.erase(spare);
    return texture;
}

void TextureFamily::SetTexture(std::uint32_t key, const Handle<Texture>& texture, bool isRT) {
    // Storing the texture that the key already holds is skipped; the library is then not told
    // again, even if isRT differs.
    if (GetNativeTexture(key) != texture)
        Store(key, texture, texture->mipmapCount(), isRT);
}

Handle<Texture> TextureFamily::SetTexture(std::uint32_t key, int width, int height, TextureFormat format, int mipCount,
                                          bool isRT) {
    Handle<Texture> texture = GetNativeTexture(key);
    // A held 512 x 512 texture of one level serves another request for that size, but a request
    // for 1024 x 512 replaces it. A plain texture can't stand in for a render target, while a
    // render texture is accepted where a plain one is asked for.
    if (!texture || texture->width() != width || texture->height() != height || texture->mipmapCount() != mipCount ||
        (isRT && !texture.As<RenderTexture>())) {
        Drop(key);
        // Spares are matched by size alone, so they are considered just for targets of one level.
        // The old texture is dropped first, so with spares off its memory is free before the new
        // one is allocated.
        texture = isRT && mipCount == 1 ? TakeSpareTarget(width, height) : nullptr;
        if (!texture)
            texture = TryCreate(width, height, format, mipCount, isRT);
    }
    if (!texture) {
        TipCriticalErrorWindow::ShowMe(nullptr, BootStringTable::Get("MemoryError"), ActionType::QuitApp);
        return nullptr;
    }
    // Runs for a reused texture too, so that the library has the current mip count and isRT flag.
    Store(key, texture, mipCount, isRT);
    return texture;
}

Handle<Texture> TextureFamily::MakeRenderTarget(const std::string& texName, std::uint32_t key, int width, int height) {
    const Handle<Texture> texture = SetTexture(key, width, height, TextureFormat::RGBA32, 1, true);
    // A reused or spare texture still bears its former name, so it is named on every call.
    if (texture)
        texture->setName(texName);
    return texture;
}

Handle<Texture> TextureFamily::UpdateTexture(const std::string& texName, std::uint32_t key,
                                             const Handle<Texture>& fromTex) {
    const Handle<Texture> texture = MakeRenderTarget(texName, key, fromTex->width(), fromTex->height());
    if (texture)
        AModules_TextureFamily_UpdateTexture(nativeHandle(), key, fromTex->nativeTexture());
    return texture;
}

Handle<Texture> TextureFamily::SetNativeTexture(const std::string& texName, std::uint32_t key,
                                                const TextrueInfo& info) {
    // When the library filled the target that MakeLoadTarget had made, it reports that target's
    // own GPU name. The engine texture is then kept as it is; wrapping it again would give one GPU
    // texture two owners.
    if (const Handle<Texture> held = GetNativeTexture(key);
        held && info.texHandle != 0 && held->nativeTexture() == info.texHandle)
        return held;
    // Comes before the check for a failed load, so after a failure the key holds no engine texture
    // rather than a half-loaded one.
    _NativeTextures.erase(key);
    if (info.texHandle == 0) {
        Log::Error("TextureFamily SetNativeTexture null texture. key:{}", key);
        return nullptr;
    }
    const Handle<Texture> texture =
        engine::Create<Texture2D>(static_cast<int>(info.width), static_cast<int>(info.height),
                                  static_cast<TextureFormat>(info.format), info.mipCount > 1, info.texHandle);
    texture->setName(texName);
    _NativeTextures[key].Reset(texture);
    return texture;
}

/// The description of an image file or of a damaged entity cannot be trusted, so nothing is allocated for those: the
/// native library makes the texture, or fails the load.
bool TextureFamily::MakeLoadTarget(std::uint32_t key, const ADE::TextureDataEntity& textureData, TextureFormat format) {
    // Required even when no target is made here, since the caller goes on to let the library
    // create the texture.
    engine::GraphicsDevice::RequireContext();
    if (!textureData.holdsPixels())
        return true;
    const Handle<Texture> texture =
        SetTexture(key, textureData.width(), textureData.height(), format, textureData.mipCount(), false);
    if (texture)
        texture->setName(textureData.name());
    return static_cast<bool>(texture);
}

Handle<Texture> TextureFamily::LoadNativeTexture(std::uint32_t key, Ref<ADE::TextureDataEntity> entity,
                                                 bool ignoreMips) {
    // Callbacks and boxes may release the family.
    const auto self = ABase::Shared(this);

    // Ends a pending load of the key and may run its callback, so it has to come before the new
    // target is stored; afterwards it would remove that target.
    RemoveNativeTexture(key);
    _TextureNames.try_emplace(key, entity->name());
    const auto format = static_cast<TextureFormat>(entity->format());
    // The target for three-channel pixels is made with four channels.
    if (!MakeLoadTarget(key, *entity, format == TextureFormat::RGB24 ? TextureFormat::RGBA32 : format))
        return nullptr;
    const TextrueInfo info =
        AModules_TextureFamily_LoadTextureWithDataEntity(nativeHandle(), key, entity->nativeHandle(), ignoreMips);
    return SetNativeTexture(entity->name(), key, info);
}

void TextureFamily::AsyncLoadNativeTexture(AvatarAccessoryDataBase* owner, std::uint32_t key,
                                           Ref<ADE::TextureDataEntity> entity, LoadCallback callback, bool ignoreMips) {
    const auto self = ABase::Shared(this);
    const auto format = static_cast<TextureFormat>(entity->format());
    // Taken first: the end of the key's previous load must not be the owner's last runtime release.
    RuntimeRef<AvatarAccessoryDataBase> ownerRef{Ref<AvatarAccessoryDataBase>(owner)};

    RemoveNativeTexture(key);
    // After OnDestroy there is no native family to load into, so the callback is told at once and
    // nothing is registered.
    if (!_NativeHandle) {
        Deliver(callback, nullptr);
        return;
    }
    // Registered before the library is called, so the completion finds its route however early it
    // comes. The lambda holds the owner's runtime reference until the callback is destroyed.
    Global<PendingLoads>().Add(
        *this, key, [callback = std::move(callback), ownerRef = std::move(ownerRef)](const Handle<Texture>& texture) {
            Deliver(callback, texture);
        });
    // Block formats are stored in blocks of 4 x 4 pixels, so a 2 x 1 picture is given as 4 x 4.
    // Larger sizes are left alone: 10 stays 10. This has to precede MakeLoadTarget, which reads
    // the size from the entity.
    if (IsBlockCompressed(format)) {
        entity->setWidth(std::max(entity->width(), kBlockSize));
        entity->setHeight(std::max(entity->height(), kBlockSize));
    }
    if (MakeLoadTarget(key, *entity, format)) {
        AModules_TextureFamily_AsyncLoadTextureWithDataEntity(nativeHandle(), key, entity->nativeHandle(), ignoreMips,
                                                              OnLoadTextureCallback);
    }
}

void TextureFamily::AsyncLoadNativeTexture(AvatarAccessoryDataBase* owner, std::uint32_t key,
                                           const Ref<AIO::DataChunk>& textureDataChunk, LoadCallback callback,
                                           bool ignoreMips) {
    // Stays empty if the chunk can't be read. The caller then gets no texture, and what the key
    // holds or is loading is left untouched.
    Ref<ADE::TextureDataEntity> entity;
    try {
        entity = AIO::ASerialization::LoadFromDataChunk<ADE::TextureDataEntity>(textureDataChunk);
    } catch (...) {
        TipCriticalErrorWindow::ShowCurrentError("GeneralError", ActionType::QuitApp);
    }
    if (entity)
        AsyncLoadNativeTexture(owner, key, entity, std::move(callback), ignoreMips);
    else
        Deliver(callback, nullptr);
}

// A null info means that the load failed. A completion for a family with nothing pending is
// ignored, and the reference taken here keeps the family alive through both steps below.
void TextureFamily::OnLoadTextureCallback(TessilHandle familyHandle, std::uint32_t key, const TextrueInfo* info) {
    const Ref<TextureFamily> family = Global<PendingLoads>().FindFamily(familyHandle);
    if (!family)
        return;
    constexpr const char* kWhere = "TextureFamily.OnLoadTextureCallback";
    Handle<Texture> texture;
    if (info) {
        GuardNativeCallback(kWhere, [&] {
            // The name matters when the library supplied its own texture. A key that was never
            // loaded synchronously has none on record, so key 7 is named "7".
            const auto name = family->_TextureNames.find(key);
            texture = family->SetNativeTexture(name == family->_TextureNames.end() ? std::to_string(key) : name->second,
                                               key, *info);
        });
    }
    // Guarded separately from the wrapping above: if that throws, the callback still runs, with no
    // texture.
    GuardNativeCallback(kWhere, [&] { Global<PendingLoads>().Complete(familyHandle, key, texture); });
}

void TextureFamily::RemoveNativeTexture(std::uint32_t key) {
    const auto self = ABase::Shared(this);
    // The key is emptied before the callback runs, so the callback sees no old texture and may
    // fill the key again.
    Drop(key);
    Global<PendingLoads>().Complete(nativeHandle(), key, nullptr);
}

void TextureFamily::ClearTextures() {
    m_spareTargets.clear();
    // Pending loads count as work even when no texture is held, since the library has to be told
    // to drop them.
    if (_NativeTextures.empty() && !Global<PendingLoads>().FindFamily(nativeHandle()))
        return;
    _NativeTextures.clear();
    AModules_TextureFamily_ClearTextures(nativeHandle());
}

void TextureFamily::OnDestroy() {
    // No load is pending: each holds the family.
    if (!_NativeTextures.empty())
        ClearTextures();
    // Repeated because ClearTextures is skipped when no key holds a texture, while spares may
    // still be left.
    m_spareTargets.clear();
    _NativeHandle.Reset();
    AObject::OnDestroy();
}

void TextureFamily::Shutdown() {
    Global<PendingLoads>().AbandonAll();
}

} // namespace AModules
