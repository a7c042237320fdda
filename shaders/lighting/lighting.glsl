// The physically based lighting of every lit material; docs/rendering.md shows how to build on it.
// The vertex stage calls passLitVertex; the fragment stage fills a Surface and calls writeSurface.
#include "lighting/dissolve.glsl"
#include "lighting/environment.glsl"
#include "lighting/mesh_vertex.glsl"
#include "lighting/pixel_slots.glsl"
#include "lighting/screen_inputs.glsl"
#include "lighting/vertex_slots.glsl"

@keywords _KEYWORD_CUSTOM_HDR_RENDERING_OPENED
@keywords _KEYWORD_GLOBAL_ADAPT_LOWEST_LEVEL_GPU
@default _CustomGlobalLightIntensity 1
@default _CustomGlobalAvatarLightIntensity 1

#if defined(VERTEX_LIGHT0) || defined(VERTEX_LIGHT1) || defined(VERTEX_LIGHT2)
#define VERTEX_LIGHTS
VARYING vec4 v_VertexLight;  // Their sum, and in w the luminance that comes from the shadow light
#endif
VARYING vec3 v_Position;
VARYING vec3 v_Normal;

#if defined(_KEYWORD_CUSTOM_ENV_MAP) && !defined(SURFACE_ROUGH)
#define CUBEMAP_REFLECTION
#endif
// The harmonics change slowly and have many parameters, so they are evaluated per vertex where the material allows it.
#ifndef SURFACE_PIXEL_AMBIENT
VARYING vec3 v_Ambient;
#ifndef CUBEMAP_REFLECTION
VARYING vec3 v_AmbientReflection;
#endif
#endif

vec3 viewDirection(vec3 position) {
  return normalize(u_CameraParams.z > 0.0 ? u_InverseView[2].xyz : u_CameraPosition - position);
}

// A rough lobe leans from the mirror direction towards the normal.
vec3 reflectionPeak(vec3 view, vec3 normal, float roughness) {
  return normalize(mix(reflect(-view, normal), normal, roughness * roughness));
}

#ifdef VERTEX

vec4 vertexLighting(Light light, MeshVertex vertex) {
  IncidentLight incident = incidentLight(light, vertex.position);
  float cosine = horizonCosine(dot(vertex.normal, incident.direction), incident.size);
  vec3 diffuse = incident.irradiance * (light.hasDiffusion ? cosine : 0.0);
  return vec4(diffuse, light.isShadowLight ? luminance(diffuse) : 0.0);
}

void passLitVertex(MeshVertex vertex) {
  gl_Position = clipPosition(vertex);
  v_Position = vertex.position;
  v_Normal = vertex.normal;
#ifndef SURFACE_PIXEL_AMBIENT
  v_Ambient = environmentDiffuse(vertex.normal);
#ifndef CUBEMAP_REFLECTION
  v_AmbientReflection = environmentSheen(reflectionPeak(viewDirection(vertex.position), vertex.normal, 0.6));
#endif
#endif
#ifdef VERTEX_LIGHTS
  vec4 sum = vec4(0.0);
#ifdef VERTEX_LIGHT0
  sum += vertexLighting(vertexLight0(), vertex);
#endif
#ifdef VERTEX_LIGHT1
  sum += vertexLighting(vertexLight1(), vertex);
#endif
#ifdef VERTEX_LIGHT2
  sum += vertexLighting(vertexLight2(), vertex);
#endif
  v_VertexLight = sum;
#endif
}

#else

uniform float _CustomGlobalLightIntensity;
uniform float _CustomGlobalAvatarLightIntensity;

struct Surface {
  vec3 position;
  vec3 normal;  // Unit
  vec3 view;    // Unit, towards the eye
  vec3 albedo;  // Linear, like the other colours
  vec3 f0;      // Reflectance head-on
  float roughness;
  float occlusion;  // 1 is open to the surroundings
  vec3 emission;
  float alpha;
#ifdef SURFACE_FIELDS
  SURFACE_FIELDS
#endif
};

// Light that leaves a surface. The diffuse part is before the albedo, so that it can be scattered on its own.
struct Reflected {
  vec3 diffuse;
  vec3 specular;
};

// An opaque white dielectric at this fragment, with the normal turned to the side that is seen.
Surface beginSurface() {
  Surface surface;
  surface.position = v_Position;
  surface.normal = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
  surface.view = viewDirection(v_Position);
  surface.albedo = vec3(1.0);
  surface.f0 = vec3(0.04);
  surface.roughness = 0.5;
  surface.occlusion = 1.0;
  surface.emission = vec3(0.0);
  surface.alpha = 1.0;
  return surface;
}

// Bends a normal by a tangent-space normal map's texel.
vec3 mappedNormal(vec3 normal, vec4 tangent, vec3 texel, float strength) {
  vec3 bent = texel * 2.0 - 1.0;
  vec3 across = cross(normal, tangent.xyz);
  across *= inversesqrt(max(dot(across, across), 1e-12));
  return normalize(strength * (bent.x * cross(across, normal) + bent.y * tangent.w * across) + bent.z * normal);
}

// Lambert and GGX, for an irradiance of 1.
Reflected standardResponse(Surface surface, IncidentLight light) {
  float nDotL = dot(surface.normal, light.direction);
  float nDotV = max(dot(surface.normal, surface.view), 1e-3);
  float lit = max(nDotL, 0.0);
  float halfScale = inversesqrt(max(2.0 + 2.0 * dot(light.direction, surface.view), 1e-6));
  float nDotH = clamp((nDotL + nDotV) * halfScale, 0.0, 1.0);
  float lobe = ggxSpecular(lobeWidth(surface.roughness, light.size), nDotH, lit, nDotV);
  return Reflected(vec3(horizonCosine(nDotL, light.size)), fresnelSchlick(surface.f0, 0.5 / halfScale) * (lobe * lit));
}

#ifdef SURFACE_RESPONSE
// The material's own answer to an irradiance of 1, in place of standardResponse.
Reflected surfaceResponse(Surface surface, IncidentLight light);
#else
#define surfaceResponse standardResponse
#endif

#ifdef SURFACE_SHADOW
// The share of each colour of the shadow light that the material returns, where `visibility` of it arrives.
vec3 surfaceShadow(Surface surface, float visibility);
#else
#define surfaceShadow(surface, visibility) vec3(visibility)
#endif

void addPixelLight(inout Reflected sum, Surface surface, Light light, float shadow) {
  IncidentLight incident = incidentLight(light, surface.position);
  Reflected response = surfaceResponse(surface, incident);
  vec3 specular = response.specular * incident.irradiance;
#if !defined(SURFACE_RESPONSE) && !defined(SURFACE_ROUGH) && !defined(_KEYWORD_GLOBAL_ADAPT_LOWEST_LEVEL_GPU)
  if (light.kind == LIGHT_RECT) {
    specular = rectRadiance(light, surface.position) *
               rectSpecular(rectSeenFrom(light, surface.position), surface.normal, surface.view, surface.roughness, surface.f0);
  }
#endif
  float visibility = light.isShadowLight ? shadow : 1.0;
  sum.diffuse += response.diffuse * incident.irradiance * surfaceShadow(surface, visibility) * float(light.hasDiffusion);
  sum.specular += specular * (light.hasSpecular ? visibility : 0.0);
}

// The six slots.
Reflected directLighting(Surface surface) {
  Reflected sum = Reflected(vec3(0.0), vec3(0.0));
  float shadow = shadowVisibility();
#ifdef PIXEL_LIGHT0
  addPixelLight(sum, surface, pixelLight0(), shadow);
#endif
#ifdef PIXEL_LIGHT1
  addPixelLight(sum, surface, pixelLight1(), shadow);
#endif
#ifdef PIXEL_LIGHT2
  addPixelLight(sum, surface, pixelLight2(), shadow);
#endif
#ifdef VERTEX_LIGHTS
  float shadowedShare = v_VertexLight.w / max(luminance(v_VertexLight.rgb), 1e-6);
  sum.diffuse += v_VertexLight.rgb * mix(1.0, shadow, shadowedShare);
#endif
  return sum;
}

// The surroundings, the mirror and bounced light.
Reflected ambientLighting(Surface surface) {
  vec3 peak = reflectionPeak(surface.view, surface.normal, surface.roughness);
#if defined(CUBEMAP_REFLECTION)
  vec3 radiance = environmentRadiance(peak, surface.roughness);
#elif defined(SURFACE_PIXEL_AMBIENT)
  vec3 radiance = environmentSheen(peak);
#else
  vec3 radiance = v_AmbientReflection;
#endif
#ifdef SURFACE_PIXEL_AMBIENT
  vec3 diffuse = environmentDiffuse(surface.normal);
#else
  vec3 diffuse = v_Ambient;
#endif
  radiance = withMirrorReflection(radiance, surface.position, surface.normal);
  BouncedLight bounced = bouncedLight(surface.position, surface.normal, peak);
  vec3 reflectance = environmentReflectance(surface.f0, surface.roughness, clamp(dot(surface.normal, surface.view), 0.0, 1.0));
  float open = surface.occlusion * ambientVisibility();
  return Reflected((diffuse + bounced.diffuse) * (1.0 - reflectance) * open,
                   (radiance + bounced.reflection) * reflectance * open);
}

Reflected allLighting(Surface surface) {
  Reflected direct = directLighting(surface);
  Reflected ambient = ambientLighting(surface);
  float level = _CustomGlobalLightIntensity;
#ifdef SURFACE_AVATAR
  level *= _CustomGlobalAvatarLightIntensity;
#endif
  return Reflected((direct.diffuse + ambient.diffuse) * level, (direct.specular + ambient.specular) * level);
}

// The finished colour, as the scene texture stores it, with the surface's alpha.
vec4 shadeSurface(Surface surface) {
#ifdef ENABLE_NOSIE_DISSOLVE
  surface.emission += dissolveGlow(surface.position, surface.normal);
#endif
  Reflected light = allLighting(surface);
#if defined(_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING)
  // What the main view does not show of it, or what does not scatter, is no skin to blur.
#ifdef SURFACE_SCATTERS
  return vec4(encodeScattered(light.diffuse), scatteringSurfaceSeen());
#else
  return vec4(0.0);
#endif
#elif defined(SURFACE_SCATTERS) && defined(_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING)
  light.diffuse = scatteredLight(light.diffuse);
#endif
  return vec4(encodeSceneColor(surface.albedo * light.diffuse + light.specular + surface.emission), surface.alpha);
}

layout(location = 0) out vec4 o_Color;

#ifdef _KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING
layout(location = 1) out vec4 o_BouncedReflection;

void writeSurface(Surface surface) {
#ifdef ENABLE_NOSIE_DISSOLVE
  dissolveGlow(surface.position, surface.normal);
#endif
  // The direction that the main pass reads its reflection from.
  BouncedLight bounced =
      bouncedLight(surface.position, surface.normal, reflectionPeak(surface.view, surface.normal, surface.roughness));
  o_Color = vec4(bounced.diffuse, surface.alpha);
  o_BouncedReflection = vec4(bounced.reflection, surface.alpha);
}
#else
void writeSurface(Surface surface) {
  o_Color = shadeSurface(surface);
}
#endif

#endif
