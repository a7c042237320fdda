@shader "HairSim/StrandScreenShadow"
// How much of the shadow light each visible strand loses, darker the farther the light has come through hair. A strand
// covers a small share of its pixels, so like every see-through surface it writes green alone and leaves the shadow of
// what lies behind it in red: over her neck, strands that wrote both dotted the skin with their own shadow.
@cull off
@colorMask g
#define TWO_SIDED
#define ABSORPTION 0.03
#include "hair_sim/strand_draw.glsl"
#include "shadow/receiver.glsl"
