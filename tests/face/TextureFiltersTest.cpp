#include "tessil/face/TextureFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Block {
    size_t width;
    size_t height;
    std::vector<float> values;
};

/// Values of every kind that the texture filters: masks of 0 and 1, and weighed colours over several magnitudes.
Block RandomBlock(size_t width, size_t height, bool mask, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(0.0f, 255.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    Block block{width, height, std::vector<float>(width * height)};
    for (float& value : block.values)
        value = mask ? float(random() % 2) : level(random) * weight(random) * weight(random);
    return block;
}

/// The blur as its definition reads: each row's running sum in double precision from its start, each step's
/// difference in single precision, then each column's in single precision from the top, all clamped at the edges.
std::vector<float> PlainBlur(const Block& block, int radius) {
    const auto w = static_cast<int>(block.width), h = static_cast<int>(block.height);
    const auto at = [&](const std::vector<float>& v, int x, int y) {
        return v[size_t(std::clamp(y, 0, h - 1)) * block.width + size_t(std::clamp(x, 0, w - 1))];
    };
    const auto perWidth = static_cast<float>(1.0 / (2 * radius + 1));
    std::vector<float> across(block.values.size()), result(block.values.size());
    for (int y = 0; y < h; ++y) {
        double sum = 0;
        for (int x = -radius; x <= radius; ++x)
            sum += at(block.values, x, y);
        for (int x = 0; x < w; ++x) {
            across[size_t(y) * block.width + size_t(x)] = static_cast<float>(sum) * perWidth;
            sum += at(block.values, x + radius + 1, y) - at(block.values, x - radius, y);
        }
    }
    for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += at(across, x, y);
        for (int y = 0; y < h; ++y) {
            result[size_t(y) * block.width + size_t(x)] = sum * perWidth;
            sum += at(across, x, y + radius + 1) - at(across, x, y - radius);
        }
    }
    return result;
}

std::vector<float> PlainErosion(const Block& block, int radius) {
    const auto w = static_cast<int>(block.width), h = static_cast<int>(block.height);
    std::vector<float> result(block.values.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float least = block.values[size_t(y) * block.width + size_t(x)];
            for (int v = std::max(y - radius, 0); v <= std::min(y + radius, h - 1); ++v)
                for (int u = std::max(x - radius, 0); u <= std::min(x + radius, w - 1); ++u)
                    least = std::min(least, block.values[size_t(v) * block.width + size_t(u)]);
            result[size_t(y) * block.width + size_t(x)] = least;
        }
    return result;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Case {
    size_t width;
    size_t height;
    int radius;
};

// Blocks narrower and shorter than the radius, blocks that are no whole number of the rows or lanes swept at once,
// and the texture's own kind of block.
constexpr Case kCases[] = {{1, 1, 0},   {1, 1, 3},    {5, 3, 4},     {17, 9, 1},     {37, 19, 2},
                           {64, 64, 6}, {61, 93, 12}, {200, 41, 16}, {1024, 48, 24}, {33, 300, 5}};

using Filter = void (*)(const float*, size_t, size_t, int, float*);
using Plain = std::vector<float> (*)(const Block&, int);

void ExpectTheSameBits(Filter filter, Plain plain) {
    for (const Case& c : kCases) {
        for (const bool mask : {false, true}) {
            const Block block = RandomBlock(c.width, c.height, mask, unsigned(c.width * 31 + c.height));
            std::vector<float> result(block.values.size());
            filter(block.values.data(), c.width, c.height, c.radius, result.data());
            EXPECT_TRUE(SameBits(result, plain(block, c.radius)))
                << c.width << " x " << c.height << ", radius " << c.radius << (mask ? ", a mask" : "");
        }
    }
}

TEST(TextureFiltersTest, TheBlurGivesItsDefinitionsValuesToTheBit) {
    ExpectTheSameBits(tessil::BoxBlur, PlainBlur);
}

TEST(TextureFiltersTest, TheErosionGivesTheLeastValueAroundEachElement) {
    ExpectTheSameBits(tessil::Erode, PlainErosion);
}

} // namespace
