#include "engine/graphics/gl/ProgramBinaries.h"

#include "engine/base/Global.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::gl::ProgramBinaries {
namespace {

/// What precedes the binary in a file.
struct Head {
    std::uint32_t magic = 0;
    std::uint32_t format = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
};
constexpr std::uint32_t kMagic = 0x42505247; // "GRPB"

struct Store {
    std::string folder;
    /// Those that the driver offers, once asked.
    std::optional<std::vector<GLint>> formats;
};

std::uint32_t Crc(const void* bytes, std::size_t size, std::uint32_t before = 0) {
    return static_cast<std::uint32_t>(crc32_z(before, static_cast<const Bytef*>(bytes), size));
}

std::string PathOf(std::uint32_t digest) {
    return fmt::format("{}/{:08x}.program", Global<Store>().folder, digest);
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

std::optional<std::uint32_t> DigestOf(std::span<const std::string_view> sources) {
    if (Global<Store>().folder.empty() || Formats().empty())
        return std::nullopt;
    std::uint32_t digest = 0;
    for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        const std::string_view driver = text ? text : "";
        digest = Crc(driver.data(), driver.size() + 1, digest);
    }
    for (const std::string_view source : sources) {
        const auto size = static_cast<std::uint32_t>(source.size());
        digest = Crc(source.data(), source.size(), Crc(&size, sizeof(size), digest));
    }
    return digest;
}

bool Load(GLuint program, std::uint32_t digest) {
    std::ifstream file(PathOf(digest), std::ios::binary);
    Head head;
    if (!file.read(reinterpret_cast<char*>(&head), sizeof(head)) || head.magic != kMagic)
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

void Save(GLuint program, std::uint32_t digest) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<char> binary(static_cast<std::size_t>(length));
    Head head{.magic = kMagic};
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
    // Written whole under another name first, so that no process reads half a file.
    const std::string path = PathOf(digest);
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(&head), sizeof(head));
        file.write(binary.data(), static_cast<std::streamsize>(binary.size()));
        if (!file)
            return;
    }
    std::filesystem::rename(partial, path, error);
}

} // namespace engine::gl::ProgramBinaries
