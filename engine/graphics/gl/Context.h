#pragma once

#include "engine/graphics/GraphicsDevice.h"

#include <GLES3/gl31.h>

#include <cstdint>
#include <utility>

namespace engine {
class Surface;
}

/// The OpenGL context of the process: a host's while its surface is attached, else a headless one of our own.
namespace engine::gl::Context {

/// Lets go of the context, of which no object may be left, and chooses the next; null is the headless one.
void Attach(Surface* surface);
/// Makes the context current unless it is. Throws when there is no OpenGL ES 3.1.
void Require();

bool HasExtension(const char* name);
GLint Limit(GLenum name);
/// Logs and counts the pending errors; false when there were any.
bool CheckErrors();
/// Hands the frame's work to the GPU and checks for errors, if the context is in use.
void EndFrame();
/// Once textures or render targets were deleted, waits for the work queued before, so that their storage is freed now,
/// and after ReleaseDeletedAtFrameEnd also has the driver let go of what it keeps of finished work.
void RetireDeleted();
void ReleaseDeletedAtFrameEnd();
GraphicsCounters& counters();

} // namespace engine::gl::Context

namespace engine::gl {

/// Owns the name of an OpenGL object.
class Name {
public:
    enum Kind {
        Buffer,
        Texture,
        Renderbuffer,
        Framebuffer,
        VertexArray,
        Program,
        VertexShader,
        FragmentShader,
        ComputeShader
    };

    Name() = default;
    explicit Name(Kind kind);
    Name(Name&& other) noexcept { Swap(other); }
    Name& operator=(Name&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~Name();

    operator GLuint() const { return m_name; }

private:
    void Swap(Name& other) noexcept {
        std::swap(m_kind, other.m_kind);
        std::swap(m_name, other.m_name);
    }

    Kind m_kind = Buffer;
    GLuint m_name = 0;
};

/// A buffer that is made when it is first filled.
class Buffer {
public:
    void Upload(const void* data, std::size_t size);
    /// Makes room without filling it.
    void Reserve(std::size_t size);
    template <class Range>
    void Upload(const Range& elements) {
        Upload(elements.data(), elements.size() * sizeof(*elements.data()));
    }

    /// 0 while it is empty.
    GLuint name() const { return m_size > 0 ? GLuint{m_name} : 0; }

private:
    Name m_name;
    std::size_t m_size = 0;
};

} // namespace engine::gl
