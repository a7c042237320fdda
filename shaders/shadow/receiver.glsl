// Writes how much of the shadow light each visible surface loses. Map 1, where there is one, is the close-up
// and takes over from map 0 wherever it reaches.
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
#include "shadow/shadow_filter.glsl"

@keywords _KEYWORD_CUSTOM_SHADOW_MAP0
@keywords _KEYWORD_CUSTOM_SHADOW_MAP1
@keywords _KEYWORD_CUSTOM_SHADOW_JITTER

#ifndef ABSORPTION
#define ABSORPTION 0.0
#endif

uniform sampler2D _CustomShadowMap0, _CustomShadowMap1;
uniform float _CustomShadowMapSize0, _CustomShadowMapSize1;
uniform mat4 _CustomShadowMapVP0, _CustomShadowMapVP1;
uniform vec4 _CustomShadowLightPosition0, _CustomShadowLightPosition1;
uniform float _CustomShadowStrength0, _CustomShadowStrength1;
uniform float _CustomShadowBiasN0, _CustomShadowBiasN1;
uniform float _CustomShadowBiasD0, _CustomShadowBiasD1;
uniform float _CustomShadowLightSize0, _CustomShadowLightSize1;
uniform float _CustomShadowOutOfBounds0, _CustomShadowOutOfBounds1;

#ifdef _KEYWORD_CUSTOM_SHADOW_MAP0
VARYING ShadowLookup v_Lookup0;
#endif
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP1
VARYING ShadowLookup v_Lookup1;
#endif

#ifdef VERTEX

ShadowLookup lookUp(MeshVertex vertex, mat4 toClip, float mapSize, vec4 light, vec2 biases) {
  // An orthographic map looks along its depth axis wherever the light itself is.
  bool parallel = toClip[0].w == 0.0 && toClip[1].w == 0.0 && toClip[2].w == 0.0;
  vec3 toLight = normalize(parallel ? -vec3(toClip[0].z, toClip[1].z, toClip[2].z) : light.xyz - vertex.position);
#ifdef TWO_SIDED
  vertex.normal = faceforward(vertex.normal, vertex.position - u_CameraPosition, vertex.normal);
#endif
  return shadowLookup(toClip, mapSize, vertex.position, vertex.normal, toLight, biases);
}

void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP0
  v_Lookup0 = lookUp(vertex, _CustomShadowMapVP0, _CustomShadowMapSize0, _CustomShadowLightPosition0,
                     vec2(_CustomShadowBiasN0, _CustomShadowBiasD0));
#endif
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP1
  v_Lookup1 = lookUp(vertex, _CustomShadowMapVP1, _CustomShadowMapSize1, _CustomShadowLightPosition1,
                     vec2(_CustomShadowBiasN1, _CustomShadowBiasD1));
#endif
}

#else

uniform sampler2D _CustomScreenShadowJitterTex;
uniform float _CustomScreenShadowJitterTileWidth, _CustomScreenShadowJitterTileHeight;
layout(location = 0) out vec4 o_Shadow;

// A texel's red and green are an offset in the unit square.
vec2 jitterOffset() {
#ifdef _KEYWORD_CUSTOM_SHADOW_JITTER
  vec2 tile = max(vec2(_CustomScreenShadowJitterTileWidth, _CustomScreenShadowJitterTileHeight), 1.0);
  vec2 uv = fract(gl_FragCoord.xy / tile);
  vec4 texel = texelFetch(_CustomScreenShadowJitterTex, ivec2(uv * vec2(textureSize(_CustomScreenShadowJitterTex, 0))), 0);
  return texel.rg * 2.0 - 1.0;
#else
  return vec2(0.0);
#endif
}

void main() {
#ifdef MIN_COVERAGE
  if (coverage() < MIN_COVERAGE) discard;
#endif
  vec2 jitter = jitterOffset();
  float shadow = 0.0;
  float closeUp = 0.0;
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP1
  closeUp = insideShadowMap(v_Lookup1.clip);
  shadow = _CustomShadowStrength1 * _CustomShadowOutOfBounds1;
#endif
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP0
  float inside = insideShadowMap(v_Lookup0.clip);
  float wide = filteredOcclusion(_CustomShadowMap0, _CustomShadowMapSize0, v_Lookup0, _CustomShadowLightSize0, ABSORPTION,
                                 jitter, inside > 0.0 && closeUp < 1.0);
  shadow = _CustomShadowStrength0 * mix(_CustomShadowOutOfBounds0, wide, inside);
#endif
#ifdef _KEYWORD_CUSTOM_SHADOW_MAP1
  float close = filteredOcclusion(_CustomShadowMap1, _CustomShadowMapSize1, v_Lookup1, _CustomShadowLightSize1, ABSORPTION,
                                  jitter, closeUp > 0.0);
  shadow = mix(shadow, _CustomShadowStrength1 * close, closeUp);
#endif
  o_Shadow = vec4(shadow, shadow, 0.0, 1.0);
}

#endif
