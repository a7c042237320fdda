/*
 * Converts textures between their stored form, a shape with a buffer, and pixels that can be used.
 * Encode wraps pixels in an image file; Decode and Decompress first try the buffer as such a file
 * and otherwise take it as raw pixels, provided the shape is valid and the buffer covers it.
 * ReadBody must take the fields in the order in which WriteBody puts them.
 */
#include "tessil/texture/TextureEntity.h"

#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/Text.h"
#include "tessil/texture/ImageFile.h"

#include <algorithm>

namespace tessil {

namespace {

constexpr size_t kMaxNameUnits = 128;
/// Indexed by quality.
constexpr std::array<int, 3> kJpegQuality{90, 95, 98};

} // namespace

Ptr<TextureEntity> TextureEntity::Encode(const Pixels& pixels, bool hasAlpha, uint32_t mipCount, Quality quality) {
    auto file = hasAlpha ? EncodePng(pixels, quality == Quality::Fast)
                         : EncodeJpeg(pixels, kJpegQuality.at(static_cast<size_t>(quality)));
    if (!file)
        throw std::runtime_error("a texture could not be encoded");
    auto entity = New<TextureEntity>();
    // The buffer holds a file, yet the shape describes the decoded picture; its mip count tells
    // DecodeImage how many levels to rebuild.
    entity->shape = {pixels.shape.width, pixels.shape.height, PixelFormat::Rgba32, mipCount};
    entity->buffer = New<DataChunk>(std::move(*file));
    return entity;
}

void TextureEntity::setName(std::string_view name) {
    m_name = ToUtf8(ToUtf16(name).substr(0, kMaxNameUnits));
}

/// A mip count of 0 stands for one level, and one that is too high for all.
TextureShape TextureEntity::storedShape() const {
    TextureShape stored = shape;
    // An 8x8 texture has four levels, so a count of 0 becomes 1 and a count of 9 becomes 4.
    stored.mipCount = std::max(1U, std::min(shape.mipCount, FullMipCount(shape.width, shape.height)));
    return stored;
}

bool TextureEntity::holdsPixels() const {
    const TextureShape stored = storedShape();
    return buffer && stored.isValid() && buffer->size() >= stored.byteSize();
}

/// Pixels may begin like an image file by chance, but only a real one decodes.
std::optional<Pixels> TextureEntity::DecodeImage(uint32_t mipCount) const {
    std::array<uint8_t, 4> start{};
    if (!buffer || !buffer->storage().ReadAt(0, start) || !LooksLikeImageFile(start))
        return std::nullopt;
    auto pixels = DecodeImageFile(buffer->storage().ReadAll());
    if (pixels)
        ExtendMipChain(*pixels, mipCount);
    return pixels;
}

std::optional<Pixels> TextureEntity::Decode(bool ignoreMips) const {
    if (auto image = DecodeImage(ignoreMips ? 1 : shape.mipCount))
        return image;
    if (!holdsPixels())
        return std::nullopt;
    // Only byteSize() bytes are read from the start, so surplus bytes in the buffer are ignored.
    Pixels pixels{ignoreMips ? shape.Level(0) : storedShape(), {}};
    pixels.bytes.resize(pixels.shape.byteSize());
    if (!buffer->storage().ReadAt(0, pixels.bytes))
        return std::nullopt;
    return pixels;
}

bool TextureEntity::Decompress() {
    if (auto image = DecodeImage(shape.mipCount)) {
        // Puts in a new chunk instead of changing the old one, which copies of this entity may
        // share. The shape follows from the decoded image, so that both agree again.
        buffer = New<DataChunk>(std::move(image->bytes));
        shape = image->shape;
    }
    return holdsPixels();
}

void TextureEntity::WriteBody(BinaryWriter& writer) const {
    writer.WriteString(m_name);
    writer.Write(shape);
    writer.WriteChunk(buffer.get());
}

void TextureEntity::ReadBody(BinaryReader& reader, uint32_t /*version*/) {
    // Goes through setName so that names from files keep to the length limit too.
    setName(reader.ReadString());
    shape = reader.Read<TextureShape>();
    buffer = reader.ReadChunk();
}

} // namespace tessil
