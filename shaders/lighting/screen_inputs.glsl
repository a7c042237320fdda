// What the passes before the main scene publish. Each has a keyword that its pass switches on while the
// texture is valid; without it the function is a constant and costs nothing.
#include "lighting/color.glsl"
#include "lighting/mirror_input.glsl"
#include "screen/scattering_seen.glsl"

@keywords _KEYWORD_CUSTOM_SCREEN_SHADOW _KEYWORD_CUSTOM_SCREEN_SHADOW_SCALED
@keywords _KEYWORD_CUSTOM_SCREEN_AO
@keywords _KEYWORD_CUSTOM_GI_LPV
@keywords _KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING _KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING
@keywords _KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING _KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING

#ifdef FRAGMENT
uniform sampler2D _CustomScreenShadow;
uniform sampler2D _CustomScreenAO;
uniform sampler2D _CustomSSSRuntimeTexture;
uniform sampler2D _CustomGPassScreenDepth;
uniform vec4 _CustomGPassZBufferParams;
uniform sampler2D _CustomGIRuntimeScreenDiffusionTexture;
uniform sampler2D _CustomGIRuntimeScreenReflectionTexture;
uniform sampler3D _CustomGIRuntimeLPVTexturePSHR, _CustomGIRuntimeLPVTexturePSHG, _CustomGIRuntimeLPVTexturePSHB;
uniform mat4 _CustomGIRuntimeLPVWorld2Grid;
uniform float _CustomGIRuntimeLPVGridSizeX, _CustomGIRuntimeLPVGridSizeY, _CustomGIRuntimeLPVGridSizeZ;

vec2 screenUv() {
  return gl_FragCoord.xy * u_TargetSize.zw;
}

// The share of the shadow light that arrives. Red holds the opaque surface's shadow, green the nearest see-through one's.
float shadowVisibility() {
#if defined(_KEYWORD_CUSTOM_SCREEN_SHADOW)
  vec2 lost = texelFetch(_CustomScreenShadow, ivec2(gl_FragCoord.xy), 0).rg;
#elif defined(_KEYWORD_CUSTOM_SCREEN_SHADOW_SCALED)
  vec2 lost = textureLod(_CustomScreenShadow, screenUv(), 0.0).rg;
#else
  vec2 lost = vec2(0.0);
#endif
#ifdef SURFACE_TRANSPARENT
  return 1.0 - lost.g;
#else
  return 1.0 - lost.r;
#endif
}

// The share of the surroundings that arrives.
float ambientVisibility() {
#if defined(_KEYWORD_CUSTOM_SCREEN_AO) && !defined(SURFACE_TRANSPARENT)
  return 1.0 - textureLod(_CustomScreenAO, screenUv(), 0.0).r;
#else
  return 1.0;
#endif
}

// Lays the mirrored scene over the reflected surroundings on a surface that lies in the mirror's plane. Its colour is
// stored times the share that reaches the plane, that share in alpha: where the share is small the surroundings show.
vec3 withMirrorReflection(vec3 radiance, vec3 position, vec3 normal) {
#ifdef _KEYWORD_CUSTOM_MIRROR_REFLECTION
  vec4 plane = _CustomScreenMirrorReflectionPlaneEquationParams;
  float inPlane = step(0.9, dot(normal, plane.xyz)) * step(abs(dot(vec4(position, 1.0), plane)), 0.01);
  vec4 mirrored = mirroredScene();
  // The colour is encoded before it is scaled, so it is decoded at its full value.
  float share = mirrored.a;
  vec3 seen = share > 0.0 ? srgbToLinear(mirrored.rgb / share) * share : vec3(0.0);
  radiance = mix(radiance, radiance * (1.0 - share) + seen, inPlane);
#endif
  return radiance;
}

// Light bounced off the scene: onto a matte surface, and from the direction of its reflection. A surface that the
// bounced light's pre-pass never draws (SURFACE_OWN_BOUNCED_LIGHT) works it out itself, as a see-through one does.
struct BouncedLight {
  vec3 diffuse;
  vec3 reflection;
};

BouncedLight bouncedLight(vec3 position, vec3 normal, vec3 reflected) {
#if defined(_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING) && !defined(SURFACE_TRANSPARENT) && !defined(SURFACE_OWN_BOUNCED_LIGHT)
  return BouncedLight(textureLod(_CustomGIRuntimeScreenDiffusionTexture, screenUv(), 0.0).rgb,
                      textureLod(_CustomGIRuntimeScreenReflectionTexture, screenUv(), 0.0).rgb);
#elif defined(_KEYWORD_CUSTOM_GI_LPV)
  vec3 size = vec3(_CustomGIRuntimeLPVGridSizeX, _CustomGIRuntimeLPVGridSizeY, _CustomGIRuntimeLPVGridSizeZ);
  vec3 cell = (_CustomGIRuntimeLPVWorld2Grid * vec4(position, 1.0)).xyz / size + vec3(0.5, 0.5, 0.0);
  mat3x4 flow = mat3x4(textureLod(_CustomGIRuntimeLPVTexturePSHR, cell, 0.0), textureLod(_CustomGIRuntimeLPVTexturePSHG, cell, 0.0),
                       textureLod(_CustomGIRuntimeLPVTexturePSHB, cell, 0.0));
  float inGrid = float(cell == clamp(cell, 0.0, 1.0));
  // The harmonics hold where light is going, which is opposite to where it is seen.
  mat3 toGrid = mat3(_CustomGIRuntimeLPVWorld2Grid);
  return BouncedLight(inGrid * max(vec4(0.282095, -0.325735 * (toGrid * normal).yzx) * flow, 0.0),
                      inGrid * max(vec4(0.282095, -0.488603 * (toGrid * reflected).yzx) * flow, 0.0));
#else
  return BouncedLight(vec3(0.0), vec3(0.0));
#endif
}

// The scattering pass stores the root of half the diffuse light: eight bits then reach 2 and keep the darks smooth.
vec3 encodeScattered(vec3 light) {
  return sqrt(0.5 * light);
}

// The diffuse light as the scattering pass spread it; the surface's own where that pass had no skin of it.
vec3 scatteredLight(vec3 own) {
  vec4 stored = texelFetch(_CustomSSSRuntimeTexture, ivec2(gl_FragCoord.xy), 0);
  return mix(own, 2.0 * stored.rgb * stored.rgb, stored.a);
}

// 1 where this fragment is what the G pass saw, so that skin under clothes or hair is not blurred into what shows.
float scatteringSurfaceSeen() {
  vec4 z = _CustomGPassZBufferParams;
  float seen = 1.0 / (texelFetch(_CustomGPassScreenDepth, ivec2(gl_FragCoord.xy), 0).r * z.z + z.w);
  float here = 1.0 / (gl_FragCoord.z * z.z + z.w);
  return step(here, seen + SCATTERING_SEEN_TOLERANCE);
}
#endif
