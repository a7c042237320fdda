// Make-up of one colour. A product with five colours or more gives them as `_CombineColor1` and on, and the first counts.
// That one is no property, because a material that has it is never given `_MainColor`.
@keywords _KEYWORD_DECAL_COLORELEMENT_C8
@property _MainColor 1 1 1 1
#include "avatar/make_up.glsl"

#ifdef FRAGMENT
#ifdef _KEYWORD_DECAL_COLORELEMENT_C8
#define PRODUCT_COLOR _CombineColor1
#else
#define PRODUCT_COLOR _MainColor
#endif
uniform vec4 PRODUCT_COLOR;
#endif
