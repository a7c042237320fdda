// The one place where lit and replacement passes read a vertex, so that all of them agree on where it is.
// A deformed garment reads its vertex from the three textures that tessil writes each frame; see docs/rendering.md.
@keywords _KEYWORDVERTEXREPLACE_PNTT2DB
#ifdef VERTEX
struct MeshVertex {
  vec3 position;  // All in world space
  vec3 normal;
  vec4 tangent;
};

#ifdef _KEYWORDVERTEXREPLACE_PNTT2DB
uniform sampler2D g_VertexPositions;
uniform sampler2D g_VertexNormals;
uniform sampler2D g_VertexTangents;

vec4 replacedVertex(sampler2D values) {
  int first = 4 * gl_VertexID;
  vec4 result;
  for (int c = 0; c < 4; ++c) {
    int texel = first + c;
    result[c] = texelFetch(values, ivec2(texel % 4096, texel / 4096), 0).r;
  }
  return result;
}

MeshVertex meshVertex() {
  vec4 tangent = replacedVertex(g_VertexTangents);
  return MeshVertex((u_Model * vec4(replacedVertex(g_VertexPositions).xyz, 1.0)).xyz,
                    normalize(u_NormalMatrix * replacedVertex(g_VertexNormals).xyz),
                    vec4(mat3(u_Model) * tangent.xyz, tangent.w));
}
#else
MeshVertex meshVertex() {
  return MeshVertex((u_Model * vec4(a_Position, 1.0)).xyz, normalize(u_NormalMatrix * a_Normal),
                    vec4(mat3(u_Model) * a_Tangent.xyz, a_Tangent.w));
}
#endif

vec4 clipPosition(MeshVertex vertex) {
  return u_ViewProjection * vec4(vertex.position, 1.0);
}
#endif
