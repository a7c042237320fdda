/*
 * Finds out which files get read, then repeats the bare work of reading them and decoding their
 * images. ReadWatch collects paths from inotify; PlainLoad takes a list of files, searches those
 * under given folders for PNG and JPEG data and keeps what decodes. KeepImages can then narrow
 * that set to given images, and each call of the object reads the files again and posts one decode
 * per image to the thread pool. Images found in files are kept as offsets, so the files must not
 * change between construction and a call.
 */
#include "bench/PlainLoad.h"

#include "document/entities/TextureDataEntity.h"
#include "engine/base/ThreadPool.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw std::runtime_error("Cannot open " + path.string());
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so this goes on until the buffer is full or
    // the file ends. The resize below drops the part that was never filled.
    while (done < bytes.size()) {
        const ssize_t count = read(file, bytes.data() + done, bytes.size() - done);
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    close(file);
    bytes.resize(done);
    return bytes;
}

using Bytes = std::span<const std::uint8_t>;

// Takes up to four bytes, the first as the highest: 00 00 01 02 gives 258. The caller makes sure
// that they lie within `bytes`.
std::uint32_t BigEndian(Bytes bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

/// The length of the PNG file at the start of `bytes`, by its chunks; nothing when it is not whole.
std::optional<std::size_t> PngLength(Bytes bytes) {
    // Starts after the 8-byte signature. A chunk has 12 bytes around its data: length, type and
    // checksum. A header chunk with 13 bytes of data at 8 thus ends at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t end = at + 12 + BigEndian(bytes, at, 4);
        if (end > bytes.size())
            return std::nullopt;
        if (BigEndian(bytes, at + 4, 4) == 0x49454e44) // IEND
            return end;
        at = end;
    }
    return std::nullopt;
}

/// The same for a JPEG file, by its segments and then the entropy-coded data up to the end marker.
std::optional<std::size_t> JpegLength(Bytes bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xff) {
        const std::uint8_t marker = bytes[at + 1];
        // A segment's length counts its own two bytes but not the marker's: length 16 at offset 2
        // ends at 20. Stepping over whole segments also skips the end marker of a thumbnail
        // embedded in one.
        const std::size_t end = at + 2 + BigEndian(bytes, at + 2, 2);
        at = end;
        if (marker != 0xda) // start of scan
            continue;
        // Entropy-coded data has no lengths to step by, but it follows each 0xff value with a
        // stuffed zero, so the end marker can't occur within it by chance.
        for (; at + 2 <= bytes.size(); ++at) {
            if (bytes[at] == 0xff && bytes[at + 1] == 0xd9)
                return at + 2;
        }
    }
    return std::nullopt;
}

/// The PNG and JPEG files within `bytes`, by where they start and how long they are.
std::vector<std::pair<std::size_t, std::size_t>> ImagesIn(Bytes bytes) {
    static constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::pair<std::size_t, std::size_t>> images;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const Bytes rest = bytes.subspan(at);
        std::optional<std::size_t> length;
        if (std::ranges::equal(rest.first(8), kPng))
            length = PngLength(rest);
        else if (rest[0] == 0xff && rest[1] == 0xd8 && rest[2] == 0xff)
            length = JpegLength(rest);
        if (length)
            images.emplace_back(at, *length);
        // Continues behind a whole image, so that images nested in it aren't listed on their own;
        // otherwise moves on by one byte, as an image may start at any offset.
        at += length.value_or(1);
    }
    return images;
}

/// As the module decodes a cached image: the top level, as RGBA.
bool Decodes(std::vector<std::uint8_t> file) {
    const Ref<ADE::TextureDataEntity> image =
        ADE::TextureDataEntity::FromImageFile(MakeRef<AIO::DataChunk>(std::move(file)));
    image->setWidth(0);
    image->DecompressNative();
    return image->holdsPixels();
}

} // namespace

// The queue doesn't block, so that Reads can empty it and return instead of waiting for the next
// event.
ReadWatch::ReadWatch(std::span<const fs::path> roots) : m_queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_queue < 0)
        throw std::runtime_error("No inotify queue");
    const auto watch = [this](const fs::path& folder) {
        // An inotify watch covers one folder without its subfolders, hence one for each. The event
        // comes when a file that was opened without write access is closed, so a file still open
        // isn't reported yet.
        const int id = inotify_add_watch(m_queue, folder.c_str(), IN_CLOSE_NOWRITE | IN_ONLYDIR);
        if (id < 0)
            throw std::runtime_error("Cannot watch " + folder.string());
        m_folders.emplace(id, folder);
    };
    for (const fs::path& root : roots) {
        watch(root);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory())
                watch(entry.path());
        }
    }
}

ReadWatch::~ReadWatch() {
    close(m_queue);
}

std::vector<fs::path> ReadWatch::Reads() {
    std::vector<fs::path> reads;
    std::set<fs::path> seen;
    // The events are read in place, which needs their alignment. The kernel hands over whole
    // events, so none is split between two reads.
    alignas(inotify_event) std::array<char, 1 << 16> buffer;
    for (ssize_t count; (count = read(m_queue, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Must come before the lookup of the folder: an overflow event carries the watch id
            // -1, which m_folders doesn't hold.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                throw std::runtime_error("The kernel lost some of the files read");
            // Events about a folder, such as the listing of its entries, are no file reads; those
            // without a name concern the watched folder itself.
            if ((event->mask & IN_ISDIR) != 0 || event->len == 0)
                continue;
            const fs::path path = m_folders.at(event->wd) / event->name;
            if (seen.insert(path).second)
                reads.push_back(path);
        }
    }
    return reads;
}

PlainLoad::PlainLoad(std::vector<fs::path> files, std::span<const fs::path> decodedUnder) : m_files(std::move(files)) {
    const auto decoded = [&](const fs::path& file) {
        return std::ranges::any_of(decodedUnder, [&](const fs::path& folder) {
            // Compares the paths by their text alone. Against a/b, a/b/c.png gives c.png and
            // counts; against a/x it gives ../b/c.png and doesn't. A file compared with itself
            // gives a single dot, which counts too.
            const fs::path relative = file.lexically_relative(folder);
            return !relative.empty() && *relative.begin() != "..";
        });
    };
    for (std::size_t file = 0; file < m_files.size(); ++file) {
        const std::vector<std::uint8_t> bytes = ReadFile(m_files[file]);
        m_bytes += bytes.size();
        if (!decoded(m_files[file]))
            continue;
        // One that does not decode is a chance match inside other data.
        for (const auto& [offset, length] : ImagesIn(bytes)) {
            const std::span<const std::uint8_t> image = std::span(bytes).subspan(offset, length);
            if (Decodes({image.begin(), image.end()}))
                m_images.push_back({file, offset, length, ImageDigest::Of(image)});
        }
    }
}

// If the files hold A and B, then A, B, A, C keeps A and B from the files, holds C in memory and
// returns 1. The choice is made among the images still in m_images, so a second call can't find in
// the files what an earlier one dropped.
std::size_t PlainLoad::KeepImages(std::span<const SeenImage> decoded) {
    std::vector<Image> kept;
    m_held.clear();
    std::vector<ImageDigest> distinct;
    for (const SeenImage& image : decoded) {
        if (std::ranges::find(distinct, image.digest) != distinct.end())
            continue;
        distinct.push_back(image.digest);
        const auto found = std::ranges::find(m_images, image.digest, &Image::digest);
        if (found == m_images.end())
            m_held.push_back(image.bytes);
        else
            kept.push_back(*found);
    }
    // Replaced only after the loop, which still searches the old list for each digest.
    m_images = std::move(kept);
    return m_held.size();
}

std::size_t PlainLoad::operator()() const {
    std::vector<std::vector<std::uint8_t>> contents;
    contents.reserve(m_files.size());
    // All files are read on the calling thread before the first decode is posted, since the tasks
    // refer to these buffers.
    for (const fs::path& file : m_files)
        contents.push_back(ReadFile(file));
    std::atomic<std::size_t> decoded = 0;
    const auto decode = [&decoded](std::span<const std::uint8_t> bytes) {
        engine::ThreadPool::Post([&decoded, bytes] { decoded += Decodes({bytes.begin(), bytes.end()}) ? 1 : 0; });
    };
    for (const Image& image : m_images)
        decode(std::span(contents[image.file]).subspan(image.offset, image.length));
    for (const std::vector<std::uint8_t>& image : m_held)
        decode(image);
    // The tasks use `contents` and `decoded` of this call, so it must not return before they are
    // done.
    engine::ThreadPool::WaitIdle();
    return decoded;
}
