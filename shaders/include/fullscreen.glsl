// The vertex stage and the output of a pass whose geometry is already in clip space.
VARYING vec2 v_Uv;

#ifdef VERTEX
void main() {
  v_Uv = a_Uv0;
#ifdef FULLSCREEN_AT_FAR_PLANE
  // Behind all that a depth buffer holds: a test of "greater" shades only where something was drawn.
  gl_Position = vec4(a_Position.xy, 1.0, 1.0);
#else
  gl_Position = vec4(a_Position, 1.0);
#endif
}
#else
layout(location = 0) out vec4 o_Color;
#endif
