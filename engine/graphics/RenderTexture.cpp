/*
 * Makes render textures from a description, either with fresh storage that is cleared at once or
 * through the pool, with contents left as they are. The description stays with the texture,
 * because the pool is handed it together with the storage on release.
 */
#include "engine/graphics/RenderTexture.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/gl/TexturePool.h"

#include <algorithm>

namespace engine {
namespace {

TextureShape ShapeOf(const RenderTextureDesc& desc) {
    // A volumeDepth of 0 gives a 2D shape of depth 1; 16 gives a 3D shape of depth 16.
    return {desc.volumeDepth > 0 ? TextureDimension::Tex3D : TextureDimension::Tex2D, desc.format, desc.width,
            desc.height, std::max(1, desc.volumeDepth)};
}

std::unique_ptr<gl::TextureStorage> MakeStorage(const RenderTextureDesc& desc) {
    if (IsCompressed(desc.format))
        throw ArgumentError("A render texture cannot be compressed.");
    return gl::TextureStorage::Make(ShapeOf(desc), desc.depthBits > 0, desc.samples);
}

} // namespace

RenderTexture::RenderTexture(const RenderTextureDesc& desc, std::unique_ptr<gl::TextureStorage> storage)
    : Texture(ShapeOf(desc), std::move(storage), desc.filterMode, desc.wrapMode), m_desc(desc) {}

RenderTexture::RenderTexture(const RenderTextureDesc& desc) : RenderTexture(desc, MakeStorage(desc)) {
    if (!IsCreated())
        return;
    // A volume is zeroed by an upload. Anything else is bound as a target and cleared, which
    // covers its depth buffer too.
    if (dimension() == TextureDimension::Tex3D) {
        Upload(std::vector<std::uint8_t>(ImageSize(format(), width(), height()) * volumeDepth()), 0, 0);
    } else {
        const Graphics::TargetScope scope{Handle<RenderTexture>(this)};
        Graphics::Clear(true, true, Color(0));
    }
}

Handle<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDesc& desc) {
    std::unique_ptr<gl::TextureStorage> storage = Global<gl::TexturePool>().Take(desc);
    // This constructor does not clear, so even storage made here because the pool had none starts
    // with undefined contents.
    return Create<RenderTexture>(desc, storage ? std::move(storage) : MakeStorage(desc));
}

void RenderTexture::ReleaseTemporary(const Handle<RenderTexture>& texture) {
    // The storage moves out before the object is destroyed; otherwise it would be freed along with
    // it.
    if (texture && texture->IsCreated())
        Global<gl::TexturePool>().Put(texture->m_desc, std::move(texture->m_storage));
    DestroyImmediate(texture);
}

RenderTarget::RenderTarget(std::span<const Handle<RenderTexture>> colorTextures, Handle<RenderTexture> depthOwner)
    : depth(depthOwner) {
    // Checked before the copy, which would write past the array's end with a fifth texture. Slots
    // beyond the given ones stay empty.
    if (colorTextures.size() > kMaxColors)
        throw ArgumentError("Too many colour targets.");
    std::ranges::copy(colorTextures, colors.begin());
}

} // namespace engine
