#include "tessil/texture/KeptPicture.h"

#include "tessil/gl/Canvas.h"
#include "tessil/gl/StateGuard.h"
#include "tessil/gl/Texture.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/DataChunk.h"
#include "tessil/io/Serializable.h"

#include <algorithm>
#include <bit>

namespace tessil::KeptPicture {
namespace {

class Kept final : public Serializable {
public:
    FileTag tag() const override { return MakeTag("drawn"); }
    uint32_t latestVersion() const override { return 1; }
    void WriteBody(BinaryWriter& writer) const override {
        writer.WriteArray(key);
        writer.Write(width);
        writer.Write(height);
        writer.WriteArray(rgba);
    }
    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        key = reader.ReadArray<uint32_t>();
        width = reader.Read<uint32_t>();
        height = reader.Read<uint32_t>();
        rgba = reader.ReadArray<uint8_t>();
        if (!TextureShape{width, height}.isValid() || rgba.size() != TextureShape{width, height}.byteSize())
            reader.Fail();
    }

    std::vector<uint32_t> key;
    uint32_t width = 0;
    uint32_t height = 0;
    /// Bottom row first.
    Bytes rgba;
};

} // namespace

bool Restore(const std::string& path, std::span<const uint32_t> key, GLuint target) {
    const std::shared_ptr<Storage> file = Storage::OpenFile(path);
    Kept kept;
    if (!file || !WholeFrameDamage(*file).empty() || !Load(kept, DataChunk(file)) || !std::ranges::equal(kept.key, key))
        return false;
    const gl::TopLevel top = gl::Describe(target);
    if (top.format != PixelFormat::Rgba32 || top.width != kept.width || top.height != kept.height)
        return false;
    // Not gl::Upload, which would stop the levels below from being sampled.
    const gl::StateGuard state;
    glBindTexture(GL_TEXTURE_2D, target);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(kept.width), static_cast<GLsizei>(kept.height),
                    GL_RGBA, GL_UNSIGNED_BYTE, kept.rgba.data());
    return true;
}

void Keep(const std::string& path, std::span<const uint32_t> key, GLuint target) {
    Pixels pixels = gl::ReadBack(target);
    Kept kept;
    kept.key.assign(key.begin(), key.end());
    kept.width = pixels.shape.width;
    kept.height = pixels.shape.height;
    kept.rgba = std::move(pixels.bytes);
    if (const Ptr<DataChunk> file = Save(kept))
        WriteFile(path, file->storage());
}

uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}

} // namespace tessil::KeptPicture
