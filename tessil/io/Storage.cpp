/*
 * Keeps bytes behind one interface, be they in growable memory, in borrowed memory, in a file
 * reached through a descriptor or in a read-only mapping. The factory functions near the end
 * choose the kind. The memory kinds share the reading code of MemoryStorage and each supplies its
 * current view through bytes(); FileStorage goes through system calls instead. WriteFile copies
 * any kind with Visit into a temporary file and renames that to the final path.
 */
#include "tessil/io/Storage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace tessil {
namespace {

// The largest block that visiting a file hands out: 600 KiB arrive as 256, 256 and 88 KiB.
constexpr size_t kFileBlockSize = size_t{256} * 1024;

// Compares by subtraction, because offset + count could wrap around for huge values. The first
// test keeps the subtraction itself from wrapping.
bool FitsInStorage(size_t offset, size_t count) {
    return offset <= Storage::kMaxSize && count <= Storage::kMaxSize - offset;
}

// No operation here may be `final`: GCC 12 then takes it for unreachable in this abstract class and drops its body.
class MemoryStorage : public Storage {
public:
    size_t size() const override { return bytes().size(); }
    bool isFile() const override { return false; }

    bool ReadAt(size_t offset, std::span<uint8_t> target) const override {
        if (!Contains(offset, target.size()))
            return false;
        std::copy_n(bytes().data() + offset, target.size(), target.data());
        return true;
    }

    // The whole range arrives as one block. An empty range succeeds without a call of `visit`.
    bool Visit(size_t offset, size_t count, const std::function<bool(ByteView)>& visit) const override {
        return Contains(offset, count) && (count == 0 || visit(bytes().subspan(offset, count)));
    }

private:
    // Asked for anew at each access, since a write may move the memory or change its size.
    virtual ByteView bytes() const = 0;
};

class GrowableMemory final : public MemoryStorage {
public:
    explicit GrowableMemory(Bytes bytes) : m_bytes(std::move(bytes)) {}

    // Overwrites what is there and appends the rest. With 10 bytes held, 6 bytes written at 8
    // overwrite 2 and append 4; written at 12, they first make the storage grow to 12 and are then
    // all appended.
    bool WriteAt(size_t offset, ByteView bytes) override {
        if (!FitsInStorage(offset, bytes.size()) || (offset > size() && !Resize(offset)))
            return false;
        // Any gap has been filled by now, so size() is at least `offset` and the subtraction
        // cannot wrap.
        const size_t overlap = std::min(bytes.size(), size() - offset);
        std::copy_n(bytes.data(), overlap, m_bytes.data() + offset);
        try {
            // Appending rather than resizing spares the new bytes from being zeroed first.
            const ByteView rest = bytes.subspan(overlap);
            m_bytes.insert(m_bytes.end(), rest.begin(), rest.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    bool Resize(size_t size) override {
        if (size > kMaxSize)
            return false;
        try {
            m_bytes.resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    ByteView bytes() const override { return m_bytes; }

    Bytes m_bytes;
};

// Memory of fixed capacity that is not allocated here. m_size starts at the full capacity and may
// shrink and grow again within it. m_owner is never used, only held, so that the memory lasts as
// long as this object.
class BorrowedMemory final : public MemoryStorage {
public:
    BorrowedMemory(std::span<uint8_t> memory, std::shared_ptr<void> owner)
        : m_memory(memory), m_size(memory.size()), m_owner(std::move(owner)) {}

    bool WriteAt(size_t offset, ByteView bytes) override {
        // With a capacity of 100, writing 20 bytes at 90 asks for a size of 110 and is refused
        // before anything is copied.
        if (!FitsInStorage(offset, bytes.size()) || !Resize(std::max(m_size, offset + bytes.size())))
            return false;
        std::copy_n(bytes.data(), bytes.size(), m_memory.data() + offset);
        return true;
    }

    bool Resize(size_t size) override {
        if (size > m_memory.size())
            return false;
        // Bytes from before a shrink would otherwise reappear when the storage grows again.
        if (size > m_size)
            std::ranges::fill(m_memory.subspan(m_size, size - m_size), 0);
        m_size = size;
        return true;
    }

private:
    ByteView bytes() const override { return m_memory.first(m_size); }

    std::span<uint8_t> m_memory;
    size_t m_size;
    std::shared_ptr<void> m_owner;
};

// Reads and writes at explicit offsets, so the descriptor's own position plays no part. m_size is
// taken at opening and then follows only the writes and resizes made through this object.
class FileStorage final : public Storage {
public:
    static std::shared_ptr<Storage> Open(const std::string& path, int flags) {
        const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return nullptr;
        // From here on the object owns the descriptor, so the early returns below close it.
        auto file = std::make_shared<FileStorage>(descriptor);
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            return nullptr;
        file->m_size = static_cast<size_t>(status.st_size);
        return file->m_size <= kMaxSize ? file : nullptr;
    }

    explicit FileStorage(int descriptor) : m_descriptor(descriptor) {}
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;
    ~FileStorage() override { ::close(m_descriptor); }

    size_t size() const override { return m_size; }
    bool isFile() const override { return true; }

    bool ReadAt(size_t offset, std::span<uint8_t> target) const override {
        return Contains(offset, target.size()) && Transfer(::pread, target, offset);
    }

    bool WriteAt(size_t offset, ByteView bytes) override {
        if (!FitsInStorage(offset, bytes.size()) || !Transfer(::pwrite, bytes, offset))
            return false;
        // An empty write does not reach the file, so it must not raise the size either, even when
        // `offset` lies past the end.
        if (!bytes.empty())
            m_size = std::max(m_size, offset + bytes.size());
        return true;
    }

    bool Resize(size_t size) override {
        if (size > kMaxSize || ::ftruncate(m_descriptor, static_cast<off_t>(size)) != 0)
            return false;
        m_size = size;
        return true;
    }

    bool Visit(size_t offset, size_t count, const std::function<bool(ByteView)>& visit) const override {
        if (!Contains(offset, count))
            return false;
        // For an empty range the buffer is empty and the loop does not run.
        Bytes buffer(std::min(count, kFileBlockSize));
        for (size_t done = 0; done < count; done += buffer.size()) {
            const auto block = std::span(buffer).first(std::min(buffer.size(), count - done));
            // The next round fills the same buffer, so `visit` must not keep the view after it
            // returns.
            if (!ReadAt(offset + done, block) || !visit(block))
                return false;
        }
        return true;
    }

private:
    // Repeats the call until all bytes are through, since pread and pwrite may move fewer than
    // asked. If 60 of 100 bytes are moved, the next call asks for the remaining 40 at an offset 60
    // higher.
    template <class Call, class Byte>
    bool Transfer(Call call, std::span<Byte> bytes, size_t offset) const {
        while (!bytes.empty()) {
            const ssize_t moved = call(m_descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (moved < 0 && errno == EINTR)
                continue;
            // Zero must count as a failure: a read gives it at the end of the file, and trying
            // again would loop forever.
            if (moved <= 0)
                return false;
            bytes = bytes.subspan(static_cast<size_t>(moved));
            offset += static_cast<size_t>(moved);
        }
        return true;
    }

    int m_descriptor;
    size_t m_size = 0;
};

bool CopyToNewFile(const std::string& path, const Storage& source) {
    const auto file = Storage::CreateFile(path);
    // The file's size grows with each write, so each block lands right behind the one before it.
    return file && source.Visit(0, source.size(), [&](ByteView block) { return file->WriteAt(file->size(), block); });
}

/// A file's pages mapped for reading only: they stay the page cache's own, so that mapping them copies nothing, and
/// every write is refused.
class MappedFile final : public MemoryStorage {
public:
    explicit MappedFile(std::span<const uint8_t> memory) : m_memory(memory) {}
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() override { ::munmap(const_cast<uint8_t*>(m_memory.data()), m_memory.size()); }

    bool WriteAt(size_t /*offset*/, ByteView /*bytes*/) override { return false; }
    // The size it already has is the only one that can be granted, since nothing needs to change
    // for it.
    bool Resize(size_t size) override { return size == m_memory.size(); }

private:
    ByteView bytes() const override { return m_memory; }

    std::span<const uint8_t> m_memory;
};

} // namespace

std::shared_ptr<Storage> Storage::WithCapacity(size_t capacity) {
    Bytes bytes;
    // Only reserves: the storage starts with size 0, and appending up to `capacity` bytes needs no
    // new allocation.
    bytes.reserve(capacity);
    return FromBytes(std::move(bytes));
}

std::shared_ptr<Storage> Storage::FromBytes(Bytes bytes) {
    if (bytes.size() > kMaxSize)
        throw std::length_error("A stream holds less than 2 GiB.");
    return std::make_shared<GrowableMemory>(std::move(bytes));
}

std::shared_ptr<Storage> Storage::Borrow(std::span<uint8_t> memory, std::shared_ptr<void> owner) {
    return std::make_shared<BorrowedMemory>(memory, std::move(owner));
}

std::shared_ptr<Storage> Storage::OpenFile(const std::string& path) {
    // The descriptor is for reading only, so writing bytes to this storage or resizing it fails.
    return FileStorage::Open(path, O_RDONLY);
}

std::shared_ptr<Storage> Storage::MapFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    // An empty file is turned away as well, because mmap refuses a length of zero.
    const bool sized =
        ::fstat(descriptor, &status) == 0 && status.st_size > 0 && static_cast<uint64_t>(status.st_size) <= kMaxSize;
    const auto size = sized ? static_cast<size_t>(status.st_size) : 0;
    // Files are replaced, never cut short, so every page stays. Read only: a private mapping that may be written is
    // populated by copying each page out of the page cache.
    void* mapped = sized ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0) : MAP_FAILED;
    ::close(descriptor);
    // The mapping stays valid after the descriptor is closed; the destructor of MappedFile ends
    // it.
    if (mapped == MAP_FAILED)
        return nullptr;
    return std::make_shared<MappedFile>(std::span(static_cast<const uint8_t*>(mapped), size));
}

std::shared_ptr<Storage> Storage::CreateFile(const std::string& path) {
    // An error here needs no handling of its own: if the folder is missing, opening the file below
    // fails.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Truncating the old file would pull the bytes from under the chunks that still read it.
    ::unlink(path.c_str());
    // O_EXCL makes this fail if another file has taken the name since the unlink.
    return FileStorage::Open(path, O_RDWR | O_CREAT | O_EXCL);
}

Bytes Storage::ReadAll() const {
    Bytes bytes(size());
    if (!ReadAt(0, bytes))
        throw std::runtime_error("A file could not be read.");
    return bytes;
}

bool WriteFile(const std::string& path, const Storage& storage) {
    if (path.empty())
        return false;
    static std::atomic<unsigned> serial;
    // The process id and the counter keep simultaneous writers of one path apart. The first write
    // of process 1234 to a.bin goes through a.bin.1234-0.tmp.
    const std::string temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    // The copy is complete and its descriptor closed before the rename, which replaces the old
    // file in one step: whoever opens `path` gets the old bytes or the new ones, not a mixture.
    // The temporary lies in the same folder because a rename cannot cross file systems.
    if (CopyToNewFile(temporary, storage) && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    // The file that was at `path` before is untouched at this point.
    return false;
}

} // namespace tessil
