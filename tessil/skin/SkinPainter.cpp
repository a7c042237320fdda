/*
 * Paints the skin textures of a look with shader passes that start from the standard skin's maps.
 * The slow intermediate results live in Retouch for the face and BodyTone for the body, while the
 * strengths of smoothing and whitening go in as uniforms, so one such object serves many redraws.
 * The overloads of DrawHead and DrawBody without one make it for a single call. Body and overlays
 * are tinted by comparing small copies of the face and the standard head, and a baked map corrects
 * the body near the neck. The caller must check Fits before using a Retouch or BodyTone again.
 */
#include "tessil/skin/SkinPainter.h"

#include "tessil/gl/Pass.h"
#include "tessil/gl/Texture.h"
#include "tessil/skin/LayoutMap.h"
#include "tessil/skin/StandardSkin.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <optional>

namespace tessil::SkinPainter {
namespace {

using StandardSkin::Map;

/// Of the maps that hold only slow changes of colour.
constexpr uint32_t kSoftMapSize = 256;
/// How far down the body the colours of the neck's seam reach, in metres.
constexpr float kSeamReach = 0.09f;

// Distances in the shaders are in the head's layout, where 0.001 is about half a millimetre.

constexpr std::string_view kHelpers = R"(
    float Luma(vec3 colour) { return dot(colour, vec3(0.299, 0.587, 0.114)); }
    // Head and body must be graded alike, or a step shows at the neck.
    vec3 Whiten(vec3 colour, float amount) {
        colour = clamp(colour, 0.0, 1.0);
        vec3 lifted = log2(1.0 + colour * 3.0) / 2.0;
        return mix(colour, mix(lifted, vec3(Luma(lifted)), 0.1), amount);
    }
    // Points spread evenly over the unit disc.
    vec2 Spiral(int tap, int taps) {
        float angle = float(tap) * 2.39996323;
        return vec2(cos(angle), sin(angle)) * sqrt((float(tap) + 0.5) / float(taps));
    }
    vec3 Surroundings(sampler2D picture, vec2 at, float radius) {
        vec2 along = vec2(radius, 0.4 * radius), across = vec2(-along.y, along.x);
        return (texture(picture, at + along).rgb + texture(picture, at - along).rgb +
                texture(picture, at + across).rgb + texture(picture, at - across).rgb) / 4.0;
    })";

/// The skin around the eyebrows, carried across them.
gl::Pass g_spreadSkin(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D skinMask;
    layout(binding = 2) uniform sampler2D eyebrowMask;
    const int kTaps = 256;
    void main() {
        result = texture(face, uv);
        if (texture(eyebrowMask, uv).r + Surroundings(eyebrowMask, uv, 0.008).r == 0.0)
            return;
        vec4 sum = vec4(result.rgb, 1.0) * 1e-9;
        for (int tap = 0; tap < kTaps; ++tap) {
            vec2 offset = Spiral(tap, kTaps);
            vec2 at = uv + offset * 0.06;
            float bare = texture(skinMask, at).r * (1.0 - smoothstep(0.0, 0.5, texture(eyebrowMask, at).r));
            float falloff = dot(offset, offset) + 0.02;
            vec3 skin = texture(face, at).rgb;
            // Stray hairs and the shade of the eye sockets must count for little.
            float weight = bare * pow(Luma(skin) + 0.5, 16.0) * (1.0 - dot(offset, offset)) / (falloff * falloff);
            sum += vec4(skin, 1.0) * weight;
        }
        result = sum / sum.a;
    })");

gl::Pass g_hideEyebrows(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D spreadSkin;
    layout(binding = 2) uniform sampler2D eyebrowMask;
    void main() {
        result = texture(face, uv);
        float cover = smoothstep(0.0, 0.5, texture(eyebrowMask, uv).r);
        if (cover == 0.0)
            return;
        // Without the grain of the forehead the patch would look like plastic.
        vec2 forehead = uv + vec2(0.0, 0.065);
        vec3 grain = (texture(face, forehead).rgb + 0.01) / (Surroundings(face, forehead, 0.005) + 0.01);
        result.rgb = mix(result.rgb, texture(spreadSkin, uv).rgb * clamp(grain, 0.94, 1.06), cover);
    })");

// A tap that differs by 0.14 in one channel weighs exp(-1), about 0.37, and one that differs by
// 0.42 only about 0.0001, which is why edges survive. The texel itself counts with weight 1, so
// the sum is never divided by zero.
gl::Pass g_smooth(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D skinMask;
    const int kTaps = 24;
    void main() {
        result = texture(face, uv);
        if (texture(skinMask, uv).r == 0.0)
            return;
        // A bilateral filter: it evens out blemishes and leaves edges alone.
        vec4 sum = vec4(result.rgb, 1.0);
        for (int tap = 0; tap < kTaps; ++tap) {
            vec3 other = texture(face, uv + Spiral(tap, kTaps) * 0.009).rgb;
            vec3 difference = (other - result.rgb) / 0.14;
            sum += vec4(other, 1.0) * exp(-dot(difference, difference));
        }
        result.rgb = sum.rgb / sum.a;
    })");

// `area` holds the corner and size of the rectangle to show: with (0.25, 0.5, 0.5, 0.25) the
// target's far corner reads the face at (0.75, 0.75). The skin mask scales the smoothing, so
// texels outside it keep their detail at any strength. Brightness comes before Whiten, which
// clamps its input to 0 to 1.
gl::Pass g_head(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D smoothed;
    layout(binding = 2) uniform sampler2D skinMask;
    layout(location = 0) uniform vec4 area;
    layout(location = 1) uniform float brightness;
    layout(location = 2) uniform float whitening;
    layout(location = 3) uniform float smoothing;
    void main() {
        vec2 at = area.xy + uv * area.zw;
        vec3 colour = mix(texture(face, at).rgb, texture(smoothed, at).rgb, smoothing * texture(skinMask, at).r);
        result = vec4(Whiten(colour * brightness, whitening), 1.0);
    })");

// Undoes the encoding of SeamGainMap, so the two must change together: a stored 128 gives exp2(0)
// = 1 and 192 gives 2. Smoothing needs no mask here, and gain and local factor are applied before
// whitening, in the same order as on the head.
gl::Pass g_body(kHelpers, R"(
    layout(binding = 0) uniform sampler2D body;
    layout(binding = 1) uniform sampler2D seamGain;
    layout(binding = 2) uniform sampler2D coverage;
    layout(location = 0) uniform vec3 gain;
    layout(location = 1) uniform float whitening;
    layout(location = 2) uniform bool covered;
    layout(binding = 3) uniform sampler2D smoothed;
    layout(location = 3) uniform float smoothing;
    void main() {
        vec3 local = exp2(texture(seamGain, uv).rgb * (255.0 / 64.0) - 2.0);
        float alpha = covered ? texture(coverage, uv).a : 1.0;
        vec3 skin = mix(texture(body, uv).rgb, texture(smoothed, uv).rgb, smoothing);
        result = vec4(Whiten(skin * gain * local, whitening), alpha);
    })");

// The height is a logarithm, so the slope follows relative contrast and depends little on how
// bright the face is. A slope of 0.2 is doubled to 0.4 and then cut to 0.3, which keeps hard edges
// from tipping the normal over. Full smoothing leaves 30 percent of the tilt on skin.
gl::Pass g_normals(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D skinMask;
    layout(binding = 2) uniform sampler2D eyebrowMask;
    layout(binding = 3) uniform sampler2D standardNormals;
    layout(location = 0) uniform float smoothing;
    // What is dark on bare skin is taken to be deep.
    float Height(vec2 at) { return log(Luma(texture(face, at).rgb) + 0.05); }
    void main() {
        const vec2 e = vec2(0.001, 0.0);
        vec2 slope = vec2(Height(uv + e.xy) - Height(uv - e.xy), Height(uv + e.yx) - Height(uv - e.yx));
        float skin = texture(skinMask, uv).r;
        vec3 normal = texture(standardNormals, uv).xyz * 2.0 - 1.0;
        normal.xy -= clamp(slope * 2.0, -0.3, 0.3) * skin * (1.0 - texture(eyebrowMask, uv).r);
        normal.xy *= 1.0 - 0.7 * smoothing * skin;
        result = vec4(normalize(normal) * 0.5 + 0.5, 1.0);
    })");

// With a luma of 0.45 amid surroundings of 0.5, shade is 0.5 / 0.55 = 0.91 and the cavity 0.73 on
// bare skin; red then drops by about 11 percent and blue by 36. Texels brighter than their
// surroundings clamp to no cavity. At full smoothing the standard surface comes through unchanged.
gl::Pass g_surface(kHelpers, R"(
    layout(binding = 0) uniform sampler2D face;
    layout(binding = 1) uniform sampler2D skinMask;
    layout(binding = 2) uniform sampler2D eyebrowMask;
    layout(binding = 3) uniform sampler2D standardSurface;
    layout(location = 0) uniform float smoothing;
    layout(location = 1) uniform int onlyChannel;
    void main() {
        result = texture(standardSurface, uv);
        float bare = texture(skinMask, uv).r * (1.0 - texture(eyebrowMask, uv).r) * (1.0 - smoothing);
        // Pores and creases are darker than their surroundings, and catch less of a highlight.
        float shade = (Luma(texture(face, uv).rgb) + 0.05) / (Luma(Surroundings(face, uv, 0.003)) + 0.05);
        float cavity = clamp((1.0 - shade) * 8.0, 0.0, 1.0) * bare;
        result.rb *= 1.0 - cavity * vec2(0.15, 0.5);
        if (onlyChannel >= 0)
            result = vec4(vec3(result[onlyChannel]), 1.0);
    })");

// The overlay's alpha is passed on untouched; only its colour takes the gain and then the
// whitening.
gl::Pass g_retint(kHelpers, R"(
    layout(binding = 0) uniform sampler2D overlay;
    layout(location = 0) uniform vec3 gain;
    layout(location = 1) uniform float whitening;
    void main() {
        result = texture(overlay, uv);
        result.rgb = Whiten(result.rgb * gain, whitening);
    })");

// The shape is read over its whole extent, but the eyebrow mask only in `area`, the part of the
// head's layout that the shape covers. Alpha is scaled along with the colour.
gl::Pass g_shape(R"(
    layout(binding = 0) uniform sampler2D shape;
    layout(binding = 1) uniform sampler2D eyebrowMask;
    layout(location = 0) uniform vec4 area;
    void main() { result = texture(shape, uv) * (1.0 - texture(eyebrowMask, area.xy + uv * area.zw).r); })");

// Both sides are raised to at least one step of 8 bits, so a black standard cannot divide by zero
// and two blacks give 1. The result is also always above zero, as SeamGainMap needs for its
// logarithm.
glm::vec3 Ratio(glm::vec3 own, glm::vec3 standard) {
    constexpr float kBlack = 1.0f / 255;
    return glm::max(own, kBlack) / glm::max(standard, kBlack);
}

/// The factor that takes the standard complexion to that of `face`.
glm::vec3 Tone(const Thumbnail& face) {
    // Both means use the same mask, so their ratio compares like with like: means of 0.6 and 0.5
    // give a factor of 1.2.
    const Thumbnail& skin = StandardSkin::Small(Map::SkinMask);
    return Ratio(face.Mean(skin), StandardSkin::Small(Map::Head).Mean(skin));
}

/// In the body's layout: what `gain` must be multiplied by for the body to continue the head across the seam. The
/// standard textures match there, so that is what the head has been multiplied by. Stored as 128 + 64 log2(factor).
Pixels SeamGainMap(const Thumbnail& face, float faceBrightness, glm::vec3 gain) {
    const StandardSkin::Neck& neck = StandardSkin::neck();
    std::vector<glm::vec3> seamStops;
    for (const auto& point : neck.seam) {
        const glm::vec3 head = Ratio(face.At(point.headUv), StandardSkin::Small(Map::Head).At(point.headUv));
        // `gain` already contains the body's brightness, so dividing by it cancels that at the
        // seam, where the body ends up with the head's factor and the face's brightness. With a
        // head factor of 1.2, a face brightness of 1 and a gain of 0.6 the stop is log2(2) = 1. In
        // logarithms, no correction is simply 0, which the fade below can run down to.
        seamStops.push_back(glm::log2(Ratio(head * faceBrightness, gain)));
    }

    std::vector<glm::vec3> stops;
    for (const glm::vec3& vertex : neck.body.channels.vertices) {
        glm::vec4 sum(0);
        float nearest = kSeamReach;
        for (size_t i = 0; i < neck.seam.size(); ++i) {
            const float distance = glm::distance(vertex, neck.seam[i].position);
            // Weights fall with about the fourth power of the distance, so the nearest seam points
            // dominate: one at 1 cm weighs about 120 times less than one at the vertex itself. The
            // small constant keeps a vertex that lies on the seam from dividing by zero.
            const float spread = distance * distance + 1e-5f;
            sum += glm::vec4(seamStops[i], 1) / (spread * spread);
            nearest = std::min(nearest, distance);
        }
        // The correction is whole at the seam, half at 4.5 cm and gone at the full reach. An empty
        // seam leaves `nearest` at the reach too, so the division by a zero weight is never made.
        stops.push_back(nearest < kSeamReach ? glm::vec3(sum) / sum.w * (1 - glm::smoothstep(0.0f, kSeamReach, nearest))
                                             : glm::vec3(0));
    }

    // A byte can hold factors from a quarter to just under 4; the baking clamps what lies beyond.
    // The background is an encoded 0, so texels outside the islands multiply by 1.
    const auto encode = [](glm::vec3 value) { return glm::vec4((128.0f + 64.0f * value) / 255.0f, 1); };
    return BakeLayoutMap(neck.body, kSoftMapSize, encode(glm::vec3(0)),
                         [&](const SurfacePoint& point) { return encode(point.Sample(stops)); });
}

} // namespace

// The target is only measured here, not drawn into. Eyebrows go first, so that the smoothing works
// on the patched face. The spread skin needs 256 taps a texel but changes slowly, so a small map
// is enough, and it is released once the patch is drawn.
Retouch::Retouch(const SkinLook& look, GLuint target)
    : m_source(look.face), m_sourceRevision(look.faceRevision), m_hideEyebrows(look.hideEyebrows) {
    const gl::TopLevel size = gl::Describe(target);
    m_width = size.width;
    m_height = size.height;
    const TextureShape shape{m_width, m_height};
    if (look.hideEyebrows) {
        const GLuint eyebrows = StandardSkin::Texture(Map::EyebrowMask);
        const gl::OwnedTexture spread(TextureShape{kSoftMapSize, kSoftMapSize});
        g_spreadSkin.Draw(spread.name(), {look.face, StandardSkin::Texture(Map::SkinMask), eyebrows});
        m_withoutEyebrows = std::make_unique<gl::OwnedTexture>(shape);
        g_hideEyebrows.Draw(m_withoutEyebrows->name(), {look.face, spread.name(), eyebrows});
    }
    if (look.smoothing > 0) {
        m_smoothed = std::make_unique<gl::OwnedTexture>(shape);
        g_smooth.Draw(m_smoothed->name(), {m_withoutEyebrows ? m_withoutEyebrows->name() : look.face,
                                           StandardSkin::Texture(Map::SkinMask)});
    }
}

Retouch::~Retouch() = default;

// Brightness, whitening and the exact smoothing are left out because DrawHead applies them
// afterwards. A retouch made with smoothing fits a look of any strength, one made without it fits
// only strength 0. The revision is compared because the face can be refilled under the same name.
bool Retouch::Fits(const SkinLook& look, GLuint target) const {
    const gl::TopLevel size = gl::Describe(target);
    return look.face == m_source && look.faceRevision == m_sourceRevision && look.hideEyebrows == m_hideEyebrows &&
           (look.smoothing == 0 || m_smoothed) && size.width == m_width && size.height == m_height;
}

void DrawHead(GLuint target, const SkinLook& look, glm::vec4 area) {
    DrawHead(target, look, Retouch(look, target), area);
}

// The retouch must fit the look: with smoothing above 0 its smoothed face is used without a check.
void DrawHead(GLuint target, const SkinLook& look, const Retouch& retouch, glm::vec4 area) {
    const GLuint face = retouch.m_withoutEyebrows ? retouch.m_withoutEyebrows->name() : look.face;
    // Every unit must hold a texture; without smoothing the face stands in, mixed with itself.
    const GLuint smoothed = look.smoothing > 0 ? retouch.m_smoothed->name() : face;
    // The textures stand in the order of the shader's bindings and the numbers below are its
    // uniform locations, so a change to g_head has to be repeated here.
    g_head.Draw(target, {face, smoothed, StandardSkin::Texture(Map::SkinMask)}, [&] {
        glUniform4fv(0, 1, glm::value_ptr(area));
        glUniform1f(1, look.faceBrightness);
        glUniform1f(2, look.whitening);
        glUniform1f(3, look.smoothing);
    });
}

// The gain has to be known before the seam map, which is worked out relative to it. The face's
// brightness goes into the seam map only, since away from the neck the body follows its own.
BodyTone::BodyTone(const SkinLook& look)
    : m_face(look.face), m_faceRevision(look.faceRevision), m_faceBrightness(look.faceBrightness),
      m_bodyBrightness(look.bodyBrightness) {
    const Thumbnail face(look.face);
    m_gain = Tone(face) * look.bodyBrightness;
    m_seamGain = std::make_unique<gl::OwnedTexture>(SeamGainMap(face, look.faceBrightness, m_gain));
    if (look.smoothing > 0) {
        // The body has no features to keep sharp: all of it is bare skin.
        const GLuint body = StandardSkin::Texture(Map::Body);
        const gl::TopLevel size = gl::Describe(body);
        m_smoothedBody = std::make_unique<gl::OwnedTexture>(TextureShape{size.width, size.height});
        // A single white texel passes as the skin mask everywhere, so g_smooth leaves no part of
        // the body out.
        const gl::OwnedTexture bare(Pixels{TextureShape{1, 1}, Bytes{255, 255, 255, 255}});
        g_smooth.Draw(m_smoothedBody->name(), {body, bare.name()});
    }
}

BodyTone::~BodyTone() = default;

// Both brightness factors are baked into the gain or the seam map, so unlike with Retouch a change
// of either calls for a new tone. Hidden eyebrows play no part, as the tone is taken from the face
// before any retouch.
bool BodyTone::Fits(const SkinLook& look) const {
    return look.face == m_face && look.faceRevision == m_faceRevision && look.faceBrightness == m_faceBrightness &&
           look.bodyBrightness == m_bodyBrightness && (look.smoothing == 0 || m_smoothedBody);
}

void DrawBody(GLuint target, const SkinLook& look, GLuint coverage) {
    DrawBody(target, look, BodyTone(look), coverage);
}

void DrawBody(GLuint target, const SkinLook& look, const BodyTone& tone, GLuint coverage) {
    const GLuint body = StandardSkin::Texture(Map::Body);
    // Every unit must hold a texture; without coverage or smoothing the body stands in, unread or mixed with itself.
    const GLuint smoothed = look.smoothing > 0 ? tone.m_smoothedBody->name() : body;
    // Without coverage the flag below is false and alpha comes out as 1. The body's brightness has
    // no uniform, being part of the gain already.
    g_body.Draw(target, {body, tone.m_seamGain->name(), coverage != 0 ? coverage : body, smoothed}, [&] {
        glUniform3fv(0, 1, glm::value_ptr(tone.m_gain));
        glUniform1f(1, look.whitening);
        glUniform1i(2, coverage != 0);
        glUniform1f(3, look.smoothing);
    });
}

// Relief is taken from the look's face itself, not from a Retouch; the eyebrow mask takes the
// hairs out of it whether they are hidden or not.
void DrawNormals(GLuint target, const SkinLook& look) {
    g_normals.Draw(target,
                   {look.face, StandardSkin::Texture(Map::SkinMask), StandardSkin::Texture(Map::EyebrowMask),
                    StandardSkin::Texture(Map::Normal)},
                   [&] { glUniform1f(0, look.smoothing); });
}

void DrawSurface(GLuint target, const SkinLook& look, SurfaceChannels channels) {
    // Gloss lies in red and specular in blue. Asked for alone, a channel is written as opaque
    // grey; -1 writes the surface with its channels as they are.
    const int onlyChannel = channels == SurfaceChannels::Gloss ? 0 : channels == SurfaceChannels::Specular ? 2 : -1;
    g_surface.Draw(target,
                   {look.face, StandardSkin::Texture(Map::SkinMask), StandardSkin::Texture(Map::EyebrowMask),
                    StandardSkin::Texture(Map::Surface)},
                   [&] {
                       glUniform1f(0, look.smoothing);
                       glUniform1i(1, onlyChannel);
                   });
}

void DrawRetinted(GLuint target, const SkinLook& look, GLuint overlay) {
    // The face's brightness is used so that the overlay matches the head: a tone of 1.2 at a
    // brightness of 0.9 gives 1.08.
    const glm::vec3 gain = Tone(Thumbnail(look.face)) * look.faceBrightness;
    g_retint.Draw(target, {overlay}, [&] {
        glUniform3fv(0, 1, glm::value_ptr(gain));
        glUniform1f(1, look.whitening);
    });
}

void DrawShapeWithoutEyebrows(GLuint target, GLuint shape, glm::vec4 area) {
    g_shape.Draw(target, {shape, StandardSkin::Texture(Map::EyebrowMask)},
                 [&] { glUniform4fv(0, 1, glm::value_ptr(area)); });
}

} // namespace tessil::SkinPainter
