// The base colour of a material and how much of a pixel it covers. Replacement passes read the same names.
@default _Color 1 1 1 1
@default _MainTex white
@default _MainTex_ST 1 1 0 0
@default _Cutoff 0.5

uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform float _Cutoff;
VARYING vec2 v_Uv;

#ifdef VERTEX
void passUv() {
  v_Uv = a_Uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#else
float coverage() {
  return texture(_MainTex, v_Uv).a * _Color.a;
}
#endif
