@shader "vaneth/Global/ShadowMapGeneratorClip"
@tag CustomRelpacementTagCastShadow Clip
@cull off
#define CUT_OUT
#include "shadow/caster.glsl"
