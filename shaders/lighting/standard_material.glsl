// The metal-and-roughness material of the default shaders, up to the point where it is written.
#ifdef NORMAL_MAP
#define SURFACE_PIXEL_AMBIENT
#endif
#include "lighting/coverage.glsl"
#include "lighting/lighting.glsl"

@property _Color 1 1 1 1
@property _MainTex white
@property _Metallic 0
@property _Roughness 0.6
@property _EmissionColor 0 0 0 0
@property _BumpMap normal
@property _BumpScale 1
@keywords NORMAL_MAP

#ifdef NORMAL_MAP
VARYING vec4 v_Tangent;
#endif

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  passLitVertex(vertex);
  passUv();
#ifdef NORMAL_MAP
  v_Tangent = vertex.tangent;
#endif
}
#else
uniform float _Metallic;
uniform float _Roughness;
uniform vec4 _EmissionColor;
uniform sampler2D _BumpMap;
uniform float _BumpScale;

Surface standardSurface() {
  Surface surface = beginSurface();
  vec4 base = texture(_MainTex, v_Uv) * _Color;
  vec3 color = srgbToLinear(base.rgb);
  surface.albedo = color * (1.0 - _Metallic);
  surface.f0 = mix(surface.f0, color, _Metallic);
  surface.roughness = _Roughness;
  surface.emission = srgbToLinear(_EmissionColor.rgb);
  surface.alpha = base.a;
#ifdef NORMAL_MAP
  surface.normal = mappedNormal(surface.normal, v_Tangent, texture(_BumpMap, v_Uv).rgb, _BumpScale);
#endif
  return surface;
}
#endif
