// The per-pixel lists of see-through fragments. A link is a node's index plus one, so that 0 ends a list.
#ifdef FRAGMENT
struct PixelNode {
  uint color;  // RGBA, eight bits each, not premultiplied
  float depth;
  uint next;
};

layout(std430, binding = 1) buffer Heads { uint _CustomOITLeadPixelNodeTable[]; };
layout(std430, binding = 2) buffer Pool { PixelNode _CustomOITPixelNodePool[]; };
uniform int _ScreenWidth;
uniform uint _CustomOITFrameStamp;

// Makes `link` the head of this pixel's list and returns the head that it had. A head carries the frame's stamp in its
// top six bits; one of an earlier frame counts as empty.
uint swapHead(uint link) {
  uint stamp = _CustomOITFrameStamp << 26;
  int pixel = int(gl_FragCoord.y) * _ScreenWidth + int(gl_FragCoord.x);
  uint previous = atomicExchange(_CustomOITLeadPixelNodeTable[pixel], stamp | link) ^ stamp;
  return previous < (1u << 26) ? previous : 0u;
}
#endif
