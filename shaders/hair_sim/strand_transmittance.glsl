// How much of the shadow light reaches a point through the hair in front of it, from the maps that the transmittance
// computer renders from the light: the depth of the first strand, and the optical depth of the strands in nine
// layers of _CustomEffectiveTransmittanceLayerInterval metres behind it (three maps of three channels), summed over
// the map in tables so that a box of texels is read in four fetches.
@default _CustomEffectiveTransmittanceDepthMapSize 1
@default _CustomEffectiveTransmittanceLayerInterval 0.1
#include "hair_sim/strand_math.glsl"

uniform sampler2D _CustomEffectiveTransmittanceDepthMap;
uniform mat4 _CustomEffectiveTransmittanceDepthMapVP;
uniform int _CustomEffectiveTransmittanceDepthMapSize;
uniform float _CustomEffectiveTransmittanceLayerInterval;

const int TRANSMITTANCE_LAYERS = 9;

// The light's window depth of a point, its place in the map, and the metres of light depth per unit of window depth.
struct LightDepth {
  vec2 uv;
  float depth;
  float metresPerDepth;
  bool inside;
};

LightDepth lightDepth(vec3 position) {
  vec4 clip = _CustomEffectiveTransmittanceDepthMapVP * vec4(position, 1.0);
  vec3 ndc = clip.xyz / max(abs(clip.w), 1e-6);
  LightDepth result;
  result.uv = ndc.xy * 0.5 + 0.5;
  result.depth = ndc.z * 0.5 + 0.5;
  mat4 m = _CustomEffectiveTransmittanceDepthMapVP;
  result.metresPerDepth = 2.0 / max(length(vec3(m[0][2], m[1][2], m[2][2])), 1e-6);
  result.inside = all(greaterThanEqual(result.uv, vec2(0.0))) && all(lessThanEqual(result.uv, vec2(1.0)));
  return result;
}

// The layer, from 0, in which a point lies behind the first strand.
float transmittanceLayer(LightDepth at, float front) {
  return max(at.depth - front, 0.0) * at.metresPerDepth / max(_CustomEffectiveTransmittanceLayerInterval, 1e-5);
}

#if defined(VERTEX) && defined(STRAND_READS_TRANSMITTANCE)
layout(std430, binding = 8) readonly buffer TransmittanceTable1 { Packed3 _CustomEffectiveTransmittanceOpticalDepthBuffer1[]; };
layout(std430, binding = 9) readonly buffer TransmittanceTable2 { Packed3 _CustomEffectiveTransmittanceOpticalDepthBuffer2[]; };
layout(std430, binding = 10) readonly buffer TransmittanceTable3 { Packed3 _CustomEffectiveTransmittanceOpticalDepthBuffer3[]; };

vec3 tableAt(int table, int x, int y, int size) {
  if (x < 0 || y < 0)
    return vec3(0.0);
  int i = min(y, size - 1) * size + min(x, size - 1);
  if (table == 0)
    return i < _CustomEffectiveTransmittanceOpticalDepthBuffer1.length() ? unpack3(_CustomEffectiveTransmittanceOpticalDepthBuffer1[i]) : vec3(0.0);
  if (table == 1)
    return i < _CustomEffectiveTransmittanceOpticalDepthBuffer2.length() ? unpack3(_CustomEffectiveTransmittanceOpticalDepthBuffer2[i]) : vec3(0.0);
  return i < _CustomEffectiveTransmittanceOpticalDepthBuffer3.length() ? unpack3(_CustomEffectiveTransmittanceOpticalDepthBuffer3[i]) : vec3(0.0);
}

// The mean of one map's three layers over the box of texels [lo, hi].
vec3 boxMean(int table, ivec2 lo, ivec2 hi, int size) {
  vec3 sum = tableAt(table, hi.x, hi.y, size) - tableAt(table, lo.x - 1, hi.y, size) -
             tableAt(table, hi.x, lo.y - 1, size) + tableAt(table, lo.x - 1, lo.y - 1, size);
  vec2 extent = vec2(hi - lo + 1);
  return max(sum, vec3(0.0)) / (extent.x * extent.y);
}

// The unit direction towards the light from which the maps were rendered; none while there are none.
vec3 transmittanceLightDirection() {
  if (_CustomEffectiveTransmittanceDepthMapSize <= 1)
    return vec3(0.0);
  mat4 m = _CustomEffectiveTransmittanceDepthMapVP;
  // The depth row is the light camera's backward axis scaled by a negative factor.
  vec3 row = vec3(m[0][2], m[1][2], m[2][2]);
  return dot(row, row) > 1e-12 ? -normalize(row) : vec3(0.0);
}

// 1 where nothing lies between the light and the point; the neutral values of a frame without a shadow light give 1.
float effectiveTransmittance(vec3 position, float density) {
  int size = _CustomEffectiveTransmittanceDepthMapSize;
  if (size <= 1)
    return 1.0;
  LightDepth at = lightDepth(position);
  if (!at.inside)
    return 1.0;
  float front = texture(_CustomEffectiveTransmittanceDepthMap, at.uv).r;
  float layer = transmittanceLayer(at, front);
  ivec2 texel = ivec2(at.uv * float(size));
  int reach = max(size / 256, 1);
  ivec2 lo = max(texel - reach, ivec2(0));
  ivec2 hi = min(texel + reach, ivec2(size - 1));
  float opticalDepth = 0.0;
  for (int table = 0; table < 3; ++table) {
    vec3 layers = boxMean(table, lo, hi, size);
    for (int c = 0; c < 3; ++c) {
      float share = clamp(layer - float(3 * table + c), 0.0, 1.0);
      opticalDepth += layers[c] * share;
    }
  }
  return exp(-opticalDepth * density);
}
#endif
