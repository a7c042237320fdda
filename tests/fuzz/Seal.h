#pragma once

#include <cstdint>
#include <vector>

/// Mutated bytes rarely keep a valid length or checksum, and a reader refuses them before it looks further. These
/// put both right again, so that the mutations reach the code behind the checks.
namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

/// A framed file: its stored lengths become what follows the head, and its CRC that of the bytes as they are. Framed
/// files that it holds as data chunks are sealed first, however deep, as long as the layout can be followed.
void SealFrame(Bytes& file);

/// An archive of each file of `archive`, alone: small seeds, which the reader gets through far sooner than whole ones.
std::vector<Bytes> SplitArchive(Bytes archive);

/// The CRC of each chunk of a PNG file, as far as the chunks' lengths can be followed.
void SealPng(Bytes& file);

/// The framed files that an archive holds, as they are stored in it.
std::vector<Bytes> FramesIn(Bytes archive);

/// An asset bundle's CRC.
void SealBundle(Bytes& bundle);

} // namespace fuzz
