// Strands lit as fibres: a diffuse term that follows the angle to the fibre, two highlights shifted along it, the
// light that the hair in front lets through, and its forward scatter that makes edges glow against a back light.
@property _MainTex white
@property _MainColor 0.35 0.22 0.14 1
@property _SpecularColor 1 0.95 0.9 1
@property _SpecularColorSecondary 0.8 0.55 0.4 1
@property _SpecularShift 0.08
@property _SpecularPower 80
@property _ScatterColor 1 0.7 0.45 1
@property _ScatterEdge 3
@property _StrandTint 0.35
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
VARYING float v_StrandEdge;         // 1 where the hair's outward normal lies across the view, 0 where it faces it

#ifdef VERTEX
void main() {
  MeshVertex vertex = meshVertex();
  passLitVertex(vertex);
  v_StrandTangent = vertex.tangent.xyz;
  v_Transmittance = effectiveTransmittance(vertex.position, _EffectiveTransmittanceDensity);
  v_TransmittanceLight = transmittanceLightDirection();
  // Without outward normals the ribbon's own faces the camera, which tells no edge: every strand may glow.
  vec3 view = u_CameraParams.z > 0.0 ? u_InverseView[2].xyz : normalize(u_CameraPosition - vertex.position);
  v_StrandEdge = g_SkinedMeshNormalsUsed != 0 ? 1.0 - abs(dot(vertex.normal, view)) : 1.0;
}

#else
uniform sampler2D _MainTex;
uniform vec4 _MainColor, _SpecularColor, _SpecularColorSecondary, _ScatterColor;
uniform float _SpecularShift, _SpecularPower, _ScatterEdge, _StrandTint;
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

// The irradiance of the shadow light, from which the transmittance maps are rendered; none without it.
vec3 shadowLightIrradiance(vec3 position) {
#ifdef PIXEL_LIGHT0
  if (pixelLight0().isShadowLight)
    return incidentLight(pixelLight0(), position).irradiance;
#endif
#ifdef PIXEL_LIGHT1
  if (pixelLight1().isShadowLight)
    return incidentLight(pixelLight1(), position).irradiance;
#endif
#ifdef PIXEL_LIGHT2
  if (pixelLight2().isShadowLight)
    return incidentLight(pixelLight2(), position).irradiance;
#endif
  return vec3(0.0);
}

// Light from behind that the hair lets through passes along the fibres towards the viewer, tinted by them far less
// than a bounce is: so thin hair against the light glows, and the thick hair in front of the head does not. The hair
// is seen thinnest where its outward normal lies across the view, at its outline, where the glow is strongest
// (`edge` 1) and `_ScatterEdge` times what it is where the hair faces the viewer. What the fibres scatter forward goes
// on through the hair farther than what they shade, so the glow takes the square root of the share that reaches the
// strand. The maps hold the hair alone, so what the body hides from the light takes the shadow's share as the bounce
// does.
vec3 backLightScatter(Surface surface, vec3 towardsLight, float edge, float transmittance) {
  float behind = max(-dot(surface.view, towardsLight), 0.0);
  float outline = mix(1.0, _ScatterEdge, edge * edge);
  return _ScatterColor.rgb * sqrt(surface.albedo) * shadowLightIrradiance(surface.position) * pow(behind, 4.0) *
         outline * sqrt(transmittance) * shadowVisibility();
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
  // Each strand a little lighter or darker than the next, by its own hash, so that single strands are seen in the
  // mass rather than one even sheet.
  surface.albedo = srgbToLinear(texel.rgb * _MainColor.rgb) * (1.0 + _StrandTint * (2.0 * v_StrandUv.x - 1.0));
  surface.roughness = 0.6;
  surface.transmittance = v_Transmittance;
  surface.alpha = alpha;
  surface.emission = backLightScatter(surface, v_TransmittanceLight, v_StrandEdge, v_Transmittance);
  vec4 shaded = shadeSurface(surface);
#ifdef PASS_FillColor1
  o_Color = vec4(shaded.rgb * alpha, alpha);
#else
  o_Color = vec4(shaded.rgb, alpha);
  o_StrandDepth = vec4(gl_FragCoord.z);
#endif
}
#endif
