@shader "vaneth/Global/ScreenShadowGeneratorTransparent"
// See-through surfaces write green alone, which leaves the shadow of what is behind them in red.
@tag CustomRelpacementTagReceiveShadow Transparent
@cull off
@colorMask g
#define TWO_SIDED
#define MIN_COVERAGE 0.1
#include "shadow/receiver.glsl"
