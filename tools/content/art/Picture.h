#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Sample {

/// RGBA pixels from 0 to 1 with straight alpha, bottom row first.
class Picture {
public:
    Picture() = default;
    explicit Picture(glm::ivec2 size, glm::vec4 fill = glm::vec4(0));

    static Picture ReadPng(const std::filesystem::path& path);

    /// A picture whose pixel at each texture coordinate is `paint(uv)`.
    template <typename Paint>
    static Picture Painted(glm::ivec2 size, const Paint& paint) {
        Picture picture(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                picture.At(x, y) = paint((glm::vec2(x, y) + 0.5f) / glm::vec2(size));
        return picture;
    }

    glm::ivec2 size() const { return m_size; }
    std::vector<glm::vec4>& pixels() { return m_pixels; }
    const std::vector<glm::vec4>& pixels() const { return m_pixels; }
    glm::vec4& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_size.x + x]; }

    /// The nearest pixel inside the picture.
    const glm::vec4& Clamped(int x, int y) const;

    /// Bicubic, so that enlarged art shows no pixel grid.
    glm::vec4 Sample(glm::vec2 uv) const;

    /// Spreads the `known` pixels over the others, so that filtering never meets the background.
    void FillFrom(std::vector<bool> known);

    /// Gives transparent pixels the colour of the nearest opaque ones.
    void BleedColor();

    Picture Blurred(int radius) const;

    /// Takes red as a height in pixels and gives the tangent-space normal map of it.
    Picture NormalsFromHeight() const;

    std::vector<std::uint8_t> ToRgba8() const;

private:
    glm::ivec2 m_size{0};
    std::vector<glm::vec4> m_pixels;
};

float Luminance(glm::vec3 color);

/// Smooth value noise from -1 to 1 with one feature per unit.
float Noise(glm::vec3 point);

} // namespace Sample
