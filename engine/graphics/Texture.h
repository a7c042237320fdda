#pragma once

#include "engine/base/Object.h"
#include "engine/graphics/TextureFormat.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

struct Image;
namespace gl {
class TextureStorage;
}

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class TextureDimension { Tex2D, Tex3D, Cube };

/// The name of an OpenGL texture; 0 is none.
using NativeTexture = std::uint32_t;

struct TextureShape {
    TextureDimension dimension;
    TextureFormat format;
    int width;
    int height;
    int depth = 1;
    int mipCount = 1;

    bool operator==(const TextureShape&) const = default;
};

/// An image on the GPU. Its storage is immutable and is made with the object; no copy stays in main memory.
/// A size that is not positive throws.
class Texture : public Object {
public:
    ~Texture() override;

    const TextureShape& shape() const { return m_shape; }
    int width() const { return m_shape.width; }
    int height() const { return m_shape.height; }
    int volumeDepth() const { return m_shape.depth; }
    int mipmapCount() const { return m_shape.mipCount; }
    TextureFormat format() const { return m_shape.format; }
    TextureDimension dimension() const { return m_shape.dimension; }

    FilterMode filterMode() const { return m_filterMode; }
    void setFilterMode(FilterMode mode);
    TextureWrapMode wrapMode() const { return m_wrapMode; }
    void setWrapMode(TextureWrapMode mode);

    /// False when the device had no room or does not support the size or the format. Such a texture binds as if it were
    /// not set.
    bool IsCreated() const { return m_storage != nullptr; }
    /// 0 unless it is created. Of a multisampled texture: the resolved picture, which is for reading only.
    NativeTexture nativeTexture() const;

    /// Reads level 0 back, bottom row first, and waits for the GPU. `layer` is a cube's face or a volume's slice.
    std::vector<Color> GetPixels(int layer = 0) const;
    /// The same with eight bits to a channel.
    Image GetImage(int layer = 0) const;
    /// Computes the smaller levels from level 0.
    void GenerateMips();

    gl::TextureStorage* storage() const { return m_storage.get(); }

protected:
    Texture(const TextureShape& shape, std::unique_ptr<gl::TextureStorage> storage, FilterMode filterMode,
            TextureWrapMode wrapMode);
    Texture(const TextureShape& shape, TextureWrapMode wrapMode, NativeTexture foreign = 0);
    void Release() override;

    void Upload(std::span<const std::uint8_t> bytes, int mip, int face);
    void Upload(std::span<const Color> colors, int mip, int face);

    std::unique_ptr<gl::TextureStorage> m_storage;

private:
    template <class Pixel>
    std::vector<Pixel> ReadBack(int layer) const;

    TextureShape m_shape;
    FilterMode m_filterMode;
    TextureWrapMode m_wrapMode;
};

/// Repeats by default. The setters upload at once, and throw when the amount of data is not the texture's.
class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
    /// Wraps a texture that someone else made and will delete.
    Texture2D(int width, int height, TextureFormat format, bool mipChain, NativeTexture foreign);
    explicit Texture2D(const Image& image, bool mipChain = false);

    /// Shared textures of one colour; black is transparent.
    static Handle<Texture2D> whiteTexture();
    static Handle<Texture2D> blackTexture();

    /// Sets level 0 and computes the others. Not for compressed formats.
    void SetPixels(std::span<const Color> colors);
    /// Takes bytes in the texture's format: every level in turn, or level 0 alone, from which the others are computed.
    void LoadRawTextureData(std::span<const std::uint8_t> bytes);
};

class Texture3D : public Texture {
public:
    Texture3D(int width, int height, int depth, TextureFormat format = TextureFormat::RGBA32);

    /// Slice after slice.
    void SetPixels(std::span<const Color> colors) { Upload(colors, 0, 0); }
};

/// Faces are numbered and oriented as in OpenGL: +x, -x, +y, -y, +z, -z.
class Cubemap : public Texture {
public:
    Cubemap(int size, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    /// Each sets one level of one face and leaves the other levels alone.
    void SetPixels(std::span<const Color> colors, int face, int mip = 0) { Upload(colors, mip, face); }
    void SetPixelData(std::span<const std::uint8_t> bytes, int face, int mip = 0) { Upload(bytes, mip, face); }
};

} // namespace engine
