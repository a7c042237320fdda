#include "tessil/api/image_processors.h"
#include "tessil/core/Object.h"

#include <GLES3/gl31.h>

#include <array>
#include <stdexcept>

namespace {

/// For as long as it lives, clears go to the whole of one texture.
class ClearScope {
public:
    explicit ClearScope(GLuint texture) : m_scissored(glIsEnabled(GL_SCISSOR_TEST)) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_previous);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_mask.data());
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ClearScope(const ClearScope&) = delete;
    ClearScope& operator=(const ClearScope&) = delete;
    ~ClearScope() {
        glColorMask(m_mask[0], m_mask[1], m_mask[2], m_mask[3]);
        if (m_scissored)
            glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_previous);
        glDeleteFramebuffers(1, &m_framebuffer);
    }

private:
    bool m_scissored;
    GLint m_previous = 0;
    std::array<GLboolean, 4> m_mask{};
    GLuint m_framebuffer = 0;
};

} // namespace

uint32_t AModules_GpuImageProcessors_ClearRenderTexture(uint32_t destRt, const float* color) {
    return tessil::Guard([&] {
        if (!color || !glIsTexture(destRt))
            throw std::invalid_argument("ClearRenderTexture needs a texture and a colour.");
        const ClearScope scope(destRt);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::invalid_argument("ClearRenderTexture cannot draw into this texture.");
        glClearBufferfv(GL_COLOR, 0, color);
        return destRt;
    });
}
