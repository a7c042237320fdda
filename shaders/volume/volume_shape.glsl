// The vertex of a volume-light shape, pushed out along its normal by the published extrusion, and its distance from
// the camera along the view axis. The three passes that measure a shape and the shape's own material agree on it.
#include "lighting/mesh_vertex.glsl"

VARYING float v_ViewDistance;

#ifdef VERTEX
uniform float _CustomScreenVolumeLightExtrusionParam;

void passVolumeShape() {
  MeshVertex vertex = meshVertex();
  vertex.position += vertex.normal * _CustomScreenVolumeLightExtrusionParam;
  gl_Position = clipPosition(vertex);
  v_ViewDistance = -(u_View * vec4(vertex.position, 1.0)).z;
}
#endif
