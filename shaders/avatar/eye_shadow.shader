@shader "Corvanta/Avatar/EyeShadow"
// Up to seven colours, each through a channel of two masks, laid over one another in order.
@queue cutout+10
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha zero one
@keywords _KEYWORD_DECAL_COLORELEMENT_C8 _KEYWORD_DECAL_COLORELEMENT_C4
@property _CombineColor1 0 0 0 0
@property _CombineColor2 0 0 0 0
@property _CombineColor3 0 0 0 0
@property _CombineColor4 0 0 0 0
@property _CombineColor5 0 0 0 0
@property _CombineColor6 0 0 0 0
@property _CombineColor7 0 0 0 0
@property _CombineColorMaskMap1 black
@property _CombineColorMaskMap2 black
@property _MorphLayerGlossMetalSpecAnisoMap black
@property _MorphLayerGlossIndex 0
@property _MainTex white
#include "avatar/make_up.glsl"

@fragment
uniform vec4 _CombineColor1, _CombineColor2, _CombineColor3, _CombineColor4, _CombineColor5, _CombineColor6, _CombineColor7;
uniform sampler2D _CombineColorMaskMap1, _CombineColorMaskMap2, _MorphLayerGlossMetalSpecAnisoMap;

const vec3 POWDER_FINISH = vec3(0.35, 0.0, 0.4);

// `layers` is premultiplied.
void layOn(inout vec4 layers, vec4 color, float mask) {
  layers = mix(layers, vec4(color.rgb, 1.0), color.a * mask);
}

void main() {
  vec4 layers = vec4(0.0);
  vec4 first = regionTexel(_CombineColorMaskMap1);
  layOn(layers, _CombineColor1, first.r);
#if defined(_KEYWORD_DECAL_COLORELEMENT_C4) || defined(_KEYWORD_DECAL_COLORELEMENT_C8)
  layOn(layers, _CombineColor2, first.g);
  layOn(layers, _CombineColor3, first.b);
  layOn(layers, _CombineColor4, first.a);
#endif
#ifdef _KEYWORD_DECAL_COLORELEMENT_C8
  vec4 second = regionTexel(_CombineColorMaskMap2);
  layOn(layers, _CombineColor5, second.r);
  layOn(layers, _CombineColor6, second.g);
  layOn(layers, _CombineColor7, second.b);
#endif
  Surface surface = beginMakeUp(layers.rgb / max(layers.a, 1e-4) * skinRelief(), layers.a);
  setFinish(surface, max(regionTexel(_MorphLayerGlossMetalSpecAnisoMap).rgb, POWDER_FINISH));
  writeSurface(surface);
}
