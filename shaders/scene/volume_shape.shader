@shader "Corvanta/VolumeShape"
// A see-through sphere or cube of haze on layer 13. Each pixel marches the part of its view ray that lies inside the
// shape and in front of the scene (the G pass's depth, where there is one), with a density that follows a curve from
// the shape's rim (s = 1) to its middle (s = 0): max(p0 + p1 (1 - s) + p2 (1 - s)², 0) ^ exponent, from "_VTParams".
// "_Color" is the haze's colour, its alpha the density in the middle per unit of "_Radius". It writes its colour
// premultiplied and multiplies what it lets through into alpha.
@queue transparent
@cull front
@depthTest always
@depthWrite off
@blend one oneMinusSrcAlpha zero oneMinusSrcAlpha
@keywords _KEYWORDVTSHAPE_SPHERE _KEYWORDVTSHAPE_CUBE
@property _Color 0.8 0.85 0.9 2
@property _Radius 0.5
@property _VTParams 0 0 1 1
@property _ProjInfo 0 0 0 0
@default _CustomGPassScreenDepth white
@default _CustomGPassZBufferParams 0 0 0 1

VARYING vec3 v_Position;
// The eye and the way from it to this point in the shape's own space. Both are affine in the world position, so that
// they interpolate as they are and the fragment stage inverts no matrix.
VARYING vec3 v_ObjectEye;
VARYING vec3 v_ObjectRay;

// Where the view ray through a world position starts: an orthographic view's lies far behind it along the view axis.
vec3 eyeFor(vec3 world) {
  return u_CameraParams.z > 0.0 ? world + u_InverseView[2].xyz * 100.0 : u_CameraPosition;
}

@vertex
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_Position = world.xyz;
  mat4 toObject = inverse(u_Model);
  vec3 eye = eyeFor(world.xyz);
  v_ObjectEye = (toObject * vec4(eye, 1.0)).xyz;
  v_ObjectRay = (toObject * vec4(world.xyz - eye, 0.0)).xyz;
  gl_Position = u_ViewProjection * world;
}

@fragment
uniform vec4 _Color;
uniform float _Radius;
uniform vec4 _VTParams;
uniform sampler2D _CustomGPassScreenDepth;
uniform vec4 _CustomGPassZBufferParams;
layout(location = 0) out vec4 o_Color;

const int STEPS = 24;

// The entry and exit distances of a ray through the shape, in the shape's own space; empty when x > y.
vec2 span(vec3 origin, vec3 direction) {
#ifdef _KEYWORDVTSHAPE_CUBE
  vec3 inverse = 1.0 / direction;
  vec3 a = (-_Radius - origin) * inverse;
  vec3 b = (_Radius - origin) * inverse;
  vec3 near = min(a, b);
  vec3 far = max(a, b);
  return vec2(max(max(near.x, near.y), near.z), min(min(far.x, far.y), far.z));
#else
  float b = dot(origin, direction);
  float c = dot(origin, origin) - _Radius * _Radius;
  float h = b * b - dot(direction, direction) * c;
  if (h < 0.0) return vec2(1.0, 0.0);
  float root = sqrt(h);
  return vec2(-b - root, -b + root) / dot(direction, direction);
#endif
}

// The curve before its exponent.
float curveAt(vec3 at) {
#ifdef _KEYWORDVTSHAPE_CUBE
  vec3 off = abs(at);
  float s = max(max(off.x, off.y), off.z) / _Radius;
#else
  float s = length(at) / _Radius;
#endif
  float inside = 1.0 - clamp(s, 0.0, 1.0);
  return max(_VTParams.x + _VTParams.y * inside + _VTParams.z * inside * inside, 0.0);
}

void main() {
  vec3 toPoint = v_Position - eyeFor(v_Position);
  float inverseReach = inversesqrt(dot(toPoint, toPoint));
  vec3 worldDirection = toPoint * inverseReach;
  vec3 origin = v_ObjectEye;
  vec3 direction = v_ObjectRay * inverseReach;
  // Distances along the ray are in world units: the object's scale is in the direction's length.
  vec2 inside = span(origin, direction);
  float forward = dot(worldDirection, -u_InverseView[2].xyz);
  float stored = texelFetch(_CustomGPassScreenDepth, ivec2(gl_FragCoord.xy * vec2(textureSize(_CustomGPassScreenDepth, 0)) * u_TargetSize.zw), 0).r;
  float sceneDistance = stored >= 1.0 ? 1e9 : 1.0 / (stored * _CustomGPassZBufferParams.z + _CustomGPassZBufferParams.w) / max(forward, 1e-4);
  inside.x = max(inside.x, 0.0);
  inside.y = min(inside.y, sceneDistance);
  if (inside.y <= inside.x) discard;

  float step = (inside.y - inside.x) / float(STEPS);
  float scale = length((u_Model * vec4(1.0, 0.0, 0.0, 0.0)).xyz);
  float depth = 0.0;
  // The usual exponent of 1 spares a power at every step; the branch is the same for every pixel.
  if (_VTParams.w == 1.0) {
    for (int i = 0; i < STEPS; ++i)
      depth += curveAt(origin + direction * (inside.x + (float(i) + 0.5) * step));
  } else {
    float exponent = max(_VTParams.w, 1e-3);
    for (int i = 0; i < STEPS; ++i)
      depth += pow(curveAt(origin + direction * (inside.x + (float(i) + 0.5) * step)), exponent);
  }
  float through = exp(-depth * step * _Color.a / max(_Radius * scale, 1e-4));
  o_Color = vec4(_Color.rgb * (1.0 - through), 1.0 - through);
}
