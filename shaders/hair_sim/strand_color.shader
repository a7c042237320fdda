@shader "HairSim/StrandColor"
// Pass 0 keeps the nearest strand of each pixel and its depth; pass 1 sums the strands behind it. The resolve
// composes the two over the scene.
@cull off
#include "hair_sim/strand_color.glsl"

@pass FillColor0
@blend off

@pass FillColor1
@depthWrite off
@blend one one
