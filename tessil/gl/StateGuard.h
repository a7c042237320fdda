#pragma once

#include <GLES3/gl31.h>

#include <array>

namespace tessil::gl {

/// The library draws in the engine's context. While a guard lives, the state is neutral: no tests,
/// no blending, no samplers, tightly packed pixel transfers, texture unit 0 active. Afterwards it
/// is what the engine left, including the program, vertex array, array buffer, framebuffers,
/// viewport, blend function, clear colour and the 2D textures of the first `kTextureUnits` units.
class StateGuard {
public:
    static constexpr GLuint kTextureUnits = 8;

    StateGuard();
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
    ~StateGuard();

private:
    std::array<GLboolean, 10> m_switches{};
    std::array<GLint, 8> m_pixelStore{};
    std::array<GLuint, 3> m_buffers{};
    std::array<GLenum, 6> m_blend{};
    std::array<GLuint, kTextureUnits> m_textures{};
    std::array<GLuint, kTextureUnits> m_samplers{};
    std::array<GLint, 4> m_viewport{};
    std::array<GLboolean, 4> m_colourMask{};
    std::array<GLfloat, 4> m_clearColour{};
    GLuint m_activeTexture;
    GLuint m_program;
    GLuint m_vertexArray;
    GLuint m_drawFramebuffer;
    GLuint m_readFramebuffer;
};

} // namespace tessil::gl
