@shader "HairSim/FineStrandColor"
// Fine hair, such as brows, laid straight over the scene in one pass.
@cull off
@depthWrite off
@blend srcAlpha oneMinusSrcAlpha zero one
#include "hair_sim/strand_color.glsl"
