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

/// One seated figure on a card, seen from the front, over clear texels: head and hair, neck, and a torso in `shirt`.
/// The card is twice as high as it is wide.
Picture AudienceFigure(glm::ivec2 size, glm::vec3 shirt, glm::vec3 hair) {
    const glm::vec3 skin(0.78f, 0.6f, 0.5f);
    const float soft = 1.5f / float(size.x);
    return Picture::Painted(size, [&](glm::vec2 uv) {
        // In card widths, from the bottom middle.
        const glm::vec2 at((uv.x - 0.5f), uv.y * 2);
        const float head = glm::length((at - glm::vec2(0, 1.62f)) * glm::vec2(1, 0.85f)) - 0.14f;
        const float hairCap = glm::length((at - glm::vec2(0, 1.66f)) * glm::vec2(1, 0.9f)) - 0.15f;
        const float neck = std::max(std::abs(at.x) - 0.055f, std::abs(at.y - 1.42f) - 0.08f);
        const float width = glm::mix(0.3f, 0.42f, glm::smoothstep(0.0f, 1.2f, at.y));
        const float shoulders =
            glm::length(glm::vec2(std::max(std::abs(at.x) - width + 0.12f, 0.0f), std::max(at.y - 1.2f, 0.0f))) - 0.12f;
        const float torso = std::max({std::abs(at.x) - width, -at.y, shoulders});
        const auto inside = [&](float distance) { return 1 - glm::smoothstep(-soft, soft, distance); };
        const float shade = 0.75f + 0.25f * (1 - std::abs(at.x) / 0.42f);
        glm::vec3 color = shirt * shade;
        float cover = inside(torso);
        const float neckCover = inside(neck) * (1 - inside(torso));
        color = glm::mix(color, skin * 0.85f, neckCover);
        cover = std::max(cover, neckCover);
        const float headCover = inside(head);
        color = glm::mix(color, skin, headCover);
        const float hairCover = inside(hairCap) * glm::smoothstep(1.58f, 1.7f, at.y + 0.2f * std::abs(at.x));
        color = glm::mix(color, hair, std::max(hairCover, inside(hairCap) * (1 - headCover)));
        cover = std::max({cover, headCover, inside(hairCap)});
        return glm::vec4(color, cover);
    });
}

} // namespace

void WriteEffectResources(const Studio& studio, const Output& output) {
    const Json recipe = studio.Recipe("effects");
    output.Resource("Textures/DissolveNoise.png", ToPng(DissolveNoise(recipe.at("dissolveNoiseSize"))));
    WriteFrameShadow(recipe.at("frameShadow"), output);
    int group = 0;
    for (const Json& look : recipe.at("audienceGroups"))
        output.Resource(fmt::format("FX/AudienceGroup_{}.png", group++),
                        ToPng(AudienceFigure({128, 256}, ToColor(look.at("shirt")), ToColor(look.at("hair")))));
}

} // namespace Sample
