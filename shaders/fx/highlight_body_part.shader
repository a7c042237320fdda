@shader "FX/HighLightBodyPart"
// Lights up the avatar's skin over the finished frame: a glow that gathers at the outline, where the skin turns away
// from the eye, over a faint tint of the whole part. "mask_red" scales it from none (0) to full (1 and above). Each
// part first sets the depth under itself aside and finds its own nearest surface, so that what lies inside the head
// does not glow through the face; "_SceneDepth", the frame's depth where there is one, hides what the eyes, the shoes
// or anything else in front of the skin cover.
@queue overlay
@property _MainTex white
@property mask_red 9999
@property warning 0
@default _SceneDepth white

uniform sampler2D _MainTex;
uniform sampler2D _SceneDepth;
uniform vec4 _CustomGPassZBufferParams;
VARYING vec3 v_Position;
VARYING vec3 v_Normal;
VARYING vec2 v_Uv;

@vertex
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_Position = world.xyz;
  v_Normal = normalize(u_NormalMatrix * a_Normal);
  v_Uv = a_Uv0;
  gl_Position = u_ViewProjection * world;
}

@common
#ifdef FRAGMENT
// Where the garments hide the skin, as the skin itself leaves it out.
void keepSkin() {
  if (texture(_MainTex, v_Uv).a < 0.5) discard;
}
#endif

@pass Far
@colorMask none
@depthTest always
@fragment
void main() {
  keepSkin();
  gl_FragDepth = 1.0;
}

@pass Nearest
@colorMask none
@fragment
void main() {
  keepSkin();
}

@pass Glow
@blend one one
@depthTest equal
@depthWrite off
@fragment
uniform float mask_red;
uniform float warning;
layout(location = 0) out vec4 o_Color;

// Along the view, from a depth of this camera's window.
float eyeDistance(float window) {
  float near = u_CameraParams.x, far = u_CameraParams.y;
  return u_CameraParams.z > 0.0 ? mix(near, far, window) : near * far / (far - window * (far - near));
}

void main() {
  keepSkin();
  // The skin drawn in the frame lies where the copy is, give or take what its own shading moves it by. The far plane
  // is where nothing was drawn, or where there is no depth.
  float scene = texture(_SceneDepth, gl_FragCoord.xy * u_TargetSize.zw).r;
  vec4 z = _CustomGPassZBufferParams;
  if (scene < 1.0 && eyeDistance(gl_FragCoord.z) > 1.0 / (scene * z.z + z.w) + 0.003) discard;
  vec3 view = normalize(u_CameraParams.z > 0.0 ? u_InverseView[2].xyz : u_CameraPosition - v_Position);
  float facing = abs(dot(normalize(v_Normal), view));
  float glow = 0.06 + 0.6 * pow(1.0 - facing, 3.0);
  vec3 color = mix(vec3(0.3, 0.7, 1.0), vec3(1.0, 0.25, 0.2), clamp(warning, 0.0, 1.0));
  o_Color = vec4(color * glow * clamp(mask_red, 0.0, 1.0), 1.0);
}
