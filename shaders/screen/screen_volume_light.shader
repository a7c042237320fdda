@shader "vaneth/Global/ScreenVLGenerator"
// Haze lit by the shadow light. Pass 0 marches each view ray through shadow map 0 and keeps the share of the way that
// is lit in red and the way's length as a share of `_VLDistance` in green; pass 1 blurs that along one axis; pass 2
// turns it into light scattered towards the eye, through uneven smoke, as premultiplied colour.
@cull off
@depthTest always
@depthWrite off
#include "include/fullscreen.glsl"
#include "screen/g_pass_inputs.glsl"

@fragment
uniform vec4 _VLProjInfo;
uniform mat4 _VLViewToWorldMatrix;
uniform float _VLDistance;

// The view ray through this pixel in the world, and how far it goes before it meets the scene or the haze's end.
vec3 worldRay(out float reach) {
  vec3 view = vec3((v_Uv * _VLProjInfo.xy + _VLProjInfo.zw) * -1.0, -1.0);
  float meets = nothingDrawnAt(v_Uv) ? 1e9 : eyeDepth(windowDepthAt(v_Uv)) * length(view);
  reach = min(meets, _VLDistance);
  return normalize(mat3(_VLViewToWorldMatrix) * view);
}

@pass Shadow
@fragment
uniform sampler2D _CustomShadowMap0;
uniform mat4 _CustomShadowMapVP0;
uniform float _VLShadowIntensity;
uniform sampler2D _VLNoise;

const int STEPS = 24;

void main() {
  float reach;
  vec3 direction = worldRay(reach);
  vec3 eye = _VLViewToWorldMatrix[3].xyz;
  // A start that differs from pixel to pixel turns the steps into noise, which the blur removes.
  float start = texelFetch(_VLNoise, ivec2(gl_FragCoord.xy) & 3, 0).r;
  float lit = 0.0;
  // The shadow map's clip space is affine along the ray: its start and the way of one step.
  vec4 from = _CustomShadowMapVP0 * vec4(eye, 1.0);
  vec4 way = _CustomShadowMapVP0 * vec4(direction * (reach / float(STEPS)), 0.0);
  for (int i = 0; i < STEPS; ++i) {
    vec4 clip = from + way * (float(i) + start);
    vec3 window = clip.xyz / clip.w * 0.5 + 0.5;
    bool inside = window == clamp(window, 0.0, 1.0);
    lit += inside ? step(window.z, textureLod(_CustomShadowMap0, window.xy, 0.0).r) : 1.0;
  }
  float share = mix(1.0, lit / float(STEPS), clamp(_VLShadowIntensity, 0.0, 1.0));
  o_Color = vec4(share, reach / _VLDistance, 0.0, 1.0);
}

@pass Blur
@fragment
uniform sampler2D _VLBlurSource;
uniform float _VLBlurStepX, _VLBlurStepY;

void main() {
  vec2 step = vec2(_VLBlurStepX, _VLBlurStepY);
  vec4 sum = vec4(0.0);
  for (int i = -2; i <= 2; ++i)
    sum += textureLod(_VLBlurSource, v_Uv + float(i) * step, 0.0) * (3.0 - abs(float(i)));
  o_Color = sum / 9.0;
}

@pass VolumeLight
@fragment
uniform sampler2D _VLShadow;
uniform sampler2D _VLDetail;
uniform float _VLIntensity, _VLDensity, _VLScatterG;
uniform vec4 _VLLightDirection;
uniform vec4 _VLLightColor;

void main() {
  float reach;
  vec3 direction = worldRay(reach);
  vec2 shadow = textureLod(_VLShadow, v_Uv, 0.0).rg;
  float length = shadow.g * _VLDistance;
  // Henyey-Greenstein: how much of the light turns towards the eye.
  float g = clamp(_VLScatterG, -0.95, 0.95);
  float cosine = dot(direction, -_VLLightDirection.xyz);
  float phase = (1.0 - g * g) / (4.0 * 3.14159265 * pow(1.0 + g * g - 2.0 * g * cosine, 1.5));
  // Fixed to the directions of the world, so that it neither follows the view as it turns nor changes with time.
  vec2 around = vec2(atan(direction.x, -direction.z), asin(clamp(direction.y, -1.0, 1.0))) * 1.2;
  float smoke = mix(0.6, 1.4, textureLod(_VLDetail, around, 0.0).r);
  float amount = 1.0 - exp(-_VLDensity * length * smoke);
  vec3 haze = _VLIntensity * _VLLightColor.rgb * phase * amount * shadow.r;
  o_Color = vec4(haze, amount);
}
