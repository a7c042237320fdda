// For the passes that draw a material's shape instead of its colour (shadow maps, the G pass, what the light sees):
// they cut a dissolving material where its lit pass does, so that what is gone casts no shadow and hides nothing.
#include "lighting/dissolve.glsl"

#ifdef ENABLE_NOSIE_DISSOLVE
VARYING vec3 v_DissolvePosition;
VARYING vec3 v_DissolveNormal;
#endif

#ifdef VERTEX
void passDissolve(vec3 position, vec3 normal) {
#ifdef ENABLE_NOSIE_DISSOLVE
  v_DissolvePosition = position;
  v_DissolveNormal = normal;
#endif
}
#else
void cutDissolved() {
#ifdef ENABLE_NOSIE_DISSOLVE
  dissolveGlow(v_DissolvePosition, normalize(v_DissolveNormal));
#endif
}
#endif
