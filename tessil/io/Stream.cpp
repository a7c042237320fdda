/*
 * Moves two independent positions over one shared storage. A refused resize, seek or write sets
 * that side's flag and leaves the positions alone, while a short read still advances by the bytes
 * it got.
 */
#include "tessil/io/Stream.h"

#include <algorithm>
#include <utility>

namespace tessil {

void Stream::Resize(size_t size) {
    if (!m_storage->Resize(size)) {
        FailWrite();
        return;
    }
    m_readPosition = std::min(m_readPosition, size);
    m_writePosition = std::min(m_writePosition, size);
}

void Stream::SeekRead(int64_t position) {
    // The end itself is accepted; a read from there then comes up short.
    if (position < 0 || std::cmp_greater(position, size())) {
        FailRead();
        return;
    }
    m_readPosition = static_cast<size_t>(position);
}

void Stream::SeekWrite(int64_t position) {
    if (position < 0 || std::cmp_greater(position, size())) {
        FailWrite();
        return;
    }
    m_writePosition = static_cast<size_t>(position);
}

size_t Stream::Read(std::span<uint8_t> target) {
    // The storage may have shrunk through another user: at position 12 of 10 bytes the inner min
    // gives 10 - 10 = 0 instead of wrapping.
    size_t count = std::min(target.size(), size() - std::min(size(), m_readPosition));
    if (!m_storage->ReadAt(m_readPosition, target.first(count)))
        count = 0;
    if (count < target.size())
        FailRead();
    m_readPosition += count;
    return count;
}

void Stream::Write(ByteView bytes) {
    if (!m_storage->WriteAt(m_writePosition, bytes)) {
        FailWrite();
        return;
    }
    m_writePosition += bytes.size();
}

void Stream::ResetRead() {
    m_readPosition = 0;
    m_readBad = false;
}

void Stream::ResetWrite() {
    m_writePosition = 0;
    m_writeBad = false;
}

} // namespace tessil
