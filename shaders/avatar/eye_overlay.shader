@shader "Corvanta/Avatar/EyeOverlay"
// The shade of the lids on the eye. It multiplies what is there, so it needs no light of its own.
@queue cutout+10
@depthWrite off
@blend dstColor zero zero one
@property _MainTex black
// How far the edges of the opening have moved, as shares of the texture: the upper lid up (as a whole, at the inner
// corner and at the outer one), the inner corner outwards and the outer corner inwards.
@property _AlbedoAlphaUVIndividuallyValueY 0
@property _AlbedoAlphaUVIndividuallyValueYL 0
@property _AlbedoAlphaUVIndividuallyValueYR 0
@property _AlbedoAlphaUVIndividuallyValueXL 0
@property _AlbedoAlphaUVIndividuallyValueXR 0
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

@vertex
uniform float _AlbedoAlphaUVIndividuallyValueY, _AlbedoAlphaUVIndividuallyValueYL, _AlbedoAlphaUVIndividuallyValueYR;
uniform float _AlbedoAlphaUVIndividuallyValueXL, _AlbedoAlphaUVIndividuallyValueXR;

// Metres. The eyeballs are placed by the face's measurements, and must not come through.
const float CLEARANCE = 0.0009;

void main() {
  MeshVertex vertex = meshVertex();
  vertex.position += CLEARANCE * normalize(u_CameraPosition - vertex.position);
  gl_Position = clipPosition(vertex);
  float lid = _AlbedoAlphaUVIndividuallyValueY + mix(_AlbedoAlphaUVIndividuallyValueYL, _AlbedoAlphaUVIndividuallyValueYR, a_Uv0.x);
  vec2 opening = vec2(1.0 - _AlbedoAlphaUVIndividuallyValueXL - _AlbedoAlphaUVIndividuallyValueXR, 1.0 + lid);
  v_Uv = (a_Uv0 - vec2(_AlbedoAlphaUVIndividuallyValueXL, 0.0)) / max(opening, 0.5);
}

@fragment
layout(location = 0) out vec4 o_Color;

void main() {
  vec4 shade = texture(_MainTex, clamp(v_Uv, 0.01, 0.99));
  o_Color = vec4(mix(vec3(1.0), shade.rgb, shade.a), 1.0);
}
