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

int pixelIndex() {
  return int(gl_FragCoord.y) * _ScreenWidth + int(gl_FragCoord.x);
}
#endif
