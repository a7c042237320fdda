// One light slot, and what it sends to a point.
#include "lighting/rect_light.glsl"

const int LIGHT_DIRECTIONAL = 0;
const int LIGHT_POINT = 1;
const int LIGHT_SPOT = 2;
const int LIGHT_RECT = 3;

struct Light {
  int kind;  // A constant of the variant, so the code of the other kinds is compiled away.
  bool isShadowLight;
  bool hasSpecular;
  bool hasDiffusion;
  vec4 colorCenter;
  vec4 colorInner;
  vec4 colorOuter;
  vec4 spotCosines;
  vec4 spotCurves;
  vec4 position;
  vec4 direction;  // Towards the light
  vec4 attenuation;
  float intensity;
  float size;
  vec4 tangent;
  float halfWidth;
  float halfHeight;
};

// Any kind of light as a surface sees it: a disc in one direction.
struct IncidentLight {
  vec3 direction;   // Unit, towards the light
  vec3 irradiance;  // On a surface that faces it
  float size;       // Sine of the angular radius
};

// 1 / (constant + linear d + quadratic d^2), brought smoothly to 0 at the range.
float distanceFalloff(vec4 attenuation, float distance) {
  float reach = distance / max(attenuation.w, 1e-4);
  reach *= reach;
  float window = clamp(1.0 - reach * reach, 0.0, 1.0);
  return window * window / max(attenuation.x + distance * (attenuation.y + distance * attenuation.z), 1e-4);
}

// The centre colour blends into the inner one across the inner cone; beyond it that blends into the outer one and fades.
vec3 spotColor(Light light, float cosine) {
  vec3 edges = light.spotCosines.xyz;
  vec2 across = clamp((edges.xy - cosine) / max(edges.xy - edges.yz, 1e-5), 1e-6, 1.0);
  vec3 curved = pow(vec3(across, max(1.0 - smoothstep(0.0, 1.0, across.y), 1e-6)), light.spotCurves.xyz);
  vec3 color = mix(mix(light.colorCenter.rgb, light.colorInner.rgb, curved.x), light.colorOuter.rgb, curved.y);
  return cosine > edges.z ? color * curved.z : vec3(0.0);
}

Rect rectSeenFrom(Light light, vec3 position) {
  vec3 up = cross(light.tangent.xyz, light.direction.xyz);
  return Rect(light.position.xyz - position, light.tangent.xyz * light.halfWidth, up * light.halfHeight);
}

// The colour arrives divided by half the area; pi / 2 makes a distant rectangle as bright as an inverse-square point light.
vec3 rectRadiance(Light light, vec3 position) {
  vec3 toLight = light.position.xyz - position;
  float inFront = step(0.0, dot(toLight, light.direction.xyz));
  return light.colorCenter.rgb * (1.5707963 * light.intensity * inFront * distanceFalloff(light.attenuation, length(toLight)));
}

IncidentLight incidentLight(Light light, vec3 position) {
  if (light.kind == LIGHT_DIRECTIONAL) {
    return IncidentLight(light.position.xyz, light.colorCenter.rgb * light.intensity, light.size);
  }
  if (light.kind == LIGHT_RECT) {
    vec3 factor = vectorFormFactor(rectSeenFrom(light, position));
    float amount = max(length(factor), 1e-7);
    return IncidentLight(factor / amount, rectRadiance(light, position) * amount, sqrt(amount));
  }
  vec3 toLight = light.position.xyz - position;
  float distance = max(length(toLight), 1e-4);
  vec3 direction = toLight / distance;
  vec3 color = light.kind == LIGHT_SPOT ? spotColor(light, dot(direction, light.direction.xyz)) : light.colorCenter.rgb;
  return IncidentLight(direction, color * (light.intensity * distanceFalloff(light.attenuation, distance)),
                       min(light.size / distance, 1.0));
}
