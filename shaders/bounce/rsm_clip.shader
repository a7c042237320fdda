@shader "vaneth/Global/RSMGeneratorClip"
@tag CustomRelpacementTagCastShadow Clip
@cull off
#define CUT_OUT
#include "bounce/rsm.glsl"
