#pragma once

#include "core/AObject.h"
#include "core/Types.h"

#include <atomic>
#include <optional>
#include <span>
#include <string>

namespace AIO {

/// Which of a stream's two positions Position and Seek use.
enum class ReadWriteMode { Read = 1, Write = 2 };

enum class SeekOrigin { Begin, Current, End };

/// Bytes in memory, in a local file or in the application package, with separate read and write positions. Below
/// 2 GiB. A read past the end or a failed write does not throw: it sets isReadBad or isWriteBad. The stream closes when
/// its last holder lets go; using it then throws. One thread at a time.
class Stream final : public ABase::RefTarget {
public:
    /// A growable memory stream in mode Write.
    explicit Stream(int capacity = 0);
    /// A memory stream over a copy of `data`.
    Stream(ByteView data, ReadWriteMode mode);
    /// A memory stream over `size` bytes of `data` from `offset`. With `shareMemory` it works on them in place, and
    /// they live for as long as anything native refers to them.
    Stream(std::shared_ptr<Bytes> data, int offset, int size, bool shareMemory, ReadWriteMode mode);
    Stream(ABase::NativeRef nativeStream, ReadWriteMode mode);
    Stream(const std::string& localFilePath, ReadWriteMode mode);

    /// Empty when the package has no such file.
    static Ref<Stream> OpenAppAssetFile(const std::string& assetFilePathName);

    void Grab() override;
    void UnGrab() override;
    /// Lets go of the native stream, unless somebody holds this one.
    void Close();
    /// Throws unless the stream is open.
    void Open() const;

    TessilHandle natvieHandle() const { return _NativeHandle.get(); }
    /// Switches to another native stream, on which it takes a reference of its own.
    void AttachNative(TessilHandle nativeMemoryHandle);

    bool isReadMode() const { return _ReadWriteMode == ReadWriteMode::Read; }
    void setReadWriteMode(ReadWriteMode mode) { _ReadWriteMode = mode; }
    bool isReadBad() const;
    bool isWriteBad() const;

    std::int64_t Length() const;
    void SetLength(std::int64_t length);
    std::int64_t Position() const;
    void SetPosition(std::int64_t position);
    /// Returns the new position.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    /// Takes either position back to the start and clears its bad flag.
    void Reset(bool resetRead, bool resetWrite);

    /// Returns the number of bytes read.
    int Read(std::span<std::uint8_t> buffer);
    std::uint8_t ReadByte();
    void Write(ByteView bytes);
    void WriteByte(std::uint8_t value);

    /// The whole stream as text; none when it is empty.
    std::optional<std::string> AsText() const;
    void SaveToFile(const std::string& localFilePathName) const;

private:
    ABase::NativeRef _NativeHandle;
    ReadWriteMode _ReadWriteMode;
    std::atomic<int> _RefCount{0};
};

} // namespace AIO
