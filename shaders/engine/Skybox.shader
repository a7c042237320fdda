// Shows the cubemap _Tex, turned about the vertical axis by _Rotation degrees.
@shader "Engine/Skybox"
@cull off
@depthTest always
@depthWrite off
@property _Tex grey
@property _Rotation 0

VARYING vec3 v_Direction;

@vertex
uniform float _Rotation;

void main() {
    vec4 inView = inverse(u_Projection) * vec4(a_Position.xy, 0.0, 1.0);
    vec3 direction = mat3(u_InverseView) * (inView.xyz / inView.w);
    float s = sin(radians(_Rotation));
    float c = cos(radians(_Rotation));
    v_Direction = vec3(c * direction.x - s * direction.z, direction.y, s * direction.x + c * direction.z);
    gl_Position = vec4(a_Position, 1.0);
}

@fragment
uniform samplerCube _Tex;
layout(location = 0) out vec4 o_Color;

void main() {
    o_Color = vec4(textureLod(_Tex, v_Direction, 0.0).rgb, 1.0);
}
