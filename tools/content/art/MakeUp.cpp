/*
 * Paints make-up pictures from recipes and reshapes eyelash models. Texture picks a painter by the
 * keys the recipe holds: those for strokes build their masks once and let PaintRegion sample them
 * over the decal region, while Gloss fills its whole picture without the head. Eyebrows take two
 * steps, EyebrowHairs for the raw coverage and Eyebrow for the finished picture, so the same hairs
 * can serve several densities.
 */
#include "tools/content/art/MakeUp.h"

#include "tools/content/art/FacePaint.h"

namespace Sample::MakeUp {
namespace {

Picture Masks(const Head& head, const Json& recipe) {
    const glm::ivec2 size(ToVec2(recipe.at("size")));
    if (recipe.contains("strokes")) {
        const Mask mask = MaskOf(head, recipe["strokes"]);
        return PaintRegion(head, recipe.at("region"), size, [&](glm::vec3 point) { return glm::vec4(mask(point)); });
    }
    std::vector<Mask> masks;
    for (const Json& strokes : recipe.at("channels"))
        masks.push_back(MaskOf(head, strokes));
    return PaintRegion(head, recipe.at("region"), size, [&](glm::vec3 point) {
        glm::vec4 cover(0);
        // Channels without a mask stay 0, and lists after the fourth are ignored.
        for (int channel = 0; channel < std::min(static_cast<int>(masks.size()), 4); ++channel)
            cover[channel] = masks[channel](point);
        return cover;
    });
}

Picture Layers(const Head& head, const Json& recipe) {
    std::vector<std::pair<glm::vec3, Mask>> layers;
    for (const Json& layer : recipe.at("layers"))
        layers.emplace_back(ToColor(layer.at("color")), MaskOf(head, layer.at("strokes")));
    return PaintRegion(head, recipe.at("region"), ToVec2(recipe.at("size")), [&](glm::vec3 point) {
        // Later layers cover earlier ones. Red at 0.5, then blue at 0.5, gives (0.25, 0, 0.5,
        // 0.75), which the division below turns into the colour (1/3, 0, 2/3) with coverage 0.75.
        // Where nothing is painted the first layer's colour stands in, so that filtering across an
        // edge mixes in no black.
        glm::vec4 premultiplied(0);
        for (const auto& [color, mask] : layers)
            premultiplied = glm::mix(premultiplied, glm::vec4(color, 1), mask(point));
        const float cover = premultiplied.a;
        return glm::vec4(cover > 0 ? glm::vec3(premultiplied) / cover : layers.front().first, cover);
    });
}

Picture Gloss(const Json& recipe) {
    const glm::vec2 size = ToVec2(recipe.at("size"));
    const float gloss = recipe.at("gloss");
    const float glitter = recipe.at("glitter");
    return Picture::Painted(size, [&](glm::vec2 uv) {
        // Scaling by the size ties flakes to pixels: a larger texture gets more flakes, not bigger
        // ones.
        const float flake = glitter * glm::smoothstep(0.45f, 0.8f, Noise(glm::vec3(uv * size * 0.8f, 0)));
        return glm::vec4(glm::mix(gloss, 0.9f, flake), flake, 0.5f, 0);
    });
}

} // namespace

Picture Texture(const Head& head, const Json& recipe) {
    if (recipe.contains("gloss"))
        return Gloss(recipe);
    return recipe.contains("layers") ? Layers(head, recipe) : Masks(head, recipe);
}

Picture EyebrowHairs(const Head& head, const std::string& proxy, glm::ivec2 size) {
    const Mask hairs = EyebrowMask(head, proxy);
    return PaintRegion(head, "Eyebrow", size, [&](glm::vec3 point) { return glm::vec4(hairs(point)); });
}

Picture Eyebrow(const Picture& hairs, const Json& density) {
    const float strength = density.at("hairs");
    const float fill = density.at("fill");
    Picture eyebrow = hairs.Blurred(3);
    for (size_t i = 0; i < hairs.pixels().size(); ++i) {
        glm::vec4& pixel = eyebrow.pixels()[i];
        // The blurred copy reaches between the hairs. Blurred coverage 0.25 with a fill of 0.4
        // pencils 0.2; a sharp hair of 0.5 at strength 1 then lifts that to 0.6.
        const float pencil = fill * std::min(2 * pixel.a, 1.0f);
        pixel = glm::vec4(1, 1, 1, glm::mix(pencil, 1.0f, std::min(hairs.pixels()[i].a * strength, 1.0f)));
    }
    return eyebrow;
}

Model Eyelashes(const Head& head, const Json& recipe) {
    Model lashes = head.figure().Wear(recipe.at("proxy"));
    const Model eyes = head.figure().Wear(head.eyeProxy());
    const float length = recipe.at("length");
    const float curl = recipe.at("curl");
    for (Vertex& vertex : lashes.vertices) {
        const glm::vec3 fromEye = vertex.position - eyes.Nearest(vertex.position).position;
        // Points within 2 mm of the eye count as roots and stay put. At a length of 1.5, a point 8
        // mm away is 6 mm beyond the lid and moves out by 3 mm.
        const float beyondLid = std::max(glm::length(fromEye) - 0.002f, 0.0f);
        const bool upper = vertex.artUv.y > 0.5f;
        vertex.position += glm::normalize(fromEye) * beyondLid * (length - 1);
        vertex.position.y += upper ? curl * beyondLid : 0;
    }
    lashes.ComputeNormals();
    return lashes;
}

} // namespace Sample::MakeUp
