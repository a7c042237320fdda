@shader "Corvanta/PostProcess/SmoothEdges"
// Finds the steps of an aliased edge in the finished picture, and gives each pixel on it the share of its neighbour
// that a straight line through the steps would cover. It draws over its source, whose stencil
// keeps the costly pass to the few pixels near an edge.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _MainScene;

float brightness(vec3 color) {
  return dot(color, vec3(0.3, 0.5, 0.2));
}

float brightnessAt(vec2 position) {
  return brightness(textureLod(_MainScene, position * u_TargetSize.zw, 0.0).rgb);
}

@pass Find
@colorMask none
@stencil always 128 replace
@fragment
const float LEAST_CONTRAST = 0.03;

void main() {
  // Between them, the two looks of four neighbouring pixels see every border that those have.
  vec2 change = fwidth(vec2(brightnessAt(gl_FragCoord.xy - 0.5), brightnessAt(gl_FragCoord.xy + 0.5)));
  if (max(change.x, change.y) < LEAST_CONTRAST) discard;
}

@pass Smooth
@stencil equal 128
@fragment
// How far an edge is followed each way, in pairs of pixels.
const int REACH = 6;

float brightnessOf(ivec2 pixel) {
  return brightness(texelFetch(_MainScene, clamp(pixel, ivec2(0), ivec2(u_TargetSize.xy) - 1), 0).rgb);
}

// Walks along the border between two rows until its brightness leaves `level` by `tolerance`. Gives the distance in
// pixels, and how the brightness changed there.
vec2 edgeEnd(vec2 start, vec2 along, float level, float tolerance) {
  float walked = -0.5;
  float change = 0.0;
  for (int i = 0; i < REACH && abs(change) < tolerance; ++i) {
    walked += 2.0;
    change = brightnessAt(start + along * walked) - level;
  }
  // One look covers two pixels, and the change is twice as large when the step came before the first of them.
  return abs(change) < tolerance ? vec2(walked + 1.0, 0.0) : vec2(walked + 1.0 - min(abs(change) / (4.0 * tolerance), 0.5) * 4.0, change);
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float here = brightnessOf(pixel);
  // West, east, south, north
  vec4 around = vec4(brightnessOf(pixel - ivec2(1, 0)), brightnessOf(pixel + ivec2(1, 0)),
                     brightnessOf(pixel - ivec2(0, 1)), brightnessOf(pixel + ivec2(0, 1))) - here;
  vec4 corners = vec4(brightnessOf(pixel - ivec2(1, 1)), brightnessOf(pixel + ivec2(1, -1)),
                      brightnessOf(pixel + ivec2(-1, 1)), brightnessOf(pixel + ivec2(1, 1))) - here;
  float bendX = 2.0 * abs(around.x + around.y) + abs(corners.x + corners.y - 2.0 * around.z) + abs(corners.z + corners.w - 2.0 * around.w);
  float bendY = 2.0 * abs(around.z + around.w) + abs(corners.x + corners.z - 2.0 * around.x) + abs(corners.y + corners.w - 2.0 * around.y);
  vec2 along = bendX > bendY ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec2 sides = bendX > bendY ? around.xy : around.zw;
  bool lowSide = abs(sides.x) > abs(sides.y);
  float jump = lowSide ? sides.x : sides.y;
  vec2 across = lowSide ? -along.yx : along.yx;

  vec2 border = gl_FragCoord.xy + 0.5 * across;
  float level = here + 0.5 * jump;
  float tolerance = 0.2 * abs(jump) + 1e-4;
  vec2 back = edgeEnd(border, -along, level, tolerance);
  vec2 ahead = edgeEnd(border, along, level, tolerance);
  vec2 nearer = back.x < ahead.x ? back : ahead;
  // Only the side into which the neighbour's colour steps is covered by it.
  float covered = nearer.y * jump > 0.0 ? 0.5 - nearer.x / (back.x + ahead.x) : 0.0;
  // A pixel unlike all its neighbours is a corner, or a piece of a line too thin to follow.
  float alone = smoothstep(0.2, 1.0, abs(dot(around, vec4(2.0)) + dot(corners, vec4(1.0))) / (12.0 * abs(jump) + 0.2));
  o_Color = textureLod(_MainScene, (gl_FragCoord.xy + across * max(covered, 0.5 * alone)) * u_TargetSize.zw, 0.0);
}
