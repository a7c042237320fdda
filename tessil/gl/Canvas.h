#pragma once

#include "tessil/gl/Pixels.h"
#include "tessil/gl/Program.h"
#include "tessil/gl/StateGuard.h"

#include <initializer_list>

namespace tessil::gl {

/// The top level of a 2D texture as a drawing target, for the length of a scope. It begins with the
/// neutral state of StateGuard, a viewport over the whole texture and an empty vertex array, and
/// gives the engine its state back at the end. Main thread only.
class Canvas {
public:
    /// Throws std::runtime_error if the texture cannot be drawn into.
    explicit Canvas(GLuint texture);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    /// Runs the program in use, which must have Program::kFullTargetVertexShader, over every pixel.
    /// The inputs are bound to units 0, 1 and so on.
    static void Fill(std::initializer_list<GLuint> inputs);
    /// Stretches another texture over the whole target.
    void Copy(GLuint source) const;
    /// The target as one Rgba32 level.
    Pixels Read() const;

    /// Frees the few GL objects that all canvases share; the next canvas makes them again.
    static void ReleaseSharedObjects();

private:
    StateGuard m_state;
    TextureShape m_shape;
    /// The canvas that this one interrupts, if any.
    const Canvas* m_outer;
    GLuint m_texture;
};

} // namespace tessil::gl
