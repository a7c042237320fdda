@shader "vaneth/Global/GPassGenerator"
// Targets in order: window depth, view-space normal, then on request the view-space position and the material's "_AOLayer".
@keywords _KEYWORD_CUSTOM_GPASS_POSITION
@keywords _KEYWORD_CUSTOM_GPASS_AOLAYER
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
#include "lighting/dissolve_cut.glsl"

VARYING vec3 v_ViewPosition;
VARYING vec3 v_ViewNormal;

@vertex
void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
  passDissolve(vertex.position, vertex.normal);
  v_ViewPosition = (u_View * vec4(vertex.position, 1.0)).xyz;
  v_ViewNormal = mat3(u_View) * vertex.normal;
}

@fragment
uniform float _AOLayer;
layout(location = 0) out vec4 o_Depth;
layout(location = 1) out vec4 o_Normal;
#ifdef _KEYWORD_CUSTOM_GPASS_POSITION
layout(location = 2) out vec4 o_Position;
#define LAYER_LOCATION 3
#else
#define LAYER_LOCATION 2
#endif
#ifdef _KEYWORD_CUSTOM_GPASS_AOLAYER
layout(location = LAYER_LOCATION) out vec4 o_Layer;
#endif

void main() {
#ifdef PASS_Clip
  if (coverage() < _Cutoff) discard;
#endif
  cutDissolved();
  o_Depth = vec4(gl_FragCoord.z);
  o_Normal = vec4(normalize(gl_FrontFacing ? v_ViewNormal : -v_ViewNormal) * 0.5 + 0.5, 1.0);
#ifdef _KEYWORD_CUSTOM_GPASS_POSITION
  o_Position = vec4(v_ViewPosition, 1.0);
#endif
#ifdef _KEYWORD_CUSTOM_GPASS_AOLAYER
  o_Layer = vec4(_AOLayer);
#endif
}

@pass Opaque
@tag CustomRelpacementTagGPass Opaque

@pass Clip
@tag CustomRelpacementTagGPass Clip
@cull off
