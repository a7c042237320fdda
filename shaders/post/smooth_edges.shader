@shader "Corvanta/PostProcess/SmoothEdges"
// Finds the steps of an aliased edge in the finished picture, and gives each pixel on it the share of its neighbour
// that a straight line through the steps would cover. It draws over its source, whose stencil keeps the costly pass to
// the few pixels near an edge. Colours are compared, not brightness: skin is often as bright as the wall behind it.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainScene;

vec4 sceneAt(vec2 offset) {
  return textureLod(_MainScene, (gl_FragCoord.xy + offset) * u_TargetSize.zw, 0.0);
}

@pass Find
@colorMask none
@stencil always 128 replace
@fragment
const float LEAST_CONTRAST = 0.05;

void main() {
  // Between them, the two looks of four neighbouring pixels see every border that those have.
  vec3 change = max(fwidth(sceneAt(vec2(-0.5)).rgb), fwidth(sceneAt(vec2(0.5)).rgb));
  if (dot(change, change) < LEAST_CONTRAST * LEAST_CONTRAST) discard;
}

@pass Smooth
@stencil equal 128
@fragment
// How far an edge is followed each way, in pairs of pixels.
const int REACH = 6;

vec3 pixelAt(int x, int y) {
  return texelFetch(_MainScene, clamp(ivec2(gl_FragCoord.xy) + ivec2(x, y), ivec2(0), ivec2(u_TargetSize.xy) - 1), 0).rgb;
}

float bend(vec3 before, vec3 middle, vec3 after) {
  return length(before + after - 2.0 * middle);
}

// Walks along the border between this pixel, of colour `here`, and the next row, which differs by `jump`. Gives the
// distance in pixels to the next step, and which row's colour takes over there: 1 for the other, -1 for this one.
vec2 nextStep(vec2 along, vec2 across, vec3 here, vec3 jump) {
  vec3 measure = 2.0 * jump / (dot(jump, jump) + 1e-6);
  float walked = -0.5;
  float change = 0.0;
  for (int i = 0; i < REACH && abs(change) < 0.35; ++i) {
    walked += 2.0;
    change = dot(sceneAt(0.5 * across + walked * along).rgb - here, measure) - 1.0;
  }
  // One look covers two pixels; the change is whole when the step came before both of them.
  return vec2(walked + 1.0 - 2.0 * min(abs(change), 1.0), abs(change) < 0.35 ? 0.0 : sign(change));
}

void main() {
  vec3 here = pixelAt(0, 0);
  vec3 w = pixelAt(-1, 0), e = pixelAt(1, 0), s = pixelAt(0, -1), n = pixelAt(0, 1);
  vec3 sw = pixelAt(-1, -1), se = pixelAt(1, -1), nw = pixelAt(-1, 1), ne = pixelAt(1, 1);
  bool upright = 2.0 * bend(w, here, e) + bend(sw, s, se) + bend(nw, n, ne) >
                 2.0 * bend(s, here, n) + bend(sw, w, nw) + bend(se, e, ne);
  vec3 low = (upright ? w : s) - here;
  vec3 high = (upright ? e : n) - here;
  bool lowSide = dot(low, low) > dot(high, high);
  vec3 jump = lowSide ? low : high;
  vec2 along = upright ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec2 across = lowSide ? -along.yx : along.yx;

  vec2 back = nextStep(-along, across, here, jump);
  vec2 ahead = nextStep(along, across, here, jump);
  vec2 nearer = back.x < ahead.x ? back : ahead;
  float covered = nearer.y > 0.0 ? 0.5 - nearer.x / (back.x + ahead.x) : 0.0;
  // A pixel unlike most of its neighbours is a corner, or a piece of a line too thin to follow.
  vec3 surroundings = (2.0 * (w + e + s + n) + sw + se + nw + ne) / 12.0;
  float alone = smoothstep(0.2, 0.8, distance(surroundings, here) / (length(jump) + 0.02));
  o_Color = sceneAt(across * max(covered, 0.45 * alone));
}
