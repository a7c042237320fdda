@shader "vaneth/Global/ScreenShadowGeneratorDistance"
// Hair and fur: see-through, and darker the farther the light has come through what lies ahead.
@tag CustomRelpacementTagReceiveShadow Distance
@cull off
@colorMask g
#define TWO_SIDED
#define MIN_COVERAGE 0.1
#define ABSORPTION 0.03
#include "shadow/receiver.glsl"
