#include "tessil/gl/Pass.h"

#include "tessil/gl/Canvas.h"
#include "tessil/gl/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace tessil::gl {

struct Pass::Objects {
    explicit Objects(std::string_view source)
        : program(Program::kFullTargetVertexShader, std::string("in vec2 uv; out vec4 result; ").append(source)) {
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
            glSamplerParameteri(sampler, axis, GL_CLAMP_TO_EDGE);
    }
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects() { glDeleteSamplers(1, &sampler); }

    Program program;
    GLuint sampler = 0;
};

Pass::Pass(std::string_view helpers, std::string_view fragmentSource) noexcept
    : m_helpers(helpers), m_source(fragmentSource) {}

Pass::~Pass() {
    // A static object outlives the context, and with it whatever no shutdown has freed.
    static_cast<void>(m_objects.release());
}

void Pass::Shutdown(bool /*clearEverything*/) {
    m_objects.reset();
}

void Pass::Draw(GLuint target, std::initializer_list<GLuint> inputs, const std::function<void()>& prepare) {
    if (std::ranges::count(inputs, 0U) > 0)
        throw std::runtime_error("An input texture is missing.");
    if (std::ranges::count(inputs, target) > 0) {
        const TopLevel size = Describe(target);
        const OwnedTexture scratch(TextureShape{size.width, size.height});
        Draw(scratch.name(), inputs, prepare);
        Canvas(target).Copy(scratch.name());
        return;
    }

    const Canvas canvas(target);
    if (!m_objects)
        m_objects = std::make_unique<Objects>(std::string(m_helpers).append(m_source));
    m_objects->program.Use();
    for (GLuint unit = 0; unit < std::min<size_t>(inputs.size(), StateGuard::kTextureUnits); ++unit)
        glBindSampler(unit, m_objects->sampler);
    if (prepare)
        prepare();
    Canvas::Fill(inputs);
}

} // namespace tessil::gl
