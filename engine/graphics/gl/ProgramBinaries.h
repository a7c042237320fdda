#pragma once

#include "engine/graphics/gl/Context.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Linked programs as the driver gives them back, kept in files between processes by a digest of the driver and of
/// the sources that they were linked from, so that a later process loads them rather than compiling them again. Only
/// where the driver offers a format for them and a folder is set. Main thread only.
namespace engine::gl::ProgramBinaries {

/// Empty keeps none. Made when the first program is kept.
void setFolder(std::string folder);

/// Of the sources, the driver and its version; nothing when no programs are kept.
std::optional<std::uint64_t> DigestOf(std::span<const std::string_view> sources);

/// Whether the file under `digest` held a program of that digest that the driver took and linked into `program`. A file
/// that is damaged, cut short, of another digest or refused by the driver counts as none.
bool Load(GLuint program, std::uint64_t digest);

/// Writes the linked program's binary under `digest`. A failure costs only the next process its compile.
void Save(GLuint program, std::uint64_t digest);

} // namespace engine::gl::ProgramBinaries
