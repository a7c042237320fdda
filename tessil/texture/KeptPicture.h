#pragma once

#include "tessil/gl/Pixels.h"

#include <GLES3/gl31.h>

#include <span>
#include <string>

/// The top level of a texture that the library draws, kept in a file with a digest of all that the drawing depends on,
/// so that a later drawing of the same finds it there and is not drawn again. The file holds one picture, the last
/// kept; one that is missing, damaged or of another version holds none. Main thread only.
namespace tessil::KeptPicture {

/// Fills the top level of `target` from the file and returns true if the file keeps a picture under `key` of the size
/// of that level; leaves `target` as it was and returns false otherwise. Levels below the top are not touched.
bool Restore(const std::string& path, std::span<const uint32_t> key, GLuint target);

/// Reads back the top level of `target`, an Rgba32 texture, and keeps it under `key`. A file that cannot be written
/// costs only the next drawing.
void Keep(const std::string& path, std::span<const uint32_t> key, GLuint target);

/// A word of a key that stands for a float, bit for bit.
uint32_t Word(float value);

} // namespace tessil::KeptPicture
