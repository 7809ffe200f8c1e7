/*
 * Checks two vectors one component at a time with non-fatal expectations, so a single call can
 * report several mismatches.
 */
#include "Float3Expect.h"

#include <gtest/gtest.h>

void expectFloat3(const Float3& a, const Float3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectFloat3(const Float3& a, const Float3& b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}
