// The G pass's depth and normals, as the screen-space passes read them.
#ifdef FRAGMENT
uniform sampler2D _CustomGPassScreenDepth;
uniform sampler2D _CustomGPassScreenNormal;
uniform vec4 _CustomGPassZBufferParams;
uniform vec4 _CustomGPassProjectionParams;

float windowDepthAt(vec2 uv) {
  return textureLod(_CustomGPassScreenDepth, uv, 0.0).r;
}

// The distance in front of the camera; the far plane where nothing was drawn.
float eyeDepth(float windowDepth) {
  return 1.0 / (windowDepth * _CustomGPassZBufferParams.z + _CustomGPassZBufferParams.w);
}

// `projection` is (-2 / m00, -2 / m11, (1 - m20) / m00, (1 + m21) / m11): for a symmetric view, the screen's uv and the
// distance give the position in view space, which looks down -z.
vec3 viewPositionAt(vec2 uv, vec4 projection) {
  float z = -eyeDepth(windowDepthAt(uv));
  return vec3((uv * projection.xy + projection.zw) * z, z);
}

vec3 viewNormalAt(vec2 uv) {
  return normalize(textureLod(_CustomGPassScreenNormal, uv, 0.0).xyz * 2.0 - 1.0);
}

bool nothingDrawnAt(vec2 uv) {
  return windowDepthAt(uv) >= 1.0;
}

// A share of the far plane in two 8-bit channels, for the images that carry depth beside their value.
vec2 packDepth(float eye) {
  float share = clamp(eye * _CustomGPassProjectionParams.w, 0.0, 1.0) * 255.0;
  return vec2(floor(share) / 255.0, fract(share));
}

float unpackDepth(vec2 pair) {
  return (pair.x * 255.0 + pair.y) / 255.0 * _CustomGPassProjectionParams.z;
}
#endif
