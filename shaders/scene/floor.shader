@shader "Corvanta/Studio/Floor"
// The floor is the background itself; this only darkens it, before anything is drawn that stands on it.
@queue background+500
@depthWrite off
@blend dstColor zero zero one
@property _MainTex white
#include "lighting/coverage.glsl"
#include "lighting/mesh_vertex.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
  passUv();
}

@fragment
layout(location = 0) out vec4 o_Color;

void main() {
  o_Color = vec4(textureLod(_MainTex, v_Uv, 0.0).r);
}
