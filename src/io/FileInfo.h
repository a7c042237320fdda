#pragma once

#include "tessil/api/io.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace AIO {

/// The eight bytes that name the kind of a stored object; empty for none.
using FileTag = std::string;

/// The platform that a file is written for.
enum class ResourcePlatform : std::int32_t { Any, W32, AndroidGL3, IOS_Metal, OSX_Metal, NUM };

/// The head of a framed file, as the reader reports it. Stored classes branch on `ver`.
struct FileInfo : TessilFileInfo {
    enum class EncryptMethod : std::uint32_t { None, SevenZip, Num };

    static FileTag MakeTag(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7) {
        return {b0, b1, b2, b3, b4, b5, b6, b7};
    }
    /// A shorter word is padded with underscores.
    static FileTag MakeTag(std::string_view word) {
        return FileTag(word).append(word.size() < sizeof tag ? sizeof tag - word.size() : 0, '_');
    }

    bool CheckTag(std::string_view test) const {
        return test == std::string_view(reinterpret_cast<const char*>(tag), sizeof tag);
    }
};

static_assert(sizeof(FileInfo) == 44);

} // namespace AIO
