#include "tools/content/Entities.h"
#include "tools/content/Output.h"
#include "tools/content/Package.h"

#include <algorithm>
#include <numeric>

namespace Sample {
namespace {

/// Several octaves of value noise laid on a torus, so that the picture repeats seamlessly both ways, then spread so
/// that every level is equally common: a dissolve value then takes away that share of a surface.
Picture DissolveNoise(int size) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::vec2 turn = glm::vec2(x, y) / float(size) * 2.0f * glm::pi<float>();
            float sum = 0;
            float weight = 1;
            for (float frequency = 2; frequency <= 16; frequency *= 2, weight *= 0.55f) {
                const float ring = frequency * (1.5f + 0.75f * std::cos(turn.y));
                sum += weight * Noise({ring * std::cos(turn.x), ring * std::sin(turn.x),
                                       frequency * 0.75f * std::sin(turn.y) + frequency * 7});
            }
            values.push_back(sum);
        }
    }
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, [&](int a, int b) { return values[a] < values[b]; });
    Picture picture({size, size});
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        picture.pixels()[order[rank]] = glm::vec4(glm::vec3((rank + 0.5f) / float(order.size())), 1);
    return picture;
}

/// The frame atlases of a soft shadow that circles the origin: each frame a cell, the cells of one channel in rows,
/// four channels to a texel. The raw bytes are alpha, red, green, blue.
void WriteFrameShadow(const Json& recipe, const Output& output) {
    const int size = recipe.at("size");
    const int across = recipe.at("cells");
    const int frames = recipe.at("frames");
    const int cell = size / across;
    const int perTexture = 4 * across * across;
    Json names = Json::array();
    for (int texture = 0; texture * perTexture < frames; ++texture) {
        Bytes bytes(static_cast<std::size_t>(size) * size * 4);
        for (int frame = texture * perTexture; frame < std::min(frames, (texture + 1) * perTexture); ++frame) {
            const int within = frame % perTexture;
            const int channel = within / (across * across);
            const glm::ivec2 corner = glm::ivec2(within % across, within / across % across) * cell;
            const float angle = 2 * glm::pi<float>() * float(frame) / float(frames);
            const glm::vec2 centre = glm::vec2(0.5f) + 0.18f * glm::vec2(std::cos(angle), std::sin(angle));
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    const glm::vec2 at = (glm::vec2(x, y) + 0.5f) / float(cell) - centre;
                    const float shade = 1 - glm::smoothstep(0.08f, 0.3f, glm::length(at * glm::vec2(1, 1.6f)));
                    const std::size_t texel = (static_cast<std::size_t>(corner.y + y) * size + corner.x + x) * 4;
                    bytes[texel + (channel + 1) % 4] = static_cast<std::uint8_t>(std::lround(shade * 255));
                }
            }
        }
        names.push_back(fmt::format("FX/FrameShadow_{}", texture));
        output.Resource(names.back().get<std::string>() + ".bytes", bytes);
    }
    output.JsonResource(
        "FX/FrameShadow.json",
        {{"width", size}, {"height", size}, {"cells", across}, {"frames", frames}, {"textures", names}});
}

} // namespace

void WriteEffectResources(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("effects");
    output.Resource("Textures/DissolveNoise.png", ToPng(DissolveNoise(recipe.at("dissolveNoiseSize"))));
    WriteFrameShadow(recipe.at("frameShadow"), output);
}

} // namespace Sample
