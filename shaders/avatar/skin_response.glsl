// How skin answers light. Make-up shares it, so that it lies on the face without an edge.
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#define SURFACE_RESPONSE
#define SURFACE_SHADOW
#define SURFACE_FIELDS vec3 smoothNormal; vec3 subdermis; vec3 translucency; vec3 rim;
#include "avatar/surface.glsl"

@property _SSSRimIntensity 1
@property _SSSRimPow 3
@property _SSSRimColor 1 1 1 0

#ifdef FRAGMENT
uniform float _SSSRimIntensity;
uniform float _SSSRimPow;
uniform vec4 _SSSRimColor;

// How far past the terminator each colour travels under the skin, in units of the cosine.
const vec3 SCATTER_WIDTH = vec3(0.55, 0.28, 0.2);

// `rimColor` is that of the down which catches the light along the silhouette.
Surface beginSkin(vec3 albedo, vec3 rimColor) {
  Surface surface = beginSurface();
  surface.albedo = albedo;
  surface.smoothNormal = surface.normal;
  surface.subdermis = vec3(1.0);
  surface.translucency = vec3(0.0);
  surface.rim = rimColor * _SSSRimColor.rgb * (0.1 * _SSSRimIntensity * pow(grazing(surface), _SSSRimPow));
  return surface;
}

Reflected surfaceResponse(Surface surface, IncidentLight light) {
  // Red goes deepest, so it sees the least of the pores.
  float smoothCosine = dot(surface.smoothNormal, light.direction);
  vec3 cosine = mix(vec3(dot(surface.normal, light.direction)), vec3(smoothCosine), vec3(0.8, 0.5, 0.35));
  vec3 diffuse = softCosine(cosine, SCATTER_WIDTH * surface.subdermis + 0.5 * light.size);
  float through = max(-dot(surface.view, light.direction), 0.0) * grazing(surface);
  diffuse += surface.translucency * (through * through * clamp(smoothCosine + 0.6, 0.0, 1.0));
  // A light from behind seldom casts shadows, and its glare would show on lips and nostrils that it cannot reach.
  float glare = smoothstep(-0.9, -0.1, dot(surface.view, light.direction));
  return Reflected(diffuse, standardResponse(surface, light).specular * glare + surface.rim * max(smoothCosine, 0.0));
}

// Light that enters beside a shadow leaves inside it, red above all.
vec3 surfaceShadow(Surface surface, float visibility) {
  return visibility + vec3(0.5, 0.12, 0.0) * visibility * (1.0 - visibility);
}
#endif
