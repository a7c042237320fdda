#include "tessil/face/FaceTexture.h"

#include "tessil/api/document.h"
#include "tessil/face/TextureFilters.h"
#include "tessil/gl/Texture.h"

#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <glm/gtx/component_wise.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace tessil {
namespace {

constexpr int kSize = static_cast<int>(kFaceTextureSize);
constexpr size_t kTexels = size_t{kFaceTextureSize} * kFaceTextureSize;

using Colour = glm::vec3;

/// A photograph sees the surface squarely enough to be used from this cosine of its angle on, and fully from the
/// second. Below, the photograph's pixels smear across the surface.
constexpr float kGrazing = 0.2f;
constexpr float kSquare = 0.5f;
/// How far a point may lie behind what a camera sees first and still count as seen, in metres: more than a pixel's
/// worth of depth on a steep surface, far less than the nose stands out from the cheek.
constexpr float kDepthTolerance = 0.006f;
/// The same behind the lashes, which stand only a few millimetres before the lids, most of them well within the
/// head's tolerance: the lashes and the head are placed by the same fit, so nothing but the lashes' roots in the lids'
/// edges lies this near behind them.
constexpr float kLashTolerance = 0.0005f;
/// In texels: the photographed skin is kept this far inside its edge, and blended over as far again.
constexpr int kFeather = 6;
/// In texels: the photographed lips are kept this far from the mouth's inside, and blended over as far again.
constexpr int kLipFeather = 1;
/// In texels: each photograph's share fades in over this band inside what it may give.
constexpr int kFade = 4;
/// In texels: how far around a texel within the lips' outline its redness is read, to tell lip from skin there. A
/// highlight whitens the lip, and only the lip around it tells that it lies on lip.
constexpr int kLipReach = 4;

float SmoothStep(float from, float to, float x) {
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float Luma(Colour c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

std::vector<glm::ivec3> Triangles(const Mesh& mesh) {
    std::vector<glm::ivec3> triangles;
    const auto count = static_cast<int32_t>(mesh.vertexCount());
    for (const auto& indices : mesh.subMeshes) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const glm::ivec3 t{indices[i], indices[i + 1], indices[i + 2]};
            if (t.x < 0 || t.y < 0 || t.z < 0 || t.x >= count || t.y >= count || t.z >= count)
                throw std::out_of_range("a triangle of the head names a vertex that it does not have");
            triangles.push_back(t);
        }
    }
    return triangles;
}

std::vector<glm::vec3> VertexNormals(const std::vector<glm::vec3>& positions,
                                     const std::vector<glm::ivec3>& triangles) {
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (const glm::ivec3& t : triangles) {
        const glm::vec3 n = glm::cross(positions[t.y] - positions[t.x], positions[t.z] - positions[t.x]);
        normals[t.x] += n;
        normals[t.y] += n;
        normals[t.z] += n;
    }
    for (glm::vec3& n : normals)
        n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 0, 1);
    return normals;
}

/// Calls `texel(index, weights)` for each texel centre inside the triangle whose corners `a`, `b`, `c` are in texel
/// units, with the corners' barycentric weights. `width` by `height` texels, row 0 first.
template <class Texel>
void Rasterise(glm::vec2 a, glm::vec2 b, glm::vec2 c, int width, int height, Texel&& texel) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::abs(area) > 1e-12f))
        return;
    const float perArea = 1 / area;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - 0.5f)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - 0.5f)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) - 0.5f)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float wa = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) * perArea;
            const float wb = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) * perArea;
            const float wc = 1 - wa - wb;
            if (wa >= 0 && wb >= 0 && wc >= 0)
                texel(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x),
                      glm::vec3(wa, wb, wc));
        }
    }
}

} // namespace

/// What the texture takes from the model alone: where its layout is covered, by which triangle, and the standard
/// face, smoothed and with its features marked. Per covered texel unless said otherwise.
struct FaceTextureBasis {
    std::vector<glm::ivec3> triangles;
    std::vector<glm::ivec3> lashTriangles; ///< Of the model's lashes, which hide the lids in a photograph.
    std::vector<uint32_t> texels;          ///< The covered texels, in order.
    /// The triangle drawn last over each and the weights of its corners there.
    std::vector<uint32_t> triangle;
    std::vector<glm::vec3> weights;
    std::vector<Colour> standard; ///< Every texel of the standard face.
    std::vector<Colour> smooth;   ///< The standard face without its detail, by which the photographed skin is judged.
    std::vector<uint8_t> features;
    /// Every texel within the lips' outer outline, covered or not: the lips, the layout's opening between them and
    /// the lips' inner faces, which a closed mouth hides from every camera.
    std::vector<uint8_t> lips;
    /// Every texel: how far inside that outline it lies, from 0 at the outline to 1 a few texels within. The outline
    /// is drawn through the head's points, not along the lips as photographed.
    std::vector<float> withinLips;
    /// Every texel within the outline grown by a little, as far as the mouth's corners reach past it.
    std::vector<uint8_t> aroundLips;
};

namespace {

/// The fitted head's surface behind each covered texel.
struct Surface {
    std::vector<glm::vec3> position;
    std::vector<glm::vec3> normal;
};

Surface SurfaceOf(const FaceTextureBasis& basis, const Mesh& head, const std::vector<glm::vec3>& positions,
                  const FittedHead& fit) {
    const size_t count = head.vertexCount();
    std::vector<glm::vec3> made;
    const std::vector<glm::vec3>& normals =
        fit.head.channels.normals.size() == count ? fit.head.channels.normals
        : &positions == &head.channels.vertices && head.channels.normals.size() == count
            ? head.channels.normals
            : (made = VertexNormals(positions, basis.triangles));
    Surface surface{std::vector<glm::vec3>(basis.texels.size()), std::vector<glm::vec3>(basis.texels.size())};
    for (size_t i = 0; i < basis.texels.size(); ++i) {
        const glm::ivec3 t = basis.triangles[basis.triangle[i]];
        const glm::vec3 w = basis.weights[i];
        surface.position[i] = w.x * positions[t.x] + w.y * positions[t.y] + w.z * positions[t.z];
        const glm::vec3 n = w.x * normals[t.x] + w.y * normals[t.y] + w.z * normals[t.z];
        surface.normal[i] = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 0, 1);
    }
    return surface;
}

/// A row's pixels are drawn this many side by side.
constexpr int kDepthBatch = 4;

/// The distance to the nearest surface along each pixel's ray, as the camera sees the head.
struct DepthView {
    int width = 0;
    int height = 0;
    /// Row by row, with kDepthBatch more past the last row, over which its last batch may sweep. What the plane
    /// holds beyond those is never read.
    std::vector<float> depth;
};

/// Draws the nearer of each pixel's distance to the triangle and the one it holds, for each pixel centre inside the
/// triangle whose corners `a`, `b`, `c` are in pixels, with the reciprocal distances `inverse` at them: the pixels
/// and the sums of Rasterise. Each pixel's weights are worked out whole from its centre, for a batch of a row's
/// pixels side by side; a weight stepped along the row would round differently at every step.
void DrawTriangleDepth(DepthView& view, glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec3 inverse) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::abs(area) > 1e-12f))
        return;
    const float perArea = 1 / area;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - 0.5f)));
    const int x1 = std::min(view.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - 0.5f)));
    const int y1 = std::min(view.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) - 0.5f)));
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float ay = a.y - py, by = b.y - py, cy = c.y - py;
        float* row = &view.depth[static_cast<size_t>(y) * static_cast<size_t>(view.width)];
        // The batches start at a multiple of the batch, so that the next triangle's batches over the same pixels
        // read what these wrote in the same blocks.
        for (int start = x0 - x0 % kDepthBatch; start <= x1; start += kDepthBatch) {
            float* __restrict at = row + start;
            // A pixel before the triangle's first or past its last keeps what it held, whatever its weights.
            for (int k = 0; k < kDepthBatch; ++k) {
                const int x = start + k;
                const float px = static_cast<float>(x) + 0.5f;
                const float wa = ((b.x - px) * cy - by * (c.x - px)) * perArea;
                const float wb = ((c.x - px) * ay - cy * (a.x - px)) * perArea;
                const float wc = 1 - wa - wb;
                const float depth = 1 / ((wa * inverse.x + wb * inverse.y) + wc * inverse.z);
                const bool inside = (x >= x0) & (x <= x1) & (wa >= 0) & (wb >= 0) & (wc >= 0);
                at[k] = inside ? std::min(at[k], depth) : at[k];
            }
        }
    }
}

/// Draws the nearer of each pixel's distances to the triangles into `view`, each taken `nearer` metres nearer than
/// it is.
void DrawDepth(DepthView& view, const PhotoCamera& camera, const std::vector<glm::vec3>& positions,
               const std::vector<glm::ivec3>& triangles, float nearer = 0.0f) {
    std::vector<glm::vec2> screen(positions.size());
    std::vector<float> distance(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3 seen = camera.ToCamera(positions[i]);
        const FacePoint p = camera.FromCamera(seen);
        screen[i] = {p.x, p.y};
        distance[i] = -seen.z - nearer;
    }
    for (const glm::ivec3& t : triangles) {
        if (distance[t.x] <= 0 || distance[t.y] <= 0 || distance[t.z] <= 0)
            continue;
        // The reciprocal of the distance is what varies linearly across the picture.
        const glm::vec3 inverse{1 / distance[t.x], 1 / distance[t.y], 1 / distance[t.z]};
        DrawTriangleDepth(view, screen[t.x], screen[t.y], screen[t.z], inverse);
    }
}

/// What the camera sees first: the head, and the lashes before its lids. Drawn into the plane that `view` holds. The
/// lashes are drawn nearer by the difference of the two tolerances, so that what lies behind them by more than
/// kLashTolerance counts as hidden.
void DepthOf(DepthView& view, const PhotoCamera& camera, const std::vector<glm::vec3>& positions,
             const std::vector<glm::vec3>& lashes, const FaceTextureBasis& basis, int width, int height) {
    view.width = width;
    view.height = height;
    view.depth.assign(size_t(width) * size_t(height) + kDepthBatch, std::numeric_limits<float>::infinity());
    DrawDepth(view, camera, positions, basis.triangles);
    if (!lashes.empty())
        DrawDepth(view, camera, lashes, basis.lashTriangles, kDepthTolerance - kLashTolerance);
}

Colour Sample(const RgbImage& image, float x, float y) {
    const float fx = std::clamp(x - 0.5f, 0.0f, static_cast<float>(image.width - 1));
    const float fy = std::clamp(y - 0.5f, 0.0f, static_cast<float>(image.height - 1));
    const auto x0 = static_cast<uint32_t>(fx);
    const auto y0 = static_cast<uint32_t>(fy);
    const uint32_t x1 = std::min(x0 + 1, image.width - 1);
    const uint32_t y1 = std::min(y0 + 1, image.height - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const auto at = [&](uint32_t px, uint32_t py) {
        const uint8_t* p = &image.bytes[(size_t{py} * image.width + px) * 3];
        return Colour(p[0], p[1], p[2]);
    };
    return (1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x1, y0)) + ty * ((1 - tx) * at(x0, y1) + tx * at(x1, y1));
}

/// What one photograph shows of each covered texel.
struct View {
    std::vector<Colour> colour;
    /// How squarely the photograph sees the surface there: 0 where it does not see it.
    std::vector<float> facing;
};

/// `depth` holds the plane that the photograph's depth is drawn into, kept from one photograph to the next.
View Look(const RgbImage& photo, const PhotoCamera& camera, const Surface& surface,
          const std::vector<glm::vec3>& positions, const std::vector<glm::vec3>& lashes, const FaceTextureBasis& basis,
          DepthView& depth) {
    const size_t count = surface.position.size();
    View view{std::vector<Colour>(count), std::vector<float>(count)};
    if (photo.width == 0 || photo.height == 0 || camera.focal <= 0)
        return view;
    DepthOf(depth, camera, positions, lashes, basis, static_cast<int>(photo.width), static_cast<int>(photo.height));
    const glm::vec3 eye = glm::inverse(camera.view) * glm::vec4(0, 0, 0, 1);
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3& p = surface.position[i];
        const float facing = glm::dot(surface.normal[i], glm::normalize(eye - p));
        if (facing <= kGrazing)
            continue;
        const glm::vec3 seen = camera.ToCamera(p);
        const FacePoint at = camera.FromCamera(seen);
        if (!(at.x >= 0 && at.y >= 0 && at.x < static_cast<float>(photo.width) &&
              at.y < static_cast<float>(photo.height)))
            continue;
        const size_t pixel = size_t(at.y) * photo.width + size_t(at.x);
        if (-seen.z > depth.depth[pixel] + kDepthTolerance)
            continue;
        view.colour[i] = Sample(photo, at.x, at.y);
        view.facing[i] = facing;
    }
    return view;
}

/// Planes of kTexels floats that a texture's filters have finished with, kept for the next filter on the same thread:
/// a fresh plane of that size comes in new pages from the system, which took about as long to fault in and clear as
/// the filter itself took to run. Each thread that makes a texture empties them when it is done (SparePlanes).
thread_local std::vector<std::vector<float>> t_sparePlanes;
/// The same for the cells of sums that change slowly across the layout (CellSums).
thread_local std::vector<std::vector<glm::vec4>> t_spareCells;

/// A plane of kTexels floats whose values are whatever they were: for a filter that writes every one.
std::vector<float> Plane() {
    if (t_sparePlanes.empty())
        return std::vector<float>(kTexels);
    std::vector<float> plane = std::move(t_sparePlanes.back());
    t_sparePlanes.pop_back();
    return plane;
}

/// At most a few are kept, which the next filters take again at once: more would only add to the texture's peak.
void Recycle(std::vector<float>&& plane) {
    constexpr size_t kMostSpare = 3;
    if (plane.size() == kTexels && t_sparePlanes.size() < kMostSpare)
        t_sparePlanes.push_back(std::move(plane));
    plane = {};
}

/// Gives the thread's spare planes back when a texture, or its part on that thread, is done.
struct SparePlanes {
    SparePlanes() = default;
    SparePlanes(const SparePlanes&) = delete;
    SparePlanes& operator=(const SparePlanes&) = delete;
    ~SparePlanes() {
        t_sparePlanes.clear();
        t_spareCells.clear();
    }
};

/// A box blur of `radius` texels in both directions over the whole texture, clamped at its edges.
std::vector<float> Blur(const std::vector<float>& values, int radius) {
    std::vector<float> result = Plane();
    BoxBlur(values.data(), size_t{kSize}, size_t{kSize}, radius, result.data());
    return result;
}

/// The same, for values that nothing needs afterwards.
std::vector<float> Blur(std::vector<float>&& values, int radius) {
    std::vector<float> result = Blur(std::as_const(values), radius);
    Recycle(std::move(values));
    return result;
}

/// The least value within `radius` texels in both directions.
std::vector<float> Erode(const std::vector<float>& values, int radius) {
    std::vector<float> result = Plane();
    tessil::Erode(values.data(), size_t{kSize}, size_t{kSize}, radius, result.data());
    return result;
}

std::vector<float> Erode(std::vector<float>&& values, int radius) {
    std::vector<float> result = Erode(std::as_const(values), radius);
    Recycle(std::move(values));
    return result;
}

uint8_t Level(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

/// How much of what one photograph may give each covered texel takes: nothing at the edge of what it may give,
/// fully `kFade` texels inside it, so that where it gives way to the other photograph or to the fill no edge shows,
/// and a ragged edge of lone texels is left out. The mouth's inside, what the photograph does not show within the
/// lips' outline, is no such edge: the lips turn away from the camera into it, and fade out by that alone.
std::vector<float> Share(const FaceTextureBasis& basis, const View& view, const std::vector<uint8_t>& usable) {
    std::vector<float> mask = Plane();
    std::copy(basis.lips.begin(), basis.lips.end(), mask.begin());
    for (size_t i = 0; i < basis.texels.size(); ++i)
        if (view.facing[i] > 0 || !basis.lips[basis.texels[i]])
            mask[basis.texels[i]] = usable[i];
    std::vector<float> faded = Blur(Erode(std::move(mask), kFade), kFade);
    std::vector<float> share(basis.texels.size());
    for (size_t i = 0; i < basis.texels.size(); ++i)
        share[i] = faded[basis.texels[i]];
    Recycle(std::move(faded));
    return share;
}

/// How much of the photographed colour each texel takes: the photographed skin stops short of its edge and fades
/// over a band, with no step where the fill begins. The layout's gaps count as unseen, so that the two sides of a
/// seam in the layout both come to the fill and meet. What the lips' outline holds is the exception: next to the
/// mouth's opening a photograph shows lip, not hair, backdrop or lashes, and the lips are bands no wider than the
/// band that the skin stops short by, so what no photograph shows there ends them after a short blend only, and only
/// gaps outside the outline reach into them by the whole band.
std::vector<float> Feather(const std::vector<float>& coverage, const std::vector<uint8_t>& lips) {
    std::vector<float> edges = Plane();
    std::copy(coverage.begin(), coverage.end(), edges.begin());
    for (size_t texel = 0; texel < kTexels; ++texel)
        if (lips[texel])
            edges[texel] = 1;
    std::vector<float> blend = Blur(Blur(Erode(std::move(edges), 2 * kFeather), kFeather), kFeather);
    std::vector<float> near = Blur(Erode(coverage, kLipFeather), kLipFeather);
    const auto limit = [](float* __restrict to, const float* __restrict covered, const float* __restrict nearby) {
        for (size_t texel = 0; texel < kTexels; ++texel) {
            const float least = std::min(std::min(to[texel], nearby[texel]), 1.0f);
            to[texel] = covered[texel] > 0 ? least : 0.0f;
        }
    };
    limit(blend.data(), coverage.data(), near.data());
    Recycle(std::move(near));
    return blend;
}

/// The real spherical harmonics of the first three bands, unnormalised: a diffuse light of any distribution is
/// close to a sum of them.
template <class Real>
std::array<Real, 9> Harmonics(glm::vec3 n) {
    const glm::vec<3, Real> m(n);
    return {1, m.x, m.y, m.z, m.x * m.y, m.y * m.z, m.x * m.z, m.x * m.x - m.y * m.y, 3 * m.z * m.z - 1};
}

/// The light that fell on the skin, per channel, fitted over the normals.
struct Shading {
    std::array<Colour, 9> coefficients{}; ///< Of each harmonic, in each channel.
    Colour mean{1.0f};
    /// The light's range over the skin that it was fitted to. Beyond it, at normals that the skin hardly showed, the
    /// fit only extrapolates.
    Colour least{0.0f};
    Colour most{std::numeric_limits<float>::max()};

    Colour At(glm::vec3 n) const {
        const auto harmonics = Harmonics<float>(n);
        Colour light(0.0f);
        for (size_t k = 0; k < 9; ++k)
            light += coefficients[k] * harmonics[k];
        return light;
    }

    /// What a colour with the normal `n` is multiplied by to even it (EvenMany).
    Colour Evening(glm::vec3 n) const { return mean / glm::max(glm::clamp(At(n), least, most), 0.5f * mean); }

    /// Each of `count` colours, `colourAt(k)` with the normal `normalAt(k)`, with this light divided out and the mean
    /// light put back, which keeps the skin's mean tone, given to `put(k, evened)`. The light there is At, kept to the
    /// range that it was fitted over and to at least half the mean. A batch of texels is worked out side by side, a
    /// channel at a time, each in the same steps, so that each colour is the same as when it is worked out alone.
    template <class ColourAt, class NormalAt, class Put>
    void EvenMany(size_t count, const ColourAt& colourAt, const NormalAt& normalAt, const Put& put) const {
        constexpr size_t kBatch = 64;
        std::array<std::array<float, 9>, 3> c;
        for (size_t h = 0; h < 9; ++h)
            for (glm::length_t channel = 0; channel < 3; ++channel)
                c[static_cast<size_t>(channel)][h] = coefficients[h][channel];
        const Colour leastLight = 0.5f * mean;
        std::array<float, kBatch> x, y, z, light;
        std::array<Colour, kBatch> colours;
        for (size_t start = 0; start < count; start += kBatch) {
            const size_t inBatch = std::min(kBatch, count - start);
            for (size_t k = 0; k < inBatch; ++k) {
                const glm::vec3 n = normalAt(start + k);
                x[k] = n.x, y[k] = n.y, z[k] = n.z;
                colours[k] = colourAt(start + k);
            }
            // A last batch that is not full sweeps a plain normal through the rest.
            for (size_t k = inBatch; k < kBatch; ++k)
                x[k] = 0, y[k] = 0, z[k] = 1;
            for (glm::length_t channel = 0; channel < 3; ++channel) {
                const std::array<float, 9>& b = c[static_cast<size_t>(channel)];
                const float low = least[channel], high = most[channel], lowest = leastLight[channel];
                for (size_t k = 0; k < kBatch; ++k) {
                    // Harmonics and At, spelt out.
                    float sum = 0.0f;
                    sum += b[0] * 1.0f;
                    sum += b[1] * x[k];
                    sum += b[2] * y[k];
                    sum += b[3] * z[k];
                    sum += b[4] * (x[k] * y[k]);
                    sum += b[5] * (y[k] * z[k]);
                    sum += b[6] * (x[k] * z[k]);
                    sum += b[7] * (x[k] * x[k] - y[k] * y[k]);
                    sum += b[8] * (3.0f * z[k] * z[k] - 1.0f);
                    light[k] = std::max(std::min(std::max(sum, low), high), lowest);
                }
                for (size_t k = 0; k < inBatch; ++k)
                    colours[k][channel] = colours[k][channel] * mean[channel] / light[k];
            }
            for (size_t k = 0; k < inBatch; ++k)
                put(start + k, colours[k]);
        }
    }
};

/// Solves the normal equations by Gaussian elimination with a little damping, which keeps the bands that the samples
/// hardly reach near zero.
std::array<double, 9> Solve(std::array<std::array<double, 9>, 9> a, std::array<double, 9> b, double samples) {
    for (size_t i = 0; i < 9; ++i)
        a[i][i] += 1e-3 * samples;
    for (size_t col = 0; col < 9; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < 9; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col]))
                pivot = row;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t row = col + 1; row < 9; ++row) {
            const double f = a[row][col] / a[col][col];
            for (size_t k = col; k < 9; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    std::array<double, 9> x{};
    for (size_t i = 9; i-- > 0;) {
        double sum = b[i];
        for (size_t k = i + 1; k < 9; ++k)
            sum -= a[i][k] * x[k];
        x[i] = sum / a[i][i];
    }
    return x;
}

/// Every second texel of every second row: the light varies slowly, and these show it as well as all of them.
bool Sparse(uint32_t texel) {
    return texel % 2 == 0 && texel / kSize % 2 == 0;
}

/// Fits the shading to the colours of the chosen texels, which should show skin of one tone; or, given the skin's
/// `pattern`, of that pattern's slow changes of tone, which each colour is divided by (against its mean over the
/// chosen) before the light is fitted to it.
Shading FitShading(const View& view, const Surface& surface, const std::vector<uint32_t>& chosen,
                   const std::vector<Colour>* pattern = nullptr) {
    std::array<std::array<double, 9>, 9> a{};
    std::array<std::array<double, 9>, 3> b{};
    glm::dvec3 patternTone(1.0);
    if (pattern && !chosen.empty()) {
        glm::dvec3 sum(0.0);
        for (const uint32_t i : chosen)
            sum += glm::dvec3((*pattern)[i]);
        patternTone = sum / static_cast<double>(chosen.size());
    }
    double samples = 0;
    for (const uint32_t i : chosen) {
        const auto harmonics = Harmonics<double>(surface.normal[i]);
        const glm::dvec3 colour =
            pattern ? glm::dvec3(view.colour[i]) * patternTone / glm::max(glm::dvec3((*pattern)[i]), glm::dvec3(1.0))
                    : glm::dvec3(view.colour[i]);
        // The normal matrix is symmetric: its lower half is copied from the upper one after the sums.
        for (size_t j = 0; j < 9; ++j) {
            for (size_t k = j; k < 9; ++k)
                a[j][k] += harmonics[j] * harmonics[k];
            for (int channel = 0; channel < 3; ++channel)
                b[channel][j] += harmonics[j] * colour[channel];
        }
        ++samples;
    }
    for (size_t j = 0; j < 9; ++j)
        for (size_t k = 0; k < j; ++k)
            a[j][k] = a[k][j];
    Shading shading;
    if (samples < 64)
        return shading;
    for (glm::length_t channel = 0; channel < 3; ++channel) {
        const std::array<double, 9> solved = Solve(a, b[static_cast<size_t>(channel)], samples);
        // The first harmonic is 1, so the first row of the sums holds the sum of each harmonic over the samples, and
        // the mean light follows from them.
        double sum = 0;
        for (size_t k = 0; k < 9; ++k) {
            shading.coefficients[k][channel] = static_cast<float>(solved[k]);
            sum += solved[k] * a[0][k];
        }
        shading.mean[channel] = std::max(static_cast<float>(sum / samples), 1.0f);
    }
    shading.least = Colour(std::numeric_limits<float>::max());
    shading.most = Colour(std::numeric_limits<float>::lowest());
    for (const uint32_t i : chosen) {
        const Colour light = shading.At(surface.normal[i]);
        shading.least = glm::min(shading.least, light);
        shading.most = glm::max(shading.most, light);
    }
    return shading;
}

/// The mean of `colour(i)` over the chosen.
template <class ColourOf>
Colour Mean(const std::vector<uint32_t>& chosen, const ColourOf& colour, Colour otherwise) {
    glm::dvec3 sum(0.0);
    for (const uint32_t i : chosen)
        sum += glm::dvec3(colour(i));
    return chosen.empty() ? otherwise : Colour(sum / static_cast<double>(chosen.size()));
}

/// The standard face at the texture's size, whatever size it came in.
std::vector<Colour> StandardColours(const Pixels& face) {
    std::vector<Colour> colours(kTexels, Colour(128.0f));
    const TextureShape& shape = face.shape;
    if (shape.format != PixelFormat::Rgba32 || shape.width == 0 || shape.height == 0 ||
        face.bytes.size() < size_t{shape.width} * shape.height * 4)
        return colours;
    for (size_t y = 0; y < size_t{kFaceTextureSize}; ++y) {
        for (size_t x = 0; x < size_t{kFaceTextureSize}; ++x) {
            const size_t sx = x * shape.width / kFaceTextureSize;
            const size_t sy = y * shape.height / kFaceTextureSize;
            const uint8_t* p = &face.bytes[(sy * shape.width + sx) * 4];
            colours[y * kFaceTextureSize + x] = Colour(p[0], p[1], p[2]);
        }
    }
    return colours;
}

/// The standard face without its detail, by which the photographed skin is judged.
std::vector<Colour> Smoothed(const std::vector<Colour>& colours) {
    std::array<std::vector<float>, 3> channels;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<float> values(kTexels);
        for (size_t texel = 0; texel < kTexels; ++texel)
            values[texel] = colours[texel][channel];
        channels[channel] = Blur(values, 24);
    }
    std::vector<Colour> smooth(kTexels);
    for (size_t texel = 0; texel < kTexels; ++texel)
        smooth[texel] = Colour(channels[0][texel], channels[1][texel], channels[2][texel]);
    return smooth;
}

/// Where the standard face is not plain skin: its eyes, brows, lips and nostrils stand out from their surroundings.
std::vector<uint8_t> FeaturesOf(const std::vector<Colour>& standard, const std::vector<Colour>& smooth) {
    std::vector<float> feature(kTexels);
    for (size_t texel = 0; texel < kTexels; ++texel)
        feature[texel] = glm::compMax(glm::abs(standard[texel] - smooth[texel])) > 24 ? 1.0f : 0.0f;
    constexpr int kGrowth = 6;
    const std::vector<float> grown = Blur(feature, kGrowth);
    // A single feature texel within reach gives this much; the running sums leave far smaller crumbs behind a
    // feature, all the way down its columns.
    constexpr float kOne = 0.5f / ((2 * kGrowth + 1) * (2 * kGrowth + 1));
    std::vector<uint8_t> features(kTexels);
    for (size_t texel = 0; texel < kTexels; ++texel)
        features[texel] = grown[texel] > kOne ? 1 : 0;
    return features;
}

/// The texels within the lips' outer outline (landmarks 48 to 59) in the layout, drawn as a fan about its middle: the
/// outline is a ring around the mouth. None when the model names no such points.
std::vector<uint8_t> LipsOf(const FaceModel& model) {
    std::vector<uint8_t> lips(kTexels, 0);
    const std::vector<glm::vec2>& uvs = model.head.uvs[0];
    std::vector<glm::vec2> outline;
    for (size_t k = 48; k < 60; ++k) {
        const int32_t vertex = model.points[k];
        if (vertex < 0 || static_cast<size_t>(vertex) >= uvs.size())
            return lips;
        outline.push_back(uvs[static_cast<size_t>(vertex)] * static_cast<float>(kSize));
    }
    glm::vec2 middle(0.0f);
    for (const glm::vec2 p : outline)
        middle += p / static_cast<float>(outline.size());
    for (size_t k = 0; k < outline.size(); ++k)
        Rasterise(middle, outline[k], outline[(k + 1) % outline.size()], kSize, kSize,
                  [&](size_t texel, glm::vec3 /*weights*/) { lips[texel] = 1; });
    return lips;
}

std::vector<uint8_t> AroundLips(const std::vector<uint8_t>& lips);

FaceTextureBasis BasisOf(const FaceModel& model) {
    const Mesh& head = model.head;
    FaceTextureBasis basis;
    basis.triangles = Triangles(head);
    if (!model.lashes.channels.vertices.empty())
        basis.lashTriangles = Triangles(model.lashes);
    const std::vector<glm::vec2>& uvs = head.uvs[0];
    if (uvs.size() != head.vertexCount())
        throw std::invalid_argument("the head has no layout for its face texture");
    constexpr auto kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> triangle(kTexels, kNone);
    std::vector<glm::vec3> weights(kTexels);
    for (size_t i = 0; i < basis.triangles.size(); ++i) {
        const glm::ivec3 t = basis.triangles[i];
        const auto corner = [&](int k) { return uvs[static_cast<size_t>(k)] * static_cast<float>(kSize); };
        Rasterise(corner(t.x), corner(t.y), corner(t.z), kSize, kSize, [&](size_t texel, glm::vec3 w) {
            triangle[texel] = static_cast<uint32_t>(i);
            weights[texel] = w;
        });
    }
    basis.lips = LipsOf(model);
    basis.withinLips =
        Blur(Erode(std::vector<float>(basis.lips.begin(), basis.lips.end()), kLipReach / 2), kLipReach / 2);
    basis.aroundLips = AroundLips(basis.lips);
    basis.standard = StandardColours(model.standardFace);
    const std::vector<Colour> smooth = Smoothed(basis.standard);
    const std::vector<uint8_t> features = FeaturesOf(basis.standard, smooth);
    for (size_t texel = 0; texel < kTexels; ++texel) {
        if (triangle[texel] == kNone)
            continue;
        basis.texels.push_back(static_cast<uint32_t>(texel));
        basis.triangle.push_back(triangle[texel]);
        basis.weights.push_back(weights[texel]);
        basis.smooth.push_back(smooth[texel]);
        basis.features.push_back(features[texel]);
    }
    return basis;
}

/// What changes slowly across the layout is worked out on cells of this many texels square.
constexpr int kCellTexels = 4;
constexpr int kCells = kSize / kCellTexels;

/// Sums of what texels hold, per cell, smoothed over the cells around.
class CellSums {
public:
    /// `reach` in cells.
    explicit CellSums(int reach) : m_reach(reach), m_cells(SpareCells()) {}
    CellSums(const CellSums&) = delete;
    CellSums& operator=(const CellSums&) = delete;
    CellSums(CellSums&&) = default;
    CellSums& operator=(CellSums&&) = default;
    ~CellSums() { RecycleCells(std::move(m_cells)); }

    /// The same sums, to be smoothed over `reach`.
    CellSums Copy(int reach) const {
        CellSums copy(reach);
        std::copy(m_cells.begin(), m_cells.end(), copy.m_cells.begin());
        return copy;
    }

    void Add(size_t texel, glm::vec4 value) {
        constexpr float kPerCell = 1.0f / (kCellTexels * kCellTexels);
        m_cells[Cell(texel)] += kPerCell * value;
    }

    /// A box blur, twice, along the rows and then the columns, clamped at the edges.
    void Smooth() {
        for (int turn = 0; turn < 2; ++turn) {
            BlurAlongRows();
            BlurAlongColumns();
        }
    }

    /// The cell's sum.
    glm::vec4 At(size_t texel) const { return m_cells[Cell(texel)]; }

    /// The sums of the four nearest cells, weighed by how near their middles are, so that what is read from them
    /// shows no step at the cells' edges.
    glm::vec4 Between(size_t texel) const {
        const auto [x, tx] = Places()[texel % kSize];
        const auto [y, ty] = Places()[texel / kSize];
        const size_t x1 = std::min(x + 1, size_t{kCells - 1});
        const size_t y1 = std::min(y + 1, size_t{kCells - 1});
        const auto at = [&](size_t cx, size_t cy) { return m_cells[cy * kCells + cx]; };
        return (1 - ty) * ((1 - tx) * at(x, y) + tx * at(x1, y)) + ty * ((1 - tx) * at(x, y1) + tx * at(x1, y1));
    }

private:
    static size_t Cell(size_t texel) { return (texel / kSize / kCellTexels) * kCells + texel % kSize / kCellTexels; }

    /// For each texel along a row or a column, the nearest cell whose middle lies before it, or the first, and how
    /// far it lies from that middle towards the next, in cells.
    using Place = std::pair<size_t, float>;
    static const std::array<Place, kSize>& Places() {
        static const std::array<Place, kSize> places = [] {
            std::array<Place, kSize> made{};
            for (size_t along = 0; along < size_t{kSize}; ++along) {
                const float cell = (static_cast<float>(along) + 0.5f) / kCellTexels - 0.5f;
                const float low = std::clamp(std::floor(cell), 0.0f, static_cast<float>(kCells - 1));
                made[along] = {static_cast<size_t>(low), std::clamp(cell - low, 0.0f, 1.0f)};
            }
            return made;
        }();
        return places;
    }

    void BlurAlongRows() {
        const auto reach = static_cast<size_t>(m_reach);
        // Each row with its end cells repeated beyond either end for as far as the sum reaches, so that the sweep
        // reads it without clamping. Four rows are swept side by side: each row's sum waits on its step before, and
        // the four chains of sums overlap.
        const size_t length = kCells + 2 * reach + 1;
        std::vector<glm::vec4> lines(4 * length);
        const float perWidth = 1.0f / static_cast<float>(2 * m_reach + 1);
        static_assert(kCells % 4 == 0);
        for (size_t start = 0; start < size_t{kCells}; start += 4) {
            glm::vec4 sums[4];
            for (size_t r = 0; r < 4; ++r) {
                const glm::vec4* first = &m_cells[(start + r) * kCells];
                glm::vec4* line = &lines[r * length];
                for (size_t j = 0; j < length; ++j)
                    line[j] = first[std::min(j < reach ? 0 : j - reach, size_t{kCells - 1})];
                sums[r] = glm::vec4(0.0f);
                for (size_t j = 0; j <= 2 * reach; ++j)
                    sums[r] += line[j];
            }
            glm::vec4 a = sums[0], b = sums[1], c = sums[2], d = sums[3];
            const glm::vec4* la = &lines[0];
            const glm::vec4* lb = &lines[length];
            const glm::vec4* lc = &lines[2 * length];
            const glm::vec4* ld = &lines[3 * length];
            glm::vec4* ra = &m_cells[start * kCells];
            glm::vec4* rb = ra + kCells;
            glm::vec4* rc = rb + kCells;
            glm::vec4* rd = rc + kCells;
            for (size_t j = 0; j < size_t{kCells}; ++j) {
                const size_t enter = j + 2 * reach + 1;
                ra[j] = a * perWidth;
                rb[j] = b * perWidth;
                rc[j] = c * perWidth;
                rd[j] = d * perWidth;
                a += la[enter] - la[j];
                b += lb[enter] - lb[j];
                c += lc[enter] - lc[j];
                d += ld[enter] - ld[j];
            }
        }
    }

    /// The same sums down every column at once, a row at a time, so that memory is read in order. The sums are
    /// written over the cells they are taken from: each row is kept aside before it is written over, for as long as
    /// the sums still take it out again.
    void BlurAlongColumns() {
        const auto reach = static_cast<size_t>(m_reach);
        const auto last = static_cast<size_t>(kCells - 1);
        const auto row = [&](int y) { return &m_cells[static_cast<size_t>(std::clamp(y, 0, kCells - 1)) * kCells]; };
        const size_t keptRows = reach + 1;
        std::vector<glm::vec4> kept(keptRows * kCells);
        const auto keptRow = [&](size_t y) { return &kept[y % keptRows * kCells]; };
        const float perWidth = 1.0f / static_cast<float>(2 * m_reach + 1);
        std::vector<glm::vec4> sums(kCells, glm::vec4(0.0f));
        for (int y = -m_reach; y <= m_reach; ++y) {
            const glm::vec4* from = row(y);
            for (size_t x = 0; x < size_t{kCells}; ++x)
                sums[x] += from[x];
        }
        for (size_t y = 0; y <= last; ++y) {
            glm::vec4* to = &m_cells[y * kCells];
            std::copy_n(to, kCells, keptRow(y));
            // The row that enters lies below this one, as yet unchanged, except at the bottom, where it is this one.
            const size_t entering = std::min(y + reach + 1, last);
            const glm::vec4* enter = entering > y ? &m_cells[entering * kCells] : keptRow(y);
            const glm::vec4* leave = keptRow(y > reach ? y - reach : 0);
            for (size_t x = 0; x < size_t{kCells}; ++x) {
                to[x] = sums[x] * perWidth;
                sums[x] += enter[x] - leave[x];
            }
        }
    }

    /// Planes of cells that sums have finished with, kept for the next sums on the same thread, as the texture's
    /// planes are, and given back with them (SparePlanes).
    static std::vector<glm::vec4> SpareCells() {
        if (t_spareCells.empty())
            return std::vector<glm::vec4>(size_t{kCells} * kCells, glm::vec4(0.0f));
        std::vector<glm::vec4> cells = std::move(t_spareCells.back());
        t_spareCells.pop_back();
        std::fill(cells.begin(), cells.end(), glm::vec4(0.0f));
        return cells;
    }

    static void RecycleCells(std::vector<glm::vec4>&& cells) {
        constexpr size_t kMostSpare = 4;
        if (cells.size() == size_t{kCells} * kCells && t_spareCells.size() < kMostSpare)
            t_spareCells.push_back(std::move(cells));
    }

    int m_reach;
    std::vector<glm::vec4> m_cells;
};

/// In cells: how far around a texel the skin's own tone is read, some 20 texels each way, by which a highlight on it
/// is judged. The lips are bands of some 10 to 25 texels, which are judged by themselves, over half as far.
constexpr int kToneReach = 5;
constexpr int kLipToneReach = 2;
/// A texel brighter than the tone around it by more than this share shows light rather than skin. Skin lies within a
/// few per cent of its surroundings; a photograph's highlight, or light that the evening put in where the fit over
/// the normals misjudges a hollow, stands out by far more, and whitens the skin too.
constexpr float kBrighter = 0.06f;
/// In texels: over how far the shine's correction fades out towards what it does not judge, such as the eyes or what
/// the photograph does not show, so that the corrected skin meets the texels left as they were without a step.
constexpr int kShineFade = 2;

/// The mean colour that colour sums with a count in `w` hold around the texel.
Colour ToneAt(const CellSums& sums, size_t texel) {
    const glm::vec4 sum = sums.Between(texel);
    return sum.w > 0 ? Colour(sum) / sum.w : Colour(0.0f);
}

/// The sums that give the tone of the chosen texels around any texel (ToneAt): their mean, found again twice without
/// those that are brighter than it by more than kBrighter, so that a highlight does not lift the tone it is judged by.
CellSums ToneAround(const std::vector<Colour>& colours, const std::vector<uint32_t>& texels,
                    const std::vector<uint32_t>& chosen, int reach) {
    std::vector<uint8_t> counted(chosen.size(), 1);
    for (int round = 0;; ++round) {
        CellSums sums(reach);
        for (size_t k = 0; k < chosen.size(); ++k)
            if (counted[k])
                sums.Add(texels[chosen[k]], glm::vec4(colours[chosen[k]], 1.0f));
        sums.Smooth();
        if (round == 2)
            return sums;
        for (size_t k = 0; k < chosen.size(); ++k)
            counted[k] = Luma(colours[chosen[k]]) <= (1 + kBrighter) * Luma(ToneAt(sums, texels[chosen[k]]));
    }
}

/// How much redder than green a colour is, for its brightness: what tells lips from skin.
float Redness(Colour c) {
    return (c.r - c.g) / std::max(c.r + c.g + c.b, 1.0f);
}

/// Takes out of the view's evened colours what the photograph's light put on the skin beyond the tone around it: each
/// texel brighter by more than kBrighter is brought towards that tone until it is only that much brighter, so that a
/// highlight keeps no whiteness and a lighter blotch no more than skin's own departures. Only what the photograph
/// itself shows above its own tone there is light to take out: where the evening alone lifts the skin, as in the
/// hollows beside the nasion, whose normals the fit over them takes for less lit than they were, the renderer darkens
/// the same normals again, and taking the lift out would leave the hollow darker than photographed and the ridge
/// beside it standing out as a pale band. `photographed` holds the brightness of the view's colours before the
/// evening: its ratio to the evened ones' is the light divided out, which the light around, its mean over the tone's
/// reach, is set against. The lips are judged by the lips' own tone, and what the lips' outline holds of skin by the
/// skin's, passing from the one to the other with the redness around each texel. The correction fades out over some 2
/// kShineFade texels towards every texel that is not judged.
void TakeOutTheShine(View& view, const std::vector<float>& photographed, const std::vector<uint8_t>& usable,
                     const FaceTextureBasis& basis) {
    std::vector<uint32_t> lips;
    std::vector<uint32_t> skin;
    glm::ivec2 low(kSize);
    glm::ivec2 high(-1);
    for (size_t i = 0; i < basis.texels.size(); ++i) {
        if (!usable[i])
            continue;
        if (basis.lips[basis.texels[i]]) {
            lips.push_back(static_cast<uint32_t>(i));
            const glm::ivec2 at(static_cast<int>(basis.texels[i] % kSize), static_cast<int>(basis.texels[i] / kSize));
            low = glm::min(low, at);
            high = glm::max(high, at);
        } else if (!basis.features[i]) {
            skin.push_back(static_cast<uint32_t>(i));
        }
    }
    std::vector<uint32_t> all = skin;
    all.insert(all.end(), lips.begin(), lips.end());
    // The layout's gaps are no texels that the correction passes over into, so they stand aside.
    std::vector<float> judged = Plane();
    std::fill(judged.begin(), judged.end(), 1.0f);
    for (size_t i = 0; i < basis.texels.size(); ++i)
        judged[basis.texels[i]] = 0.0f;
    for (const uint32_t i : all)
        judged[basis.texels[i]] = 1.0f;
    std::vector<float> strength = Blur(Erode(std::move(judged), kShineFade), kShineFade);
    const CellSums skinTone = ToneAround(view.colour, basis.texels, skin, kToneReach);
    const CellSums lipTone = ToneAround(view.colour, basis.texels, lips, kLipToneReach);
    // How much light the evening took each texel to have had, against the mean light: the photographed brightness
    // over the evened one. The light changes slowly, so its mean around a texel needs no rounds without highlights.
    const auto lightOf = [&](uint32_t i) {
        const float evened = Luma(view.colour[i]);
        return evened > 0 ? photographed[i] / evened : 1.0f;
    };
    const auto lightAround = [&](const std::vector<uint32_t>& chosen, int reach) {
        CellSums sums(reach);
        for (const uint32_t i : chosen)
            sums.Add(basis.texels[i], glm::vec4(lightOf(i), 0.0f, 0.0f, 1.0f));
        sums.Smooth();
        return sums;
    };
    const CellSums skinLight = lightAround(skin, kToneReach);
    const CellSums lipLight = lightAround(lips, kLipToneReach);
    // The redness of the lips and the skin around them, in the box that holds the lips and as far again as it is read.
    low = glm::max(low - kLipReach, glm::ivec2(0));
    high = glm::min(high + kLipReach, glm::ivec2(kSize - 1));
    const glm::ivec2 box = glm::max(high - low + 1, glm::ivec2(0));
    std::vector<glm::vec2> redness(static_cast<size_t>(box.x) * static_cast<size_t>(box.y), glm::vec2(0.0f));
    const auto inBox = [&](size_t texel) {
        const glm::ivec2 at = glm::ivec2(static_cast<int>(texel % kSize), static_cast<int>(texel / kSize)) - low;
        return at.x >= 0 && at.y >= 0 && at.x < box.x && at.y < box.y ? static_cast<std::ptrdiff_t>(at.y) * box.x + at.x
                                                                      : std::ptrdiff_t{-1};
    };
    for (const uint32_t i : all)
        if (const std::ptrdiff_t at = inBox(basis.texels[i]); at >= 0)
            redness[static_cast<size_t>(at)] = {Redness(view.colour[i]), 1.0f};
    const auto rednessAround = [&](size_t texel) {
        const glm::ivec2 at = glm::ivec2(static_cast<int>(texel % kSize), static_cast<int>(texel / kSize)) - low;
        glm::vec2 sum(0.0f);
        for (int y = std::max(at.y - kLipReach, 0); y <= std::min(at.y + kLipReach, box.y - 1); ++y)
            for (int x = std::max(at.x - kLipReach, 0); x <= std::min(at.x + kLipReach, box.x - 1); ++x)
                sum += redness[static_cast<size_t>(y) * static_cast<size_t>(box.x) + static_cast<size_t>(x)];
        return sum.x / std::max(sum.y, 1.0f);
    };
    for (size_t k = 0; k < all.size(); ++k) {
        const size_t texel = basis.texels[all[k]];
        Colour tone = ToneAt(skinTone, texel);
        const glm::vec4 skinLightSum = skinLight.Between(texel);
        float light = skinLightSum.w > 0 ? skinLightSum.x / skinLightSum.w : 1.0f;
        if (k >= skin.size()) {
            const Colour lip = ToneAt(lipTone, texel);
            const float red = rednessAround(texel);
            const float skinRed = Redness(tone);
            const float lipRed = Redness(lip);
            const float lipness = lipRed > skinRed ? SmoothStep(skinRed + 0.25f * (lipRed - skinRed),
                                                                skinRed + 0.75f * (lipRed - skinRed), red)
                                                   : 1.0f;
            const float towardsLip = lipness * basis.withinLips[texel];
            const glm::vec4 lipLightSum = lipLight.Between(texel);
            const float onLip = lipLightSum.w > 0 ? lipLightSum.x / lipLightSum.w : light;
            light = Luma(tone) > 0 ? glm::mix(light, onLip, towardsLip) : onLip;
            tone = Luma(tone) > 0 ? glm::mix(tone, lip, towardsLip) : lip;
        }
        Colour& colour = view.colour[all[k]];
        const float around = Luma(tone);
        const float excess = Luma(colour) - around;
        // The photographed texel stands out from the photographed skin around it by what stands out here, less
        // what the evening added for having taken it to be less lit than its surroundings: only the rest is shine.
        const float allowed = (1 + kBrighter) * std::max(light / lightOf(all[k]), 1.0f) * around - around;
        if (around > 0 && excess > allowed)
            colour = tone + (colour - tone) * glm::mix(1.0f, allowed / excess, strength[texel]);
    }
    Recycle(std::move(strength));
}

/// Whether a colour could be skin of the expected tone, and not hair, a shadow or the backdrop.
bool LooksLikeSkin(Colour colour, Colour expected) {
    const float ratio = Luma(colour) / std::max(Luma(expected), 1.0f);
    const Colour chroma = colour / std::max(colour.r + colour.g + colour.b, 1.0f);
    const Colour expectedChroma = expected / std::max(expected.r + expected.g + expected.b, 1.0f);
    const Colour difference = glm::abs(chroma - expectedChroma);
    return ratio > 0.6f && ratio < 1.6f && std::max({difference.r, difference.g, difference.b}) < 0.06f;
}

/// Whether each colour `of` names looks like skin (LooksLikeSkin) against `tone` * `smooth` / `standard` at the same
/// texel, into `looks`, to the bit: the same steps in the same order, for a batch of texels side by side.
void LookLikeSkin(const std::vector<Colour>& colours, const std::vector<Colour>& smooth, Colour tone, Colour standard,
                  const std::vector<uint32_t>& of, std::vector<uint8_t>& looks) {
    constexpr size_t kBatch = 64;
    std::array<float, kBatch> r{}, g{}, b{}, er{}, eg{}, eb{};
    std::array<float, kBatch> luma, expectedLuma, sum, expectedSum, ratio, dr, dg, db, skin;
    for (size_t start = 0; start < of.size(); start += kBatch) {
        const size_t count = std::min(kBatch, of.size() - start);
        for (size_t k = 0; k < count; ++k) {
            const Colour& colour = colours[of[start + k]];
            const Colour& expected = smooth[of[start + k]];
            r[k] = colour.r, g[k] = colour.g, b[k] = colour.b;
            er[k] = expected.r, eg[k] = expected.g, eb[k] = expected.b;
        }
        for (size_t k = 0; k < kBatch; ++k) {
            er[k] = tone.r * er[k] / standard.r;
            eg[k] = tone.g * eg[k] / standard.g;
            eb[k] = tone.b * eb[k] / standard.b;
        }
        // In steps whose choices are apart from their divisions, which lets the vectoriser take each whole.
        for (size_t k = 0; k < kBatch; ++k) {
            luma[k] = 0.299f * r[k] + 0.587f * g[k] + 0.114f * b[k];
            expectedLuma[k] = std::max(0.299f * er[k] + 0.587f * eg[k] + 0.114f * eb[k], 1.0f);
            sum[k] = std::max(r[k] + g[k] + b[k], 1.0f);
            expectedSum[k] = std::max(er[k] + eg[k] + eb[k], 1.0f);
        }
        for (size_t k = 0; k < kBatch; ++k) {
            ratio[k] = luma[k] / expectedLuma[k];
            dr[k] = std::abs(r[k] / sum[k] - er[k] / expectedSum[k]);
            dg[k] = std::abs(g[k] / sum[k] - eg[k] / expectedSum[k]);
            db[k] = std::abs(b[k] / sum[k] - eb[k] / expectedSum[k]);
        }
        for (size_t k = 0; k < kBatch; ++k)
            skin[k] =
                ratio[k] > 0.6f && ratio[k] < 1.6f && std::max(std::max(dr[k], dg[k]), db[k]) < 0.06f ? 1.0f : 0.0f;
        for (size_t k = 0; k < count; ++k)
            looks[of[start + k]] = skin[k] > 0 ? 1 : 0;
    }
}

/// One photograph's view with its light evened out, and where it shows what the texture may take from it.
struct Evened {
    View view;
    std::vector<uint8_t> usable;
    /// The light evened out, fitted as if the skin were one tone, and the one fitted to the standard face's slow
    /// changes of tone, which show the skin lighter in the middle of the face than towards its sides. The first takes
    /// that change of tone for light that falls off towards the sides, so that what it evens comes out a few per cent
    /// light where the surface is seen at a slant; the texture keeps it, as the landmarks of the created face were
    /// found on it, and what measures one photograph against the other evens by the second (EvenedByPattern).
    Shading light;
    Shading patterned;
    Colour skinTone{0.0f};
    Colour standardTone{0.0f};
};

Evened EvenLight(View view, const Surface& surface, const FaceTextureBasis& basis) {
    const std::vector<Colour>& smooth = basis.smooth;
    const size_t count = basis.texels.size();
    Evened result;
    // The sparse skin seen squarely, outside the features: first all of it, then what the fit before shows to be
    // skin of the common tone, so that hair and shadows do not bend the light.
    std::vector<uint32_t> skin;
    for (size_t i = 0; i < count; ++i)
        if (view.facing[i] > kSquare && !basis.features[i] && Sparse(basis.texels[i]))
            skin.push_back(static_cast<uint32_t>(i));
    const auto smoothAt = [&](uint32_t i) { return smooth[i]; };
    Shading shading = FitShading(view, surface, skin);
    std::vector<Colour> evened;
    for (int round = 0; round < 2; ++round) {
        // Each chosen texel's evened colour, worked out once for its mean and its judgement.
        evened.resize(skin.size());
        shading.EvenMany(
            skin.size(), [&](size_t k) { return view.colour[skin[k]]; },
            [&](size_t k) { return surface.normal[skin[k]]; }, [&](size_t k, Colour colour) { evened[k] = colour; });
        glm::dvec3 sum(0.0);
        for (const Colour& colour : evened)
            sum += glm::dvec3(colour);
        const Colour tone = skin.empty() ? Colour(0.0f) : Colour(sum / static_cast<double>(skin.size()));
        const Colour smoothTone = Mean(skin, smoothAt, Colour(1.0f));
        size_t kept = 0;
        for (size_t k = 0; k < skin.size(); ++k)
            if (LooksLikeSkin(evened[k], tone * smooth[skin[k]] / smoothTone))
                skin[kept++] = skin[k];
        skin.resize(kept);
        shading = FitShading(view, surface, skin);
    }

    result.light = shading;
    result.patterned = FitShading(view, surface, skin, &smooth);
    result.usable.assign(count, 0);
    std::vector<float> photographed(count);
    for (size_t i = 0; i < count; ++i)
        photographed[i] = Luma(view.colour[i]);
    shading.EvenMany(
        count, [&](size_t i) { return view.colour[i]; }, [&](size_t i) { return surface.normal[i]; },
        [&](size_t i, Colour colour) {
            if (view.facing[i] > 0)
                view.colour[i] = colour;
        });
    result.skinTone = Mean(
        skin, [&](uint32_t i) { return view.colour[i]; }, Colour(0.0f));
    result.standardTone = Mean(skin, smoothAt, Colour(1.0f));
    std::vector<uint32_t> judged;
    for (size_t i = 0; i < count; ++i) {
        if (view.facing[i] > 0 && basis.features[i])
            result.usable[i] = 1;
        else if (view.facing[i] > 0)
            judged.push_back(static_cast<uint32_t>(i));
    }
    LookLikeSkin(view.colour, smooth, result.skinTone, result.standardTone, judged, result.usable);
    TakeOutTheShine(view, photographed, result.usable, basis);
    result.view = std::move(view);
    return result;
}

/// The colours that `front` shows evened by its patterned light in place of its light, where it and `side` both see
/// the surface squarely, which is all that the side gains measure; elsewhere as evened.
std::vector<Colour> EvenedByPattern(const Evened& front, const Evened& side, const Surface& surface) {
    std::vector<Colour> colours = front.view.colour;
    for (size_t i = 0; i < colours.size(); ++i)
        if (front.view.facing[i] > kSquare && side.view.facing[i] > kSquare)
            colours[i] *= front.patterned.Evening(surface.normal[i]) / front.light.Evening(surface.normal[i]);
    return colours;
}

/// From this cosine of its angle on, the front photograph alone gives the surface its colour.
constexpr float kFrontAlone = 0.8f;
/// In cells: how far the gain is smoothed, some 20 texels, about a centimetre on the cheek.
constexpr int kGainReach = 5;
/// In cells: how far the gain where both photographs show the skin is carried out over what only the side one shows,
/// so that it passes over to the face's whole gain well away from where the front photograph gives way.
constexpr int kGainSpread = 4 * kGainReach;
/// The share of a cell's surroundings that must show what a gain is found from before the gain found there counts as
/// much as the one for the whole face.
constexpr float kGainSupport = 0.01f;
/// The same, before the gain found nearby counts as much as the one carried out from further away, which is already
/// near it: the one passes over into the other across the whole band where the photographs part.
constexpr float kNearGainSupport = 0.2f;
/// Up to this cosine of its angle the front photograph sees the surface too faintly for the gain found where both see
/// the skin to carry on as it is.
constexpr float kFrontFaint = 0.3f;
/// In stops: how far the side photograph's skin may stray from the standard face's slow changes of colour, in the
/// front photograph's tone, where the front one does not show it. Skin strays by less; a light left in, more.
constexpr float kOwnStray = 0.12f;

/// How unevenly the side photograph's light is left where both photographs show the skin squarely: per channel, the
/// spread (standard deviation, in stops) of the gain found there, each texel weighed as the gain weighs it. A light
/// that the fit over the normals follows leaves the gain nearly even; a shade that depends on where the skin lies
/// rather than on how it faces, such as the jaw's shadow or the studio's light falling off down the face, leaves it
/// uneven, and then unevenly beyond what either photograph can measure too.
template <class Seen, class GainAt>
glm::vec3 GainSpread(size_t count, const Seen& seen, const GainAt& gainAt) {
    glm::dvec3 sum(0.0);
    glm::dvec3 squares(0.0);
    double weights = 0;
    for (size_t i = 0; i < count; ++i) {
        const float weight = seen(i);
        if (weight <= 0)
            continue;
        const glm::dvec3 stops(gainAt(i));
        sum += double(weight) * stops;
        squares += double(weight) * stops * stops;
        weights += weight;
    }
    if (!(weights > 0))
        return glm::vec3(0.0f);
    const glm::dvec3 mean = sum / weights;
    return glm::vec3(glm::sqrt(glm::max(squares / weights - mean * mean, glm::dvec3(0.0))));
}

/// In stops: a texel whose photographs differ by more shows something else in one of them.
constexpr float kMostGainStops = 1.5f;

/// Stops of a gain weighed by where they were found, summed per cell: the weighed stops in `xyz`, the weight in `w`.
class GainCells {
public:
    explicit GainCells(int reach = kGainReach) : m_cells(reach) {}

    /// The same stops, to be smoothed over `reach`: what adding them all again would give.
    GainCells Copy(int reach) const { return GainCells(m_cells.Copy(reach)); }

    void Add(size_t texel, Colour wanted, Colour seen, float weight) {
        const glm::vec3 stops =
            glm::clamp(glm::log2(glm::max(wanted, 1.0f) / glm::max(seen, 1.0f)), -kMostGainStops, kMostGainStops);
        m_cells.Add(texel, weight * glm::vec4(stops, 1.0f));
    }

    void Smooth() { m_cells.Smooth(); }

    /// The smoothed stops at the texel, `otherwise` where the cells around hold little weight, less than `support`.
    glm::vec3 At(size_t texel, glm::vec3 otherwise, float support = kGainSupport) const {
        const glm::vec4 sum = m_cells.At(texel);
        return (glm::vec3(sum) + support * otherwise) / (sum.w + support);
    }

private:
    explicit GainCells(CellSums&& cells) : m_cells(std::move(cells)) {}

    CellSums m_cells;
};

/// What the side photograph's evened colours are multiplied by, where it gives colour, to meet the front's. Each
/// photograph's light is evened out by a fit over the normals, which leaves some of it in where the fit cannot follow
/// it, and not in the same places for the two; so one gain for the whole face, the ratio `whole` of their mean tones,
/// leaves the side photograph's light on the cheek where it takes over. Where both show skin squarely, the gain is the
/// ratio of the two, smoothed, the front's colours as `frontByPattern` evens them: the front's own evening leaves
/// what it sees at a slant, which is all that the two share, a few per cent light. Where only the side one does, the
/// skin may stray from the standard face's slow changes of colour in the front's tone (`fill`) by as much as skin
/// does, and what it strays by beyond that is taken for light; by less, as far as the side photograph's light is left
/// uneven where both show the skin (GainSpread).
std::vector<Colour> SideGains(const FaceTextureBasis& basis, const Evened& front,
                              const std::vector<Colour>& frontByPattern, const Evened& side, Colour whole,
                              Colour fill) {
    GainCells matched;
    GainCells expected;
    // How far the front photograph departs from the standard face, carried as far out as the two above are below.
    GainCells departure(kGainSpread);
    // How much each texel tells of the gain where both photographs show the skin.
    const auto bothSeen = [&](size_t i) {
        if (side.view.facing[i] <= kSquare || !side.usable[i] || basis.features[i] || !front.usable[i])
            return 0.0f;
        return SmoothStep(kSquare, 0.7f, side.view.facing[i]) * SmoothStep(kSquare, 0.7f, front.view.facing[i]);
    };
    for (size_t i = 0; i < basis.texels.size(); ++i) {
        if (side.view.facing[i] <= kSquare || !side.usable[i] || basis.features[i])
            continue;
        const size_t texel = basis.texels[i];
        const float sideSeen = SmoothStep(kSquare, 0.7f, side.view.facing[i]);
        const float frontSeen = front.usable[i] ? SmoothStep(kSquare, 0.7f, front.view.facing[i]) : 0.0f;
        if (sideSeen * frontSeen > 0) {
            const Colour& wanted = frontByPattern[i];
            const Colour& seen = side.view.colour[i];
            matched.Add(texel, wanted, seen, sideSeen * frontSeen);
            departure.Add(texel, wanted, basis.smooth[i] * fill, sideSeen * frontSeen);
        }
        expected.Add(texel, basis.smooth[i] * fill, side.view.colour[i], sideSeen);
    }
    // The first two carried further out.
    GainCells spread = matched.Copy(kGainSpread);
    GainCells expectedSpread = expected.Copy(kGainSpread);
    matched.Smooth();
    spread.Smooth();
    departure.Smooth();
    expected.Smooth();
    expectedSpread.Smooth();
    const glm::vec3 wholeStops = glm::log2(glm::max(whole, Colour(1e-3f)));
    // What the gain carried out may stray from the side photograph's own departure from the standard face's slow
    // changes, in the front's departure from them: as far as skin strays, less the light that it leaves uneven where
    // that can be measured.
    const glm::vec3 trusted =
        glm::max(kOwnStray - GainSpread(basis.texels.size(), bothSeen,
                                        [&](size_t i) { return matched.At(basis.texels[i], glm::vec3(0.0f), 0.0f); }),
                 0.0f);
    std::vector<Colour> gains(basis.texels.size(), whole);
    for (size_t i = 0; i < basis.texels.size(); ++i) {
        // Only there does the side photograph give colour.
        if (side.view.facing[i] <= kGrazing || front.view.facing[i] >= kFrontAlone)
            continue;
        const size_t texel = basis.texels[i];
        // Beyond where both show the skin, the gain found there carries on, changing slowly, rather than giving way
        // to the whole face's within a few texels, which would draw a line down the cheek. Further out, where the
        // front photograph hardly sees the surface, what carries on is how the side one departs from the standard
        // face's slow changes of colour, over the same reach, and how far the front one departs from them where both
        // show the skin: the skin's own change of tone over the flank stays in.
        // Either holds only as far as the side photograph's light stays as even as where it was measured: where
        // the photographs show that it does not, the gain carried out keeps close to the one that brings the side
        // photograph's own departure from the standard face's slow changes, over the gain's reach, to the front's.
        const glm::vec3 expectedHere = expected.At(texel, wholeStops);
        const glm::vec3 frontDeparture = departure.At(texel, glm::vec3(0.0f));
        const glm::vec3 carriedNear = spread.At(texel, wholeStops);
        const glm::vec3 carriedFar = expectedSpread.At(texel, wholeStops) + frontDeparture;
        const glm::vec3 own = expectedHere + frontDeparture;
        const glm::vec3 carried =
            own +
            glm::clamp(glm::mix(carriedNear, carriedFar, 1 - SmoothStep(0.0f, kFrontFaint, front.view.facing[i])) - own,
                       -trusted, trusted);
        const glm::vec3 match = matched.At(texel, carried, kNearGainSupport);
        const glm::vec3 stray = expectedHere - match;
        const glm::vec3 light = glm::sign(stray) * glm::max(glm::abs(stray) - kOwnStray, 0.0f);
        gains[i] = glm::exp2(match + light);
    }
    return gains;
}

/// In texels: how far around a gap in the photographed skin its tone is read.
constexpr int kFillReach = 16;
/// The share of a texel's surroundings that must be photographed before their tone counts fully.
constexpr float kFillSupport = 0.15f;

/// `weighed[texel] = weights[texel] * colours[texel][channel]` over the texture, many texels at a time.
template <glm::length_t channel>
void Weigh(float* __restrict weighed, const float* __restrict weights, const Colour* __restrict colours) {
    for (size_t texel = 0; texel < kTexels; ++texel)
        weighed[texel] = weights[texel] * colours[texel][channel];
}

void Weigh(std::vector<float>& weighed, const std::vector<float>& weights, const std::vector<Colour>& colours,
           int channel) {
    constexpr decltype(&Weigh<0>) kChannels[] = {Weigh<0>, Weigh<1>, Weigh<2>};
    kChannels[channel](weighed.data(), weights.data(), colours.data());
}

/// What the standard face is multiplied by where it fills in: the ratio of the photographed skin to the standard
/// face around it, so that a small gap, such as the lids that the lashes hide, meets the photographed skin around it
/// in its own tone and not in the face's mean one; far from any photographed texel, `whole`.
std::vector<Colour> FillGains(const std::vector<Colour>& photographed, const std::vector<float>& blend,
                              const std::vector<Colour>& standard, Colour whole) {
    // How near each texel lies to photographed skin, worked out once for all channels; -1 where the fill's gain is
    // `whole` alone, or the photographs cover it fully.
    std::vector<float> nearness = Blur(blend, kFillReach);
    for (float& support : nearness) {
        const float near = SmoothStep(0.0f, kFillSupport, support);
        support = near <= 0 || support >= 1 ? -1.0f : near;
    }
    std::vector<Colour> gains(kTexels, whole);
    // A channel at a time, so that only its own sums are held.
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<float> a = Plane();
        std::vector<float> b = Plane();
        Weigh(a, blend, photographed, channel);
        Weigh(b, blend, standard, channel);
        std::vector<float> seen = Blur(std::move(a), kFillReach);
        std::vector<float> expected = Blur(std::move(b), kFillReach);
        // The local ratios everywhere, many texels at a time, and then where they are wanted.
        const auto ratios = [](float* __restrict local, float* __restrict against) {
            for (size_t texel = 0; texel < kTexels; ++texel)
                against[texel] = std::max(against[texel], 1e-3f * 255);
            for (size_t texel = 0; texel < kTexels; ++texel)
                local[texel] /= against[texel];
        };
        ratios(seen.data(), expected.data());
        for (size_t texel = 0; texel < kTexels; ++texel) {
            const float near = nearness[texel];
            if (near < 0)
                continue;
            const float local = seen[texel];
            gains[texel][channel] =
                (1 - near) * whole[channel] + near * std::clamp(local, 0.5f * whole[channel], 2.0f * whole[channel]);
        }
        Recycle(std::move(seen));
        Recycle(std::move(expected));
    }
    Recycle(std::move(nearness));
    return gains;
}

/// In texels: how far past the lips' outline, which runs through the head's points, the mouth's corners reach.
constexpr int kCornerReach = 3;

/// The lips' outline grown by kCornerReach.
std::vector<uint8_t> AroundLips(const std::vector<uint8_t>& lips) {
    std::vector<float> outside = Plane();
    for (size_t texel = 0; texel < kTexels; ++texel)
        outside[texel] = lips[texel] ? 0.0f : 1.0f;
    std::vector<float> far = Erode(std::move(outside), kCornerReach);
    std::vector<uint8_t> around(kTexels);
    for (size_t texel = 0; texel < kTexels; ++texel)
        around[texel] = far[texel] < 1 ? 1 : 0;
    Recycle(std::move(far));
    return around;
}

/// In texels: the reaches over which the photographed lips are carried into what no photograph shows within their
/// outline, nearest first.
constexpr std::array<int, 4> kLipFillReaches{2, 4, 8, 16};
/// In texels: how far the line where a closed mouth's lips meet reaches onto each lip from what no photograph shows
/// between them. A photograph shows it as a dark seam a few pixels high, which is no colour of either lip.
constexpr int kMeetingLine = 4;

/// What fills what no photograph shows within `lips`, the lips' outline and a little past it: the lips' inner faces,
/// the layout's opening between them and the mouth's corners. The photographed lips beside it, carried in from the
/// nearest. The standard face's inner lips are redder than its lips, and its mouth's corners
/// dark; in the photographed lips' tone they would still meet them in a step along the lip and show the corners as
/// dark slits. The colour comes from the lips' body alone, within their outline `within` and clear of the line where
/// they meet next to the unseen opening: carried in from that line's dark seam and from the skin just past the
/// outline, it showed between the lips in profile as an orange-red slit. The sums over every
/// reach, each a mean over its square, let the nearest photographed lip count most and a farther one take over
/// smoothly where none is near. Zero support (`w` = 0) where no photographed lip lies within the farthest reach.
struct LipFillSums {
    /// The box of the texture that they cover, row by row; outside it they are zero.
    size_t left = 0, top = 0, width = 0, height = 0;
    std::vector<glm::vec4> sums;

    glm::vec4 At(size_t texel) const {
        const size_t x = texel % kSize - left, y = texel / kSize - top;
        return x < width && y < height ? sums[y * width + x] : glm::vec4(0.0f);
    }
};

LipFillSums LipFill(const std::vector<Colour>& photographed, const std::vector<float>& blend,
                    const std::vector<uint8_t>& lips, const std::vector<uint8_t>& within) {
    LipFillSums result;
    // The lips take a small part of the texture, and every value that their sums read lies within the farthest reach
    // of them: the blurs run over that box alone. Outside the lips every weighed value is zero, so the box's clamped
    // edges and its running sums give what the whole texture's would.
    size_t left = kSize, right = 0, top = kSize, bottom = 0;
    for (size_t texel = 0; texel < kTexels; ++texel) {
        if (!lips[texel])
            continue;
        left = std::min(left, texel % kSize), right = std::max(right, texel % kSize);
        top = std::min(top, texel / kSize), bottom = std::max(bottom, texel / kSize);
    }
    if (left > right)
        return result;
    const size_t margin = static_cast<size_t>(kLipFillReaches.back()) + 1;
    left = left > margin ? left - margin : 0, top = top > margin ? top - margin : 0;
    right = std::min(right + margin, size_t{kSize} - 1), bottom = std::min(bottom + margin, size_t{kSize} - 1);
    const size_t width = right - left + 1, height = bottom - top + 1;
    const auto texelOf = [&](size_t x, size_t y) { return (top + y) * kSize + left + x; };
    result = {left, top, width, height, std::vector<glm::vec4>(width * height, glm::vec4(0.0f))};
    std::vector<glm::vec4>& sums = result.sums;

    // 0 within kMeetingLine of what no photograph shows within the outline, 1 elsewhere.
    std::vector<float> clear(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const size_t texel = texelOf(x, y);
            clear[y * width + x] = within[texel] && !(blend[texel] > 0) ? 0.0f : 1.0f;
        }
    std::vector<float> spread(width * height);
    tessil::Erode(clear.data(), width, height, kMeetingLine, spread.data());
    std::array<std::vector<float>, 4> weighed;
    for (auto& values : weighed)
        values.assign(width * height, 0.0f);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const size_t texel = texelOf(x, y);
            if (!within[texel])
                continue;
            const float w = blend[texel] * spread[y * width + x];
            weighed[0][y * width + x] = w * photographed[texel].r;
            weighed[1][y * width + x] = w * photographed[texel].g;
            weighed[2][y * width + x] = w * photographed[texel].b;
            weighed[3][y * width + x] = w;
        }
    for (const int reach : kLipFillReaches) {
        for (glm::length_t channel = 0; channel < 4; ++channel) {
            BoxBlur(weighed[static_cast<size_t>(channel)].data(), width, height, reach, spread.data());
            for (size_t y = 0; y < height; ++y)
                for (size_t x = 0; x < width; ++x)
                    if (lips[texelOf(x, y)])
                        sums[y * width + x][channel] += spread[y * width + x];
        }
    }
    for (glm::vec4& sum : sums)
        if (sum.w > 0)
            sum = glm::vec4(glm::vec3(sum) / sum.w, sum.w);
    return result;
}

} // namespace

const FaceTextureBasis& FaceTextureBasisOnce::Of(const FaceModel& model) const {
    std::call_once(m_made->once, [&] { m_made->basis = std::make_shared<const FaceTextureBasis>(BasisOf(model)); });
    return *m_made->basis;
}

namespace {

/// What the photographs give the texture: their colour where they show the skin, how fully, and the gain that brings
/// the standard face to their tone.
struct Photographed {
    std::vector<Colour> colour;
    std::vector<float> coverage;
    Colour fillGain{1.0f};
};

/// Everything that it works out on the way, the views of both photographs among them, is let go before the fill is
/// worked out, which holds planes of its own.
Photographed TakeFromPhotographs(const RgbImage& front, const RgbImage& side, const FaceModel& model,
                                 const FittedHead& fit, const FaceTextureBasis& basis) {
    const Mesh& head = model.head;
    const std::vector<glm::vec3>& positions = fit.photographed.size() == head.vertexCount() ? fit.photographed
                                              : fit.head.channels.vertices.size() == head.vertexCount()
                                                  ? fit.head.channels.vertices
                                                  : head.channels.vertices;
    static const std::vector<glm::vec3> kNoLashes;
    const std::vector<glm::vec3>& lashes =
        fit.photographedLashes.size() == model.lashes.vertexCount() ? fit.photographedLashes : kNoLashes;

    // The two photographs are read one after the other: read side by side, each with its own working planes, they
    // made the peak of a creation beside an avatar on screen. The surface goes once they are read.
    const auto [seenFront, frontByPattern, seenSide] = [&] {
        const Surface surface = SurfaceOf(basis, head, positions, fit);
        DepthView depth;
        Evened onFront = EvenLight(Look(front, fit.front, surface, positions, lashes, basis, depth), surface, basis);
        Evened onSide = EvenLight(Look(side, fit.side, surface, positions, lashes, basis, depth), surface, basis);
        std::vector<Colour> byPattern = EvenedByPattern(onFront, onSide, surface);
        return std::tuple{std::move(onFront), std::move(byPattern), std::move(onSide)};
    }();
    const std::vector<float> frontShare = Share(basis, seenFront.view, seenFront.usable);
    const std::vector<float> sideShare = Share(basis, seenSide.view, seenSide.usable);
    // Both photographs show the same skin: the side one is brought to the front one's exposure.
    const bool frontSeen = Luma(seenFront.skinTone) > 0;
    const Colour tone = frontSeen ? seenFront.skinTone : seenSide.skinTone;
    const Colour standardTone = frontSeen ? seenFront.standardTone : seenSide.standardTone;
    const Colour sideGain =
        frontSeen && Luma(seenSide.skinTone) > 0 ? seenFront.skinTone / seenSide.skinTone : Colour(1.0f);
    const Colour fillGain = Luma(tone) > 0 ? tone / standardTone : Colour(1.0f);
    const std::vector<Colour> sideGains = SideGains(basis, seenFront, frontByPattern, seenSide, sideGain, fillGain);

    Photographed result{std::vector<Colour>(kTexels), std::vector<float>(kTexels), fillGain};
    std::vector<Colour>& photographed = result.colour;
    std::vector<float>& coverage = result.coverage;
    for (size_t i = 0; i < basis.texels.size(); ++i) {
        const auto weigh = [&](const Evened& seen, const std::vector<float>& share) {
            const float facing = seen.view.facing[i];
            return share[i] * SmoothStep(kGrazing, kSquare, facing) * facing * facing;
        };
        const float frontWeight = weigh(seenFront, frontShare);
        // The side photograph serves where the front one sees the surface at a slant.
        const float sideWeight =
            weigh(seenSide, sideShare) * (1 - SmoothStep(kSquare, kFrontAlone, seenFront.view.facing[i]));
        const float total = frontWeight + sideWeight;
        if (total > 0) {
            const size_t texel = basis.texels[i];
            photographed[texel] =
                (frontWeight * seenFront.view.colour[i] + sideWeight * sideGains[i] * seenSide.view.colour[i]) / total;
            coverage[texel] = std::min(1.0f, total / (kSquare * kSquare));
        }
    }
    return result;
}

} // namespace

Pixels MakeFaceTexture(const RgbImage& front, const RgbImage& side, const FaceModel& model, const FittedHead& fit) {
    const SparePlanes planes;
    const FaceTextureBasis& basis = model.textureBasis.Of(model);
    Photographed taken = TakeFromPhotographs(front, side, model, fit, basis);
    const std::vector<Colour>& photographed = taken.colour;
    const std::vector<float> blend = Feather(taken.coverage, basis.lips);
    Recycle(std::move(taken.coverage));

    const std::vector<Colour> fill = FillGains(photographed, blend, basis.standard, taken.fillGain);
    const LipFillSums lipFill = LipFill(photographed, blend, basis.aroundLips, basis.lips);

    Pixels texture{.shape = {kFaceTextureSize, kFaceTextureSize, PixelFormat::Rgba32, 1}, .bytes = {}};
    texture.bytes.resize(kTexels * 4);
    // A row at a time: what fills it, in a loop that the vectoriser takes, and then the blend of every texel.
    std::array<Colour, kSize> unseen;
    for (size_t row = 0; row < size_t{kSize}; ++row) {
        const size_t first = row * kSize;
        const auto multiply = [](Colour* __restrict to, const Colour* __restrict standard,
                                 const Colour* __restrict gain) {
            for (size_t x = 0; x < size_t{kSize}; ++x)
                to[x] = standard[x] * gain[x];
        };
        multiply(unseen.data(), &basis.standard[first], &fill[first]);
        if (row - lipFill.top < lipFill.height) {
            const glm::vec4* sums = &lipFill.sums[(row - lipFill.top) * lipFill.width];
            for (size_t x = 0; x < lipFill.width; ++x)
                if (sums[x].w > 0)
                    unseen[lipFill.left + x] = Colour(sums[x]);
        }
        const auto put = [](uint8_t* __restrict out, const float* __restrict blended, const Colour* __restrict seen,
                            const Colour* __restrict filled) {
            for (size_t x = 0; x < size_t{kSize}; ++x) {
                const float a = blended[x];
                const Colour colour = a * seen[x] + (1 - a) * filled[x];
                out[4 * x] = Level(colour.r);
                out[4 * x + 1] = Level(colour.g);
                out[4 * x + 2] = Level(colour.b);
                out[4 * x + 3] = 255;
            }
        };
        put(&texture.bytes[first * 4], &blend[first], &photographed[first], unseen.data());
    }
    return texture;
}

bool PutFaceTexture(Document& document, const Pixels& face) {
    const TextureFamily::Texture* original = document.textures->Find(TessilDocumentTexture_HeadOriginal);
    if (!original || !gl::CanHold(original->info.texHandle, face.shape))
        return false;
    gl::Upload(original->info.texHandle, face);
    if (original->info.mipCount > 1)
        gl::GenerateMips(original->info.texHandle);
    // What was drawn from the face before follows it; what is not there yet is drawn from it when asked for.
    for (const uint32_t key :
         {TessilDocumentTexture_HeadImage, TessilDocumentTexture_HeadCurrent, TessilDocumentTexture_BodyCurrent,
          TessilDocumentTexture_HeadNormal, TessilDocumentTexture_HeadSpec, TessilDocumentTexture_HeadGloss,
          TessilDocumentTexture_HeadGMSA})
        if (document.textures->Find(key))
            document.Draw(key);
    return true;
}

} // namespace tessil
