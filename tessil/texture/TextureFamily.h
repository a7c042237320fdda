#pragma once

#include "tessil/api/texture.h"
#include "tessil/gl/Texture.h"
#include "tessil/texture/TextureEntity.h"

#include <map>
#include <set>

namespace tessil {

/// GPU textures by key, shared with the engine: some are the engine's, others the library's own. Main thread only.
class TextureFamily final : public Object {
public:
    struct Texture {
        TessilTextureInfo info{};
        bool isRenderTarget = false;
        /// Another each time the key takes a texture or the library fills it, within the process; what is drawn into a
        /// texture in place keeps it.
        uint64_t revision = 0;
        /// Of the pixels that the key was last filled with from an entity (worked out from them if it is one of those
        /// that DigestPixelsOf names, else from the entity's bytes), or what SetDigest gave; 0 when unknown. Only those
        /// who draw into a texture in place can tell whether it still holds: SetDigest and Forget.
        uint32_t digest = 0;
        /// Null for a texture of the engine's.
        std::unique_ptr<gl::OwnedTexture> owned;
    };

    /// Null when the key holds none.
    const Texture* Find(uint32_t key) const;

    /// Throws when the key holds none.
    const TessilTextureInfo& At(uint32_t key) const;

    /// Has every later load of the key work out the digest from its pixels (in the background for LoadAsync), where
    /// other keys take it from the entity's bytes: the same pixels stored otherwise then get the same digest.
    void DigestPixelsOf(uint32_t key);

    /// For pixels that the caller has drawn into the key's texture from what the digest stands for. Throws when the key
    /// holds none.
    void SetDigest(uint32_t key, uint32_t digest);
    /// For pixels drawn into the texture of that name in place, by someone who cannot tell what from.
    void Forget(GLuint name);

    /// Enters a texture that the engine keeps alive until the key is removed.
    void SetExternal(uint32_t key, GLuint name, uint32_t mipCount, bool isRenderTarget);
    /// Puts a new, unfilled texture of the library's own under the key.
    TessilTextureInfo Create(uint32_t key, const TextureShape& shape);
    void Remove(uint32_t key);
    void Clear();

    /// Fills the key's texture, or a new one if that cannot hold the entity. A failure is logged and removes the key.
    TessilTextureInfo Load(uint32_t key, const TextureEntity& entity, bool ignoreMips);
    /// All of Load's work that needs no GL, the decoding: any thread may do it. Throws when the entity cannot be read.
    static std::optional<Pixels> Prepare(const TextureEntity& entity, bool ignoreMips);
    /// Load, with the pixels that Prepare gave for the entity.
    TessilTextureInfo LoadPrepared(uint32_t key, const TextureEntity& entity, bool ignoreMips,
                                   const std::optional<Pixels>& pixels);
    /// The same with the decoding in the background. A load is cancelled when its key loses its texture, and is
    /// forgotten without a call when the next load of the key starts.
    void LoadAsync(uint32_t key, const TextureEntity& entity, bool ignoreMips, TessilTextureLoaded callback);

private:
    struct PendingLoad;

    TessilTextureInfo Upload(uint32_t key, const std::optional<Pixels>& pixels, const std::string& name,
                             uint32_t digest);
    void Finish(uint32_t key, const std::shared_ptr<PendingLoad>& load, TessilTextureLoaded callback);
    void Cancel(uint32_t key);

    static uint64_t NextRevision();

    std::map<uint32_t, Texture> m_textures;
    /// Owned by their background jobs, which a shutdown may drop.
    std::map<uint32_t, std::weak_ptr<PendingLoad>> m_loads;
    std::set<uint32_t> m_digested;
};

} // namespace tessil
