// Restores a depth buffer from the G pass, whose depth target holds the same values, and leaves the colour alone.
@shader "Util/CopyGBufferDepthAndClearStencil"
@cull off
@depthTest always
@colorMask none
@stencil always 0 replace
@default _CustomGPassScreenDepth white
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _CustomGPassScreenDepth;

void main() {
    gl_FragDepth = texture(_CustomGPassScreenDepth, v_Uv).r;
    o_Color = vec4(0.0);
}
