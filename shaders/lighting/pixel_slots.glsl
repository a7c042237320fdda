// The three pixel-light slots. GLSL ES cannot paste tokens, so each name is spelled out.
#include "lighting/light.glsl"

@keywords _KEYWORD_PIXEL0_DIRECTIONAL _KEYWORD_PIXEL0_POINT _KEYWORD_PIXEL0_SPOT _KEYWORD_PIXEL0_RECT
@keywords _KEYWORD_PIXEL1_DIRECTIONAL _KEYWORD_PIXEL1_POINT _KEYWORD_PIXEL1_SPOT _KEYWORD_PIXEL1_RECT
@keywords _KEYWORD_PIXEL2_DIRECTIONAL _KEYWORD_PIXEL2_POINT _KEYWORD_PIXEL2_SPOT _KEYWORD_PIXEL2_RECT

#if defined(_KEYWORD_PIXEL0_DIRECTIONAL)
#define PIXEL_LIGHT0 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_PIXEL0_POINT)
#define PIXEL_LIGHT0 LIGHT_POINT
#elif defined(_KEYWORD_PIXEL0_SPOT)
#define PIXEL_LIGHT0 LIGHT_SPOT
#elif defined(_KEYWORD_PIXEL0_RECT)
#define PIXEL_LIGHT0 LIGHT_RECT
#endif

#if defined(_KEYWORD_PIXEL1_DIRECTIONAL)
#define PIXEL_LIGHT1 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_PIXEL1_POINT)
#define PIXEL_LIGHT1 LIGHT_POINT
#elif defined(_KEYWORD_PIXEL1_SPOT)
#define PIXEL_LIGHT1 LIGHT_SPOT
#elif defined(_KEYWORD_PIXEL1_RECT)
#define PIXEL_LIGHT1 LIGHT_RECT
#endif

#if defined(_KEYWORD_PIXEL2_DIRECTIONAL)
#define PIXEL_LIGHT2 LIGHT_DIRECTIONAL
#elif defined(_KEYWORD_PIXEL2_POINT)
#define PIXEL_LIGHT2 LIGHT_POINT
#elif defined(_KEYWORD_PIXEL2_SPOT)
#define PIXEL_LIGHT2 LIGHT_SPOT
#elif defined(_KEYWORD_PIXEL2_RECT)
#define PIXEL_LIGHT2 LIGHT_RECT
#endif

uniform bool _CustomLightPixelIsShadowLight0, _CustomLightPixelIsShadowLight1, _CustomLightPixelIsShadowLight2;
uniform bool _CustomLightPixelHasSpecular0, _CustomLightPixelHasSpecular1, _CustomLightPixelHasSpecular2;
uniform bool _CustomLightPixelHasDiffusion0, _CustomLightPixelHasDiffusion1, _CustomLightPixelHasDiffusion2;
uniform vec4 _CustomLightPixelColorCenter0, _CustomLightPixelColorCenter1, _CustomLightPixelColorCenter2;
uniform vec4 _CustomLightPixelColorInner0, _CustomLightPixelColorInner1, _CustomLightPixelColorInner2;
uniform vec4 _CustomLightPixelColorOuter0, _CustomLightPixelColorOuter1, _CustomLightPixelColorOuter2;
uniform vec4 _CustomLightPixelSpotParams00, _CustomLightPixelSpotParams01, _CustomLightPixelSpotParams02;
uniform vec4 _CustomLightPixelSpotParams10, _CustomLightPixelSpotParams11, _CustomLightPixelSpotParams12;
uniform vec4 _CustomLightPixelPosition0, _CustomLightPixelPosition1, _CustomLightPixelPosition2;
uniform vec4 _CustomLightPixelDirection0, _CustomLightPixelDirection1, _CustomLightPixelDirection2;
uniform vec4 _CustomLightPixelAttenuation0, _CustomLightPixelAttenuation1, _CustomLightPixelAttenuation2;
uniform float _CustomLightPixelIntensity0, _CustomLightPixelIntensity1, _CustomLightPixelIntensity2;
uniform float _CustomLightPixelSize0, _CustomLightPixelSize1, _CustomLightPixelSize2;
uniform vec4 _CustomLightPixelTangent0, _CustomLightPixelTangent1, _CustomLightPixelTangent2;
uniform float _CustomLightPixelSourceRadius0, _CustomLightPixelSourceRadius1, _CustomLightPixelSourceRadius2;
uniform float _CustomLightPixelSourceLength0, _CustomLightPixelSourceLength1, _CustomLightPixelSourceLength2;

#ifdef PIXEL_LIGHT0
Light pixelLight0() {
  return Light(PIXEL_LIGHT0, _CustomLightPixelIsShadowLight0, _CustomLightPixelHasSpecular0,
               _CustomLightPixelHasDiffusion0, _CustomLightPixelColorCenter0, _CustomLightPixelColorInner0,
               _CustomLightPixelColorOuter0, _CustomLightPixelSpotParams00, _CustomLightPixelSpotParams10,
               _CustomLightPixelPosition0, _CustomLightPixelDirection0, _CustomLightPixelAttenuation0,
               _CustomLightPixelIntensity0, _CustomLightPixelSize0, _CustomLightPixelTangent0,
               _CustomLightPixelSourceRadius0, _CustomLightPixelSourceLength0);
}
#endif

#ifdef PIXEL_LIGHT1
Light pixelLight1() {
  return Light(PIXEL_LIGHT1, _CustomLightPixelIsShadowLight1, _CustomLightPixelHasSpecular1,
               _CustomLightPixelHasDiffusion1, _CustomLightPixelColorCenter1, _CustomLightPixelColorInner1,
               _CustomLightPixelColorOuter1, _CustomLightPixelSpotParams01, _CustomLightPixelSpotParams11,
               _CustomLightPixelPosition1, _CustomLightPixelDirection1, _CustomLightPixelAttenuation1,
               _CustomLightPixelIntensity1, _CustomLightPixelSize1, _CustomLightPixelTangent1,
               _CustomLightPixelSourceRadius1, _CustomLightPixelSourceLength1);
}
#endif

#ifdef PIXEL_LIGHT2
Light pixelLight2() {
  return Light(PIXEL_LIGHT2, _CustomLightPixelIsShadowLight2, _CustomLightPixelHasSpecular2,
               _CustomLightPixelHasDiffusion2, _CustomLightPixelColorCenter2, _CustomLightPixelColorInner2,
               _CustomLightPixelColorOuter2, _CustomLightPixelSpotParams02, _CustomLightPixelSpotParams12,
               _CustomLightPixelPosition2, _CustomLightPixelDirection2, _CustomLightPixelAttenuation2,
               _CustomLightPixelIntensity2, _CustomLightPixelSize2, _CustomLightPixelTangent2,
               _CustomLightPixelSourceRadius2, _CustomLightPixelSourceLength2);
}
#endif
