/*
 * Stands in front of two image library functions, passes each call on to the next definition the
 * dynamic linker finds, and records the file's bytes if the library accepted its header. Recording
 * goes on only while an ImageWatch lives: its constructor sets a flag and empties the shared list,
 * and its destructor clears the flag. The list is guarded by one mutex, as any thread may decode.
 */
#include "bench/ImageWatch.h"

#include "engine/base/ThreadPool.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

std::atomic<bool> g_watching = false;
std::mutex g_mutex;
std::vector<SeenImage> g_seen;

void See(const void* bytes, std::size_t length) {
    if (!g_watching.load(std::memory_order_acquire) || !bytes)
        return;
    const std::span file(static_cast<const std::uint8_t*>(bytes), length);
    // The digest and the copy are made before the lock is taken, so decoding threads hold each
    // other up only for the move into the list.
    SeenImage image{ImageDigest::Of(file), {file.begin(), file.end()}, engine::IsMainThread()};
    const std::scoped_lock lock(g_mutex);
    g_seen.push_back(std::move(image));
}

template <class Function>
Function* Next(const char* name) {
    // RTLD_NEXT looks past the object that holds this code; an ordinary lookup could find the
    // wrapper itself, which would then call itself without end.
    auto* function = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    if (!function)
        throw std::runtime_error(std::string("No ") + name + " to watch");
    return function;
}

} // namespace

// The libraries' entry points where a file in memory is first read, under their own names and seen from outside the
// program, so that the calls of the engine and of tessil come here before they go on.
extern "C" {

[[gnu::visibility("default")]] int png_image_begin_read_from_memory(void* image, const void* memory, std::size_t size) {
    using Function = int(void*, const void*, std::size_t);
    static Function* const next = Next<Function>("png_image_begin_read_from_memory");
    const int read = next(image, memory, size);
    if (read)
        See(memory, size);
    return read;
}

[[gnu::visibility("default")]] int tjDecompressHeader3(void* handle, const unsigned char* file, unsigned long size,
                                                       int* width, int* height, int* subsampling, int* colourSpace) {
    using Function = int(void*, const unsigned char*, unsigned long, int*, int*, int*, int*);
    static Function* const next = Next<Function>("tjDecompressHeader3");
    // Success is 0 here, but non-zero in the PNG function above.
    const int failed = next(handle, file, size, width, height, subsampling, colourSpace);
    if (failed == 0)
        See(file, size);
    return failed;
}
}

ImageDigest ImageDigest::Of(std::span<const std::uint8_t> bytes) {
    // FNV-1a.
    std::uint64_t digest = 0xcbf29ce484222325;
    for (const std::uint8_t byte : bytes)
        digest = (digest ^ byte) * 0x100000001b3;
    return {bytes.size(), digest};
}

ImageWatch::ImageWatch() {
    const std::scoped_lock lock(g_mutex);
    // A second watch throws before the clear, so the first keeps its list, and the flag stays set
    // because the destructor of a half-built object does not run.
    if (g_watching.exchange(true))
        throw std::logic_error("Another image watch is running");
    g_seen.clear();
}

ImageWatch::~ImageWatch() {
    g_watching.store(false, std::memory_order_release);
}

std::vector<SeenImage> ImageWatch::Seen() const {
    const std::scoped_lock lock(g_mutex);
    return g_seen;
}
