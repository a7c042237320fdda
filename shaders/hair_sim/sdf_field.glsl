// The grid of a signed distance field round a collision mesh: sample (i, j, k) lies at g_Origin + (i, j, k) *
// g_CellSize, stored x first. Samples beyond a few cells of every triangle keep a large positive distance.
uniform vec4 g_Origin;
uniform float g_CellSize;
uniform int g_NumCellsX, g_NumCellsY, g_NumCellsZ;
uniform float g_CollisionMargin;

// How far from a triangle, in cells, the field is written.
const int BAND_CELLS = 4;
const float FAR_DISTANCE = 1e10;

int sampleCount() {
  return g_NumCellsX * g_NumCellsY * g_NumCellsZ;
}

int sampleIndex(ivec3 c) {
  return (c.z * g_NumCellsY + c.y) * g_NumCellsX + c.x;
}
