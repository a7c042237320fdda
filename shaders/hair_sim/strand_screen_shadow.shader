@shader "HairSim/StrandScreenShadow"
// How much of the shadow light each visible strand loses, darker the farther the light has come through hair.
@cull off
#define TWO_SIDED
#define ABSORPTION 0.03
#include "hair_sim/strand_draw.glsl"
#include "shadow/receiver.glsl"
