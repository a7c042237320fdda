// The vertex stage and the output of a pass whose geometry is already in clip space.
VARYING vec2 v_Uv;

#ifdef VERTEX
void main() {
  v_Uv = a_Uv0;
  gl_Position = vec4(a_Position, 1.0);
}
#else
layout(location = 0) out vec4 o_Color;
#endif
