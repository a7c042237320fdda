@shader "vaneth/Global/ShaderCustomScreenSpaceReflectionGenerator"
// Pass 0 traces each pixel's reflection through the G pass's depth and keeps the colour of the source picture that it
// meets, times the share that the surface reflects there, with that share in alpha. Passes 1 and 2 blur that image,
// along a step and around each texel; pass 3 lays it over the picture. The trace's image is first cleared to transparent
// black, which the trace leaves wherever there is no receiver, and the pass that lays it over leaves what holds
// nothing: the software driver skips those pixels.
@cull off
@depthTest always
@depthWrite off
@default _CustomGPassScreenDepth white
#include "include/fullscreen.glsl"

@fragment
uniform sampler2D _BlurSource;
uniform float _BlurStepX, _BlurStepY;

// A blur of nothing, which every weight being positive says is nothing around the pixel either, leaves what its image
// holds there, which is nothing too: the software driver then writes none of those pixels.
void keepReflected() {
  if (o_Color == vec4(0.0)) discard;
}

@pass Trace
@fragment
uniform sampler2D _DataTexture;
uniform sampler2D _SourceTexture;
uniform sampler2D _CustomGPassScreenDepth;
uniform mat4 _CustomGPassP;
uniform mat4 _CustomGPassInverseP;
// The nearest and the farthest view-space depth at which the G pass can have drawn anything.
uniform vec2 _SSRDepthRange;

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

// The view-space depth of what the depth buffer holds at `uv`: of the inverse projection only the rows of z and w.
float viewDepthAt(vec2 uv) {
  mat4 m = _CustomGPassInverseP;
  vec4 ndc = vec4(vec3(uv, windowDepth(uv)) * 2.0 - 1.0, 1.0);
  return dot(vec4(m[0][2], m[1][2], m[2][2], m[3][2]), ndc) / dot(vec4(m[0][3], m[1][3], m[2][3], m[3][3]), ndc);
}

// Along the ray both the view-space depth and the clip position are affine in the distance travelled, so that each
// step adds them up instead of projecting its point.
struct Ray {
  vec3 origin;
  vec3 direction;
  vec4 clipOrigin;
  vec4 clipDirection;
};

vec2 screenAt(Ray ray, float t) {
  vec4 clip = ray.clipOrigin + ray.clipDirection * t;
  return clip.xy / clip.w * 0.5 + 0.5;
}

// How far in front of the depth buffer the ray's point lies; negative behind it.
float inFront(Ray ray, float t) {
  return ray.origin.z + ray.direction.z * t - viewDepthAt(screenAt(ray, t));
}

void main() {
  vec4 data = textureLod(_DataTexture, v_Uv, 0.0);
  float depth = windowDepth(v_Uv);
  if (data.b + data.a == 0.0 || depth >= 1.0) discard;
  vec3 origin = viewPosition(v_Uv, depth);
  vec3 normal = unfoldNormal(data.rg);
  vec3 view = normalize(origin);
  vec3 direction = reflect(view, normal);
  origin += normal * 0.01;
  Ray ray = Ray(origin, direction, _CustomGPassP * vec4(origin, 1.0), _CustomGPassP * vec4(direction, 0.0));
  // A fixed pattern of offsets hides the steps without any change between frames.
  float dither = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  float stepLength = kReach / float(kSteps);
  // Past the depths that can hold anything, in the direction that it goes, a ray meets nothing more.
  vec2 depths = vec2(max(_SSRDepthRange.x, origin.z), min(_SSRDepthRange.y, origin.z) - kThickness);
  float before = 0.0;
  float hit = -1.0;
  for (int i = 1; i <= kSteps; ++i) {
    float t = (float(i) - dither) * stepLength;
    vec2 uv = screenAt(ray, t);
    float z = origin.z + direction.z * t;
    if (z > -1e-3 || uv != clamp(uv, 0.0, 1.0) || z > depths.x || z < depths.y)
      break;
    float ahead = z - viewDepthAt(uv);
    if (ahead < 0.0 && ahead > -kThickness) {
      hit = t;
      break;
    }
    before = t;
  }
  if (hit < 0.0) discard;
  for (int i = 0; i < kRefinements; ++i) {
    float middle = 0.5 * (before + hit);
    if (inFront(ray, middle) < 0.0)
      hit = middle;
    else
      before = middle;
  }
  vec2 uv = screenAt(ray, hit);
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
  keepReflected();
}

@pass BlurAround
@fragment
void main() {
  // A 3 x 3 tent through the bilinear filter: the four corners between texels.
  vec2 step = 0.5 * vec2(_BlurStepX, _BlurStepY);
  o_Color = 0.25 * (textureLod(_BlurSource, v_Uv + step, 0.0) + textureLod(_BlurSource, v_Uv - step, 0.0) +
                    textureLod(_BlurSource, v_Uv + vec2(step.x, -step.y), 0.0) +
                    textureLod(_BlurSource, v_Uv - vec2(step.x, -step.y), 0.0));
  keepReflected();
}

@pass Composite
@blend one oneMinusSrcAlpha zero one
@fragment
uniform sampler2D _SSRSource;
void main() {
  o_Color = textureLod(_SSRSource, v_Uv, 0.0);
  // Adds nothing to the picture.
  if (o_Color == vec4(0.0)) discard;
}
