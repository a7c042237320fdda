#include "tessil/skin/LayoutMap.h"

#include <glm/common.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <optional>

namespace tessil {
namespace {

constexpr int kPadding = 3;
constexpr float kLayoutTolerance = 0.01f;

class Map {
public:
    explicit Map(int size) : m_size(size), m_texels(static_cast<size_t>(size) * size) {}

    /// Paints the texels whose centres lie in the triangle.
    void Fill(glm::ivec3 triangle, const std::vector<glm::vec2>& uvs,
              const std::function<glm::vec4(const SurfacePoint&)>& paint) {
        const auto corner = [&](int i) { return uvs[triangle[i]] * static_cast<float>(m_size) - 0.5f; };
        const glm::vec2 a = corner(0), b = corner(1), c = corner(2);
        const glm::mat2 edges(b - a, c - a);
        if (std::abs(glm::determinant(edges)) < 1e-6f)
            return;
        const glm::mat2 toShares = glm::inverse(edges);
        const glm::ivec2 first = glm::max(glm::ivec2(glm::ceil(glm::min(a, glm::min(b, c)))), 0);
        const glm::ivec2 last = glm::min(glm::ivec2(glm::floor(glm::max(a, glm::max(b, c)))), m_size - 1);
        for (int y = first.y; y <= last.y; ++y) {
            for (int x = first.x; x <= last.x; ++x) {
                const glm::vec2 shares = toShares * (glm::vec2(x, y) - a);
                const glm::vec3 weights(1 - shares.x - shares.y, shares);
                if (std::min({weights.x, weights.y, weights.z}) < -1e-4f)
                    continue;
                const glm::vec4 value = paint({triangle, weights});
                at(x, y) = glm::max(at(x, y).value_or(value), value);
            }
        }
    }

    /// Grows the islands by one texel.
    void Pad() {
        Map before = *this;
        for (int y = 0; y < m_size; ++y) {
            for (int x = 0; x < m_size; ++x) {
                if (!at(x, y))
                    at(x, y) = before.MeanAround(x, y);
            }
        }
    }

    Pixels ToPixels(glm::vec4 background) const {
        Pixels pixels{{static_cast<uint32_t>(m_size), static_cast<uint32_t>(m_size)}, {}};
        pixels.bytes.reserve(pixels.shape.byteSize());
        for (const auto& texel : m_texels) {
            const glm::vec4 value = texel.value_or(background);
            for (int channel = 0; channel < 4; ++channel) // fmin and fmax also take care of a NaN.
                pixels.bytes.push_back(
                    static_cast<uint8_t>(std::lround(std::fmax(std::fmin(value[channel], 1.0f), 0.0f) * 255)));
        }
        return pixels;
    }

private:
    using Texel = std::optional<glm::vec4>;

    Texel& at(int x, int y) { return m_texels[static_cast<size_t>(y) * m_size + x]; }

    Texel MeanAround(int x, int y) {
        glm::vec4 sum(0);
        float count = 0;
        for (int v = std::max(y - 1, 0); v <= std::min(y + 1, m_size - 1); ++v) {
            for (int u = std::max(x - 1, 0); u <= std::min(x + 1, m_size - 1); ++u) {
                if (const Texel& texel = at(u, v)) {
                    sum += *texel;
                    ++count;
                }
            }
        }
        return count > 0 ? Texel(sum / count) : std::nullopt;
    }

    int m_size;
    std::vector<Texel> m_texels;
};

bool InUnitSquare(glm::vec2 uv) {
    return std::abs(uv.x - 0.5f) <= 0.5f + kLayoutTolerance && std::abs(uv.y - 0.5f) <= 0.5f + kLayoutTolerance;
}

} // namespace

std::vector<glm::ivec3> TrianglesOf(const Mesh& mesh) {
    std::vector<glm::ivec3> triangles;
    for (const auto& indices : mesh.subMeshes) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            triangles.emplace_back(indices[i], indices[i + 1], indices[i + 2]);
    }
    return triangles;
}

Pixels BakeLayoutMap(const Mesh& mesh, uint32_t size, glm::vec4 background,
                     const std::function<glm::vec4(const SurfacePoint&)>& paint) {
    Map map(static_cast<int>(size));
    if (const auto& uvs = mesh.uvs[0]; !uvs.empty() && std::ranges::all_of(uvs, InUnitSquare)) {
        for (const glm::ivec3& triangle : TrianglesOf(mesh))
            map.Fill(triangle, uvs, paint);
        for (int ring = 0; ring < kPadding; ++ring)
            map.Pad();
    }
    return map.ToPixels(background);
}

} // namespace tessil
