#pragma once

#include "math/Types.h"

// The one Float3 comparison of the tests. With a tolerance, each component
// within it (EXPECT_NEAR); without, each equal as floats are (EXPECT_FLOAT_EQ,
// within four units in the last place). Both are symmetric in a and b.
void expectFloat3(const Float3& a, const Float3& b, float tolerance);
void expectFloat3(const Float3& a, const Float3& b);
