#pragma once

#include <GLES3/gl31.h>

#include <array>

namespace engine::gl {

/// The fixed-function state of a pass.
struct RenderState {
    GLenum cull = GL_BACK; ///< GL_NONE draws both sides.
    GLenum depthTest = GL_LEQUAL;
    bool depthWrite = true;
    std::array<float, 2> depthOffset{};
    std::array<GLenum, 4> blend{GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    std::array<GLenum, 2> blendOp{GL_FUNC_ADD, GL_FUNC_ADD};
    std::array<bool, 4> colorMask{true, true, true, true};
    bool alphaToCoverage = false;
    GLenum stencilTest = GL_NONE; ///< GL_NONE leaves the stencil buffer alone.
    int stencilReference = 0;
    GLenum stencilOp = GL_KEEP;

    void Apply() const;
};

} // namespace engine::gl
