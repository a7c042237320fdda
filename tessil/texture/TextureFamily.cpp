/*
 * Keeps GPU textures under integer keys and fills them from stored entities. Load decodes and
 * uploads within the call, while LoadAsync decodes in the background and uploads from Finish; both
 * end in Upload. m_loads records the latest background load of a key, which lets Cancel reach it
 * and lets Finish tell when it has been superseded. Revisions and digests travel with each
 * texture, so whoever changes its pixels has to keep them up to date.
 */
#include "tessil/texture/TextureFamily.h"

#include "tessil/core/Environment.h"
#include "tessil/io/Crc.h"
#include "tessil/texture/RenderSystem.h"

#include <algorithm>
#include <atomic>

namespace tessil {

namespace {

// The ETC2 formats pass on any device, the DXT ones only if the engine listed them at
// initialization. Any other format gives false, and Decoded then converts the pixels to Rgba32.
bool UploadsAsItIs(PixelFormat format) {
    const auto& supported = renderSettings().hardwareFormats;
    switch (format) {
    case PixelFormat::Etc2Rgb:
    case PixelFormat::Etc2Rgba8: return true;
    case PixelFormat::Dxt1:
    case PixelFormat::Dxt5: return std::ranges::find(supported, format) != supported.end();
    default: return false;
    }
}

/// All of a load's work that needs no GL.
std::optional<Pixels> Decoded(const TextureEntity& entity, bool ignoreMips, bool keepFormat) {
    auto pixels = entity.Decode(ignoreMips);
    if (!pixels || keepFormat)
        return pixels;
    return ToRgba32(std::move(*pixels));
}

uint32_t DigestOf(const std::optional<Pixels>& pixels) {
    if (!pixels)
        return 0;
    // The shape seeds the checksum of the bytes, so equal bytes read as 4x2 and as 2x4 are told
    // apart.
    const uint32_t shape[] = {pixels->shape.width, pixels->shape.height, static_cast<uint32_t>(pixels->shape.format),
                              pixels->shape.mipCount};
    return Crc32(pixels->bytes, Crc32({reinterpret_cast<const uint8_t*>(shape), sizeof(shape)}));
}

/// Of the bytes that a load decodes and of how it decodes them, which tell its pixels as well at a fraction of the
/// reading; 0 when there are none.
uint32_t DigestOfStored(const TextureEntity& entity, bool ignoreMips, bool keepFormat) {
    if (!entity.buffer)
        return 0;
    // The two flags belong in the digest because the same stored bytes give other pixels when mips
    // are dropped or the format is converted.
    const uint32_t how[] = {entity.shape.width,    entity.shape.height,  static_cast<uint32_t>(entity.shape.format),
                            entity.shape.mipCount, ignoreMips ? 1U : 0U, keepFormat ? 1U : 0U};
    const Storage& bytes = entity.buffer->storage();
    const std::optional<uint32_t> crc =
        Crc32(bytes, 0, bytes.size(), Crc32({reinterpret_cast<const uint8_t*>(how), sizeof(how)}));
    // 0 is kept for an unknown digest, so a checksum that happens to be 0 becomes 1. Bytes that
    // cannot be read give 0.
    return crc ? std::max(*crc, 1U) : 0;
}

/// The digest that a load gives its key: of the pixels where asked for, else of what they were decoded from.
uint32_t DigestOf(const TextureEntity& entity, const std::optional<Pixels>& pixels, bool ofPixels, bool ignoreMips,
                  bool keepFormat) {
    if (!pixels)
        return 0;
    return ofPixels ? DigestOf(pixels) : DigestOfStored(entity, ignoreMips, keepFormat);
}

TessilTextureInfo ToInfo(const TextureShape& shape, GLuint name) {
    return {shape.width, shape.height, static_cast<uint32_t>(shape.format), shape.mipCount, name};
}

} // namespace

// Shared by a background job and its completion. The job writes the pixels and the digest, which
// Finish reads afterwards; `cancelled` is atomic because the main thread may set it while the job
// runs.
struct TextureFamily::PendingLoad {
    /// A copy, which the caller's later changes do not reach.
    TextureEntity entity;
    std::optional<Pixels> pixels;
    // Taken from m_digested when the load starts, since the job must not touch the family's own
    // members.
    bool digested = false;
    uint32_t digest = 0;
    std::atomic<bool> cancelled = false;
};

const TextureFamily::Texture* TextureFamily::Find(uint32_t key) const {
    const auto entry = m_textures.find(key);
    return entry == m_textures.end() ? nullptr : &entry->second;
}

const TessilTextureInfo& TextureFamily::At(uint32_t key) const {
    if (const Texture* texture = Find(key))
        return texture->info;
    throw std::out_of_range("the family has no texture " + std::to_string(key));
}

void TextureFamily::DigestPixelsOf(uint32_t key) {
    // The mark outlives the texture: neither Remove nor Clear takes it away.
    m_digested.insert(key);
}

void TextureFamily::SetDigest(uint32_t key, uint32_t digest) {
    const auto entry = m_textures.find(key);
    if (entry == m_textures.end())
        throw std::out_of_range("the family has no texture " + std::to_string(key));
    entry->second.digest = digest;
}

void TextureFamily::Forget(GLuint name) {
    // Goes through all entries, as several keys may hold the same GL name.
    for (auto& entry : m_textures) {
        if (entry.second.info.texHandle == name)
            entry.second.digest = 0;
    }
}

// With a name that the key already holds, the info, the ownership and a pending load are kept.
// With another name, Remove cancels the load and drops the old entry, including any texture the
// library owns there.
void TextureFamily::SetExternal(uint32_t key, GLuint name, uint32_t mipCount, bool isRenderTarget) {
    // The engine also hands back textures of our own that it has wrapped; those stay ours.
    if (const Texture* held = Find(key); !held || held->info.texHandle != name) {
        Remove(key);
        const gl::TopLevel top = gl::Describe(name);
        m_textures[key].info = ToInfo({top.width, top.height, top.format, mipCount}, name);
    }
    m_textures[key].isRenderTarget = isRenderTarget;
    // The engine may have filled it anew.
    m_textures[key].revision = NextRevision();
    m_textures[key].digest = 0;
}

TessilTextureInfo TextureFamily::Create(uint32_t key, const TextureShape& shape) {
    // Made before the old one goes, so that it cannot get the name by which the engine still knows that one.
    auto texture = std::make_unique<gl::OwnedTexture>(shape);
    const TessilTextureInfo info = ToInfo(shape, texture->name());
    Remove(key);
    m_textures[key] = {info, false, NextRevision(), 0, std::move(texture)};
    return info;
}

uint64_t TextureFamily::NextRevision() {
    // Across families, so that a texture moved from one to another does not meet a revision it had before.
    static std::atomic<uint64_t> last = 0;
    // Counts up before returning, so the first revision is 1 and the 0 of a fresh Texture is never
    // handed out.
    return ++last;
}

// Erasing the entry also destroys an owned texture. The record in m_loads stays, because Finish
// needs it to report the cancellation.
void TextureFamily::Remove(uint32_t key) {
    Cancel(key);
    m_textures.erase(key);
}

void TextureFamily::Clear() {
    // Cancel only sets flags and leaves m_loads unchanged, so it can be called while iterating
    // over it.
    for (const auto& entry : m_loads)
        Cancel(entry.first);
    m_textures.clear();
}

void TextureFamily::Cancel(uint32_t key) {
    const auto entry = m_loads.find(key);
    // The lock fails once the job and its completion are gone, and then there is nothing left to
    // cancel.
    if (const auto load = entry == m_loads.end() ? nullptr : entry->second.lock())
        load->cancelled = true;
}

TessilTextureInfo TextureFamily::Load(uint32_t key, const TextureEntity& entity, bool ignoreMips) {
    // If Prepare throws, Guard yields no pixels, and Upload then treats the load as failed and
    // removes the key.
    return LoadPrepared(key, entity, ignoreMips, Guard([&] { return Prepare(entity, ignoreMips); }));
}

std::optional<Pixels> TextureFamily::Prepare(const TextureEntity& entity, bool ignoreMips) {
    return Decoded(entity, ignoreMips, UploadsAsItIs(entity.shape.format));
}

TessilTextureInfo TextureFamily::LoadPrepared(uint32_t key, const TextureEntity& entity, bool ignoreMips,
                                              const std::optional<Pixels>& pixels) {
    // Otherwise an older background load could finish later and overwrite these pixels.
    Cancel(key);
    const bool keepFormat = UploadsAsItIs(entity.shape.format);
    return Upload(key, pixels, entity.name(),
                  DigestOf(entity, pixels, m_digested.contains(key), ignoreMips, keepFormat));
}

void TextureFamily::LoadAsync(uint32_t key, const TextureEntity& entity, bool ignoreMips,
                              TessilTextureLoaded callback) {
    // Lets an older job skip its decoding if it has not begun. The new record in m_loads then
    // makes that load's Finish return without a callback.
    Cancel(key);
    const auto load = std::make_shared<PendingLoad>();
    load->entity = entity;
    load->digested = m_digested.contains(key);
    m_loads[key] = load;
    // keepFormat is worked out before the job starts, because the render settings are for the main
    // thread only. The completion holds a Ptr to the family, which keeps it alive until Finish has
    // run.
    RunInBackground(
        [load, ignoreMips, keepFormat = UploadsAsItIs(entity.shape.format)] {
            if (load->cancelled)
                return;
            load->pixels = Decoded(load->entity, ignoreMips, keepFormat);
            load->digest = DigestOf(load->entity, load->pixels, load->digested, ignoreMips, keepFormat);
        },
        [self = Ptr(this), key, load, callback] { self->Finish(key, load, callback); });
}

void TextureFamily::Finish(uint32_t key, const std::shared_ptr<PendingLoad>& load, TessilTextureLoaded callback) {
    const auto latest = m_loads.find(key);
    // If load A of key 7 is followed by load B, A finds B on record and ends silently, while B
    // goes on to upload and call back.
    if (latest == m_loads.end() || latest->second.lock() != load)
        return;
    // Erased before the callback, which may itself start a load of this key; erasing afterwards
    // could drop that new record.
    m_loads.erase(latest);
    if (load->cancelled) {
        // A null info means cancelled, whereas a failed load passes an info whose texHandle is 0.
        callback(this, key, nullptr);
        return;
    }
    const TessilTextureInfo info = Upload(key, load->pixels, load->entity.name(), load->digest);
    callback(this, key, &info);
}

TessilTextureInfo TextureFamily::Upload(uint32_t key, const std::optional<Pixels>& pixels, const std::string& name,
                                        uint32_t digest) {
    const TessilTextureInfo info = Guard([&] {
        if (!pixels)
            throw std::runtime_error("texture \"" + name + "\" holds neither its pixels nor a readable image file");
        const Texture* held = Find(key);
        // A texture that can hold the shape is filled in place and keeps its GL name, even if it
        // is the engine's. Otherwise Create puts a new one under the key.
        if (!held || !gl::CanHold(held->info.texHandle, pixels->shape))
            Create(key, pixels->shape);
        // Looked up again, because Create erases the entry that `held` points to.
        TessilTextureInfo& target = m_textures.at(key).info;
        gl::Upload(target.texHandle, *pixels);
        m_textures.at(key).revision = NextRevision();
        m_textures.at(key).digest = digest;
        return target = ToInfo(pixels->shape, target.texHandle);
    });
    // A throw in any step above leaves the info empty. The key is then removed, so it does not go
    // on showing earlier or half-loaded pixels.
    if (info.texHandle == 0)
        Remove(key);
    return info;
}

} // namespace tessil
