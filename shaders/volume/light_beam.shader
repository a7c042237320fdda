@shader "Corvanta/Studio/LightBeam"
// A shaft of light in the air: it glows with the length of the view ray that lies inside the shape, between the distances
// that the volume-light pass measured, in the colour of the pixel lights that have a volume light.
@queue transparent
@tag CustomRelpacementTagVolumeLight Volume
@blend one one zero one
@depthTest always
@depthWrite off
@keywords _KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT
@property _Color 1 1 1 1
#include "volume/volume_shape.glsl"

@vertex
void main() {
  passVolumeShape();
}

@fragment
uniform vec4 _Color;
uniform sampler2D _CustomScreenVolumeLightNear;
uniform sampler2D _CustomScreenVolumeLightFar;
uniform float _CustomScreenVolumeLightDistanceParam;
uniform int _CustomLightPixelHasVolumeLight0, _CustomLightPixelHasVolumeLight1, _CustomLightPixelHasVolumeLight2;
uniform vec4 _CustomLightPixelColorOuter0, _CustomLightPixelColorOuter1, _CustomLightPixelColorOuter2;
uniform float _CustomLightPixelIntensity0, _CustomLightPixelIntensity1, _CustomLightPixelIntensity2;
layout(location = 0) out vec4 o_Color;

void main() {
#ifdef _KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT
  vec2 uv = gl_FragCoord.xy * u_TargetSize.zw;
  float near = textureLod(_CustomScreenVolumeLightNear, uv, 0.0).r;
  float far = textureLod(_CustomScreenVolumeLightFar, uv, 0.0).r;
  float inside = max(far - near, 0.0);
  vec3 light = float(_CustomLightPixelHasVolumeLight0 != 0) * _CustomLightPixelColorOuter0.rgb * _CustomLightPixelIntensity0 +
               float(_CustomLightPixelHasVolumeLight1 != 0) * _CustomLightPixelColorOuter1.rgb * _CustomLightPixelIntensity1 +
               float(_CustomLightPixelHasVolumeLight2 != 0) * _CustomLightPixelColorOuter2.rgb * _CustomLightPixelIntensity2;
  // Squared, so that the glow fades in softly from the edges, where the ray only grazes the shape.
  float glow = inside * _CustomScreenVolumeLightDistanceParam;
  o_Color = vec4(_Color.rgb * light * (1.0 - exp(-glow * glow)), 0.0);
#else
  o_Color = vec4(0.0);
#endif
}
