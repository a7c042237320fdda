#pragma once

namespace engine {

/// A host's window with its OpenGL ES 3.1 context. The engine has that context to itself while it runs.
class Surface {
public:
    virtual ~Surface() = default;

    /// Makes the context current on the calling thread, with the window as its default framebuffer.
    virtual void MakeCurrent() = 0;
    /// Shows the default framebuffer.
    virtual void SwapBuffers() = 0;
};

} // namespace engine
