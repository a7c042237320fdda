@shader "Util/ClearWithColor" "ZIZ/Util/ClearWithColor"
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform vec4 clearColor;

void main() {
    o_Color = clearColor;
}
