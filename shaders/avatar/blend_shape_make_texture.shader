// Lays up to 14 texture frames over a colour texture, each in its rectangle of the texture's uv space and by its
// weight. A layer counts when its "_Used" value is above zero.
@shader "vaneth/Global/BlendShape/MakeTexture"
@cull off
@depthTest always
@depthWrite off
@blend off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _OriginalTexture;
uniform sampler2D _FrameTexture0;
uniform float _Used0, _OriginX0, _OriginY0, _Width0, _Height0, _Weight0;
uniform sampler2D _FrameTexture1;
uniform float _Used1, _OriginX1, _OriginY1, _Width1, _Height1, _Weight1;
uniform sampler2D _FrameTexture2;
uniform float _Used2, _OriginX2, _OriginY2, _Width2, _Height2, _Weight2;
uniform sampler2D _FrameTexture3;
uniform float _Used3, _OriginX3, _OriginY3, _Width3, _Height3, _Weight3;
uniform sampler2D _FrameTexture4;
uniform float _Used4, _OriginX4, _OriginY4, _Width4, _Height4, _Weight4;
uniform sampler2D _FrameTexture5;
uniform float _Used5, _OriginX5, _OriginY5, _Width5, _Height5, _Weight5;
uniform sampler2D _FrameTexture6;
uniform float _Used6, _OriginX6, _OriginY6, _Width6, _Height6, _Weight6;
uniform sampler2D _FrameTexture7;
uniform float _Used7, _OriginX7, _OriginY7, _Width7, _Height7, _Weight7;
uniform sampler2D _FrameTexture8;
uniform float _Used8, _OriginX8, _OriginY8, _Width8, _Height8, _Weight8;
uniform sampler2D _FrameTexture9;
uniform float _Used9, _OriginX9, _OriginY9, _Width9, _Height9, _Weight9;
uniform sampler2D _FrameTexture10;
uniform float _Used10, _OriginX10, _OriginY10, _Width10, _Height10, _Weight10;
uniform sampler2D _FrameTexture11;
uniform float _Used11, _OriginX11, _OriginY11, _Width11, _Height11, _Weight11;
uniform sampler2D _FrameTexture12;
uniform float _Used12, _OriginX12, _OriginY12, _Width12, _Height12, _Weight12;
uniform sampler2D _FrameTexture13;
uniform float _Used13, _OriginX13, _OriginY13, _Width13, _Height13, _Weight13;

vec4 layOver(vec4 color, sampler2D frame, float used, vec4 rect, float weight) {
  if (used <= 0.0 || rect.z <= 0.0 || rect.w <= 0.0)
    return color;
  vec2 local = (v_Uv - rect.xy) / rect.zw;
  if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0))))
    return color;
  vec4 layer = texture(frame, local);
  return vec4(mix(color.rgb, layer.rgb, clamp(layer.a * weight, 0.0, 1.0)), color.a);
}

void main() {
  vec4 color = texture(_OriginalTexture, v_Uv);
  color = layOver(color, _FrameTexture0, _Used0, vec4(_OriginX0, _OriginY0, _Width0, _Height0), _Weight0);
  color = layOver(color, _FrameTexture1, _Used1, vec4(_OriginX1, _OriginY1, _Width1, _Height1), _Weight1);
  color = layOver(color, _FrameTexture2, _Used2, vec4(_OriginX2, _OriginY2, _Width2, _Height2), _Weight2);
  color = layOver(color, _FrameTexture3, _Used3, vec4(_OriginX3, _OriginY3, _Width3, _Height3), _Weight3);
  color = layOver(color, _FrameTexture4, _Used4, vec4(_OriginX4, _OriginY4, _Width4, _Height4), _Weight4);
  color = layOver(color, _FrameTexture5, _Used5, vec4(_OriginX5, _OriginY5, _Width5, _Height5), _Weight5);
  color = layOver(color, _FrameTexture6, _Used6, vec4(_OriginX6, _OriginY6, _Width6, _Height6), _Weight6);
  color = layOver(color, _FrameTexture7, _Used7, vec4(_OriginX7, _OriginY7, _Width7, _Height7), _Weight7);
  color = layOver(color, _FrameTexture8, _Used8, vec4(_OriginX8, _OriginY8, _Width8, _Height8), _Weight8);
  color = layOver(color, _FrameTexture9, _Used9, vec4(_OriginX9, _OriginY9, _Width9, _Height9), _Weight9);
  color = layOver(color, _FrameTexture10, _Used10, vec4(_OriginX10, _OriginY10, _Width10, _Height10), _Weight10);
  color = layOver(color, _FrameTexture11, _Used11, vec4(_OriginX11, _OriginY11, _Width11, _Height11), _Weight11);
  color = layOver(color, _FrameTexture12, _Used12, vec4(_OriginX12, _OriginY12, _Width12, _Height12), _Weight12);
  color = layOver(color, _FrameTexture13, _Used13, vec4(_OriginX13, _OriginY13, _Width13, _Height13), _Weight13);
  o_Color = color;
}
