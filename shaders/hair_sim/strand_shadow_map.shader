@shader "HairSim/StrandShadowMap"
// The strands' depth seen from the shadow light.
@cull off
#include "hair_sim/strand_draw.glsl"
#include "shadow/caster.glsl"
