@shader "vaneth/Global/ShadowMapGenerator"
@tag CustomRelpacementTagCastShadow Opaque
@cull off
#include "shadow/caster.glsl"
