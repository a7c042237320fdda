#include "tessil/gl/Program.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tessil::gl {
namespace {

constexpr std::string_view kPreamble =
    "#version 310 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n#line 1\n";

std::string InfoLog(void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint name) {
    std::array<GLchar, 2048> log{};
    getLog(name, log.size(), nullptr, log.data());
    return log.data();
}

/// Returns the compiler's log. The shader lives on for as long as the program does.
std::string Attach(GLuint program, GLenum stage, std::string_view body) {
    const std::string source = std::string(kPreamble).append(body);
    const GLchar* text = source.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    std::string log = InfoLog(glGetShaderInfoLog, shader);
    glDeleteShader(shader);
    return log;
}

} // namespace

const std::string_view Program::kFullTargetVertexShader = R"(
    out vec2 uv;
    void main() {
        uv = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 2.0;
        gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
    })";

Program::Program(std::string_view vertexSource, std::string_view fragmentSource) : m_name(glCreateProgram()) {
    std::string log = Attach(m_name, GL_VERTEX_SHADER, vertexSource);
    log += Attach(m_name, GL_FRAGMENT_SHADER, fragmentSource);
    glLinkProgram(m_name);
    GLint linked = GL_FALSE;
    glGetProgramiv(m_name, GL_LINK_STATUS, &linked);
    if (linked)
        return;
    log += InfoLog(glGetProgramInfoLog, m_name);
    glDeleteProgram(m_name);
    throw std::runtime_error("A program of tessil does not build: " + log);
}

Program::~Program() {
    glDeleteProgram(m_name);
}

} // namespace tessil::gl
