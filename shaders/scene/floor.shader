@shader "Corvanta/Studio/Floor"
// The floor is the background itself; this only darkens it, before anything is drawn that stands on it, and adds a
// faint share of the mirrored scene while there is one.
@queue background+500
@depthWrite off
@blend one srcAlpha zero one
@property _MainTex white
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"
#include "lighting/mirror_input.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
  passUv();
}

@fragment
uniform float _Reflection;
layout(location = 0) out vec4 o_Color;

void main() {
#ifdef _KEYWORD_CUSTOM_MIRROR_REFLECTION
  vec3 mirrored = _Reflection * mirroredScene().rgb;
#else
  vec3 mirrored = vec3(0.0);
#endif
  o_Color = vec4(mirrored, textureLod(_MainTex, v_Uv, 0.0).r);
}
