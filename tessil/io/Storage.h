#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessil {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

/// The bytes behind streams and chunks, in memory or in a file. It has no position of its own, so
/// any number of threads may read it at once as long as nobody writes.
class Storage {
public:
    /// Sizes and positions cross the C interface as signed 32-bit numbers.
    static constexpr size_t kMaxSize = INT32_MAX;

    /// Growable memory that starts empty.
    static std::shared_ptr<Storage> WithCapacity(size_t capacity);
    /// Growable memory that takes the bytes over.
    static std::shared_ptr<Storage> FromBytes(Bytes bytes);
    /// Someone else's memory, used in place and never outgrown. `owner` keeps it alive.
    static std::shared_ptr<Storage> Borrow(std::span<uint8_t> memory, std::shared_ptr<void> owner);
    /// A read-only file, unaffected by its later replacement or removal. Null if it cannot be opened.
    static std::shared_ptr<Storage> OpenFile(const std::string& path);
    /// The same, mapped into memory, which reads a large file once without copying it; it cannot be written. Null if
    /// it cannot be opened or mapped, or is empty.
    static std::shared_ptr<Storage> MapFile(const std::string& path);
    /// A new, empty file in place of any old one, also readable. Makes its folders. Null on failure.
    static std::shared_ptr<Storage> CreateFile(const std::string& path);

    virtual ~Storage() = default;

    virtual size_t size() const = 0;
    virtual bool isFile() const = 0;

    /// Fills the whole target, or returns false.
    virtual bool ReadAt(size_t offset, std::span<uint8_t> target) const = 0;
    /// Grows as needed; a gap before `offset` reads as zeros.
    virtual bool WriteAt(size_t offset, ByteView bytes) = 0;
    virtual bool Resize(size_t size) = 0;

    /// Shows a range to `visit` in order: memory in place, a file block by block. False if the
    /// range cannot be read or `visit` returns false.
    virtual bool Visit(size_t offset, size_t count, const std::function<bool(ByteView)>& visit) const = 0;

    /// A copy of everything. Throws std::runtime_error if a file cannot be read.
    Bytes ReadAll() const;

    bool Contains(size_t offset, size_t count) const { return offset <= size() && count <= size() - offset; }
};

/// Replaces a file by `storage`, through a temporary file so that nobody ever sees it partly
/// written. Makes its folders.
bool WriteFile(const std::string& path, const Storage& storage);

} // namespace tessil
