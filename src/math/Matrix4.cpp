/*
 * Builds and multiplies 4x4 matrices stored column by column: element (row, column) is at column *
 * 4 + row.
 */
#include "math/Matrix4.h"

#include "math/Types.h"

#include <cmath>

void multiplyMatrices(const double a[16], const double b[16], double out[16])
{
    // Built apart because out may be a or b: writing straight into it would overwrite inputs still
    // to be read.
    double product[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = product[i];
}

void identityMatrix(double out[16])
{
    // The diagonal is 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void rotationMatrix(double degrees, double x, double y, double z, double out[16])
{
    const double radians = degrees * kPi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Sets the last row and column, which the nine writes below leave alone.
    identityMatrix(out);
    out[0] = x * x * t + c;
    out[1] = y * x * t + z * s;
    out[2] = x * z * t - y * s;
    out[4] = x * y * t - z * s;
    out[5] = y * y * t + c;
    out[6] = y * z * t + x * s;
    out[8] = x * z * t + y * s;
    out[9] = y * z * t - x * s;
    out[10] = z * z * t + c;
}
