/*
 * Bakes the textures of a head and a body from one recipe, a texel at a time, through callbacks
 * given to Model::Bake. The constructor first casts rays to learn how open each point of the skin
 * lies, and the colour and surface bakes read that table later. Both colour pictures go through
 * Prepare, which mixes the source art once, and then BaseColor for each texel of skin. Masks are
 * asked in face space, whereas noise and the shading of creases work from the model's own
 * positions and welds.
 */
#include "tools/content/art/Skin.h"

#include "tools/content/art/FacePaint.h"

namespace Sample {
namespace {

/// Fine vertical creases.
float LipLines(glm::vec3 point) {
    // The noise runs about nine times faster along x than along y and z (1.3 against 0.14), which
    // draws its grains out into lines.
    return Noise(point * glm::vec3(1.3f, 0.14f, 0.14f));
}

} // namespace

// What BaseColor needs that is the same for every texel, so that Prepare runs once for a bake.
struct SkinPainter::Complexion {
    Picture art;
    glm::vec3 creaseTint;
    glm::vec3 meanColor;
    float evenness;
};

SkinPainter::SkinPainter(const Head& head, Json recipe) : m_head(head), m_recipe(std::move(recipe)) {
    const Model& skin = head.figure().skin();
    const RayCaster caster(skin);
    const float reach = m_recipe.at("creaseReach");
    // Indexed by weld, so there is an entry for each point of the art; points that no skin vertex
    // uses stay at 0. Copies of a point along a texture seam write the same entry, and both sides
    // of the seam then read one value.
    m_openness.resize(head.figure().art().points().size());
    for (const Vertex& vertex : skin.vertices)
        m_openness[vertex.weld] = caster.Openness(vertex.position, vertex.normal, reach);
}

SkinPainter::Complexion SkinPainter::Prepare(const std::string& name) const {
    const Json& recipe = m_recipe.at("complexions").at(name);
    const glm::vec3 tint = ToVec3(recipe.at("tint"));
    Picture mixed;
    for (const auto& [path, share] : recipe.at("art").items()) {
        const Picture art = m_head.figure().art().ReadPicture(path);
        // The first picture sets the size of the mix. The sums start from zero, so shares that add
        // up to 1 keep the art's brightness; the tint leaves alpha alone.
        if (mixed.pixels().empty())
            mixed = Picture(art.size());
        for (size_t i = 0; i < mixed.pixels().size(); ++i)
            mixed.pixels()[i] += art.pixels().at(i) * glm::vec4(tint, 1) * share.get<float>();
    }

    // The art's background differs from its skin, and would show along every seam once enlarged.
    const Model& skin = m_head.figure().skin();
    const glm::vec2 size(mixed.size());
    std::vector<bool> onSkin(mixed.pixels().size());
    // Baked only to visit the skin: the callback marks the art's pixel under each point, and the
    // picture that comes back is dropped. In art of 2048 by 2048, an artUv of (0.25, 0.5) marks
    // pixel (512, 1024), at index 2097664.
    skin.Bake(mixed.size(), [&](const SurfacePoint& point) {
        const glm::ivec2 pixel(skin.At(point, &Vertex::artUv) * size);
        onSkin.at(static_cast<size_t>(pixel.y) * mixed.size().x + pixel.x) = true;
        return glm::vec4(0);
    });
    mixed.FillFrom(onSkin);

    // The fourth component counts the samples, so dividing by it gives the mean. Only body
    // vertices higher than 1 m count, each equally whatever area it covers, and there must be at
    // least one.
    glm::vec4 sum(0);
    for (const Vertex& vertex : m_head.body().vertices)
        if (vertex.position.y > 1)
            sum += glm::vec4(glm::vec3(mixed.Sample(vertex.artUv)), 1);
    return {mixed, ToColor(m_recipe.at("creaseTint")), glm::vec3(sum) / sum.w, m_recipe.at("bodyEvenness")};
}

// Blends the corners' openness by their shares in the point. The model may be the head or the
// body, as long as its welds number the same points as the figure's skin.
float SkinPainter::Openness(const Model& model, const SurfacePoint& point) const {
    float openness = 0;
    for (int corner = 0; corner < 3; ++corner)
        openness += point.shares[corner] * m_openness[model.vertices[point.corners[corner]].weld];
    return openness;
}

glm::vec3 SkinPainter::BaseColor(const Complexion& complexion, const Model& model, const SurfacePoint& point) const {
    const glm::vec3 millimetres = model.At(point, &Vertex::position) * 1000.0f;
    // Three sizes of blotch, the finest the strongest. The weights add up to 0.032 in red but
    // 0.051 in green and 0.055 in blue, so the noise shifts the hue and not just the brightness.
    const glm::vec3 blotches = Noise(millimetres / 7.0f) * glm::vec3(0.006f, 0.013f, 0.013f) +
                               Noise(millimetres / 2.2f) * glm::vec3(0.010f, 0.016f, 0.018f) +
                               Noise(millimetres / 0.7f) * glm::vec3(0.016f, 0.022f, 0.024f);
    // 1 up to a height of 1.25 m, 0 from 1.43 m and a half at 1.34 m. With an evenness of 0.6, the
    // art at 1.34 m is blended 30% towards the mean colour.
    const float belowNeck = 1 - glm::smoothstep(1250.0f, 1430.0f, millimetres.y);
    const glm::vec3 art = glm::mix(glm::vec3(complexion.art.Sample(model.At(point, &Vertex::artUv))),
                                   complexion.meanColor, complexion.evenness * belowNeck);
    // A fully closed point takes the whole crease tint, one at 0.475 half of it, and from 0.95 on
    // the colour stays as it is.
    return art * (1.0f + blotches) *
           glm::mix(complexion.creaseTint, glm::vec3(1), glm::smoothstep(0.0f, 0.95f, Openness(model, point)));
}

Picture SkinPainter::HeadColor(const std::string& name) const {
    const Json& recipe = m_recipe.at("complexions").at(name);
    const Complexion complexion = Prepare(name);
    const SourceArt& art = m_head.figure().art();
    const Picture teeth = art.ReadPicture(m_recipe.at("teethArt"));
    const Picture tongue = art.ReadPicture(m_recipe.at("tongueArt"));
    const glm::vec3 lining = ToColor(m_recipe.at("liningColor"));

    std::vector<std::pair<Mask, glm::vec3>> washes;
    for (const auto& [mask, color] : recipe.at("washes").items())
        washes.emplace_back(MaskOf(m_head, m_recipe.at("masks").at(mask)), ToColor(color));
    const Json& brow = recipe.at("eyebrow");
    washes.emplace_back(EyebrowMask(m_head, brow.at("proxy")), ToColor(brow.at("color")));

    const Model& model = m_head.model();
    return model.Bake(kSize, [&](const SurfacePoint& point) {
        const glm::vec3 onFace = m_head.ToFace(model.At(point, &Vertex::position));
        const glm::vec2 artUv = model.At(point, &Vertex::artUv);
        // No light reaches far into the mouth.
        const float depthShade = glm::mix(0.15f, 0.8f, glm::smoothstep(10.0f, 28.0f, onFace.z));
        // The first corner speaks for the whole triangle, so no triangle may span two pieces. The
        // inner pieces return here, before any skin colour or wash reaches them.
        switch (m_head.PieceOf(point.corners.x)) {
        case Head::Piece::Teeth: return glm::vec4(glm::vec3(teeth.Sample(artUv)) * depthShade, 1);
        case Head::Piece::Tongue: return glm::vec4(glm::vec3(tongue.Sample(artUv)) * depthShade, 1);
        case Head::Piece::Lining: return glm::vec4(lining * depthShade, 1);
        case Head::Piece::Face: break;
        }
        glm::vec3 color = BaseColor(complexion, model, point);
        // Each wash multiplies, so their order does not matter: a tint of 0.8 under a mask of 0.5
        // scales the colour by 0.9.
        for (const auto& [mask, tint] : washes)
            color *= glm::mix(glm::vec3(1), tint, mask(onFace));
        return glm::vec4(color, 1);
    });
}

Picture SkinPainter::BodyColor(const std::string& name) const {
    const Complexion complexion = Prepare(name);
    const Model& body = m_head.body();
    return body.Bake(kSize,
                     [&](const SurfacePoint& point) { return glm::vec4(BaseColor(complexion, body, point), 1); });
}

// `paint` is told only a position in face space and cannot tell a lip from a tooth close behind
// it, so the other pieces are left at 0 here.
Picture SkinPainter::BakeFace(const std::function<glm::vec4(glm::vec3)>& paint) const {
    const Model& model = m_head.model();
    return model.Bake(kSize, [&](const SurfacePoint& point) {
        const bool onFace = m_head.PieceOf(point.corners.x) == Head::Piece::Face;
        return onFace ? paint(m_head.ToFace(model.At(point, &Vertex::position))) : glm::vec4(0);
    });
}

Picture SkinPainter::HeadNormals() const {
    const Mask lips = MaskOf(m_head, m_recipe.at("masks").at("lips"));
    const Mask pores = MaskOf(m_head, m_recipe.at("masks").at("pores"));
    const auto height = [&](glm::vec3 point) {
        // Pores are noise at two scales, faded by their own mask. The lips' mask then swaps them
        // for the creases rather than adding the two, so at 0.5 each counts half.
        const float skin = pores(point) * (0.10f * Noise(point / 0.6f) + 0.10f * Noise(point / 1.7f));
        return glm::vec4(glm::mix(skin, 0.28f * LipLines(point), lips(point)));
    };
    return BakeFace(height).NormalsFromHeight();
}

// HeadSurface starts every texel from this value, so a surface that uses it directly matches the
// head wherever no zone applies.
glm::vec4 SkinPainter::PlainSurface() const {
    return {m_recipe.at("gloss").at("plain").get<float>(), 0, m_recipe.at("specular").get<float>(), 0};
}

Picture SkinPainter::HeadSurface() const {
    const Json& gloss = m_recipe.at("gloss");
    std::vector<std::pair<Mask, float>> zones;
    for (const auto& [mask, value] : gloss.at("zones").items())
        zones.emplace_back(MaskOf(m_head, m_recipe.at("masks").at(mask)), value);
    const glm::vec4 plain = PlainSurface();
    const Model& model = m_head.model();
    return model.Bake(kSize, [&](const SurfacePoint& point) {
        glm::vec4 texel = plain;
        // Unlike the colour washes, zones depend on their order: each pulls the gloss towards its
        // own value, and where two overlap fully the later one wins.
        for (const auto& [mask, value] : zones)
            texel.r = glm::mix(texel.r, value, mask(m_head.ToFace(model.At(point, &Vertex::position))));
        // Lights without shadows would glint between the lips and in the nostrils.
        const bool onFace = m_head.PieceOf(point.corners.x) == Head::Piece::Face;
        // Specular is gone at an openness of 0.45, half there at 0.625 and whole from 0.8. Teeth,
        // tongue and lining get none, and their openness is never looked up.
        texel.b *= onFace ? glm::smoothstep(0.45f, 0.8f, Openness(model, point)) : 0;
        return texel;
    });
}

Picture SkinPainter::HeadMask(const std::string& name) const {
    const Mask mask = MaskOf(m_head, m_recipe.at("masks").at(name));
    return BakeFace([&](glm::vec3 point) { return glm::vec4(mask(point)); });
}

Picture SkinPainter::EyebrowsMask() const {
    std::vector<Mask> brows;
    for (const auto& [name, complexion] : m_recipe.at("complexions").items())
        brows.push_back(EyebrowMask(m_head, complexion.at("eyebrow").at("proxy")));
    const Picture hairs = BakeFace([&](glm::vec3 point) {
        // The greatest cover over all complexions, not the sum, so brows that overlap do not add
        // up.
        float cover = 0;
        for (const Mask& brow : brows)
            cover = std::max(cover, brow(point));
        return glm::vec4(cover);
    });
    const Json& spread = m_recipe.at("eyebrowSpread");
    // The sharp picture is kept beside the blurred one, since the loop needs both. The blur is
    // measured in pixels, so its width on the face changes with kSize.
    Picture mask = hairs.Blurred(spread.at("pixels"));
    const float gain = spread.at("gain");
    for (size_t i = 0; i < mask.pixels().size(); ++i) {
        // The blur thins out the lone hairs at a brow's tail, which then show through the skin laid over the brow;
        // a hair of a tenth of full cover is covered whole.
        const float hair = glm::smoothstep(0.0f, 0.1f, hairs.pixels()[i].r);
        // With a gain of 3, a blurred 0.2 beside the hairs gives 0.6, while a hair of 0.1 gives 1
        // however faint its blur.
        mask.pixels()[i] = glm::vec4(std::min(std::max(mask.pixels()[i].r * gain, hair), 1.0f));
    }
    return mask;
}

} // namespace Sample
