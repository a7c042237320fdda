// Light from the surroundings: the harmonics and the reflection probe that the environment assistor publishes.
#include "lighting/brdf.glsl"

@keywords _KEYWORD_CUSTOM_ENV_MAP
@keywords _KEYWORD_CUSTOM_BRDF_LUT
@default _CustomCubeRotation 0 0 0 1

uniform vec4 _CustomCubeRotation;
uniform samplerCube _CustomCubeMap;
uniform vec4 _CustomCubeMapHDR;
uniform float _CustomCubeMapMipNumber;
uniform sampler2D _BRDF_LUT;
uniform vec4 _DiffuseLightSphere0;
uniform vec4 _DiffuseLightSphere1234X, _DiffuseLightSphere1234Y, _DiffuseLightSphere1234Z;
uniform vec4 _DiffuseLightSphere5678X, _DiffuseLightSphere5678Y, _DiffuseLightSphere5678Z;

vec3 toEnvironment(vec3 direction) {
  vec3 axis = -_CustomCubeRotation.xyz;
  return direction + 2.0 * cross(axis, cross(axis, direction) + _CustomCubeRotation.w * direction);
}

// The radiance harmonics in direction d, with the first and second band scaled by a filter.
vec3 filteredHarmonics(vec3 d, float band1, float band2) {
  vec4 low = vec4(0.488603 * band1 * d.yzx, 1.092548 * band2 * d.x * d.y);
  vec4 high = band2 * vec4(1.092548 * d.y * d.z, 0.315392 * (3.0 * d.z * d.z - 1.0), 1.092548 * d.x * d.z,
                           0.546274 * (d.x * d.x - d.y * d.y));
  vec3 sum = 0.282095 * _DiffuseLightSphere0.rgb +
             low * mat3x4(_DiffuseLightSphere1234X, _DiffuseLightSphere1234Y, _DiffuseLightSphere1234Z) +
             high * mat3x4(_DiffuseLightSphere5678X, _DiffuseLightSphere5678Y, _DiffuseLightSphere5678Z);
  return max(sum, 0.0);
}

// What a white matte surface with this normal returns.
vec3 environmentDiffuse(vec3 normal) {
  return filteredHarmonics(toEnvironment(normal), 2.0 / 3.0, 0.25);
}

// The surroundings in a direction, as blurred as a rough surface reflects them.
vec3 environmentSheen(vec3 direction) {
  return filteredHarmonics(toEnvironment(direction), 0.85, 0.6);
}

// The same from the cubemap, for any roughness.
vec3 environmentRadiance(vec3 direction, float roughness) {
  vec4 texel = textureLod(_CustomCubeMap, toEnvironment(direction), roughness * (_CustomCubeMapMipNumber - 1.0));
  // The probe's decoding values: x * pow(mix(1, a, w), y) scales the colour.
  return texel.rgb * (_CustomCubeMapHDR.x * pow(max(mix(1.0, texel.a, _CustomCubeMapHDR.w), 0.0), _CustomCubeMapHDR.y));
}

// The share of the surroundings that a surface reflects.
vec3 environmentReflectance(vec3 f0, float roughness, float nDotV) {
#ifdef _KEYWORD_CUSTOM_BRDF_LUT
  vec2 terms = textureLod(_BRDF_LUT, vec2(nDotV, roughness), 0.0).rg;
#else
  vec2 terms = environmentBrdfFit(roughness, nDotV);
#endif
  return f0 * terms.x + terms.y;
}
