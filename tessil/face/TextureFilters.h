#pragma once

#include <cstddef>

namespace tessil {

/// Filters over a block of `width` x `height` floats laid out row by row, which the face texture runs over its
/// planes. Each gives the same values to the bit however it sweeps the block: the order of every sum is fixed below.
/// `result` holds as many floats as `values` and does not overlap it. Any thread.

/// A box blur of `radius` in both directions, clamped at the edges: a running sum along each row in double precision,
/// from the row's start, with each step's difference taken in single precision, then one down each column in single
/// precision, from the top.
void BoxBlur(const float* values, size_t width, size_t height, int radius, float* result);

/// The least value within `radius` in both directions, cut short at the edges.
void Erode(const float* values, size_t width, size_t height, int radius, float* result);

} // namespace tessil
