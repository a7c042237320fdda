// For see-through materials, which blend by source alpha and write no depth. In the transparency manager's
// list pass their fragments go into the lists; under any other camera they are blended as they come.
#include "oit/lists.glsl"

@keywords _KEYWORD_CUSTOM_OIT_LIST

#ifdef FRAGMENT
#ifdef _KEYWORD_CUSTOM_OIT_LIST
// Otherwise hidden fragments would be listed before the depth test drops them.
layout(early_fragment_tests) in;
layout(std430, binding = 3) buffer Counter { uint _CustomOITPixelPoolLastAddr[]; };
uniform uint _PixelNodePoolSize;

vec4 submitTransparent(vec4 color) {
  if (color.a < 1.0 / 255.0) return vec4(0.0);
  uint node = atomicAdd(_CustomOITPixelPoolLastAddr[0], 1u);
  if (node < _PixelNodePoolSize) {
    uint next = swapHead(node + 1u);
    _CustomOITPixelNodePool[node] = PixelNode(packUnorm4x8(color), gl_FragCoord.z, next);
  }
  return vec4(0.0);
}
#else
vec4 submitTransparent(vec4 color) {
  return color;
}
#endif
#endif
