@shader "vaneth/Global/ScreenShadowGeneratorTwice"
// Cut-outs that are seen from both sides.
@tag CustomRelpacementTagReceiveShadow Twice
@cull off
#define TWO_SIDED
#define MIN_COVERAGE _Cutoff
#include "shadow/receiver.glsl"
