@shader "vaneth/Global/RSMGenerator"
@tag CustomRelpacementTagCastShadow Opaque
#include "bounce/rsm.glsl"
