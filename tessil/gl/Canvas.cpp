#include "tessil/gl/Canvas.h"

#include "tessil/gl/Texture.h"

#include <stdexcept>

namespace tessil::gl {
namespace {

constexpr std::string_view kCopyShader = R"(
    layout(binding = 0) uniform sampler2D source;
    in vec2 uv;
    out vec4 colour;
    void main() { colour = textureLod(source, uv, 0.0); })";

struct SharedObjects {
    SharedObjects() {
        glGenFramebuffers(1, &framebuffer);
        glGenVertexArrays(1, &vertexArray);
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    SharedObjects(const SharedObjects&) = delete;
    SharedObjects& operator=(const SharedObjects&) = delete;
    ~SharedObjects() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteSamplers(1, &sampler);
    }

    Program copy{Program::kFullTargetVertexShader, kCopyShader};
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    GLuint sampler = 0;
};

// Not freed by a static destructor, which would run after the context has gone.
SharedObjects* g_shared = nullptr;
const Canvas* g_innermost = nullptr;

const SharedObjects& Shared() {
    if (!g_shared)
        g_shared = new SharedObjects;
    return *g_shared;
}

void AttachColour(GLuint texture) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

} // namespace

Canvas::Canvas(GLuint texture) : m_outer(g_innermost), m_texture(texture) {
    const TopLevel level = Describe(texture);
    m_shape = {level.width, level.height};
    if (!m_shape.isValid())
        throw std::runtime_error("There is no texture to draw into.");
    glBindFramebuffer(GL_FRAMEBUFFER, Shared().framebuffer);
    AttachColour(m_texture);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        AttachColour(m_outer ? m_outer->m_texture : 0);
        throw std::runtime_error("The texture's format cannot be drawn into.");
    }
    glBindVertexArray(Shared().vertexArray);
    glViewport(0, 0, static_cast<GLsizei>(m_shape.width), static_cast<GLsizei>(m_shape.height));
    g_innermost = this;
}

Canvas::~Canvas() {
    // An attachment would keep the texture's memory after its deletion.
    AttachColour(m_outer ? m_outer->m_texture : 0);
    g_innermost = m_outer;
}

void Canvas::Fill(std::initializer_list<GLuint> inputs) {
    if (inputs.size() > StateGuard::kTextureUnits)
        throw std::length_error("Too many input textures.");
    GLenum unit = GL_TEXTURE0;
    for (const GLuint input : inputs) {
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, input);
    }
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void Canvas::Copy(GLuint source) const {
    if (source == m_texture)
        return;
    Shared().copy.Use();
    glBindSampler(0, Shared().sampler);
    Fill({source});
    glBindSampler(0, 0);
}

Pixels Canvas::Read() const {
    Pixels pixels{m_shape, Bytes(m_shape.byteSize())};
    glReadPixels(0, 0, static_cast<GLsizei>(m_shape.width), static_cast<GLsizei>(m_shape.height), GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.bytes.data());
    return pixels;
}

void Canvas::ReleaseSharedObjects() {
    delete g_shared;
    g_shared = nullptr;
}

} // namespace tessil::gl
