// What the light reaches, seen from it: the base colour, the world normal as n / 2 + 0.5, and the world position with
// 1 in alpha (0 where nothing was drawn).
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
#include "lighting/dissolve_cut.glsl"

VARYING vec3 v_WorldPosition;
VARYING vec3 v_WorldNormal;

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
  v_WorldPosition = vertex.position;
  v_WorldNormal = vertex.normal;
  passDissolve(vertex.position, vertex.normal);
}
#else
layout(location = 0) out vec4 o_Color;
layout(location = 1) out vec4 o_Normal;
layout(location = 2) out vec4 o_Position;

void main() {
  vec4 color = texture(_MainTex, v_Uv) * _Color;
#ifdef CUT_OUT
  if (color.a < _Cutoff) discard;
#endif
  cutDissolved();
  vec3 normal = normalize(gl_FrontFacing ? v_WorldNormal : -v_WorldNormal);
  o_Color = vec4(color.rgb, 1.0);
  o_Normal = vec4(normal * 0.5 + 0.5, 1.0);
  o_Position = vec4(v_WorldPosition, 1.0);
}
#endif
