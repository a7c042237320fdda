#pragma once

#include "tessil/gl/Pixels.h"

#include <GLES3/gl31.h>

#include <span>
#include <utility>

/// 2D textures in the engine's context. Everything here runs on the main thread and leaves the
/// context's state as it was.
namespace tessil::gl {

/// A texture that the library made and deletes.
class OwnedTexture {
public:
    /// Unfilled, filtered and repeating. The format must be Rgba32 or block-compressed. Throws std::runtime_error.
    explicit OwnedTexture(const TextureShape& shape);
    /// The same, filled.
    explicit OwnedTexture(const Pixels& pixels);
    /// One 32-bit float per texel, unfiltered and clamped, for data that shaders fetch texel by texel. Throws
    /// std::runtime_error.
    static OwnedTexture FloatData(uint32_t width, uint32_t height);
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture(OwnedTexture&& other) noexcept : m_name(std::exchange(other.m_name, 0)) {}
    OwnedTexture& operator=(const OwnedTexture&) = delete;
    ~OwnedTexture();

    GLuint name() const { return m_name; }

private:
    OwnedTexture(GLenum internalFormat, uint32_t mipCount, uint32_t width, uint32_t height);

    GLuint m_name = 0;
};

/// What the driver knows about the top level of a texture.
struct TopLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    /// `Unknown` for storage that the library does not upload to.
    PixelFormat format = PixelFormat::Unknown;
};

/// All zero if the name is not that of a texture.
TopLevel Describe(GLuint texture);

/// Whether the texture has the size, the kind of storage and at least the levels of the shape.
bool CanHold(GLuint texture, const TextureShape& shape);

/// Fills a texture that can hold the pixels. Any further levels of it are no longer sampled.
void Upload(GLuint texture, const Pixels& pixels);

/// What fills one texture of `FloatData`: its rows one after another from the bottom.
struct FloatUpload {
    GLuint texture = 0;
    std::span<const float> values;
};

/// Fills textures of `FloatData`, all of that size. Each upload's values must cover its texture.
void UploadFloats(uint32_t width, uint32_t height, std::span<const FloatUpload> uploads);

/// Computes the smaller levels, if the texture has any, from the top one.
void GenerateMips(GLuint texture);

/// The top level of a texture of any format as Rgba32. Throws std::runtime_error.
Pixels ReadBack(GLuint texture);

} // namespace tessil::gl
