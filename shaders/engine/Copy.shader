@shader "Engine/Copy"
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;

void main() {
    o_Color = texture(_MainTex, v_Uv);
}
