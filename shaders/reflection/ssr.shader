@shader "vaneth/Global/ShaderCustomScreenSpaceReflectionGenerator"
// Pass 0 traces each pixel's reflection through the G pass's depth and keeps the colour of the source picture that it
// meets, times the share that the surface reflects there, with that share in alpha. Passes 1 and 2 blur that image,
// along a step and around each texel; pass 3 lays it over the picture.
@cull off
@depthTest always
@depthWrite off
@default _CustomGPassScreenDepth white
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _BlurSource;
uniform float _BlurStepX, _BlurStepY;

@pass Trace
@fragment
uniform sampler2D _DataTexture;
uniform sampler2D _SourceTexture;
uniform sampler2D _CustomGPassScreenDepth;
uniform mat4 _CustomGPassP;
uniform mat4 _CustomGPassInverseP;

const int kSteps = 40;
const int kRefinements = 5;
// In metres: how far a reflection is traced, and how thick a surface in the depth buffer counts.
const float kReach = 3.0;
const float kThickness = 0.12;

vec3 unfoldNormal(vec2 stored) {
  vec2 f = stored * 2.0 - 1.0;
  vec3 n = vec3(f, 1.0 - abs(f.x) - abs(f.y));
  if (n.z < 0.0)
    n.xy = (1.0 - abs(n.yx)) * vec2(n.x >= 0.0 ? 1.0 : -1.0, n.y >= 0.0 ? 1.0 : -1.0);
  return normalize(n);
}

float windowDepth(vec2 uv) {
  return textureLod(_CustomGPassScreenDepth, uv, 0.0).r;
}

vec3 viewPosition(vec2 uv, float depth) {
  vec4 p = _CustomGPassInverseP * vec4(vec3(uv, depth) * 2.0 - 1.0, 1.0);
  return p.xyz / p.w;
}

vec2 screenOf(vec3 position) {
  vec4 clip = _CustomGPassP * vec4(position, 1.0);
  return clip.xy / clip.w * 0.5 + 0.5;
}

// How far in front of the depth buffer a point lies; negative behind it.
float inFront(vec3 position) {
  vec2 uv = screenOf(position);
  return position.z - viewPosition(uv, windowDepth(uv)).z;
}

void main() {
  vec4 data = textureLod(_DataTexture, v_Uv, 0.0);
  float depth = windowDepth(v_Uv);
  if (data.b + data.a == 0.0 || depth >= 1.0) {
    o_Color = vec4(0.0);
    return;
  }
  vec3 origin = viewPosition(v_Uv, depth);
  vec3 normal = unfoldNormal(data.rg);
  vec3 view = normalize(origin);
  vec3 ray = reflect(view, normal);
  origin += normal * 0.01;
  // A fixed pattern of offsets hides the steps without any change between frames.
  float dither = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  float stepLength = kReach / float(kSteps);
  float before = 0.0;
  float hit = -1.0;
  for (int i = 1; i <= kSteps; ++i) {
    float t = (float(i) - dither) * stepLength;
    vec3 position = origin + ray * t;
    vec2 uv = screenOf(position);
    if (position.z > -1e-3 || uv != clamp(uv, 0.0, 1.0))
      break;
    float ahead = inFront(position);
    if (ahead < 0.0 && ahead > -kThickness) {
      hit = t;
      break;
    }
    before = t;
  }
  if (hit < 0.0) {
    o_Color = vec4(0.0);
    return;
  }
  for (int i = 0; i < kRefinements; ++i) {
    float middle = 0.5 * (before + hit);
    if (inFront(origin + ray * middle) < 0.0)
      hit = middle;
    else
      before = middle;
  }
  vec2 uv = screenOf(origin + ray * hit);
  vec2 edge = smoothstep(0.0, 0.08, uv) * smoothstep(0.0, 0.08, 1.0 - uv);
  float fresnel = pow(1.0 - clamp(dot(-view, normal), 0.0, 1.0), 5.0);
  float share = data.b * mix(data.a, 1.0, fresnel) * edge.x * edge.y * (1.0 - hit / kReach);
  o_Color = vec4(textureLod(_SourceTexture, uv, 0.0).rgb * share, share);
}

@pass BlurAlongStep
@fragment
void main() {
  vec2 step = vec2(_BlurStepX, _BlurStepY);
  o_Color = 0.375 * textureLod(_BlurSource, v_Uv, 0.0) +
            0.3125 * (textureLod(_BlurSource, v_Uv + 1.2 * step, 0.0) + textureLod(_BlurSource, v_Uv - 1.2 * step, 0.0));
}

@pass BlurAround
@fragment
void main() {
  // A 3 x 3 tent through the bilinear filter: the four corners between texels.
  vec2 step = 0.5 * vec2(_BlurStepX, _BlurStepY);
  o_Color = 0.25 * (textureLod(_BlurSource, v_Uv + step, 0.0) + textureLod(_BlurSource, v_Uv - step, 0.0) +
                    textureLod(_BlurSource, v_Uv + vec2(step.x, -step.y), 0.0) +
                    textureLod(_BlurSource, v_Uv - vec2(step.x, -step.y), 0.0));
}

@pass Composite
@blend one oneMinusSrcAlpha zero one
@fragment
uniform sampler2D _SSRSource;
void main() {
  o_Color = textureLod(_SSRSource, v_Uv, 0.0);
}
