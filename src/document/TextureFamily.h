#pragma once

#include "core/AObject.h"
#include "core/Types.h"
#include "engine/graphics/TextureFormat.h"
#include "tessil/api/texture.h"

#include <map>

class AvatarAccessoryDataBase;

namespace ADE {
class TextureDataEntity;
}
namespace AIO {
class DataChunk;
}
namespace engine {
class Texture;
}

namespace AModules {

/// Engine textures by key, shared with the native library, which fills them or supplies its own. The family destroys a
/// texture when its key loses it. Main thread only.
class TextureFamily final : public ABase::AObject {
public:
    using TextrueInfo = TessilTextureInfo;
    /// Gets no texture when the load failed or was dropped.
    using LoadCallback = std::function<void(Handle<engine::Texture>)>;

    TextureFamily();
    /// Wraps a native owner's family and takes over the handle's reference.
    explicit TextureFamily(TessilHandle handle);

    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

    /// None when the key holds none.
    Handle<engine::Texture> GetNativeTexture(std::uint32_t key) const;
    /// Of the pixels under the key, by which what is drawn from them can be kept; 0 when the library cannot tell.
    std::uint32_t PixelsDigest(std::uint32_t key) const;

    /// Takes over a texture that was made elsewhere.
    void SetTexture(std::uint32_t key, const Handle<engine::Texture>& texture, bool isRT);
    /// The key's texture if it has this size and mip count, whatever its format, or else a new one. When none can be
    /// made, raises the "MemoryError" box and returns none.
    Handle<engine::Texture> SetTexture(std::uint32_t key, int width, int height, engine::TextureFormat format,
                                       int mipCount, bool isRT);
    /// SetTexture for a named RGBA render texture of one level.
    Handle<engine::Texture> MakeRenderTarget(const std::string& texName, std::uint32_t key, int width, int height);
    /// Copies `fromTex` into a render texture under the key.
    Handle<engine::Texture> UpdateTexture(const std::string& texName, std::uint32_t key,
                                          const Handle<engine::Texture>& fromTex);
    /// Wraps a texture that the native family holds under the key.
    Handle<engine::Texture> SetNativeTexture(const std::string& texName, std::uint32_t key, const TextrueInfo& info);

    /// None when the entity holds no usable picture.
    Handle<engine::Texture> LoadNativeTexture(std::uint32_t key, Ref<ADE::TextureDataEntity> entity,
                                              bool ignoreMips = false);
    /// Decodes in the background and calls back once. Until then the family stays alive and `owner`, which may be null,
    /// has one more runtime reference.
    void AsyncLoadNativeTexture(AvatarAccessoryDataBase* owner, std::uint32_t key, Ref<ADE::TextureDataEntity> entity,
                                LoadCallback callback, bool ignoreMips = false);
    /// The same for a stored entity.
    void AsyncLoadNativeTexture(AvatarAccessoryDataBase* owner, std::uint32_t key,
                                const Ref<AIO::DataChunk>& textureDataChunk, LoadCallback callback,
                                bool ignoreMips = false);

    /// Keeps, up to a few, the render textures that keys lose, for render targets of the same size made later: a new
    /// one would have the driver clear its storage. Only for a family whose every render target is drawn whole, as a
    /// kept one holds what it held.
    void setKeepsSpareTargets(bool keeps) { m_keepsSpareTargets = keeps; }

    /// A pending load of the key calls back at once, with none.
    void RemoveNativeTexture(std::uint32_t key);
    /// Pending loads call back with none, but only in a later frame.
    void ClearTextures();

    /// Ends the pending loads of all families with none.
    static void Shutdown();

protected:
    void OnDestroy() override;

private:
    static void OnLoadTextureCallback(TessilHandle familyHandle, std::uint32_t key, const TextrueInfo* info);

    void Store(std::uint32_t key, const Handle<engine::Texture>& texture, int mipCount, bool isRT);
    void Drop(std::uint32_t key);
    /// A kept render texture of that size, which leaves the spares; none when there is none.
    Handle<engine::Texture> TakeSpareTarget(int width, int height);
    bool MakeLoadTarget(std::uint32_t key, const ADE::TextureDataEntity& textureData, engine::TextureFormat format);

    ABase::NativeRef _NativeHandle;
    std::map<std::uint32_t, Owned<engine::Texture>> _NativeTextures;
    /// From each key's first synchronous load.
    std::map<std::uint32_t, std::string> _TextureNames;
    bool m_keepsSpareTargets = false;
    /// The oldest first.
    std::vector<Owned<engine::Texture>> m_spareTargets;
};

} // namespace AModules
