@shader "vaneth/Global/ShadowMapGenerator"
@tag CustomRelpacementTagCastShadow Opaque
#include "shadow/caster.glsl"
