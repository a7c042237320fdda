// Writes the depth seen from the light.
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
#include "lighting/dissolve_cut.glsl"

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
  passDissolve(vertex.position, vertex.normal);
}
#else
layout(location = 0) out vec4 o_Depth;

void main() {
#ifdef CUT_OUT
  if (coverage() < _Cutoff) discard;
#endif
  cutDissolved();
  o_Depth = vec4(gl_FragCoord.z);
}
#endif
