@shader "Corvanta/AudienceFigure"
// A figure card of the crowd: lit, both sides, cut out where its texture is clear.
@queue cutout
@cull off
// The crowd is drawn by the scene's camera alone, so the bounced light's pre-pass holds nothing of it.
#define SURFACE_OWN_BOUNCED_LIGHT
#include "lighting/standard_material.glsl"

@fragment
void main() {
  Surface surface = standardSurface();
  if (surface.alpha < _Cutoff) discard;
  surface.alpha = 1.0;
  writeSurface(surface);
}
