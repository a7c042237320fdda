#pragma once

#include "tessil/gl/Pixels.h"
#include "tessil/io/DataChunk.h"
#include "tessil/io/Serializable.h"

namespace tessil {

/// A stored texture. Its shape and its buffer are set separately and come from files, so nothing may assume that they
/// agree: get at the pixels through Decode. Copies share the buffer.
class TextureEntity final : public Serializable {
public:
    enum class Quality { Fast, Medium, Best };

    /// The top level of an Rgba32 picture as a PNG file or, without alpha, a JPEG file. Decoding it gives `mipCount`
    /// levels again. Throws std::runtime_error.
    static Ptr<TextureEntity> Encode(const Pixels& pixels, bool hasAlpha, uint32_t mipCount, Quality quality);

    const std::string& name() const { return m_name; }
    /// Keeps the first 128 UTF-16 units.
    void setName(std::string_view name);

    /// Whether the shape is valid and the buffer covers it.
    bool holdsPixels() const;
    /// The pixels as stored, or those of the image file in the buffer; nothing if it holds neither.
    std::optional<Pixels> Decode(bool ignoreMips = false) const;
    /// Replaces an image file in the buffer by its pixels. Returns `holdsPixels`.
    bool Decompress();

    FileTag tag() const override { return MakeTag("texture"); }
    uint32_t latestVersion() const override { return 1; }
    void WriteBody(BinaryWriter& writer) const override;
    void ReadBody(BinaryReader& reader, uint32_t version) override;

    TextureShape shape;
    /// Pixels, or a PNG or JPEG file. May be null.
    Ptr<DataChunk> buffer;

private:
    TextureShape storedShape() const;
    std::optional<Pixels> DecodeImage(uint32_t mipCount) const;

    std::string m_name;
};

} // namespace tessil
