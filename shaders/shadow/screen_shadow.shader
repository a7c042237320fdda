@shader "vaneth/Global/ScreenShadowGenerator"
// Solid surfaces.
@tag CustomRelpacementTagReceiveShadow Opaque
#include "shadow/receiver.glsl"
