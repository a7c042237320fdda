#include "engine/graphics/gl/ProgramBinaries.h"

#include "engine/base/Global.h"

#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::gl::ProgramBinaries {
namespace {

/// What precedes the binary in a file: the digest that names it too, so that a file under another name, or of other
/// sources whose name is the same, is refused.
struct Head {
    std::uint32_t magic = 0;
    std::uint32_t format = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    std::uint64_t digest = 0;
};
constexpr std::uint32_t kMagic = 0x32505247; // "GRP2"

struct Store {
    std::string folder;
    /// Those that the driver offers, once asked.
    std::optional<std::vector<GLint>> formats;
};

std::uint32_t Crc(const void* bytes, std::size_t size, std::uint32_t before = 0) {
    return static_cast<std::uint32_t>(crc32_z(before, static_cast<const Bytef*>(bytes), size));
}

std::string PathOf(std::uint64_t digest) {
    return fmt::format("{}/{:016x}.program", Global<Store>().folder, digest);
}

const std::vector<GLint>& Formats() {
    Store& store = Global<Store>();
    if (!store.formats) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
        std::vector<GLint> formats(static_cast<std::size_t>(std::max(count, 0)));
        if (!formats.empty())
            glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
        store.formats = std::move(formats);
    }
    return *store.formats;
}

} // namespace

void setFolder(std::string folder) {
    Global<Store>().folder = std::move(folder);
}

std::optional<std::uint64_t> DigestOf(std::span<const std::string_view> sources) {
    if (Global<Store>().folder.empty() || Formats().empty())
        return std::nullopt;
    // A CRC and an Adler sum of the same bytes make 64 bits: among a few hundred programs, 32 would leave a small
    // chance that two share a file and one is linked from the other's binary.
    std::uint32_t crc = 0;
    uLong adler = adler32_z(0, nullptr, 0);
    const auto add = [&](const void* bytes, std::size_t size) {
        crc = Crc(bytes, size, crc);
        adler = adler32_z(adler, static_cast<const Bytef*>(bytes), size);
    };
    for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        const std::string_view driver = text ? text : "";
        add(driver.data(), driver.size() + 1);
    }
    for (const std::string_view source : sources) {
        const auto size = static_cast<std::uint32_t>(source.size());
        add(&size, sizeof(size));
        add(source.data(), source.size());
    }
    return std::uint64_t{crc} << 32 | static_cast<std::uint32_t>(adler);
}

bool Load(GLuint program, std::uint64_t digest) {
    const std::string path = PathOf(digest);
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path, missing);
    std::ifstream file(path, std::ios::binary);
    Head head;
    // The length is the file's own before anything is made that long.
    if (missing || !file.read(reinterpret_cast<char*>(&head), sizeof(head)) || head.magic != kMagic ||
        head.digest != digest || size != sizeof(head) + std::uintmax_t{head.length})
        return false;
    std::vector<char> binary(head.length);
    if (!file.read(binary.data(), static_cast<std::streamsize>(binary.size())) || file.peek() != EOF ||
        Crc(binary.data(), binary.size()) != head.crc || std::ranges::count(Formats(), head.format) == 0)
        return false;
    // The driver refuses a binary that it cannot use, of another build of its own say, by not linking it.
    glProgramBinary(program, head.format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

void Save(GLuint program, std::uint64_t digest) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<char> binary(static_cast<std::size_t>(length));
    Head head{.magic = kMagic, .digest = digest};
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0)
        return;
    binary.resize(static_cast<std::size_t>(written));
    head.format = format;
    head.length = static_cast<std::uint32_t>(written);
    head.crc = Crc(binary.data(), binary.size());

    std::error_code error;
    std::filesystem::create_directories(Global<Store>().folder, error);
    // Written whole under a name of this process's own first, so that no process reads half a file and two that
    // write the same program at once do not write into one file.
    static std::atomic<unsigned> serial;
    const std::string path = PathOf(digest);
    const std::string partial = fmt::format("{}.{}-{}.part", path, ::getpid(), serial++);
    bool whole = false;
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(&head), sizeof(head));
        file.write(binary.data(), static_cast<std::streamsize>(binary.size()));
        file.close();
        whole = static_cast<bool>(file);
    }
    if (whole)
        std::filesystem::rename(partial, path, error);
    if (!whole || error)
        std::filesystem::remove(partial, error);
}

} // namespace engine::gl::ProgramBinaries
