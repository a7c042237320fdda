@shader "Corvanta/Avatar/Eyelash"
@queue transparent-20
@tag CustomRelpacementTagMirrorReflection Transparent
@cull off
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha one oneMinusSrcAlpha
@property _MainTex black
@property _MainColor 0.07 0.055 0.05 1
// Read by the head, which picks the main texture with it.
@property _EyelashMapIndex 0
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#define SURFACE_RESPONSE
#include "avatar/surface.glsl"

@fragment
uniform vec4 _MainColor;

// Hairs this fine are lit alike from every side.
Reflected surfaceResponse(Surface surface, IncidentLight light) {
  return Reflected(vec3(0.5), vec3(0.0));
}

void main() {
  vec4 color = texture(_MainTex, v_Uv) * _MainColor;
  Surface surface = beginSurface();
  surface.normal = surface.view;
  surface.albedo = srgbToLinear(color.rgb);
  surface.alpha = color.a;
  setFinish(surface, vec3(0.0));
  writeSurface(surface);
}
