// A material that dissolves: where its noise lies below "_DissolveValue" the surface is gone, and a thin band above that
// glows. The noise is read from the world position in the three planes that the normal faces most, so that every
// surface dissolves alike, whatever its texture layout.
@keywords ENABLE_NOSIE_DISSOLVE
@default _DissolveNoiseTex white
@default _DissolveValue 0

#if defined(FRAGMENT) && defined(ENABLE_NOSIE_DISSOLVE)
uniform sampler2D _DissolveNoiseTex;
uniform float _DissolveValue;

// The noise's tile is this many metres wide.
const float kDissolveTile = 1.2;
// How far above the value, in noise, the edge glows.
const float kDissolveEdge = 0.05;
const vec3 kDissolveGlow = vec3(4.0, 1.6, 0.35);

float dissolveNoise(vec3 position, vec3 normal) {
  vec3 weights = pow(abs(normal), vec3(4.0));
  weights /= weights.x + weights.y + weights.z;
  vec3 at = position / kDissolveTile;
  return texture(_DissolveNoiseTex, at.zy).r * weights.x + texture(_DissolveNoiseTex, at.xz).r * weights.y +
         texture(_DissolveNoiseTex, at.xy).r * weights.z;
}

// Discards what is gone; the glow to add to the rest. A value of 0 keeps everything and shows no edge.
vec3 dissolveGlow(vec3 position, vec3 normal) {
  float above = dissolveNoise(position, normal) - _DissolveValue;
  if (above < 0.0) discard;
  return _DissolveValue > 0.0 ? kDissolveGlow * (1.0 - smoothstep(0.0, kDissolveEdge, above)) : vec3(0.0);
}
#endif
