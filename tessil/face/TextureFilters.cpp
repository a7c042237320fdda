#include "tessil/face/TextureFilters.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace tessil {
namespace {

/// The inner loops run over this many floats at a time, a count that the vectoriser can plan for without a remainder.
constexpr size_t kLanes = 16;

/// `to[x] = min(a[x], b[x])`.
void LeastOf(float* __restrict to, const float* __restrict a, const float* __restrict b, size_t width) {
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (size_t k = x; k < x + kLanes; ++k)
            to[k] = std::min(a[k], b[k]);
    for (; x < width; ++x)
        to[x] = std::min(a[x], b[x]);
}

/// `sums[x] += row[x]`.
void AddTo(float* __restrict sums, const float* __restrict row, size_t width) {
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (size_t k = x; k < x + kLanes; ++k)
            sums[k] += row[k];
    for (; x < width; ++x)
        sums[x] += row[x];
}

/// One step of the running sums down the columns: the mean so far into `to`, then the row below in and the top one
/// out.
void StepDown(float* __restrict to, float* __restrict sums, const float* __restrict enter,
              const float* __restrict leave, size_t width, float perWidth) {
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (size_t k = x; k < x + kLanes; ++k) {
            to[k] = sums[k] * perWidth;
            sums[k] += enter[k] - leave[k];
        }
    for (; x < width; ++x) {
        to[x] = sums[x] * perWidth;
        sums[x] += enter[x] - leave[x];
    }
}

/// `steps[x] = padded[x + run] - padded[x]`, in single precision, widened.
void StepsAlong(double* __restrict steps, const float* __restrict padded, size_t run, size_t width) {
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (size_t k = x; k < x + kLanes; ++k)
            steps[k] = padded[k + run] - padded[k];
    for (; x < width; ++x)
        steps[x] = padded[x + run] - padded[x];
}

/// `to[x] = sums[x] * perWidth`, each sum narrowed first.
void MeansOf(float* __restrict to, const double* __restrict sums, float perWidth, size_t width) {
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes)
        for (size_t k = x; k < x + kLanes; ++k)
            to[k] = static_cast<float>(sums[k]) * perWidth;
    for (; x < width; ++x)
        to[x] = static_cast<float>(sums[x]) * perWidth;
}

/// Rows whose running sums are taken side by side: each row's sum is a chain of additions that waits on the one
/// before, and the chains of several rows overlap. The steps that they add, and the means that they give, are worked
/// out apart from them, many at a time.
constexpr size_t kRows = 4;

/// The blur along up to kRows rows of `values` at a time, into rows of its own choosing.
class RowBlur {
public:
    RowBlur(size_t width, size_t reach, float perWidth)
        : m_width(width), m_reach(reach), m_perWidth(perWidth), m_padded(width + 2 * reach + 1), m_steps(kRows * width),
          m_sums(kRows * width) {}

    /// Rows `first` to `first` + `count` - 1, count at most kRows, into `to[0]` to `to[count - 1]`.
    void operator()(const float* values, size_t first, size_t count, float* const* to) {
        const size_t run = 2 * m_reach + 1;
        std::array<double, kRows> sums{};
        for (size_t r = 0; r < count; ++r) {
            // The row with its end values repeated beyond either end for as far as the sum reaches.
            const float* from = &values[(first + r) * m_width];
            std::fill_n(m_padded.begin(), m_reach, from[0]);
            std::copy_n(from, m_width, m_padded.begin() + static_cast<std::ptrdiff_t>(m_reach));
            std::fill(m_padded.begin() + static_cast<std::ptrdiff_t>(m_reach + m_width), m_padded.end(),
                      from[m_width - 1]);
            for (size_t j = 0; j < run; ++j)
                sums[r] += m_padded[j];
            StepsAlong(&m_steps[r * m_width], m_padded.data(), run, m_width);
        }
        size_t r = 0;
        for (; r + kRows <= count; r += kRows)
            SumAlong(sums[r], sums[r + 1], sums[r + 2], sums[r + 3], r);
        for (; r < count; ++r)
            SumAlong(sums[r], r);
        for (r = 0; r < count; ++r)
            MeansOf(to[r], &m_sums[r * m_width], m_perWidth, m_width);
    }

private:
    /// The running sums of rows `at` to `at` + 3, each from its start.
    void SumAlong(double a, double b, double c, double d, size_t at) {
        const double* steps = &m_steps[at * m_width];
        double* to = &m_sums[at * m_width];
        const size_t w = m_width;
        for (size_t x = 0; x < w; ++x) {
            to[x] = a;
            to[w + x] = b;
            to[2 * w + x] = c;
            to[3 * w + x] = d;
            a += steps[x];
            b += steps[w + x];
            c += steps[2 * w + x];
            d += steps[3 * w + x];
        }
    }

    void SumAlong(double sum, size_t at) {
        const double* steps = &m_steps[at * m_width];
        double* to = &m_sums[at * m_width];
        for (size_t x = 0; x < m_width; ++x) {
            to[x] = sum;
            sum += steps[x];
        }
    }

    size_t m_width;
    size_t m_reach;
    float m_perWidth;
    std::vector<float> m_padded;
    std::vector<double> m_steps;
    std::vector<double> m_sums;
};

} // namespace

void BoxBlur(const float* values, size_t width, size_t height, int radius, float* result) {
    if (width == 0 || height == 0)
        return;
    const auto reach = static_cast<size_t>(radius);
    const auto perWidth = static_cast<float>(1.0 / (2 * radius + 1));
    // The rows' blur is kept only for as long as the columns' sums read it: the rows from the one that leaves the
    // sums to the one that enters them, and the block of rows blurred last beyond it.
    const size_t kept = 2 * reach + 2 + kRows;
    std::vector<float> across(kept * width);
    RowBlur blurRows(width, reach, perWidth);
    size_t blurred = 0;
    const auto row = [&](std::ptrdiff_t y) -> const float* {
        const auto at = static_cast<size_t>(std::clamp<std::ptrdiff_t>(y, 0, static_cast<std::ptrdiff_t>(height) - 1));
        while (blurred <= at) {
            const size_t count = std::min(kRows, height - blurred);
            float* to[kRows];
            for (size_t r = 0; r < count; ++r)
                to[r] = &across[(blurred + r) % kept * width];
            blurRows(values, blurred, count, to);
            blurred += count;
        }
        return &across[at % kept * width];
    };
    const auto signedReach = static_cast<std::ptrdiff_t>(reach);
    std::vector<float> sums(width, 0.0f);
    for (std::ptrdiff_t y = -signedReach; y <= signedReach; ++y)
        AddTo(sums.data(), row(y), width);
    for (std::ptrdiff_t y = 0; y < static_cast<std::ptrdiff_t>(height); ++y) {
        const float* enter = row(y + signedReach + 1);
        const float* leave = row(y - signedReach);
        StepDown(&result[static_cast<size_t>(y) * width], sums.data(), enter, leave, width, perWidth);
    }
}

void Erode(const float* values, size_t width, size_t height, int radius, float* result) {
    if (width == 0 || height == 0)
        return;
    const auto reach = static_cast<size_t>(radius);
    const size_t run = 2 * reach + 1;
    constexpr float kNone = std::numeric_limits<float>::infinity();

    // Down the columns, whole rows at a time, by running least values from the end of a block of the run's length
    // and from the start of the next, which give any run from two of them whatever the radius. Row j of the line is
    // the values' row j - `reach`, with `reach` rows of +infinity before and after.
    const std::vector<float> none(width, kNone);
    const auto line = [&](size_t j) {
        return j >= reach && j - reach < height ? &values[(j - reach) * width] : none.data();
    };
    const size_t length = height + 2 * reach;
    std::vector<float> toEnd(run * width);
    std::vector<float> fromStart(run * width);
    for (size_t start = 0; start < height; start += run) {
        const size_t end = std::min(start + run, length);
        std::copy_n(line(end - 1), width, &toEnd[(end - 1 - start) * width]);
        for (size_t j = end - 1; j-- > start;)
            LeastOf(&toEnd[(j - start) * width], &toEnd[(j + 1 - start) * width], line(j), width);
        const size_t next = start + run;
        const size_t nextEnd = std::min(next + run, length);
        if (next < length) {
            std::copy_n(line(next), width, fromStart.data());
            for (size_t j = next + 1; j < nextEnd; ++j)
                LeastOf(&fromStart[(j - next) * width], &fromStart[(j - 1 - next) * width], line(j), width);
        }
        // The run from a block's start is that block alone; any later one ends in the next block.
        std::copy_n(toEnd.data(), width, &result[start * width]);
        for (size_t i = start + 1; i < std::min(start + run, height); ++i)
            LeastOf(&result[i * width], &toEnd[(i - start) * width], &fromStart[(i + 2 * reach - next) * width], width);
    }

    // Then along each row, in place: the least is exact, so either order gives the same values. The least over
    // runs of 1, 2, 4, ... elements, each from two of the one before, until two overlapping runs cover the whole.
    const size_t padded = width + 2 * reach;
    std::vector<float> a(padded);
    std::vector<float> b(padded);
    for (size_t y = 0; y < height; ++y) {
        float* row = &result[y * width];
        // The runs before overwrote the ends.
        std::fill_n(a.begin(), reach, kNone);
        std::copy_n(row, width, &a[reach]);
        std::fill(a.begin() + static_cast<std::ptrdiff_t>(reach + width), a.end(), kNone);
        float* least = a.data();
        float* spare = b.data();
        size_t span = 1;
        for (; 2 * span <= run; span *= 2) {
            LeastOf(spare, least, least + span, padded - 2 * span + 1);
            std::swap(least, spare);
        }
        LeastOf(row, least, least + run - span, width);
    }
}

} // namespace tessil
