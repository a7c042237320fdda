// Microfacet terms. Light is measured so that a white matte surface facing a light of intensity 1 returns 1:
// diffuse carries no 1/pi, and specular is scaled by pi to match.

const float PI = 3.14159265;

float pow5(float x) {
  float square = x * x;
  return square * square * x;
}

vec3 fresnelSchlick(vec3 f0, float cosine) {
  // Nothing real reflects under 2 %: a lower F0 marks a crevice, which has no grazing reflection either.
  return mix(f0, vec3(min(50.0 * max(f0.r, max(f0.g, f0.b)), 1.0)), pow5(1.0 - cosine));
}

// GGX width for a perceptual roughness, widened by the light's angular radius so that large lights give broad highlights.
float lobeWidth(float roughness, float lightSize) {
  float alpha = max(roughness * roughness, 0.002);
  return min(sqrt(alpha * alpha + 0.0625 * lightSize * lightSize), 1.0);
}

// GGX distribution times height-correlated Smith visibility.
float ggxSpecular(float alpha, float nDotH, float nDotL, float nDotV) {
  float alpha2 = alpha * alpha;
  float spread = nDotH * nDotH * (alpha2 - 1.0) + 1.0;
  float masking = 2.0 * mix(2.0 * nDotL * nDotV, nDotL + nDotV, alpha);
  return alpha2 / max(spread * spread * masking, 1e-12);
}

// Scale and bias of F0 for light from every direction: a closed form of the table "_BRDF_LUT".
vec2 environmentBrdfFit(float roughness, float nDotV) {
  float alpha = roughness * roughness;
  float magnitude = 1.0 - alpha * mix(0.24, 0.693, sqrt(nDotV));
  float bias = pow5(1.0 - nDotV) / (1.0 + alpha * (2.0 + 1.2 / (nDotV + 0.01)));
  return vec2(magnitude - bias, bias);
}
