#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"
#include "io/DataChunk.h"

#include <optional>

namespace ADE {

/// A texture held by the native library: a description, and a buffer of pixels or of a PNG or JPEG file. Once
/// destroyed it reads as zero and ignores writes.
class TextureDataEntity final : public NativeDataEntity {
public:
    TextureDataEntity();
    /// Takes over the handle's reference.
    explicit TextureDataEntity(TessilHandle handle);

    /// An entity over a PNG or JPEG file. It calls itself 1 x 1 until DecompressNative; a texture family also loads it
    /// as it is.
    static Ref<TextureDataEntity> FromImageFile(Ref<AIO::DataChunk> file);

    int width() const;
    int height() const;
    /// A code of engine::TextureFormat.
    std::uint32_t format() const;
    /// An image file is decoded into so many levels, as far as its size allows.
    int mipCount() const;
    void setWidth(int value);
    void setHeight(int value);
    void setFormat(std::uint32_t value);
    void setMipCount(int value);

    /// Kept from its first read on.
    std::string name() const;
    void setName(const std::string& value);

    /// Levels from the largest down, each with its bottom row first. Kept from its first read on, so one that was read
    /// or set before DecompressNative is still the image file afterwards.
    Ref<AIO::DataChunk> textureBuffer() const;
    void setTextureBuffer(Ref<AIO::DataChunk> value);

    /// Whether the description is valid and the native buffer long enough for it.
    bool holdsPixels() const;
    /// Decodes an image file and describes the result. A failure shows when the texture is loaded.
    void DecompressNative();

protected:
    void OnDestroy() override;

private:
    mutable std::optional<std::string> _Name;
    mutable Ref<AIO::DataChunk> _TextureBuffer;
};

using AvatarTextureDataArray = ABase::ObjectReferenceArray<TextureDataEntity>;

} // namespace ADE
