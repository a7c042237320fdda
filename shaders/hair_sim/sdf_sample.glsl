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

// The trilinear blend of the eight samples round a point at f within their cell, and its gradient (per cell).
float blendSamples(float s000, float s100, float s010, float s110, float s001, float s101, float s011, float s111, vec3 f,
                   out vec3 gradient) {
  float d00 = mix(s000, s100, f.x), d10 = mix(s010, s110, f.x), d01 = mix(s001, s101, f.x), d11 = mix(s011, s111, f.x);
  float d0 = mix(d00, d10, f.y), d1 = mix(d01, d11, f.y);
  gradient = vec3(mix(mix(s100 - s000, s110 - s010, f.y), mix(s101 - s001, s111 - s011, f.y), f.z),
                  mix(d10 - d00, d11 - d01, f.z), d1 - d0);
  return mix(d0, d1, f.z);
}

// The cell of the samples round grid coordinates u, which lie within the grid's samples.
ivec3 cellAround(vec3 u) {
  return min(ivec3(floor(u)), ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ) - 2);
}

// The field at grid coordinates u, which lie within the grid's samples, and its gradient there (per cell): that of
// the trilinear blend of the eight samples round u, so that one read of them gives both.
float distanceAt(vec3 u, out vec3 gradient) {
  ivec3 c = cellAround(u);
  return blendSamples(sampleAt(c), sampleAt(c + ivec3(1, 0, 0)), sampleAt(c + ivec3(0, 1, 0)),
                      sampleAt(c + ivec3(1, 1, 0)), sampleAt(c + ivec3(0, 0, 1)), sampleAt(c + ivec3(1, 0, 1)),
                      sampleAt(c + ivec3(0, 1, 1)), sampleAt(c + ivec3(1, 1, 1)), u - vec3(c), gradient);
}

// The same at the inner or outer edge of the band, where some of the eight samples are not written and would swamp
// the blend: those stand in at the band's depth on the side of the written ones (inside when any written one is),
// so that the blend still leads out of the body.
float distanceAtBandEdge(vec3 u, out vec3 gradient) {
  ivec3 c = cellAround(u);
  float s[8];
  bool inside = false;
  for (int corner = 0; corner < 8; ++corner) {
    s[corner] = sampleAt(c + ivec3(corner & 1, (corner >> 1) & 1, corner >> 2));
    inside = inside || s[corner] < 0.0;
  }
  float band = float(BAND_CELLS) * g_CellSize;
  for (int corner = 0; corner < 8; ++corner)
    s[corner] = s[corner] >= 0.5 * FAR_DISTANCE ? (inside ? -band : band) : s[corner];
  return blendSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], u - vec3(c), gradient);
}

// Out along `gradient` until the distance is `target`, for a vertex at distance d; none where the field is flat.
vec3 pushAlongGradient(vec3 gradient, float d, float target) {
  if (dot(gradient, gradient) < 1e-20)
    return vec3(0.0);
  return normalize(gradient) * (target - d);
}

// Whether none of the eight samples round u is written.
bool beyondBand(vec3 u) {
  ivec3 c = cellAround(u);
  for (int corner = 0; corner < 8; ++corner)
    if (sampleAt(c + ivec3(corner & 1, (corner >> 1) & 1, corner >> 2)) < 0.5 * FAR_DISTANCE)
      return false;
  return true;
}

// Beyond the band the field reads as far outside, also deep inside a thick mesh. There the first written samples on
// both sides along the vertex's row of samples tell: when both lie inside, so does the vertex, and it leaves towards
// the nearer, past it by as deep as that sample lies and by the margin.
bool pushFromDeepInside(vec3 u, out vec3 push) {
  ivec3 c = clamp(ivec3(floor(u + 0.5)), ivec3(0), ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ) - 1);
  float best = FAR_DISTANCE;
  push = vec3(0.0);
  for (int side = -1; side <= 1; side += 2) {
    float d = FAR_DISTANCE;
    int x = c.x;
    while (x >= 0 && x < g_NumCellsX && (d = sampleAt(ivec3(x, c.y, c.z))) >= 0.5 * FAR_DISTANCE)
      x += side;
    if (d >= 0.0)
      return false;
    float leave = abs(float(x) - u.x) * g_CellSize - d;
    if (leave < best) {
      best = leave;
      push = vec3(float(side) * (leave + g_CollisionMargin), 0.0, 0.0);
    }
  }
  return true;
}

// How far a point at p has to move to leave the field by the margin: none outside the grid or the mesh's box, or
// farther out than the margin; along the gradient within the band; along its row of samples from deeper inside. At
// the band's inner edge, where only some of the samples round it are written, it moves only `atBandEdge`.
vec3 pushOutOfField(vec3 p, bool atBandEdge) {
  vec3 u = (p - g_Origin.xyz) / g_CellSize;
  if (any(lessThan(u, vec3(0.0))) || any(greaterThan(u, gridTop())) || !withinMeshBox(p))
    return vec3(0.0);
  vec3 gradient;
  float d = distanceAt(u, gradient);
  vec3 push = vec3(0.0);
  if (d >= float(BAND_CELLS) * g_CellSize) {
    // Where no sample round the point is written, its row tells; next to the band, the written ones.
    if (beyondBand(u))
      return pushFromDeepInside(u, push) ? push : vec3(0.0);
    if (!atBandEdge)
      return vec3(0.0);
    d = distanceAtBandEdge(u, gradient);
  }
  return d < g_CollisionMargin ? pushAlongGradient(gradient, d, g_CollisionMargin) : vec3(0.0);
}
