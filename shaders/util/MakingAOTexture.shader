// Bakes ambient occlusion into a mesh's texture space. Each draw adds the light from one direction, wherever a depth map
// rendered from that direction does not hide the surface; over N even directions with a weight of 4 / N, open surface adds up to 1.
@shader "vaneth/Global/Making/MakingAOTexture"
@cull off
@depthTest always
@depthWrite off
@blend one one
@property _OccluderDepth white
@property _ToLight 0 1 0
@property _Weight 1
@property _DepthBias 0.002

VARYING vec3 v_Position;
VARYING vec3 v_Normal;

@vertex
void main() {
    v_Position = (u_Model * vec4(a_Position, 1.0)).xyz;
    v_Normal = u_NormalMatrix * a_Normal;
    gl_Position = vec4(a_Uv0 * 2.0 - 1.0, 0.0, 1.0);
}

@fragment
uniform sampler2D _OccluderDepth;
// The orthographic view and projection of that map.
uniform mat4 _OccluderVP;
uniform vec3 _ToLight;
uniform float _Weight;
uniform float _DepthBias;
layout(location = 0) out vec4 o_Color;

void main() {
    vec3 inMap = (_OccluderVP * vec4(v_Position, 1.0)).xyz * 0.5 + 0.5;
    float open = step(inMap.z - _DepthBias, texture(_OccluderDepth, inMap.xy).r);
    o_Color = vec4(open * _Weight * max(dot(normalize(v_Normal), _ToLight), 0.0));
}
