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

// The field at grid coordinates u, which lie within the grid's samples, and its gradient there (per cell): that of
// the trilinear blend of the eight samples round u, so that one read of them gives both.
float distanceAt(vec3 u, out vec3 gradient) {
  ivec3 c = min(ivec3(floor(u)), ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ) - 2);
  vec3 f = u - vec3(c);
  float s000 = sampleAt(c), s100 = sampleAt(c + ivec3(1, 0, 0));
  float s010 = sampleAt(c + ivec3(0, 1, 0)), s110 = sampleAt(c + ivec3(1, 1, 0));
  float s001 = sampleAt(c + ivec3(0, 0, 1)), s101 = sampleAt(c + ivec3(1, 0, 1));
  float s011 = sampleAt(c + ivec3(0, 1, 1)), s111 = sampleAt(c + ivec3(1, 1, 1));
  float d00 = mix(s000, s100, f.x), d10 = mix(s010, s110, f.x), d01 = mix(s001, s101, f.x), d11 = mix(s011, s111, f.x);
  float d0 = mix(d00, d10, f.y), d1 = mix(d01, d11, f.y);
  gradient = vec3(mix(mix(s100 - s000, s110 - s010, f.y), mix(s101 - s001, s111 - s011, f.y), f.z),
                  mix(d10 - d00, d11 - d01, f.z), d1 - d0);
  return mix(d0, d1, f.z);
}

// Out along `gradient` until the distance is `target`, for a vertex at distance d; none where the field is flat.
vec3 pushAlongGradient(vec3 gradient, float d, float target) {
  if (dot(gradient, gradient) < 1e-20)
    return vec3(0.0);
  return normalize(gradient) * (target - d);
}
