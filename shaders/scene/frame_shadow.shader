@shader "Corvanta/FrameShadow"
// A baked shadow laid on the floor: the frame that "_TextureIndex", "_ChannelIndex" and "_LayoutIndex" choose, one
// cell of one channel of one of the atlas textures, darkens what lies beneath. A texture index of -1 shows nothing.
@queue transparent-10
@blend zero srcColor
@depthWrite off
@property _MainTex0 black
@property _MainTex1 black
@property _MainTex2 black
@property _LayoutHCount 8
@property _LayoutVCount 8
@property _TextureIndex -1
@property _ChannelIndex 0
@property _LayoutIndex 0
@property _Strength 0.7

VARYING vec2 v_Uv;

@vertex
void main() {
  v_Uv = a_Uv0;
  gl_Position = u_ViewProjection * (u_Model * vec4(a_Position, 1.0));
}

@fragment
uniform sampler2D _MainTex0, _MainTex1, _MainTex2;
uniform float _LayoutHCount, _LayoutVCount, _TextureIndex, _ChannelIndex, _LayoutIndex, _Strength;
layout(location = 0) out vec4 o_Color;

void main() {
  int cell = int(_LayoutIndex + 0.5);
  int across = max(int(_LayoutHCount + 0.5), 1);
  vec2 cells = vec2(float(across), max(_LayoutVCount, 1.0));
  vec2 uv = (vec2(float(cell % across), float(cell / across)) + clamp(v_Uv, 0.0, 1.0)) / cells;
  vec4 texel = vec4(0.0);
  int atlas = int(_TextureIndex + 0.5 * sign(_TextureIndex));
  if (atlas == 0) texel = textureLod(_MainTex0, uv, 0.0);
  else if (atlas == 1) texel = textureLod(_MainTex1, uv, 0.0);
  else if (atlas == 2) texel = textureLod(_MainTex2, uv, 0.0);
  float shade = texel[clamp(int(_ChannelIndex + 0.5), 0, 3)];
  o_Color = vec4(vec3(1.0 - _Strength * shade), 1.0);
}
