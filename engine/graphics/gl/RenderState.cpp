/*
 * Sets the whole fixed-function state of a pass, so that nothing an earlier pass left in the
 * context carries over; parameters are sent only where their capability is on, as they have no
 * effect while it is off.
 */
#include "engine/graphics/gl/RenderState.h"

namespace engine::gl {
namespace {

bool Switch(GLenum capability, bool on) {
    (on ? glEnable : glDisable)(capability);
    return on;
}

} // namespace

void RenderState::Apply() const {
    constexpr RenderState plain;
    if (Switch(GL_CULL_FACE, cull != GL_NONE))
        glCullFace(cull);
    // GL writes no depth while the test is disabled, so a pass that writes depth keeps it on, with
    // GL_ALWAYS if need be.
    if (Switch(GL_DEPTH_TEST, depthWrite || depthTest != GL_ALWAYS))
        glDepthFunc(depthTest);
    glDepthMask(depthWrite);
    if (Switch(GL_POLYGON_OFFSET_FILL, depthOffset != plain.depthOffset))
        glPolygonOffset(depthOffset[0], depthOffset[1]);
    if (Switch(GL_BLEND, blend != plain.blend || blendOp != plain.blendOp)) {
        glBlendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
        glBlendEquationSeparate(blendOp[0], blendOp[1]);
    }
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    Switch(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage);
    if (Switch(GL_STENCIL_TEST, stencilTest != GL_NONE)) {
        glStencilFunc(stencilTest, stencilReference, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, stencilOp);
    }
}

} // namespace engine::gl
