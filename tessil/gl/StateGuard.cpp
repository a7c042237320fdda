#include "tessil/gl/StateGuard.h"

#include <cstddef>
#include <utility>

namespace tessil::gl {
namespace {

constexpr std::array<GLenum, 10> kSwitches{GL_BLEND,
                                           GL_CULL_FACE,
                                           GL_DEPTH_TEST,
                                           GL_STENCIL_TEST,
                                           GL_SCISSOR_TEST,
                                           GL_DITHER,
                                           GL_RASTERIZER_DISCARD,
                                           GL_POLYGON_OFFSET_FILL,
                                           GL_SAMPLE_ALPHA_TO_COVERAGE,
                                           GL_SAMPLE_COVERAGE};

/// Each with its neutral value.
constexpr std::array<std::pair<GLenum, GLint>, 8> kPixelStore{{{GL_PACK_ALIGNMENT, 1},
                                                               {GL_PACK_ROW_LENGTH, 0},
                                                               {GL_PACK_SKIP_ROWS, 0},
                                                               {GL_PACK_SKIP_PIXELS, 0},
                                                               {GL_UNPACK_ALIGNMENT, 1},
                                                               {GL_UNPACK_ROW_LENGTH, 0},
                                                               {GL_UNPACK_SKIP_ROWS, 0},
                                                               {GL_UNPACK_SKIP_PIXELS, 0}}};

/// Each target with the query for its binding.
constexpr std::array<std::pair<GLenum, GLenum>, 3> kBuffers{{{GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
                                                             {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
                                                             {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING}}};

constexpr std::array<GLenum, 6> kBlend{GL_BLEND_SRC_RGB,   GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,
                                       GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};

GLuint Query(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLuint>(value);
}

} // namespace

StateGuard::StateGuard()
    : m_activeTexture(Query(GL_ACTIVE_TEXTURE)), m_program(Query(GL_CURRENT_PROGRAM)),
      m_vertexArray(Query(GL_VERTEX_ARRAY_BINDING)), m_drawFramebuffer(Query(GL_DRAW_FRAMEBUFFER_BINDING)),
      m_readFramebuffer(Query(GL_READ_FRAMEBUFFER_BINDING)) {
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        m_switches[i] = glIsEnabled(kSwitches[i]);
        glDisable(kSwitches[i]);
    }
    for (size_t i = 0; i < kPixelStore.size(); ++i) {
        glGetIntegerv(kPixelStore[i].first, &m_pixelStore[i]);
        glPixelStorei(kPixelStore[i].first, kPixelStore[i].second);
    }
    for (size_t i = 0; i < kBuffers.size(); ++i) {
        m_buffers[i] = Query(kBuffers[i].second);
        glBindBuffer(kBuffers[i].first, 0);
    }
    for (size_t i = 0; i < kBlend.size(); ++i)
        m_blend[i] = Query(kBlend[i]);
    for (GLuint unit = kTextureUnits; unit-- > 0;) {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_textures[unit] = Query(GL_TEXTURE_BINDING_2D);
        m_samplers[unit] = Query(GL_SAMPLER_BINDING);
        glBindSampler(unit, 0);
    }
    glGetIntegerv(GL_VIEWPORT, m_viewport.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColour.data());
    glGetBooleanv(GL_COLOR_WRITEMASK, m_colourMask.data());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

StateGuard::~StateGuard() {
    for (size_t i = 0; i < kSwitches.size(); ++i)
        (m_switches[i] ? glEnable : glDisable)(kSwitches[i]);
    for (size_t i = 0; i < kPixelStore.size(); ++i)
        glPixelStorei(kPixelStore[i].first, m_pixelStore[i]);
    for (size_t i = 0; i < kBuffers.size(); ++i)
        glBindBuffer(kBuffers[i].first, m_buffers[i]);
    glBlendFuncSeparate(m_blend[0], m_blend[1], m_blend[2], m_blend[3]);
    glBlendEquationSeparate(m_blend[4], m_blend[5]);
    for (GLuint unit = 0; unit < kTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Binding the name of a texture deleted meanwhile would create a new one.
        glBindTexture(GL_TEXTURE_2D, glIsTexture(m_textures[unit]) ? m_textures[unit] : 0);
        glBindSampler(unit, m_samplers[unit]);
    }
    glActiveTexture(m_activeTexture);
    glUseProgram(glIsProgram(m_program) ? m_program : 0);
    glBindVertexArray(m_vertexArray);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glClearColor(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]);
    glColorMask(m_colourMask[0], m_colourMask[1], m_colourMask[2], m_colourMask[3]);
}

} // namespace tessil::gl
