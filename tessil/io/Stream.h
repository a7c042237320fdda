#pragma once

#include "tessil/core/Object.h"
#include "tessil/io/Storage.h"

namespace tessil {

/// A read position and a write position over a storage. Failures raise nothing: they set a flag
/// that stays until that side is reset. One thread at a time.
class Stream final : public Object {
public:
    /// An empty stream in growable memory.
    Stream() : Stream(Storage::WithCapacity(0)) {}
    explicit Stream(Bytes bytes) : Stream(Storage::FromBytes(std::move(bytes))) {}
    explicit Stream(std::shared_ptr<Storage> storage) : m_storage(std::move(storage)) {}

    const std::shared_ptr<Storage>& storage() const { return m_storage; }
    size_t size() const { return m_storage->size(); }
    /// Positions beyond the new size move to the end.
    void Resize(size_t size);

    size_t readPosition() const { return m_readPosition; }
    size_t writePosition() const { return m_writePosition; }
    /// A position outside the stream is a failure of that side and is not taken.
    void SeekRead(int64_t position);
    void SeekWrite(int64_t position);

    /// Returns the number of bytes read; fewer than asked for is a failed read.
    size_t Read(std::span<uint8_t> target);
    void Write(ByteView bytes);

    bool isReadBad() const { return m_readBad; }
    bool isWriteBad() const { return m_writeBad; }
    void FailRead() { m_readBad = true; }
    void FailWrite() { m_writeBad = true; }

    /// Goes back to the first byte and forgets earlier failures.
    void ResetRead();
    void ResetWrite();

private:
    std::shared_ptr<Storage> m_storage;
    size_t m_readPosition = 0;
    size_t m_writePosition = 0;
    bool m_readBad = false;
    bool m_writeBad = false;
};

} // namespace tessil
