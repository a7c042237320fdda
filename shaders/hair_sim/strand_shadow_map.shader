@shader "HairSim/StrandShadowMap"
// The strands' depth seen from the shadow light. A ribbon of one texel breaks up into single texels, each of which the
// receivers' filter spreads into a spot of its own: a dotted shadow on her neck. Two texels keep a strand whole.
@cull off
#define RIBBON_MIN_PIXELS 2.0
#include "hair_sim/strand_draw.glsl"
#include "shadow/caster.glsl"
