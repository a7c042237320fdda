/*
 * Shrinks a texture to a fixed square on the GPU, reads it back once, and answers colour queries
 * from those bytes without touching GL again. As all copies have the same size, one index means
 * the same place in a picture and in its mask.
 */
#include "tessil/skin/Thumbnail.h"

#include "tessil/gl/Pass.h"
#include "tessil/gl/Texture.h"

#include <glm/common.hpp>

namespace tessil {
namespace {

constexpr int kSize = 256;

// Averages four samples, one in the middle of each quarter of the target pixel. With a source 1024
// wide, a target pixel spans 4 by 4 texels and the samples lie one texel from its centre on both
// axes.
gl::Pass g_shrink(R"(
    layout(binding = 0) uniform sampler2D source;
    void main() {
        vec2 quarter = fwidth(uv) / 4.0;
        vec2 across = vec2(quarter.x, -quarter.y);
        result = (texture(source, uv - quarter) + texture(source, uv + quarter) +
                  texture(source, uv - across) + texture(source, uv + across)) / 4.0;
    })");

} // namespace

Thumbnail::Thumbnail(GLuint texture) {
    const gl::OwnedTexture small(TextureShape{kSize, kSize});
    g_shrink.Draw(small.name(), {texture});
    m_bytes = gl::ReadBack(small.name()).bytes;
}

glm::vec3 Thumbnail::Texel(size_t index) const {
    const uint8_t* rgba = &m_bytes.at(index * 4);
    return glm::vec3(rgba[0], rgba[1], rgba[2]) / 255.0f;
}

glm::vec3 Thumbnail::At(glm::vec2 uv) const {
    // A uv of 0.5 gives texel 128; a uv of 1 would give 256, one past the end, and is clamped to
    // 255.
    const glm::ivec2 texel = glm::clamp(glm::ivec2(uv * static_cast<float>(kSize)), 0, kSize - 1);
    return Texel(static_cast<size_t>(texel.y) * kSize + texel.x);
}

glm::vec3 Thumbnail::Mean(const Thumbnail& mask) const {
    glm::dvec3 sum(0);
    double total = 0;
    for (size_t i = 0; i < m_bytes.size() / 4; ++i) {
        const float weight = mask.Texel(i).r;
        sum += Texel(i) * weight;
        total += weight;
    }
    // A mask without any red gives black instead of a division by zero.
    return total > 0 ? glm::vec3(sum / total) : glm::vec3(0);
}

} // namespace tessil
