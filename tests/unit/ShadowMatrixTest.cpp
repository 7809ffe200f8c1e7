// The shadow matrix B · P · V: where points of the light's view land in a
// map's texture space, and the matrix of a map that cannot be sampled.
#include "frame/ShadowMatrix.h"

#include <gtest/gtest.h>

namespace {

// gluPerspective(90, 1, 1, 3), column-major: near plane at z = -1, far at z = -3.
const double kPerspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A light at z = 10 looking down -z.
const double kLightAtZ10[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};

struct PointCase {
    const char* what;
    const double* projection;
    const double* view;
    double point[3];
    double expected[4];  // homogeneous texture coordinates (s, t, r, q)
};

const PointCase kPointCases[] = {
    {"identity P and V: the bias alone", kIdentity, kIdentity, {1, -1, 0}, {1, 0, 0.5, 1}},
    {"centre of the near plane", kPerspective, kIdentity, {0, 0, -1}, {0.5, 0.5, 0, 1}},
    {"centre of the far plane", kPerspective, kIdentity, {0, 0, -3}, {1.5, 1.5, 3, 3}},
    {"corner of the near plane", kPerspective, kIdentity, {1, 1, -1}, {1, 1, 0, 1}},
    {"opposite corner of the near plane", kPerspective, kIdentity, {-1, -1, -1}, {0, 0, 0, 1}},
    {"the view is applied first", kPerspective, kLightAtZ10, {0, 0, 9}, {0.5, 0.5, 0, 1}},
    {"behind the light: w negative", kPerspective, kLightAtZ10, {0, 0, 11}, {-0.5, -0.5, -3, -1}},
};

void transform(const double m[16], const double p[3], double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
}

TEST(ShadowTextureMatrix, TakesPointsOfTheLightsViewIntoTheMapsTextureSpace)
{
    for (const PointCase& c : kPointCases) {
        SCOPED_TRACE(c.what);
        double matrix[16];
        // Poisoned, so an element never written shows.
        for (double& element : matrix)
            element = -12345.0;
        shadowTextureMatrix(c.projection, c.view, matrix);
        double coordinates[4];
        transform(matrix, c.point, coordinates);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(c.expected[i], coordinates[i]) << "component " << i;
    }
}

TEST(ShadowTextureMatrix, OutputMayBeAnInput)
{
    double view[16];
    for (int i = 0; i < 16; ++i)
        view[i] = kLightAtZ10[i];
    double separate[16];
    shadowTextureMatrix(kPerspective, view, separate);
    shadowTextureMatrix(kPerspective, view, view);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(separate[i], view[i]) << i;
}

TEST(ShadowTextureMatrix, AnUnsampledMapPutsEveryPointOutsideIt)
{
    for (const PointCase& c : kPointCases) {
        double coordinates[4];
        transform(kUnsampledShadowMatrix, c.point, coordinates);
        // w = 0: no fragment lies inside the map's frustum.
        EXPECT_EQ(0.0, coordinates[3]) << c.what;
    }
}

}  // namespace
