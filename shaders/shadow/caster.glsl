// Writes the depth seen from the light.
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

#ifdef VERTEX
void main() {
  gl_Position = clipPosition(meshVertex());
  passUv();
}
#else
layout(location = 0) out vec4 o_Depth;

void main() {
#ifdef CUT_OUT
  if (coverage() < _Cutoff) discard;
#endif
  o_Depth = vec4(gl_FragCoord.z);
}
#endif
