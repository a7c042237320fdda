// Colour textures, material colours and the scene texture hold sRGB values; lighting is linear.
// Both curves are least-squares fits that stay within about one step of 255 and need no pow().

vec3 srgbToLinear(vec3 c) {
  return c * (0.050006 + c * (0.455956 + c * (0.694112 - c * 0.200074)));
}

vec3 linearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 root = sqrt(c);
  vec3 curve = 0.810764 * root + 0.316764 * sqrt(root) - 0.046748 * c - 0.080780;
  return min(12.92 * c, max(curve, 0.04045));
}

// Leaves everything below the knee alone and brings any brightness above it smoothly towards 1.
vec3 compressHighlights(vec3 c) {
  const float knee = 0.75;
  vec3 excess = max(c - knee, 0.0);
  return c - excess * excess / (excess + (1.0 - knee));
}

// What a material writes for linear light. A high-dynamic-range scene is converted by a post effect instead.
vec3 encodeSceneColor(vec3 light) {
#ifdef _KEYWORD_CUSTOM_HDR_RENDERING_OPENED
  return light;
#else
  return linearToSrgb(compressHighlights(light));
#endif
}

float luminance(vec3 c) {
  return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
