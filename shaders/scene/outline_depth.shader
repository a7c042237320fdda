@shader "Corvanta/OutlineDepth"
// The distance of each drawn point in front of the camera, along its view, in metres: the depth input of outlines.
VARYING float v_Distance;

@vertex
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_Distance = -(u_View * world).z;
  gl_Position = u_ViewProjection * world;
}

@fragment
layout(location = 0) out vec4 o_Color;

void main() {
  o_Color = vec4(v_Distance, 0.0, 0.0, 1.0);
}
