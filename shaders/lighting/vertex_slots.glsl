// The three vertex-light slots. GLSL ES cannot paste tokens, so each name is spelled out.
#include "lighting/light.glsl"

@keywords _KEYWORD_VERTEX0_DIRECTIONAL _KEYWORD_VERTEX0_POINT _KEYWORD_VERTEX0_SPOT _KEYWORD_VERTEX0_RECT
@keywords _KEYWORD_VERTEX1_DIRECTIONAL _KEYWORD_VERTEX1_POINT _KEYWORD_VERTEX1_SPOT _KEYWORD_VERTEX1_RECT
@keywords _KEYWORD_VERTEX2_DIRECTIONAL _KEYWORD_VERTEX2_POINT _KEYWORD_VERTEX2_SPOT _KEYWORD_VERTEX2_RECT

#if defined(_KEYWORD_VERTEX0_DIRECTIONAL)
#define VERTEX_LIGHT0 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_VERTEX0_POINT)
#define VERTEX_LIGHT0 LIGHT_POINT
#elif defined(_KEYWORD_VERTEX0_SPOT)
#define VERTEX_LIGHT0 LIGHT_SPOT
#elif defined(_KEYWORD_VERTEX0_RECT)
#define VERTEX_LIGHT0 LIGHT_RECT
#endif

#if defined(_KEYWORD_VERTEX1_DIRECTIONAL)
#define VERTEX_LIGHT1 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_VERTEX1_POINT)
#define VERTEX_LIGHT1 LIGHT_POINT
#elif defined(_KEYWORD_VERTEX1_SPOT)
#define VERTEX_LIGHT1 LIGHT_SPOT
#elif defined(_KEYWORD_VERTEX1_RECT)
#define VERTEX_LIGHT1 LIGHT_RECT
#endif

#if defined(_KEYWORD_VERTEX2_DIRECTIONAL)
#define VERTEX_LIGHT2 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_VERTEX2_POINT)
#define VERTEX_LIGHT2 LIGHT_POINT
#elif defined(_KEYWORD_VERTEX2_SPOT)
#define VERTEX_LIGHT2 LIGHT_SPOT
#elif defined(_KEYWORD_VERTEX2_RECT)
#define VERTEX_LIGHT2 LIGHT_RECT
#endif

uniform bool _CustomLightVertexIsShadowLight0, _CustomLightVertexIsShadowLight1, _CustomLightVertexIsShadowLight2;
uniform bool _CustomLightVertexHasSpecular0, _CustomLightVertexHasSpecular1, _CustomLightVertexHasSpecular2;
uniform bool _CustomLightVertexHasDiffusion0, _CustomLightVertexHasDiffusion1, _CustomLightVertexHasDiffusion2;
uniform vec4 _CustomLightVertexColorCenter0, _CustomLightVertexColorCenter1, _CustomLightVertexColorCenter2;
uniform vec4 _CustomLightVertexColorInner0, _CustomLightVertexColorInner1, _CustomLightVertexColorInner2;
uniform vec4 _CustomLightVertexColorOuter0, _CustomLightVertexColorOuter1, _CustomLightVertexColorOuter2;
uniform vec4 _CustomLightVertexSpotParams00, _CustomLightVertexSpotParams01, _CustomLightVertexSpotParams02;
uniform vec4 _CustomLightVertexSpotParams10, _CustomLightVertexSpotParams11, _CustomLightVertexSpotParams12;
uniform vec4 _CustomLightVertexPosition0, _CustomLightVertexPosition1, _CustomLightVertexPosition2;
uniform vec4 _CustomLightVertexDirection0, _CustomLightVertexDirection1, _CustomLightVertexDirection2;
uniform vec4 _CustomLightVertexAttenuation0, _CustomLightVertexAttenuation1, _CustomLightVertexAttenuation2;
uniform float _CustomLightVertexIntensity0, _CustomLightVertexIntensity1, _CustomLightVertexIntensity2;
uniform float _CustomLightVertexSize0, _CustomLightVertexSize1, _CustomLightVertexSize2;
uniform vec4 _CustomLightVertexTangent0, _CustomLightVertexTangent1, _CustomLightVertexTangent2;
uniform float _CustomLightVertexSourceRadius0, _CustomLightVertexSourceRadius1, _CustomLightVertexSourceRadius2;
uniform float _CustomLightVertexSourceLength0, _CustomLightVertexSourceLength1, _CustomLightVertexSourceLength2;

#ifdef VERTEX_LIGHT0
Light vertexLight0() {
  return Light(VERTEX_LIGHT0, _CustomLightVertexIsShadowLight0, _CustomLightVertexHasSpecular0,
               _CustomLightVertexHasDiffusion0, _CustomLightVertexColorCenter0, _CustomLightVertexColorInner0,
               _CustomLightVertexColorOuter0, _CustomLightVertexSpotParams00, _CustomLightVertexSpotParams10,
               _CustomLightVertexPosition0, _CustomLightVertexDirection0, _CustomLightVertexAttenuation0,
               _CustomLightVertexIntensity0, _CustomLightVertexSize0, _CustomLightVertexTangent0,
               _CustomLightVertexSourceRadius0, _CustomLightVertexSourceLength0);
}
#endif

#ifdef VERTEX_LIGHT1
Light vertexLight1() {
  return Light(VERTEX_LIGHT1, _CustomLightVertexIsShadowLight1, _CustomLightVertexHasSpecular1,
               _CustomLightVertexHasDiffusion1, _CustomLightVertexColorCenter1, _CustomLightVertexColorInner1,
               _CustomLightVertexColorOuter1, _CustomLightVertexSpotParams01, _CustomLightVertexSpotParams11,
               _CustomLightVertexPosition1, _CustomLightVertexDirection1, _CustomLightVertexAttenuation1,
               _CustomLightVertexIntensity1, _CustomLightVertexSize1, _CustomLightVertexTangent1,
               _CustomLightVertexSourceRadius1, _CustomLightVertexSourceLength1);
}
#endif

#ifdef VERTEX_LIGHT2
Light vertexLight2() {
  return Light(VERTEX_LIGHT2, _CustomLightVertexIsShadowLight2, _CustomLightVertexHasSpecular2,
               _CustomLightVertexHasDiffusion2, _CustomLightVertexColorCenter2, _CustomLightVertexColorInner2,
               _CustomLightVertexColorOuter2, _CustomLightVertexSpotParams02, _CustomLightVertexSpotParams12,
               _CustomLightVertexPosition2, _CustomLightVertexDirection2, _CustomLightVertexAttenuation2,
               _CustomLightVertexIntensity2, _CustomLightVertexSize2, _CustomLightVertexTangent2,
               _CustomLightVertexSourceRadius2, _CustomLightVertexSourceLength2);
}
#endif
