@shader "vaneth/Global/ShaderCustomScreenSpaceReflectionDataGenerator"
// What the trace needs of each surface: its view-space normal, folded onto an octahedron, in red and green; its gloss,
// the square of one minus roughness, in blue; the share that it reflects when seen head-on in alpha. Transparent
// black where there is no receiver.
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

VARYING vec3 v_ViewNormal;

@vertex
void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
  v_ViewNormal = mat3(u_View) * vertex.normal;
}

@fragment
uniform float _Roughness;
uniform float _Metallic;
layout(location = 0) out vec4 o_Color;

vec2 foldNormal(vec3 n) {
  n /= abs(n.x) + abs(n.y) + abs(n.z);
  vec2 folded = n.z >= 0.0 ? n.xy : (1.0 - abs(n.yx)) * vec2(n.x >= 0.0 ? 1.0 : -1.0, n.y >= 0.0 ? 1.0 : -1.0);
  return folded * 0.5 + 0.5;
}

void main() {
#ifdef PASS_Clip
  if (coverage() < _Cutoff) discard;
#endif
  vec3 normal = normalize(gl_FrontFacing ? v_ViewNormal : -v_ViewNormal);
  float gloss = 1.0 - clamp(_Roughness, 0.0, 1.0);
  o_Color = vec4(foldNormal(normal), gloss * gloss, mix(0.04, 1.0, clamp(_Metallic, 0.0, 1.0)));
}

@pass Opaque
@tag CustomRelpacementTagReceiveSSR Opaque

@pass Clip
@tag CustomRelpacementTagReceiveSSR Clip
@cull off
