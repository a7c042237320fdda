#pragma once

#include "engine/base/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

namespace gl {
class Buffer;
}

/// An array of `count` elements of `stride` bytes on the GPU, at first all zeros. Release it by destroying it.
class ComputeBuffer : public Object {
public:
    ComputeBuffer(int count, int stride);
    ~ComputeBuffer() override;

    int count() const { return m_count; }
    int stride() const { return m_stride; }
    /// False when the buffer is empty or the device had no room for it.
    bool IsValid() const { return m_buffer != nullptr; }
    std::uint32_t nativeBuffer() const;

    /// Overwrites the start of the buffer with a vector, array or span. Throws when it does not fit.
    template <class Range>
    void SetData(const Range& elements) {
        Write(std::as_bytes(std::span(elements)));
    }

    /// Reads the whole buffer back, and waits for the GPU.
    template <class T>
    std::vector<T> GetData() const {
        std::vector<T> elements(size() / sizeof(T));
        Read(std::as_writable_bytes(std::span(elements)));
        return elements;
    }

    /// For a buffer used as a counter: sets its first 32-bit word.
    void SetCounterValue(std::uint32_t value) { SetData(std::span(&value, 1)); }

private:
    void Release() override;
    std::size_t size() const { return static_cast<std::size_t>(m_count) * m_stride; }
    void Write(std::span<const std::byte> bytes);
    void Read(std::span<std::byte> bytes) const;

    int m_count;
    int m_stride;
    std::unique_ptr<gl::Buffer> m_buffer;
};

} // namespace engine
