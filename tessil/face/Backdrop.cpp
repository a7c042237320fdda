#include "tessil/face/Backdrop.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessil {

namespace {

/// A pixel this far from the backdrop in any channel is in front of it: well above the noise of a camera or of the
/// backdrop's fit, well below the difference that skin or hair makes.
constexpr double kSubjectDistance = 28;
/// What the backdrop is refitted to: a little further, to take in what the first fit misses.
constexpr double kNearBackdrop = 1.5 * kSubjectDistance;

/// A colour as a quadratic function of the picture's position, in each channel.
constexpr size_t kTerms = 6;
using Gradient = std::array<std::array<double, kTerms>, 3>;

std::array<double, kTerms> Terms(const RgbImage& image, uint32_t x, uint32_t y) {
    const double u = (x + 0.5) / image.width - 0.5;
    const double v = (y + 0.5) / image.height - 0.5;
    return {1, u, v, u * u, u * v, v * v};
}

double Channel(const Gradient& gradient, const std::array<double, kTerms>& terms, size_t channel) {
    double value = 0;
    for (size_t term = 0; term < kTerms; ++term)
        value += gradient[channel][term] * terms[term];
    return value;
}

struct Sample {
    uint32_t x;
    uint32_t y;
};

/// The largest difference in a channel between the pixel and the gradient.
double Distance(const RgbImage& image, const Gradient& gradient, uint32_t x, uint32_t y) {
    const auto terms = Terms(image, x, y);
    const uint8_t* rgb = &image.bytes[(size_t{y} * image.width + x) * 3];
    double distance = 0;
    for (size_t channel = 0; channel < 3; ++channel)
        distance = std::max(distance, std::abs(rgb[channel] - Channel(gradient, terms, channel)));
    return distance;
}

/// Least squares over the samples, by the normal equations; a degenerate set gives a flat grey.
Gradient Fit(const RgbImage& image, const std::vector<Sample>& samples) {
    std::array<std::array<double, kTerms>, kTerms> normal{};
    std::array<std::array<double, kTerms>, 3> right{};
    for (const Sample& sample : samples) {
        const auto terms = Terms(image, sample.x, sample.y);
        const uint8_t* rgb = &image.bytes[(size_t{sample.y} * image.width + sample.x) * 3];
        for (size_t row = 0; row < kTerms; ++row) {
            for (size_t column = 0; column < kTerms; ++column)
                normal[row][column] += terms[row] * terms[column];
            for (size_t channel = 0; channel < 3; ++channel)
                right[channel][row] += terms[row] * rgb[channel];
        }
    }
    // Gauss-Jordan with partial pivoting, the three channels at once.
    for (size_t pivot = 0; pivot < kTerms; ++pivot) {
        size_t best = pivot;
        for (size_t row = pivot + 1; row < kTerms; ++row) {
            if (std::abs(normal[row][pivot]) > std::abs(normal[best][pivot]))
                best = row;
        }
        if (std::abs(normal[best][pivot]) < 1e-9)
            return Gradient{{{128}, {128}, {128}}};
        std::swap(normal[pivot], normal[best]);
        for (auto& channel : right)
            std::swap(channel[pivot], channel[best]);
        for (size_t row = 0; row < kTerms; ++row) {
            if (row == pivot)
                continue;
            const double factor = normal[row][pivot] / normal[pivot][pivot];
            for (size_t column = 0; column < kTerms; ++column)
                normal[row][column] -= factor * normal[pivot][column];
            for (auto& channel : right)
                channel[row] -= factor * channel[pivot];
        }
    }
    Gradient gradient{};
    for (size_t channel = 0; channel < 3; ++channel) {
        for (size_t term = 0; term < kTerms; ++term)
            gradient[channel][term] = right[channel][term] / normal[term][term];
    }
    return gradient;
}

/// The backdrop, fitted to the border's pixels and then again to the part of them that it explains best, so that
/// what stands at the border (hair, shoulders) does not pull it.
Gradient EstimateBackdrop(const RgbImage& image) {
    constexpr uint32_t kStep = 2;
    std::vector<Sample> border;
    for (uint32_t x = 0; x < image.width; x += kStep) {
        border.push_back({x, 0});
        border.push_back({x, image.height - 1});
    }
    for (uint32_t y = 0; y < image.height; y += kStep) {
        border.push_back({0, y});
        border.push_back({image.width - 1, y});
    }
    std::vector<Sample> kept = border;
    Gradient gradient = Fit(image, kept);
    // Each round keeps the better explained half of the border, which converges on the backdrop while it shows on
    // more than half of it.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::pair<double, Sample>> ranked;
        ranked.reserve(border.size());
        for (const Sample& sample : border)
            ranked.emplace_back(Distance(image, gradient, sample.x, sample.y), sample);
        const auto half = ranked.begin() + static_cast<std::ptrdiff_t>(ranked.size() / 2);
        std::nth_element(ranked.begin(), half, ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        kept.clear();
        for (auto at = ranked.begin(); at != half; ++at)
            kept.push_back(at->second);
        gradient = Fit(image, kept);
    }
    // The light on the backdrop may gather behind the subject, which the border does not show: fit again to all of
    // the picture that is near enough to the backdrop to be it.
    for (int round = 0; round < 3; ++round) {
        kept.clear();
        for (uint32_t y = 0; y < image.height; y += kStep * 2) {
            for (uint32_t x = 0; x < image.width; x += kStep * 2) {
                if (Distance(image, gradient, x, y) < kNearBackdrop)
                    kept.push_back({x, y});
            }
        }
        gradient = Fit(image, kept);
    }
    return gradient;
}

Mask LargestRegion(Mask mask) {
    std::vector<int32_t> label(mask.inside.size(), -1);
    std::vector<size_t> stack;
    int32_t largest = -1;
    size_t largestSize = 0;
    int32_t next = 0;
    for (size_t start = 0; start < mask.inside.size(); ++start) {
        if (!mask.inside[start] || label[start] >= 0)
            continue;
        size_t size = 0;
        label[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            ++size;
            const uint32_t x = static_cast<uint32_t>(at % mask.width);
            const uint32_t y = static_cast<uint32_t>(at / mask.width);
            const auto visit = [&](size_t neighbour) {
                if (mask.inside[neighbour] && label[neighbour] < 0) {
                    label[neighbour] = next;
                    stack.push_back(neighbour);
                }
            };
            if (x > 0)
                visit(at - 1);
            if (x + 1 < mask.width)
                visit(at + 1);
            if (y > 0)
                visit(at - mask.width);
            if (y + 1 < mask.height)
                visit(at + mask.width);
        }
        if (size > largestSize) {
            largestSize = size;
            largest = next;
        }
        ++next;
    }
    for (size_t at = 0; at < mask.inside.size(); ++at)
        mask.inside[at] = label[at] == largest && largest >= 0;
    return mask;
}

} // namespace

Mask Subject(const RgbImage& image) {
    Mask mask{image.width, image.height, std::vector<uint8_t>(size_t{image.width} * image.height)};
    if (image.width < 2 || image.height < 2)
        return mask;
    const Gradient backdrop = EstimateBackdrop(image);
    // Distance() a row at a time, with the same terms summed in the same order: each column's terms are worked out
    // once for all rows.
    std::vector<double> u(image.width), uu(image.width), uv(image.width);
    for (uint32_t x = 0; x < image.width; ++x) {
        u[x] = Terms(image, x, 0)[1];
        uu[x] = u[x] * u[x];
    }
    for (uint32_t y = 0; y < image.height; ++y) {
        const auto terms = Terms(image, 0, y);
        const double v = terms[2];
        const double vv = terms[5];
        for (uint32_t x = 0; x < image.width; ++x)
            uv[x] = u[x] * v;
        const uint8_t* rgb = &image.bytes[size_t{y} * image.width * 3];
        uint8_t* inside = &mask.inside[size_t{y} * image.width];
        for (uint32_t x = 0; x < image.width; ++x) {
            double distance = 0;
            for (size_t channel = 0; channel < 3; ++channel) {
                const auto& g = backdrop[channel];
                const double value = 0 + g[0] * 1.0 + g[1] * u[x] + g[2] * v + g[3] * uu[x] + g[4] * uv[x] + g[5] * vv;
                distance = std::max(distance, std::abs(rgb[3 * x + channel] - value));
            }
            inside[x] = distance > kSubjectDistance;
        }
    }
    return LargestRegion(std::move(mask));
}

} // namespace tessil
