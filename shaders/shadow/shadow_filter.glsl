// Looks a surface up in one shadow map. Every texel under a tent filter is compared with the surface's own
// tangent plane, so the penumbra is smooth without noise and a lit surface does not shadow itself.

// In texels
const float MIN_FILTER_RADIUS = 2.0;
const float MAX_FILTER_RADIUS = 6.0;

// Every member is linear or constant over a flat surface, so large triangles interpolate it without error.
struct ShadowLookup {
  vec4 clip;      // The surface in the light's clip space
  vec3 plane;     // The normal of its tangent plane there
  vec2 perMetre;  // Texels across the light and depth along it, where clip.w is 1
};

#ifdef VERTEX

// `biases` are metres along the normal and towards the light, on top of what the size of a texel needs.
ShadowLookup shadowLookup(mat4 toClip, float mapSize, vec3 position, vec3 normal, vec3 toLight, vec2 biases) {
  mat4 rows = transpose(toClip);
  vec4 clip = toClip * vec4(position, 1.0);
  vec3 axis = normalize(rows[2].xyz);
  vec2 perMetre = 0.5 * vec2(mapSize * length(rows[0].xyz), abs(dot(rows[2].xyz, axis) * clip.w - dot(rows[3].xyz, axis) * clip.z));

  float texel = clip.w / perMetre.x;
  vec3 lifted = position + normal * (biases.x + texel) + toLight * (biases.y + 0.5 * texel);

  vec3 tangent = normalize(cross(normal, abs(normal.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
  vec4 u = toClip * vec4(tangent, 0.0);
  vec4 v = toClip * vec4(cross(normal, tangent), 0.0);
  vec3 plane = clip.w * cross(u.xyz, v.xyz) + u.w * cross(v.xyz, clip.xyz) + v.w * cross(clip.xyz, u.xyz);
  return ShadowLookup(toClip * vec4(lifted, 1.0), plane, perMetre);
}

#else

// 1 well inside the map, falling to 0 at its border.
float insideShadowMap(vec4 clip) {
  vec2 margin = 1.0 - abs(clip.xy / clip.w);
  return clip.w > 0.0 ? clamp(20.0 * min(margin.x, margin.y), 0.0, 1.0) : 0.0;
}

// The hidden share of the light. `penumbra` is its radius in metres. An occluder hides the light fully once it is
// `absorption` metres ahead of the surface. Where the penumbra is wider than the filter, `jitter` spreads the rest.
float filteredOcclusion(sampler2D map, float mapSize, ShadowLookup lookup, float penumbra, float absorption, vec2 jitter, bool wanted) {
  float nearness = 1.0 / max(lookup.clip.w, 1e-3);
  vec3 device = lookup.clip.xyz * nearness * 0.5 + 0.5;
  vec2 perMetre = lookup.perMetre * vec2(nearness, nearness * nearness);
  float wantedRadius = max(penumbra * perMetre.x, MIN_FILTER_RADIUS);
  // Rather a slightly narrower filter than a further ring of texels that count for next to nothing.
  float radius = min(wantedRadius, min(floor(wantedRadius + 0.6), MAX_FILTER_RADIUS));
  vec2 onSurface = device.xy * mapSize - 0.5;
  vec2 centre = onSurface + jitter * (wantedRadius - radius);

  float texelDepth = perMetre.y / perMetre.x;
  vec2 slope = -lookup.plane.xy / (mapSize * (abs(lookup.plane.z) < 1e-6 ? 1e-6 : lookup.plane.z));
  slope *= min(1.0, 8.0 * texelDepth / max(length(slope), 1e-12));
  float sharpness = 1.0 / max(absorption * perMetre.y, texelDepth);

  // Each gather covers two by two texels; `corner` is the lower left one of the first.
  int span = wanted ? int(ceil(radius)) : 0;
  vec2 corner = floor(centre - radius) + 1.0;
  vec2 block = vec2(0.0);
  vec2 sum = vec2(0.0, 1e-6);
  for (int i = 0; i < span * span; ++i) {
    vec2 texel = corner + block;
    vec4 stored = textureGather(map, (texel + 1.0) / mapSize, 0);
    vec4 x = texel.x + vec4(0.0, 1.0, 1.0, 0.0);
    vec4 y = texel.y + vec4(1.0, 1.0, 0.0, 0.0);
    vec4 weight = max(radius - abs(x - centre.x), 0.0) * max(radius - abs(y - centre.y), 0.0);
    // A plane that falls away from the light is not followed: the surface may well curve back from it.
    vec4 rise = min(slope.x * (x - onSurface.x) + slope.y * (y - onSurface.y), 0.0);
    // Beyond the far plane, only what the map recorded can cast.
    vec4 hidden = clamp((min(device.z + rise, 1.0) - stored) * sharpness, 0.0, 1.0);
    sum += vec2(dot(weight, hidden), dot(weight, vec4(1.0)));
    block = block.x + 2.0 < 2.0 * float(span) ? block + vec2(2.0, 0.0) : vec2(0.0, block.y + 2.0);
  }
  return sum.x / sum.y;
}

#endif
