#include "tessil/skin/LayoutMap.h"

#include "tessil/core/Environment.h"

#include <glm/common.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace tessil {
namespace {

constexpr int kPadding = 3;
constexpr float kLayoutTolerance = 0.01f;

class Map {
public:
    explicit Map(int size) : m_size(size), m_texels(static_cast<size_t>(size) * size) {}

    /// A texel to paint, with the point of the surface at its centre.
    struct Spot {
        size_t texel;
        SurfacePoint point;
    };

    /// Adds the texels whose centres lie in the triangle. In a map that `wraps`, the triangle is first moved by whole
    /// tiles to where its centre lies in the unit square, and what overhangs an edge goes on at the opposite one.
    void Find(glm::ivec3 triangle, const std::vector<glm::vec2>& uvs, bool wraps, std::vector<Spot>& spots) const {
        const std::array uv{uvs[triangle[0]], uvs[triangle[1]], uvs[triangle[2]]};
        if (!std::ranges::all_of(uv,
                                 [](glm::vec2 corner) { return std::isfinite(corner.x) && std::isfinite(corner.y); }))
            return;
        const glm::vec2 tile = wraps ? glm::floor((uv[0] + uv[1] + uv[2]) / 3.0f) : glm::vec2(0);
        const auto corner = [&](int i) { return (uv[i] - tile) * static_cast<float>(m_size) - 0.5f; };
        const glm::vec2 a = corner(0), b = corner(1), c = corner(2);
        const glm::mat2 edges(b - a, c - a);
        if (std::abs(glm::determinant(edges)) < 1e-6f)
            return;
        const glm::mat2 toShares = glm::inverse(edges);
        // A triangle that spans more tiles than these only repeats what it paints; the bound keeps the work finite.
        const auto lowest = static_cast<float>(wraps ? -m_size : 0);
        const auto highest = static_cast<float>(wraps ? 2 * m_size - 1 : m_size - 1);
        const glm::ivec2 first(glm::clamp(glm::ceil(glm::min(a, glm::min(b, c))), lowest, highest + 1));
        const glm::ivec2 last(glm::clamp(glm::floor(glm::max(a, glm::max(b, c))), lowest - 1, highest));
        for (int y = first.y; y <= last.y; ++y) {
            for (int x = first.x; x <= last.x; ++x) {
                const glm::vec2 shares = toShares * (glm::vec2(x, y) - a);
                const glm::vec3 weights(1 - shares.x - shares.y, shares);
                if (std::min({weights.x, weights.y, weights.z}) < -1e-4f)
                    continue;
                const int u = (x + m_size) % m_size;
                const int v = (y + m_size) % m_size;
                spots.push_back({static_cast<size_t>(v) * m_size + u, {triangle, weights}});
            }
        }
    }

    /// In the order in which the spots were found.
    void Paint(size_t texel, glm::vec4 value) {
        Texel& painted = m_texels[texel];
        painted = glm::max(painted.value_or(value), value);
        m_painted = true;
    }

    bool painted() const { return m_painted; }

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
    bool m_painted = false;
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
    const std::vector<glm::vec2>& uvs = mesh.uvs[0];
    if (uvs.empty())
        throw std::runtime_error("the mesh has no texture coordinates");
    // A layout that keeps to the unit square is painted as it is, so that nothing at one edge reaches the other.
    const bool wraps = !std::ranges::all_of(uvs, InUnitSquare);
    Map map(static_cast<int>(size));
    std::vector<Map::Spot> spots;
    for (const glm::ivec3& triangle : TrianglesOf(mesh))
        map.Find(triangle, uvs, wraps, spots);
    // Each texel's value is worked out on its own, so the map is the same on any number of threads.
    constexpr size_t kSpotsAJob = 512;
    std::vector<glm::vec4> values(spots.size());
    RunInParallel((spots.size() + kSpotsAJob - 1) / kSpotsAJob, [&](size_t job) {
        for (size_t i = job * kSpotsAJob; i < std::min(spots.size(), (job + 1) * kSpotsAJob); ++i)
            values[i] = paint(spots[i].point);
    });
    for (size_t i = 0; i < spots.size(); ++i)
        map.Paint(spots[i].texel, values[i]);
    if (!map.painted())
        throw std::runtime_error("the mesh's texture coordinates cover no texel");
    for (int ring = 0; ring < kPadding; ++ring)
        map.Pad();
    return map.ToPixels(background);
}

} // namespace tessil
