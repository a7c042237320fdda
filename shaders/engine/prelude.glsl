// What the engine puts ahead of every stage. docs/shaders.md describes these names.
precision highp float;
precision highp int;
precision highp sampler2D;
precision highp sampler3D;
precision highp samplerCube;
precision highp image2D;
precision highp image3D;

#ifdef VERTEX
#define VARYING out
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Tangent;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec2 a_Uv0;
layout(location = 5) in vec2 a_Uv1;
layout(location = 6) in vec2 a_Uv2;
layout(location = 7) in vec2 a_Uv3;
// Passes that draw over one another's depth must arrive at the very same positions.
invariant gl_Position;
#else
#define VARYING in
#endif

#if defined(VERTEX) && defined(INSTANCED)
layout(location = 8) in mat4 a_Model;
#define u_Model a_Model
#define u_NormalMatrix transpose(inverse(mat3(a_Model)))
#else
uniform mat4 u_Model;
uniform mat3 u_NormalMatrix;
#endif

uniform mat4 u_View;
uniform mat4 u_InverseView;
uniform mat4 u_Projection;
uniform mat4 u_ViewProjection;
uniform vec3 u_CameraPosition;
uniform vec4 u_CameraParams;
uniform vec4 u_TargetSize;
uniform vec2 u_Time;
