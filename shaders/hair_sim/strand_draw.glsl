// Strands as ribbons that face the camera, built in the vertex stage of a procedural draw from the buffers that the
// simulations write (docs/strand-hair.md). Each entry of g_TriangleIndicesBuffer is 2 * vertex + side; instance i > 0
// draws a copy of every strand moved across its root plane, of which a share g_COELODInstanceVisibleRatios[i] shows.
// A ribbon is at least g_ExpandPixels wide (more near the camera), and its coverage of the pixels it spans is how
// much of that width the fibre, thinned by the thickness curve, fills.
// The narrowest ribbon, in pixels of the target; a pass may ask for more.
#ifndef RIBBON_MIN_PIXELS
#define RIBBON_MIN_PIXELS 1.0
#endif

#define MESH_VERTEX_PROCEDURAL
#include "lighting/mesh_vertex.glsl"

VARYING float v_StrandCoverage;  // Of the pixels the ribbon spans
VARYING vec2 v_StrandUv;         // Across the strand's hash, along it from the root

#ifdef VERTEX
uniform float g_FiberRadius;
uniform float g_ExpandPixels;
uniform float g_COETransparent;
uniform float g_COEExtraExpandPixelNearDistance;
uniform float g_COEExtraExpandPixelRange;
uniform float g_COEExtraExpandPixelValue0;
uniform float g_COEExtraExpandPixelValue1;
uniform float g_COELODInstanceVisibleRatios[16];
uniform int g_bThinTip;
uniform float g_instanceOffset;
uniform float g_divergeOffset;
uniform int g_NumVerticesPerStrand;
uniform int g_NumTotalStrands;
uniform int g_SkinedMeshNormalsUsed;

layout(std430, binding = 0) readonly buffer StrandPositions { vec4 g_HairVertexPositions[]; };
layout(std430, binding = 1) readonly buffer StrandTangents { vec4 g_HairVertexTangents[]; };
layout(std430, binding = 2) readonly buffer StrandNormals { float g_SkinedMeshNormals[]; };
layout(std430, binding = 3) readonly buffer StrandGrowthRotations { vec4 g_GrowthL2WRotations[]; };
layout(std430, binding = 4) readonly buffer StrandGrowthPlanes { vec4 g_GrowthPlaneEquations[]; };
layout(std430, binding = 5) readonly buffer StrandTriangles { int g_TriangleIndicesBuffer[]; };
layout(std430, binding = 6) readonly buffer StrandThicknessCurve { float g_ThicknessCurve[]; };
layout(std430, binding = 7) readonly buffer StrandThicknessCoeffs { float g_ThicknessCoeffs[]; };

float strandHash(int strand, int salt) {
  uint h = uint(strand) * 747796405u + uint(salt) * 2891336453u + 1u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  return float((h >> 22u) ^ h) / 4294967295.0;
}

vec3 rotateByQuaternion(vec4 q, vec3 v) {
  return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

vec3 anyPerpendicular(vec3 axis) {
  vec3 helper = abs(axis.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  return normalize(cross(axis, helper));
}

// Where instance `copy` of a strand is moved to: within the plane across the strand's root, turned with the root's
// frame, so that the copies grow from the scalp beside it and spread towards the tip.
vec3 instanceOffset(int strand, int root, int copy, float along) {
  if (copy == 0)
    return vec3(0.0);
  vec3 axis = root < g_GrowthPlaneEquations.length() ? g_GrowthPlaneEquations[root].xyz : vec3(0.0);
  if (dot(axis, axis) < 1e-8 && root < g_HairVertexTangents.length())
    axis = g_HairVertexTangents[root].xyz;
  if (dot(axis, axis) < 1e-8)
    return vec3(0.0);
  axis = normalize(axis);
  vec4 frame = root < g_GrowthL2WRotations.length() ? g_GrowthL2WRotations[root] : vec4(0.0);
  vec3 across = anyPerpendicular(axis);
  if (dot(frame, frame) > 0.25) {
    vec3 turned = rotateByQuaternion(normalize(frame), vec3(1.0, 0.0, 0.0));
    vec3 inPlane = turned - axis * dot(turned, axis);
    if (dot(inPlane, inPlane) > 1e-6)
      across = normalize(inPlane);
  }
  vec3 other = cross(axis, across);
  float angle = 6.2831853 * strandHash(strand, 2 * copy);
  float radius = sqrt(strandHash(strand, 2 * copy + 1));
  return (cos(angle) * across + sin(angle) * other) * radius * g_instanceOffset * (1.0 + g_divergeOffset * along);
}

MeshVertex meshVertex() {
  int index = gl_VertexID < g_TriangleIndicesBuffer.length() ? g_TriangleIndicesBuffer[gl_VertexID] : -1;
  int vertex = index >> 1;
  // The indices come from the hair's file: one that names no vertex of the buffers draws nothing.
  bool named = index >= 0 && vertex < g_HairVertexPositions.length();
  vertex = named ? vertex : 0;
  float side = (index & 1) == 0 ? -1.0 : 1.0;
  int perStrand = max(g_NumVerticesPerStrand, 1);
  int strand = vertex / perStrand;
  int local = vertex - strand * perStrand;
  float along = perStrand > 1 ? float(local) / float(perStrand - 1) : 0.0;
  int copy = min(gl_InstanceID, 15);

  vec3 position = named ? g_HairVertexPositions[vertex].xyz + instanceOffset(strand, strand * perStrand, copy, along)
                        : vec3(0.0);
  vec3 tangent = vertex < g_HairVertexTangents.length() ? g_HairVertexTangents[vertex].xyz : vec3(0.0);
  tangent = dot(tangent, tangent) > 1e-12 ? normalize(tangent) : vec3(0.0, 1.0, 0.0);

  float thickness = local < g_ThicknessCurve.length() ? g_ThicknessCurve[local] : 1.0;
  // A part without coefficients reads the zeros that stand for a missing buffer: no strand is meant to vanish.
  float coefficient = strand < g_ThicknessCoeffs.length() ? g_ThicknessCoeffs[strand] : 0.0;
  thickness *= coefficient > 0.0 ? coefficient : 1.0;
  if (g_bThinTip != 0 && local == perStrand - 1)
    thickness = 0.0;

  vec4 clip = u_ViewProjection * vec4(position, 1.0);
  float depth = u_CameraParams.z > 0.0 ? 1.0 : max(clip.w, 1e-4);
  float perPixel = 2.0 * depth / (abs(u_Projection[1][1]) * u_TargetSize.y);
  float distance = u_CameraParams.z > 0.0 ? 0.0 : depth;
  float extra = mix(g_COEExtraExpandPixelValue0, g_COEExtraExpandPixelValue1,
                    clamp((distance - g_COEExtraExpandPixelNearDistance) / max(g_COEExtraExpandPixelRange, 1e-4), 0.0, 1.0));
  float fibrePixels = 2.0 * g_FiberRadius * max(thickness, 0.0) / perPixel;
  float pixels = max(fibrePixels, max(g_ExpandPixels + extra, RIBBON_MIN_PIXELS));

  vec3 view = u_CameraParams.z > 0.0 ? u_InverseView[2].xyz : normalize(u_CameraPosition - position);
  vec3 across = cross(tangent, view);
  across = dot(across, across) > 1e-10 ? normalize(across) : anyPerpendicular(tangent);
  position += across * side * 0.5 * pixels * perPixel;

  vec3 normal = normalize(cross(across, tangent));
  if (g_SkinedMeshNormalsUsed != 0 && 3 * vertex + 2 < g_SkinedMeshNormals.length()) {
    vec3 given = vec3(g_SkinedMeshNormals[3 * vertex], g_SkinedMeshNormals[3 * vertex + 1], g_SkinedMeshNormals[3 * vertex + 2]);
    if (dot(given, given) > 1e-10)
      normal = normalize(given);
  }

  bool shown = named && strand < max(g_NumTotalStrands, 1) && strandHash(strand, 97) < g_COELODInstanceVisibleRatios[copy];
  v_StrandCoverage = shown ? clamp(fibrePixels / pixels, 0.0, 1.0) * g_COETransparent : 0.0;
  v_StrandUv = vec2(strandHash(strand, 5), along);
  if (!shown)
    position = vec3(0.0);
  return MeshVertex(position, normal, vec4(tangent, 1.0));
}

#endif
