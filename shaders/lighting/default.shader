@shader "Corvanta/DefaultShader"
@tag CustomRelpacementTagGPass Opaque
@tag CustomRelpacementTagMirrorReflection Opaque
@tag CustomRelpacementTagReceiveSSR Opaque
@tag CustomRelpacementTagCastShadow Opaque
@tag CustomRelpacementTagReceiveShadow Opaque
#include "lighting/standard_material.glsl"

@fragment
void main() {
  Surface surface = standardSurface();
  surface.alpha = 1.0;
  writeSurface(surface);
}
