#include "tools/ltc/LtcFit.h"

#include "tools/ltc/NelderMead.h"

#include <glm/glm.hpp>

#include <atomic>
#include <numbers>
#include <thread>

namespace ltc {
namespace {

using glm::dmat3;
using glm::dvec2;
using glm::dvec3;

constexpr double kPi = std::numbers::pi;
constexpr double kMinAlpha = 1e-5;
constexpr double kMinViewCosine = 1e-3;
constexpr int kFitStrata = 24;
constexpr int kMomentStrata = 128;

/// Directions with a cosine-weighted density, one in each cell of a polar grid.
std::vector<dvec3> CosineDirections(int strata) {
    std::vector<dvec3> directions;
    for (int ring = 0; ring < strata; ++ring) {
        const double radius = std::sqrt((ring + 0.5) / strata);
        for (int sector = 0; sector < strata; ++sector) {
            const double angle = 2 * kPi * (sector + 0.5) / strata;
            directions.emplace_back(radius * std::cos(angle), radius * std::sin(angle), std::sqrt(1 - radius * radius));
        }
    }
    return directions;
}

/// A direction with the lobe's value and the density with which the lobe's own sampling draws it.
struct LobeSample {
    dvec3 light;
    double value = 0;
    double density = 0;
};

/// GGX reflection times the light's cosine, with height-correlated masking and no Fresnel term.
struct GgxLobe {
    dvec3 view;
    double alpha;

    double Lambda(double cosine) const {
        return 0.5 * (std::sqrt(1 + alpha * alpha * (1 - cosine * cosine) / (cosine * cosine)) - 1);
    }

    LobeSample Evaluate(const dvec3& light) const {
        const dvec3 half = glm::normalize(view + light);
        if (half.z <= 0)
            return {light};
        const double spread = (half.x * half.x + half.y * half.y) / (alpha * alpha) + half.z * half.z;
        const double normals = 1 / (kPi * alpha * alpha * spread * spread);
        const double density = normals / (1 + Lambda(view.z)) / (4 * view.z);
        const double value = light.z > 0 ? normals / (1 + Lambda(view.z) + Lambda(light.z)) / (4 * view.z) : 0;
        return {light, value, density};
    }

    /// Reflects the view at a visible normal: in the space where alpha is 1 that normal is the half
    /// vector between the view and a point of the unit sphere's cap above -view.z.
    LobeSample Sample(const dvec3& cosineDirection) const {
        const dvec3 stretched = glm::normalize(dvec3(view.x * alpha, 0, view.z));
        const double z = cosineDirection.z * cosineDirection.z * (1 + stretched.z) - stretched.z;
        const dvec3 normal = dvec3(glm::normalize(dvec2(cosineDirection)) * std::sqrt(1 - z * z), z) + stretched;
        return Evaluate(glm::reflect(-view, glm::normalize(normal * dvec3(alpha, alpha, 1))));
    }
};

struct Moments {
    double magnitude = 0;
    double fresnel = 0;
    dvec3 direction{0};
};

Moments MomentsOf(const GgxLobe& lobe) {
    static const std::vector<dvec3> directions = CosineDirections(kMomentStrata);
    Moments moments;
    for (const dvec3& direction : directions) {
        const LobeSample sample = lobe.Sample(direction);
        if (sample.value <= 0)
            continue;
        const double weight = sample.value / sample.density / static_cast<double>(directions.size());
        moments.magnitude += weight;
        moments.fresnel += weight * std::pow(1 - glm::dot(lobe.view, glm::normalize(lobe.view + sample.light)), 5);
        moments.direction += weight * sample.light;
    }
    moments.direction = glm::normalize(moments.direction * dvec3(1, 0, 1));
    return moments;
}

/// The transform around the lobe's mean direction. `shape` is (log width in the plane of incidence,
/// log width across it, skew); logarithms give narrow and wide lobes the same search steps.
dmat3 TransformOf(const dvec3& shape, const dvec3& mean) {
    const dvec3 along(mean.z, 0, -mean.x);
    const double width = std::exp(shape.x);
    return {along * width, dvec3(0, std::exp(shape.y), 0), mean + along * width * shape.z};
}

/// The integral of the cubed difference, sampled from both distributions so that neither peak is missed.
double Misfit(const dmat3& transform, double magnitude, const GgxLobe& lobe, const std::vector<LobeSample>& lobeSamples,
              const std::vector<dvec3>& cosines) {
    const dmat3 inverse = glm::inverse(transform);
    const double scale = std::abs(glm::determinant(inverse)) / kPi;
    double sum = 0;
    const auto add = [&](const LobeSample& sample) {
        const dvec3 original = inverse * sample.light;
        const double length2 = glm::dot(original, original);
        const double density = scale * std::max(original.z, 0.0) / (length2 * length2);
        const double difference = std::abs(magnitude * density - sample.value);
        if (difference > 0)
            sum += difference * difference * difference / (density + sample.density);
    };
    for (const LobeSample& sample : lobeSamples)
        add(sample);
    for (const dvec3& cosine : cosines)
        add(lobe.Evaluate(glm::normalize(transform * cosine)));
    return sum;
}

/// Fits one lobe, starting from `shape` and leaving the result there for the next row.
Entry FitEntry(const GgxLobe& lobe, dvec3& shape) {
    static const std::vector<dvec3> cosines = CosineDirections(kFitStrata);
    std::vector<LobeSample> lobeSamples;
    lobeSamples.reserve(cosines.size());
    for (const dvec3& cosine : cosines)
        lobeSamples.push_back(lobe.Sample(cosine));

    const Moments moments = MomentsOf(lobe);
    const bool headOn = lobe.view.x == 0;
    const dvec3 mean = headOn ? dvec3(0, 0, 1) : moments.direction;
    const auto constrain = [&](const dvec3& free) { return headOn ? dvec3(free.x, free.x, 0) : free; };
    const auto cost = [&](const dvec3& free) {
        return Misfit(TransformOf(constrain(free), mean), moments.magnitude, lobe, lobeSamples, cosines);
    };
    shape = constrain(Minimise(cost, shape, 0.05, 1e-5, 150));

    dmat3 inverse = glm::inverse(TransformOf(shape, mean));
    inverse /= inverse[1][1];
    return {{inverse[0][0], inverse[0][2], inverse[2][0], inverse[2][2]}, moments.magnitude, moments.fresnel};
}

void FitColumn(std::vector<Entry>& table, int size, int column) {
    const double roughness = static_cast<double>(column) / (size - 1);
    const double alpha = std::max(roughness * roughness, kMinAlpha);
    // Reflection doubles the slopes of a narrow lobe; a wide one approaches the plain cosine.
    const double width = std::log(std::min(2 * alpha, 1.0));
    dvec3 shape(width, width, 0);
    for (int row = 0; row < size; ++row) {
        const double v = static_cast<double>(row) / (size - 1);
        const double cosine = std::max(1 - v * v, kMinViewCosine);
        const GgxLobe lobe{{std::sqrt(1 - cosine * cosine), 0, cosine}, alpha};
        table[static_cast<std::size_t>(row) * size + column] = FitEntry(lobe, shape);
    }
}

} // namespace

std::vector<Entry> FitTable(int size, int threads) {
    std::vector<Entry> table(static_cast<std::size_t>(size) * size);
    std::atomic<int> nextColumn = 0;
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (int column = nextColumn++; column < size; column = nextColumn++)
                FitColumn(table, size, column);
        });
    }
    workers.clear();
    return table;
}

} // namespace ltc
