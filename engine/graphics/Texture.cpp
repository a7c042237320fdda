/*
 * Moves pixels between main memory and the GPU. Uploads check the level, the face and the amount
 * of data, then convert or reorder the pixels into the layout that the storage takes; the setters
 * all end in one of the two Upload overloads. ReadBack tries a direct read and, for a 2D texture,
 * falls back on drawing it into a temporary one. A texture without storage keeps its shape and
 * modes: uploads to it are checked and then dropped, while reading it throws.
 */
#include "engine/graphics/Texture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/gl/Formats.h"
#include "engine/graphics/gl/StockTextures.h"
#include "engine/graphics/gl/TextureStorage.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

Color32 ToBytes(const Color& color) {
    // Conversion to a byte truncates, so adding 0.5 rounds to the nearest: 0.5 gives 127.5 + 0.5 =
    // 128, and 1 gives 255.5, hence 255. Without the clamp, values outside 0 to 1 would not fit a
    // byte.
    return {glm::clamp(color, 0.0f, 1.0f) * 255.0f + 0.5f};
}

template <class To, class From>
std::vector<To> Convert(std::vector<From> pixels) {
    // With equal types the parameter is moved out and no pixel is touched.
    if constexpr (std::same_as<To, From>) {
        return pixels;
    } else {
        std::vector<To> converted(pixels.size());
        if constexpr (std::same_as<To, Color32>) {
            std::ranges::transform(pixels, converted.begin(), ToBytes);
        } else {
            std::ranges::transform(pixels, converted.begin(), [](Color32 pixel) { return Color(pixel) / 255.0f; });
        }
        return converted;
    }
}

/// Reads pixels of the type that the texture holds and converts them.
template <class To, class Held>
std::optional<std::vector<To>> Read(gl::TextureStorage& storage, int layer) {
    // Starting with a size_t keeps the product from being computed in int, where a large texture
    // could overflow.
    std::vector<Held> pixels(std::size_t{1} * storage.shape().width * storage.shape().height);
    if (!storage.Read(layer, pixels.data()))
        return {};
    return Convert<To>(std::move(pixels));
}

/// The first `channels` of each pixel, tightly packed.
template <class Pixel>
auto Pack(const std::vector<Pixel>& pixels, int channels) {
    // Two pixels at three channels become six values: r, g, b, r, g, b.
    std::vector<typename Pixel::value_type> packed;
    packed.reserve(pixels.size() * channels);
    for (const Pixel& pixel : pixels) {
        for (int channel = 0; channel < channels; ++channel)
            packed.push_back(pixel[channel]);
    }
    return packed;
}

std::size_t LevelSize(const TextureShape& shape, int mip, TextureFormat format) {
    // Each level halves both sides, but not below 1: level 3 of a 16 x 4 texture is 2 x 1, as 4 >>
    // 3 would be 0. The depth is not halved.
    return ImageSize(format, std::max(1, shape.width >> mip), std::max(1, shape.height >> mip)) * shape.depth;
}

// The size is measured in the format of the given data, which need not be the texture's. Colours
// are checked as RGBAFloat, so a 4 x 4 level takes 16 of them, or 256 bytes, whatever the texture
// holds.
void CheckLevel(const TextureShape& shape, int mip, int face, TextureFormat givenFormat, std::size_t givenBytes) {
    if (mip < 0 || mip >= shape.mipCount || face < 0 || face >= 6)
        throw OutOfRangeError("The texture has no such level or face.");
    if (givenBytes != LevelSize(shape, mip, givenFormat))
        throw ArgumentError("The pixels do not fill the texture.");
}

TextureShape FlatShape(TextureDimension dimension, TextureFormat format, int width, int height, bool mipChain) {
    return {dimension, format, width, height, 1, mipChain ? FullMipCount(width, height) : 1};
}

} // namespace

Texture::Texture(const TextureShape& shape, std::unique_ptr<gl::TextureStorage> storage, FilterMode filterMode,
                 TextureWrapMode wrapMode)
    : m_storage(std::move(storage)), m_shape(shape), m_filterMode(filterMode), m_wrapMode(wrapMode) {
    // The initialisers only record the modes; this call passes both of them to the storage.
    setWrapMode(wrapMode);
}

// A foreign name of 0 means that the texture makes its own storage.
Texture::Texture(const TextureShape& shape, TextureWrapMode wrapMode, NativeTexture foreign)
    : Texture(shape, foreign ? gl::TextureStorage::Wrap(shape, foreign) : gl::TextureStorage::Make(shape),
              FilterMode::Bilinear, wrapMode) {}

Texture::~Texture() = default;

void Texture::Release() {
    m_storage.reset();
}

void Texture::setFilterMode(FilterMode mode) {
    m_filterMode = mode;
    if (m_storage)
        m_storage->SetSampling(m_filterMode, m_wrapMode);
}

void Texture::setWrapMode(TextureWrapMode mode) {
    m_wrapMode = mode;
    if (m_storage)
        m_storage->SetSampling(m_filterMode, m_wrapMode);
}

NativeTexture Texture::nativeTexture() const {
    return m_storage ? m_storage->Resolved() : 0;
}

template <class Pixel>
std::vector<Pixel> Texture::ReadBack(int layer) const {
    if (!m_storage)
        throw InvalidOperationError("The texture is not on the GPU.");
    // A 2D texture has a depth of 1, so only layer 0 passes.
    if (layer < 0 || layer >= (dimension() == TextureDimension::Cube ? 6 : volumeDepth()))
        throw OutOfRangeError("The texture has no such layer.");
    // The texture's format decides the type that is read; Pixel decides only what the result is
    // converted to.
    auto pixels = gl::InfoOf(format()).isFloat() ? Read<Pixel, Color>(*m_storage, layer)
                                                 : Read<Pixel, Color32>(*m_storage, layer);
    if (!pixels && dimension() == TextureDimension::Tex2D) {
        // What cannot be attached to a framebuffer, such as a compressed texture, can still be drawn.
        const TemporaryTexture decoded({.width = width(), .height = height()});
        // The temporary has the default ARGB32 format, so it is read as bytes whatever the source
        // held, and GetPixels then returns steps of 1/255.
        Graphics::Blit(const_cast<Texture*>(this), decoded.get());
        if (decoded.get()->IsCreated())
            pixels = Read<Pixel, Color32>(*decoded.get()->storage(), 0);
    }
    if (!pixels)
        throw NotSupportedError("The device cannot read this texture back.");
    return std::move(*pixels);
}

std::vector<Color> Texture::GetPixels(int layer) const {
    return ReadBack<Color>(layer);
}

Image Texture::GetImage(int layer) const {
    const std::vector<Color32> pixels = ReadBack<Color32>(layer);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    // Four bytes a pixel: a 2 x 2 picture gives 16.
    return {width(), height(), {bytes, bytes + 4 * pixels.size()}};
}

void Texture::GenerateMips() {
    // Compressed formats are passed over, so their smaller levels have to come with the data.
    if (m_storage && !IsCompressed(format()))
        m_storage->GenerateMips();
}

void Texture::Upload(std::span<const std::uint8_t> bytes, int mip, int face) {
    // Comes before the storage test, so that a wrong amount of data throws even when the device
    // could not make the texture.
    CheckLevel(m_shape, mip, face, format(), bytes.size());
    if (!m_storage)
        return;
    std::vector<std::uint8_t> reordered;
    // The bytes arrive alpha first, while the storage takes red first. Rotating each pixel left by
    // one turns 255, 10, 20, 30 into 10, 20, 30, 255. This is done in a copy, as the caller's
    // bytes are read-only, and the copy must live until the upload below.
    if (format() == TextureFormat::ARGB32) {
        reordered.assign(bytes.begin(), bytes.end());
        for (auto pixel = reordered.begin(); pixel != reordered.end(); pixel += 4)
            std::rotate(pixel, pixel + 1, pixel + 4);
        bytes = reordered;
    }
    m_storage->Upload(bytes.data(), gl::InfoOf(format()).type, mip, face);
}

void Texture::Upload(std::span<const Color> colors, int mip, int face) {
    if (IsCompressed(format()))
        throw NotSupportedError("A compressed texture takes only raw data.");
    CheckLevel(m_shape, mip, face, TextureFormat::RGBAFloat, colors.size_bytes());
    if (!m_storage)
        return;
    const gl::FormatInfo& info = gl::InfoOf(format());
    // Only the channels that the format has are sent. In a one-channel texture, the colour (0.2,
    // 0.4, 0.6, 1) leaves just 0.2.
    const int channels = info.channels == GL_RED ? 1 : info.channels == GL_RGB ? 3 : 4;
    std::vector<Color> pixels(colors.begin(), colors.end());
    if (info.isFloat()) {
        m_storage->Upload(Pack(pixels, channels).data(), GL_FLOAT, mip, face);
    } else {
        m_storage->Upload(Pack(Convert<Color32>(std::move(pixels)), channels).data(), GL_UNSIGNED_BYTE, mip, face);
    }
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture2D(width, height, format, mipChain, 0) {}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, NativeTexture foreign)
    : Texture(FlatShape(TextureDimension::Tex2D, format, width, height, mipChain), TextureWrapMode::Repeat, foreign) {}

Texture2D::Texture2D(const Image& image, bool mipChain)
    : Texture2D(image.width, image.height, TextureFormat::RGBA32, mipChain) {
    LoadRawTextureData(image.rgba);
}

Handle<Texture2D> Texture2D::whiteTexture() {
    return gl::GetStockTexture(gl::StockTexture::White, TextureDimension::Tex2D).As<Texture2D>();
}
Handle<Texture2D> Texture2D::blackTexture() {
    return gl::GetStockTexture(gl::StockTexture::Black, TextureDimension::Tex2D).As<Texture2D>();
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    Upload(colors, 0, 0);
    // Must follow the upload, since the smaller levels are computed from level 0.
    GenerateMips();
}

void Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    // Data of exactly level 0's size is taken as that level alone. Compressed data always goes the
    // other way, where every level must be present.
    if (!IsCompressed(format()) && bytes.size() == ImageSize(format(), width(), height())) {
        Upload(bytes, 0, 0);
        GenerateMips();
        return;
    }
    // Entry i is where level i begins, and the last entry is the total. A 4 x 4 RGBA32 texture
    // with three levels has 64, 16 and 4 bytes, so the starts are 0, 64, 80 and 84, and level 1 is
    // bytes 64 to 79.
    std::vector<std::size_t> starts{0};
    for (int mip = 0; mip < mipmapCount(); ++mip)
        starts.push_back(starts.back() + LevelSize(shape(), mip, format()));
    // The total is tested before the first upload, so data of the wrong length leaves all levels
    // as they were.
    if (bytes.size() != starts.back())
        throw ArgumentError("The pixels do not fill the texture.");
    for (int mip = 0; mip < mipmapCount(); ++mip)
        Upload(bytes.subspan(starts[mip], starts[mip + 1] - starts[mip]), mip, 0);
}

Texture3D::Texture3D(int width, int height, int depth, TextureFormat format)
    : Texture({TextureDimension::Tex3D, format, width, height, depth}, TextureWrapMode::Clamp) {}

Cubemap::Cubemap(int size, TextureFormat format, bool mipChain)
    : Texture(FlatShape(TextureDimension::Cube, format, size, size, mipChain), TextureWrapMode::Clamp) {
    // The base constructor used here sets bilinear filtering, so the mode is changed afterwards;
    // trilinear also blends between levels.
    setFilterMode(FilterMode::Trilinear);
}

} // namespace engine
