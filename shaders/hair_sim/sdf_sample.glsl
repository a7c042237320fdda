// Reading a finished field, for a kernel that declares it as `float g_SignedDistanceField[]`.
#include "hair_sim/sdf_field.glsl"

// Whether the grid makes a field and the buffer holds all of it.
bool fieldReady() {
  return g_CellSize > 0.0 && g_NumCellsX >= 2 && g_NumCellsY >= 2 && g_NumCellsZ >= 2 &&
         sampleCount() <= g_SignedDistanceField.length();
}

float sampleAt(ivec3 c) {
  return g_SignedDistanceField[sampleIndex(c)];
}

// The highest grid coordinates that a point may have.
vec3 gridTop() {
  return vec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ) - 1.0;
}

// The field at grid coordinates u, which lie within the grid's samples.
float distanceAt(vec3 u) {
  ivec3 c = min(ivec3(floor(u)), ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ) - 2);
  vec3 f = u - vec3(c);
  float d00 = mix(sampleAt(c), sampleAt(c + ivec3(1, 0, 0)), f.x);
  float d10 = mix(sampleAt(c + ivec3(0, 1, 0)), sampleAt(c + ivec3(1, 1, 0)), f.x);
  float d01 = mix(sampleAt(c + ivec3(0, 0, 1)), sampleAt(c + ivec3(1, 0, 1)), f.x);
  float d11 = mix(sampleAt(c + ivec3(0, 1, 1)), sampleAt(c + ivec3(1, 1, 1)), f.x);
  return mix(mix(d00, d10, f.y), mix(d01, d11, f.y), f.z);
}

// Out along the field's gradient until the distance is `target`, for a vertex at distance d; none where the field
// is flat.
vec3 pushAlongGradient(vec3 u, float d, float target) {
  vec3 top = gridTop();
  float e = 0.5;
  vec3 gradient = vec3(distanceAt(clamp(u + vec3(e, 0.0, 0.0), vec3(0.0), top)) - distanceAt(clamp(u - vec3(e, 0.0, 0.0), vec3(0.0), top)),
                       distanceAt(clamp(u + vec3(0.0, e, 0.0), vec3(0.0), top)) - distanceAt(clamp(u - vec3(0.0, e, 0.0), vec3(0.0), top)),
                       distanceAt(clamp(u + vec3(0.0, 0.0, e), vec3(0.0), top)) - distanceAt(clamp(u - vec3(0.0, 0.0, e), vec3(0.0), top)));
  if (dot(gradient, gradient) < 1e-20)
    return vec3(0.0);
  return normalize(gradient) * (target - d);
}
