#pragma once

#include "tessil/gl/Pixels.h"

#include <GLES3/gl31.h>

#include <span>
#include <string>

/// The top levels of textures that the library draws, kept in files with a digest of all that each drawing depends on,
/// so that a later drawing of the same finds its picture there and is not drawn again. The pictures of one texture lie
/// beside each other, in files named by `stem`, the digest and ".drawn"; a file that is missing, damaged, of another
/// version or of another key holds none. Main thread only.
namespace tessil::KeptPicture {

/// Fills the top level of `target` from the files of `stem` and returns true if they keep a picture under `key` of
/// the size of that level; leaves `target` as it was and returns false otherwise. Levels below the top are not touched.
bool Restore(const std::string& stem, std::span<const uint32_t> key, GLuint target);

/// Whether the files of `stem` name a picture under `key`, without reading it: Restore may still find it damaged.
bool Holds(const std::string& stem, std::span<const uint32_t> key);

/// Reads back the top level of `target`, an Rgba32 texture, and keeps it under `key`, with at most `count - 1` of the
/// pictures kept before it, the newest. A file that cannot be written costs only the next drawing.
void Keep(const std::string& stem, std::span<const uint32_t> key, GLuint target, size_t count);

/// A word of a key that stands for a float, bit for bit.
uint32_t Word(float value);

/// One word for a whole key.
uint32_t Digest(std::span<const uint32_t> key);

} // namespace tessil::KeptPicture
