@shader "vaneth/Global/ShaderCustomScreenMirrorReflectionGenerator"
// Drawn over the mirrored scene: keeps the share of each reflected surface that fades with its height above the
// mirror, in colour and in alpha, so that the mirrored image holds colour times share.
@depthWrite off
@depthOffset -1 -1
@blend zero srcAlpha
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

VARYING vec3 v_WorldPosition;

@vertex
void main() {
  MeshVertex vertex = meshVertex();
  gl_Position = clipPosition(vertex);
  passUv();
  v_WorldPosition = vertex.position;
}

@fragment
uniform vec4 _CustomScreenMirrorReflectionPlaneEquationParams;
uniform float _CustomScreenMirrorReflectionMaxDistance;
layout(location = 0) out vec4 o_Color;

void main() {
#if defined(PASS_Clip)
  if (coverage() < _Cutoff) discard;
#elif defined(PASS_Transparent)
  // A soft edge fades the pixel with its own height: what shows through it lies about as high.
  if (coverage() < 1.0 / 255.0) discard;
#endif
  vec4 plane = _CustomScreenMirrorReflectionPlaneEquationParams;
  float height = abs(dot(plane.xyz, v_WorldPosition) + plane.w);
  float fade = 1.0 - clamp(height / max(_CustomScreenMirrorReflectionMaxDistance, 1e-4), 0.0, 1.0);
  o_Color = vec4(0.0, 0.0, 0.0, fade * fade);
}

@pass Opaque
@tag CustomRelpacementTagMirrorReflection Opaque

@pass Clip
@tag CustomRelpacementTagMirrorReflection Clip
@cull off

@pass Transparent
@tag CustomRelpacementTagMirrorReflection Transparent
@cull off
