// The one place where lit and replacement passes read a vertex, so that all of them agree on where it is.
#ifdef VERTEX
struct MeshVertex {
  vec3 position;  // All in world space
  vec3 normal;
  vec4 tangent;
};

MeshVertex meshVertex() {
  return MeshVertex((u_Model * vec4(a_Position, 1.0)).xyz, normalize(u_NormalMatrix * a_Normal),
                    vec4(mat3(u_Model) * a_Tangent.xyz, a_Tangent.w));
}

vec4 clipPosition(MeshVertex vertex) {
  return u_ViewProjection * vec4(vertex.position, 1.0);
}
#endif
