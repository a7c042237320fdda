// The grid of a signed distance field round a collision mesh: sample (i, j, k) lies at g_Origin + (i, j, k) *
// g_CellSize, stored x first. Samples beyond a few cells of every triangle keep a large positive distance.
uniform vec4 g_Origin;
uniform float g_CellSize;
uniform int g_NumCellsX, g_NumCellsY, g_NumCellsZ;
uniform float g_CollisionMargin;
// The box round the skinned mesh, grown by the margin and a cell, in the world; w is 1 when it is set. Beyond it the
// nearest point of a mesh that is open there (where it was cut from the body) lies on its rim, whose side tells
// nothing: a point above the top rim of a mesh of her back, in her shoulders' cross-section, would read as inside and
// be pushed down towards the rim, into her shoulders.
uniform vec4 g_MeshBoxMin, g_MeshBoxMax;

// How far from a triangle, in cells, the field is written.
const int BAND_CELLS = 4;
const float FAR_DISTANCE = 1e10;

int sampleCount() {
  return g_NumCellsX * g_NumCellsY * g_NumCellsZ;
}

int sampleIndex(ivec3 c) {
  return (c.z * g_NumCellsY + c.y) * g_NumCellsX + c.x;
}

// Whether the field may move a point at p: it lies within the mesh's box, or no box is set.
bool withinMeshBox(vec3 p) {
  return g_MeshBoxMax.w == 0.0 ||
         (all(greaterThanEqual(p, g_MeshBoxMin.xyz)) && all(lessThanEqual(p, g_MeshBoxMax.xyz)));
}
