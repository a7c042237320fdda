// Shared by the strand-hair kernels (see docs/strand-hair.md): packed vectors, skinning records and rotations.
// Rotations are quaternions (x, y, z, w); matrices are column-major, as the CPU uploads them.

struct Packed3 { float x, y, z; };
// Four bone indices and their weights: the skinning record of a strand or of a mesh vertex.
struct SkinRecord { ivec4 bones; vec4 weights; };

vec3 unpack3(Packed3 v) {
  return vec3(v.x, v.y, v.z);
}

Packed3 pack3(vec3 v) {
  return Packed3(v.x, v.y, v.z);
}

vec3 normalizeOr(vec3 v, vec3 fallback) {
  float n = dot(v, v);
  return n > 1e-20 ? v * inversesqrt(n) : fallback;
}

// Any unit vector at right angles to the unit vector t.
vec3 perpendicularTo(vec3 t) {
  vec3 other = abs(t.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  return normalize(cross(t, other));
}

vec4 qmul(vec4 a, vec4 b) {
  return vec4(a.w * b.xyz + b.w * a.xyz + cross(a.xyz, b.xyz), a.w * b.w - dot(a.xyz, b.xyz));
}

vec4 qconj(vec4 q) {
  return vec4(-q.xyz, q.w);
}

vec3 qrot(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}

vec4 qnormalize(vec4 q) {
  float n = dot(q, q);
  return n > 1e-20 ? q * inversesqrt(n) : vec4(0.0, 0.0, 0.0, 1.0);
}

// The shortest rotation that takes the direction a onto the direction b; none when either is zero.
vec4 qFromTo(vec3 a, vec3 b) {
  float la = dot(a, a);
  float lb = dot(b, b);
  if (la < 1e-20 || lb < 1e-20)
    return vec4(0.0, 0.0, 0.0, 1.0);
  a *= inversesqrt(la);
  b *= inversesqrt(lb);
  float d = dot(a, b);
  if (d < -0.999999)
    return vec4(perpendicularTo(a), 0.0);
  return qnormalize(vec4(cross(a, b), 1.0 + d));
}

// The rotation of a matrix whose columns may be scaled or slightly skewed.
vec4 qFromMatrix(mat3 m) {
  vec3 x = normalizeOr(m[0], vec3(1.0, 0.0, 0.0));
  vec3 y = m[1] - x * dot(x, m[1]);
  y = normalizeOr(y, perpendicularTo(x));
  vec3 z = cross(x, y);
  float trace = x.x + y.y + z.z;
  vec4 q;
  if (trace > 0.0) {
    float s = 2.0 * sqrt(trace + 1.0);
    q = vec4((y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25 * s);
  } else if (x.x > y.y && x.x > z.z) {
    float s = 2.0 * sqrt(1.0 + x.x - y.y - z.z);
    q = vec4(0.25 * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
  } else if (y.y > z.z) {
    float s = 2.0 * sqrt(1.0 + y.y - x.x - z.z);
    q = vec4((y.x + x.y) / s, 0.25 * s, (z.y + y.z) / s, (z.x - x.z) / s);
  } else {
    float s = 2.0 * sqrt(1.0 + z.z - x.x - y.y);
    q = vec4((z.x + x.z) / s, (z.y + y.z) / s, 0.25 * s, (x.y - y.x) / s);
  }
  return qnormalize(q);
}

mat3 matrixOf(vec4 q) {
  return mat3(qrot(q, vec3(1.0, 0.0, 0.0)), qrot(q, vec3(0.0, 1.0, 0.0)), qrot(q, vec3(0.0, 0.0, 1.0)));
}

// A matrix read from a buffer that was never filled, or from none, is all zeros: such a matrix stands for none, and
// `fallback` is taken instead.
mat4 matrixOr(mat4 m, mat4 fallback) {
  return m[3][3] != 0.0 ? m : fallback;
}

// The weights of a record scaled to a sum of 1; a record without weight (an unfilled one) follows its first bone.
vec4 skinWeights(SkinRecord record) {
  vec4 weights = max(record.weights, 0.0);
  float total = dot(weights, vec4(1.0));
  return total > 0.0 ? weights / total : vec4(1.0, 0.0, 0.0, 0.0);
}

// The plane through a strand's root across its growth: the normal and the negated distance from the origin.
vec4 growthPlane(vec3 root, vec3 growth) {
  vec3 n = normalizeOr(growth, vec3(0.0, 1.0, 0.0));
  return vec4(n, -dot(n, root));
}

// How far a follower strand stands from its guide at a point of the strand (t from 0 at the root to 1 at the tip).
float tipSeparation(float t, float factor, float base) {
  return 1.0 + factor * pow(t, max(base, 1e-3));
}
