/*
 * Checks computeW, multiply, rotate, normalize and slerp against tables of values worked out by
 * hand, with components in the order x, y, z, w. Each test walks its own Case table, calls one
 * function and compares component by component within a small tolerance. The comparison is of
 * numbers and not of rotations, so a result with all signs flipped fails although it turns vectors
 * the same way. That pins down the sign conventions as well as the geometry.
 */
#include "Float3Expect.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An absolute bound: at 12, the largest expected component, neighbouring floats are already about
// 1e-6 apart.
const float kVectorTolerance = 1e-6f;

// Placed in w before computeW runs, so that an old w which is read or left in place spoils the
// result and fails the comparison.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kHalfRoot = 0.70710678f;  // sin 45° = cos 45°

// A NaN component fails here too, because no comparison with NaN holds.
void expectQuaternion(const Quaternion& expected, const Quaternion& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

}  // namespace

// The expected w is -sqrt(1 - x² - y² - z²): x = 0.6 leaves 0.64 and gives -0.8. For (0.8, 0.8, 0)
// the remainder is -0.28, whose root would be NaN, so w has to be 0 there.
TEST(Quaternion, ComputeWTakesTheNegativeRootAndZeroPastTheUnitSphere)
{
    struct Case {
        float x, y, z, w;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, -1.0f},   {0.6f, 0.0f, 0.0f, -0.8f},   {-0.6f, 0.0f, 0.0f, -0.8f},
        {0.5f, 0.5f, 0.5f, -0.5f},   {0.0f, 0.0f, 0.8f, -0.6f},   {1.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0.0f},    {0.8f, 0.8f, 0.0f, 0.0f},    {0.0f, -2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        Quaternion q{c.x, c.y, c.z, kNaN};
        computeW(q);
        EXPECT_NEAR(c.w, q.w, 1e-6f);
        EXPECT_FALSE(q.w > 0.0f);
        // Exact comparison, since x, y and z must come through untouched and not merely close.
        EXPECT_EQ(c.x, q.x);
        EXPECT_EQ(c.y, q.y);
        EXPECT_EQ(c.z, q.z);
    }
}

// For (1, 2, 3, 4) times (5, 6, 7, 8), w is 4·8 - 1·5 - 2·6 - 3·7 = -6 and x is 4·5 + 1·8 + 2·7 -
// 3·6 = 24. Swapping the operands keeps w but changes the vector part, so the argument order
// matters to callers.
TEST(Quaternion, MultiplyIsTheHamiltonProductWithWLast)
{
    struct Case {
        Quaternion a, b, product;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},        // i·j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},       // j·i = −k
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},       // i·i = −1
        {{0, 0, 0, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},        // identity on the left
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {{5, 6, 7, 8}, {1, 2, 3, 4}, {32, 32, 56, -6}},    // not commutative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product.x << " " << c.product.y << " "
                                        << c.product.z << " " << c.product.w);
        expectQuaternion(c.product, multiply(c.a, c.b));
    }
}

// Callers have to pass a unit quaternion if lengths are to be kept: one of length 2 makes the
// vector four times as long.
TEST(Quaternion, RotateTurnsVectorsAndDoesNotNormaliseTheQuaternion)
{
    struct Case {
        Quaternion q;
        Float3 v, rotated;
    };
    const Case cases[] = {
        {{0, 0, kHalfRoot, kHalfRoot}, {1, 0, 0}, {0, 1, 0}},    // 90° about z
        {{0, 0, kHalfRoot, kHalfRoot}, {0, 1, 0}, {-1, 0, 0}},
        {{0, 0, kHalfRoot, kHalfRoot}, {0, 0, 5}, {0, 0, 5}},
        {{0, 0, -kHalfRoot, -kHalfRoot}, {1, 0, 0}, {0, 1, 0}},  // −q is the same turn
        {{0, 0, kHalfRoot, -kHalfRoot}, {1, 0, 0}, {0, -1, 0}},  // −90° about z
        {{1, 0, 0, 0}, {0, 2, 3}, {0, -2, -3}},                  // 180° about x
        {{0, 0, 0, -1}, {1, 2, 3}, {1, 2, 3}},                   // computeW's identity
        {{0, 0, 0, 2}, {1, 2, 3}, {4, 8, 12}},                   // scaled by |q|²
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotated.x << " " << c.rotated.y << " "
                                        << c.rotated.z);
        expectFloat3(c.rotated, rotate(c.q, c.v), kVectorTolerance);
    }
}

// Dividing by the length keeps the sign, so (0, 0, 0, -2) becomes -1 and not +1. A zero quaternion
// has no direction; dividing by its length would give NaN, so it must come back as zero.
TEST(Quaternion, NormalizeGivesUnitLengthAndLeavesZeroAlone)
{
    struct Case {
        Quaternion q, normalized;
    };
    const Case cases[] = {
        {{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 0, 0, -2}, {0, 0, 0, -1}},
        {{0, 0.6f, 0, 0.8f}, {0, 0.6f, 0, 0.8f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = c.q;
        normalize(q);
        for (float component : {q.x, q.y, q.z, q.w})
            EXPECT_FALSE(std::isnan(component));
        expectQuaternion(c.normalized, q);
    }
}

// Outside 0 to 1 the nearer end is returned as it stands, even when b lies on the negated side. In
// between, a negative dot product flips one end, so both signs of b meet at the same halfway turn.
TEST(Quaternion, SlerpBlendsAlongTheShorterArc)
{
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion quarterTurn{0, 0, kHalfRoot, kHalfRoot};        // 90° about z
    const Quaternion quarterTurnNegated{0, 0, -kHalfRoot, -kHalfRoot};
    // A quaternion holds half the angle: sin 22.5° and cos 22.5° stand for a turn of 45°.
    const Quaternion eighthTurn{0, 0, 0.38268343f, 0.92387953f};     // 45° about z
    struct Case {
        const char* what;
        Quaternion a, b;
        float t;
        Quaternion expected;
    };
    const Case cases[] = {
        {"t 0 gives a", identity, quarterTurn, 0.0f, identity},
        {"t below 0 gives a", identity, quarterTurn, -0.5f, identity},
        {"t 1 gives b", identity, quarterTurn, 1.0f, quarterTurn},
        {"t above 1 gives b unchanged", identity, quarterTurnNegated, 1.5f, quarterTurnNegated},
        {"halfway", identity, quarterTurn, 0.5f, eighthTurn},
        {"negative dot product takes the shorter way", identity, quarterTurnNegated, 0.5f,
         eighthTurn},
        {"a quarter of the way", identity, quarterTurn, 0.25f,
         {0, 0, 0.19509032f, 0.98078528f}},
        // Spherical weights at cosom 0 are both sin 45°; the result is not normalised.
        {"not normalised", {0, 0, 0, 2}, {2, 0, 0, 0}, 0.5f, {1.4142135f, 0, 0, 1.4142135f}},
        // Near-parallel: the linear blend, which also survives cosom above 1.
        {"identical", quarterTurn, quarterTurn, 0.5f, quarterTurn},
        {"near parallel, past unit length", identity, {0, 0, 0, 1.0002f}, 0.5f,
         {0, 0, 0, 1.0001f}},
        {"near parallel", identity, {0, 0.01f, 0, 0.99995f}, 0.25f, {0, 0.0025f, 0, 0.9999875f}},
        // cosom 0.999 is below the threshold: spherical weights, not the linear
        // blend's (0, 0, 0.0111775, 0.99975).
        {"close but below the threshold", identity, {0, 0, 0.04471018f, 0.999f}, 0.25f,
         {0, 0, 0.01118104f, 0.99993749f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quaternion result = slerp(c.a, c.b, c.t);
        for (float component : {result.x, result.y, result.z, result.w})
            EXPECT_FALSE(std::isnan(component));
        expectQuaternion(c.expected, result);
    }
}
