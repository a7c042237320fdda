/*
 * Saves a texture's pixels in a file together with the key they were drawn from, and uploads them
 * again when the same key is asked for. The file name holds only a digest of the key, so the full
 * key inside the file decides whether it matches. Keep writes the new file first and then thins
 * out the older ones of the same stem. Restore maps the file and passes the pixels to GL from
 * there, without a copy in Kept.
 */
#include "tessil/texture/KeptPicture.h"

#include "tessil/gl/StateGuard.h"
#include "tessil/gl/Texture.h"
#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/Crc.h"
#include "tessil/io/DataChunk.h"
#include "tessil/io/Serializable.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <filesystem>

namespace tessil::KeptPicture {
namespace {

constexpr std::string_view kExtension = ".drawn";

class Kept final : public Serializable {
public:
    FileTag tag() const override { return MakeTag("drawn"); }
    uint32_t latestVersion() const override { return 1; }
    // ReadBody takes the fields in this same order, so the two must change together.
    void WriteBody(BinaryWriter& writer) const override {
        writer.WriteArray(key);
        writer.Write(width);
        writer.Write(height);
        writer.WriteArray(rgba);
    }
    /// Leaves the pixels where they are, at `rgbaAt`.
    void ReadBody(BinaryReader& reader, uint32_t /*version*/) override {
        key = reader.ReadArray<uint32_t>();
        width = reader.Read<uint32_t>();
        height = reader.Read<uint32_t>();
        const size_t count = reader.ReadCount(1);
        rgbaAt = reader.Skip(count);
        // Ties the number of bytes to the declared size, so that the upload, which goes by width
        // and height, stays within the pixels.
        if (!TextureShape{width, height}.isValid() || count != TextureShape{width, height}.byteSize())
            reader.Fail();
    }

    std::vector<uint32_t> key;
    uint32_t width = 0;
    uint32_t height = 0;
    /// Bottom row first. Empty in what was read.
    Bytes rgba;
    /// Where the pixels lie in what was read.
    std::optional<size_t> rgbaAt;
};

// Different keys can share a digest and thus a path, so a file found here need not belong to the
// key.
std::string PathOf(const std::string& stem, std::span<const uint32_t> key) {
    return fmt::format("{}-{:08x}{}", stem, Digest(key), kExtension);
}

/// Removes the files of `stem` but the newest `count`.
void KeepNewest(const std::string& stem, size_t count) {
    namespace fs = std::filesystem;
    // The dash ends the stem: for "faces/head" this searches "faces" for names that start with
    // "head-", and "headwear-" is left alone.
    const fs::path prefix(stem + "-");
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    // A directory that cannot be opened yields no entries, so nothing is removed.
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix.filename().string()) && name.ends_with(kExtension))
            files.emplace_back(entry.last_write_time(error), entry.path());
    }
    if (files.size() <= count)
        return;
    std::ranges::sort(files, std::greater());
    // Newest first after the sort: with five files and a count of 3, those at 3 and 4 are removed,
    // the two oldest.
    for (size_t i = count; i < files.size(); ++i)
        fs::remove(files[i].second, error);
}

} // namespace

bool Restore(const std::string& stem, std::span<const uint32_t> key, GLuint target) {
    // Mapped, so that the pixels are read only by the CRC and the upload.
    const std::shared_ptr<Storage> file = Storage::MapFile(PathOf(stem, key));
    // What was read is used only once the file has proved to be one whole frame that loads and
    // carries the very key asked for.
    Kept kept;
    // Load checks the frame's CRC.
    if (!file || !FillsOneFrame(*file) || !Load(kept, DataChunk(file)) || !std::ranges::equal(kept.key, key) ||
        !kept.rgbaAt)
        return false;
    // The upload replaces pixels in storage that already exists, so a target of another size or
    // format is turned down before GL is touched.
    const gl::TopLevel top = gl::Describe(target);
    if (top.format != PixelFormat::Rgba32 || top.width != kept.width || top.height != kept.height)
        return false;
    return file->Visit(*kept.rgbaAt, TextureShape{kept.width, kept.height}.byteSize(), [&](ByteView rgba) {
        // Not gl::Upload, which would stop the levels below from being sampled.
        const gl::StateGuard state;
        glBindTexture(GL_TEXTURE_2D, target);
        // Four bytes a pixel keep rows of any width on GL's default unpack alignment of 4.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(kept.width), static_cast<GLsizei>(kept.height),
                        GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return true;
    });
}

bool Holds(const std::string& stem, std::span<const uint32_t> key) {
    std::error_code error;
    return std::filesystem::is_regular_file(PathOf(stem, key), error);
}

void Keep(const std::string& stem, std::span<const uint32_t> key, GLuint target, size_t count) {
    Pixels pixels = gl::ReadBack(target);
    Kept kept;
    kept.key.assign(key.begin(), key.end());
    kept.width = pixels.shape.width;
    kept.height = pixels.shape.height;
    kept.rgba = std::move(pixels.bytes);
    const Ptr<DataChunk> file = Save(kept);
    // Old pictures go only after the new one is written, so a failed write costs none of them. The
    // new file counts towards `count`.
    if (file && WriteFile(PathOf(stem, key), file->storage()))
        KeepNewest(stem, count);
}

uint32_t Word(float value) {
    // Compares by bits, not by value: 1.0 becomes 0x3f800000, while 0.0 and -0.0 give different
    // words and so different keys.
    return std::bit_cast<uint32_t>(value);
}

uint32_t Digest(std::span<const uint32_t> key) {
    return Crc32({reinterpret_cast<const uint8_t*>(key.data()), key.size_bytes()});
}

} // namespace tessil::KeptPicture
