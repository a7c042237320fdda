// The scene mirrored at a plane, which its pass publishes while the keyword is on: colour times the share that
// reaches the plane, which fades with the height of what is mirrored; that share is in alpha.
@keywords _KEYWORD_CUSTOM_MIRROR_REFLECTION

#ifdef FRAGMENT
uniform sampler2D _CustomScreenMirrorReflection;
uniform vec4 _CustomScreenMirrorReflectionPlaneEquationParams;

// At the current pixel. The mirrored camera keeps the world's up, so its picture is flipped along the plane's normal.
vec4 mirroredScene() {
  vec2 uv = gl_FragCoord.xy * u_TargetSize.zw;
  uv = abs(_CustomScreenMirrorReflectionPlaneEquationParams.y) > 0.5 ? vec2(uv.x, 1.0 - uv.y) : vec2(1.0 - uv.x, uv.y);
  return textureLod(_CustomScreenMirrorReflection, uv, 0.0);
}
#endif
