@shader "Corvanta/Avatar/Eyeball"
@tag CustomRelpacementTagGPass Opaque
@tag CustomRelpacementTagMirrorReflection Opaque
@tag CustomRelpacementTagReceiveShadow Opaque
@property _MainTex white
@property _Gloss 0.92
#define SURFACE_AVATAR
#define SURFACE_RESPONSE
#include "avatar/surface.glsl"

@fragment
uniform float _Gloss;

// The cornea mirrors a light as a disc with an edge, which a microfacet lobe would blur into a veil.
Reflected surfaceResponse(Surface surface, IncidentLight light) {
  float radius = 0.6 * light.size + surface.roughness;
  float away = distance(reflect(-surface.view, surface.normal), light.direction);
  float catchLight = 1.6 * (1.0 - smoothstep(0.6 * radius, 1.3 * radius, away)) / (radius * radius);
  return Reflected(softCosine(vec3(dot(surface.normal, light.direction)), vec3(0.8, 0.7, 0.68)), surface.f0 * catchLight);
}

void main() {
  Surface surface = beginSurface();
  surface.albedo = srgbToLinear(texture(_MainTex, v_Uv).rgb);
  setFinish(surface, vec3(min(_Gloss, 0.98), 0.0, 0.4));
  writeSurface(surface);
}
