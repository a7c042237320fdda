#pragma once

#include "engine/graphics/Texture.h"

#include <array>
#include <initializer_list>

namespace engine {

struct RenderTextureDesc {
    int width = 0;
    int height = 0;
    int depthBits = 0; ///< Anything above 0 gives 24 bits of depth and 8 of stencil.
    TextureFormat format = TextureFormat::ARGB32;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    int samples = 1; ///< Above 1 for clean edges; lowered to what the device has. Resolved when the texture is read.
    int volumeDepth = 0; ///< Above 0 for a 3D texture, which only kernels can write.

    bool operator==(const RenderTextureDesc&) const = default;
};

/// A texture to draw into or for a kernel to write: `Create<RenderTexture>(RenderTextureDesc{.width = 64, .height =
/// 64})`. It starts as transparent black. Test IsCreated for failure; release it by destroying it.
class RenderTexture : public Texture {
public:
    explicit RenderTexture(const RenderTextureDesc& desc);
    RenderTexture(const RenderTextureDesc& desc, std::unique_ptr<gl::TextureStorage> storage);

    /// A texture from a pool, with any contents. The pool drops what has not been asked for in a while.
    static Handle<RenderTexture> GetTemporary(const RenderTextureDesc& desc);
    /// Hands the storage back to the pool and destroys the object, so that whatever still names it reads as empty.
    static void ReleaseTemporary(const Handle<RenderTexture>& texture);

    const RenderTextureDesc& desc() const { return m_desc; }
    int depthBits() const { return m_desc.depthBits; }
    int samples() const { return m_desc.samples; }

private:
    RenderTextureDesc m_desc;
};

/// Holds a temporary render texture until the end of a scope.
class TemporaryTexture {
public:
    explicit TemporaryTexture(const RenderTextureDesc& desc) : m_texture(RenderTexture::GetTemporary(desc)) {}
    TemporaryTexture(const TemporaryTexture&) = delete;
    TemporaryTexture& operator=(const TemporaryTexture&) = delete;
    ~TemporaryTexture() { RenderTexture::ReleaseTemporary(m_texture); }

    const Handle<RenderTexture>& get() const { return m_texture; }

private:
    Handle<RenderTexture> m_texture;
};

/// Where drawing goes: up to four colour textures of one size and sample count, and the depth buffer of a texture.
/// Without a first colour texture it is the screen.
struct RenderTarget {
    static constexpr std::size_t kMaxColors = 4;

    RenderTarget() = default;
    RenderTarget(std::nullptr_t) {}
    RenderTarget(const Handle<RenderTexture>& texture) : colors{texture}, depth(texture) {}
    RenderTarget(std::span<const Handle<RenderTexture>> colorTextures, Handle<RenderTexture> depthOwner);
    RenderTarget(std::initializer_list<Handle<RenderTexture>> colorTextures, Handle<RenderTexture> depthOwner)
        : RenderTarget(std::span(colorTextures.begin(), colorTextures.end()), depthOwner) {}

    std::array<Handle<RenderTexture>, kMaxColors> colors;
    Handle<RenderTexture> depth;
};

} // namespace engine
