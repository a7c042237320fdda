// Strands lit as fibres: a diffuse term that follows the angle to the fibre, two highlights shifted along it, the
// light that the hair in front lets through, and its forward scatter that makes edges glow against a back light.
@property _MainTex white
@property _MainColor 0.35 0.22 0.14 1
@property _SpecularColor 1 0.95 0.9 1
@property _SpecularColorSecondary 0.8 0.55 0.4 1
@property _SpecularShift 0.08
@property _SpecularPower 80
@property _ScatterColor 1 0.7 0.45 1
@property _EffectiveTransmittanceDensity 1
#define STRAND_READS_TRANSMITTANCE
#define SURFACE_AVATAR
#define SURFACE_ROUGH
#define SURFACE_RESPONSE
// Their shadow is the see-through one of the screen shadow, which the strands' own pass writes.
#define SURFACE_TRANSPARENT
// The strands are drawn outside the cameras' lists, so the bounced light's pre-pass holds nothing of them.
#define SURFACE_OWN_BOUNCED_LIGHT
#define SURFACE_FIELDS vec3 strand; float transmittance;
#include "hair_sim/strand_draw.glsl"
#include "hair_sim/strand_transmittance.glsl"
#include "lighting/lighting.glsl"

uniform float _EffectiveTransmittanceDensity;
VARYING vec3 v_StrandTangent;
VARYING float v_Transmittance;
VARYING vec3 v_TransmittanceLight;  // Towards the light of the transmittance maps; none without them

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  passLitVertex(vertex);
  v_StrandTangent = vertex.tangent.xyz;
  v_Transmittance = effectiveTransmittance(vertex.position, _EffectiveTransmittanceDensity);
  v_TransmittanceLight = transmittanceLightDirection();
}

#else
uniform sampler2D _MainTex;
uniform vec4 _MainColor, _SpecularColor, _SpecularColorSecondary, _ScatterColor;
uniform float _SpecularShift, _SpecularPower;
uniform sampler2D _CustomTDepthTexture;

float fibreHighlight(vec3 strand, vec3 normal, float shift, vec3 halfway, float power) {
  vec3 shifted = normalize(strand + shift * normal);
  float along = dot(shifted, halfway);
  return pow(sqrt(max(1.0 - along * along, 0.0)), power);
}

Reflected surfaceResponse(Surface surface, IncidentLight light) {
  vec3 strand = surface.strand;
  float tDotL = dot(strand, light.direction);
  float sinTL = sqrt(max(1.0 - tDotL * tDotL, 0.0));
  float wrap = clamp((dot(surface.normal, light.direction) + 0.5) / 1.5, 0.0, 1.0);
  vec3 halfway = normalize(light.direction + surface.view);
  float lit = surface.transmittance;
  vec3 specular = _SpecularColor.rgb * fibreHighlight(strand, surface.normal, -_SpecularShift, halfway, _SpecularPower) +
                  _SpecularColorSecondary.rgb * surface.albedo *
                      fibreHighlight(strand, surface.normal, 2.0 * _SpecularShift, halfway, 0.25 * _SpecularPower);
  return Reflected(vec3(sinTL * wrap * lit), specular * 0.25 * wrap * lit);
}

#ifndef PASS_FillColor1
layout(location = 1) out vec4 o_StrandDepth;
#endif

void main() {
  vec4 texel = texture(_MainTex, v_StrandUv);
  float alpha = v_StrandCoverage * texel.a * _MainColor.a;
  if (alpha < 0.002)
    discard;
#ifdef PASS_FillColor1
  // The nearest strand is in the first layer already.
  float front = texelFetch(_CustomTDepthTexture, ivec2(gl_FragCoord.xy), 0).r;
  if (gl_FragCoord.z <= front + 1e-6)
    discard;
#endif
  Surface surface = beginSurface();
  surface.strand = normalize(v_StrandTangent);
  surface.albedo = srgbToLinear(texel.rgb * _MainColor.rgb);
  surface.roughness = 0.6;
  surface.transmittance = v_Transmittance;
  surface.alpha = alpha;
  // Light from behind that the hair lets through passes along the fibres towards the viewer, tinted by them far less
  // than a bounce is: so thin hair against the light glows, and the thick hair in front of the head does not. The maps
  // hold the hair alone, so what the body hides from the light takes the shadow's share as the bounce does.
  float behind = max(-dot(surface.view, v_TransmittanceLight), 0.0);
  surface.emission = _ScatterColor.rgb * sqrt(surface.albedo) * pow(behind, 4.0) * v_Transmittance * shadowVisibility();
  vec4 shaded = shadeSurface(surface);
#ifdef PASS_FillColor1
  o_Color = vec4(shaded.rgb * alpha, alpha);
#else
  o_Color = vec4(shaded.rgb, alpha);
  o_StrandDepth = vec4(gl_FragCoord.z);
#endif
}
#endif
