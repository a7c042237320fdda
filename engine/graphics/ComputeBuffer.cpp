/*
 * Manages a GPU array whose storage may be absent: an empty or oversized request leaves an object
 * without a buffer, which Write and Read then skip.
 */
#include "engine/graphics/ComputeBuffer.h"

#include "engine/base/Error.h"
#include "engine/graphics/gl/Context.h"

#include <cstring>

namespace engine {

ComputeBuffer::ComputeBuffer(int count, int stride) : m_count(count), m_stride(stride) {
    if (count < 0 || stride <= 0)
        throw ArgumentError("A buffer needs a count and a stride.");
    gl::Context::Require();
    GLint64 largest = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &largest);
    // Returns without storage instead of throwing, so callers have to ask IsValid.
    if (count == 0 || size() > static_cast<std::size_t>(largest))
        return;

    // Clears errors left by earlier calls, so that the check after the upload judges the upload
    // alone.
    gl::Context::CheckErrors();
    auto buffer = std::make_unique<gl::Buffer>();
    buffer->Upload(std::vector<std::byte>(size()));
    if (gl::Context::CheckErrors())
        m_buffer = std::move(buffer);
}

// Defined here because the header only declares gl::Buffer, and deleting it needs the full type.
ComputeBuffer::~ComputeBuffer() = default;

void ComputeBuffer::Release() {
    m_buffer.reset();
}

std::uint32_t ComputeBuffer::nativeBuffer() const {
    return m_buffer ? m_buffer->name() : 0;
}

void ComputeBuffer::Write(std::span<const std::byte> bytes) {
    // Checked before validity, so oversized data throws even without storage. With 4 elements of
    // 16 bytes, 64 bytes fit and 65 throw.
    if (bytes.size() > size())
        throw OutOfRangeError("The data does not fit the buffer.");
    if (!IsValid())
        return;
    // Makes earlier shader writes finish before this update, which could otherwise be overtaken by
    // them.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glBindBuffer(GL_COPY_WRITE_BUFFER, nativeBuffer());
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, std::ssize(bytes), bytes.data());
}

void ComputeBuffer::Read(std::span<std::byte> bytes) const {
    // The caller's bytes stay untouched, so GetData returns zeros for a buffer without storage.
    // Mapping a length of 0 would be a GL error.
    if (!IsValid() || bytes.empty())
        return;
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glBindBuffer(GL_COPY_READ_BUFFER, nativeBuffer());
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, std::ssize(bytes), GL_MAP_READ_BIT);
    if (!mapped)
        throw OutOfMemoryError("The buffer cannot be read back.");
    std::memcpy(bytes.data(), mapped, bytes.size());
    glUnmapBuffer(GL_COPY_READ_BUFFER);
}

} // namespace engine
