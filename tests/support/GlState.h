/*
 * Checks that drawing code gives the OpenGL state back as it found it. ReadGlState takes a
 * snapshot keyed by readable names, UnusualGlState sets values that a pass is unlikely to leave by
 * accident, and ExpectEachGivesTheStateBack compares the snapshots from before and after each
 * pass. All of it needs a current OpenGL ES context on the calling thread. A new piece of state
 * has to be added to the snapshot, and also to the constructor and destructor of UnusualGlState if
 * it is to be tested away from its default.
 */
#pragma once

#include <GLES3/gl31.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test {

/// The OpenGL state that drawing depends on, as glGet reads it back, by name, so that a difference names what changed.
using GlState = std::map<std::string, std::vector<GLint>>;

// Units from 8 up are neither set nor read, so a change there goes unnoticed. It is also the
// number of textures that UnusualGlState makes.
inline constexpr GLuint kGlStateTextureUnits = 8;

inline GlState ReadGlState() {
    static constexpr std::pair<const char*, GLenum> kSwitches[] = {
        {"blend", GL_BLEND},
        {"cull", GL_CULL_FACE},
        {"depth test", GL_DEPTH_TEST},
        {"stencil test", GL_STENCIL_TEST},
        {"scissor test", GL_SCISSOR_TEST},
        {"dither", GL_DITHER},
        {"rasterizer discard", GL_RASTERIZER_DISCARD},
        {"polygon offset", GL_POLYGON_OFFSET_FILL},
        {"alpha to coverage", GL_SAMPLE_ALPHA_TO_COVERAGE},
    };
    // `count` is how many integers the query writes, 1 unless given. glGetIntegerv does not know
    // the size of the buffer, so a count that is too small, such as 1 for the viewport, would let
    // it write past the end.
    static constexpr struct {
        const char* name;
        GLenum query;
        int count = 1;
    } kValues[] = {
        {"blend source rgb", GL_BLEND_SRC_RGB},
        {"blend destination rgb", GL_BLEND_DST_RGB},
        {"blend source alpha", GL_BLEND_SRC_ALPHA},
        {"blend destination alpha", GL_BLEND_DST_ALPHA},
        {"blend equation rgb", GL_BLEND_EQUATION_RGB},
        {"blend equation alpha", GL_BLEND_EQUATION_ALPHA},
        {"blend colour", GL_BLEND_COLOR, 4},
        {"depth function", GL_DEPTH_FUNC},
        {"depth mask", GL_DEPTH_WRITEMASK},
        {"cull face", GL_CULL_FACE_MODE},
        {"front face", GL_FRONT_FACE},
        {"viewport", GL_VIEWPORT, 4},
        {"scissor box", GL_SCISSOR_BOX, 4},
        {"colour mask", GL_COLOR_WRITEMASK, 4},
        {"clear colour", GL_COLOR_CLEAR_VALUE, 4},
        {"program", GL_CURRENT_PROGRAM},
        {"vertex array", GL_VERTEX_ARRAY_BINDING},
        {"array buffer", GL_ARRAY_BUFFER_BINDING},
        {"uniform buffer", GL_UNIFORM_BUFFER_BINDING},
        {"pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING},
        {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING},
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING},
        {"renderbuffer", GL_RENDERBUFFER_BINDING},
        {"active texture", GL_ACTIVE_TEXTURE},
        {"pack alignment", GL_PACK_ALIGNMENT},
        {"pack row length", GL_PACK_ROW_LENGTH},
        {"unpack alignment", GL_UNPACK_ALIGNMENT},
        {"unpack row length", GL_UNPACK_ROW_LENGTH},
        {"unpack skip rows", GL_UNPACK_SKIP_ROWS},
    };

    GlState state;
    for (const auto& [name, capability] : kSwitches)
        state[name] = {glIsEnabled(capability)};
    for (const auto& value : kValues) {
        std::vector<GLint>& read = state[value.name];
        read.resize(static_cast<size_t>(value.count));
        // Colours come back scaled to the integer range, with 1.0 as the largest GLint, so 0.25
        // and 0.5 stay apart instead of both rounding to 0 or 1.
        glGetIntegerv(value.query, read.data());
    }
    // Texture and sampler bindings are answered for the active unit, so the loop has to switch
    // units; the original one is kept here and set again afterwards, or taking a snapshot would
    // itself change the state.
    const GLint active = state["active texture"].front();
    for (GLuint unit = 0; unit < kGlStateTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Makes keys such as "texture 0" and "sampler 7". emplace_back adds a zero and returns a
        // reference to it, whose address the query fills.
        for (const auto& [name, query] :
             {std::pair{"texture ", GL_TEXTURE_BINDING_2D}, {"sampler ", GL_SAMPLER_BINDING}})
            glGetIntegerv(query, &state[name + std::to_string(unit)].emplace_back());
    }
    glActiveTexture(static_cast<GLenum>(active));
    return state;
}

/// For as long as it lives, every part of GlState is far from its initial value, as an engine in the middle of a frame
/// might leave it. At the end the objects that it made are freed and the bindings are empty.
class UnusualGlState {
public:
    UnusualGlState() {
        glGenTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
        glGenSamplers(1, &m_sampler);
        glGenVertexArrays(1, &m_vertexArray);
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_renderbuffer);
        glGenBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
        m_program = glCreateProgram();
        // glUseProgram accepts only a program that has linked, so the smallest pair of shaders is
        // built for it.
        for (const auto& [stage, source] :
             {std::pair{GL_VERTEX_SHADER, "#version 300 es\nvoid main() { gl_Position = vec4(0); }"},
              {GL_FRAGMENT_SHADER,
               "#version 300 es\nprecision mediump float; out vec4 c; void main() { c = vec4(1); }"}}) {
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            // An attached shader is merely marked for deletion here and goes away with the
            // program.
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);

        // Rasterizer discard is part of the snapshot but stays as it was; switched on, it would
        // drop all primitives before they are drawn.
        for (const GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                                        GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE})
            glEnable(capability);
        glDisable(GL_DITHER);
        // The four factors all differ, so a pass that puts them back in the wrong order is
        // noticed; the same goes for the numbers of the viewport and the scissor box.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA);
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_MAX);
        glBlendColor(0.25f, 0.5f, 0.75f, 1);
        glDepthFunc(GL_GREATER);
        glDepthMask(GL_FALSE);
        glCullFace(GL_FRONT);
        glFrontFace(GL_CW);
        glViewport(3, 5, 17, 11);
        glScissor(2, 4, 6, 8);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        glClearColor(0.5f, 0.25f, 1, 0.75f);
        glUseProgram(m_program);
        glBindVertexArray(m_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBindBuffer(GL_UNIFORM_BUFFER, m_buffers[1]);
        // With these two buffers bound, glReadPixels and texture uploads take their pointer as an
        // offset into the buffer, so a pass that uses client memory has to unbind them and bind
        // them again.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, m_buffers[2]);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_buffers[3]);
        // Binds both the draw and the read framebuffer. This one has no attachments and is
        // incomplete, so a pass has to bind a target of its own before it draws.
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glPixelStorei(GL_PACK_ROW_LENGTH, 7);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 9);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
        for (GLuint unit = 0; unit < kGlStateTextureUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            // Each unit has a texture of its own, so a binding put back on the wrong unit shows
            // up. The sampler is the same on all of them.
            glBindTexture(GL_TEXTURE_2D, m_textures[unit]);
            glBindSampler(unit, m_sampler);
        }
        // Any unit but 0 will show a pass that ends by simply activating the first one.
        glActiveTexture(GL_TEXTURE5);
    }
    UnusualGlState(const UnusualGlState&) = delete;
    UnusualGlState& operator=(const UnusualGlState&) = delete;
    // Resets the enabled switches, the write masks, the pixel storage and the bindings. Blend
    // factors, depth function, viewport, scissor box, clear colour and dithering keep the values
    // from the constructor, so later drawing in this context has to set its own.
    ~UnusualGlState() {
        for (const GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                                        GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE})
            glDisable(capability);
        // Clearing obeys the write masks too, so with these left off a later glClear would skip
        // depth and some colour channels.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (const GLenum name : {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS})
            glPixelStorei(name, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        for (GLuint unit = 0; unit < kGlStateTextureUnits; ++unit)
            glBindSampler(unit, 0);
        glActiveTexture(GL_TEXTURE0);
        // A program in use is not freed until it is replaced, so it is released before its
        // deletion below.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        for (const GLenum target : {GL_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
            glBindBuffer(target, 0);
        glDeleteProgram(m_program);
        glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
        glDeleteRenderbuffers(1, &m_renderbuffer);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteSamplers(1, &m_sampler);
        // Deleting a bound texture sets that binding back to 0 on each unit of the current
        // context, which is why no loop unbinds them.
        glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    }

private:
    // Object names start at 0, which the glDelete calls ignore.
    std::array<GLuint, kGlStateTextureUnits> m_textures{};
    std::array<GLuint, 4> m_buffers{};
    GLuint m_sampler = 0;
    GLuint m_vertexArray = 0;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
    GLuint m_program = 0;
};

/// Something that draws, by what it draws.
struct GlPass {
    std::string name;
    // Returns whether the drawing worked.
    std::function<bool()> draw;
};

/// Runs each pass in an unusual state, and expects it to succeed and to leave every part of that state as it was.
inline void ExpectEachGivesTheStateBack(const std::vector<GlPass>& passes) {
    for (const GlPass& pass : passes) {
        // Made anew for each pass and destroyed at the end of the round, so what one pass changes
        // among these settings is set again before the next.
        const UnusualGlState unusual;
        const GlState before = ReadGlState();
        // An expectation rather than an assertion, so a pass that fails is still checked for the
        // state it left behind.
        EXPECT_TRUE(pass.draw()) << pass.name;
        const GlState after = ReadGlState();
        // Both snapshots hold the same keys, since the names do not depend on the state, so `at`
        // finds each one. A pass that leaves blending off fails with its name and "changed the
        // blend".
        for (const auto& [name, values] : before)
            EXPECT_EQ(after.at(name), values) << pass.name << " changed the " << name;
    }
}

} // namespace test
