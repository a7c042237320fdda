// What the avatar's lit materials share: the vertex stage and a few terms.
#include "lighting/coverage.glsl"
#include "lighting/lighting.glsl"

VARYING vec4 v_Tangent;

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  passLitVertex(vertex);
  passUv();
  v_Tangent = vertex.tangent;
}
#else
// 0 where the surface faces the eye, 1 on its silhouette.
float grazing(Surface surface) {
  return clamp(1.0 - dot(surface.normal, surface.view), 1e-4, 1.0);
}

// max(cosine, 0) with its corner rounded off from -width to width.
vec3 softCosine(vec3 cosine, vec3 width) {
  vec3 inCorner = clamp(cosine + width, vec3(0.0), 2.0 * width);
  return max(inCorner * inCorner / (4.0 * width), cosine);
}

// Takes a texel of a gloss, metal and specular map.
void setFinish(inout Surface surface, vec3 finish) {
  surface.roughness = 1.0 - finish.r;
  surface.f0 = mix(vec3(0.08 * finish.b), surface.albedo, finish.g);
  surface.albedo *= 1.0 - finish.g;
}
#endif
