// Rectangular area lights by linearly transformed cosines. The tables come from tools/ltc.

uniform sampler2D _CustomLTCMatData;
uniform sampler2D _CustomLTCAmpData;

// A rectangle seen from the shaded point: its centre and two half edges, with cross(right, up) pointing at the point.
struct Rect {
  vec3 centre;
  vec3 right;
  vec3 up;
};

// One edge's share of the vector form factor: its plane's normal times its arc, over 2 pi.
vec3 edgeFormFactor(vec3 from, vec3 to) {
  float cosine = dot(from, to);
  float c = abs(cosine);
  // arc / (2 pi sin(arc)) for arcs up to a right angle; longer arcs follow from the supplement.
  float acute = 0.25 + c * (-0.154274 + c * (0.092054 - c * 0.028625));
  float ratio = cosine >= 0.0 ? acute : 0.5 * inversesqrt(max(1.0 - c * c, 1e-7)) - acute;
  return cross(to, from) * ratio;
}

// Points where the light comes from; its dot product with a normal is the form factor of an unclipped rectangle.
vec3 vectorFormFactor(Rect rect) {
  vec3 a = normalize(rect.centre - rect.right - rect.up);
  vec3 b = normalize(rect.centre + rect.right - rect.up);
  vec3 c = normalize(rect.centre + rect.right + rect.up);
  vec3 d = normalize(rect.centre - rect.right + rect.up);
  return edgeFormFactor(a, b) + edgeFormFactor(b, c) + edgeFormFactor(c, d) + edgeFormFactor(d, a);
}

// The cosine term of a light of angular radius asin(size): exact once it is clear of the horizon, and a
// parabola through the band in which it sets.
float horizonCosine(float cosine, float size) {
  float setting = clamp(cosine + size, 0.0, 2.0 * size);
  return max(cosine, setting * setting / max(4.0 * size, 1e-5));
}

// The GGX reflection of a rectangle of radiance 1.
vec3 rectSpecular(Rect rect, vec3 normal, vec3 view, float roughness, vec3 f0) {
  float nDotV = clamp(dot(normal, view), 0.0, 1.0);
  vec2 uv = (vec2(max(roughness, 0.045), min(sqrt(1.0 - nDotV), 0.98)) * 63.0 + 0.5) / 64.0;
  vec4 m = textureLod(_CustomLTCMatData, uv, 0.0);
  vec2 amplitude = textureLod(_CustomLTCAmpData, uv, 0.0).xy;

  // Head-on, any tangent serves; the nudge only keeps it from vanishing.
  vec3 across = normalize(cross(normal, view + vec3(1e-4, 2e-4, 0.0)));
  vec3 along = cross(across, normal);
  mat3 toCosine = transpose(mat3(m.x * along + m.z * normal, across, m.y * along + m.w * normal));

  vec3 factor = vectorFormFactor(Rect(toCosine * rect.centre, toCosine * rect.right, toCosine * rect.up));
  float amount = max(length(factor), 1e-7);
  float covered = amount * horizonCosine(factor.z / amount, sqrt(amount));
  return covered * (f0 * (amplitude.x - amplitude.y) + amplitude.y);
}
