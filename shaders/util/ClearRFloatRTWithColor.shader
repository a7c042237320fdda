@shader "Util/ClearRFloatRTWithColor"
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform float clearColor;

void main() {
    o_Color = vec4(clearColor, 0.0, 0.0, 1.0);
}
