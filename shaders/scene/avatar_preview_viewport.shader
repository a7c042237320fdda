@shader "ZIZ/Overlay/AvatarPreviewViewport"
// The avatar viewport's picture, on its rectangle of the screen. Where nothing was drawn it is black, so the inset
// reads as a view of its own.
@queue overlay
@property _MainTex black
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainTex;

void main() {
  o_Color = vec4(textureLod(_MainTex, v_Uv, 0.0).rgb, 1.0);
}
