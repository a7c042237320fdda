// Looks a surface up in one shadow map. Every texel under a tent filter is compared with the surface's own
// tangent plane, so the penumbra is smooth without noise and a lit surface does not shadow itself.

const float MAX_FILTER_RADIUS = 6.0;

struct ShadowLookup {
  vec4 clip;      // The surface in the light's clip space
  vec3 plane;     // The normal of its tangent plane in (texel, texel, depth) space
  vec2 perMetre;  // Texels across the light and depth along it
};

#ifdef VERTEX

// How normalised device coordinates change along a direction in the world.
vec3 deviceStep(mat4 toClip, vec4 clip, vec3 direction) {
  vec4 change = toClip * vec4(direction, 0.0);
  return (change.xyz - clip.xyz / clip.w * change.w) / clip.w;
}

// `normal` faces the light. `biases` are metres along the normal and towards the light, on top of what the texel size needs.
ShadowLookup shadowLookup(mat4 toClip, float mapSize, vec3 position, vec3 normal, vec3 toLight, vec2 biases) {
  vec4 clip = toClip * vec4(position, 1.0);
  clip.w = max(clip.w, 1e-3);
  float texelsPerMetre = 0.5 * mapSize * length(vec3(toClip[0].x, toClip[1].x, toClip[2].x)) / clip.w;
  vec3 lifted = position + normal * (biases.x + 1.0 / texelsPerMetre) + toLight * (biases.y + 0.5 / texelsPerMetre);

  vec3 tangent = normalize(cross(normal, abs(normal.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
  vec3 toMap = 0.5 * vec3(mapSize, mapSize, 1.0);
  vec3 plane = cross(toMap * deviceStep(toClip, clip, tangent), toMap * deviceStep(toClip, clip, cross(normal, tangent)));
  return ShadowLookup(toClip * vec4(lifted, 1.0), plane / (texelsPerMetre * texelsPerMetre),
                      vec2(texelsPerMetre, 0.5 * abs(deviceStep(toClip, clip, toLight).z)));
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
  vec3 device = lookup.clip.xyz / lookup.clip.w * 0.5 + 0.5;
  float wantedRadius = max(penumbra * lookup.perMetre.x, 1.5);
  float radius = min(wantedRadius, MAX_FILTER_RADIUS);
  vec2 onSurface = device.xy * mapSize - 0.5;
  vec2 centre = onSurface + jitter * (wantedRadius - radius);

  float texelDepth = lookup.perMetre.y / lookup.perMetre.x;
  vec2 slope = -lookup.plane.xy / (lookup.plane.z < 0.0 ? min(lookup.plane.z, -1e-4) : max(lookup.plane.z, 1e-4));
  slope *= min(1.0, 8.0 * texelDepth / max(length(slope), 1e-12));
  float sharpness = 1.0 / max(absorption * lookup.perMetre.y, texelDepth);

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
