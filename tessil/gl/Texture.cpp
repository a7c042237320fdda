/*
 * Allocates textures with fixed storage, fills them from memory and reads them back as Rgba32. One
 * table pairs pixel formats with GL internal formats and is searched both ways: forwards to
 * allocate and upload, backwards to tell what an existing texture holds. Calls that just need a
 * texture bound use a scoped binding, while uploads and mip generation take a StateGuard because
 * GL's pixel transfer settings affect them too. Failed allocation and missing levels are both
 * noticed by asking the driver for a level's width.
 */
#include "tessil/gl/Texture.h"

// The extension header needs the types of the main one.
#include "tessil/gl/Canvas.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <stdexcept>

namespace tessil::gl {
namespace {

using StorageFormat = std::pair<PixelFormat, GLenum>;

// Formats and GL enums must both stay unique here, since each lookup takes the first match in its
// own column.
constexpr std::array<StorageFormat, 5> kStorageFormats{{
    {PixelFormat::Rgba32, GL_RGBA8},
    {PixelFormat::Dxt1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
    {PixelFormat::Dxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {PixelFormat::Etc2Rgb, GL_COMPRESSED_RGB8_ETC2},
    {PixelFormat::Etc2Rgba8, GL_COMPRESSED_RGBA8_ETC2_EAC},
}};

GLenum InternalFormat(PixelFormat format) {
    const auto* found = std::ranges::find(kStorageFormats, format, &StorageFormat::first);
    if (found == kStorageFormats.end())
        throw std::invalid_argument("this pixel format must be converted before it reaches the GPU");
    return found->second;
}

// Foreign textures may have any storage, so an unlisted format is an answer here and not an error:
// GL_R32F gives Unknown.
PixelFormat FormatOf(GLenum internalFormat) {
    const auto* found = std::ranges::find(kStorageFormats, internalFormat, &StorageFormat::second);
    return found == kStorageFormats.end() ? PixelFormat::Unknown : found->first;
}

/// Binds a texture for a scope, for the calls that need no more state than that.
class ScopedBinding {
public:
    // The binding belongs to the active texture unit, so that unit must not change during the
    // scope, or the old name would be restored to another one.
    explicit ScopedBinding(GLuint texture) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;
    ~ScopedBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }

private:
    GLint m_previous = 0;
};

// Asks about the texture that is bound now. The value starts at zero because GL leaves it alone
// when it rejects the query, so a level that does not exist reads as width 0.
uint32_t LevelParameter(uint32_t level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), name, &value);
    return static_cast<uint32_t>(value);
}

} // namespace

OwnedTexture::OwnedTexture(GLenum internalFormat, uint32_t mipCount, uint32_t width, uint32_t height) {
    glGenTextures(1, &m_name);
    const ScopedBinding binding(m_name);
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(mipCount), internalFormat, static_cast<GLsizei>(width),
                   static_cast<GLsizei>(height));
    // GL reports failed storage through its error state, not a return value, and the width then
    // stays 0. The destructor does not run when this constructor throws, so the name must be
    // deleted here.
    if (LevelParameter(0, GL_TEXTURE_WIDTH) == 0) {
        glDeleteTextures(1, &m_name);
        throw std::runtime_error("the GPU has no room for a texture");
    }
}

OwnedTexture::OwnedTexture(const TextureShape& shape)
    : OwnedTexture(InternalFormat(shape.format), shape.mipCount, shape.width, shape.height) {
    const ScopedBinding binding(m_name);
    // GL's default minifying filter expects mipmaps, which would leave a single-level texture
    // incomplete. Magnification and wrapping keep their defaults, linear and repeat.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, shape.mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
}

OwnedTexture OwnedTexture::FloatData(uint32_t width, uint32_t height) {
    OwnedTexture texture(GL_R32F, 1, width, height);
    const ScopedBinding binding(texture.m_name);
    // Float storage cannot be filtered, and a texture that asks for it would fetch nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Once the delegated constructor has finished, the object counts as built, so if Upload throws,
// the destructor still deletes the texture.
OwnedTexture::OwnedTexture(const Pixels& pixels) : OwnedTexture(pixels.shape) {
    Upload(m_name, pixels);
}

OwnedTexture::~OwnedTexture() {
    // A moved-from object holds name 0, which GL ignores here.
    glDeleteTextures(1, &m_name);
}

TopLevel Describe(GLuint texture) {
    // Also false for 0 and for a generated name that has not been bound yet.
    if (!glIsTexture(texture))
        return {};
    const ScopedBinding binding(texture);
    return {LevelParameter(0, GL_TEXTURE_WIDTH), LevelParameter(0, GL_TEXTURE_HEIGHT),
            FormatOf(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT))};
}

bool CanHold(GLuint texture, const TextureShape& shape) {
    const TopLevel top = Describe(texture);
    if (top.width != shape.width || top.height != shape.height || top.format != shape.format)
        return false;
    const ScopedBinding binding(texture);
    // Asking for the smallest level is enough, as fixed storage has all levels before it: for
    // three levels this tests level 2.
    return LevelParameter(shape.mipCount - 1, GL_TEXTURE_WIDTH) > 0;
}

void Upload(GLuint texture, const Pixels& pixels) {
    const TextureShape& shape = pixels.shape;
    if (pixels.bytes.size() < shape.byteSize())
        throw std::length_error("The pixels do not cover their shape.");
    // A row length or alignment left by the engine would make GL read the rows from wrong offsets.
    const StateGuard state;
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t* data = pixels.bytes.data();
    // Levels lie one after another, largest first and unpadded. A 4x4 Rgba32 image with three
    // levels takes 64, 16 and 4 bytes, so they start at 0, 64 and 80.
    for (uint32_t i = 0; i < shape.mipCount; ++i) {
        const TextureShape level = shape.Level(i);
        const auto width = static_cast<GLsizei>(level.width);
        const auto height = static_cast<GLsizei>(level.height);
        if (shape.isBlockCompressed()) {
            glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, width, height,
                                      InternalFormat(shape.format), static_cast<GLsizei>(level.byteSize()), data);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
        }
        data += level.byteSize();
    }
    // This is stored in the texture itself, so the guard does not undo it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(shape.mipCount - 1));
}

void UploadFloats(uint32_t width, uint32_t height, std::span<const FloatUpload> uploads) {
    // Checking all uploads before the first one means that a short one throws with no texture
    // changed. The product is taken in size_t so that large sizes do not wrap at 32 bits.
    for (const FloatUpload& upload : uploads) {
        if (upload.values.size() < size_t{width} * height)
            throw std::length_error("The values do not cover the texture.");
    }
    const StateGuard state;
    for (const FloatUpload& upload : uploads) {
        glBindTexture(GL_TEXTURE_2D, upload.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RED,
                        GL_FLOAT, upload.values.data());
    }
}

void GenerateMips(GLuint texture) {
    const StateGuard state;
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL stops at GL_TEXTURE_MAX_LEVEL, which Upload sets to the last level it filled.
    glGenerateMipmap(GL_TEXTURE_2D);
}

Pixels ReadBack(GLuint texture) {
    const TopLevel top = Describe(texture);
    if (top.format == PixelFormat::Rgba32)
        return Canvas(texture).Read();

    // Other formats, compressed and unknown ones included, are drawn into a temporary texture and
    // read from there. A name that is no texture arrives here as 0 by 0.
    const TextureShape shape{top.width, top.height};
    if (!shape.isValid())
        throw std::runtime_error("There is no texture to read.");
    // Declared before the canvas that uses it, so it is deleted after the canvas is gone.
    const OwnedTexture copy(shape);
    const Canvas canvas(copy.name());
    canvas.Copy(texture);
    return canvas.Read();
}

} // namespace tessil::gl
