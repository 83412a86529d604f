#pragma once

#include <gtest/gtest.h>

#include "math/Vec2.h"

// A point's two coordinates, each within float rounding.
#define EXPECT_POINT(point, expectedX, expectedY)                                                                      \
    do {                                                                                                               \
        const kite::Vec2 _actual = (point);                                                                            \
        EXPECT_NEAR(_actual.x, (expectedX), 1e-4f) << #point;                                                          \
        EXPECT_NEAR(_actual.y, (expectedY), 1e-4f) << #point;                                                          \
    } while (false)
