#pragma once

#include <GLES3/gl31.h>

#include <string_view>

namespace tessil::gl {

/// A linked GLSL ES 3.10 program. The sources get the version line and high precision put before
/// them; give samplers and uniforms their places with `layout(binding)` and `layout(location)`.
class Program {
public:
    /// Covers the target with one triangle and hands `in vec2 uv` to the fragment shader.
    static const std::string_view kFullTargetVertexShader;

    /// Throws std::runtime_error with the compiler's log.
    Program(std::string_view vertexSource, std::string_view fragmentSource);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    void Use() const { glUseProgram(m_name); }

private:
    GLuint m_name;
};

} // namespace tessil::gl
