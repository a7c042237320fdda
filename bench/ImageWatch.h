#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// A PNG or JPEG file by its length and a digest of its bytes.
struct ImageDigest {
    std::size_t length = 0;
    std::uint64_t digest = 0;

    static ImageDigest Of(std::span<const std::uint8_t> bytes);
    bool operator==(const ImageDigest&) const = default;
};

/// One of the files that an ImageWatch saw, with a copy of its bytes.
struct SeenImage {
    ImageDigest digest;
    std::vector<std::uint8_t> bytes;
    /// Begun on the engine's main thread, where a frame waits for it.
    bool onMainThread = false;
};

/// The PNG and JPEG files that any thread of this process begins to decode, from memory, with the PNG or the JPEG
/// library, while it watches: the calls that the engine and tessil make are seen on their way to the libraries. One
/// watch at a time.
class ImageWatch {
public:
    ImageWatch();
    ImageWatch(const ImageWatch&) = delete;
    ImageWatch& operator=(const ImageWatch&) = delete;
    ~ImageWatch();

    /// Those seen so far, each as often as it was decoded, in no set order.
    std::vector<SeenImage> Seen() const;
};
