/*
 * Keeps pictures as float RGBA pixels and carries them from PNG files through filters to bytes.
 * ReadPng turns the file's rows round, and ToRgba8 writes rows just as they are stored, so its
 * bytes start with the bottom row. Sample, Blurred and NormalsFromHeight look up neighbours
 * through Clamped, which repeats the edge pixels outwards. Luminance and Noise stand alone and
 * need no picture.
 */
#include "tools/content/art/Picture.h"

#include <png.h>

#include <array>
#include <stdexcept>

namespace Sample {
namespace {

// Weights for the pixels at -1, 0, 1 and 2 when the point lies `t` of the way from 0 to 1. They
// add up to 1: t = 0 gives 0, 1, 0, 0 and t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
glm::vec4 CatmullRom(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * glm::vec4(-t3 + 2 * t2 - t, 3 * t3 - 5 * t2 + 2, -3 * t3 + 4 * t2 + t, t3 - t2);
}

// Negative cells wrap to large unsigned numbers, so they hash like others. The top 24 bits become
// 0 to just under 2, then -1 to just under 1.
float Hash(glm::ivec3 cell) {
    const glm::uvec3 bits(cell);
    std::uint32_t hash = (bits.x * 0x8da6b343U) ^ (bits.y * 0xd8163841U) ^ (bits.z * 0xcb1ab31fU);
    hash = (hash ^ (hash >> 15U)) * 0x2c1b3c6dU;
    hash = (hash ^ (hash >> 12U)) * 0x297a2d39U;
    return static_cast<float>(hash >> 8U) / (1U << 23U) - 1;
}

} // namespace

Picture::Picture(glm::ivec2 size, glm::vec4 fill)
    : m_size(size), m_pixels(static_cast<size_t>(size.x) * size.y, fill) {}

Picture Picture::ReadPng(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        throw std::runtime_error(path.string() + ": " + png.message);
    png.format = PNG_FORMAT_RGBA;
    Picture picture(glm::ivec2(png.width, png.height));
    std::vector<glm::u8vec4> bytes(picture.m_pixels.size());
    // A negative stride makes libpng store the image's bottom row first.
    const int bottomUp = -4 * picture.m_size.x;
    if (png_image_finish_read(&png, nullptr, bytes.data(), bottomUp, nullptr) == 0)
        throw std::runtime_error(path.string() + ": " + png.message);
    for (size_t i = 0; i < bytes.size(); ++i)
        picture.m_pixels[i] = glm::vec4(bytes[i]) / 255.0f;
    return picture;
}

const glm::vec4& Picture::Clamped(int x, int y) const {
    const glm::ivec2 inside = glm::clamp(glm::ivec2(x, y), glm::ivec2(0), m_size - 1);
    return m_pixels[static_cast<size_t>(inside.y) * m_size.x + inside.x];
}

glm::vec4 Picture::Sample(glm::vec2 uv) const {
    // Pixel centres lie at half steps. In a picture 4 wide, u = 0.375 gives 1.0, so `corner` is 0
    // and the whole weight falls on pixel 1.
    const glm::vec2 point = uv * glm::vec2(m_size) - 0.5f;
    const glm::ivec2 corner = glm::ivec2(glm::floor(point)) - 1;
    const glm::vec4 across = CatmullRom(glm::fract(point.x));
    const glm::vec4 up = CatmullRom(glm::fract(point.y));
    glm::vec4 sum(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            sum += across[x] * up[y] * Clamped(corner.x + x, corner.y + y);
    // The outer weights can be negative, so sharp edges overshoot the range before this.
    return glm::clamp(sum, 0.0f, 1.0f);
}

void Picture::FillFrom(std::vector<bool> known) {
    std::vector<int> queue;
    for (int i = 0; i < static_cast<int>(known.size()); ++i)
        if (known[i])
            queue.push_back(i);
    constexpr std::array<glm::ivec2, 4> kSteps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    // A breadth-first walk from all known pixels at once: each unknown pixel is reached first from
    // a source the fewest steps away. With nothing known the queue is empty and the picture stays
    // as it is.
    for (size_t next = 0; next < queue.size(); ++next) {
        const int from = queue[next];
        for (const glm::ivec2 step : kSteps) {
            // A step over the border is clamped back to `from`, which is already known and so is
            // skipped.
            const glm::ivec2 to =
                glm::clamp(glm::ivec2(from % m_size.x, from / m_size.x) + step, glm::ivec2(0), m_size - 1);
            const int index = to.y * m_size.x + to.x;
            if (!known[index]) {
                known[index] = true;
                m_pixels[index] = m_pixels[from];
                queue.push_back(index);
            }
        }
    }
}

void Picture::BleedColor() {
    std::vector<bool> opaque;
    for (const glm::vec4& pixel : m_pixels)
        opaque.push_back(pixel.a > 0.5f);
    Picture filled = *this;
    filled.FillFrom(opaque);
    // FillFrom copies whole pixels, alpha included, so only the colour is taken from the filled
    // copy.
    for (size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = glm::vec4(glm::vec3(filled.m_pixels[i]), m_pixels[i].a);
}

Picture Picture::Blurred(int radius) const {
    Picture result = *this;
    // Two box passes each way make a tent filter.
    for (const glm::ivec2 step : {glm::ivec2(1, 0), glm::ivec2(0, 1), glm::ivec2(1, 0), glm::ivec2(0, 1)}) {
        // Each pass reads a copy, or it would blur pixels it had already changed. Radius 1 gives
        // weights 1, 2, 3, 2, 1 over 9 along each axis.
        const Picture from = result;
        for (int y = 0; y < m_size.y; ++y) {
            for (int x = 0; x < m_size.x; ++x) {
                glm::vec4 sum(0);
                for (int i = -radius; i <= radius; ++i)
                    sum += from.Clamped(x + i * step.x, y + i * step.y);
                result.At(x, y) = sum / static_cast<float>(2 * radius + 1);
            }
        }
    }
    return result;
}

Picture Picture::NormalsFromHeight() const {
    Picture normals(m_size);
    for (int y = 0; y < m_size.y; ++y) {
        for (int x = 0; x < m_size.x; ++x) {
            // Central differences span two pixels, hence the 2 in z. Flat ground gives (0, 0, 1),
            // stored as (0.5, 0.5, 1).
            const glm::vec3 normal(Clamped(x - 1, y).r - Clamped(x + 1, y).r, Clamped(x, y - 1).r - Clamped(x, y + 1).r,
                                   2);
            normals.At(x, y) = glm::vec4(glm::normalize(normal) * 0.5f + 0.5f, 1);
        }
    }
    return normals;
}

std::vector<std::uint8_t> Picture::ToRgba8() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_pixels.size() * 4);
    for (const glm::vec4& pixel : m_pixels) {
        // The conversion truncates, so adding 0.5 rounds: 0.5 becomes 128, and 1 stays 255.
        const glm::u8vec4 rounded(glm::clamp(pixel, 0.0f, 1.0f) * 255.0f + 0.5f);
        bytes.insert(bytes.end(), {rounded.r, rounded.g, rounded.b, rounded.a});
    }
    return bytes;
}

float Luminance(glm::vec3 color) {
    return glm::dot(color, glm::vec3(0.299f, 0.587f, 0.114f));
}

float Noise(glm::vec3 point) {
    const glm::ivec3 cell(glm::floor(point));
    // Smoothstep is level at both ends, so neighbouring cells join without a crease.
    const glm::vec3 t = glm::smoothstep(0.0f, 1.0f, point - glm::vec3(cell));
    const auto row = [&](int y, int z) {
        return glm::mix(Hash(cell + glm::ivec3(0, y, z)), Hash(cell + glm::ivec3(1, y, z)), t.x);
    };
    return glm::mix(glm::mix(row(0, 0), row(1, 0), t.y), glm::mix(row(0, 1), row(1, 1), t.y), t.z);
}

} // namespace Sample
