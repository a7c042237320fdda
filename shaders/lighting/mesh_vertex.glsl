// The one place where lit and replacement passes read a vertex, so that all of them agree on where it is.
// A deformed garment reads its vertex from the three textures that tessil writes each frame; see docs/rendering.md.
// GPU-simulated hair reads it from the three buffers that its skinning kernel writes each frame.
@keywords _KEYWORDVERTEXREPLACE_PNTT2DB _KEYWORDVERTEXREPLACE_PNT
#ifdef VERTEX
struct MeshVertex {
  vec3 position;  // All in world space
  vec3 normal;
  vec4 tangent;
};

#ifdef MESH_VERTEX_PROCEDURAL
// A procedural draw builds its vertices itself; the including shader defines this.
MeshVertex meshVertex();
#elif defined(_KEYWORDVERTEXREPLACE_PNTT2DB)
// Hair meshes moved on the GPU carry this keyword too: a strand mesh binds the three textures, a skinned mesh three
// buffers under the same names. Vertex textures are 4096 texels wide, so a bound one tells itself apart from the
// small stock texture that stands for none.
uniform sampler2D g_VertexPositions;
uniform sampler2D g_VertexNormals;
uniform sampler2D g_VertexTangents;
uniform vec4 g_VertexPositions_TexelSize;
struct ReplacedPoint { float x, y, z; };
layout(std430, binding = 5) readonly buffer ReplacedPositions { ReplacedPoint g_VertexPositions_AsBuffer[]; };
layout(std430, binding = 6) readonly buffer ReplacedNormals { ReplacedPoint g_VertexNormals_AsBuffer[]; };
layout(std430, binding = 7) readonly buffer ReplacedTangents { vec4 g_VertexTangents_AsBuffer[]; };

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
  vec3 position, normal;
  vec4 tangent;
  if (g_VertexPositions_TexelSize.z >= 4096.0) {
    position = replacedVertex(g_VertexPositions).xyz;
    normal = replacedVertex(g_VertexNormals).xyz;
    tangent = replacedVertex(g_VertexTangents);
  } else {
    ReplacedPoint p = g_VertexPositions_AsBuffer[gl_VertexID];
    ReplacedPoint n = g_VertexNormals_AsBuffer[gl_VertexID];
    position = vec3(p.x, p.y, p.z);
    normal = vec3(n.x, n.y, n.z);
    tangent = g_VertexTangents_AsBuffer[gl_VertexID];
  }
  return MeshVertex((u_Model * vec4(position, 1.0)).xyz, normalize(u_NormalMatrix * normal),
                    vec4(mat3(u_Model) * tangent.xyz, tangent.w));
}
#elif defined(_KEYWORDVERTEXREPLACE_PNT)
struct ReplacedPoint { float x, y, z; };
// Above the bindings of the transparency lists.
layout(std430, binding = 5) readonly buffer ReplacedPositions { ReplacedPoint g_VertexPositions[]; };
layout(std430, binding = 6) readonly buffer ReplacedNormals { ReplacedPoint g_VertexNormals[]; };
layout(std430, binding = 7) readonly buffer ReplacedTangents { vec4 g_VertexTangents[]; };

vec3 replacedPoint(ReplacedPoint p) {
  return vec3(p.x, p.y, p.z);
}

MeshVertex meshVertex() {
  vec4 tangent = g_VertexTangents[gl_VertexID];
  return MeshVertex((u_Model * vec4(replacedPoint(g_VertexPositions[gl_VertexID]), 1.0)).xyz,
                    normalize(u_NormalMatrix * replacedPoint(g_VertexNormals[gl_VertexID])),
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
