// The triangles of the immediate-mode interface, in pixels from the top left corner of the screen.
@shader "Engine/Gui"
@queue overlay
@cull off
@depthTest always
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha

uniform vec4 _GuiScreen; // width, height
uniform sampler2D _MainTex;
VARYING vec2 v_Uv;
VARYING vec4 v_Color;

@vertex
void main() {
  // The font texture is stored bottom row first.
  v_Uv = vec2(a_Uv0.x, 1.0 - a_Uv0.y);
  v_Color = a_Color;
  gl_Position = vec4(2.0 * a_Position.x / _GuiScreen.x - 1.0, 1.0 - 2.0 * a_Position.y / _GuiScreen.y, 0.0, 1.0);
}

@fragment
layout(location = 0) out vec4 o_Color;
void main() {
  o_Color = v_Color * texture(_MainTex, v_Uv);
}
