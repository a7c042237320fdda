@shader "ImageProcessor/SimpleBlur"
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;
// Of the full-size picture, in every pass.
uniform vec4 _MainTex_TexelSize;

vec4 averageOfCorners(vec2 reach) {
    return 0.25 * (texture(_MainTex, v_Uv + reach) + texture(_MainTex, v_Uv - reach) +
                   texture(_MainTex, v_Uv + vec2(reach.x, -reach.y)) + texture(_MainTex, v_Uv - vec2(reach.x, -reach.y)));
}

@pass DownSample
@fragment
void main() {
    o_Color = averageOfCorners(_MainTex_TexelSize.xy);
}

@pass OffsetBlur
@fragment
uniform vec4 _Offsets;

vec4 pairAt(float steps) {
    return texture(_MainTex, v_Uv + steps * _Offsets.xy) + texture(_MainTex, v_Uv - steps * _Offsets.xy);
}

void main() {
    // Binomial weights.
    o_Color = (20.0 * texture(_MainTex, v_Uv) + 15.0 * pairAt(1.0) + 6.0 * pairAt(2.0) + pairAt(3.0)) / 64.0;
}

@pass UpSample
@fragment
void main() {
    // Half a texel of the small picture each way hides the creases of bilinear magnification.
    o_Color = averageOfCorners(2.0 * _MainTex_TexelSize.xy);
}
