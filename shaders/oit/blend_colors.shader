@shader "ZIZ/Base/OIT/BlendColors"
// The first fragment to reach a pixel takes its list and blends it over the scene; the others find it empty.
@tag CustomRelpacementTaOITBlendColors Transparent
@cull off
@depthWrite off
#include "lighting/mesh_vertex.glsl"
#include "oit/lists.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
}

@fragment
layout(early_fragment_tests) in;
uniform sampler2D _CustomOITSceneTex;
layout(location = 0) out vec4 o_Color;

// Layers behind the nearest ones are too faint to be worth sorting.
const int SORTED_LAYERS = 16;

void main() {
  uint head = swapHead(0u);
  if (head == 0u) discard;

  // Picks the layers front to back by (depth, link). Lists are short, and this needs no indexed array.
  vec4 sum = vec4(0.0);
  float doneDepth = -1.0;
  uint doneLink = 0u;
  for (int layer = 0; layer < SORTED_LAYERS && sum.a < 0.998; ++layer) {
    float nearestDepth = 2.0;
    uint nearest = 0u;
    int remaining = 0;
    for (uint link = head; link != 0u; link = _CustomOITPixelNodePool[link - 1u].next) {
      float depth = _CustomOITPixelNodePool[link - 1u].depth;
      if (depth > doneDepth || (depth == doneDepth && link < doneLink)) {
        ++remaining;
        if (depth < nearestDepth || (depth == nearestDepth && link > nearest)) {
          nearestDepth = depth;
          nearest = link;
        }
      }
    }
    vec4 color = unpackUnorm4x8(_CustomOITPixelNodePool[nearest - 1u].color);
    sum += (1.0 - sum.a) * color.a * vec4(color.rgb, 1.0);
    if (remaining <= 1) break;
    doneDepth = nearestDepth;
    doneLink = nearest;
  }
  o_Color = sum + (1.0 - sum.a) * texelFetch(_CustomOITSceneTex, ivec2(gl_FragCoord.xy), 0);
}
