/*
 * Compares two points by the straight distance between them, so the tolerance bounds the whole
 * offset and not each axis, and prints both when they differ.
 */
#pragma once

#include "engine/math/Math.h"

#include <gtest/gtest.h>

namespace test {

inline testing::AssertionResult Near(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-5f) {
    if (glm::distance(actual, expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

} // namespace test
