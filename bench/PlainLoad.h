#pragma once

#include "bench/ImageWatch.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

/// The files that anything in this process or another opens for reading and closes again under some folders, while
/// it watches, as the kernel reports them.
class ReadWatch {
public:
    /// Watches every folder under `roots` that exists now.
    explicit ReadWatch(std::span<const std::filesystem::path> roots);
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;
    ~ReadWatch();

    /// Those read since the watch began or since the last call, each once, in the order of their first read. Throws
    /// when the kernel lost some.
    std::vector<std::filesystem::path> Reads();

private:
    int m_queue;
    std::map<int, std::filesystem::path> m_folders;
};

/// The least that a load does: read its files and decode the images in those that the module decodes as it decodes a
/// cached image, each on its own, on the engine's worker threads.
class PlainLoad {
public:
    /// Finds the PNG and JPEG files within those of the files that lie under `decodedUnder`, which may be the files
    /// themselves, and decodes each once. The other files are only read.
    PlainLoad(std::vector<std::filesystem::path> files, std::span<const std::filesystem::path> decodedUnder);

    /// Reads and decodes anew; gives the number of images decoded, which is images() unless one failed.
    std::size_t operator()() const;

    /// Decodes the images of `decoded` and no others, each once however often it comes there: those that the module
    /// decoded, which leaves some undecoded, such as the garments' small masks when it has kept what it worked out
    /// from them, and none twice, as the least that the work needs. Those that lie in none of the files, which the
    /// module decoded from bytes that it held, it decodes from its copy of them in memory. Gives how many of the
    /// distinct images of `decoded` lie in none of the files.
    std::size_t KeepImages(std::span<const SeenImage> decoded);

    std::size_t files() const { return m_files.size(); }
    std::size_t images() const { return m_images.size() + m_held.size(); }
    std::uint64_t bytes() const { return m_bytes; }

private:
    struct Image {
        std::size_t file;
        std::size_t offset;
        std::size_t length;
        ImageDigest digest;
    };

    std::vector<std::filesystem::path> m_files;
    std::vector<Image> m_images;
    /// The images that lie in none of the files.
    std::vector<std::vector<std::uint8_t>> m_held;
    std::uint64_t m_bytes = 0;
};
