@shader "HairSim/StrandTransmittanceDepth"
// The depth of the first strand seen from the shadow light, for the transmittance tables.
@cull off
#include "hair_sim/strand_draw.glsl"

@vertex
void main() {
  gl_Position = clipPosition(meshVertex());
}

@fragment
layout(location = 0) out vec4 o_Depth;
void main() {
  if (v_StrandCoverage <= 0.0)
    discard;
  o_Depth = vec4(gl_FragCoord.z);
}
